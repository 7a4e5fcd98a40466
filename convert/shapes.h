// A drawing as grs import carries it from its source to the picture: the
// shapes of the source (an SVG element, a map feature's geometry), each the
// polylines it gave, which simplifying takes together. Plain numbers, so
// that an SVG never needs the map libraries to be simplified or written.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "convert/convert.h"

// Which feature a polyline came from, for the notes that name one.
struct FeatureTag {
    long long fid;
    int layer;  // in Shapes::layerNames
};

// What a shape was in its source, which says how its crossings are found:
// line strings cross where any two segments do, polygons where their rings
// make them invalid; what else a source holds is simplified as it is.
enum ShapeKind : unsigned char { shapeLines, shapePolygons, shapeOther };

struct Shapes {
    Polylines lines;                   // every shape's polylines, one shape after another
    std::vector<std::size_t> ends;     // one past each shape's last polyline, in lines.ends
    std::vector<unsigned char> kinds;  // ShapeKind of each shape
    std::vector<char> shells;          // per polyline of a polygon shape: it begins a polygon
    std::vector<FeatureTag> lineFeatures;  // the feature of each polyline, or none at all
    std::vector<std::string> layerNames;
    long long points = 0;  // point geometries met, which draw nothing
    long long texts = 0;   // text labels (a DXF's TEXT and MTEXT), left out
    std::vector<std::string> notes;
    // Per shape, once it is to be simplified: whether it crosses itself,
    // which the topology-preserving simplifier cannot take in time.
    std::vector<char> crossing;
};

// Ends the shape whose polylines were added to shapes->lines since the last.
void endShape(Shapes* shapes, ShapeKind kind);

// The polylines of shape i: from first to last, one past, in lines.ends.
std::size_t firstPolyline(const Shapes& shapes, std::size_t i);

// Marks each shape that crosses itself in shapes->crossing.
void findCrossings(Shapes* shapes);

// Every shape's polylines simplified with Douglas and Peucker's algorithm at
// tolerance, each shape as one, keeping its topology (no new crossing, no
// ring below a triangle), or, for a shape that crosses itself, each of its
// polylines on its own. False with the reason when the simplifier fails.
bool simplifyShapes(const Shapes& shapes, double tolerance, Polylines* lines, std::string* error);
