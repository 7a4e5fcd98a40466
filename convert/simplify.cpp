// Simplifying the shapes of a drawing with GEOS's simplifiers, on the
// program's own polylines: a shape goes to GEOS as the line strings it is
// made of and comes back as fewer vertices of them. Crossings are found
// first, lines by Boost.Geometry and polygons by GEOS's validity test.
#include "convert/shapes.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <geos_c.h>

static std::size_t lineBegin(const Polylines& lines, std::size_t k)
{
    return k == 0 ? 0 : lines.ends[k - 1];
}

namespace {

// A GEOS context of this run's own, whose last error is kept for the
// message, and the geometries made in it freed as they go out of scope.
struct Geos {
    GEOSContextHandle_t context;
    std::string error;
};

struct GeometryFree {
    GEOSContextHandle_t context;
    void operator()(GEOSGeometry* geometry) const { GEOSGeom_destroy_r(context, geometry); }
};

}  // namespace

static void keepGeosError(const char* message, void* user)
{
    static_cast<Geos*>(user)->error = message;
}

static GEOSContextHandle_t geosContext(Geos* geos)
{
    if (geos->context == nullptr) {
        geos->context = GEOS_init_r();
        GEOSContext_setErrorMessageHandler_r(geos->context, keepGeosError, geos);
    }
    return geos->context;
}

static Geos runGeos = {nullptr, {}};

// Polyline k as a GEOS line string, or a linear ring; null when GEOS refuses
// it (a ring that is not closed, or has fewer than four points).
static GEOSGeometry* geosLine(GEOSContextHandle_t context, const Polylines& lines, std::size_t k, bool ring)
{
    std::size_t begin = lineBegin(lines, k);
    GEOSCoordSequence* points = GEOSCoordSeq_copyFromArrays_r(context, lines.x.data() + begin,
                                                              lines.y.data() + begin, nullptr, nullptr,
                                                              unsigned(lines.ends[k] - begin));
    if (points == nullptr)
        return nullptr;
    return ring ? GEOSGeom_createLinearRing_r(context, points) : GEOSGeom_createLineString_r(context, points);
}

// The shape's polylines from first to last as one multi-line-string.
static GEOSGeometry* geosLines(GEOSContextHandle_t context, const Polylines& lines, std::size_t first,
                               std::size_t last)
{
    std::vector<GEOSGeometry*> parts;
    for (std::size_t k = first; k < last; k++) {
        GEOSGeometry* line = geosLine(context, lines, k, false);
        if (line == nullptr) {
            for (GEOSGeometry* part : parts)
                GEOSGeom_destroy_r(context, part);
            return nullptr;
        }
        parts.push_back(line);
    }
    return GEOSGeom_createCollection_r(context, GEOS_MULTILINESTRING, parts.data(), unsigned(parts.size()));
}

// The polygons of a shape, each from a ring that begins one up to the next;
// null when a ring is no ring GEOS takes.
static GEOSGeometry* geosPolygons(GEOSContextHandle_t context, const Shapes& shapes, std::size_t first,
                                  std::size_t last)
{
    std::vector<GEOSGeometry*> polygons;
    bool failed = false;
    for (std::size_t k = first; k < last && !failed;) {
        GEOSGeometry* shell = geosLine(context, shapes.lines, k, true);
        std::vector<GEOSGeometry*> holes;
        for (k++; k < last && !shapes.shells[k] && !failed; k++) {
            GEOSGeometry* hole = geosLine(context, shapes.lines, k, true);
            failed = hole == nullptr;
            if (!failed)
                holes.push_back(hole);
        }
        GEOSGeometry* polygon = nullptr;
        if (shell != nullptr && !failed)
            polygon = GEOSGeom_createPolygon_r(context, shell, holes.data(), unsigned(holes.size()));
        if (polygon == nullptr) {
            if (shell != nullptr)
                GEOSGeom_destroy_r(context, shell);
            for (GEOSGeometry* hole : holes)
                GEOSGeom_destroy_r(context, hole);
            failed = true;
            break;
        }
        polygons.push_back(polygon);
    }
    if (failed) {
        for (GEOSGeometry* polygon : polygons)
            GEOSGeom_destroy_r(context, polygon);
        return nullptr;
    }
    if (polygons.size() == 1)
        return polygons[0];
    return GEOSGeom_createCollection_r(context, GEOS_MULTIPOLYGON, polygons.data(), unsigned(polygons.size()));
}

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Line = bg::model::linestring<Point>;

static Line lineOf(const Polylines& lines, std::size_t k)
{
    Line line;
    std::size_t begin = lineBegin(lines, k);
    line.reserve(lines.ends[k] - begin);
    for (std::size_t j = begin; j < lines.ends[k]; j++)
        line.push_back(Point(lines.x[j], lines.y[j]));
    return line;
}

