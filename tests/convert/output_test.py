#!/usr/bin/env python3
"""What grs import and grs export write, byte for byte: the files they make,
their messages and their exit status, on small sources written here.

    output_test.py PATH-TO-GRS PATH-TO-GRS-CONVERT
"""
import json
import math
import os
import resource
import subprocess
import sys
import tempfile

PICTURE = b"*\n0 10 10 0\n"
# In a projected CRS: no note on degrees.
LINE = (b'{"type": "LineString", "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::3857"}}, '
        b'"coordinates": [[0, 0], [1, 1]]}')
# The picture grs import makes of LINE, fitted into its default extent.
# Its map lines: the SRS the map is in and the placement, exact.
LINE_PICTURE = ("Imported by grs import from line.geojson\nMap SRS: EPSG:3857\n"
                "Map x' = 5.9679999351501465 * x + 1.0160000324249268\n"
                "Map y' = 5.9679999351501465 * y + 2.0160000324249268\n*\n1 9 7 1\n1\n2\n"
                "1.016 2.016\n6.984 7.984\n")
OLD = b"old picture\n*\n0 1 1 0\n0\n"
# The map lines of bent.geojson (in WGS 84, as GeoJSON is when it names nothing).
BENT_MAP = ("Map SRS: EPSG:4326\nMap x' = 0.059679999351501464 * x + 1.0160000324249268\n"
            "Map y' = 0.059679999351501464 * y + 2.0160000324249268\n")
# The map lines of ZIGZAG's picture.
ZIGZAG_MAP = ("Map SRS: EPSG:3857\nMap x' = 1.4919999837875366 * x + 1.0160000324249268\n"
              "Map y' = 1.4919999837875366 * y + 2.762000024318695\n")
# A line of five points, in a projected CRS.
ZIGZAG = (b'{"type": "LineString", "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::3857"}}, '
          b'"coordinates": [[0, 0], [1, 3], [2, 0], [3, 3], [4, 0]]}')


