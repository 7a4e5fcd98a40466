#!/usr/bin/env python3
"""icon.py - draws a GRS picture as a square SVG icon.

    tools/icon.py PICTURE.grs OUT.svg

The picture's world extent is fitted into the icon with its aspect kept and
centred on a white rounded square, y pointing up as in the viewer; every
polyline becomes one black SVG polyline. The same picture always gives the
same bytes.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures"))
from grs import GrsError, read_grs  # noqa: E402

SIZE = 128  # icon side, SVG user units
MARGIN = 10  # free border inside the rounded square
STROKE = 2.5


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: icon.py PICTURE.grs OUT.svg\n")
        return 2
    try:
        _, (left, top, right, bottom), polylines, _ = read_grs(argv[1])
    except (OSError, GrsError) as e:
        sys.stderr.write("icon.py: %s: %s\n" % (argv[1], e))
        return 1
    width, height = right - left, top - bottom
    if width <= 0 or height <= 0:
        sys.stderr.write("icon.py: %s: the extent encloses nothing\n" % argv[1])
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
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
