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

from curves import C, path, line, ellipse, circle, arc, spines, write_grs


# Every animal's header ends with these lines.
CREDIT = [
    "Drawn for Vantrel by our own script tools/pictures/animals.py from",
    "hand-placed control points sampled along Catmull-Rom curves.",
]


# ---------------------------------------------------------------------------
# Brontosaurus: side view facing right, neck raised, tail sweeping down
# to the left, four pillar legs.

def bronto():
    shapes = []
    body = [
        # snout, then over the head and down the back of the neck
        (584, 710, C), (574, 732), (550, 748), (518, 750), (494, 740),
        (480, 716), (472, 680), (462, 620), (450, 560), (434, 500),
        (416, 446), (392, 408),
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
        (460, 250), (472, 320), (482, 400), (494, 470), (504, 540),
        (512, 610), (520, 664), (536, 688), (560, 694), (584, 710, C),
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
    shapes.append(circle(520, 726, 9, n=14))
    shapes.append(circle(522, 727, 3.5, n=6))
    shapes.append(circle(568, 728, 2.5, n=6))
    shapes.append(path([(584, 710), (560, 706), (536, 708)]))
    shapes.append(path([(504, 738), (518, 742), (532, 738)]))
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
] + CREDIT


# ---------------------------------------------------------------------------
# Tyrannosaurus: facing right, body tilted up, huge head with teeth, tiny
# two-fingered arms, strong legs, tail down to the lower left.

def rex():
    shapes = []
    body = [
        # upper jaw tip, then over the skull
        (582, 662, C), (578, 690), (552, 716), (505, 734), (455, 740),
        (414, 730), (390, 708),
        # back of the neck and the back
        (374, 668), (352, 632), (320, 604), (280, 566), (244, 520),
        (218, 474),
        # tail, top side, to the tip
        (184, 414), (146, 350), (106, 290), (70, 232), (42, 176),
        (26, 126), (22, 72, C),
        # underside of the tail to the rump
        (44, 112), (66, 160), (98, 210), (136, 258), (176, 304),
        (208, 336),
        # rear of the near thigh, back of the knee, shin and heel
        (226, 300), (256, 274), (298, 254), (298, 218), (290, 180),
        (282, 146), (280, 112), (290, 84), (300, 62, C),
        # sole and toes
        (340, 50), (400, 50), (440, 52, C), (428, 66), (398, 74),
        (362, 86), (338, 112),
        # front of the shin, knee, big thigh
        (340, 150), (360, 200), (390, 250), (408, 306), (412, 366),
        # belly and chest
        (406, 420), (412, 472), (424, 528), (442, 578),
        # throat and lower jaw
        (466, 596), (512, 602), (566, 612, C),
        (540, 626), (500, 632), (466, 640, C),
        # upper jaw back to the tip
        (510, 650), (550, 654), (582, 662, C),
    ]
    shapes.append(path(body, closed=True))
    # far leg, behind the near one
    shapes.append(path([(240, 288, C), (246, 250), (240, 200), (234, 150),
                        (236, 110), (248, 66, C), (300, 58), (346, 58),
                        (380, 60, C), (368, 72), (336, 82), (304, 96),
                        (290, 110), (282, 140, C)]))
    # toe lines and claws
    shapes.append(path([(338, 112), (376, 70), (410, 60)]))
    shapes.append(line((436, 52), (446, 48), (434, 46)))
    shapes.append(line((400, 50), (410, 46), (398, 44)))
    shapes.append(line((382, 60), (392, 56), (380, 54)))
    # near arm: upper arm, forearm, two clawed fingers
    shapes.append(path([(404, 500, C), (430, 494), (446, 478, C), (464, 486),
                        (482, 494, C), (462, 478), (450, 466, C), (428, 476),
                        (410, 484, C)]))
    shapes.append(line((482, 494), (494, 496), (488, 486)))
    shapes.append(line((472, 488), (486, 482), (476, 476)))
    # far arm, mostly hidden
    shapes.append(path([(420, 520, C), (446, 516), (462, 504, C), (474, 512),
                        (488, 518, C)]))
    # eye with brow ridge, nostril
    shapes.append(circle(458, 700, 10, n=16))
    shapes.append(circle(462, 700, 4, n=8))
    shapes.append(path([(434, 714), (456, 722), (480, 716)]))
    shapes.append(ellipse(562, 684, 6, 3, 20, n=10))
    # teeth: upper ones hang from the upper jaw, lower ones stand up
    for x in range(478, 576, 14):
        y = 650 + (x - 466) * 0.105
        shapes.append(line((x - 5, y - 1), (x, y - 13), (x + 5, y)))
    for x in range(480, 560, 14):
        y = 640 - (x - 466) * 0.24
        shapes.append(line((x - 5, y + 1), (x + 1, y + 11), (x + 5, y - 1)))
    # cheek and jaw muscle, thigh, belly lines
    shapes.append(path([(410, 700), (418, 660), (440, 628)]))
    shapes.append(path([(232, 480), (290, 468), (346, 426), (384, 360),
                        (392, 300)]))
    shapes.append(path([(298, 254), (330, 256), (362, 244)]))
    for k in range(4):
        y = 440 + 30 * k
        shapes.append(path([(384 + 6 * k, y), (372 + 6 * k, y + 6),
                            (360 + 6 * k, y + 16)]))
    # stripes across the back and tail
    for (x0, y0), (x1, y1) in (((300, 520), (318, 500)), ((262, 466), (282, 446)),
                               ((218, 410), (236, 384)), ((172, 346), (192, 324)),
                               ((128, 280), (146, 256)), ((86, 204), (104, 186))):
        shapes.append(path([(x0, y0), ((x0 + x1) / 2 + 4, (y0 + y1) / 2 + 4),
                            (x1, y1)]))
    # ground
    shapes.append(line((150, 44), (520, 44)))
    return shapes


