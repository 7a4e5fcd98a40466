"""curves.py - the little drawing kit behind animals.py.

Shapes are drawn in design units: a 600 x 800 sheet, x to the right and y
upwards, which maps onto the world extent 1..7 x 1..9 (world = 1 + d/100).
The sheet has the 3:4 proportions of the viewer's main view, so a shape
drawn round here looks round there.

A path is a list of control points (x, y). A point written (x, y, C) is a
corner: the curve passes through it with a kink instead of a smooth turn.
Between corners the path is a centripetal Catmull-Rom spline through the
control points, sampled about every STEP design units.
"""
import math

C = "corner"
STEP = 4.0

SHEET_W = 600.0
SHEET_H = 800.0


def _cr_segment(p0, p1, p2, p3, n):
    """n points on the centripetal Catmull-Rom segment p1 -> p2 (p1 left
    out, p2 included)."""
    def knot(t, a, b):
        d = math.hypot(b[0] - a[0], b[1] - a[1])
        return t + max(d, 1e-6) ** 0.5

    t0 = 0.0
    t1 = knot(t0, p0, p1)
    t2 = knot(t1, p1, p2)
    t3 = knot(t2, p2, p3)
    out = []
    for i in range(1, n + 1):
        t = t1 + (t2 - t1) * i / n

        def lerp(a, b, ta, tb):
            if tb == ta:
                return a
            u = (t - ta) / (tb - ta)
            return (a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u)

        a1 = lerp(p0, p1, t0, t1)
        a2 = lerp(p1, p2, t1, t2)
        a3 = lerp(p2, p3, t2, t3)
        b1 = lerp(a1, a2, t0, t2)
        b2 = lerp(a2, a3, t1, t3)
        out.append(lerp(b1, b2, t1, t2))
    return out


def _smooth_open(pts, step):
    """Spline through pts (no corners inside), end tangents by reflection."""
    if len(pts) < 2:
        return list(pts)
    if len(pts) == 2:
        (x0, y0), (x1, y1) = pts
        n = max(1, int(math.hypot(x1 - x0, y1 - y0) / step))
        return [pts[0]] + [(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n)
                           for i in range(1, n + 1)]
    ext = ([(2 * pts[0][0] - pts[1][0], 2 * pts[0][1] - pts[1][1])] + pts
           + [(2 * pts[-1][0] - pts[-2][0], 2 * pts[-1][1] - pts[-2][1])])
    out = [pts[0]]
    for i in range(1, len(ext) - 2):
        p1, p2 = ext[i], ext[i + 1]
        n = max(1, int(math.hypot(p2[0] - p1[0], p2[1] - p1[1]) / step))
        out.extend(_cr_segment(ext[i - 1], p1, p2, ext[i + 2], n))
    return out


def _smooth_closed(pts, step):
    out = [pts[0]]
    k = len(pts)
    for i in range(k):
        p0, p1, p2, p3 = (pts[(i - 1) % k], pts[i], pts[(i + 1) % k],
                          pts[(i + 2) % k])
        n = max(1, int(math.hypot(p2[0] - p1[0], p2[1] - p1[1]) / step))
        out.extend(_cr_segment(p0, p1, p2, p3, n))
    return out


def path(points, closed=False, step=STEP):
    """Sample a path of control points; see the module comment."""
    pts = [(p[0], p[1]) for p in points]
    corner = [len(p) > 2 and p[2] == C for p in points]
    if closed:
        if not any(corner):
            return _smooth_closed(pts, step)
        first = corner.index(True)
        pts = pts[first:] + pts[:first] + [pts[first]]
        corner = corner[first:] + corner[:first] + [True]
    else:
        corner[0] = corner[-1] = True
    out = []
    start = 0
    for i in range(1, len(pts)):
        if corner[i]:
            piece = _smooth_open(pts[start:i + 1], step)
            out.extend(piece if not out else piece[1:])
            start = i
    return out


def line(*points, step=STEP):
    """Straight segments through the points (every point a corner)."""
    return path([(p[0], p[1], C) for p in points], step=step)


