#!/usr/bin/env python3
"""export_vs_ogr2ogr.py - grs export to GeoJSON against GDAL's ogr2ogr on the same data.

    python3 bench/export_vs_ogr2ogr.py build/release/cli/grs [--runs 5] [--vertices 1000000]

Makes a picture of about a million vertices with `grs import` of the
generated map of import_vs_ogr2ogr.py, exports it to GeoJSON once, then
times, in turn, `grs export` of the picture to GeoJSON, `ogr2ogr`
converting that exported GeoJSON to GeoJSON (the same polylines and
coordinates, written by the same driver), and `ogr2ogr` converting the
generated map to GeoJSON (import_vs_ogr2ogr.py's reference). Each command's
wall time is the whole process, start-up included; the three alternate so
that a drift of the machine's speed touches all. Prints each median and the
medians of the ratios within each round (export / ogr2ogr). Then reads
every coordinate of the exported file as a float (the C library's strtof)
and counts those that are not the picture's float, bit for bit. Standard
library only; ogr2ogr is Debian's gdal-bin.
"""
import argparse
import ctypes
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from import_vs_ogr2ogr import generate, timed  # noqa: E402


def coordinates_kept(picture, exported):
    """(numbers, differing): the exported GeoJSON's coordinates, read as
    floats, against the picture's, polyline by polyline (a polyline of
    fewer than two points is not exported)."""
    libc = ctypes.CDLL(None)
    libc.strtof.restype = ctypes.c_float
    libc.strtof.argtypes = [ctypes.c_char_p, ctypes.c_void_p]

    def bits(text):
        return bytes(ctypes.c_float(libc.strtof(text, None)))

    with open(picture, "rb") as f:
        words = f.read().split(b"\n*\n", 1)[1].split()
    wanted, at = [], 5
    for _ in range(int(words[4])):
        count = int(words[at])
        if count >= 2:
            wanted.append(words[at + 1:at + 1 + 2 * count])
        at += 1 + 2 * count
    with open(exported, "rb") as f:
        written = [re.findall(rb"[-+.0-9eE]+", m) for m in re.findall(rb'"coordinates": \[(.*?)\] \]', f.read())]
    numbers = sum(len(line) for line in wanted)
    if len(written) != len(wanted):
        return numbers, numbers
    differing = 0
    for want, got in zip(wanted, written):
        if len(want) != len(got):
            differing += len(want)
            continue
        differing += sum(bits(a) != bits(b) for a, b in zip(want, got))
    return numbers, differing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("grs")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--vertices", type=int, default=1000000)
    args = parser.parse_args()
    ogr2ogr = shutil.which("ogr2ogr")
    if ogr2ogr is None:
        sys.exit("ogr2ogr not found (Debian: apt-get install gdal-bin)")

    grs = os.path.abspath(args.grs)
    folder = tempfile.mkdtemp(prefix="grs-export-bench-")
    try:
        source = os.path.join(folder, "map.geojson")
        generate(source, args.vertices)
        picture = os.path.join(folder, "map.grs")
        subprocess.run([grs, "import", source, "-o", picture], check=True, stdout=subprocess.DEVNULL)
        exported = os.path.join(folder, "exported.geojson")
        ours = [grs, "export", picture, "-o", exported]
        timed(ours)  # the reference's input, and the file cache warmed
        copy = os.path.join(folder, "copy.geojson")
        references = [("ogr2ogr of the export", [ogr2ogr, "-f", "GeoJSON", copy, exported]),
                      ("ogr2ogr of the map", [ogr2ogr, "-f", "GeoJSON", copy, source])]
        print("picture: %.1f MB; exported GeoJSON: %.1f MB; map: %.1f MB"
              % (os.path.getsize(picture) / 1e6, os.path.getsize(exported) / 1e6, os.path.getsize(source) / 1e6))
        for _, command in references:
            timed(command)
            os.remove(copy)
        ours_times, times, ratios = [], [[] for _ in references], [[] for _ in references]
        for _ in range(args.runs):
            os.remove(exported)
            ours_times.append(timed(ours))
            for k, (_, command) in enumerate(references):
                times[k].append(timed(command))
                ratios[k].append(ours_times[-1] / times[k][-1])
                os.remove(copy)
        print("grs export -> GeoJSON:    median %.3f s (min %.3f, max %.3f)"
              % (statistics.median(ours_times), min(ours_times), max(ours_times)))
        for k, (name, _) in enumerate(references):
            print("%-24s median %.3f s (min %.3f, max %.3f); export / it: median %.2f (%d rounds)"
                  % (name + ":", statistics.median(times[k]), min(times[k]), max(times[k]),
                     statistics.median(ratios[k]), args.runs))
        numbers, differing = coordinates_kept(picture, exported)
        print("coordinates read back as floats: %d of %d differ from the picture's" % (differing, numbers))
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
