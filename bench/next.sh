#!/usr/bin/env bash
# `melko next` against the emulator executable: whole-process wall time, peak memory, and the
# TCP connections one run opens (the emulator counts them).
set -euo pipefail
build=${1:-build/default}
runs=${RUNS:-200}
build=$(cd "$build" && pwd)
timer="$build/bench/process-timer"
home=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home"
mkdir -p "$XDG_CONFIG_HOME/melko"

"$build/emulator/melko-emulator" > "$home/emulator.out" 2>/dev/null &
pid=$!
for _ in $(seq 100); do base=$(head -n 1 "$home/emulator.out" 2>/dev/null || true); [ -n "$base" ] && break; sleep 0.05; done
export MELKO_API_URL="$base/v1/" MELKO_ACCOUNTS_URL="$base"

# A long playlist playing on an active device, so that every skip has somewhere to go.
curl -sf -X POST "$base/_emulator/setup" -d '{"devices":[{"name":"Bench","is_active":true}],
  "playlists":[{"name":"Long","tracks":1000}],
  "playback":{"context_uri":"setup:playlist:0","offset":0,"is_playing":true}}' > /dev/null
tokens=$(curl -sf -X POST "$base/_emulator/tokens" -d '{"lifetime_s":86400}')
access=$(printf '%s' "$tokens" | sed -n 's/.*"access_token": *"\([^"]*\)".*/\1/p')
refresh=$(printf '%s' "$tokens" | sed -n 's/.*"refresh_token": *"\([^"]*\)".*/\1/p')
printf '{"access_token":"%s","token_type":"Bearer","refresh_token":"%s","expiry":"2099-01-01T00:00:00Z"}' \
  "$access" "$refresh" > "$XDG_CONFIG_HOME/melko/auth.json"
cat > "$XDG_CONFIG_HOME/melko/client.yml" <<YAML
client_id: "$("$build/emulator/melko-emulator" --help | sed -n 's/.*--client-id TEXT=\([0-9a-f]*\).*/\1/p')"
client_secret: "$("$build/emulator/melko-emulator" --help | sed -n 's/.*--client-secret TEXT=\([0-9a-f]*\).*/\1/p')"
port: "8888"
YAML

connections() { curl -sf "$base/_emulator/connections" | sed -n 's/.*"opened": *\([0-9]*\).*/\1/p'; }
before=$(connections)
line=$("$timer" "$runs" -- "$build/src/melko" next)
after=$(connections)
true_line=$("$timer" "$runs" -- /bin/true)
echo "next: melko next: $line"
echo "next: /bin/true: $true_line"
echo "next: tcp_connections_per_run=$(awk -v a="$after" -v b="$before" -v n="$runs" 'BEGIN { printf "%.2f", (a - b - 0) / n }')"
