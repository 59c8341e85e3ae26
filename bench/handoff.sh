#!/usr/bin/env bash
# Shell controls handed to a melko that already runs, over a link with a real delay: two
# network namespaces (the emulator over TLS in one, melko in the other) joined through
# vde_switch and wirefilter, which delays both directions of the client's link. At each round
# trip it prints `melko next` run cold, `melko next` handed to a resident (a follower), and one
# bare request on a kept-alive connection (curl), with the CPU per control both ways (the
# resident's own polling over as long again subtracted), and what the socket probe costs when no
# resident runs: in process (`handoff-probe`, the first call), and on whole runs of `next` and of
# a `status` cache hit taken in turns with the hand-over off, so that the machine's load falls on
# both alike. The machine's load is printed with the figures.
#
#   sudo bench/handoff.sh [BUILD_DIR]     RUNS=30 RTTS="30 100" by default
#
# Needs root (namespaces), vde2 and python3. It stops by itself after 15 minutes at most and
# removes the namespaces and processes it made.
set -euo pipefail
build=${1:-build/default}
build=$(cd "$build" && pwd)
runs=${RUNS:-30}
rtts=${RTTS:-30 100}
here=$(cd "$(dirname "$0")" && pwd)
timer="$build/bench/process-timer"
melko="$build/src/melko"

[ "$(id -u)" -eq 0 ] || { echo "handoff: needs root for its network namespaces" >&2; exit 1; }
for tool in vde_switch wirefilter python3 ip openssl curl; do
  command -v "$tool" >/dev/null || { echo "handoff: $tool is missing (scripts/install-deps --tests)" >&2; exit 1; }
done

home=$(mktemp -d)
tag="mh$$"
ns_net="${tag}n" ns_srv="${tag}s" ns_cli="${tag}c"
srv_ip=10.77.$(($$ % 200)).1 cli_ip=10.77.$(($$ % 200)).2
pids=() groups=()

cleanup() {
  set +e
  for g in "${groups[@]}"; do kill -TERM -- "-$g" 2>/dev/null; done
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  [ -f "$home/vde.pid" ] && kill -TERM "$(cat "$home/vde.pid")" 2>/dev/null
  sleep 0.2
  for n in "$ns_cli" "$ns_srv" "$ns_net"; do ip netns del "$n" 2>/dev/null; done
  rm -rf "$home"
}
trap cleanup EXIT
# The whole run is bounded: past 15 minutes the script ends itself (and cleans up).
(sleep 900 && kill -TERM $$ 2>/dev/null) </dev/null >/dev/null 2>&1 &
watchdog=$!
pids+=("$watchdog")

# --- The network: srv and cli on one bridge, cli's link through the delaying wire ---------
ip netns add "$ns_net"
ip netns add "$ns_srv"
ip netns add "$ns_cli"
in_net() { ip netns exec "$ns_net" "$@"; }
in_srv() { ip netns exec "$ns_srv" "$@"; }
in_cli() { ip netns exec "$ns_cli" "$@"; }
in_net ip link set lo up
in_net ip link add br0 type bridge   # the network's bridge
in_net ip link add brc type bridge   # the client's own, with tap A
in_net ip link set br0 up
in_net ip link set brc up
ip link add vs netns "$ns_srv" type veth peer name vs-br netns "$ns_net"
ip link add vc netns "$ns_cli" type veth peer name vc-br netns "$ns_net"
in_net ip link set vs-br master br0 up
in_net ip link set vc-br master brc up
in_net ip tuntap add tapa mode tap
in_net ip tuntap add tapb mode tap
in_net ip link set tapa master brc up
in_net ip link set tapb master br0 up
for n in "$ns_srv" "$ns_cli"; do ip netns exec "$n" ip link set lo up; done
in_srv ip addr add "$srv_ip/24" dev vs
in_srv ip link set vs up
in_cli ip addr add "$cli_ip/24" dev vc
in_cli ip link set vc up

vde_dir="$home/vde"
in_net vde_switch --daemon --hub --tap tapa --sock "$vde_dir" --pidfile "$home/vde.pid" \
  </dev/null >"$home/vde.log" 2>&1
