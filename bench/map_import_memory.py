#!/usr/bin/env python3
"""map_import_memory.py - grs import's memory peak on big Shapefiles against their size.

    python3 bench/map_import_memory.py build/dev/cli/grs [--sizes 10,100] [--runs 3]

For each size in MB, writes two Shapefiles of about that size (the .shp,
.shx and .dbf together; the same bytes on every run): one of line strings
(random walks of 100 vertices) and one of polygons (a grid of cells whose
edges wind, each shared edge with the same vertices on both sides). It then
runs `grs import` of the lines, of the polygons, and of the polygons with
--borders-once, RUNS times each, and prints the median peak resident set of
the import, the peak as a ratio of the source's size, and that ratio again
for the peak above what an import of a tiny map takes (GDAL's drivers and
PROJ's database, some 50 MB whatever the source). The peak is the child's
own, from wait4(2). Standard library only.
"""
import argparse
import math
import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile

WALK = 100   # vertices of a line string
EDGE = 25    # vertices of a cell's edge, corners but the last one included


def write_shapefile(stem, shape_type, parts_of, count):
    """A Shapefile of count records, parts_of(i) giving the parts (lists of
    (x, y)) of record i, with one numeric field of its number."""
    records = []
    minx = miny = math.inf
    maxx = maxy = -math.inf
    offset = 100
    with open(stem + ".shp.body", "wb") as body:
        for i in range(count):
            parts = parts_of(i)
            points = [p for part in parts for p in part]
            xs = [p[0] for p in points]
            ys = [p[1] for p in points]
            box = (min(xs), min(ys), max(xs), max(ys))
            minx, miny = min(minx, box[0]), min(miny, box[1])
            maxx, maxy = max(maxx, box[2]), max(maxy, box[3])
            starts, at = [], 0
            for part in parts:
                starts.append(at)
                at += len(part)
            content = struct.pack("<i4d2i", shape_type, *box, len(parts), len(points))
            content += struct.pack("<%di" % len(starts), *starts)
            content += b"".join(struct.pack("<2d", *p) for p in points)
            body.write(struct.pack(">2i", i + 1, len(content) // 2) + content)
            records.append((offset, len(content) // 2))
            offset += 8 + len(content)

    def header(length_words):
        return (struct.pack(">7i", 9994, 0, 0, 0, 0, 0, length_words)
                + struct.pack("<2i", 1000, shape_type)
                + struct.pack("<8d", minx, miny, maxx, maxy, 0, 0, 0, 0))

    with open(stem + ".shp", "wb") as shp, open(stem + ".shp.body", "rb") as body:
        shp.write(header(offset // 2))
        while chunk := body.read(1 << 20):
            shp.write(chunk)
    os.remove(stem + ".shp.body")
    with open(stem + ".shx", "wb") as shx:
        shx.write(header((100 + 8 * count) // 2))
        for at, words in records:
            shx.write(struct.pack(">2i", at // 2, words))
    with open(stem + ".dbf", "wb") as dbf:
        dbf.write(struct.pack("<4BIHH20x", 3, 126, 1, 1, count, 32 + 32 + 1, 1 + 10))
        dbf.write(b"ID".ljust(11, b"\0") + b"N" + b"\0" * 4 + bytes([10, 0]) + b"\0" * 14)
        dbf.write(b"\r")
        for i in range(count):
            dbf.write(b" " + str(i).rjust(10).encode())
        dbf.write(b"\x1a")
    return sum(os.path.getsize(stem + ext) for ext in (".shp", ".shx", ".dbf"))


def lines_of(records):
    def parts(i):
        rng = random.Random(i)
        x, y = rng.uniform(0, 1e5), rng.uniform(0, 1e5)
        walk = []
        for _ in range(WALK):
            x += rng.uniform(-50, 50)
            y += rng.uniform(-50, 50)
            walk.append((x, y))
        return [walk]
    return parts


def cells_of(side):
    """Cells of a side x side grid; an edge's inner vertices wind by an
    amount that its own place decides, so both cells draw it alike."""
    def edge(x0, y0, x1, y1):
        rng = random.Random(hash((x0, y0, x1, y1)) & 0xFFFFFFFF)
        points = [(x0, y0)]
        for k in range(1, EDGE):
            t = k / EDGE
            wobble = rng.uniform(-0.1, 0.1)
            points.append((x0 + (x1 - x0) * t + wobble * (y1 - y0), y0 + (y1 - y0) * t + wobble * (x1 - x0)))
        return points

    def run(a, b):
        """From corner a towards b, b left out, whichever way the edge is made."""
        if a <= b:
            return edge(*a, *b)
        return [a] + list(reversed(edge(*b, *a)[1:]))

    def parts(i):
        cx, cy = i % side, i // side
        corners = [(cx, cy), (cx + 1, cy), (cx + 1, cy + 1), (cx, cy + 1)]
        ring = []
        for k in range(4):
            ring += run(corners[k], corners[(k + 1) % 4])
        ring.append(ring[0])
        ring.reverse()  # a Shapefile's outer rings run clockwise
        return [ring]
    return parts


def peak_kb(command):
    """The peak resident set of one run of command, in KB."""
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if status != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), error))
    return usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("grs")
    parser.add_argument("--sizes", default="10,100", help="source sizes in MB, comma-separated")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    grs = os.path.abspath(args.grs)
    with tempfile.TemporaryDirectory() as folder:
        tiny = os.path.join(folder, "tiny")
        write_shapefile(tiny, 3, lines_of(1), 1)
        floor = statistics.median(peak_kb([grs, "import", tiny + ".shp", "-o", os.path.join(folder, "out.grs")])
                                  for _ in range(args.runs)) * 1024
        print("a tiny map: peak %.1f MB" % (floor / 1e6))
        for megabytes in [float(s) for s in args.sizes.split(",")]:
            # About 16 bytes a vertex and 60 a record, the .dbf's 11 included.
            line_records = int(megabytes * 1e6 / (16 * WALK + 60))
            side = int(math.sqrt(megabytes * 1e6 / (16 * (4 * EDGE + 1) + 60)))
            lines = os.path.join(folder, "lines%g" % megabytes)
            cells = os.path.join(folder, "cells%g" % megabytes)
            sizes = {"lines": write_shapefile(lines, 3, lines_of(line_records), line_records),
                     "polygons": write_shapefile(cells, 5, cells_of(side), side * side)}
            for kind, source, extra in [("lines", lines, []), ("polygons", cells, []),
                                        ("polygons --borders-once", cells, ["--borders-once"])]:
                size = sizes[kind.split()[0]]
                command = [grs, "import", source + ".shp", "-o", os.path.join(folder, "out.grs")] + extra
                peaks = [peak_kb(command) for _ in range(args.runs)]
                peak = statistics.median(peaks) * 1024
                print("%-24s source %6.1f MB: peak %7.1f MB (median of %d; min %.1f, max %.1f): "
                      "ratio %.2f, above a tiny map's %.2f"
                      % (kind, size / 1e6, peak / 1e6, args.runs, min(peaks) * 1024 / 1e6,
                         max(peaks) * 1024 / 1e6, peak / size, (peak - floor) / size))
                sys.stdout.flush()


if __name__ == "__main__":
    main()
