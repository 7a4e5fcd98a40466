#!/usr/bin/env python3
"""animals.py - draws the three animal pictures of Vantrel:
pictures/bronto.grs, pictures/rex.grs and pictures/dragon.grs.

Every shape here is our own: control points placed by hand on a 600 x 800
design sheet (see curves.py) and sampled into polylines. Standard library
only.

    python3 animals.py ../../pictures
"""
import os
import sys

from curves import C, path, line, ellipse, circle, arc, write_grs


# ---------------------------------------------------------------------------
# Brontosaurus: side view facing right, neck raised, tail sweeping down
# to the left, four pillar legs.

def bronto():
    shapes = []
    body = [
        # snout, then over the head and down the back of the neck
        (580, 712, C), (570, 730), (548, 744), (520, 746), (498, 736),
        (486, 716), (478, 680), (468, 620), (455, 560), (438, 500),
        (418, 446), (392, 408),
        # back and hips
        (350, 418), (300, 424), (255, 416), (215, 392),
        # top of the tail to its tip
        (178, 360), (138, 316), (100, 262), (70, 205), (46, 152),
        (30, 112), (20, 80, C),
        # underside of the tail
        (46, 104), (76, 150), (110, 200), (146, 240), (170, 262),
        # near hind leg: round thigh, then a straight pillar
        (166, 236), (172, 200), (186, 165), (192, 120), (192, 64, C),
        (262, 64, C), (260, 110), (262, 150), (270, 176),
        # belly
        (300, 162), (340, 158), (382, 166),
        # near front leg
        (386, 120), (386, 64, C), (444, 64, C), (442, 120), (444, 178),
        # chest and throat up to the jaw
        (460, 250), (470, 320), (478, 400), (488, 470), (496, 540),
        (504, 610), (512, 666), (530, 690), (556, 696), (580, 712, C),
    ]
    shapes.append(path(body, closed=True))
    # far legs, seen between the near ones
    shapes.append(path([(264, 170, C), (270, 120), (272, 72, C),
                        (320, 72, C), (318, 120), (318, 162, C)]))
    shapes.append(path([(336, 160, C), (338, 120), (338, 72, C),
                        (382, 72, C), (384, 120, C)]))
    # toenails
    for x0 in (232, 246, 260, 414, 428, 442):
        shapes.append(arc(x0 - 5, 64, 5, 0, 180, n=6))
    for x0 in (304, 318, 366, 380):
        shapes.append(arc(x0 - 4, 72, 4, 0, 180, n=6))
    # eye, nostril, mouth
    shapes.append(circle(522, 724, 8, n=14))
    shapes.append(circle(524, 725, 3, n=6))
    shapes.append(circle(566, 726, 2.5, n=6))
    shapes.append(path([(580, 712), (556, 708), (534, 710)]))
    # thigh and shoulder
    shapes.append(path([(205, 380), (200, 330), (204, 270), (222, 215),
                        (250, 180)]))
    shapes.append(path([(404, 402), (420, 330), (424, 260), (416, 178)]))
    # spots on the back and tail
    for cx, cy, rx, ry, a in ((262, 380, 16, 9, -8), (305, 392, 14, 8, 0),
                              (345, 385, 11, 7, 6), (300, 360, 8, 5, 0),
                              (228, 352, 11, 7, -30), (175, 318, 10, 6, -42),
                              (132, 268, 8, 5, -52), (98, 215, 6, 4, -60),
                              (452, 470, 7, 5, 65), (474, 560, 6, 4, 75)):
        shapes.append(ellipse(cx, cy, rx, ry, a))
    # ground
    shapes.append(line((150, 60), (490, 60)))
    return shapes


BRONTO_HEADER = [
    "Brontosaurus: a long-necked sauropod seen from the side",
    "Drawn for Vantrel by tools/pictures/animals.py (our own script): hand-",
    "placed control points sampled as Catmull-Rom curves. Our own work.",
]


# ---------------------------------------------------------------------------

PICTURES = (
    ("bronto.grs", BRONTO_HEADER, bronto),
)


def main(argv):
    outdir = argv[1] if len(argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "pictures")
    only = set(argv[2:])
    for name, header, draw in PICTURES:
        if only and name not in only:
            continue
        target = os.path.join(outdir, name)
        n, total = write_grs(target, header, draw())
        print("wrote %s: %d polylines, %d points" % (target, n, total))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