# Delays both directions of the client's link by `ms`: a round trip of twice that.
start_wire() {
  local ms=$1
  rm -f "$home/wire.pid"
  in_net setsid -f sh -c "echo \$\$ > '$home/wire.pid'; sleep infinity | wirefilter -v '$vde_dir:tap://tapb' -d $ms" \
    </dev/null >"$home/wire.log" 2>&1
  for _ in $(seq 100); do [ -s "$home/wire.pid" ] && break; sleep 0.02; done
  groups+=("$(cat "$home/wire.pid")")
}
stop_wire() {
  local g
  g=$(cat "$home/wire.pid")
  kill -TERM -- "-$g" 2>/dev/null || true
  sleep 0.2
}
# The round trip as a TCP connect sees it: the median of five, in milliseconds.
connect_ms() {
  in_cli python3 -c 'import socket, sys, time
times = []
for _ in range(5):
    start = time.perf_counter()
    socket.create_connection((sys.argv[1], int(sys.argv[2]))).close()
    times.append((time.perf_counter() - start) * 1000)
print("%.1f" % sorted(times)[2])' "$srv_ip" "$port"
}

# --- The emulator over TLS, reached on the server's address ------------------------------
ca="$home/ca"
mkdir -p "$ca"
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${ec[@]}" -keyout "$ca/authority.key" -out "$ca/authority.pem" -days 2 \
  -subj "/CN=melko bench authority" 2>/dev/null
openssl req "${ec[@]}" -keyout "$ca/server.key" -out "$ca/server.csr" -subj "/CN=$srv_ip" 2>/dev/null
printf 'subjectAltName=IP:%s,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' "$srv_ip" >"$ca/server.ext"
openssl x509 -req -in "$ca/server.csr" -CA "$ca/authority.pem" -CAkey "$ca/authority.key" -CAcreateserial \
  -out "$ca/server.pem" -days 2 -extfile "$ca/server.ext" 2>/dev/null
trust="$home/trust"
mkdir -p "$trust"
cp "$ca/authority.pem" "$trust/melko-bench-authority.pem"
openssl rehash "$trust" 2>/dev/null

ip netns exec "$ns_srv" "$build/emulator/melko-emulator" --tls-cert "$ca/server.pem" --tls-key "$ca/server.key" \
  >"$home/emulator.out" 2>/dev/null &
pids+=($!)
local_base=""
for _ in $(seq 200); do
  local_base=$(head -n 1 "$home/emulator.out" 2>/dev/null || true)
  [ -n "$local_base" ] && break
  sleep 0.05
