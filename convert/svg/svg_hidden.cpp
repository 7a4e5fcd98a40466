// Hidden outlines: each opaque fill, in the drawing's order, cuts away the
// parts of the earlier outlines that it paints over, exactly at its edges.
// The pieces held so far sit in an R-tree by their boxes, so that a fill
// touches only the pieces whose boxes meet its own, and a drawing of many
// shapes costs about what its overlaps do. Below them, whether a gradient
// is opaque, which the reading asks of each fill that names one.
#include "convert/svg/svg_hidden.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <utility>
#include <vector>

#include "convert/svg/svg_area.h"

#include <boost/geometry/geometries/segment.hpp>
#include <boost/geometry/index/rtree.hpp>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

constexpr std::size_t none = std::size_t(-1);

// A stretch of an element's outline still shown.
struct Piece {
    std::size_t element;
    std::size_t next;  // the element's next piece along its outline; none after its last
    SvgLine line;      // empty once it is hidden wholly
};

typedef std::pair<SvgEnvelope, std::size_t> Entry;  // a piece's box and the piece
typedef bg::model::segment<SvgPoint> Edge;

// The edges of a fill of many vertices, indexed, so that a piece which
// meets none of them is known to lie wholly inside or outside without a
// cut against all of them.
struct AreaEdges {
    std::vector<Edge> edges;
    bgi::rtree<std::pair<SvgEnvelope, std::size_t>, bgi::quadratic<16>> index;
    double right;  // past the area's right side, where a ray from a point ends
};

// Fills of more vertices than this, over more pieces than that, have their
// edges indexed: below, Boost.Geometry's cut of each piece is as quick.
constexpr std::size_t indexedAreaVertices = 256;
constexpr std::size_t indexedAreaPieces = 16;

}  // namespace

struct SvgVisible {
    SvgFlattening flattening;
    std::size_t next = 0;      // the element handed out next
    // Elements before this are cut and held until they are handed out:
    // one past the last whose fill hides; 0 when none does.
    std::size_t held = 0;
    bool cutDone = false;
    std::vector<Piece> pieces;
    std::vector<std::size_t> first;  // each held element's first piece, none when it has none
    bgi::rtree<Entry, bgi::quadratic<16>> index;
    std::vector<bool> lost;          // each held element: some part of it was cut away
    std::size_t outlinesCut = 0;
};

