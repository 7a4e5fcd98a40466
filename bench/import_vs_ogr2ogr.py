#!/usr/bin/env python3
"""import_vs_ogr2ogr.py - grs import against GDAL's ogr2ogr on the same map.

    python3 bench/import_vs_ogr2ogr.py build/release/cli/grs [--runs 5] [--vertices 1000000]
        [--from-srs SRS --to-srs SRS] [--borders-once]

Writes a GeoJSON of about a million vertices (polygons with holes, line
strings and multi-line strings in a made-up projected space, the same
bytes on every run), then times, in turn, `grs import` of it to a GRS
picture and `ogr2ogr` converting it to GeoJSON. Each command's wall time is
the whole process, start-up included; the two alternate so that a drift of
the machine's speed touches both. Prints each median and their ratio
(import / ogr2ogr). With --from-srs and --to-srs both reproject, ogr2ogr
with -s_srs and -t_srs; --borders-once is handed to grs import alone.
Standard library only; ogr2ogr is Debian's gdal-bin.
"""
import argparse
import json
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def ring(rng, cx, cy, radius, points):
    coordinates = []
    for i in range(points):
        a = 2 * math.pi * i / points
        r = radius * (0.8 + 0.2 * rng.random())
        coordinates.append([round(cx + r * math.cos(a), 3), round(cy + r * math.sin(a), 3)])
    coordinates.append(coordinates[0])
    return coordinates


def wander(rng, x, y, points):
    coordinates = []
    for _ in range(points):
        x += rng.uniform(-50, 60)
        y += rng.uniform(-50, 50)
        coordinates.append([round(x, 3), round(y, 3)])
    return coordinates


def generate(path, vertices):
    rng = random.Random(1971)
    features = []
    total = 0
    while total < vertices:
        cx, cy = rng.uniform(0, 1e6), rng.uniform(0, 1e6)
        kind = len(features) % 3
        if kind == 0:
            outer = ring(rng, cx, cy, 5000, 200)
            inner = ring(rng, cx, cy, 1500, 60)
            geometry = {"type": "Polygon", "coordinates": [outer, inner]}
            total += len(outer) + len(inner)
        elif kind == 1:
            line = wander(rng, cx, cy, 150)
            geometry = {"type": "LineString", "coordinates": line}
            total += len(line)
        else:
            parts = [wander(rng, cx, cy, 60) for _ in range(3)]
            geometry = {"type": "MultiLineString", "coordinates": parts}
            total += sum(len(p) for p in parts)
        features.append({"type": "Feature", "properties": {"id": len(features)},
                         "geometry": geometry})
    with open(path, "w") as out:
        json.dump({"type": "FeatureCollection", "features": features}, out)
    return total, len(features)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("grs")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--vertices", type=int, default=1000000)
    parser.add_argument("--from-srs", help="what the generated coordinates are in, e.g. EPSG:5070")
    parser.add_argument("--to-srs", help="reproject into this, e.g. EPSG:3857")
    parser.add_argument("--borders-once", action="store_true")
    args = parser.parse_args()
    ogr2ogr = shutil.which("ogr2ogr")
    if ogr2ogr is None:
        sys.exit("ogr2ogr not found (Debian: apt-get install gdal-bin)")

    folder = tempfile.mkdtemp(prefix="grs-import-bench-")
    try:
        source = os.path.join(folder, "map.geojson")
        total, count = generate(source, args.vertices)
        size = os.path.getsize(source) / 1e6
        print("source: %d features, %d vertices, %.1f MB of GeoJSON" % (count, total, size))
        picture = os.path.join(folder, "map.grs")
        copy = os.path.join(folder, "copy.geojson")
        ours = [os.path.abspath(args.grs), "import", source, "-o", picture]
        theirs = [ogr2ogr, "-f", "GeoJSON", copy, source]
        if args.from_srs:
            ours += ["--from-srs", args.from_srs]
            theirs += ["-s_srs", args.from_srs]
        if args.to_srs:
            ours += ["--to-srs", args.to_srs]
            theirs += ["-t_srs", args.to_srs]
        if args.borders_once:
            ours.append("--borders-once")
        print("grs: %s" % " ".join(ours[1:]))
        print("ogr2ogr: %s" % " ".join(theirs[1:]))
        timed(ours)  # warm the file cache for both
        if os.path.exists(copy):
            os.remove(copy)
        timed(theirs)
        a, b, ratios = [], [], []
        for _ in range(args.runs):
            os.remove(copy)
            a.append(timed(ours))
            b.append(timed(theirs))
            ratios.append(a[-1] / b[-1])
        print("grs import:        median %.3f s (min %.3f, max %.3f)" % (statistics.median(a), min(a), max(a)))
        print("ogr2ogr -> GeoJSON: median %.3f s (min %.3f, max %.3f)" % (statistics.median(b), min(b), max(b)))
        print("ratio import / ogr2ogr: median %.2f (pairwise, %d runs)" % (statistics.median(ratios), args.runs))
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
