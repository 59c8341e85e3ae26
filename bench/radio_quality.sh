#!/usr/bin/env bash
# How good and how cheap `melko radio` and `melko refillradio` are, from seeds of every class,
# in two worlds: the emulator's built-in one and one made by bench/worlds/generate.py on a
# model of its own (3,000 artists with Zipf popularity, 37 genres on a neighbourhood graph,
# 4,800 playlists of users). PROFILE (default personal) with every Web API answer DELAY_MS
# late (default 100). Per seed: a radio from its best-known song, playing on a device with 50
# saved tracks (which the emulator answers as the user's top tracks), then a refill 40 tracks
# in. Prints per world and seed class, and over each world:
#   relev      share of the first 100 tracks after the seed in the seed's genre or a neighbour
#   chance     the same share over the whole catalogue (what picking at random would give);
#              x_chance is relev / chance
#   art/100    distinct artists among those 100 tracks
#   top100     the most frequent artist's count among them (worst radio of the class)
#   top_all    the most frequent artist's count over the whole radio (worst radio)
#   user_top   share of those 100 that are the user's top tracks; `unrel` the part of it
#              outside the seed's genre and neighbours
#   req_first  Web API requests until the first list is in the playlist (first add answered)
#   req_radio  requests of the whole `melko radio`; req_refill of `melko refillradio`
#   play_ms    from the start of `melko radio` to its play request; done_ms until it ended
#   tracks     tracks in the smallest radio of the class
# Means over the seeds, medians for requests and times. Environment: WORLDS ("builtin
# generated"), PER_CLASS (seeds per class, default 6), JOBS (radios at once, each with its
# own emulator and home, default 6), GEN_SEED (the generated world's seed, default 1; the
# world is made once into the build folder's bench-worlds/ and kept), DETAILS=1 (a line per seed).
# Radios run side by side load the machine: JOBS=1 gives the truest times.
set -euo pipefail
build=${1:-build/default}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
profile=${PROFILE:-personal}
delay=${DELAY_MS:-100}
per_class=${PER_CLASS:-6}
jobs=${JOBS:-6}
gen_seed=${GEN_SEED:-1}
work=$(mktemp -d)
children=()
trap 'for c in "${children[@]}"; do kill "$c" 2>/dev/null || true; done; rm -rf "$work"' EXIT
melko="$build/src/melko"
device=bench0000000000000000000000000000000000

# The worlds: each a world file and a plan (ground truth and seeds).
for world in ${WORLDS:-builtin generated}; do
  mkdir -p "$work/$world"
  case $world in
    builtin)
      "$build/emulator/melko-emulator" --write-world "$work/builtin/world.json"
      python3 "$here/worlds/plan.py" "$work/builtin/world.json" "$work/builtin/plan.json" --per-class "$per_class"
      ;;
    generated)
      made="$build/bench-worlds/seed-$gen_seed"
      if [ ! -s "$made/truth.json" ] || [ "$here/worlds/generate.py" -nt "$made/truth.json" ]; then
        python3 "$here/worlds/generate.py" --seed "$gen_seed" --out "$made" >&2
      fi
      ln -s "$made/world.json" "$work/generated/world.json"
      python3 "$here/worlds/plan.py" "$made/world.json" "$work/generated/plan.json" --truth "$made/truth.json" \
        --per-class "$per_class"
      ;;
    *) echo "radio_quality: unknown world $world (builtin or generated)" >&2; exit 1 ;;
  esac
  python3 -c 'import json,sys; [print(sys.argv[2], s["class"], s["track"]) for s in json.load(open(sys.argv[1]))["seeds"]]' \
    "$work/$world/plan.json" "$world" >> "$work/seeds"
done

now_ms() { date +%s%3N; }

# One worker: its own emulator and home, the seeds of lines K, K+JOBS, ... of the seed list;
# a line of figures per seed into results.K.
worker() {
  local k=$1 world="" line=0 w cls seed
  home="$work/home.$k"
  mkdir -p "$home/config/melko"
  export HOME="$home" XDG_CONFIG_HOME="$home/config" TMPDIR="$home"
  . "$here/lib.sh"
  while read -r w cls seed; do
    line=$((line + 1))
    [ $(((line - 1) % jobs)) = "$k" ] || continue
    if [ "$w" != "$world" ]; then
      [ -n "$pid" ] && { kill "$pid"; wait "$pid" 2>/dev/null || true; }
      world=$w
      start_emulator --profile "$profile" --world "$work/$world/world.json"
      sign_in
      printf '{"id": "%s"}' "$device" > "$XDG_CONFIG_HOME/melko/device.json"
      run_seed "$seed" warm-up > /dev/null  # learns what the service refuses, as any day but the first
    fi
    run_seed "$seed" "$world $cls" >> "$work/results.$k"
  done < "$work/seeds"
  [ -n "$pid" ] && { kill "$pid"; wait "$pid" 2>/dev/null || true; }
  return 0
}

post() { curl -sf -X POST "$base/_emulator/$1" -d "$2"; }
delayed() {
  curl -sf -X DELETE "$base/_emulator/requests" > /dev/null
  curl -sf -X DELETE "$base/_emulator/faults" > /dev/null
  post faults "{\"method\":\"*\",\"path\":\"/v1/*\",\"delay_ms\":$delay,\"pass_through\":true,\"count\":1000000000}" > /dev/null
}

# A radio from `seed` and its refill in the current `world`; prints the label ("WORLD CLASS")
# and the figures as JSON.
run_seed() {
  local seed=$1 label=$2 start radio_ms refill_ok=1 radio_id
  post setup "{\"devices\":[{\"id\":\"$device\",\"name\":\"Bench\",\"is_active\":true}],\"saved_tracks\":50,
    \"playback\":{\"uris\":[\"spotify:track:$seed\"],\"offset\":0,\"is_playing\":true}}" > /dev/null
  delayed
  start=$(now_ms)
  if ! "$melko" radio > /dev/null 2> "$home/radio.err"; then
    echo "radio_quality: melko radio failed ($label, seed $seed):" >&2
    cat "$home/radio.err" >&2
    printf '%s {"failed": true}\n' "$label"
    return 0
  fi
  radio_ms=$(($(now_ms) - start))
  curl -sf "$base/_emulator/requests?path=/v1/" > "$home/radio.requests"
  curl -sf "$base/_emulator/state" > "$home/state.json"
  radio_id=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["id"])' "$XDG_CONFIG_HOME/melko/radio.json")
  post setup "{\"playback\":{\"context_uri\":\"spotify:playlist:$radio_id\",\"offset\":40,\"is_playing\":true}}" > /dev/null
  delayed
  "$melko" refillradio > /dev/null 2> "$home/refill.err" || refill_ok=0
  curl -sf "$base/_emulator/requests?path=/v1/" > "$home/refill.requests"
  printf '%s ' "$label"
  python3 "$here/worlds/measure.py" "$work/$world/plan.json" "$seed" "$radio_id" "$home/state.json" \
    "$home/radio.requests" "$home/refill.requests" "$start" "$radio_ms" "$refill_ok"
}

echo "radio_quality: $(wc -l < "$work/seeds") seeds, $profile profile, every answer $delay ms late, $jobs at once" >&2
for k in $(seq 0 $((jobs - 1))); do
  worker "$k" &
  children+=($!)
done
for c in "${children[@]}"; do wait "$c"; done
children=()
cat "$work"/results.* > "$work/results"
python3 "$here/worlds/report.py" "$work/results" ${DETAILS:+--details}
