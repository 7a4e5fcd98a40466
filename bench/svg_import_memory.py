#!/usr/bin/env python3
"""svg_import_memory.py - grs import's memory peak on a big SVG against the SVG's size.

    python3 bench/svg_import_memory.py build/release/cli/grs [--lines 1000000] [--runs 3]

Writes an SVG of LINES <line> elements (the same bytes on every run: about
46 bytes each, so some 46 MB for a million), then runs `grs import` of it
to a GRS picture RUNS times under GNU time and prints the median peak
resident set, the median wall time, and the peak as a ratio of the SVG's
size. The import walks the drawing as it is parsed, so the ratio stays a
few times 1 however many lines there are; it was 32 when libxml2's tree of
the whole document was held. Standard library only; GNU time is Debian's
time package (/usr/bin/time).
"""
import argparse
import os
import random
import statistics
import tempfile

from measured import measured


def write_svg(path, lines):
    rng = random.Random(1)
    with open(path, "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000" stroke="black">\n')
        for _ in range(lines):
            out.write('<line x1="%d.5" y1="%d" x2="%d" y2="%d"/>\n'
                      % tuple(rng.randrange(1000) for _ in range(4)))
        out.write("</svg>\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("grs")
    parser.add_argument("--lines", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    grs = os.path.abspath(args.grs)
    with tempfile.TemporaryDirectory() as folder:
        svg = os.path.join(folder, "lines.svg")
        picture = os.path.join(folder, "lines.grs")
        write_svg(svg, args.lines)
        size = os.path.getsize(svg)
        peaks, times = [], []
        for _ in range(args.runs):
            kb, seconds = measured([grs, "import", svg, "-o", picture])
            peaks.append(kb)
            times.append(seconds)
        peak = statistics.median(peaks) * 1024
        print("SVG of %d lines: %.1f MB; grs import peak %.1f MB (median of %d; min %.1f, max %.1f), "
              "%.2f s: ratio %.2f"
              % (args.lines, size / 1e6, peak / 1e6, args.runs, min(peaks) * 1024 / 1e6,
                 max(peaks) * 1024 / 1e6, statistics.median(times), peak / size))


if __name__ == "__main__":
    main()
