#!/usr/bin/env python3
"""A second world for the emulator (melko-emulator --world), built on a model of its own.

The built-in world has 180 artists of equal weight in 16 genres on a ring, and playlists
named mostly after artists. This one is shaped like a real catalogue: about 3,000 artists
whose followers follow a Zipf law (a few famous ones, a torso, a long tail), 37 genres in
families on a neighbourhood graph, and 4,800 playlists of users made by ten recipes (named
after an artist, a song, a genre, a mood, an activity, a decade; big hits lists, noisy
ones, long ones, and lists of one person's favourites), so that searching by name finds
noise as well as signal. Some artists carry common words as names ("Heart", "Yes"), some
tail artists share a famous artist's name, and some are never named by any playlist.

Deterministic: the same --seed gives the same files. Writes into --out:
  world.json  the world file
  truth.json  the ground truth for measuring radios: each genre's neighbours, each track's
              genres and artists, each artist's class, and the benchmark's seeds per class
"""
import argparse
import itertools
import json
import math
import os
import random
import string

GENRE_FAMILIES = [
    ["delta blues", "chicago blues", "soul", "funk", "gospel", "rhythm and blues"],
    ["bebop", "cool jazz", "jazz fusion", "bossa nova", "samba"],
    ["shoegaze", "dream pop", "post-punk", "indie rock", "garage rock", "grunge"],
    ["thrash metal", "doom metal", "black metal", "hardcore punk"],
    ["deep house", "techno", "trance", "drum and bass", "dubstep", "synthwave"],
    ["boom bap", "trap", "grime", "dancehall", "reggae"],
    ["bluegrass", "americana", "fado", "baroque", "minimalism"],
]
MOODS = ["Late night feelings", "Rainy day", "Heartbreak", "Sunday morning", "Golden hour", "Melancholy",
         "Feel good", "Chill vibes", "Sad songs", "Happy hour", "Moody", "Dreamy", "Yes please", "Love songs",
         "Summer nights", "Home alone", "Free spirit", "Blue mood"]
ACTIVITIES = ["Workout", "Running", "Study", "Focus", "Party", "Cooking", "Yoga", "Road trip", "Sleep",
              "Gaming", "Cleaning the house", "Commute", "Dinner with friends", "Night drive"]
DECADES = [1960, 1970, 1980, 1990, 2000, 2010, 2020]
NOISE_NAMES = ["my playlist", "stuff", "new", "car", "asdf", "mix", "favs", "misc", "jan", "random",
               "for later", "liked", "good ones", "idk", "playlist #", "songs", "tunes", "music"]
COMMON_WORDS = ["Heart", "Yes", "Love", "Home", "Summer", "Night", "Fire", "Gold", "Rain", "Free",
                "Blue", "Chill", "Party", "Focus", "Hits", "Sun", "Run", "Dream", "Hope", "Wild",
                "Sleep", "Best", "Mood", "Feel"]
SYLLABLES = ["ka", "lo", "mi", "ren", "sa", "to", "vel", "dor", "an", "is", "ul", "bra", "ne", "qui", "zor",
             "el", "ma", "pe", "ri", "gon", "tha", "ves", "ock", "lin", "mar", "ost", "ea", "fen"]
WORDS = ["Harbour", "Lantern", "Cinder", "Meadow", "Static", "Velvet", "Orbit", "Marble", "Thistle", "Ember",
         "Granite", "Willow", "Copper", "Falcon", "Prism", "Hollow", "Saffron", "Tundra", "Juniper", "Quarry",
         "Basalt", "Comet", "Driftwood", "Lagoon", "Monsoon", "Nectar", "Obsidian", "Pylon", "Riddle", "Sable"]
BAND_ENDINGS = ["Collective", "Union", "Parade", "Assembly", "Orchestra", "Quartet", "Club", "Society",
                "Kids", "Machine"]
OWNERS = [("user%04d" % i, name) for i, name in enumerate(
    ["Anja", "Bilal", "Chen", "Dora", "Emeka", "Freya", "Goran", "Hana", "Ivo", "Jun", "Kemal", "Lotte",
     "Mateo", "Nia", "Oskar", "Priya", "Quentin", "Rosa", "Sven", "Tara", "Umar", "Vera", "Wim", "Xu",
     "Yusuf", "Zoe"] * 8)]

