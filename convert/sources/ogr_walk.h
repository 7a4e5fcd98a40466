// The one walk through an OGR geometry's line strings and rings, which
// reading a source and reprojecting it both take.
#pragma once

#include <type_traits>

#include <ogr_geometry.h>

// Hands each line string and polygon ring of a geometry to visit, walked
// through polygons, polyhedral surfaces, multi-geometries and collections,
// in order; points are counted in points (when not null), and curves are not
// looked at: make them lines first. Geometry is OGRGeometry, const or not.
template <class Geometry, class Visit>
void walkLines(Geometry& geometry, const Visit& visit, long long* points)
{
    using Part = std::conditional_t<std::is_const_v<Geometry>, const OGRGeometry, OGRGeometry>;
    if (geometry.IsEmpty())
        return;
    OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
    if (type == wkbPoint) {
        if (points != nullptr)
            (*points)++;
    } else if (type == wkbLineString || type == wkbLinearRing) {
        visit(*geometry.toSimpleCurve());
    } else if (type == wkbPolygon || type == wkbTriangle) {
        for (auto* ring : *geometry.toPolygon())
            visit(*ring);
    } else if (type == wkbPolyhedralSurface || type == wkbTIN) {
        for (auto* face : *geometry.toPolyhedralSurface())
            walkLines(static_cast<Part&>(*face), visit, points);
    } else if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
        for (auto* part : *geometry.toGeometryCollection())
            walkLines(static_cast<Part&>(*part), visit, points);
    }
}
