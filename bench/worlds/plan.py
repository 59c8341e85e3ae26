#!/usr/bin/env python3
"""What radio_quality.sh measures a world by: its ground truth and its seeds per class.

usage: plan.py WORLD_JSON OUT_JSON [--truth TRUTH_JSON] [--per-class N]

With a truth file (as generate.py writes), each track's genres, each artist's class and the
seeds come from it. Without one (the built-in world written by melko-emulator --write-world),
a track's genres are its first artist's, and the artists are put in classes here: head (the
most followed tenth), torso (the next three tenths), tail (the rest), and unnamed (artists
whose name no playlist's name or description holds, whatever their rank); seeds are their
most popular songs, drawn with a fixed seed.

Writes {"neighbours": {genre: [...]}, "tracks": {id: {"genres": [...], "artists": [...]}},
"seeds": [{"class", "track", "artist", "name"}]}.
"""
import argparse
import json
import random

CLASSES = ["head", "torso", "tail", "common_word", "famous_name", "unnamed"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("world")
    parser.add_argument("out")
    parser.add_argument("--truth")
    parser.add_argument("--per-class", type=int, default=6)
    args = parser.parse_args()
    world = json.load(open(args.world))

    if args.truth:
        truth = json.load(open(args.truth))
        neighbours = truth["neighbours"]
        tracks = truth["tracks"]
        seeds = [dict(s, **{"class": cls}) for cls in CLASSES for s in truth["seeds"].get(cls, [])[:args.per_class]]
    else:
        neighbours = {g["name"]: g.get("neighbours", []) for g in world["genres"]}
        # The file lists each genre's own neighbours; the relation goes both ways.
        for g, near in list(neighbours.items()):
            for n in near:
                if g not in neighbours[n]:
                    neighbours[n] = neighbours[n] + [g]
        genres_of = {a["id"]: a.get("genres", []) for a in world["artists"]}
        tracks, songs = {}, {}
        for album in world["albums"]:
            for t in album["tracks"]:
                artists = t.get("artists", album["artists"])
                tracks[t["id"]] = {"genres": genres_of[artists[0]], "artists": artists}
                songs.setdefault(artists[0], []).append(t)
        titles = " ".join((p["name"] + " " + p.get("description", "")).lower() for p in world.get("playlists", []))
        ranked = sorted((a for a in world["artists"] if a["id"] in songs and a["name"] != "Various Artists"),
                        key=lambda a: -a.get("followers", 0))
        classes = {}
        for i, a in enumerate(ranked):
            cls = "head" if i < len(ranked) // 10 else "torso" if i < len(ranked) * 4 // 10 else "tail"
            if a["name"].lower() not in titles:
                cls = "unnamed"
            classes.setdefault(cls, []).append(a)
        rng = random.Random(7)
        seeds = []
        for cls in CLASSES:
            members = classes.get(cls, [])
            for a in rng.sample(members, min(args.per_class, len(members))):
                song = max(songs[a["id"]], key=lambda t: t.get("popularity", 50))
                seeds.append({"class": cls, "track": song["id"], "artist": a["id"], "name": a["name"]})

    json.dump({"neighbours": neighbours, "tracks": tracks, "seeds": seeds}, open(args.out, "w"))


if __name__ == "__main__":
    main()