done
[ -n "$local_base" ] || { echo "handoff: the emulator did not start" >&2; exit 1; }
port=${local_base##*:}
# The emulator listens on the server's loopback only: a relay on the server's address.
cat >"$home/relay.py" <<'EOF'
import socket, sys, threading
listen_ip, port = sys.argv[1], int(sys.argv[2])
def pump(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    finally:
        for s in (a, b):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind((listen_ip, port))
server.listen(64)
while True:
    client, _ = server.accept()
    upstream = socket.create_connection(("127.0.0.1", port))
    for s in (client, upstream):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
    threading.Thread(target=pump, args=(upstream, client), daemon=True).start()
EOF
ip netns exec "$ns_srv" python3 "$home/relay.py" "$srv_ip" "$port" </dev/null >"$home/relay.log" 2>&1 &
pids+=($!)
sleep 0.3

# --- The client's home, signed in; everything below runs in the client's namespace --------
export HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home/tmp" SSL_CERT_DIR="$trust"
mkdir -p "$XDG_CONFIG_HOME/melko" "$TMPDIR" "$home/run" "$home/none"
base="https://$srv_ip:$port"
export MELKO_API_URL="$base/v1/" MELKO_ACCOUNTS_URL="$base"
# The emulator's own requests go to it on the server's side, over no delay.
admin() { in_srv curl -sf --cacert "$ca/authority.pem" "$@"; }
admin -X POST "$local_base/_emulator/setup" -d '{"devices":[{"name":"Bench","is_active":true}],
  "playlists":[{"name":"Long","tracks":1000}],
  "playback":{"context_uri":"setup:playlist:0","offset":0,"is_playing":true}}' >/dev/null
tokens=$(admin -X POST "$local_base/_emulator/tokens" -d '{"lifetime_s":86400}')
access=$(printf '%s' "$tokens" | sed -n 's/.*"access_token": *"\([^"]*\)".*/\1/p')
refresh=$(printf '%s' "$tokens" | sed -n 's/.*"refresh_token": *"\([^"]*\)".*/\1/p')
printf '{"access_token":"%s","token_type":"Bearer","refresh_token":"%s","expiry":"2099-01-01T00:00:00Z"}' \
  "$access" "$refresh" >"$XDG_CONFIG_HOME/melko/auth.json"
help=$("$build/emulator/melko-emulator" --help)
printf 'client_id: "%s"\nclient_secret: "%s"\nport: "8888"\n' \
  "$(printf '%s' "$help" | sed -n 's/.*--client-id TEXT=\([0-9a-f]*\).*/\1/p')" \
  "$(printf '%s' "$help" | sed -n 's/.*--client-secret TEXT=\([0-9a-f]*\).*/\1/p')" \
  >"$XDG_CONFIG_HOME/melko/client.yml"

field() { sed -n "s/.*$1=\([0-9]*\).*/\1/p"; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# The CPU a process used so far, in microseconds: the sum of its threads' run time (ns, from
# schedstat; the resident keeps its threads, so none that ran a control has ended), or, where
# schedstat is missing, utime + stime in clock ticks.
cpu_of() {
  if [ -r "/proc/$1/schedstat" ]; then
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d", ns / 1000 }'
  else
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", ($14 + $15) * 1000000 / hz }' "/proc/$1/stat"
  fi
}
now_us() { date +%s%6N; }
timed() { in_cli env "$@"; }

# The median of `runs` bare POST me/player/next on one kept-alive connection (the first, which
# connects, left out), in microseconds.
bare_request() {
  local urls=() i
  for i in $(seq $((runs + 1))); do urls+=("$base/v1/me/player/next"); done
  in_cli curl -s --cacert "$ca/authority.pem" -H "Authorization: Bearer $access" --data '' \
    -o /dev/null -w '%{time_total}\n' "${urls[@]}" | tail -n +2 | sort -n |
    awk '{ v[NR] = $1 } END { printf "%d", v[int((NR + 1) / 2)] * 1000000 }'
}

# A `status` cache hit, `runs` × 10 times (a fresh cache entry first, five seconds of life).
status_hit() {
  rm -f "$TMPDIR/melko.cache"
  timed MELKO_NO_HANDOFF=1 "$melko" status >/dev/null
  timed "$@" "$timer" $((runs * 10)) -- "$melko" status
}

# The probe in process, where no resident runs (no socket file, and a stale one): the first
# call, the only one a command makes, median of 20 fresh processes.
probe_first() {
  for _ in $(seq 20); do "$build/bench/handoff-probe" 1 -- "$@" | sed -n 's/.*first_ns=\([0-9]*\).*/\1/p'; done |
    sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'
}
mkdir -p "$home/stale0/melko"
python3 -c 'import socket, sys; s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1])' "$home/stale0/melko/controls.sock"
echo "handoff: machine load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs"
echo "handoff: the probe in process, first call: next $(XDG_RUNTIME_DIR="$home/none" probe_first next) us," \
  "status $(XDG_RUNTIME_DIR="$home/none" probe_first status) us (no socket file);" \
  "status $(XDG_RUNTIME_DIR="$home/stale0" probe_first status) us (stale socket file);" \
  "status $(unset XDG_RUNTIME_DIR && probe_first status) us (no XDG_RUNTIME_DIR)"

for rtt in $rtts; do
  start_wire $((rtt / 2))
  measured=$(connect_ms)
  echo "handoff: round trip ${rtt} ms (a TCP connect takes ${measured} ms), $runs runs each, load $(cut -d' ' -f1 /proc/loadavg)"

  bare=$(bare_request)

  cold=$(timed MELKO_NO_HANDOFF=1 "$timer" "$runs" -- "$melko" next)
  # With no resident, cold runs with and without the probe in turns, so that the load of the
  # machine falls on both alike: the median of the pairs' differences.
  probe_pairs=$(for _ in $(seq "$runs"); do
    a=$(timed XDG_RUNTIME_DIR="$home/none" "$timer" 1 -- "$melko" next | field median_us)
    b=$(timed MELKO_NO_HANDOFF=1 "$timer" 1 -- "$melko" next | field median_us)
    echo $((a - b))
  done | sort -n | awk '{ v[NR] = $1 } END { printf "%d %d %d", v[int((NR + 1) / 2)], v[int(NR / 4) + 1], v[int(NR * 3 / 4)] }')

  ip netns exec "$ns_cli" env XDG_RUNTIME_DIR="$home/run" "$melko" nowplaying --follow \
    </dev/null >/dev/null 2>"$home/resident.err" &
  resident=$!
  pids+=("$resident")
  for _ in $(seq 200); do [ -S "$home/run/melko/controls.sock" ] && break; sleep 0.05; done
  sleep 1  # its first request has opened the connection
  timed XDG_RUNTIME_DIR="$home/run" "$melko" next >/dev/null  # and one control has run once
  start=$(now_us)
  before=$(cpu_of "$resident")
  handed=$(timed XDG_RUNTIME_DIR="$home/run" "$timer" "$runs" -- "$melko" next)
  after=$(cpu_of "$resident")
  took=$(($(now_us) - start))
  # What the resident spends meanwhile on its own (its polls, keep-warm), over as long again.
  idle_before=$(cpu_of "$resident")
  sleep "$(awk -v us="$took" 'BEGIN { printf "%.3f", us / 1000000 }')"
  idle=$(($(cpu_of "$resident") - idle_before))
  way=$(timed XDG_RUNTIME_DIR="$home/run" "$melko" -v pause 2>&1 >/dev/null | head -n 1)
  hit_handed=$(status_hit XDG_RUNTIME_DIR="$home/run")
  kill -TERM "$resident"
  wait "$resident" 2>/dev/null || true

  # Cache hits with the hand-over off, with no socket file and with a stale one, in turns
  # (ten rounds of `runs` each), so that the load of the machine falls on all three alike.
  hits=$(for _ in $(seq 10); do
    rm -f "$TMPDIR/melko.cache"
    timed MELKO_NO_HANDOFF=1 "$melko" status >/dev/null
    off=$(timed MELKO_NO_HANDOFF=1 "$timer" "$runs" -- "$melko" status)
    none=$(timed XDG_RUNTIME_DIR="$home/none" "$timer" "$runs" -- "$melko" status)
    stale=$(timed XDG_RUNTIME_DIR="$home/stale0" "$timer" "$runs" -- "$melko" status)
    echo "$(field median_us <<<"$off") $(field cpu_us <<<"$off") $(field median_us <<<"$none") $(field cpu_us <<<"$none") $(field median_us <<<"$stale") $(field cpu_us <<<"$stale")"
  done)
  stop_wire

  cold_us=$(printf '%s' "$cold" | field median_us)
  handed_us=$(printf '%s' "$handed" | field median_us)
  resident_cpu=$(((after - before - idle) / runs))
  client_cpu=$(printf '%s' "$handed" | field cpu_us)
  echo "  bare request, kept-alive connection:  $(ms "$bare") ms"
  echo "  melko next, cold:                     $(ms "$cold_us") ms  ($(ratio "$cold_us" "$bare")× bare)  cpu $(ms "$(printf '%s' "$cold" | field cpu_us)") ms"
  echo "  melko next, handed to a resident:     $(ms "$handed_us") ms  ($(ratio "$handed_us" "$bare")× bare)  cpu $(ms "$client_cpu") ms shell + $(ms "$resident_cpu") ms resident = $(ms $((client_cpu + resident_cpu))) ms"
  echo "    (${way#*message\":\"})"
  read -r pair_median pair_q1 pair_q3 <<<"$probe_pairs"
  echo "  melko next, no resident, probe on − off in turns: median $(ms "$pair_median") ms (quartiles $(ms "$pair_q1") to $(ms "$pair_q3") ms)"
  echo "  resident's own CPU meanwhile (subtracted): $(ms $((idle / runs))) ms per control"
  col() { awk -v c="$1" '{ print $c }' <<<"$hits" | sort -n | awk '{ v[NR] = $1 } END { printf "%d", v[int((NR + 1) / 2)] }'; }
  diff_col() { awk -v a="$1" -v b="$2" '{ print $a - $b }' <<<"$hits" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%d (quartiles %d to %d)", v[int((NR + 1) / 2)], v[int(NR / 4) + 1], v[int(NR * 3 / 4)] }'; }
  echo "  status cache hit, hand-over off:      $(col 1) us  cpu $(col 2) us   (medians of 10 rounds)"
  echo "  status cache hit, no socket file:     $(col 3) us  cpu $(col 4) us"
  echo "  status cache hit, stale socket file:  $(col 5) us  cpu $(col 6) us"
  echo "  probe on a status cache hit, no socket − off, per round: wall $(diff_col 3 1) us, cpu $(diff_col 4 2) us"
  echo "  probe on a status cache hit, stale − off, per round:     wall $(diff_col 5 1) us, cpu $(diff_col 6 2) us"
  echo "  status cache hit, handed to resident: $(printf '%s' "$hit_handed" | field median_us) us  cpu $(printf '%s' "$hit_handed" | field cpu_us) us (shell only)"
done
