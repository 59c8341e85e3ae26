#!/usr/bin/env python3
"""The figures of one radio and its refill, as one JSON line (radio_quality.sh).

usage: measure.py PLAN SEED RADIO_ID STATE RADIO_REQUESTS REFILL_REQUESTS START_MS RADIO_MS REFILL_OK
"""
import collections
import datetime
import json
import sys


def ms(t):
    return int(datetime.datetime.fromisoformat(t.replace("Z", "+00:00")).timestamp() * 1000)


def main():
    plan_path, seed, radio_id, state_path, radio_log, refill_log, start, radio_ms, refill_ok = sys.argv[1:10]
    plan = json.load(open(plan_path))
    tracks, neighbours = plan["tracks"], plan["neighbours"]
    state = json.load(open(state_path))
    playlist = next(p for p in state["playlists"] if p["id"] == radio_id)
    radio = [u.rsplit(":", 1)[1] for u in playlist["uris"]]
    saved = set(state.get("saved_tracks", []))

    near = set()
    for g in tracks[seed]["genres"]:
        near |= {g, *neighbours.get(g, [])}

    def related(t):
        return t in tracks and bool(set(tracks[t]["genres"]) & near)

    def artist(t):
        return tracks[t]["artists"][0] if t in tracks else "?"

    after = [t for t in radio if t != seed]
    first = after[:100]
    chance = sum(1 for t in tracks if related(t)) / max(1, len(tracks))
    counts_first = collections.Counter(artist(t) for t in first)
    counts_all = collections.Counter(artist(t) for t in radio)
    user_top = [t for t in first if t in saved]

    log = json.load(open(radio_log))["requests"]
    first_add = next((i for i, r in enumerate(log) if r["method"] == "POST" and r["path"].startswith("/v1/playlists/")
                      and (r["path"].endswith("/items") or r["path"].endswith("/tracks"))), len(log) - 1)
    plays = [ms(r["time"]) for r in log if r["method"] == "PUT" and r["path"] == "/v1/me/player/play"]
    refill = json.load(open(refill_log))["requests"]

    print(json.dumps({
        "relevance": sum(1 for t in first if related(t)) / max(1, len(first)),
        "chance": chance,
        "artists_100": len(counts_first) * 100 / max(1, len(first)),
        "top_100": max(counts_first.values(), default=0),
        "top_all": max(counts_all.values(), default=0),
        "user_top": len(user_top) / max(1, len(first)),
        "user_top_unrelated": sum(1 for t in user_top if not related(t)) / max(1, len(first)),
        "req_first": first_add + 1,
        "req_radio": len(log),
        "req_refill": len(refill) if refill_ok == "1" else None,
        "play_ms": (min(plays) - int(start)) if plays else None,
        "done_ms": int(radio_ms),
        "tracks": len(radio),
    }))


if __name__ == "__main__":
    main()
