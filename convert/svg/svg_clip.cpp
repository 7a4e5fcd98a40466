// Clip regions of an SVG drawing through Boost.Geometry: each region made
// from the outlines of its shapes, flattened as the drawing is, combined
// by their fill rules, and the lines of the elements it clips cut exactly
// where they leave it.
#include "convert/svg/svg_area.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace bg = boost::geometry;

namespace {

typedef SvgPoint Point;
typedef SvgPolygon Polygon;
typedef SvgArea Area;
typedef SvgLine Line;
typedef SvgLines Lines;
typedef SvgEnvelope Envelope;

enum State { unmade, making, made };

struct Region {
    State state = unmade;
    bool everywhere = false;  // clips nothing: it could not be made
    Area area;
    Envelope envelope;
    bool rectangle = false;   // the area is one upright rectangle, its envelope
};

}  // namespace

struct SvgRegions {
    std::vector<Region> regions;  // one for each of the drawing's clips
};

namespace {

// The area under a fill of polylines, each closed, by the fill rule: under
// evenodd a point is covered by an odd number of rings; under nonzero the
// rings of one orientation add up and those of the other cut holes in
// them where they lie inside (a ring on its own still covers), which is
// what nonzero gives for outlines that do not cross themselves.
Area filledArea(const Polylines& lines, bool evenOdd)
{
    Area forward, backward, all;
    for (std::size_t piece = 0; piece < lines.ends.size(); piece++) {
        std::size_t begin = piece == 0 ? 0 : lines.ends[piece - 1], end = lines.ends[piece];
        if (end - begin < 3)
            continue;
        Polygon polygon;
        double twiceArea = 0;
        for (std::size_t j = begin; j < end; j++) {
            bg::append(polygon.outer(), Point(lines.x[j], lines.y[j]));
            std::size_t next = j + 1 < end ? j + 1 : begin;
            twiceArea += lines.x[j] * lines.y[next] - lines.x[next] * lines.y[j];
        }
        if (!(twiceArea != 0) || !std::isfinite(twiceArea))
            continue;
        bg::correct(polygon);
        Area& side = evenOdd ? all : twiceArea > 0 ? forward : backward;
        Area sum;
        if (evenOdd)
            bg::sym_difference(side, polygon, sum);
        else
            bg::union_(side, polygon, sum);
        side = std::move(sum);
    }
    if (evenOdd)
        return all;
    if (backward.empty())
        return forward;
    if (forward.empty())
        return backward;
    Area area;
    bg::sym_difference(forward, backward, area);
    return area;
}

// The box of the area's outer rings (which hold their holes).
Envelope envelopeOf(const Area& area)
{
    Envelope box(Point(HUGE_VAL, HUGE_VAL), Point(-HUGE_VAL, -HUGE_VAL));
    for (const Polygon& polygon : area)
        for (const Point& p : polygon.outer()) {
            box.min_corner().x(std::min(box.min_corner().x(), p.x()));
            box.min_corner().y(std::min(box.min_corner().y(), p.y()));
            box.max_corner().x(std::max(box.max_corner().x(), p.x()));
            box.max_corner().y(std::max(box.max_corner().y(), p.y()));
        }
    return box;
}

Region& regionOf(SvgFlattening* flattening, std::size_t clip)
{
    Region& region = flattening->regions->regions[clip];
    if (region.state == made)
        return region;
    if (region.state == making) {
        // A clip path that clips itself, through others: it clips nothing.
        region.everywhere = true;
        return region;
    }
    region.state = making;
    const SvgDrawing& drawing = *flattening->drawing;
    const SvgClip& source = drawing.clips[clip];
    try {
        Area area;
        for (const SvgClipShape& shape : source.shapes) {
            Polylines lines;
            SvgSteps steps = {drawing.clipKinds.data(), drawing.clipValues.data(), shape.command, shape.end,
                              shape.value};
            flattenSvgSteps(shape.matrix, steps, true, flattening->tolerance, &lines);
            Area covered = filledArea(lines, shape.evenOdd), sum;
            bg::union_(area, covered, sum);
            area = std::move(sum);
        }
        for (std::size_t outer : source.within) {
            Region& around = regionOf(flattening, outer);
            if (around.everywhere)
                continue;
            Area cut;
            bg::intersection(area, around.area, cut);
            area = std::move(cut);
        }
        Region& done = flattening->regions->regions[clip];
        done.area = std::move(area);
        done.envelope = envelopeOf(done.area);
        done.rectangle = done.area.size() == 1 && done.area[0].inners().empty()
                         && std::fabs(bg::area(done.area) - bg::area(done.envelope))
                                <= 1e-12 * bg::area(done.envelope);
    } catch (const std::exception&) {
        // Outlines the clipper cannot take (crossing themselves in ways it
        // refuses): the region clips nothing rather than everything.
        Region& done = flattening->regions->regions[clip];
        done.everywhere = true;
        done.area.clear();
    }
    Region& done = flattening->regions->regions[clip];
    done.state = made;
    return done;
}

Envelope envelopeOf(const Polylines& lines, std::size_t begin, std::size_t end)
{
    Envelope box(Point(lines.x[begin], lines.y[begin]), Point(lines.x[begin], lines.y[begin]));
    for (std::size_t j = begin + 1; j < end; j++)
        bg::expand(box, Point(lines.x[j], lines.y[j]));
    return box;
}

// The pieces of a polyline inside an upright box, the box's edges
// included (Liang and Barsky's cut of each segment).
void cutToBox(const Envelope& box, const double* x, const double* y, std::size_t count, Polylines* out)
{
    std::vector<double> px, py;
    auto flush = [&] {
        if (px.size() >= 2)
            addPolyline(out, px.data(), py.data(), px.size());
        px.clear();
        py.clear();
    };
    double minX = box.min_corner().x(), minY = box.min_corner().y();
    double maxX = box.max_corner().x(), maxY = box.max_corner().y();
    for (std::size_t j = 0; j + 1 < count; j++) {
        double x0 = x[j], y0 = y[j], dx = x[j + 1] - x0, dy = y[j + 1] - y0;
        double enter = 0, leave = 1;
        bool inside = true;
        auto edge = [&](double p, double q) {
            // p t <= q along the segment
            if (p == 0) {
                inside = inside && q >= 0;
            } else if (p < 0) {
                enter = std::max(enter, q / p);
            } else {
                leave = std::min(leave, q / p);
            }
        };
        edge(-dx, x0 - minX);
        edge(dx, maxX - x0);
        edge(-dy, y0 - minY);
        edge(dy, maxY - y0);
        if (!inside || enter > leave) {
            flush();
            continue;
        }
        double ax = enter == 0 ? x0 : x0 + enter * dx, ay = enter == 0 ? y0 : y0 + enter * dy;
        double bx = leave == 1 ? x[j + 1] : x0 + leave * dx, by = leave == 1 ? y[j + 1] : y0 + leave * dy;
        if (px.empty() || enter > 0 || px.back() != ax || py.back() != ay) {
            flush();
            px.push_back(ax);
            py.push_back(ay);
        }
        px.push_back(bx);
        py.push_back(by);
        if (leave < 1)
            flush();
    }
    flush();
}

// The pieces of lines inside the region, added to out.
void cutTo(const Region& region, const Polylines& lines, Polylines* out)
{
    for (std::size_t piece = 0; piece < lines.ends.size(); piece++) {
        std::size_t begin = piece == 0 ? 0 : lines.ends[piece - 1], end = lines.ends[piece];
        if (end - begin < 2)
            continue;
        Envelope box = envelopeOf(lines, begin, end);
        if (region.area.empty())
            continue;
        if (region.rectangle) {
            // Widened by what flattening a curve, or relative path data
            // rounded to six places, may stray past an edge (a hundred-
            // thousandth of the box, far below a pixel), so that an outline
            // along the edge stays.
            Envelope wide = region.envelope;
            double slack = 1e-5 * std::max(wide.max_corner().x() - wide.min_corner().x(),
                                           wide.max_corner().y() - wide.min_corner().y());
            wide.min_corner().x(wide.min_corner().x() - slack);
            wide.min_corner().y(wide.min_corner().y() - slack);
            wide.max_corner().x(wide.max_corner().x() + slack);
            wide.max_corner().y(wide.max_corner().y() + slack);
            if (bg::covered_by(box, wide)) {
                addPolyline(out, lines.x.data() + begin, lines.y.data() + begin, end - begin);
                continue;
            }
            // Cut exactly at the edges, a vertex that far past one moved
            // onto it first.
            const Envelope& exact = region.envelope;
            std::vector<double> x(lines.x.begin() + begin, lines.x.begin() + end);
            std::vector<double> y(lines.y.begin() + begin, lines.y.begin() + end);
            auto onto = [slack](double v, double low, double high) {
                return v < low && v >= low - slack ? low : v > high && v <= high + slack ? high : v;
            };
            for (std::size_t j = 0; j < x.size(); j++) {
                x[j] = onto(x[j], exact.min_corner().x(), exact.max_corner().x());
                y[j] = onto(y[j], exact.min_corner().y(), exact.max_corner().y());
            }
            cutToBox(exact, x.data(), y.data(), x.size(), out);
            continue;
        }
        if (bg::disjoint(box, region.envelope))
            continue;
        Line line;
        for (std::size_t j = begin; j < end; j++)
            bg::append(line, Point(lines.x[j], lines.y[j]));
        Lines inside;
        try {
            bg::intersection(line, region.area, inside);
        } catch (const std::exception&) {
            addPolyline(out, lines.x.data() + begin, lines.y.data() + begin, end - begin);
            continue;
        }
        std::vector<double> x, y;
        for (const Line& kept : inside) {
            x.clear();
            y.clear();
            for (const Point& p : kept) {
                x.push_back(p.x());
                y.push_back(p.y());
            }
            if (x.size() >= 2)
                addPolyline(out, x.data(), y.data(), x.size());
        }
    }
}

// Where a clip region cuts a fill, the fill shows up to the region's
// edge: the pieces of the region's rings that lie inside the fill are its
// outline there. Only what lies strictly inside counts: along the fill's
// own outline, which cutTo keeps already, or where the fill only touches
// the edge, nothing is added.
void addRegionEdgesInFill(const Region& region, const Polylines& outline, bool evenOdd, Polylines* out)
{
    if (region.area.empty() || outline.ends.empty())
        return;
    Envelope box = envelopeOf(outline, 0, outline.ends.back());
    // A fill inside a rectangle reaches none of its edges.
    if (region.rectangle && bg::covered_by(box, region.envelope))
        return;
    if (bg::disjoint(box, region.envelope))
        return;
    try {
        Area fill = filledArea(outline, evenOdd);
        if (fill.empty())
            return;
        Lines edges;
        auto ring = [&](const Polygon::ring_type& points) {
            Line line(points.begin(), points.end());
            if (line.size() >= 2)
                edges.push_back(std::move(line));
        };
        for (const Polygon& polygon : region.area) {
            ring(polygon.outer());
            for (const auto& inner : polygon.inners())
                ring(inner);
        }
        Lines inside;
        bg::intersection(edges, fill, inside);
        std::vector<double> x, y;
        auto flush = [&] {
            if (x.size() >= 2)
                addPolyline(out, x.data(), y.data(), x.size());
            x.clear();
            y.clear();
        };
        for (const Line& piece : inside) {
            for (std::size_t j = 0; j + 1 < piece.size(); j++) {
                Point middle((piece[j].x() + piece[j + 1].x()) / 2, (piece[j].y() + piece[j + 1].y()) / 2);
                if (!bg::within(middle, fill)) {
                    flush();
                    continue;
                }
                if (x.empty()) {
                    x.push_back(piece[j].x());
                    y.push_back(piece[j].y());
                }
                x.push_back(piece[j + 1].x());
                y.push_back(piece[j + 1].y());
            }
            flush();
        }
    } catch (const std::exception&) {
        // Outlines the clipper refuses: the fill shows its cut outline only.
    }
}

}  // namespace