namespace {

SvgEnvelope envelopeOf(const SvgLine& line)
{
    return bg::return_envelope<SvgEnvelope>(line);
}

bool samePoint(const SvgPoint& a, const SvgPoint& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

// Joins the pieces where one ends at the start of another.
void joinPieces(SvgLines* pieces)
{
    for (std::size_t a = 0; a < pieces->size(); a++)
        for (std::size_t b = 0; b < pieces->size(); b++) {
            SvgLines& p = *pieces;
            if (a == b || p[a].empty() || p[b].empty() || !samePoint(p[a].back(), p[b].front()))
                continue;
            p[a].insert(p[a].end(), p[b].begin() + 1, p[b].end());
            p[b].clear();
            b = std::size_t(-1);  // p[a] has a new end: look again from the start
        }
}

void indexEdges(const SvgArea& area, AreaEdges* found)
{
    std::vector<std::pair<SvgEnvelope, std::size_t>> entries;
    auto ring = [&](const SvgPolygon::ring_type& points) {
        for (std::size_t j = 0; j + 1 < points.size(); j++) {
            found->edges.push_back(Edge(points[j], points[j + 1]));
            entries.push_back({bg::return_envelope<SvgEnvelope>(found->edges.back()), found->edges.size() - 1});
        }
    };
    for (const SvgPolygon& polygon : area) {
        ring(polygon.outer());
        for (const auto& hole : polygon.inners())
            ring(hole);
    }
    found->index = decltype(found->index)(entries.begin(), entries.end());
    found->right = bg::return_envelope<SvgEnvelope>(area).max_corner().x() + 1;
}

double turn(const SvgPoint& a, const SvgPoint& b, const SvgPoint& c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

bool withinBox(const SvgPoint& a, const SvgPoint& b, const SvgPoint& p)
{
    return std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= p.y()
           && p.y() <= std::max(a.y(), b.y());
}

// Whether two segments cross or touch.
bool meet(const Edge& e, const SvgPoint& p, const SvgPoint& q)
{
    const SvgPoint &a = e.first, &b = e.second;
    double t1 = turn(a, b, p), t2 = turn(a, b, q), t3 = turn(p, q, a), t4 = turn(p, q, b);
    if (((t1 > 0 && t2 < 0) || (t1 < 0 && t2 > 0)) && ((t3 > 0 && t4 < 0) || (t3 < 0 && t4 > 0)))
        return true;
    return (t1 == 0 && withinBox(a, b, p)) || (t2 == 0 && withinBox(a, b, q)) || (t3 == 0 && withinBox(p, q, a))
           || (t4 == 0 && withinBox(p, q, b));
}

// Whether the point lies inside the area: a ray to the right from it
// crosses the rings an odd number of times.
bool insideOf(const SvgPoint& from, const AreaEdges& area, std::vector<std::pair<SvgEnvelope, std::size_t>>* near)
{
    near->clear();
    area.index.query(bgi::intersects(SvgEnvelope(from, SvgPoint(area.right, from.y()))), std::back_inserter(*near));
    bool inside = false;
    for (const auto& entry : *near) {
        const SvgPoint &a = area.edges[entry.second].first, &b = area.edges[entry.second].second;
        if ((a.y() > from.y()) != (b.y() > from.y())
            && a.x() + (from.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()) > from.x())
            inside = !inside;
    }
    return inside;
}

// 1 where the line lies wholly inside the area, 0 wholly outside, -1 where
// it meets an edge and must be cut.
int sideOf(const SvgLine& line, const AreaEdges& area)
{
    std::vector<std::pair<SvgEnvelope, std::size_t>> near;
    for (std::size_t j = 0; j + 1 < line.size(); j++) {
        near.clear();
        area.index.query(bgi::intersects(bg::return_envelope<SvgEnvelope>(Edge(line[j], line[j + 1]))),
                         std::back_inserter(near));
        for (const auto& entry : near)
            if (meet(area.edges[entry.second], line[j], line[j + 1]))
                return -1;
    }
    // A vertex of it lies on no edge.
    return insideOf(line.front(), area, &near) ? 1 : 0;
}

// The stretches of the line outside the area, into kept: it is cut where
// it meets an edge, and each stretch between two such points is kept when
// its middle lies outside. This is the clipper's cut, made through the
// index for a fill of many edges, where the clipper would go through all
// of them for each piece; a stretch along an edge may go either way,
// where the later shape's own outline draws that edge anyway.
void cutByEdges(const SvgLine& line, const AreaEdges& area, SvgLines* kept)
{
    std::vector<std::pair<SvgEnvelope, std::size_t>> near, ray;
    std::vector<double> at;
    SvgLine run;
    auto flush = [&] {
        if (run.size() >= 2)
            kept->push_back(std::move(run));
        run.clear();
    };
    for (std::size_t j = 0; j + 1 < line.size(); j++) {
        const SvgPoint &p = line[j], &q = line[j + 1];
        double dx = q.x() - p.x(), dy = q.y() - p.y(), length2 = dx * dx + dy * dy;
        at.assign({0, 1});
        near.clear();
        area.index.query(bgi::intersects(bg::return_envelope<SvgEnvelope>(Edge(p, q))), std::back_inserter(near));
        for (const auto& entry : near) {
            const Edge& e = area.edges[entry.second];
            if (!meet(e, p, q) || !(length2 > 0))
                continue;
            double ex = e.second.x() - e.first.x(), ey = e.second.y() - e.first.y();
            double across = dx * ey - dy * ex;
            if (across != 0) {
                at.push_back(((e.first.x() - p.x()) * ey - (e.first.y() - p.y()) * ex) / across);
            } else {
                // Along the edge: cut where its ends lie.
                at.push_back(((e.first.x() - p.x()) * dx + (e.first.y() - p.y()) * dy) / length2);
                at.push_back(((e.second.x() - p.x()) * dx + (e.second.y() - p.y()) * dy) / length2);
            }
        }
        for (double& t : at)
            t = std::clamp(t, 0.0, 1.0);
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        auto point = [&](double t) {
            return t == 0 ? p : t == 1 ? q : SvgPoint(p.x() + t * dx, p.y() + t * dy);
        };
        for (std::size_t k = 0; k + 1 < at.size(); k++) {
            SvgPoint a = point(at[k]), b = point(at[k + 1]);
            double middle = (at[k] + at[k + 1]) / 2;
            if (insideOf(SvgPoint(p.x() + middle * dx, p.y() + middle * dy), area, &ray)) {
                flush();
                continue;
            }
            if (!run.empty() && !samePoint(run.back(), a))
                flush();
            if (run.empty())
                run.push_back(a);
            run.push_back(b);
        }
        if (length2 == 0 && !run.empty() && samePoint(run.back(), p))
            run.push_back(q);
    }
    flush();
}

// Piece id hidden wholly.
void hidePiece(SvgVisible* visible, const Entry& entry)
{
    visible->lost[visible->pieces[entry.second].element] = true;
    visible->index.remove(entry);
    SvgLine().swap(visible->pieces[entry.second].line);
}

// Piece id without what the area covers: the fill, cut to the clip where
// one cut it. Where the cut leaves it whole (it only touches the area, or
// meets it nowhere but in its box), it stays as it was.
void cutPiece(SvgVisible* visible, const SvgArea& area, const AreaEdges* edges, const Entry& entry)
{
    std::size_t id = entry.second;
    SvgLines kept;
    if (edges != nullptr) {
        cutByEdges(visible->pieces[id].line, *edges, &kept);
    } else {
        try {
            bg::difference(visible->pieces[id].line, area, kept);
        } catch (const std::exception&) {
            return;  // a line the clipper cannot take stays whole
        }
    }
    double before = bg::length(visible->pieces[id].line);
    if (!(bg::length(kept) < before * (1 - 1e-12)))
        return;
    // A closed outline cut somewhere along it comes back starting at its
    // first vertex, where its last piece runs on into its first.
    joinPieces(&kept);
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](const SvgLine& l) { return l.size() < 2; }),
               kept.end());
    visible->lost[visible->pieces[id].element] = true;
    visible->index.remove(entry);
    if (kept.empty()) {
        SvgLine().swap(visible->pieces[id].line);
        return;
    }
    // The first piece left takes the place of the piece, the others follow
    // it in the element's order.
    std::size_t at = id;
    for (std::size_t k = 0; k < kept.size(); k++) {
        std::size_t piece = id;
        if (k > 0) {
            piece = visible->pieces.size();
            visible->pieces.push_back({visible->pieces[at].element, visible->pieces[at].next, {}});
            visible->pieces[at].next = piece;
        }
        visible->pieces[piece].line = std::move(kept[k]);
        visible->index.insert({envelopeOf(visible->pieces[piece].line), piece});
        at = piece;
    }
}

