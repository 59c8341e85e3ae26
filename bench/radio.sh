#!/usr/bin/env bash
# `melko radio` and `melko refillradio` against the emulator executable (PROFILE, default
# business, which serves recommendations; personal builds them from public playlists), with every Web API answer held back by each delay of
# DELAYS_MS (default "20 100" ms per request). Prints, per delay and as the median of RUNS
# runs (default 5): the whole-process time, the time until the play request reached the
# emulator (radio) or the first add request (refill), the number of Web API requests, and
# the local time (total minus requests times the delay): what is spent outside the delays,
# on start-up, JSON, the store of used tracks and the emulator's own answering (requests
# that overlap make it negative). melko's own processor time (user + system) is printed
# beside it.
set -euo pipefail
build=${1:-build/default}
runs=${RUNS:-5}
delays=${DELAYS_MS:-${DELAY_MS:-20 100}}
build=$(cd "$build" && pwd)
home=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home"
mkdir -p "$XDG_CONFIG_HOME/melko"
melko="$build/src/melko"

profile=${PROFILE:-business}
start_emulator --profile "$profile"

post() { curl -sf -X POST "$base/_emulator/$1" -d "$2"; }
sign_in
printf '{"id": "%s"}' "bench0000000000000000000000000000000000" > "$XDG_CONFIG_HOME/melko/device.json"

now_ms() { date +%s%3N; }

# One run of `melko $1`: every request of it delayed; prints "total_ms requests until_ms cpu_ms".
# `until` is the arrival of the first request matching $2 ("METHOD /v1/path-prefix").
measure() {
  local command=$1 mark=$2
  curl -sf -X DELETE "$base/_emulator/requests" > /dev/null
  curl -sf -X DELETE "$base/_emulator/faults" > /dev/null
  post faults "{\"method\":\"*\",\"path\":\"/v1/*\",\"delay_ms\":$delay,\"pass_through\":true,\"count\":100000}" > /dev/null
  local start end
  start=$(now_ms)
  /usr/bin/time -f "%U %S" -o "$home/cpu" "$melko" "$command" > /dev/null 2> "$home/melko.err" ||
    { echo "radio: melko $command failed:" >&2; cat "$home/melko.err" >&2; exit 1; }
  end=$(now_ms)
  curl -sf "$base/_emulator/requests?path=/v1/" > "$home/requests.json"
  python3 - "$home/requests.json" "$start" "$((end - start))" "$mark" "$home/cpu" <<'PY'
import datetime, json, sys
log = json.load(open(sys.argv[1]))["requests"]
start, total, mark = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4].split(" ", 1)
user, system = open(sys.argv[5]).read().split()[-2:]
def ms(t):
    return int(datetime.datetime.fromisoformat(t.replace("Z", "+00:00")).timestamp() * 1000)
hits = [ms(r["time"]) for r in log if r["method"] == mark[0] and r["path"].startswith(mark[1])]
print(total, len(log), (min(hits) - start) if hits else -1, round((float(user) + float(system)) * 1000))
PY
}

# The median of the column $1 of the lines in $2.
median() { cut -d' ' -f"$1" "$2" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

report() {
  local name=$1 file=$2 until_name=$3
  local total requests until cpu
  total=$(median 1 "$file")
  requests=$(median 2 "$file")
  until=$(median 3 "$file")
  cpu=$(median 4 "$file")
  echo "radio ($profile): melko $name: total_ms=$total ${until_name}_ms=$until requests=$requests delay_ms=$delay" \
    "local_ms=$((total - requests * delay)) melko_cpu_ms=$cpu (median of $runs runs)"
}

for delay in $delays; do
  : > "$home/radio.runs"
  : > "$home/refill.runs"
  for _ in $(seq "$runs"); do
    # A track playing on the saved device, and saved tracks to fall back on.
    post setup '{"devices":[{"id":"bench0000000000000000000000000000000000","name":"Bench","is_active":true}],
      "saved_tracks":50,"playback":{"context_uri":"setup:playlist:0","offset":0,"is_playing":true},
      "playlists":[{"name":"Start","tracks":20}]}' > /dev/null
    measure radio "PUT /v1/me/player/play" >> "$home/radio.runs"
    # Forty tracks of the radio later: the refill drops them and tops it up again.
    radio=$(sed -n 's/.*"id": *"\([^"]*\)".*/\1/p' "$XDG_CONFIG_HOME/melko/radio.json" | head -1)
    post setup "{\"playback\":{\"context_uri\":\"spotify:playlist:$radio\",\"offset\":40,\"is_playing\":true}}" > /dev/null
    measure refillradio "POST /v1/playlists/" >> "$home/refill.runs"
  done
  report radio "$home/radio.runs" until_play
  report refillradio "$home/refill.runs" until_first_add
done
