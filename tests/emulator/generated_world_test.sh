#!/usr/bin/env bash
# The second world of the benchmarks: bench/worlds/generate.py makes a world file that the
# emulator loads, holding every seed class, with ground truth for each of its tracks.
# usage: generated_world_test.sh MELKO_EMULATOR SOURCE_DIR
set -euo pipefail
emulator=$1
source_dir=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 "$source_dir/bench/worlds/generate.py" --seed 5 --out "$out" > /dev/null
"$emulator" --world "$out/world.json" --write-world "$out/again.json"
python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
world = json.load(open(out + "/world.json"))
truth = json.load(open(out + "/truth.json"))
again = json.load(open(out + "/again.json"))
failures = []
def check(ok, what):
    if not ok:
        failures.append(what)
check(len(world["genres"]) == 37, "37 genres")
check(len(world["artists"]) == 3000, "3000 artists")
check(len(world["playlists"]) == 4800, "4800 playlists")
check(len(again["artists"]) == 3000 and len(again["playlists"]) == 4800, "the emulator serves them all")
tracks = {t["id"] for a in world["albums"] for t in a["tracks"]}
check(set(truth["tracks"]) == tracks, "ground truth for every track")
check(all(set(truth["neighbours"][g["name"]]) >= set(g["neighbours"]) for g in world["genres"]), "the same graph")
names = {}
for a in world["artists"]:
    names.setdefault(a["name"], []).append(a)
followers = sorted((a["followers"] for a in world["artists"]), reverse=True)
check(followers[0] > 100 * followers[len(followers) // 2], "Zipf: the most followed far above the median")
for cls in ["head", "torso", "tail", "common_word", "famous_name", "unnamed"]:
    seeds = truth["seeds"].get(cls, [])
    check(len(seeds) == 6, "six seeds of class " + cls)
    check(all(s["track"] in tracks for s in seeds), "seed tracks of class %s in the world" % cls)
for s in truth["seeds"]["famous_name"]:
    check(len(names[s["name"]]) >= 2, "a famous twin for " + s["name"])
titles = [(p["name"] + " " + p["description"]).lower() for p in world["playlists"]]
for s in truth["seeds"]["unnamed"]:
    check(not any(s["name"].lower() in t for t in titles), "no playlist names " + s["name"])
for s in truth["seeds"]["common_word"]:
    check(" " not in s["name"], "a one-word name: " + s["name"])
items = [i for p in world["playlists"] for i in p["items"]]
check(None in items, "null items")
check(any(isinstance(i, str) and i.startswith("spotify:episode:") for i in items), "episode items")
check(any(isinstance(i, str) and i.startswith("spotify:local:") for i in items), "local-file items")
check(sum(1 for p in world["playlists"] if len(p["items"]) > 100) >= 100, "long playlists")
if failures:
    print("generated world: " + "; ".join(failures))
    sys.exit(1)
print("generated world: every check holds")
PY
