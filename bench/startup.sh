#!/usr/bin/env bash
# Start-up cost of melko: `melko --help` and `melko completion bash` against /bin/true,
# whole-process wall time, median of many runs.
set -euo pipefail
build=${1:-build/default}
runs=${RUNS:-300}
timer="$build/bench/process-timer"
melko="$build/src/melko"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home"

median() { sed -n 's/.*median_us=\([0-9]*\).*/\1/p'; }
base=$("$timer" "$runs" -- /bin/true | median)
echo "startup: /bin/true median ${base} us over $runs runs"
for args in "--help" "completion bash"; do
  # shellcheck disable=SC2086
  line=$("$timer" "$runs" -- "$melko" $args)
  m=$(echo "$line" | median)
  echo "startup: melko $args: $line ratio_vs_true=$(awk -v a="$m" -v b="$base" 'BEGIN { printf "%.1f", a / b }')"
done