def svg(view_box, size, stroke, polylines, transform=""):
    """An SVG as grs export writes it: the extent as its viewBox, drawn at
    size, one polyline element each, lines one pixel wide."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="%s">\n'
            '<style>@supports (vector-effect: non-scaling-stroke) { polyline { vector-effect: non-scaling-stroke; '
            'stroke-width: 1px } }</style>\n'
            '<g fill="none" stroke="black" stroke-width="%s"%s>\n'
            % (size[0], size[1], view_box, stroke, ' transform="%s"' % transform if transform else "")
            + "".join('<polyline points="%s"/>\n' % p for p in polylines)
            + "</g>\n</svg>\n")


USAGE = {
    "import": "usage: grs import SOURCE -o OUT.grs [--layer NAME] [--where SQL] [--from-srs SRS]\n"
              "                  [--to-srs SRS] [--borders-once] [--simplify TOL] [--max-points N]\n"
              "                  [--fit L,T,R,B | --extent L,T,R,B] [--header TEXT] [--keep-hidden]\n",
    "export": "usage: grs export FILE.grs -o OUT [--format NAME]\n",
}


def usage(verb, message):
    return "grs %s: %s\n%sTry 'grs %s --help' for more.\n" % (verb, message, USAGE[verb], verb)


# (what, files, arguments, expected status, expected standard output,
# expected standard error, the files expected afterwards with their text).
# Every case starts with line.geojson and an old out.grs; each listed file
# must hold exactly its text, None meaning it must not exist.
CASES = [
    ("export keeps every polyline that draws, in order",
     {"a.grs": PICTURE + b"4\n2 1 1 2 2\n1 5 5\n3 3 3 4 4 5 3\n2 6 6 7 7\n"}, ["export", "a.grs", "-o", "a.svg"],
     0, "", "", {"a.svg": svg("0 -10 10 10", (375, 375), "0.026666667", ["1,-1 2,-2", "3,-3 4,-4 5,-3", "6,-6 7,-7"])}),
    ("a CSV export's header names each of its columns: the geometry and the polyline's number",
     {"a.grs": PICTURE + b"2\n2 1 1 2 2\n3 3 3 4 4 5 3\n"}, ["export", "a.grs", "-o", "a.csv"], 0, "",
     "grs export: note: a.grs holds no map lines (grs import writes them for a map), so it is written in picture "
     "units, with no coordinate system\n",
     {"a.csv": 'WKT,polyline\n"LINESTRING (1 1,2 2)","1"\n"LINESTRING (3 3,4 4,5 3)","2"\n'}),
    ("export of a mirrored extent mirrors the drawing back",
     {"m.grs": b"*\n1 0 0 1\n1\n2 .1 .2 .3 .4\n"}, ["export", "m.grs", "-o", "m.svg"], 0, "", "",
     {"m.svg": svg("0 -1 1 1", (375, 375), "0.0026666666", ["0.1,-0.2 0.3,-0.4"], "matrix(-1 0 0 -1 1 -1)")}),
    ("export of an extent mirrored left to right only",
     {"m.grs": b"*\n4 3 2 1\n1\n2 2.5 1.5 3 2\n"}, ["export", "m.grs", "-o", "m.svg"], 0, "", "",
     {"m.svg": svg("2 -3 2 2", (375, 375), "0.0053333333", ["2.5,-1.5 3,-2"], "matrix(-1 0 0 1 6 0)")}),
    ("export of an extent with no width is not mirrored",
     {"w.grs": b"*\n2 10 2 0\n1\n2 1 1 2 2\n"}, ["export", "w.grs", "-o", "w.svg"], 0, "", "",
     {"w.svg": svg("2 -10 0 10", (1, 500), "0.02", ["1,-1 2,-2"])}),
    ("export of an extent with no height is not mirrored",
     {"h.grs": b"*\n0 3 4 3\n1\n2 1 1 2 2\n"}, ["export", "h.grs", "-o", "h.svg"], 0, "", "",
     {"h.svg": svg("0 -3 4 0", (375, 1), "0.010666667", ["1,-1 2,-2"])}),
    ("export of a picture cut short writes what the viewer draws, and says so",
     {"c.grs": PICTURE + b"3\n2 1 1 2 2\n3 3 3 4 4 5"}, ["export", "c.grs", "-o", "c.svg"], 1, "",
     "grs export: c.grs:5:12: expected the y of point 3 of polyline 2, found the end of the file; the viewer "
     "draws polyline 1 and the first 2 points of polyline 2, then stops; wrote 2 polylines\n",
     {"c.svg": svg("0 -10 10 10", (375, 375), "0.026666667", ["1,-1 2,-2", "3,-3 4,-4"])}),
    ("export of a picture with no extent writes nothing",
     {"n.grs": b"no header end\n"}, ["export", "n.grs", "-o", "n.svg"], 1, "",
     "grs export: n.grs:2:1: no header end line (a line whose first character is '*') before the end of "
     "the file; the viewer draws nothing; nothing written\n", {"n.svg": None}),
    ("import into a subfolder",
     {"mine/": None}, ["import", "line.geojson", "-o", "mine/line.grs"], 0, "", "",
     {"mine/line.grs": LINE_PICTURE}),
    ("import into a folder that is not there",
     {}, ["import", "line.geojson", "-o", "nowhere/line.grs"], 1, "",
     "grs import: nowhere/line.grs: cannot write beside it: No such file or directory\n",
     {"nowhere": None}),
    ("import to standard output",
     {}, ["import", "line.geojson", "-o", "-"], 0, LINE_PICTURE, "", {"out.grs": OLD}),
    ("import names the options in the header",
     {}, ["import", "line.geojson", "--fit", "0,4,3,0", "--simplify", "0", "-o", "out.grs"], 0, "", "",
     {"out.grs": "Imported by grs import from line.geojson\nOptions: --fit 0,4,3,0 --simplify 0\n"
                 "Map SRS: EPSG:3857\nMap x' = 2.983999999240041 * x + 0.00800000037997961\n"
                 "Map y' = 2.983999999240041 * y + 0.5080000003799796\n*\n"
                 "0 4 3 0\n1\n2\n0.008 0.508\n2.992 3.492\n"}),
    ("--max-points as low as the drawing goes: a line of five points written as two",
     {"zigzag.geojson": ZIGZAG}, ["import", "zigzag.geojson", "--max-points", "2", "-o", "-"], 0,
     "Imported by grs import from zigzag.geojson\nOptions: --max-points 2\n" + ZIGZAG_MAP + "*\n1 9 7 1\n1\n2\n"
     "1.016 2.762\n6.984 2.762\n", "", {"out.grs": OLD}),
    ("--max-points one above: three of the five",
     {"zigzag.geojson": ZIGZAG}, ["import", "zigzag.geojson", "--max-points", "3", "-o", "-"], 0,
     "Imported by grs import from zigzag.geojson\nOptions: --max-points 3\n" + ZIGZAG_MAP + "*\n1 9 7 1\n1\n3\n"
     "1.016 2.762\n2.508 7.238\n6.984 2.762\n", "", {"out.grs": OLD}),
    # Fitted into 1,9,7,1 less a pixel a side, the source's 100 units are
    # 5.968 picture units: 0.1 of them is 1.6756 source units.
    ("--simplify drops a vertex within its tolerance",
     {"bent.geojson": b'{"type": "LineString", "coordinates": [[0, 0], [50, 1.6], [100, 0], [100, 100]]}'},
     ["import", "bent.geojson", "--simplify", "0.1", "-o", "-"], 0,
     "Imported by grs import from bent.geojson\nOptions: --simplify 0.1\n" + BENT_MAP + "*\n1 9 7 1\n1\n3\n"
     "1.016 2.016\n6.984 2.016\n6.984 7.984\n", "", {}),
    ("--simplify keeps a vertex beyond its tolerance",
     {"bent.geojson": b'{"type": "LineString", "coordinates": [[0, 0], [50, 1.75], [100, 0], [100, 100]]}'},
     ["import", "bent.geojson", "--simplify", "0.1", "-o", "-"], 0,
     "Imported by grs import from bent.geojson\nOptions: --simplify 0.1\n" + BENT_MAP + "*\n1 9 7 1\n1\n4\n"
     "1.016 2.016\n4 2.12044\n6.984 2.016\n6.984 7.984\n", "", {}),
    ("a network name is refused",
     {}, ["import", "http://localhost:9/map.geojson", "-o", "out.grs"], 1, "",
     "grs import: http://localhost:9/map.geojson: refused: grs import reads local files only\n", {"out.grs": OLD}),
    ("an archive name, which may wrap a network one, is refused",
     {}, ["import", "/vsizip/map.zip/map.geojson", "-o", "out.grs"], 1, "",
     "grs import: /vsizip/map.zip/map.geojson: refused: grs import reads local files only\n", {"out.grs": OLD}),
    ("a driver prefix before a network name is refused",
     {}, ["import", "GeoJSON:/vsicurl/http://localhost:9/a", "-o", "out.grs"], 1, "",
     "grs import: GeoJSON:/vsicurl/http://localhost:9/a: refused: grs import reads local files only\n",
     {"out.grs": OLD}),
    ("GDAL's own reason, with its spaces",
     {"bad.geojson": b'{"type": "FeatureCollection", "features": ['}, ["import", "bad.geojson", "-o", "out.grs"],
     1, "", "grs import: bad.geojson: not a drawing or map grs can read: Failed to read GeoJSON data\n",
     {"out.grs": OLD}),
    ("a file no driver reads, where GDAL gives no reason: the reason is said",
     {"notes.foo": b"hello world\n"}, ["import", "notes.foo", "-o", "out.grs"], 1, "",
     "grs import: notes.foo: not a drawing or map grs can read: no vector driver of GDAL recognises it\n",
     {"out.grs": OLD}),
    ("a map of points only",
     {"p.geojson": b'{"type": "MultiPoint", "coordinates": [[0, 0], [1, 1]]}'}, ["import", "p.geojson", "-o", "out.grs"],
     1, "", "grs import: p.geojson: no line strings or polygons in it (only points)\n", {"out.grs": OLD}),
    ("--borders-once keeps the lines beside the polygons, and each shared border once",
     {"gc.geojson": b'{"type": "GeometryCollection", "crs": {"type": "name", "properties": {"name": '
                    b'"urn:ogc:def:crs:EPSG::3857"}}, "geometries": ['
                    b'{"type": "Polygon", "coordinates": [[[0, 0], [4, 0], [4, 4], [0, 4], [0, 0]]]}, '
                    b'{"type": "LineString", "coordinates": [[1, 1], [3, 3]]}, '
                    b'{"type": "Polygon", "coordinates": [[[4, 0], [8, 0], [8, 4], [4, 4], [4, 0]]]}]}'},
     ["import", "gc.geojson", "--borders-once", "--extent", "0,8,8,0", "-o", "-"], 0,
     "Imported by grs import from gc.geojson\nOptions: --borders-once --extent 0,8,8,0\n"
     "Map SRS: EPSG:3857\nMap x' = 1 * x + 0\nMap y' = 1 * y + 0\n*\n0 8 8 0\n4\n"
     "2\n4 0\n4 4\n4\n4 4\n0 4\n0 0\n4 0\n4\n4 0\n8 0\n8 4\n4 4\n2\n1 1\n3 3\n", "", {}),
    ("an SVG wider than tall is fitted by its width, centred, y up",
     {"wide.svg": b'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path d="M0 0 L100 10" stroke="black"/></svg>'},
     ["import", "wide.svg", "-o", "-"], 0,
     "Imported by grs import from wide.svg\n*\n1 9 7 1\n1\n2\n1.016 5.2984\n6.984 4.7016\n", "", {}),
    ("a note reads as a sentence whatever its count",
     {"bad.svg": b'<svg xmlns="http://www.w3.org/2000/svg" stroke="black"><path d="M0 0 L1 1" transform="q"/>'
                 b'<path d="M0 0 L2 1" transform="r"/><use href="#a"/><use href="#b"/>'
                 b'<path d="M0 0 L3 1" transform="s"/></svg>'},
     ["import", "bad.svg", "-o", "out.grs"], 0, "",
     "grs import: note: 2 use elements left out; what they refer to is not in the file (the first: bad.svg:1 '#a')\n"
     "grs import: note: 3 attributes left out; their values do not parse (the first: bad.svg:1 transform=\"q\")\n",
     {}),
    ("a missing source",
     {}, ["import", "gone.geojson", "-o", "out.grs"], 1, "", "grs import: gone.geojson: No such file or directory\n",
     {"out.grs": OLD}),
]

# Usage errors: exit status 2, one message, nothing written.
USAGE = [
    # OGR's message runs over three lines, the last a caret under the place.
    (["import", "line.geojson", "-o", "out.grs", "--where", "a = = 1"],
     usage("import", "--where 'a = = 1' on layer 'line': SQL Expression Parsing Error: syntax error, "
                     "unexpected '='. Occurred around : a = = 1 ^")),
    (["import", "line.geojson", "-o", "out.grs", "--max-points", "1500000000000000"],
     usage("import", "--max-points wants a whole number of 2 or more, not '1500000000000000'")),
    (["import", "line.geojson", "-o", "out.grs", "--max-points", "2.5"],
     usage("import", "--max-points wants a whole number of 2 or more, not '2.5'")),
    (["import", "line.geojson", "-o", "out.grs", "--max-points", "1"],
     usage("import", "--max-points wants a whole number of 2 or more, not '1'")),
    (["import", "line.geojson", "-o", "out.grs", "--max-points", "-4"],
     usage("import", "--max-points wants a whole number of 2 or more, not '-4'")),
    (["import", "line.geojson", "-o", "out.grs", "--max-points", "12x"],
     usage("import", "--max-points wants a whole number of 2 or more, not '12x'")),
    (["import", "line.geojson", "-o", "out.grs", "--simplify", "nan"],
     usage("import", "--simplify wants a tolerance of 0 or more, not 'nan'")),
    (["import", "line.geojson", "-o", "out.grs", "--simplify", "-0.5"],
     usage("import", "--simplify wants a tolerance of 0 or more, not '-0.5'")),
    (["import", "line.geojson", "-o", "out.grs", "--simplify", ""],
     usage("import", "--simplify wants a tolerance of 0 or more, not ''")),
    (["import", "line.geojson", "-o", "out.grs", "--fit", "1,2,3"],
     usage("import", "--fit wants four numbers L,T,R,B with L != R and T != B, each within a float's range, not '1,2,3'")),
    (["import", "line.geojson", "-o", "out.grs", "--fit", "1,2,3,4,5"],
     usage("import", "--fit wants four numbers L,T,R,B with L != R and T != B, each within a float's range, not '1,2,3,4,5'")),
    (["import", "line.geojson", "-o", "out.grs", "--fit", "1,2,1,3"],
     usage("import", "--fit wants four numbers L,T,R,B with L != R and T != B, each within a float's range, not '1,2,1,3'")),
    (["import", "line.geojson", "-o", "out.grs", "--fit", "0,2,1,2"],
     usage("import", "--fit wants four numbers L,T,R,B with L != R and T != B, each within a float's range, not '0,2,1,2'")),
    (["import", "line.geojson", "-o", "out.grs", "--extent", "0,1,inf,0"],
     usage("import", "--extent wants four numbers L,T,R,B with L != R and T != B, each within a float's range, not '0,1,inf,0'")),
    (["import", "line.geojson", "-o", "out.grs", "--fit", "0,1,1,0", "--extent", "0,1,1,0"],
     usage("import", "--fit and --extent exclude each other")),
    (["import", "line.geojson", "-o", "out.grs", "--frobnicate=yes"],
     usage("import", "unknown option '--frobnicate=yes'")),
    (["import", "line.geojson", "-o", "out.grs", "--" + "y" * 300],
     usage("import", "unknown option '--" + "y" * 300 + "'")),
    (["import", "line.geojson", "-o"], usage("import", "'-o' needs a value")),
    (["import", "line.geojson"], usage("import", "no output given; name it with -o OUT.grs (- for standard output)")),
    (["import", "-o", "out.grs"], usage("import", "no SOURCE given")),
    (["import", "line.geojson", "other.geojson", "-o", "out.grs"],
     usage("import", "one SOURCE only; 'other.geojson' is one too many")),
    (["export"], usage("export", "no FILE.grs given")),
    (["export", "a.grs"], usage("export", "no output given; name it with -o OUT")),
    (["export", "a.grs", "-o", "a.zzz"], usage("export", "a.zzz: '.zzz' names no format grs export writes; end OUT with one of .svg .geojson .json .geojsons "
                   ".geojsonl .shp .gpkg .kml .gpx .dxf .gml .fgb .csv .sqlite .gmt .mif .tab, or name a GDAL "
                   "driver with --format")),
    (["export", "a.grs", "-o", "a", "--format", "Nope"],
     usage("export", "--format Nope: not SVG nor a GDAL driver that writes vector files")),
    (["export", "a.grs", "-o", "-"], usage("export", "-o - writes to standard output; name the format with --format")),
    (["export", "--frobnicate", "a.grs", "-o", "a.svg"], usage("export", "unknown option '--frobnicate'")),
]


def run(grs, folder, args):
    done = subprocess.run([grs] + args, cwd=folder, capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout, done.stderr


def start(folder, files):
    with open(os.path.join(folder, "line.geojson"), "wb") as f:
        f.write(LINE)
    with open(os.path.join(folder, "out.grs"), "wb") as f:
        f.write(OLD)
    with open(os.path.join(folder, "a.grs"), "wb") as f:
        f.write(PICTURE + b"1\n2 1 1 2 2\n")
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if text is not None:
            with open(path, "wb") as f:
                f.write(text)


def check(what, got, want):
    if got == want:
        return True
    print("FAILED: %s:\n  got:  %r\n  want: %r" % (what, got, want))
    return False


def no_stray_lines(what, err):
    # Messages are whole lines: none empty, none left open.
    text = err.decode(errors="replace")
    return check(what + ": standard error in whole, non-empty lines", "\n\n" in text or text.startswith("\n")
                 or (text != "" and not text.endswith("\n")), False)


def left_behind(folder):
    """Temporary files left in the folder or its subfolders."""
    found = []
    for root, _, names in os.walk(folder):
        found += [n for n in names if n.startswith(".")]
    return found


def cases(grs):
    ok = True
    for what, files, args, status, out, err, after in CASES:
        with tempfile.TemporaryDirectory() as folder:
            start(folder, files)
            got = run(grs, folder, args)
            ok &= check(what, got, (status, out.encode(), err.encode()))
            ok &= no_stray_lines(what, got[2])
            for name, text in after.items():
                path = os.path.join(folder, name)
                if text is None:
                    ok &= check(what + ": " + name + " exists", os.path.exists(path), False)
                    continue
                with open(path, "rb") as f:
                    ok &= check(what + ": " + name, f.read(), text if isinstance(text, bytes) else text.encode())
            ok &= check(what + ": temporary files", left_behind(folder), [])
    for args, err in USAGE:
        with tempfile.TemporaryDirectory() as folder:
            start(folder, {})
            names = sorted(os.listdir(folder))
            got = run(grs, folder, args)
            ok &= check(" ".join(args)[:80], got, (2, b"", err.encode()))
            ok &= check(" ".join(args)[:80] + ": files", (sorted(os.listdir(folder)), open(os.path.join(folder, "out.grs"), "rb").read()),
                        (names, OLD))
    return ok


def layer_names(grs):
    """The GeoJSON layer is named after OUT, less its extension."""
    ok = True
    for out, name in [("x.geojson", "x"), ("d/.geojson", ".geojson"), ("d/a.b.geojson", "a.b"), ("d/c", None)]:
        with tempfile.TemporaryDirectory() as folder:
            start(folder, {"d/": None})
            args = ["export", "a.grs", "-o", out] + (["--format", "GeoJSON"] if name is None else [])
            status, _, err = run(grs, folder, args)
            ok &= check("layer of " + out, status, 0)
            with open(os.path.join(folder, out)) as f:
                ok &= check("layer of " + out, json.load(f)["name"], name or "c")
    return ok


def polylines_of(grs):
    """Every polyline that draws reaches GeoJSON as it reaches SVG: one
    line string each, a first polyline of two points included."""
    with tempfile.TemporaryDirectory() as folder:
        start(folder, {"k.grs": PICTURE + b"4\n2 1 1 2 2\n1 5 5\n0\n3 3 3 4 4 5 3\n"})
        status, out, err = run(grs, folder, ["export", "k.grs", "-o", "-", "--format", "GeoJSON"])
        lines = [f["geometry"]["coordinates"] for f in json.loads(out)["features"]] if status == 0 else err
        return check("GeoJSON line strings", lines, [[[1, 1], [2, 2]], [[3, 3], [4, 4], [5, 3]]])


def cubic_flattening(grs):
    """A cubic is cut into as many equal steps as its bend needs: every point
    of the curve within a quarter of the smaller side of a main-view pixel of
    its chords, in no fewer steps than the fewest that reach that, and in the
    steps the bound on chords gives: n equal steps stay within M / (8 n^2) of
    the curve, M bounding its second derivative, 6 max(|P0 - 2 P1 + P2|,
    |P1 - 2 P2 + P3|), times the most the transform stretches (bounded by its
    Frobenius norm, sqrt 2 for the identity)."""
    p = [(0, 0), (50, 0), (0, 100), (100, 100)]
    # An extent of 100 x 100 with the source's coordinates kept, y negated:
    # pixels of 100/375 by 100/500.
    tolerance = min(100 / 375, 100 / 500) / 4

    def at(t):
        u = 1 - t
        w = (u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t)
        return (sum(w[i] * p[i][0] for i in range(4)), -sum(w[i] * p[i][1] for i in range(4)))

    def distance(q, a, b):
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = dx * dx + dy * dy
        s = 0 if length == 0 else max(0, min(1, ((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / length))
        return math.hypot(q[0] - a[0] - s * dx, q[1] - a[1] - s * dy)

    def worst(vertices):
        # Point by point along the curve, to the nearest chord.
        samples = [at(i / 4000) for i in range(4001)]
        return max(min(distance(q, vertices[j], vertices[j + 1]) for j in range(len(vertices) - 1))
                   for q in samples)

    bend = 6 * max(math.hypot(p[0][0] - 2 * p[1][0] + p[2][0], p[0][1] - 2 * p[1][1] + p[2][1]),
                   math.hypot(p[1][0] - 2 * p[2][0] + p[3][0], p[1][1] - 2 * p[2][1] + p[3][1])) * math.sqrt(2)
    bounded = math.ceil(math.sqrt(bend / 8 / tolerance))
    # Sought by halving between none and the bound's count, which the bound
    # keeps within the tolerance (the error falls as the steps grow).
    low, fewest = 0, bounded
    while fewest - low > 1:
        middle = (low + fewest) // 2
        if worst([at(i / middle) for i in range(middle + 1)]) > tolerance:
            low = middle
        else:
            fewest = middle
    with tempfile.TemporaryDirectory() as folder:
        start(folder, {"c.svg": b'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">'
                                b'<path d="M0 0 C50 0 0 100 100 100" fill="none" stroke="black"/></svg>'})
        status, out, err = run(grs, folder, ["import", "c.svg", "--extent", "0,0,100,-100", "-o", "-"])
        if not check("cubic imported", (status, err), (0, b"")):
            return False
        numbers = out.decode().split("*\n", 1)[1].split()
        count = int(numbers[5])
        vertices = [(float(numbers[6 + 2 * i]), float(numbers[7 + 2 * i])) for i in range(count)]
        return (check("cubic within the tolerance", worst(vertices) <= tolerance * 1.001, True)
                & check("cubic in at least %d steps, got %d" % (fewest, count - 1), count - 1 >= fewest, True)
                & check("cubic steps", count - 1, bounded))


def borders_once(grs):
    """--borders-once on a map of 12 x 12 unit squares: every border once,
    in lines that stop where three or more borders meet (everywhere but at
    the map's corners, where two edges make one line)."""
    n = 12
    crs = {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::3857"}}
    squares = [{"type": "Feature", "properties": {}, "geometry": {"type": "Polygon", "coordinates": [
        [[i, j], [i + 1, j], [i + 1, j + 1], [i, j + 1], [i, j]]]}} for i in range(n) for j in range(n)]
    with tempfile.TemporaryDirectory() as folder:
        start(folder, {"grid.geojson": json.dumps({"type": "FeatureCollection", "crs": crs,
                                                   "features": squares}).encode()})
        status, out, err = run(grs, folder, ["import", "grid.geojson", "--borders-once", "--extent",
                                             "0,%d,%d,0" % (n, n), "-o", "-"])
        if not check("--borders-once", (status, err), (0, b"")):
            return False
        numbers = out.decode().split("*\n", 1)[1].split()[4:]
        lines, at, edges = int(numbers[0]), 1, []
        for _ in range(lines):
            count = int(numbers[at])
            vertices = [(float(numbers[at + 1 + 2 * k]), float(numbers[at + 2 + 2 * k])) for k in range(count)]
            at += 1 + 2 * count
            edges += [tuple(sorted(pair)) for pair in zip(vertices, vertices[1:])]
    grid = sorted({tuple(sorted([(i, j), (i + di, j + dj)])) for i in range(n + 1) for j in range(n + 1)
                   for di, dj in ((1, 0), (0, 1)) if i + di <= n and j + dj <= n})
    return check("--borders-once lines", lines, len(grid) - 4) & check("--borders-once edges", sorted(edges), grid)


def helper_alone(helper):
    """The conversion helper run by hand, not by grs: it does only what grs
    hands it, and says so."""
    ok = True
    for args in ([], ["check", "a.grs"], ["Import"], ["--help"]):
        with tempfile.TemporaryDirectory() as folder:
            start(folder, {})
            got = run(helper, folder, args)
            ok &= check("grs-convert " + " ".join(args), got,
                        (2, b"", b"grs-convert: runs grs import and grs export for grs; use those\n"))
    with tempfile.TemporaryDirectory() as folder:
        start(folder, {})
        got = run(helper, folder, ["import", "line.geojson", "-o", "-"])
        ok &= check("grs-convert import", got, (0, LINE_PICTURE.encode(), b""))
    return ok


def write_failures(grs):
    """A write that fails part-way (no file may grow past 0 bytes) fails the
    command, and leaves the old file as it was and nothing beside it."""
    ok = True
    for out in ["out.grs", "out.svg", "out.geojson", "out.shp"]:
        args = ["import", "line.geojson", "-o", out] if out.endswith(".grs") else ["export", "a.grs", "-o", out]
        with tempfile.TemporaryDirectory() as folder:
            start(folder, {out: OLD})
            done = subprocess.run([grs] + args, cwd=folder, capture_output=True, timeout=120,
                                  stdin=subprocess.DEVNULL,
                                  preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0)))
            ok &= check(out + " too large: exit status", done.returncode, 1)
            ok &= check(out + " too large: said", done.stderr.decode().startswith("grs "), True)
            with open(os.path.join(folder, out), "rb") as f:
                ok &= check(out + " too large: the old file", f.read(), OLD)
            ok &= check(out + " too large: temporary files", left_behind(folder), [])
    return ok


def refused_by_driver(grs):
    """A format's driver that refuses the picture: the message names OUT,
    and the old file stays."""
    with tempfile.TemporaryDirectory() as folder:
        start(folder, {"x.map": OLD})
        status, out, err = run(grs, folder, ["export", "a.grs", "--format", "WAsP", "-o", "x.map"])
        with open(os.path.join(folder, "x.map"), "rb") as f:
            kept = f.read()
        return check("WAsP refuses lines without a height or a field", (status, out, err[:len(b"grs export: x.map: ")],
                                                                       err.count(b"\n"), kept, b"/vsimem" in err),
                     (1, b"", b"grs export: x.map: ", 1, OLD, False))


def main(grs, helper):
    ok = cases(grs)
    ok &= helper_alone(helper)
    ok &= borders_once(grs)
    ok &= write_failures(grs)
    ok &= refused_by_driver(grs)
    ok &= layer_names(grs)
    ok &= polylines_of(grs)
    ok &= cubic_flattening(grs)
    print("ok" if ok else "some cases failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