def ellipse(cx, cy, rx, ry, angle=0.0, n=None):
    """A closed ellipse; angle in degrees."""
    if n is None:
        n = max(8, int(2 * math.pi * max(rx, ry) / STEP))
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    out = []
    for i in range(n + 1):
        t = 2 * math.pi * i / n
        x, y = rx * math.cos(t), ry * math.sin(t)
        out.append((cx + x * ca - y * sa, cy + x * sa + y * ca))
    return out


def circle(cx, cy, r, n=None):
    return ellipse(cx, cy, r, r, 0.0, n)


def arc(cx, cy, r, a0, a1, n=None):
    """An arc of a circle from angle a0 to a1 (degrees)."""
    if n is None:
        n = max(3, int(abs(math.radians(a1 - a0)) * r / STEP))
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n)))
            for i in range(n + 1)]


def mirror_x(points, x0):
    return [(2 * x0 - p[0], p[1]) + tuple(p[2:]) for p in points]


def shift(points, dx, dy):
    return [(p[0] + dx, p[1] + dy) + tuple(p[2:]) for p in points]


def to_world(polyline):
    """Design units -> world units, 4 decimals, repeated points dropped."""
    out = []
    for x, y in polyline:
        p = (round(1.0 + x / 100.0, 4), round(1.0 + y / 100.0, 4))
        if not out or p != out[-1]:
            out.append(p)
    return out


def split(polyline, limit=1000):
    """Cut a long polyline into pieces of at most limit points that share
    their join points."""
    if len(polyline) <= limit:
        return [polyline]
    return [polyline[s:s + limit]
            for s in range(0, len(polyline) - 1, limit - 1)]


def fmt(v):
    s = "%.4f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def write_grs(filename, header_lines, polylines):
    """Write the picture in world units over the extent 1 9 7 1."""
    world = []
    for pl in polylines:
        w = to_world(pl)
        if len(w) >= 2:
            world.extend(split(w))
    total = sum(len(p) for p in world)
    lines = list(header_lines)
    lines.append("%d polylines, %d points." % (len(world), total))
    lines.append("*")
    lines.append("1 9 7 1")
    lines.append(str(len(world)))
    for pl in world:
        lines.append(str(len(pl)))
        for k in range(0, len(pl), 4):
            lines.append("  ".join("%s %s" % (fmt(x), fmt(y))
                                   for x, y in pl[k:k + 4]))
    with open(filename, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return len(world), total


def spines(points, spacing, width, height, side=1.0, taper=0.0):
    """A zig-zag of triangular spines standing on the curve through the
    control points: one every spacing units, each width wide at its foot
    and height tall, on the left of the direction of travel (side=1) or on
    its right (side=-1). taper shrinks the spines along the curve (0: all
    the same, 0.6: the last is 40% of the first). Returns a list of
    polylines, one per spine."""
    curve = path(points, step=1.0)
    acc = [0.0]
    for (x0, y0), (x1, y1) in zip(curve, curve[1:]):
        acc.append(acc[-1] + math.hypot(x1 - x0, y1 - y0))
    total = acc[-1]

    def at(s):
        s = max(0.0, min(total, s))
        lo, hi = 0, len(acc) - 1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if acc[mid] <= s:
                lo = mid
            else:
                hi = mid
        seg = acc[hi] - acc[lo] or 1.0
        u = (s - acc[lo]) / seg
        (x0, y0), (x1, y1) = curve[lo], curve[hi]
        tx, ty = (x1 - x0) / seg, (y1 - y0) / seg
        return (x0 + (x1 - x0) * u, y0 + (y1 - y0) * u), (-ty * side, tx * side)

    out = []
    s = spacing / 2.0
    while s + width <= total:
        k = 1.0 - taper * s / total
        a, _ = at(s)
        m, n = at(s + width * k / 2)
        b, _ = at(s + width * k)
        tip = (m[0] + n[0] * height * k, m[1] + n[1] * height * k)
        out.append([a, tip, b])
        s += spacing * k
    return out
