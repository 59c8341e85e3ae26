#!/usr/bin/env python3
"""The table of radio_quality.sh: per world and seed class, and over each world.

usage: report.py RESULTS [--details]   (RESULTS: lines "WORLD CLASS {json}")
"""
import json
import statistics
import sys

CLASSES = ["head", "torso", "tail", "common_word", "famous_name", "unnamed"]
COLUMNS = ("world", "class", "n", "relev", "chance", "x_chance", "art/100", "top100", "top_all", "user_top", "unrel",
           "req_first", "req_radio", "req_refill", "play_ms", "done_ms", "tracks")


def row(world, cls, runs):
    good = [r for r in runs if not r.get("failed")]
    failed = len(runs) - len(good)
    if not good:
        return [world, cls, "0/%d" % len(runs)] + ["-"] * (len(COLUMNS) - 3)

    def mean(k):
        return statistics.mean(r[k] for r in good)

    def median(k):
        values = [r[k] for r in good if r[k] is not None]
        return "%d" % statistics.median(values) if values else "-"

    return [world, cls, "%d" % len(good) + ("/%d" % len(runs) if failed else ""),
            "%.0f%%" % (100 * mean("relevance")), "%.0f%%" % (100 * mean("chance")),
            "%.1f" % (mean("relevance") / max(1e-9, mean("chance"))), "%.0f" % mean("artists_100"),
            "%d" % max(r["top_100"] for r in good), "%d" % max(r["top_all"] for r in good),
            "%.0f%%" % (100 * mean("user_top")), "%.0f%%" % (100 * mean("user_top_unrelated")),
            median("req_first"), median("req_radio"), median("req_refill"), median("play_ms"), median("done_ms"),
            "%d" % min(r["tracks"] for r in good)]


def main():
    runs = {}
    lines = []
    for line in open(sys.argv[1]):
        if not line.strip():
            continue
        world, cls, figures = line.split(" ", 2)
        r = json.loads(figures)
        runs.setdefault(world, {}).setdefault(cls, []).append(r)
        lines.append((world, cls, r))
    table = [COLUMNS]
    for world in ("builtin", "generated"):
        if world not in runs:
            continue
        for cls in CLASSES:
            if cls in runs[world]:
                table.append(row(world, cls, runs[world][cls]))
        table.append(row(world, "all", [r for c in runs[world].values() for r in c]))
    widths = [max(len(str(t[i])) for t in table) for i in range(len(COLUMNS))]
    for t in table:
        print("  ".join(str(v).rjust(w) if i > 1 else str(v).ljust(w) for i, (v, w) in enumerate(zip(t, widths))))
    print("(relev, chance, art/100, user_top, unrel: means over the seeds; top100, top_all: the worst radio;"
          " requests and times: medians; tracks: the smallest radio)")
    if "--details" in sys.argv:
        for world, cls, r in lines:
            print(world, cls, json.dumps(r))


if __name__ == "__main__":
    main()
