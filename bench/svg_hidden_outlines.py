#!/usr/bin/env python3
"""svg_hidden_outlines.py - what cutting the outlines that later opaque fills hide costs grs import.

    python3 bench/svg_hidden_outlines.py build/release/cli/grs [--before OLD_GRS] [--shapes 100000] [--runs 3]

Writes two SVGs of SHAPES elements (the same bytes on every run) and times
`grs import` of each under GNU time, the median of RUNS runs, as it is and
with --keep-hidden, in the same session:

- lines: stroked <line> elements, none filled. No fill can hide anything,
  so the import must go as fast as one that never looks (--keep-hidden), and
  as an older build (--before) that had no hidden outlines; the pictures
  must be the same bytes.
- rects: opaque filled <rect>s, scattered over the drawing and piled some
  thirty deep, so that nearly every outline is cut by the fills above it.
  It is written again with a tenth of the shapes, each larger, piled as
  deep: with the spatial index each fill touches only the pieces its box
  meets, so ten times the shapes take about ten times as long; a fill that
  looked at every earlier piece would take about a hundred times.
- one fill: a tenth of SHAPES stroked lines under one opaque polygon of
  10,000 vertices drawn last. Each piece under its box is cut against the
  whole polygon, so this costs the pieces times the polygon's vertices.

Standard library only; GNU time is Debian's time package (/usr/bin/time).
"""
import argparse
import math
import os
import random
import statistics
import tempfile

from measured import measured


def write_lines(path, shapes):
    rng = random.Random(1)
    with open(path, "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000" stroke="black">\n')
        for _ in range(shapes):
            out.write('<line x1="%d.5" y1="%d" x2="%d" y2="%d"/>\n' % tuple(rng.randrange(1000) for _ in range(4)))
        out.write("</svg>\n")


def write_rects(path, shapes):
    # Sides of 5 to 30 units at 100,000 shapes, scaled so that any count
    # piles them as deep.
    rng = random.Random(2)
    scale = (100000 / shapes) ** 0.5
    with open(path, "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000">\n')
        for _ in range(shapes):
            out.write('<rect x="%d" y="%d" width="%.1f" height="%.1f" fill="#%06x"/>\n'
                      % (rng.randrange(990), rng.randrange(990), rng.randrange(5, 30) * scale,
                         rng.randrange(5, 30) * scale, rng.randrange(1 << 24)))
        out.write("</svg>\n")


def write_one_fill(path, shapes):
    rng = random.Random(3)
    with open(path, "w") as out:
        out.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000">\n')
        for _ in range(shapes):
            out.write('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="black"/>\n'
                      % tuple(rng.randrange(1000) for _ in range(4)))
        points = []
        for k in range(10000):
            angle = 2 * math.pi * k / 10000
            radius = 300 + 100 * math.sin(37 * angle)
            points.append("%.3f,%.3f" % (500 + radius * math.cos(angle), 500 + radius * math.sin(angle)))
        out.write('<polygon points="%s" fill="blue"/>\n</svg>\n' % " ".join(points))


def median_run(grs, svg, picture, options, runs):
    """Median wall seconds and peak MB of runs imports, taken in turn with the others by the caller."""
    peaks, times = [], []
    for _ in range(runs):
        # One header for all, which otherwise names the options.
        kb, seconds = measured([grs, "import", svg, "-o", picture, "--header", "bench"] + options)
        peaks.append(kb)
        times.append(seconds)
    return statistics.median(times), statistics.median(peaks) * 1024 / 1e6


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("grs")
    parser.add_argument("--before", help="an older grs to time the plain import against")
    parser.add_argument("--shapes", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    grs = os.path.abspath(args.grs)
    with tempfile.TemporaryDirectory() as folder:
        lines = os.path.join(folder, "lines.svg")
        write_lines(lines, args.shapes)
        kinds = [("cut", grs, []), ("keep", grs, ["--keep-hidden"])]
        if args.before:
            kinds.append(("before", os.path.abspath(args.before), []))
        found = {}
        for name, program, options in kinds:
            found[name] = median_run(program, lines, os.path.join(folder, name + ".grs"), options, args.runs)
        same = all(read(os.path.join(folder, name + ".grs")) == read(os.path.join(folder, "cut.grs"))
                   for name, _, _ in kinds)
        print("%d stroked lines: %.2f s, %.1f MB; --keep-hidden %.2f s, %.1f MB: ratio %.2f"
              % (args.shapes, found["cut"][0], found["cut"][1], found["keep"][0], found["keep"][1],
                 found["cut"][0] / found["keep"][0]))
        if args.before:
            print("  the older build: %.2f s, %.1f MB: ratio %.2f"
                  % (found["before"][0], found["before"][1], found["cut"][0] / found["before"][0]))
        print("  pictures byte for byte the same: %s" % ("yes" if same else "NO"))

        timed = {}
        for shapes in (args.shapes // 10, args.shapes):
            rects = os.path.join(folder, "rects%d.svg" % shapes)
            write_rects(rects, shapes)
            picture = os.path.join(folder, "rects.grs")
            cut = median_run(grs, rects, picture, [], args.runs)
            keep = median_run(grs, rects, picture, ["--keep-hidden"], args.runs)
            timed[shapes] = cut[0]
            print("%d opaque rects: %.2f s, %.1f MB; --keep-hidden %.2f s, %.1f MB: ratio %.2f"
                  % (shapes, cut[0], cut[1], keep[0], keep[1], cut[0] / keep[0]))
        print("  ten times the rects take %.1f times as long"
              % (timed[args.shapes] / timed[args.shapes // 10]))

        one = os.path.join(folder, "one.svg")
        write_one_fill(one, args.shapes // 10)
        picture = os.path.join(folder, "one.grs")
        cut = median_run(grs, one, picture, [], args.runs)
        keep = median_run(grs, one, picture, ["--keep-hidden"], args.runs)
        print("%d lines under one fill of 10000 vertices: %.2f s, %.1f MB; --keep-hidden %.2f s, %.1f MB: ratio %.1f"
              % (args.shapes // 10, cut[0], cut[1], keep[0], keep[1], cut[0] / keep[0]))


if __name__ == "__main__":
    main()
