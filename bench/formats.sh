#!/usr/bin/env bash
# What a status bar pays every second for the status-bar formats: `status --format waybar`
# and `nowplaying --format` served from the cache, beside plain `status` and `cat` of the
# cache file (median of RUNS whole-process runs, ratio against cat, peak memory).
set -euo pipefail
build=${1:-build/default}
runs=${RUNS:-200}  # each measurement must fit in the entry's five seconds
here=$(cd "$(dirname "$0")" && pwd)
timer="$build/bench/process-timer"
melko="$build/src/melko"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
. "$here/lib.sh"

# A throwaway home whose cache stays fresh for the whole run; a miss would need Spotify, so
# the services point at a closed port and the check below makes sure every run is a hit.
cache_hit_home
# An entry is fresh only for its lifetime, so each measurement starts with a new one.
fresh_cache() {
  printf '{"state":{"e":"%s","v":"%s"}}' "$(date -u -d '+5 seconds' +%Y-%m-%dT%H:%M:%S.%NZ)" "$escaped" >"$cache"
  chmod 0640 "$cache"
}
fresh_cache

template='{icon} {artist:20} - {title:30} [{progress}/{duration}]'
if ! timeout 10 "$melko" status --format waybar | grep -q '"class"' ||
  [ -z "$(timeout 10 "$melko" nowplaying --format "$template")" ]; then
  echo "formats: the cache is not being hit; no figures" >&2
  exit 1
fi

fresh_cache
base_line=$("$timer" "$runs" -- cat "$cache")
base=$(echo "$base_line" | median)
echo "formats: cat of the cache file ($(wc -c <"$cache") bytes): $base_line"
fresh_cache
result=$("$timer" "$runs" -- "$melko" status)
echo "formats: melko status: $result ratio_vs_cat=$(ratio "$(echo "$result" | median)" "$base")"
fresh_cache
result=$("$timer" "$runs" -- "$melko" status --format waybar)
echo "formats: melko status --format waybar: $result ratio_vs_cat=$(ratio "$(echo "$result" | median)" "$base")"
fresh_cache
result=$("$timer" "$runs" -- "$melko" nowplaying --format "$template")
echo "formats: melko nowplaying --format: $result ratio_vs_cat=$(ratio "$(echo "$result" | median)" "$base")"
# Every run above was a hit: a miss would have created the refresh lock beside the cache.
if [ -e "$cache.lock" ]; then echo "formats: some runs missed the cache; the figures are not hits" >&2; fi
