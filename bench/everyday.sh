#!/usr/bin/env bash
# What users pay on the everyday path, over TLS as against Spotify: for each command, the Web
# API requests one run sends, the TCP connections it opens, its CPU time and its whole-process
# time (medians of RUNS, default 20), with every Web API answer held back 0 ms and 100 ms
# (DELAYS). melko trusts a store the size of the system's: every system certificate plus the
# test authority that signed the emulator's certificate, as a hashed folder (what melko reads
# by default) and, for comparison, as one bundle file (what it read before).
set -euo pipefail
build=$(cd "${1:-build/default}" && pwd)
runs=${RUNS:-20}
delays=${DELAYS:-"0 100"}
timer="$build/bench/process-timer"
melko="$build/src/melko"
home=$(mktemp -d)
socket="melko-bench-$$"
. "$(dirname "$0")/lib.sh"
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home/tmp"
unset SSL_CERT_FILE SSL_CERT_DIR # melko is given its trust store below
mkdir -p "$XDG_CONFIG_HOME/melko" "$TMPDIR"

# A test authority and a certificate for 127.0.0.1 signed by it.
ca="$home/ca"
mkdir -p "$ca"
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${ec[@]}" -keyout "$ca/authority.key" -out "$ca/authority.pem" -days 2 \
  -subj "/CN=melko bench authority" 2>/dev/null
openssl req "${ec[@]}" -keyout "$ca/server.key" -out "$ca/server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >"$ca/server.ext"
openssl x509 -req -in "$ca/server.csr" -CA "$ca/authority.pem" -CAkey "$ca/authority.key" -CAcreateserial \
  -out "$ca/server.pem" -days 2 -extfile "$ca/server.ext" 2>/dev/null

trust="$home/trust"
mkdir -p "$trust"
for c in /etc/ssl/certs/*.pem; do ln -s "$(readlink -f "$c")" "$trust/$(basename "$c")"; done
cp "$ca/authority.pem" "$trust/melko-bench-authority.pem"
openssl rehash "$trust" 2>/dev/null
bundle="$home/bundle.crt"
cat /etc/ssl/certs/ca-certificates.crt "$ca/authority.pem" >"$bundle"
echo "everyday: trust store: $(find "$trust" -name '*.pem' | wc -l) certificates, bundle $(wc -c <"$bundle") bytes"

start_emulator --tls-cert "$ca/server.pem" --tls-key "$ca/server.key"
admin() { curl -sf --cacert "$ca/authority.pem" "$@"; }
export SSL_CERT_DIR="$trust"

# A long playlist playing on an active device, a saved library, a valid token.
admin -X POST "$base/_emulator/seed" -d '{"name":"demo"}' >/dev/null
admin -X POST "$base/_emulator/setup" -d '{"devices":[{"name":"Bench","is_active":true}],
  "playlists":[{"name":"Long","tracks":1000}],
  "playback":{"context_uri":"setup:playlist:0","offset":0,"is_playing":true}}' >/dev/null
sign_in --cacert "$ca/authority.pem"

# (Each admin request opens a connection of its own, counted by the time it answers.)
connections() { admin "$base/_emulator/connections" | sed -n 's/.*"opened": *\([0-9]*\).*/\1/p'; }
api_requests() {
  admin "$base/_emulator/requests?path=/v1/" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)["requests"]))'
}
field() { sed -n "s/.*$1=\([0-9]*\).*/\1/p"; }
row() { # label requests connections cpu_us wall_us
  awk -v l="$1" -v r="$2" -v c="$3" -v cpu="$4" -v w="$5" -v d="$delay" -v n="$runs" \
    'BEGIN { printf "everyday: %-18s delay_ms=%-3d requests=%-5.2f connections=%-5.2f cpu_ms=%-6.1f wall_ms=%.1f\n", l, d, r / n, c / n, cpu / 1000, w / 1000 }'
}

# One command, RUNS times: `reset` is a file removed before every run ("" for none).
measure() {
  local label=$1 reset=$2
  shift 2
  admin -X DELETE "$base/_emulator/requests" >/dev/null
  local before line after
  before=$(connections)
  if [ -n "$reset" ]; then
    line=$("$timer" "$runs" --reset "$reset" -- "$melko" "$@")
  else
    line=$("$timer" "$runs" -- "$melko" "$@")
  fi
  after=$(connections)
  row "$label" "$(api_requests)" "$((after - before - 1))" "$(echo "$line" | field cpu_us)" "$(echo "$line" | field median_us)"
}

# The interface until its first frame shows the main menu, in tmux (median of TUI_RUNS, default 5);
# CPU time from /proc in clock ticks.
measure_tui() {
  local n=${TUI_RUNS:-5} walls=() cpus=() requests=0 opened=0
  local tick
  tick=$(getconf CLK_TCK)
  for _ in $(seq "$n"); do
    admin -X DELETE "$base/_emulator/requests" >/dev/null
    local before start end pane_pid
    before=$(connections)
    start=$(date +%s%N)
    tmux -L "$socket" new-session -d -x 120 -y 40 -e TERM=xterm-256color "$melko"
    for _ in $(seq 5000); do
      tmux -L "$socket" capture-pane -p 2>/dev/null | grep -q 'Saved Tracks' && break
      sleep 0.002
    done
    end=$(date +%s%N)
    pane_pid=$(tmux -L "$socket" display-message -p '#{pane_pid}')
    cpus+=("$(awk -v t="$tick" '{ print ($14 + $15) * 1000000 / t }' "/proc/$pane_pid/stat")")
    walls+=("$(((end - start) / 1000))")
    sleep 0.2 # the background loads of the first screen
    requests=$((requests + $(api_requests)))
    opened=$((opened + $(connections) - before - 2))
    tmux -L "$socket" kill-server 2>/dev/null || true
  done
  local median_wall median_cpu
  median_wall=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(((n + 1) / 2))p")
  median_cpu=$(printf '%s\n' "${cpus[@]}" | sort -n | sed -n "$(((n + 1) / 2))p")
  local saved_runs=$runs
  runs=$n
  row "interface (frame)" "$requests" "$opened" "${median_cpu%.*}" "$median_wall"
  runs=$saved_runs
}

cache="$TMPDIR/melko.cache"
for delay in $delays; do
  admin -X DELETE "$base/_emulator/faults" >/dev/null
  if [ "$delay" -gt 0 ]; then
    admin -X POST "$base/_emulator/faults" \
      -d "{\"method\":\"*\",\"path\":\"/v1/*\",\"delay_ms\":$delay,\"pass_through\":true,\"count\":1000000000}" >/dev/null
  fi
  measure "status (miss)" "$cache" status
  "$melko" status >/dev/null
  measure "status (hit)" "" status
  measure "nowplaying (miss)" "$cache" nowplaying
  measure "next" "" next
  measure "play" "" play
  measure "volume up" "" volume up
  measure "like" "" like
  if command -v tmux >/dev/null; then measure_tui; fi
  # The same `next` with the trust store as one bundle file, read whole by every process.
  SSL_CERT_DIR="" SSL_CERT_FILE="$bundle" measure "next (bundle file)" "" next
  SSL_CERT_DIR="" SSL_CERT_FILE="$bundle" measure "status (miss, bundle)" "$cache" status
done
