#!/usr/bin/env python3
"""render.py - draws GRS pictures to PNG files the way the viewer stretches
them: the extent fills the image, no aspect correction.

Needs Pillow (Debian: apt-get install python3-pil, then run with
/usr/bin/python3).

    /usr/bin/python3 render.py OUTDIR ../../pictures/*.grs

For each picture writes NAME-main.png (375 x 500, the start window's main
view) and NAME-thumb.png (125 x 125, a thumbnail), plus sheet.png with
all of them side by side.
"""
import os
import sys

from PIL import Image, ImageDraw

from grs import read_grs

SIZES = (("main", 375, 500), ("thumb", 125, 125))


def render(path, w, h):
    _, (left, top, right, bottom), polylines, _ = read_grs(path)
    img = Image.new("RGB", (w, h), "white")
    d = ImageDraw.Draw(img)

    def px(p):
        x = (p[0] - left) / (right - left) * w
        y = (top - p[1]) / (top - bottom) * h
        return (x, y)

    for pl in polylines:
        if len(pl) >= 2:
            d.line([px(p) for p in pl], fill="black", width=1)
    return img


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    outdir = argv[1]
    os.makedirs(outdir, exist_ok=True)
    images = []
    for path in argv[2:]:
        name = os.path.splitext(os.path.basename(path))[0]
        row = []
        for tag, w, h in SIZES:
            img = render(path, w, h)
            img.save(os.path.join(outdir, "%s-%s.png" % (name, tag)))
            row.append(img)
        images.append(row)
    sheet = Image.new("RGB", (len(images) * 390, 650), (200, 200, 200))
    for i, (main_img, thumb) in enumerate(images):
        sheet.paste(main_img, (i * 390 + 5, 5))
        sheet.paste(thumb, (i * 390 + 5, 515))
    sheet.save(os.path.join(outdir, "sheet.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
