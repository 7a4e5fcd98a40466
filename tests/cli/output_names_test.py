#!/usr/bin/env python3
"""Every command that writes takes OUT by one rule: an extension that names
another format than the one it writes is a usage error, said in the same
words by each, and nothing is written; standard output, a name with no
extension and the command's own extension in any case are written.

usage: output_names_test.py PATH-TO-GRS PICTURES-FOLDER SVG-FILE
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

EXPORT_FORMATS = ("end OUT with one of .svg .geojson .json .geojsons .geojsonl .shp .gpkg .kml .gpx .dxf "
                  ".gml .fgb .csv .sqlite .gmt")

# (command line after grs, exit status, the start of the first line of
# standard error or None for none expected, the file that must then exist
# or None when the case writes nothing of its own).
CASES = [
    # import writes GRS text.
    ("import house.svg -o a.svg", 2,
     "grs import: a.svg: '.svg' names no format grs import writes; end OUT with .grs, or with no extension", None),
    ("import house.svg -o a.png", 2, "grs import: a.png: '.png' names no format grs import writes", None),
    ("import house.svg -o Drawing.GRS", 0, None, "Drawing.GRS"),
    ("import house.svg -o drawing", 0, None, "drawing"),
    ("import house.svg -o maps.d/drawing", 0, None, "maps.d/drawing"),
    # render writes PNG bytes.
    ("render bronto.grs -o x.jpg", 2,
     "grs render: x.jpg: '.jpg' names no format grs render writes; end OUT with .png, or with no extension", None),
    ("render bronto.grs -o x.grs", 2, "grs render: x.grs: '.grs' names no format grs render writes", None),
    ("render bronto.grs -o X.PNG", 0, None, "X.PNG"),
    ("render bronto.grs -o thumbnail", 0, None, "thumbnail"),
    # export writes the format its extension names.
    ("export bronto.grs -o x.jpg", 2,
     "grs export: x.jpg: '.jpg' names no format grs export writes; " + EXPORT_FORMATS, None),
    ("export bronto.grs -o out", 2, "grs export: out: no extension names its format; " + EXPORT_FORMATS, None),
    ("export bronto.grs -o maps.d/lines", 2,
     "grs export: maps.d/lines: no extension names its format; " + EXPORT_FORMATS, None),
    ("export bronto.grs -o Lines.SVG", 0, None, "Lines.SVG"),
    ("export bronto.grs -o maps.d/lines.geojson", 0, None, "maps.d/lines.geojson"),
]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    grs, pictures, svg = (pathlib.Path(a).resolve() for a in sys.argv[1:])
    failures = 0
    for line, status, message, made in CASES:
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            shutil.copy(pictures / "bronto.grs", root / "bronto.grs")
            shutil.copy(svg, root / "house.svg")
            (root / "maps.d").mkdir()
            before = set(os.listdir(root)) | set("maps.d/" + n for n in os.listdir(root / "maps.d"))
            run = subprocess.run([str(grs)] + line.split(), cwd=root, capture_output=True, text=True,
                                 stdin=subprocess.DEVNULL, timeout=120)
            after = set(os.listdir(root)) | set("maps.d/" + n for n in os.listdir(root / "maps.d"))
            problems = []
            if run.returncode != status:
                problems.append(f"exit status {run.returncode}, not {status}")
            first = (run.stderr.splitlines() or [""])[0]
            if message is not None and not first.startswith(message):
                problems.append(f"says {first!r}, not {message!r}")
            if status == 2 and len(run.stderr.splitlines()) < 2:
                problems.append("no usage line after the message")
            expected = before | ({made} if made else set())
            if after != expected:
                problems.append(f"leaves {sorted(after - before)} where {sorted(expected - before)} was due")
            if made and (root / made).stat().st_size == 0:
                problems.append(f"{made} is empty")
            if problems:
                failures += 1
                print(f"grs {line}: " + "; ".join(problems))
    print(f"{len(CASES)} output names tried, {failures} taken other than by the rule")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
