#!/usr/bin/env bash
# What a status bar pays every second: `melko status` and `melko nowplaying` served from the
# cache, whole-process wall time (median of many runs) as a ratio against `cat` of the cache
# file, and their peak memory. Then where the time goes: start-up without the cache path
# (`melko completion bash`), the number of shared libraries and the dynamic loader's share.
set -euo pipefail
build=${1:-build/default}
runs=${RUNS:-500}
here=$(cd "$(dirname "$0")" && pwd)
timer="$build/bench/process-timer"
melko="$build/src/melko"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
. "$here/lib.sh"

# A throwaway home: configuration (loaded by every command), no token, and a cache whose
# entries stay fresh for the whole run. A miss would have to sign in, so the Web API and the
# accounts service point at a closed port; the check below makes sure every run is a hit.
cache_hit_home
printed_line='▶ “Heroes” – Rock & Roll Café Live - David Bowie'
line='▶ “Heroes” – Rock \u0026 Roll Café Live - David Bowie'  # as the file holds it
# Entries fresh for the next five seconds: melko takes an entry that expires further ahead than
# its five-second lifetime as stale (a clock stepped back), so the file is written anew before
# every measurement.
fresh_cache() {
  local e
  e=$(date -u -d '+5 seconds' +%Y-%m-%dT%H:%M:%SZ)
  printf '{"now_playing":{"e":"%s","v":"%s"},"state":{"e":"%s","v":"%s"}}' "$e" "$line" "$e" "$escaped" >"$cache"
  chmod 0640 "$cache"
}
fresh_cache

if [ "$(timeout 10 "$melko" status)" != "$(cat "$status_json")" ] ||
  [ "$(timeout 10 "$melko" nowplaying)" != "$printed_line" ]; then
  echo "status: the cache is not being hit; no figures" >&2
  exit 1
fi

fresh_cache
base_line=$("$timer" "$runs" -- cat "$cache")
base=$(echo "$base_line" | median)
echo "status: cat of the cache file ($(wc -c <"$cache") bytes): $base_line"
for args in "status" "nowplaying" "completion bash"; do
  fresh_cache
  # shellcheck disable=SC2086
  result=$("$timer" "$runs" -- "$melko" $args)
  echo "status: melko $args: $result ratio_vs_cat=$(ratio "$(echo "$result" | median)" "$base")"
done

# Where the time goes. The same cache hit in a C++ program that links only the cache library
# (and libstdc++, spdlog, fmt), and an empty C++ program with libstdc++ shared (hello) and
# linked in as melko links it (hello-static): the floor of any C++ executable.
cxx=${CXX:-c++}
cat >"$home/probe.cpp" <<'CPP'
#include <cstdlib>
#include <iostream>
#include "cache/cache.hpp"
int main() {
  auto hit = melko::cache::DefaultCache(std::getenv("TMPDIR")).GetOrDo("state", nullptr, std::chrono::seconds(5));
  if (hit.ok()) std::cout << *hit << '\n';
  return hit.ok() && !hit->empty() ? 0 : 1;
}
CPP
printf '#include <iostream>\nint main() { std::cout << "x\\n"; }\n' >"$home/hello.cpp"
if "$cxx" -std=c++20 -O2 -I"$here/../src" "$home/probe.cpp" "$build/src/cache/libmelko_cache.a" \
  "$build/src/gctx/libmelko_gctx.a" "$build/src/base/libmelko_base.a" -lspdlog -lfmt -o "$home/probe" 2>/dev/null &&
  "$cxx" -O2 "$home/hello.cpp" -o "$home/hello" &&
  "$cxx" -O2 "$home/hello.cpp" -static-libstdc++ -static-libgcc -o "$home/hello-static" && "$home/probe" >/dev/null; then
  for p in probe hello hello-static; do
    fresh_cache
    result=$("$timer" "$runs" -- "$home/$p")
    echo "status: $p ($(ldd "$home/$p" | grep -c '=>') shared libraries): $result ratio_vs_cat=$(ratio "$(echo "$result" | median)" "$base")"
  done
else
  echo "status: probe: could not build the cache-only program with $cxx; skipped"
fi
# The executable's shared libraries and the dynamic loader's own work before main.
echo "status: shared libraries of melko: $(ldd "$melko" | grep -c '=>')"
fresh_cache
LD_DEBUG=statistics "$melko" status 2>&1 >/dev/null |
  sed -n 's/^ *[0-9]*:[[:space:]]*//; /total startup time in dynamic loader/p; /time needed for relocation/p; /^number of relocations:/p' |
  sed 's/^/status: loader: /'