// Whether the area lies strictly inside a clip that is one upright
// rectangle, so that the clip leaves it as it is.
bool insideRectangle(const SvgArea& area, const SvgArea& clip)
{
    if (clip.size() != 1 || !clip[0].inners().empty() || clip[0].outer().size() != 5)
        return false;
    SvgEnvelope box = bg::return_envelope<SvgEnvelope>(clip);
    for (const SvgPoint& p : clip[0].outer())
        if ((p.x() != box.min_corner().x() && p.x() != box.max_corner().x())
            || (p.y() != box.min_corner().y() && p.y() != box.max_corner().y()))
            return false;
    SvgEnvelope inner = bg::return_envelope<SvgEnvelope>(area);
    return inner.min_corner().x() > box.min_corner().x() && inner.max_corner().x() < box.max_corner().x()
           && inner.min_corner().y() > box.min_corner().y() && inner.max_corner().y() < box.max_corner().y();
}

// Element i's fill (its whole outline's area), cut to its clips, hides
// what lies under it of the pieces held, except those of spare (the
// element a pattern's content fills).
void hideUnder(SvgVisible* visible, std::size_t i, const Polylines& whole, std::size_t spare)
{
    const SvgElement& element = visible->flattening.drawing->elements[i];
    SvgArea fill, clipped;
    const SvgArea* clip = nullptr;
    try {
        fill = svgFilledArea(whole, element.evenOdd);
        if (element.clip != 0) {
            clip = svgClipArea(&visible->flattening, element.clip);
            if (clip == nullptr)
                return;  // a clip that could not be made: where the fill shows is not known
            if (insideRectangle(fill, *clip))
                clip = nullptr;  // the viewport's clip, mostly: it leaves the fill whole
            else
                bg::intersection(fill, *clip, clipped);
        }
    } catch (const std::exception&) {
        return;
    }
    const SvgArea& area = clip != nullptr ? clipped : fill;
    if (area.empty())
        return;
    std::vector<Entry> met;
    visible->index.query(bgi::intersects(bg::return_envelope<SvgEnvelope>(area)), std::back_inserter(met));
    AreaEdges edges;
    if (met.size() > indexedAreaPieces && bg::num_points(area) > indexedAreaVertices)
        indexEdges(area, &edges);
    for (const Entry& entry : met) {
        if (visible->pieces[entry.second].element == spare)
            continue;
        int side = edges.edges.empty() ? -1 : sideOf(visible->pieces[entry.second].line, edges);
        if (side == 1)
            hidePiece(visible, entry);
        else if (side == -1)
            cutPiece(visible, area, edges.edges.empty() ? nullptr : &edges, entry);
    }
}

