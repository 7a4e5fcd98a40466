#!/usr/bin/env python3
"""icon.py - draws a GRS picture as a square SVG icon.

    tools/icon.py GRS PICTURE.grs OUT.svg

The picture is read as the viewer reads it, by the grs command named first:
its extent from `grs info --json`, its polylines from `grs export`. The
picture's world extent is fitted into the icon with its aspect kept and
centred on a white rounded square, y pointing up as in the viewer; every
polyline becomes one black SVG polyline. The same picture always gives the
same bytes.
"""

import json
import subprocess
import sys

SIZE = 128  # icon side, SVG user units
MARGIN = 10  # free border inside the rounded square
STROKE = 2.5


class PictureError(Exception):
    pass


def grs_output(grs, *arguments):
    run = subprocess.run([grs, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if run.returncode != 0:
        raise PictureError(run.stderr.decode("utf-8", "replace").strip())
    return json.loads(run.stdout)


def read_picture(grs, path):
    """The extent (left, top, right, bottom) and the polylines, lists of (x, y)."""
    info = grs_output(grs, "info", "--json", path)["files"][0]
    if "extent" not in info or info.get("stops"):
        raise PictureError("the viewer does not read it to its end")
    e = info["extent"]
    drawing = grs_output(grs, "export", path, "--format", "GeoJSON", "-o", "-")
    polylines = [[tuple(p) for p in f["geometry"]["coordinates"]] for f in drawing["features"]]
    return (e["left"], e["top"], e["right"], e["bottom"]), polylines


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: icon.py GRS PICTURE.grs OUT.svg\n")
        return 2
    try:
        (left, top, right, bottom), polylines = read_picture(argv[1], argv[2])
    except (OSError, ValueError, KeyError, PictureError) as e:
        sys.stderr.write("icon.py: %s: %s\n" % (argv[2], e))
        return 1
    width, height = right - left, top - bottom
    if width <= 0 or height <= 0:
        sys.stderr.write("icon.py: %s: the extent encloses nothing\n" % argv[2])
        return 1
    scale = (SIZE - 2 * MARGIN) / max(width, height)
    dx = (SIZE - width * scale) / 2
    dy = (SIZE - height * scale) / 2

    def point(x, y):
        return "%.2f,%.2f" % (dx + (x - left) * scale, dy + (top - y) * scale)

    out = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
        'viewBox="0 0 %d %d">' % (SIZE, SIZE, SIZE, SIZE),
        '<rect x="1" y="1" width="%d" height="%d" rx="16" fill="#ffffff" '
        'stroke="#808080" stroke-width="2"/>' % (SIZE - 2, SIZE - 2),
        '<g fill="none" stroke="#000000" stroke-width="%g" '
        'stroke-linecap="round" stroke-linejoin="round">' % STROKE,
    ]
    for pts in polylines:
        if len(pts) >= 2:
            out.append('<polyline points="%s"/>' % " ".join(point(x, y) for x, y in pts))
    out += ["</g>", "</svg>", ""]
    with open(argv[3], "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
