#!/usr/bin/env bash
# `melko next` against the emulator executable: whole-process wall time, peak memory, and the
# TCP connections one run opens (the emulator counts them).
set -euo pipefail
build=${1:-build/default}
runs=${RUNS:-200}
build=$(cd "$build" && pwd)
timer="$build/bench/process-timer"
home=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home"
mkdir -p "$XDG_CONFIG_HOME/melko"

start_emulator

# A long playlist playing on an active device, so that every skip has somewhere to go.
curl -sf -X POST "$base/_emulator/setup" -d '{"devices":[{"name":"Bench","is_active":true}],
  "playlists":[{"name":"Long","tracks":1000}],
  "playback":{"context_uri":"setup:playlist:0","offset":0,"is_playing":true}}' > /dev/null
sign_in

connections() { curl -sf "$base/_emulator/connections" | sed -n 's/.*"opened": *\([0-9]*\).*/\1/p'; }
before=$(connections)
line=$("$timer" "$runs" -- "$build/src/melko" next)
after=$(connections)
true_line=$("$timer" "$runs" -- /bin/true)
echo "next: melko next: $line"
echo "next: /bin/true: $true_line"
echo "next: tcp_connections_per_run=$(awk -v a="$after" -v b="$before" -v n="$runs" 'BEGIN { printf "%.2f", (a - b - 0) / n }')"
