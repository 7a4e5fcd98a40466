"""grs.py - a small reader for GRS picture files, shared by house_rules.py and
render.py.

A GRS file is a comment header (lines whose first character is not "*"),
a line starting with "*", then whitespace-separated numbers: the world
extent (left top right bottom), the polyline count, and per polyline a
point count followed by that many x y pairs.
"""


class GrsError(Exception):
    pass


def read_grs(path):
    """Return (header_lines, (left, top, right, bottom), polylines, tokens).

    polylines is a list of lists of (x, y) floats; tokens are the
    whitespace-separated words after the header. Raises GrsError on a file
    that does not follow the format or the bundled pictures' stricter rules
    (plain ASCII, LF line ends, nothing after the last polyline).
    """
    with open(path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("ascii")
    except UnicodeDecodeError as e:
        raise GrsError("not plain ASCII: %s" % e)
    if "\r" in text:
        raise GrsError("carriage return found; use LF line ends")
    lines = text.split("\n")
    header = []
    end = None
    for i, line in enumerate(lines):
        header.append(line)
        if line.startswith("*"):
            end = i
            break
    if end is None:
        raise GrsError("no header end line (a line starting with '*')")
    body = "\n".join(lines[end + 1:]).split()
    pos = [0]

    def take(kind, what):
        if pos[0] >= len(body):
            raise GrsError("file ends while reading %s" % what)
        tok = body[pos[0]]
        pos[0] += 1
        try:
            return kind(tok)
        except ValueError:
            raise GrsError("bad %s %r (token %d)" % (what, tok, pos[0]))

    extent = tuple(take(float, name)
                   for name in ("left", "top", "right", "bottom"))
    count = take(int, "polyline count")
    polylines = []
    for n in range(count):
        npts = take(int, "point count of polyline %d" % n)
        pts = []
        for k in range(npts):
            x = take(float, "x of point %d of polyline %d" % (k, n))
            y = take(float, "y of point %d of polyline %d" % (k, n))
            pts.append((x, y))
        polylines.append(pts)
    rest = body[pos[0]:]
    if rest:
        raise GrsError("%d unread tokens after the last polyline" % len(rest))
    return header, extent, polylines, body
