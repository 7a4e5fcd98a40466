// Boost.Geometry's self-intersection test, which sorts the segments into
// boxes and stops at the first crossing: GEOS's IsSimple visits every pair
// of crossing segments first, as many as the square of the vertices on a
// line that crosses itself throughout.
#include "convert/maps/self_crossing.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Line = bg::model::linestring<Point>;

static Line lineOf(const OGRSimpleCurve& curve)
{
    Line line;
    line.reserve(std::size_t(curve.getNumPoints()));
    for (int i = 0; i < curve.getNumPoints(); i++)
        line.push_back(Point(curve.getX(i), curve.getY(i)));
    return line;
}

bool linesCrossThemselves(const OGRGeometry& geometry)
{
    OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
    if (type == wkbLineString)
        return bg::intersects(lineOf(*geometry.toSimpleCurve()));
    if (type != wkbMultiLineString)
        return false;
    bg::model::multi_linestring<Line> lines;
    for (const OGRLineString* part : *geometry.toMultiLineString())
        lines.push_back(lineOf(*part));
    return bg::intersects(lines);
}
