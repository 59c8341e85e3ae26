#!/usr/bin/env bash
# How good and how quick `melko radio` is against the emulator executable, for both
# profiles (personal: melko's own recommendations; business: the service's) and for every
# Web API answer held back by 20 ms and by 100 ms. Each row is over RUNS radios (default 5),
# each seeded by a different playing track, with the 404 of the personal profile already
# remembered (as on every day but the first). Prints per row:
#   genre_share   tracks whose artist shares a genre, or a neighbouring one, with the seed's artist
#   artists_100   distinct artists per 100 tracks of the radio
#   requests      Web API requests of one `melko radio` (median)
#   until_play_ms time from the start of `melko radio` to its play request (median)
#   total_ms      time the whole process took (median)
#   tracks        tracks in the radio (median)
#   first_share   the genre share of the first list alone (what plays first)
# Goals on the emulator: genre share at least 70 % (chance gives about 12 %), at least 20
# distinct artists per 100 tracks, and a personal radio playing within 1.5 s at 100 ms.
set -euo pipefail
build=${1:-build/default}
runs=${RUNS:-5}
build=$(cd "$build" && pwd)
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
melko="$build/src/melko"
now_ms() { date +%s%3N; }

printf '%-9s %8s %12s %12s %9s %14s %9s %7s %11s\n' profile delay_ms genre_share artists_100 requests until_play_ms \
  total_ms tracks first_share

for profile in ${PROFILES:-personal business}; do
  for delay in ${DELAYS:-20 100}; do
    home="$work/$profile-$delay"
    mkdir -p "$home/config/melko"
    export HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home"
    start_emulator --profile "$profile"
    post() { curl -sf -X POST "$base/_emulator/$1" -d "$2"; }
    sign_in
    printf '{"id": "%s"}' "bench0000000000000000000000000000000000" > "$XDG_CONFIG_HOME/melko/device.json"
    curl -sf "$base/_emulator/genres" > "$home/genres.json"
    curl -sf "$base/_emulator/catalogue" > "$home/catalogue.json"
    : > "$home/runs"
    for run in $(seq 0 "$runs"); do
      # Run 0 only learns what the service refuses (the personal 404), as a first day would.
      seed=$(python3 -c 'import json,sys; t=json.load(open(sys.argv[1]))["tracks"]; print(t[(int(sys.argv[2]) * 877) % len(t)])' \
        "$home/catalogue.json" "$run")
      post setup "{\"devices\":[{\"id\":\"bench0000000000000000000000000000000000\",\"name\":\"Bench\",\"is_active\":true}],
        \"playback\":{\"uris\":[\"spotify:track:$seed\"],\"offset\":0,\"is_playing\":true}}" > /dev/null
      curl -sf -X DELETE "$base/_emulator/requests" > /dev/null
      curl -sf -X DELETE "$base/_emulator/faults" > /dev/null
      post faults "{\"method\":\"*\",\"path\":\"/v1/*\",\"delay_ms\":$delay,\"pass_through\":true,\"count\":100000}" > /dev/null
      start=$(now_ms)
      "$melko" radio > /dev/null 2> "$home/melko.err" ||
        { echo "radio_quality: melko radio failed ($profile, $delay ms):" >&2; cat "$home/melko.err" >&2; exit 1; }
      end=$(now_ms)
      [ "$run" = 0 ] && continue
      curl -sf "$base/_emulator/requests?path=/v1/" > "$home/requests.json"
      curl -sf "$base/_emulator/state" > "$home/state.json"
      python3 - "$home" "$seed" "$start" "$((end - start))" >> "$home/runs" <<'PY'
import datetime, json, sys
home, seed, start, total = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
g = json.load(open(home + "/genres.json"))
ring, artist_genres, track_artists = g["genres"], g["artists"], g["tracks"]
radio_id = json.load(open(home + "/config/melko/radio.json"))["id"]
state = json.load(open(home + "/state.json"))
playlist = next(p for p in state["playlists"] if p["id"] == radio_id)
tracks = [u.rsplit(":", 1)[1] for u in playlist["uris"]]
near = set()
for genre in artist_genres[track_artists[seed][0]]:
    i = ring.index(genre)
    near |= {ring[(i + d) % len(ring)] for d in (-1, 0, 1)}
others = [t for t in tracks if t != seed]
share = sum(1 for t in others if set(artist_genres[track_artists[t][0]]) & near) / max(1, len(others))
artists = set()
per100 = []
for i, t in enumerate(others):
    artists.add(track_artists[t][0])
    if (i + 1) % 100 == 0:
        per100.append(len(artists))
        artists = set()
if not per100:
    per100.append(len(artists) * 100 / max(1, len(others)))
log = json.load(open(home + "/requests.json"))["requests"]
def ms(t):
    return int(datetime.datetime.fromisoformat(t.replace("Z", "+00:00")).timestamp() * 1000)
plays = [ms(r["time"]) for r in log if r["method"] == "PUT" and r["path"] == "/v1/me/player/play"]
until = (min(plays) - start) if plays else -1
first = others[:99]
first_share = sum(1 for t in first if set(artist_genres[track_artists[t][0]]) & near) / max(1, len(first))
print(share, sum(per100) / len(per100), len(log), until, total, len(tracks), first_share, file=sys.stdout)
PY
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    python3 - "$home/runs" "$profile" "$delay" <<'PY'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1]) if line.strip()]
share = statistics.mean(r[0] for r in rows)
artists = statistics.mean(r[1] for r in rows)
med = lambda k: int(statistics.median(r[k] for r in rows))
print(f"{sys.argv[2]:<9} {sys.argv[3]:>8} {share * 100:11.0f}% {artists:12.1f} {med(2):9d} {med(3):14d} {med(4):9d}"
      f" {med(5):7d} {statistics.mean(r[6] for r in rows) * 100:10.0f}%")
PY
  done
done
echo "(means of genre share and artists over $runs radios; medians of the rest)"
