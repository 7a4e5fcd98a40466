// The outlines an SVG reading recorded, as the picture takes them: their
// box, and polylines with every curve cut into chords within a tolerance.
#include "convert/svg/svg_source.h"

#include <algorithm>
#include <cmath>

SvgMatrix svgTimes(const SvgMatrix& m, const SvgMatrix& n)
{
    return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b, m.a * n.c + m.c * n.d,
            m.b * n.c + m.d * n.d, m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

void svgApply(const SvgMatrix& m, double x, double y, double* outX, double* outY)
{
    *outX = m.a * x + m.c * y + m.e;
    *outY = m.b * x + m.d * y + m.f;
}

namespace {

// The most one curve is cut into, whatever the tolerance: a bound on the
// work a hostile file can ask for.
constexpr int maxPiecesPerCurve = 1000;

// The current point of a path's commands, and the start of the subpath it
// is in. Each command starts at the current point.
struct Pen {
    double x = 0, y = 0;
    double startX = 0, startY = 0;
};

// Moves the pen over one command: to the command's end point, or back to the
// subpath's start after a close.
void advance(Pen* pen, const SvgCommand& command)
{
    const double* v = command.v;
    switch (command.kind) {
    case SvgCommand::moveTo:
        pen->x = pen->startX = v[0];
        pen->y = pen->startY = v[1];
        break;
    case SvgCommand::lineTo:
        pen->x = v[0];
        pen->y = v[1];
        break;
    case SvgCommand::cubicTo:
        pen->x = v[4];
        pen->y = v[5];
        break;
    case SvgCommand::arcTo:
        pen->x = v[5];
        pen->y = v[6];
        break;
    case SvgCommand::close:
        pen->x = pen->startX;
        pen->y = pen->startY;
        break;
    }
}

const SvgMatrix& matrixOf(const SvgDrawing& drawing, std::size_t i)
{
    return drawing.matrices[drawing.elements[i].matrix];
}

}  // namespace

SvgSteps svgSteps(const SvgDrawing& drawing, std::size_t i)
{
    const SvgElement& element = drawing.elements[i];
    std::size_t end = i + 1 < drawing.elements.size() ? drawing.elements[i + 1].command : drawing.kinds.size();
    return {drawing.kinds.data(), drawing.values.data(), element.command, end, element.value};
}

bool nextSvgStep(SvgSteps* steps, SvgCommand* command)
{
    if (steps->command >= steps->end)
        return false;
    command->kind = SvgCommand::Kind(steps->kinds[steps->command++]);
    int count = svgCommandValues[command->kind];
    const double* values = steps->values + steps->value;
    std::copy(values, values + count, command->v);
    std::fill(command->v + count, command->v + 7, 0.0);
    steps->value += count;
    return true;
}

namespace {

// An SVG arc in centre form: centre, radii (corrected to reach the end),
// rotation and the angles it sweeps, all in the element's user space.
struct Arc {
    double cx, cy, rx, ry, cosPhi, sinPhi, start, sweep;
};

// The endpoint to centre conversion of the SVG arc. False when the arc is a
// straight line (a zero radius) or nothing (the end is the start).
bool arcCentre(double x0, double y0, const SvgCommand& command, Arc* arc)
{
    double rx = std::fabs(command.v[0]), ry = std::fabs(command.v[1]);
    double x = command.v[5], y = command.v[6];
    if (x0 == x && y0 == y)
        return false;
    if (rx == 0 || ry == 0)
        return false;
    double phi = command.v[2] * M_PI / 180;
    double c = std::cos(phi), s = std::sin(phi);
    double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
    double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double factor = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
    if ((command.v[3] != 0) == (command.v[4] != 0))
        factor = -factor;
    double cx1 = factor * rx * y1 / ry, cy1 = -factor * ry * x1 / rx;
    arc->cx = c * cx1 - s * cy1 + (x0 + x) / 2;
    arc->cy = s * cx1 + c * cy1 + (y0 + y) / 2;
    arc->rx = rx;
    arc->ry = ry;
    arc->cosPhi = c;
    arc->sinPhi = s;
    arc->start = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    double end = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
    double sweep = end - arc->start;
    if (command.v[4] != 0 && sweep < 0)
        sweep += 2 * M_PI;
    else if (command.v[4] == 0 && sweep > 0)
        sweep -= 2 * M_PI;
    arc->sweep = sweep;
    return std::isfinite(arc->cx) && std::isfinite(arc->cy) && std::isfinite(sweep);
}

void arcPoint(const Arc& arc, double angle, double* x, double* y)
{
    double ex = arc.rx * std::cos(angle), ey = arc.ry * std::sin(angle);
    *x = arc.cx + arc.cosPhi * ex - arc.sinPhi * ey;
    *y = arc.cy + arc.sinPhi * ex + arc.cosPhi * ey;
}

// How far the matrix stretches a length at most (its Frobenius norm, which
// bounds the largest singular value).
double stretch(const SvgMatrix& m)
{
    return std::sqrt(m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d);
}

int piecesFor(double deviation, double tolerance)
{
    if (!(deviation > 0) || !(tolerance > 0))
        return 1;
    double pieces = std::ceil(std::sqrt(deviation / tolerance));
    if (!(pieces < maxPiecesPerCurve))
        return maxPiecesPerCurve;
    return std::max(1, int(pieces));
}

struct Outline {
    Polylines* lines;
    bool filled;               // an open subpath gets the closing edge of its fill
    std::vector<double> x, y;  // the subpath in progress, in picture space

    void point(const SvgMatrix& m, double px, double py)
    {
        double tx, ty;
        svgApply(m, px, py, &tx, &ty);
        if (!std::isfinite(tx) || !std::isfinite(ty))
            return;
        x.push_back(tx);
        y.push_back(ty);
    }
    // Ends the subpath; closed says that a close command ended it.
    void end(bool closed = false)
    {
        if (filled && !closed && x.size() >= 3 && (x.front() != x.back() || y.front() != y.back())) {
            x.push_back(x.front());
            y.push_back(y.front());
        }
        if (x.size() >= 2)
            addPolyline(lines, x.data(), y.data(), x.size());
        x.clear();
        y.clear();
    }
};

}  // namespace

void flattenSvgElement(const SvgDrawing& drawing, std::size_t i, double tolerance, Polylines* lines)
{
    flattenSvgSteps(matrixOf(drawing, i), svgSteps(drawing, i), drawing.elements[i].filled, tolerance, lines);
}

void flattenSvgSteps(const SvgMatrix& m, SvgSteps steps, bool filled, double tolerance, Polylines* lines)
{
    double scale = stretch(m);
    Outline outline = {lines, filled, {}, {}};
    Pen pen;
    SvgCommand command;
    while (nextSvgStep(&steps, &command)) {
        double x = pen.x, y = pen.y;  // where the command starts
        advance(&pen, command);
        switch (command.kind) {
        case SvgCommand::moveTo:
            outline.end();
            outline.point(m, pen.x, pen.y);
            break;
        case SvgCommand::lineTo:
            outline.point(m, pen.x, pen.y);
            break;
        case SvgCommand::cubicTo: {
            const double* v = command.v;
            // The chords of n equal steps stay within M / (8 n²) of the
            // curve, M bounding its second derivative.
            double ax = x - 2 * v[0] + v[2], ay = y - 2 * v[1] + v[3];
            double bx = v[0] - 2 * v[2] + v[4], by = v[1] - 2 * v[3] + v[5];
            double bend = 6 * std::max(std::hypot(ax, ay), std::hypot(bx, by)) * scale;
            int pieces = piecesFor(bend / 8, tolerance);
            for (int i = 1; i <= pieces; i++) {
                double t = double(i) / pieces, u = 1 - t;
                double px = u * u * u * x + 3 * u * u * t * v[0] + 3 * u * t * t * v[2] + t * t * t * v[4];
                double py = u * u * u * y + 3 * u * u * t * v[1] + 3 * u * t * t * v[3] + t * t * t * v[5];
                outline.point(m, px, py);
            }
            break;
        }
        case SvgCommand::arcTo: {
            Arc arc;
            if (arcCentre(x, y, command, &arc)) {
                // A chord of angle a on radius r stays within r a² / 8.
                double radius = std::max(arc.rx, arc.ry) * scale;
                int pieces = piecesFor(radius * arc.sweep * arc.sweep / 8, tolerance);
                for (int i = 1; i < pieces; i++) {
                    double px, py;
                    arcPoint(arc, arc.start + arc.sweep * i / pieces, &px, &py);
                    outline.point(m, px, py);
                }
            }
            outline.point(m, pen.x, pen.y);
            break;
        }
        case SvgCommand::close:
            if (!outline.x.empty() && (x != pen.x || y != pen.y))
                outline.point(m, pen.x, pen.y);
            outline.end(true);
            // A drawing command after a close starts at the subpath's start.
            outline.point(m, pen.x, pen.y);
            break;
        }
    }
    outline.end();
}

Box svgBounds(const SvgDrawing& drawing)
{
    Box box = emptyBox();
    for (std::size_t i = 0; i < drawing.elements.size(); i++) {
        const SvgMatrix& m = matrixOf(drawing, i);
        auto grow = [&](double px, double py) {
            double tx, ty;
            svgApply(m, px, py, &tx, &ty);
            if (std::isfinite(tx) && std::isfinite(ty))
                growBox(&box, tx, ty);
        };
        Pen pen;
        SvgSteps steps = svgSteps(drawing, i);
        SvgCommand command;
        while (nextSvgStep(&steps, &command)) {
            if (command.kind == SvgCommand::cubicTo) {
                grow(command.v[0], command.v[1]);
                grow(command.v[2], command.v[3]);
            } else if (command.kind == SvgCommand::arcTo) {
                Arc arc;
                if (arcCentre(pen.x, pen.y, command, &arc)) {
                    double r = std::max(arc.rx, arc.ry);
                    grow(arc.cx - r, arc.cy - r);
                    grow(arc.cx + r, arc.cy + r);
                    grow(arc.cx - r, arc.cy + r);
                    grow(arc.cx + r, arc.cy - r);
                }
            }
            advance(&pen, command);
            grow(pen.x, pen.y);
        }
    }
    return box;
}

void flattenSvg(const SvgDrawing& drawing, double tolerance, std::vector<Polylines>* elements)
{
    SvgFlattening flattening = startSvgFlattening(drawing, tolerance);
    for (std::size_t i = 0; i < drawing.elements.size(); i++) {
        Polylines lines;
        flattenClippedSvgElement(&flattening, i, &lines);
        if (!lines.ends.empty())
            elements->push_back(std::move(lines));
    }
}
