// Reading the drawings grs import takes in: every vector format GDAL/OGR
// reads, and SVG. Both end as OGR geometries, so that simplifying and
// walking them is one path for all sources.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include <ogr_geometry.h>

#include "convert/convert.h"

struct SourceShapes {
    std::vector<OGRGeometryUniquePtr> geometries;
    long long points = 0;       // point geometries met, which draw nothing
    long long texts = 0;        // text labels (a DXF's TEXT and MTEXT), left out
    std::vector<std::string> notes;
};

enum SourceStatus { sourceRead = 0, sourceBad = 1, sourceUsage = 2 };

// Reads the features of one layer (or every layer when layer is null) that
// pass the attribute filter where (null for none).
SourceStatus readOgrSource(const std::string& name, const char* layer, const char* where,
                           SourceShapes* shapes, std::string* error, Progress* progress);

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

// The line strings and polygon rings of a geometry, walked as walkLines
// walks them; curves are made lines first. Points are counted, lines of
// fewer than two points dropped.
void collectPolylines(const OGRGeometry& geometry, Polylines* lines, long long* points);

// Installs GDAL's drivers and keeps its messages off the terminal; the
// caller reports them itself. Once per run.
void startGdal();

// The last message GDAL gave, or fallback when it gave none.
std::string gdalMessage(const char* fallback);