REX_HEADER = [
    "Tyrannosaurus: a T. rex standing, big toothy head, tiny arms",
] + CREDIT


# ---------------------------------------------------------------------------
# Dragon: on four legs facing right, bat wings raised, S-shaped neck with a
# horned head, spines along neck, back and tail, tail curled with a spade.

def scallop(a, b, toward, depth=0.22, n=16):
    """A membrane edge from a to b that sags toward the point toward: a
    quadratic Bezier whose middle lies depth of the way from the chord's
    midpoint to toward."""
    mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
    cx = mx + (toward[0] - mx) * depth * 2
    cy = my + (toward[1] - my) * depth * 2
    out = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        out.append((u * u * a[0] + 2 * u * t * cx + t * t * b[0],
                    u * u * a[1] + 2 * u * t * cy + t * t * b[1]))
    return out


def wing(arm, wrist, tips, root, bend=6):
    """A bat wing: the arm outline, one curved finger to each tip, and the
    membrane sagging between the fingers and from the last one to root."""
    shapes = [path(arm)]
    for t in tips:
        dx, dy = t[0] - wrist[0], t[1] - wrist[1]
        length = (dx * dx + dy * dy) ** 0.5
        mid = ((wrist[0] + t[0]) / 2 - dy / length * bend,
               (wrist[1] + t[1]) / 2 + dx / length * bend)
        shapes.append(path([wrist, mid, t]))
    for a, b in zip(tips, tips[1:]):
        shapes.append(scallop(a, b, wrist))
    shapes.append(scallop(tips[-1], root, wrist, depth=0.12))
    return shapes


