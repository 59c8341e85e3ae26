# What the benchmark scripts share; each sources it after setting `build` (an absolute path
# to the build folder) and `home` (its throwaway home).
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
pid=""

# Starts the emulator executable with the given arguments, waits for the base address it
# prints first, and points melko at it: sets `pid` and `base`, exports MELKO_API_URL and
# MELKO_ACCOUNTS_URL.
start_emulator() {
  "$build/emulator/melko-emulator" "$@" >"$home/emulator.out" 2>/dev/null &
  pid=$!
  base=""
  for _ in $(seq 1200); do
    base=$(head -n 1 "$home/emulator.out" 2>/dev/null || true)
    [ -n "$base" ] && break
    sleep 0.05
  done
  [ -n "$base" ] || { echo "$(basename "$0" .sh): the emulator did not start" >&2; exit 1; }
  export MELKO_API_URL="$base/v1/" MELKO_ACCOUNTS_URL="$base"
}

# Signs melko in to the running emulator without a browser: a token valid for a day in
# auth.json, and the emulator's own application in client.yml. The arguments go to curl (a
# test authority, for TLS).
sign_in() {
  local tokens access refresh help
  tokens=$(curl -sf "$@" -X POST "$base/_emulator/tokens" -d '{"lifetime_s":86400}')
  access=$(printf '%s' "$tokens" | sed -n 's/.*"access_token": *"\([^"]*\)".*/\1/p')
  refresh=$(printf '%s' "$tokens" | sed -n 's/.*"refresh_token": *"\([^"]*\)".*/\1/p')
  mkdir -p "$XDG_CONFIG_HOME/melko"
  printf '{"access_token":"%s","token_type":"Bearer","refresh_token":"%s","expiry":"2099-01-01T00:00:00Z"}' \
    "$access" "$refresh" >"$XDG_CONFIG_HOME/melko/auth.json"
  help=$("$build/emulator/melko-emulator" --help)
  printf 'client_id: "%s"\nclient_secret: "%s"\nport: "8888"\n' \
    "$(printf '%s' "$help" | sed -n 's/.*--client-id TEXT=\([0-9a-f]*\).*/\1/p')" \
    "$(printf '%s' "$help" | sed -n 's/.*--client-secret TEXT=\([0-9a-f]*\).*/\1/p')" \
    >"$XDG_CONFIG_HOME/melko/client.yml"
}

# A home for cache hits: a configuration, no token, and the services at a closed port, so that
# a miss fails instead of signing in. Sets `status_json` (the golden status record), `escaped`
# (that record as a cache entry's value) and `cache` (the cache file).
cache_hit_home() {
  mkdir -p "$home/config/melko" "$home/tmp"
  printf 'client_id: 5f1e0a7c3b9d4e2f8a6c1b0d9e7f3a2c\nclient_secret: e7b3c9d1a5f04b2c8d6e0f1a3b5c7d9e\nport: 8888\n' \
    >"$home/config/melko/client.yml"
  export HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home/tmp"
  export MELKO_API_URL=http://127.0.0.1:9/v1/ MELKO_ACCOUNTS_URL=http://127.0.0.1:9
  status_json="$bench_dir/../tests/fixtures/spotify/golden/status_track.json"
  escaped=$(sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' "$status_json" | awk 'BEGIN { ORS = "" } { if (NR > 1) print "\\n"; print }')
  cache="$TMPDIR/melko.cache"
}

# The median of a process-timer line, and a ratio with one decimal.
median() { sed -n 's/.*median_us=\([0-9]*\).*/\1/p'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