// Whether a shape crosses itself, so that the topology-preserving
// simplifier would check each simplified segment against every segment
// that crosses it, in time that grows with the square of its vertices: a
// polygon that is not valid (GEOS's test stops at the first crossing), a
// line that crosses itself (so does Boost.Geometry's, which sorts the
// segments into boxes; GEOS's IsSimple visits every pair of crossing
// segments first). What else a shape is (the borders' network among them)
// is simplified as it is.
static bool crossesItself(const Shapes& shapes, std::size_t i)
{
    std::size_t first = firstPolyline(shapes, i), last = shapes.ends[i];
    if (first == last)
        return false;
    if (shapes.kinds[i] == shapeLines) {
        if (last - first == 1)
            return bg::intersects(lineOf(shapes.lines, first));
        bg::model::multi_linestring<Line> lines;
        for (std::size_t k = first; k < last; k++)
            lines.push_back(lineOf(shapes.lines, k));
        return bg::intersects(lines);
    }
    if (shapes.kinds[i] != shapePolygons)
        return false;
    GEOSContextHandle_t context = geosContext(&runGeos);
    GEOSGeometry* polygons = geosPolygons(context, shapes, first, last);
    // Rings GEOS cannot take are no valid polygon either.
    if (polygons == nullptr)
        return true;
    bool valid = GEOSisValid_r(context, polygons) == 1;
    GEOSGeom_destroy_r(context, polygons);
    return !valid;
}

void findCrossings(Shapes* shapes)
{
    shapes->crossing.assign(shapes->ends.size(), 0);
    for (std::size_t i = 0; i < shapes->ends.size(); i++)
        shapes->crossing[i] = crossesItself(*shapes, i);
}

// The line strings and rings of a GEOS geometry added to lines, in order;
// those of fewer than two points are left out.
static void collectGeos(GEOSContextHandle_t context, const GEOSGeometry* geometry, Polylines* lines)
{
    int type = GEOSGeomTypeId_r(context, geometry);
    if (type == GEOS_LINESTRING || type == GEOS_LINEARRING) {
        const GEOSCoordSequence* points = GEOSGeom_getCoordSeq_r(context, geometry);
        unsigned count = 0;
        if (points == nullptr || GEOSCoordSeq_getSize_r(context, points, &count) == 0 || count < 2)
            return;
        std::size_t at = lines->x.size();
        lines->x.resize(at + count);
        lines->y.resize(at + count);
        GEOSCoordSeq_copyToArrays_r(context, points, lines->x.data() + at, lines->y.data() + at, nullptr,
                                    nullptr);
        lines->ends.push_back(lines->x.size());
    } else if (type == GEOS_POLYGON) {
        collectGeos(context, GEOSGetExteriorRing_r(context, geometry), lines);
        for (int r = 0, rings = GEOSGetNumInteriorRings_r(context, geometry); r < rings; r++)
            collectGeos(context, GEOSGetInteriorRingN_r(context, geometry, r), lines);
    } else if (type == GEOS_MULTILINESTRING || type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        for (int g = 0, parts = GEOSGetNumGeometries_r(context, geometry); g < parts; g++)
            collectGeos(context, GEOSGetGeometryN_r(context, geometry, g), lines);
    }
}

bool simplifyShapes(const Shapes& shapes, double tolerance, Polylines* lines, std::string* error)
{
    *lines = Polylines();
    GEOSContextHandle_t context = geosContext(&runGeos);
    for (std::size_t i = 0; i < shapes.ends.size(); i++) {
        std::size_t first = firstPolyline(shapes, i), last = shapes.ends[i];
        if (first == last)
            continue;
        if (tolerance <= 0) {
            for (std::size_t k = first; k < last; k++) {
                std::size_t begin = lineBegin(shapes.lines, k);
                addPolyline(lines, shapes.lines.x.data() + begin, shapes.lines.y.data() + begin,
                            shapes.lines.ends[k] - begin);
            }
            continue;
        }
        runGeos.error.clear();
        std::unique_ptr<GEOSGeometry, GeometryFree> own(geosLines(context, shapes.lines, first, last),
                                                        GeometryFree{context});
        std::unique_ptr<GEOSGeometry, GeometryFree> simpler(nullptr, GeometryFree{context});
        // A shape whose topology is broken already has its lines simplified
        // each on its own; a ring is the closed line it is made of, which the
        // simplifier keeps at four points or more, as it keeps rings.
        if (own && i < shapes.crossing.size() && shapes.crossing[i])
            simpler.reset(GEOSSimplify_r(context, own.get(), tolerance));
        else if (own)
            simpler.reset(GEOSTopologyPreserveSimplify_r(context, own.get(), tolerance));
        if (!simpler) {
            *error = runGeos.error.empty() ? "GEOS cannot simplify the drawing" : runGeos.error;
            return false;
        }
        collectGeos(context, simpler.get(), lines);
    }
    return true;
}
