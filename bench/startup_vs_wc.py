#!/usr/bin/env python3
"""startup_vs_wc.py - how long grs takes to start, against wc -l.

    python3 bench/startup_vs_wc.py build/release/cli/grs [--runs 50] [--picture pictures/bronto.grs]

A linter runs on every save, or over a folder of pictures, so what grs costs
before it reads a byte matters. Times the whole process of `grs check
PICTURE`, `grs info PICTURE` and `grs --version`, each in alternating pairs
with `wc -l PICTURE` (the floor: a small program reading the same file), and
prints each command's median wall time, wc's, and the median of the pairwise
ratios. Processes are started with posix_spawn and reaped with waitpid, so
this script adds the same small cost to every command. Standard library only.
"""
import argparse
import os
import shutil
import statistics
import sys
import time


def timed(command):
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        pid = os.posix_spawn(command[0], command, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, sink.fileno(), 1),
                                           (os.POSIX_SPAWN_DUP2, sink.fileno(), 2)])
        _, status = os.waitpid(pid, 0)
        spent = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit("%s exited with %d" % (" ".join(command), os.waitstatus_to_exitcode(status)))
    return spent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("grs")
    parser.add_argument("--runs", type=int, default=50)
    parser.add_argument("--picture", default=os.path.join(os.path.dirname(__file__), "..", "pictures", "bronto.grs"))
    args = parser.parse_args()
    grs = os.path.abspath(args.grs)
    picture = os.path.abspath(args.picture)
    wc = [shutil.which("wc"), "-l", picture]
    commands = [("grs check", [grs, "check", picture]),
                ("grs info", [grs, "info", picture]),
                ("grs --version", [grs, "--version"])]
    print("picture: %s (%d bytes); %d pairs each" % (picture, os.path.getsize(picture), args.runs))
    for name, command in commands:
        timed(command), timed(wc)  # warm the caches for both
        ours, floor, ratios = [], [], []
        for _ in range(args.runs):
            ours.append(timed(command))
            floor.append(timed(wc))
            ratios.append(ours[-1] / floor[-1])
        print("%-14s median %6.2f ms, wc -l %5.2f ms: ratio %5.2f (pairwise median; min %.2f, max %.2f)"
              % (name, 1e3 * statistics.median(ours), 1e3 * statistics.median(floor),
                 statistics.median(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