ARTISTS = 3000
PLAYLISTS = 4800
HEAD = 40          # the most followed artists
TORSO = 400        # the next ones
ZIPF = 1.05


class Ids:
    """22-character base-62 ids, never the same twice."""

    def __init__(self, rng):
        self.rng = rng
        self.used = set()

    def new(self):
        while True:
            i = "".join(self.rng.choice(string.digits + string.ascii_letters) for _ in range(22))
            if i not in self.used:
                self.used.add(i)
                return i


def genre_graph(rng):
    """Genres in families: each family a chain with a shortcut or two, a few bridges between families."""
    genres = [g for family in GENRE_FAMILIES for g in family]
    near = {g: set() for g in genres}

    def link(a, b):
        if a != b:
            near[a].add(b)
            near[b].add(a)

    for family in GENRE_FAMILIES:
        for a, b in zip(family, family[1:]):
            link(a, b)
        if len(family) > 3:
            link(family[0], family[rng.randrange(2, len(family))])
    for a, b in zip(GENRE_FAMILIES, GENRE_FAMILIES[1:] + GENRE_FAMILIES[:1]):
        link(rng.choice(a), rng.choice(b))
    return genres, {g: sorted(near[g]) for g in genres}


def person_name(rng):
    first = rng.choice(SYLLABLES).capitalize() + rng.choice(SYLLABLES) + rng.choice(["", "a", "o", "e"])
    last = rng.choice(SYLLABLES).capitalize() + rng.choice(SYLLABLES) + rng.choice(SYLLABLES)
    return first + " " + last


def band_name(rng):
    kind = rng.randrange(4)
    if kind == 0:
        return "The " + rng.choice(WORDS) + " " + rng.choice(BAND_ENDINGS)
    if kind == 1:
        return rng.choice(WORDS) + " " + rng.choice(WORDS)
    if kind == 2:
        return rng.choice(WORDS) + " " + rng.choice(BAND_ENDINGS)
    return (rng.choice(SYLLABLES) + rng.choice(SYLLABLES) + rng.choice(SYLLABLES)).capitalize()


def song_title(rng):
    kind = rng.randrange(5)
    if kind == 0:
        return rng.choice(WORDS) + " " + rng.choice(["Song", "Waltz", "Blues", "Dance", "Lullaby", "Theme"])
    if kind == 1:
        return "The " + rng.choice(WORDS)
    if kind == 2:
        return rng.choice(WORDS) + " in the " + rng.choice(WORDS)
    if kind == 3:
        return rng.choice(["Letters", "Nights", "Roads", "Rivers", "Echoes"]) + " of " + rng.choice(WORDS)
    return rng.choice(WORDS) + " " + rng.choice(WORDS)


def weighted(rng, items, weights, k=1):
    return rng.choices(items, weights=weights, k=k)


class Picker:
    """Weighted draws from a fixed list, with the running sums made once."""

    def __init__(self, rng, items, weights):
        self.rng, self.items = rng, items
        self.cum = list(itertools.accumulate(weights))

    def pick(self, k=1):
        return self.rng.choices(self.items, cum_weights=self.cum, k=k) if self.items else []


