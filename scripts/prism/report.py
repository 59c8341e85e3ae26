#!/usr/bin/env python3
"""The table of prism-check: request violations per endpoint and profile.

usage: report.py OPENAPI WORK PROFILE... [--details]
WORK/PROFILE/requests.jsonl holds what recorder.py noted; WORK/PROFILE/emulator_requests.json
what the emulator received.
"""
import collections
import json
import re
import sys


def templates(openapi):
    """The description's paths ("/playlists/{playlist_id}/items") as patterns, most literal first."""
    paths, inside = [], False
    for line in open(openapi):
        if line.startswith("paths:"):
            inside = True
        elif inside and re.match(r"^\S", line):
            break
        elif inside:
            m = re.match(r"^  (/[^:]*):\s*$", line)
            if m:
                paths.append(m.group(1))
    patterns = [(p, re.compile("^" + re.sub(r"\\\{[^}]*\\\}", "[^/]+", re.escape(p)) + "$")) for p in paths]
    patterns.sort(key=lambda pp: pp[0].count("{"))
    return patterns


def endpoint(patterns, path):
    bare = path.split("?", 1)[0]
    if bare.startswith("/v1/"):
        bare = bare[3:]
    for name, pattern in patterns:
        if pattern.match(bare):
            return name
    return bare + " (not described)"


def main():
    openapi, work = sys.argv[1], sys.argv[2]
    profiles = [p for p in sys.argv[3:] if not p.startswith("--")]
    details = "--details" in sys.argv
    patterns = templates(openapi)
    rows, messages = [], collections.defaultdict(collections.Counter)
    total_violations = 0
    for profile in profiles:
        per = collections.OrderedDict()
        seen = 0
        for line in open("%s/%s/requests.jsonl" % (work, profile)):
            r = json.loads(line)
            seen += 1
            key = (r["method"], endpoint(patterns, r["path"]))
            entry = per.setdefault(key, {"requests": 0, "bad": 0, "violations": 0, "answers_off": 0})
            entry["requests"] += 1
            request_side = [v for v in r["violations"] if v.get("location", [""])[0] == "request"]
            response_side = [v for v in r["violations"] if v.get("location", [""])[0] != "request"]
            if request_side:
                entry["bad"] += 1
                entry["violations"] += len(request_side)
                for v in request_side:
                    where = ".".join(str(x) for x in v.get("location", []))
                    messages[(profile,) + key][where + ": " + v.get("message", "")] += 1
            if response_side:
                entry["answers_off"] += 1
        for (method, name), e in sorted(per.items(), key=lambda kv: (kv[0][1], kv[0][0])):
            rows.append((profile, method, name, e["requests"], e["bad"], e["violations"], e["answers_off"]))
            total_violations += e["violations"]
        try:
            reached = len(json.load(open("%s/%s/emulator_requests.json" % (work, profile)))["requests"])
        except (OSError, ValueError, KeyError):
            reached = seen
        if reached > seen:
            rows.append((profile, "-", "(reached the emulator without the proxy: hrefs followed)", reached - seen, "-",
                         "-", "-"))
    header = ("profile", "method", "endpoint", "requests", "violating", "violations", "answers_off")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for r in [header] + rows:
        print("  ".join(str(v).rjust(w) if i >= 3 else str(v).ljust(w) for i, (v, w) in enumerate(zip(r, widths))))
    print("(violating: requests with at least one request violation; answers_off: answers of the emulator"
          " that Prism found off the description, for the emulator's side)")
    print("request violations in all: %d" % total_violations)
    if details or total_violations:
        for key, counter in sorted(messages.items()):
            for message, n in counter.most_common():
                print("  %s %s %s: %s (%d)" % (key[0], key[1], key[2], message, n))


if __name__ == "__main__":
    main()