// Every element up to the last fill that hides, each outline held as the
// pieces the later fills leave of it.
void cutHidden(SvgVisible* visible)
{
    const SvgDrawing& drawing = *visible->flattening.drawing;
    visible->first.assign(visible->held, none);
    visible->lost.assign(visible->held, false);
    std::size_t host = none;  // the last element not drawn as part of another's fill
    Polylines whole, outline;
    for (std::size_t i = 0; i < visible->held; i++) {
        const SvgElement& element = drawing.elements[i];
        if (!element.inFill)
            host = i;
        whole.x.clear();
        whole.y.clear();
        whole.ends.clear();
        flattenSvgElement(drawing, i, visible->flattening.tolerance, &whole);
        if (element.hides)
            hideUnder(visible, i, whole, element.inFill ? host : none);
        // Its own outline goes in after: a fill does not hide its own edge.
        outline.x.clear();
        outline.y.clear();
        outline.ends.clear();
        clipSvgElement(&visible->flattening, i, whole, &outline);
        std::size_t previous = none;
        for (std::size_t piece = 0; piece < outline.ends.size(); piece++) {
            std::size_t begin = piece == 0 ? 0 : outline.ends[piece - 1], end = outline.ends[piece];
            if (end - begin < 2)
                continue;
            std::size_t id = visible->pieces.size();
            visible->pieces.push_back({i, none, {}});
            SvgLine& line = visible->pieces[id].line;
            line.reserve(end - begin);
            bool finite = true;
            for (std::size_t j = begin; j < end; j++) {
                line.push_back(SvgPoint(outline.x[j], outline.y[j]));
                finite = finite && std::isfinite(outline.x[j]) && std::isfinite(outline.y[j]);
            }
            // A vertex that is no number (the picture drops it later) has
            // no box to index: its piece stays whole.
            if (finite)
                visible->index.insert({envelopeOf(line), id});
            if (previous == none)
                visible->first[i] = id;
            else
                visible->pieces[previous].next = id;
            previous = id;
        }
    }
    for (bool cut : visible->lost)
        visible->outlinesCut += cut;
}

}  // namespace

std::shared_ptr<SvgVisible> startVisibleSvg(const SvgDrawing& drawing, double tolerance, bool keepHidden)
{
    auto visible = std::make_shared<SvgVisible>();
    visible->flattening = startSvgFlattening(drawing, tolerance);
    // Style rules the reading passes over may give any shape another paint
    // than the one read: no fill is known to hide.
    if (!keepHidden && !drawing.styleSheet)
        for (std::size_t i = drawing.elements.size(); i > 0; i--)
            if (drawing.elements[i - 1].hides) {
                visible->held = i;
                break;
            }
    return visible;
}

