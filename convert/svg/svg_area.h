// The areas of an SVG drawing's fills and clip regions as Boost.Geometry
// holds them, for the code that cuts outlines by them.
#pragma once

// GCC 12 takes the box that Boost.Geometry 1.74's overlay starts empty and
// grows point by point for one used uninitialized; it is not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_linestring.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "convert/svg/svg_source.h"

typedef boost::geometry::model::d2::point_xy<double> SvgPoint;
typedef boost::geometry::model::polygon<SvgPoint> SvgPolygon;
typedef boost::geometry::model::multi_polygon<SvgPolygon> SvgArea;
typedef boost::geometry::model::linestring<SvgPoint> SvgLine;
typedef boost::geometry::model::multi_linestring<SvgLine> SvgLines;
typedef boost::geometry::model::box<SvgPoint> SvgEnvelope;

// The area a fill of closed polylines covers by its rule (nonzero taken
// from the rings' orientation). May throw what the clipper throws on
// outlines it cannot take.
SvgArea svgFilledArea(const Polylines& lines, bool evenOdd);

// The region a clip (an SvgElement::clip, so 0 for none) leaves, made once
// as first asked for; null where it clips nothing (none, or one that could
// not be made).
const SvgArea* svgClipArea(SvgFlattening* flattening, std::size_t clip);
