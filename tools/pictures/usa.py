#!/usr/bin/env python3
"""usa.py - builds pictures/usa.grs, the map of the United States.

    python3 usa.py ../../pictures/usa.grs [GRS]

Source: the us-atlas package (npm, version 3), file states-10m.json,
TopoJSON in NAD83 longitude and latitude made from the U.S. Census Bureau's
cartographic boundary files (2017 edition), which are in the public domain.

`grs import` does the map-making, one part of the country at a time, each
in an equal-area conic projection of its own, with every border between two
states drawn once and simplified as one network (--borders-once):

  - the lower 48 and DC in CONUS Albers (EPSG:5070);
  - Alaska in Alaska Albers (EPSG:3338), drawn at 0.35 of the scale, as
    atlases of the country do;
  - Hawaii in Hawaii Albers (ESRI:102007).

Each is written with its coordinates kept (--extent), in metres. This
script then only lays the pieces out: it drops islands smaller than
MIN_ISLAND, places the Alaska and Hawaii insets below the lower 48 (which
suits the tall 3:4 extent), fits the whole into the extent x 1..7, y 1..9
with MARGIN kept free on the left and right, and writes the vertices with 4
decimals. Standard library only; GRS is the grs command (default
../../build/dev/cli/grs).
"""
import os
import subprocess
import sys
import tempfile

import grs_command

HERE = os.path.dirname(os.path.abspath(__file__))
STATES = os.path.join(HERE, "node_modules", "us-atlas", "states-10m.json")

LEFT, TOP, RIGHT, BOTTOM = 1, 9, 7, 1
MARGIN = 0.24            # world units kept free along the left and right edges
TOLERANCE = 4800         # metres, on the lower 48's scale
MIN_ISLAND = 25000       # metres: closed rings whose box is smaller go
GAP = 150000             # metres between the lower 48 and the insets
MAX_POINTS = 1000        # per polyline

# State FIPS codes: Alaska, Hawaii, and the territories left off the map.
ALASKA, HAWAII = "'02'", "'15'"
TERRITORIES = "'60','66','69','72','78'"

# (name, filter, projection, scale on the map)
PARTS = [
    ("lower48", "id NOT IN (%s,%s,%s)" % (ALASKA, HAWAII, TERRITORIES), "EPSG:5070", 1.0),
    ("alaska", "id = %s" % ALASKA, "EPSG:3338", 0.35),
    ("hawaii", "id = %s" % HAWAII, "ESRI:102007", 1.0),
]


def import_part(grs, folder, name, where, srs, scale):
    out = os.path.join(folder, name + ".grs")
    subprocess.run([grs, "import", STATES, "--layer", "states", "--where", where,
                    "--from-srs", "EPSG:4269", "--to-srs", srs, "--borders-once",
                    "--simplify", str(TOLERANCE / scale), "--extent", "0,1,1,0",
                    "-o", out], check=True)
    lines = []
    for line in grs_command.polylines(grs, out):
        xs = [x for x, _ in line]
        ys = [y for _, y in line]
        closed = line[0] == line[-1]
        if closed and max(max(xs) - min(xs), max(ys) - min(ys)) < MIN_ISLAND / scale:
            continue
        lines.append([(x * scale, y * scale) for x, y in line])
    return lines


def box(lines):
    xs = [x for line in lines for x, _ in line]
    ys = [y for line in lines for _, y in line]
    return min(xs), min(ys), max(xs), max(ys)


def moved(lines, dx, dy):
    return [[(x + dx, y + dy) for x, y in line] for line in lines]


def main(argv):
    target = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "..", "pictures", "usa.grs")
    grs = argv[2] if len(argv) > 2 else os.path.join(HERE, "..", "..", "build", "dev", "cli", "grs")
    with tempfile.TemporaryDirectory() as folder:
        parts = {name: import_part(grs, folder, name, where, srs, scale)
                 for name, where, srs, scale in PARTS}

    # The insets below the lower 48, Alaska on the left and Hawaii beside it
    # (metres, y up).
    main_box, ak, hi = box(parts["lower48"]), box(parts["alaska"]), box(parts["hawaii"])
    inset_top = main_box[1] - GAP
    alaska = moved(parts["alaska"], main_box[0] + 200000 - ak[0], inset_top - ak[3])
    hawaii = moved(parts["hawaii"], main_box[0] + 200000 + (ak[2] - ak[0]) + 300000 - hi[0],
                   inset_top - 200000 - hi[3])
    drawing = parts["lower48"] + alaska + hawaii

    # Into the extent: full width less the margins, centred, y as it is.
    x0, y0, x1, y1 = box(drawing)
    scale = (RIGHT - LEFT - 2 * MARGIN) / (x1 - x0)
    left = LEFT + MARGIN
    bottom = (TOP + BOTTOM) / 2 - (y1 - y0) * scale / 2
    polylines = []
    for line in drawing:
        points = []
        for x, y in line:
            p = (round(left + (x - x0) * scale, 4), round(bottom + (y - y0) * scale, 4))
            if not points or p != points[-1]:
                points.append(p)
        if len(points) < 2:
            continue
        for s in range(0, len(points) - 1, MAX_POINTS - 1):
            polylines.append(points[s:s + MAX_POINTS])

    total = sum(len(p) for p in polylines)
    out = [
        "The United States: state outlines, Alaska and Hawaii as insets below",
        "Converted for Vantrel by tools/pictures/usa.py with grs import from the",
        "us-atlas package (states-10m.json), made from U.S. Census Bureau",
        "cartographic boundary files, 2017 edition, public domain. Equal-area",
        "conic projections, state borders drawn once, simplified as one network.",
        "%d polylines, %d points." % (len(polylines), total),
        "*",
        "%d %d %d %d" % (LEFT, TOP, RIGHT, BOTTOM),
        str(len(polylines)),
    ]
    for p in polylines:
        out.append(str(len(p)))
        for k in range(0, len(p), 4):
            out.append("  ".join("%s %s" % (number(x), number(y)) for x, y in p[k:k + 4]))
    with open(target, "w") as f:
        f.write("\n".join(out) + "\n")
    print("wrote %s: %d polylines, %d points" % (target, len(polylines), total))


def number(value):
    text = ("%.4f" % value).rstrip("0").rstrip(".")
    return text if text not in ("-0", "") else "0"


if __name__ == "__main__":
    sys.exit(main(sys.argv))