bool nextVisibleSvgElement(SvgVisible* visible, Polylines* lines)
{
    const SvgDrawing& drawing = *visible->flattening.drawing;
    if (visible->next >= drawing.elements.size())
        return false;
    std::size_t i = visible->next++;
    if (i >= visible->held) {
        flattenClippedSvgElement(&visible->flattening, i, lines);
        return true;
    }
    if (!visible->cutDone) {
        cutHidden(visible);
        visible->cutDone = true;
    }
    for (std::size_t id = visible->first[i]; id != none; id = visible->pieces[id].next) {
        SvgLine& line = visible->pieces[id].line;
        if (line.size() < 2)
            continue;
        for (const SvgPoint& p : line) {
            lines->x.push_back(p.x());
            lines->y.push_back(p.y());
        }
        lines->ends.push_back(lines->x.size());
        SvgLine().swap(line);
    }
    if (visible->next == visible->held) {
        // The last held outline is out: what held them goes.
        std::vector<Piece>().swap(visible->pieces);
        std::vector<std::size_t>().swap(visible->first);
        visible->index.clear();
    }
    return true;
}

std::string svgOutlinesCutNote(const SvgVisible& visible)
{
    std::size_t count = visible.outlinesCut;
    if (count == 0)
        return "";
    if (count == 1)
        return "1 outline cut where a later opaque fill covers it (--keep-hidden keeps it whole)";
    return std::to_string(count)
           + " outlines cut where later opaque fills cover them (--keep-hidden keeps them whole)";
}

namespace {

bool isElement(const xmlNode* node, const char* name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE
           && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string attribute(const xmlNode* node, const char* name, const char* space = nullptr)
{
    xmlChar* text = space == nullptr ? xmlGetNoNsProp(node, BAD_CAST name)
                                     : xmlGetNsProp(node, BAD_CAST name, BAD_CAST space);
    if (text == nullptr)
        return "";
    std::string value = reinterpret_cast<const char*>(text);
    xmlFree(text);
    return value;
}

// A stop's stop-opacity, from its style over its attribute; 1 unless
// given as a number.
double stopOpacity(const xmlNode* stop)
{
    std::string value = attribute(stop, "stop-opacity");
    std::string style = attribute(stop, "style");
    const char* property = "stop-opacity";
    for (std::size_t at = style.find(property); at != std::string::npos; at = style.find(property, at + 1)) {
        std::size_t colon = style.find_first_not_of(" \t\n\r", at + std::strlen(property));
        if (colon == std::string::npos || style[colon] != ':')
            continue;
        std::size_t end = style.find(';', colon);
        value = style.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
    }
    const char* text = value.c_str();
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        text++;
    char* end;
    double opacity = std::strtod(text, &end);
    if (end == text)
        return 1;  // none, or not a number: SVG takes the initial value
    return *end == '%' ? opacity / 100 : opacity;
}

}  // namespace

bool svgGradientOf(const xmlNode* node, SvgGradient* gradient)
{
    if (!isElement(node, "linearGradient") && !isElement(node, "radialGradient"))
        return false;
    gradient->stops = SvgGradient::none;
    for (const xmlNode* stop = node->children; stop != nullptr; stop = stop->next)
        if (isElement(stop, "stop"))
            gradient->stops = stopOpacity(stop) >= 1 && gradient->stops != SvgGradient::translucent
                                  ? SvgGradient::opaque
                                  : SvgGradient::translucent;
    std::string href = attribute(node, "href");
    if (href.empty())
        href = attribute(node, "href", "http://www.w3.org/1999/xlink");
    gradient->href = href.size() >= 2 && href[0] == '#' ? href.substr(1) : "";
    return true;
}

bool svgOpaqueGradient(const std::unordered_map<std::string, SvgGradient>& gradients, const std::string& id)
{
    // As deep as uses may nest; a loop of hrefs ends there too.
    std::string at = id;
    for (int depth = 0; depth < 64; depth++) {
        auto found = gradients.find(at);
        if (found == gradients.end())
            return false;
        if (found->second.stops != SvgGradient::none)
            return found->second.stops == SvgGradient::opaque;
        at = found->second.href;
    }
    return false;
}
