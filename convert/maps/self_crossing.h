// Whether the lines of a geometry cross themselves or each other, found in
// time in proportion to their vertices (n log n), stopping at the first
// crossing.
#pragma once

#include <ogr_geometry.h>

// True when the line strings of a LineString or MultiLineString meet
// anywhere but at the ends of consecutive segments.
bool linesCrossThemselves(const OGRGeometry& geometry);
