// What grs-convert does through GDAL, held in a module of its own
// (grs-convert-gdal.so, beside it) that is loaded on first need: reading
// maps and CAD files, reprojecting, and grs export. An SVG import loads
// neither GDAL nor the libraries it brings.
#pragma once

#include <string>

#include "convert/convert.h"
#include "convert/shapes.h"

enum SourceStatus { sourceRead = 0, sourceBad = 1, sourceUsage = 2 };

// What an import asks of a map source.
struct MapRequest {
    const char* source;
    const char* layer;  // null: every layer
    const char* where;  // null: no attribute filter
    bool bordersOnce;
    // Nothing after the reading needs the shapes apart (no simplifying):
    // each geometry is made polylines as it is read, none held.
    bool asRead;
};

// A map as read: its shapes, reprojected as --from-srs and --to-srs ask,
// with shared borders taken once when asked, and what it is in as a map
// line names it (empty when nothing fits the line).
struct MapRead {
    Shapes shapes;
    std::size_t dropped = 0;  // vertices that were no finite number, before or after reprojecting
    std::string mapSrs;
};

struct GdalModule {
    int (*exportCommand)(int argc, char** argv);
    // --from-srs and --to-srs (null when not given), kept for the reading;
    // false with the usage error when one is not an SRS GDAL knows.
    bool (*parseReprojection)(const char* from, const char* to, std::string* error);
    SourceStatus (*readMap)(const MapRequest& request, MapRead* read, Progress* progress, std::string* error);
    // An SVG's shapes reprojected; false with the usage error when there is
    // no SRS to reproject from. Vertices reprojecting makes no number of
    // are dropped, counted in dropped.
    bool (*reprojectShapes)(Shapes* shapes, const char* source, std::size_t* dropped, std::string* error);
};

// The module, loaded and GDAL started on the first call; null with the
// reason when it cannot be loaded.
const GdalModule* gdalModule(std::string* error);

// The module's entry, which gdalModule looks up by this name.
extern "C" const GdalModule* grsConvertGdalModule();
