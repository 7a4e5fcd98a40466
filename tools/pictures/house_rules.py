#!/usr/bin/env python3
"""house_rules.py - the bundled pictures' own rules, beyond the format.

    python3 house_rules.py GRS ../../pictures/*.grs

GRS is the grs command (../../build/dev/cli/grs as the dev preset builds
it), through which the pictures are read as the viewer reads them.

`grs check --strict` decides what the viewer does with a picture (the
format, its limits, vertices outside the extent or that cannot be picked);
this script holds the rules the bundled pictures keep on top of that, so
that they look right in the viewer:
  - the comment header says what the picture is (at least one comment
    line); plain ASCII with LF line ends;
  - no coordinate has more than 4 decimals or an exponent;
  - the extent has the main view's proportions, 3:4, so nothing is
    stretched, and stays clear of the marker square (0.3..0.4)^2, where the
    viewer draws its marker segment;
  - every vertex lies inside the extent with a 2% margin from every edge;
  - a few hundred to a few thousand points in all.
Standard library only. Prints every problem found and exits 1 if there was any.
"""
import sys

import grs_command

MIN_TOTAL_POINTS = 200
MAX_TOTAL_POINTS = 6000
MAX_DECIMALS = 4
MARGIN = 0.02                # fraction of width / height
MARKER = (0.3, 0.4)          # the viewer's marker segment spans this square


def decimals(tok):
    if "e" in tok.lower():
        return 99  # no exponents in our pictures
    if "." not in tok:
        return 0
    return len(tok.split(".")[1])


def body_tokens(text):
    """The words after the header's end line, or None without one."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        if line.startswith("*"):
            return "\n".join(lines[i + 1:]).split()
    return None


def check(grs, path):
    problems = []

    def bad(msg):
        problems.append("%s: %s" % (path, msg))

    try:
        with open(path, "rb") as f:
            raw = f.read()
        held = grs_command.info(grs, path)
        polylines = grs_command.polylines(grs, path)
    except (grs_command.PictureError, OSError) as e:
        bad(str(e))
        return problems
    try:
        text = raw.decode("ascii")
    except UnicodeDecodeError as e:
        bad("not plain ASCII: %s" % e)
        return problems
    if "\r" in text:
        bad("carriage return found; use LF line ends")
    tokens = body_tokens(text)
    if tokens is None or held["stops"] is not None or held["extent"] is None:
        bad("the viewer does not read it whole; see grs check")
        return problems

    if held["header"]["lines"] < 2:
        bad("comment header is empty; say what the picture is")
    for tok in tokens[4:]:
        if decimals(tok) > MAX_DECIMALS:
            bad("number %r has more than %d decimals" % (tok, MAX_DECIMALS))
            break

    extent = held["extent"]
    left, top, right, bottom = extent["left"], extent["top"], extent["right"], extent["bottom"]
    width, height = right - left, top - bottom
    if not (width > 0 and height > 0):
        bad("extent %g %g %g %g must have left < right and bottom < top" % (left, top, right, bottom))
        return problems
    if abs(width / height - 0.75) > 0.01:
        bad("extent is %g x %g, not 3:4" % (width, height))
    lo, hi = MARKER
    if left < hi and right > lo and bottom < hi and top > lo:
        bad("extent overlaps the marker square (0.3..0.4, 0.3..0.4)")

    total = held["points"]
    if not MIN_TOTAL_POINTS <= total <= MAX_TOTAL_POINTS:
        bad("%d points in all; want %d..%d" % (total, MIN_TOTAL_POINTS, MAX_TOTAL_POINTS))

    mx, my = MARGIN * width, MARGIN * height
    for n, pl in enumerate(polylines, 1):
        for k, (x, y) in enumerate(pl, 1):
            if not (left + mx <= x <= right - mx and bottom + my <= y <= top - my):
                bad("point %d (%g, %g) of polyline %d is within 2%% of the extent's edge or beyond it"
                    % (k, x, y, n))
    return problems


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    failed = False
    for path in argv[2:]:
        problems = check(argv[1], path)
        for p in problems[:50]:
            print(p)
        if len(problems) > 50:
            print("%s: ... %d more problems" % (path, len(problems) - 50))
        print("%s: %s" % (path, "FAILED" if problems else "ok"))
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
