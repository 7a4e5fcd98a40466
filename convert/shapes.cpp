// The shapes' bookkeeping (see shapes.h), which the map module shares.
#include "convert/shapes.h"

void endShape(Shapes* shapes, ShapeKind kind)
{
    shapes->ends.push_back(shapes->lines.ends.size());
    shapes->kinds.push_back(kind);
    // Polylines keep a shell mark each once a polygon is among them.
    if (kind == shapePolygons || !shapes->shells.empty())
        shapes->shells.resize(shapes->lines.ends.size());
}

std::size_t firstPolyline(const Shapes& shapes, std::size_t i)
{
    return i == 0 ? 0 : shapes.ends[i - 1];
}
