#!/usr/bin/env python3
"""Sums up the logs of a run of many simulation seeds (run_seeds.sh) as rows for the
table of failed seeds: what each invariant found, how often, and the failing seeds.

  testing/classroom_sim/seed_rows.py "what ran" LOG...
"""
import collections
import re
import sys


def kinds(rest, invariant):
    """The kinds of one failure's text."""
    if "his boards are not the room's" in rest or "his boards are not the students'" in rest:
        found = set()
        if "clear (a clear) clear (a clear)" in rest:
            found.add(invariant + " clears of a flood on his boards")
        if re.search(r"in a gap\)", rest):
            found.add(invariant + " a move sent into a gap placed otherwise")
        if "history of" in rest:
            found.add(invariant + " history boards lost or added")
        if "(teacher)" in rest:
            found.add(invariant + " his own stone placed otherwise")
        return found or {invariant + " his boards are not the room's"}
    if "the board shown is not its log" in rest:
        return {"I1 the board shown is not its log"}
    if "a move no seat allowed" in rest:
        return {"I2 a move no seat allowed on his boards"}
    if invariant == "I3":
        if "his click" in rest:
            return {"I3 his click not once in the room and on his boards"}
        return {"I3 his own messages never came back"}
    if invariant in ("I1", "I2", "I4", "I5", "I6"):
        return {invariant + " " + rest.split(":", 1)[-1].strip()[:60]}
    return {"no rest: " + rest[:50]}


def main():
    what = sys.argv[1]
    found = collections.defaultdict(set)
    ran = set()
    for path in sys.argv[2:]:
        for line in open(path, errors="replace"):
            m = re.match(r"\[seed\] (\d+)", line)
            if m:
                ran.add(int(m.group(1)))
            m = re.match(r"seed (\d+) \(([^)]*)\): (I\d)? ?(.*)", line)
            if m:
                found[int(m.group(1))] |= kinds(m.group(4), m.group(3))
    counts = collections.Counter(k for seeds in found.values() for k in seeds)
    print("    // %s: %d seeds run, %d failed." % (what, len(ran), len(found)))
    for kind, n in counts.most_common():
        print("    //   %s: %d seeds" % (kind, n))
    seeds = sorted(found)
    for i in range(0, len(seeds), 12):
        print("    " + " ".join("%d," % s for s in seeds[i:i + 12]))


if __name__ == "__main__":
    main()