SvgFlattening startSvgFlattening(const SvgDrawing& drawing, double tolerance)
{
    SvgFlattening flattening = {&drawing, tolerance, std::make_shared<SvgRegions>()};
    flattening.regions->regions.resize(drawing.clips.size());
    return flattening;
}

void flattenClippedSvgElement(SvgFlattening* flattening, std::size_t i, Polylines* lines)
{
    const SvgDrawing& drawing = *flattening->drawing;
    std::size_t clip = drawing.elements[i].clip;
    if (clip == 0) {
        flattenSvgElement(drawing, i, flattening->tolerance, lines);
        return;
    }
    Polylines whole;
    flattenSvgElement(drawing, i, flattening->tolerance, &whole);
    clipSvgElement(flattening, i, whole, lines);
}

void clipSvgElement(SvgFlattening* flattening, std::size_t i, const Polylines& whole, Polylines* lines)
{
    const SvgDrawing& drawing = *flattening->drawing;
    std::size_t clip = drawing.elements[i].clip;
    const Region* region = clip != 0 ? &regionOf(flattening, clip - 1) : nullptr;
    if (region == nullptr || region->everywhere) {
        for (std::size_t piece = 0; piece < whole.ends.size(); piece++) {
            std::size_t begin = piece == 0 ? 0 : whole.ends[piece - 1];
            addPolyline(lines, whole.x.data() + begin, whole.y.data() + begin, whole.ends[piece] - begin);
        }
        return;
    }
    cutTo(*region, whole, lines);
    if (drawing.elements[i].filled)
        addRegionEdgesInFill(*region, whole, drawing.elements[i].evenOdd, lines);
}

SvgArea svgFilledArea(const Polylines& lines, bool evenOdd)
{
    return filledArea(lines, evenOdd);
}

const SvgArea* svgClipArea(SvgFlattening* flattening, std::size_t clip)
{
    if (clip == 0)
        return nullptr;
    const Region& region = regionOf(flattening, clip - 1);
    return region.everywhere ? nullptr : &region.area;
}