def dragon():
    shapes = []
    neck_back = [(478, 592), (460, 566), (440, 530), (424, 490), (414, 450),
                 (408, 410), (395, 380)]
    back = [(395, 380), (360, 372), (310, 370), (260, 360), (220, 340)]
    tail_top = [(220, 340), (180, 318), (130, 280), (86, 234), (56, 184),
                (48, 136), (64, 100), (100, 82)]
    body = (
        # snout, then over the head
        [(582, 552, C), (576, 570), (552, 590), (520, 602), (494, 602)]
        + neck_back + back[1:] + tail_top[1:] + [(132, 74, C)]
        + [
            # underside of the tail curl, back to the rump
            (100, 96), (78, 114), (70, 140), (78, 178), (104, 218),
            (140, 254), (176, 280), (196, 290),
            # near hind leg: thigh, hock, foot
            (180, 258), (182, 220), (198, 190), (214, 160), (208, 128),
            (210, 96), (218, 66, C), (296, 60, C), (284, 74), (262, 84),
            (256, 110), (266, 140), (282, 174), (290, 194),
            # belly
            (310, 190), (350, 186), (378, 192),
            # near front leg
            (376, 160), (370, 122), (372, 92), (370, 66, C), (446, 60, C),
            (432, 74), (410, 84), (408, 112), (414, 150), (424, 200),
            # chest, throat, jaw
            (436, 250), (446, 300), (458, 350), (470, 400), (484, 450),
            (496, 500), (508, 528), (532, 540), (582, 552, C),
        ])
    shapes.append(path(body, closed=True))
    # spade at the tip of the tail
    shapes.append(path([(132, 74, C), (138, 98, C), (162, 88), (182, 68, C),
                        (158, 58), (126, 50, C), (132, 74, C)]))
    # far legs
    shapes.append(path([(288, 194, C), (292, 150), (296, 110), (292, 70, C),
                        (352, 66, C), (340, 78), (320, 86), (322, 130),
                        (326, 170), (330, 188, C)]))
    shapes.append(path([(342, 188, C), (344, 140), (342, 100), (340, 70, C),
                        (368, 68, C)]))
    # claws
    for x, y in ((296, 60), (280, 62), (264, 64), (446, 60), (430, 62),
                 (414, 64), (352, 66), (338, 68)):
        shapes.append(line((x - 4, y), (x + 8, y - 6), (x + 2, y + 4)))
    # horns, eye, nostril, mouth, teeth
    shapes.append(path([(496, 602, C), (478, 628), (454, 650), (430, 660, C),
                        (452, 638), (468, 612), (480, 594, C)]))
    shapes.append(path([(516, 602, C), (504, 630), (490, 652), (474, 666, C),
                        (494, 636), (502, 604, C)]))
    shapes.append(ellipse(526, 580, 10, 6, -10, n=14))
    shapes.append(circle(528, 580, 3, n=6))
    shapes.append(path([(512, 592), (530, 596), (550, 588)]))
    shapes.append(ellipse(568, 566, 4, 2.5, 20, n=8))
    shapes.append(path([(582, 552), (556, 556), (528, 560), (510, 568)]))
    for x in range(532, 578, 12):
        y = 560 - (x - 528) * 0.08
        shapes.append(line((x - 4, y), (x, y - 9), (x + 4, y - 1)))
    # spines: neck, back, tail
    for pl in spines([(488, 600)] + neck_back[1:] + back[1:] + tail_top[1:-2],
                     spacing=40, width=26, height=30, side=-1, taper=0.6):
        shapes.append(pl)
    # belly plates under the neck and body
    for k in range(7):
        t = k / 6.0
        x = 446 + (496 - 446) * t
        y = 300 + (500 - 300) * t
        shapes.append(path([(x - 1, y), (x - 14, y + 6), (x - 24, y + 16)]))
    # thigh and shoulder muscles
    shapes.append(path([(212, 330), (236, 290), (264, 240), (276, 196)]))
    shapes.append(path([(396, 370), (414, 320), (420, 260), (414, 208)]))
    # far wing first, then the near wing over it
    shapes.extend(wing(
        [(366, 380, C), (364, 500), (328, 638, C), (312, 628, C),
         (348, 500), (350, 378, C)],
        (320, 634), [(240, 772), (332, 774), (402, 700)], (386, 430)))
    shapes.extend(wing(
        [(336, 376, C), (262, 520), (198, 646, C), (182, 630, C),
         (246, 512), (306, 372, C)],
        (190, 638), [(110, 772), (26, 690), (20, 548), (70, 420)],
        (230, 350)))
    shapes.append(line((196, 646), (206, 668), (192, 660)))
    return shapes


DRAGON_HEADER = [
    "Dragon: a winged dragon on four legs, horned head, spiny back and tail",
] + CREDIT


# ---------------------------------------------------------------------------

PICTURES = (
    ("bronto.grs", BRONTO_HEADER, bronto),
    ("rex.grs", REX_HEADER, rex),
    ("dragon.grs", DRAGON_HEADER, dragon),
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
