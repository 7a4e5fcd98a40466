"""Pixels of two renderings compared within a pixel: Mesa's and SwiftShader's
rasterisers may set a line's pixel one place apart, so each pixel of a kind
(red, dark, grey) in one image must have a pixel of that kind within one
pixel, across or diagonally, in the other. Reads PNGs through ImageMagick's
convert."""

import subprocess
from dataclasses import dataclass


@dataclass
class Image:
    width: int
    height: int
    rgb: bytes


def load(path):
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True,
                         timeout=30).stdout
    # P6, width, height, maximum value, each after white space or comment
    # lines (convert keeps an X window's name as one), the last followed by
    # one white space.
    fields = []
    at = 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace() or ppm[at:at + 1] == b"#":
            if ppm[at:at + 1] == b"#":
                at = ppm.index(b"\n", at)
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        fields.append(ppm[start:at])
    at += 1
    width, height = int(fields[1]), int(fields[2])
    return Image(width, height, ppm[at:at + 3 * width * height])


def kind_of(r, g, b):
    if r > 200 and g < 80 and b < 80:
        return "red"
    if r < 80 and g < 80 and b < 80:
        return "dark"
    if 100 <= r <= 160 and abs(r - g) < 16 and abs(r - b) < 16:
        return "grey"
    return None


def _where(image, kind, box):
    x0, y0, x1, y1 = box or (0, 0, image.width, image.height)
    found = set()
    data = image.rgb
    for y in range(y0, y1):
        row = 3 * y * image.width
        for x in range(x0, x1):
            i = row + 3 * x
            if kind_of(data[i], data[i + 1], data[i + 2]) == kind:
                found.add((x, y))
    return found


def count(image, kind, box=None):
    """Pixels of the kind in box (left, top, right, bottom; right and
    bottom excluded)."""
    return len(_where(image, kind, box))


def misses(image, other, kind, box=None):
    """The pixels of the kind in image, in box, with none of that kind
    within one pixel in other (looked for a pixel beyond box too)."""
    theirs = _where(other, kind, None)
    return sorted((x, y) for x, y in _where(image, kind, box)
                  if not any((x + dx, y + dy) in theirs for dx in (-1, 0, 1) for dy in (-1, 0, 1)))