def build(seed):
    rng = random.Random(seed)
    ids = Ids(rng)
    genres, neighbours = genre_graph(rng)
    # Genres differ in size: some are crowded, some niche.
    genre_weight = {g: 0.4 + rng.random() * 1.6 for g in genres}

    # --- Artists: rank r has followers proportional to 1 / r^ZIPF.
    artists = []
    names_used = set()
    common = list(COMMON_WORDS)
    rng.shuffle(common)
    common_ranks = set(rng.sample(range(1, HEAD), 6) + rng.sample(range(HEAD, TORSO), 8) +
                       rng.sample(range(TORSO, ARTISTS), 10))
    for rank in range(ARTISTS):
        genre = weighted(rng, genres, [genre_weight[g] for g in genres])[0]
        own = [genre]
        if rng.random() < 0.3:
            own.append(rng.choice(neighbours[genre]))
        if rank in common_ranks and common:
            name, cls = common.pop(), "common_word"
        else:
            while True:
                name = person_name(rng) if rng.random() < 0.45 else band_name(rng)
                if name not in names_used and name not in COMMON_WORDS:
                    break
            cls = "head" if rank < HEAD else "torso" if rank < TORSO else "tail"
        names_used.add(name)
        followers = int(30_000_000 / (rank + 1) ** ZIPF) + rng.randrange(200)
        artists.append({"id": ids.new(), "name": name, "genres": own, "followers": followers,
                        "popularity": max(1, min(100, int(18 * math.log10(followers + 1) - 20))),
                        "rank": rank, "class": cls})
    # Tail artists who share a famous artist's name, in another genre.
    famous = [a for a in artists[:HEAD] if a["class"] == "head"]
    for a in rng.sample([a for a in artists[TORSO:] if a["class"] == "tail"], 12):
        twin = rng.choice(famous)
        a["name"] = twin["name"]
        far = [g for g in genres if g not in twin["genres"] and g not in neighbours[twin["genres"][0]]]
        a["genres"] = [rng.choice(far)]
        a["class"] = "famous_name"
    # Artists no playlist is named after: present in genre, mood and hits lists only.
    for a in rng.sample([a for a in artists[HEAD:] if a["class"] in ("torso", "tail")], 60):
        a["class"] = "unnamed"

    # --- Albums and tracks: famous artists have more records and more popular songs.
    albums, tracks = [], []
    track_genres = {}
    by_artist = {}
    for a in artists:
        count = 3 + rng.randrange(3) if a["rank"] < HEAD else 2 + rng.randrange(2) if a["rank"] < TORSO \
            else 1 + rng.randrange(2)
        year = 1960 + rng.randrange(62)
        by_artist[a["id"]] = []
        for n in range(count):
            single = rng.random() < 0.25
            songs = 1 + rng.randrange(2) if single else 6 + rng.randrange(7)
            album = {"id": ids.new(), "name": song_title(rng), "artists": [a["id"]],
                     "album_type": "single" if single else "album",
                     "release_date": "%d-%02d-%02d" % (min(year, 2025), 1 + rng.randrange(12), 1 + rng.randrange(28)),
                     "popularity": max(0, a["popularity"] - rng.randrange(20)), "tracks": []}
            for t in range(songs):
                track = {"id": ids.new(), "name": album["name"] if single and t == 0 else song_title(rng),
                         "duration_ms": 120000 + rng.randrange(240000),
                         "popularity": max(0, min(100, a["popularity"] + rng.randrange(-25, 10)))}
                if rng.random() < 0.06:
                    guest = rng.choice(artists)
                    if guest is not a:
                        track["artists"] = [a["id"], guest["id"]]
                album["tracks"].append(track)
                # A track of an artist with two genres belongs to one of them.
                track_genres[track["id"]] = [a["genres"][0] if len(a["genres"]) == 1 or rng.random() < 0.6
                                             else a["genres"][1]]
                tracks.append((track, a, int(album["release_date"][:4])))
                by_artist[a["id"]].append(track)
            albums.append(album)
            year += 1 + rng.randrange(5)

    by_genre = {g: [] for g in genres}
    for track, a, year in tracks:
        by_genre[track_genres[track["id"]][0]].append((track, a))
    genre_picker = {g: Picker(rng, [t for t, a in by_genre[g]],
                              [a["followers"] ** 0.6 * (1 + t["popularity"]) for t, a in by_genre[g]]) for g in genres}
    decade_picker = {}
    for d in DECADES:
        pool = [(t, a) for t, a, y in tracks if d <= y < d + 10] or [(t, a) for t, a, y in tracks]
        decade_picker[d] = Picker(rng, [t for t, a in pool], [a["followers"] ** 0.6 for t, a in pool])
    hits = sorted(((t, a) for t, a, y in tracks), key=lambda ta: -(ta[1]["followers"] * (1 + ta[0]["popularity"])))[:600]
    anything = Picker(rng, [t for t, a, y in tracks], [a["followers"] ** 0.5 for t, a, y in tracks])

    def from_genre(g, n):
        return genre_picker[g].pick(n)

    def near_mix(g, n, focus=0.7):
        """Mostly genre g, some of its neighbours, a little of anything."""
        out = []
        for _ in range(n):
            roll = rng.random()
            if roll < focus:
                out += from_genre(g, 1)
            elif roll < 0.93:
                out += from_genre(rng.choice(neighbours[g]), 1)
            else:
                out += anything.pick()
        return out

    mood_genres = {m: rng.sample(genres, 3) for m in MOODS + ACTIVITIES}
    named = [a for a in artists if a["class"] != "unnamed"]
    named_picker = Picker(rng, named, [a["followers"] ** 0.45 for a in named])

    track_artist = {}
    for t, a, y in tracks:
        track_artist[t["id"]] = a

    def describe(items, lead=None):
        counts = {}
        for t in items:
            a = track_artist[t["id"]]
            if a["class"] != "unnamed":
                counts[a["name"]] = counts.get(a["name"], 0) + 1
        names = [n for n, c in sorted(counts.items(), key=lambda nc: -nc[1]) if n != lead][:4]
        return names

    playlists = []
    used_names = {}

    def add(name, items, description="", followers=None, owner=None, extras=True):
        seen, uris = set(), []
        for t in items:
            if t["id"] not in seen:
                seen.add(t["id"])
                uris.append("spotify:track:" + t["id"])
        if extras:
            # What people's playlists also hold: a track gone from the catalogue, a podcast
            # episode, a file from their own disk.
            if rng.random() < 0.08:
                uris.insert(rng.randrange(len(uris) + 1), None)
            if rng.random() < 0.04:
                uris.insert(rng.randrange(len(uris) + 1), "spotify:episode:" + ids.new())
            if rng.random() < 0.04:
                uris.insert(rng.randrange(len(uris) + 1),
                            "spotify:local:%s:%s:%s:%d" % (rng.choice(WORDS), rng.choice(WORDS), rng.choice(WORDS),
                                                           120 + rng.randrange(200)))
        owner = owner or rng.choice(OWNERS)
        playlists.append({"id": ids.new(), "name": name, "description": description,
                          "owner": {"id": owner[0], "display_name": owner[1]},
                          "followers": followers if followers is not None else int(rng.paretovariate(1.2) * 3),
                          "items": uris})

    recipes = [("artist", 0.30), ("song", 0.08), ("genre", 0.12), ("mood", 0.10), ("activity", 0.08),
               ("decade", 0.06), ("hits", 0.04), ("noise", 0.10), ("long", 0.04), ("favourites", 0.08)]
    kinds = weighted(rng, [k for k, w in recipes], [w for k, w in recipes], PLAYLISTS)
    truth_recipes = {}
    for kind in kinds:
        if kind == "artist":
            a = named_picker.pick()[0]
            g = a["genres"][0]
            own = list(by_artist[a["id"]])
            items = rng.sample(own, min(len(own), 5 + rng.randrange(15))) + near_mix(g, 15 + rng.randrange(40))
            rng.shuffle(items)
            pattern = rng.choice(["%s radio", "Best of %s", "%s and friends", "If you like %s", "%s mix",
                                  "%s essentials", "This is %s", "%s deep cuts", "%s", "all %s"])
            others = describe(items, a["name"])
            add(pattern % a["name"], items,
                rng.choice(["", a["name"] + " with " + ", ".join(others), "songs like " + a["name"]]))
        elif kind == "song":
            a = named_picker.pick()[0]
            own = by_artist[a["id"]]
            song = rng.choice(own)
            items = [song] + rng.sample(own, min(len(own), 4)) + near_mix(a["genres"][0], 20 + rng.randrange(30))
            add(rng.choice(["%s vibes", "songs like %s", "%s on repeat"]) % song["name"], items,
                "Songs like %s by %s" % (song["name"], a["name"]) if rng.random() < 0.6 else "")
        elif kind == "genre":
            g = rng.choice(genres)
            pattern = rng.choice(["%s essentials", "Best %s", "%s classics", "I love %s", "%s", "pure %s",
                                  "%s for beginners", "new %s"])
            items = near_mix(g, 30 + rng.randrange(60), focus=0.8)
            add(pattern % g, items, rng.choice(["", "The best %s tracks" % g, "%s and more" % g]))
        elif kind in ("mood", "activity"):
            m = rng.choice(MOODS if kind == "mood" else ACTIVITIES)
            mg = mood_genres[m]
            items = []
            for _ in range(25 + rng.randrange(50)):
                items += from_genre(rng.choice(mg), 1)
            add(m + rng.choice(["", "", " playlist", " mix", " 2024", " ♥"]), items)
        elif kind == "decade":
            d = rng.choice(DECADES)
            items = decade_picker[d].pick(40 + rng.randrange(60))
            label = "%ds" % (d % 100) if d < 2000 else "%ds" % d
            add(rng.choice(["%s hits", "Best of the %s", "%s classics", "%s throwback", "%s music"]) % label, items)
        elif kind == "hits":
            items = rng.sample(hits, 150 + rng.randrange(150))
            add(rng.choice(["Top hits", "Today's hits", "Global hits", "Hits 2024", "Biggest hits",
                            "Hot hits", "Hits hits hits"]), [t for t, a in items],
                "The biggest songs right now", followers=rng.randrange(1000, 200000))
        elif kind == "noise":
            items = anything.pick(10 + rng.randrange(60))
            add(rng.choice(NOISE_NAMES) + rng.choice(["", " 2", " " + str(rng.randrange(100))]), items)
        elif kind == "long":
            # Long lists: only their first page is read, and it says little about the rest.
            items = anything.pick(200 + rng.randrange(600))
            add(rng.choice(["everything", "all my songs", "liked songs backup", "huge mix", "the big one"]), items)
        else:
            # One person's favourites: two or three genres they like, named after nothing.
            mine = rng.sample(genres, 2 + rng.randrange(2))
            items = []
            for _ in range(20 + rng.randrange(60)):
                items += from_genre(rng.choice(mine), 1)
            owner = rng.choice(OWNERS)
            add(rng.choice(["%s's favourites", "songs %s likes", "%s on the go", "%s's list"]) % owner[1], items,
                owner=owner)
        truth_recipes[kind] = truth_recipes.get(kind, 0) + 1

    # --- The benchmark's seeds: a few artists of every class, each with its best-known song.
    seed_rng = random.Random(seed + 1)
    seeds = {}
    for cls in ["head", "torso", "tail", "common_word", "famous_name", "unnamed"]:
        members = [a for a in artists if a["class"] == cls and by_artist[a["id"]]]
        for a in seed_rng.sample(members, min(6, len(members))):
            song = max(by_artist[a["id"]], key=lambda t: t["popularity"])
            seeds.setdefault(cls, []).append({"artist": a["id"], "name": a["name"], "track": song["id"]})

    world = {
        "genres": [{"name": g, "neighbours": neighbours[g]} for g in genres],
        "artists": [{k: a[k] for k in ("id", "name", "genres", "followers", "popularity")} for a in artists],
        "albums": albums,
        "playlists": playlists,
    }
    truth = {
        "neighbours": neighbours,
        "tracks": {t["id"]: {"genres": track_genres[t["id"]], "artists": t.get("artists", [a["id"]])}
                   for t, a, y in tracks},
        "artist_class": {a["id"]: a["class"] for a in artists},
        "recipes": truth_recipes,
        "seeds": seeds,
    }
    return world, truth


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, default=1, help="the same seed gives the same world")
    parser.add_argument("--out", required=True, help="folder for world.json and truth.json")
    args = parser.parse_args()
    world, truth = build(args.seed)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "world.json"), "w") as f:
        json.dump(world, f, separators=(",", ":"))
    with open(os.path.join(args.out, "truth.json"), "w") as f:
        json.dump(truth, f, separators=(",", ":"))
    print("world: %d genres, %d artists, %d albums, %d tracks, %d playlists" % (
        len(world["genres"]), len(world["artists"]), len(world["albums"]), len(truth["tracks"]),
        len(world["playlists"])))


if __name__ == "__main__":
    main()
