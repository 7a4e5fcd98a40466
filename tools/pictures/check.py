#!/usr/bin/env python3
"""check.py - checks the bundled GRS pictures.

    python3 check.py ../../pictures/*.grs

Standard library only. For each file it checks:
  - the comment header: at least one comment line, every header line
    (the closing "*" line included) under 79 characters, LF line ends;
  - the numbers: counts agree, every polyline has 2..1000 points, the
    picture has a few hundred to a few thousand points in all, and no
    coordinate has more than 4 decimals;
  - the extent: left < right, bottom < top, proportions 3:4, at most
    6.75 wide and 9 tall, and clear of the marker square (0.3..0.4)^2;
  - the vertices: each lies inside the extent with a 2% margin from every
    edge (so none is near the no-pick position (left - 1, bottom - 1)),
    and each can be picked in the 500 x 500 start window: some whole pixel
    column 125..499 and row 0..499 maps to a world position within 0.01
    of it in both x and y.
Prints every problem found and exits 1 if there was any.
"""
import struct
import sys

from grs import GrsError, read_grs

# The start window: 500 x 500, thumbnail column 125 wide, main view right
# of it. These follow the viewer's pick mapping.
WIN_W = 500
WIN_H = 500
Q = WIN_H / 4.0
PICK_TOL = 0.01

MAX_POINTS_PER_LINE = 1000
MIN_TOTAL_POINTS = 200
MAX_TOTAL_POINTS = 6000
MAX_HEADER_LEN = 78          # characters before the line feed
MAX_WIDTH = 6.75
MAX_HEIGHT = 9.0
MARGIN = 0.02                # fraction of width / height
MARKER = (0.3, 0.4)          # the viewer's marker segment spans this square


def f32(v):
    """Round a double to the nearest float32 and back."""
    return struct.unpack("f", struct.pack("f", v))[0]


def pick_x(px, left, right):
    return f32(left + ((px - Q) / (WIN_W - Q)) * (right - left))


def pick_y(py, top, bottom):
    return f32(top - (py / float(WIN_H)) * (top - bottom))


def pickable(v, lo, hi, ideal, mapping):
    """Is there a whole pixel in lo..hi whose mapped world value lies
    within PICK_TOL of v? ideal is the (fractional) pixel that maps to v."""
    centre = int(round(ideal))
    for p in range(centre - 3, centre + 4):
        if lo <= p <= hi:
            w = mapping(p)
            if w - PICK_TOL <= v <= w + PICK_TOL:
                return True
    return False


def decimals(tok):
    mant = tok.lower().split("e")[0]
    if "e" in tok.lower():
        return 99  # no exponents in our pictures
    if "." not in mant:
        return 0
    return len(mant.split(".")[1])


def check(path):
    problems = []

    def bad(msg):
        problems.append("%s: %s" % (path, msg))

    try:
        header, extent, polylines, tokens = read_grs(path)
    except (GrsError, OSError) as e:
        bad(str(e))
        return problems

    if len(header) < 2:
        bad("comment header is empty; say what the picture is")
    for n, line in enumerate(header, 1):
        if len(line) > MAX_HEADER_LEN:
            bad("header line %d is %d characters long" % (n, len(line)))

    for tok in tokens[4:]:
        if decimals(tok) > 4:
            bad("number %r has more than 4 decimals" % tok)
            break

    left, top, right, bottom = (f32(v) for v in extent)
    width, height = right - left, top - bottom
    if not (width > 0 and height > 0):
        bad("extent %r must have left < right and bottom < top" % (extent,))
        return problems
    if width > MAX_WIDTH or height > MAX_HEIGHT:
        bad("extent %g x %g is too large to pick every vertex"
            % (width, height))
    if abs(width / height - 0.75) > 0.01:
        bad("extent is %g x %g, not 3:4" % (width, height))
    lo, hi = MARKER
    if left < hi and right > lo and bottom < hi and top > lo:
        bad("extent overlaps the marker square (0.3..0.4, 0.3..0.4)")

    total = sum(len(p) for p in polylines)
    if not MIN_TOTAL_POINTS <= total <= MAX_TOTAL_POINTS:
        bad("%d points in all; want %d..%d"
            % (total, MIN_TOTAL_POINTS, MAX_TOTAL_POINTS))

    mx, my = MARGIN * width, MARGIN * height
    for n, pl in enumerate(polylines):
        if len(pl) > MAX_POINTS_PER_LINE:
            bad("polyline %d has %d points (max %d)"
                % (n, len(pl), MAX_POINTS_PER_LINE))
        if len(pl) < 2:
            bad("polyline %d has %d point(s); nothing would be drawn"
                % (n, len(pl)))
        for k, (x, y) in enumerate(pl):
            x, y = f32(x), f32(y)
            where = "polyline %d point %d (%g, %g)" % (n, k, x, y)
            if not (left + mx <= x <= right - mx
                    and bottom + my <= y <= top - my):
                bad("%s is outside the extent or within 2%% of its edge"
                    % where)
            if abs(x - (left - 1)) <= 0.5 and abs(y - (bottom - 1)) <= 0.5:
                bad("%s is near the no-pick position" % where)
            ix = Q + (x - left) / width * (WIN_W - Q)
            iy = (top - y) / height * WIN_H
            if not pickable(x, int(Q), WIN_W - 1, ix,
                            lambda p: pick_x(p, left, right)):
                bad("%s: no pixel column picks its x" % where)
            if not pickable(y, 0, WIN_H - 1, iy,
                            lambda p: pick_y(p, top, bottom)):
                bad("%s: no pixel row picks its y" % where)
    return problems, len(polylines), total


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    failed = False
    for path in argv[1:]:
        result = check(path)
        if isinstance(result, list):
            problems, summary = result, ""
        else:
            problems, nlines, total = result
            summary = " (%d polylines, %d points)" % (nlines, total)
        for p in problems[:50]:
            print(p)
        if len(problems) > 50:
            print("%s: ... %d more problems" % (path, len(problems) - 50))
        print("%s: %s%s" % (path, "FAILED" if problems else "ok", summary))
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
