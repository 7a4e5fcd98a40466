// Reading the maps and CAD files grs import takes in: every vector format
// GDAL/OGR reads, as OGR geometries, which the map-making steps work on
// before they are made the import's shapes.
#pragma once

#include <string>
#include <vector>

#include <ogr_geometry.h>

#include "convert/convert.h"
#include "convert/gdal_module.h"
#include "convert/shapes.h"

struct SourceShapes {
    std::vector<OGRGeometryUniquePtr> geometries;
    std::vector<FeatureTag> features;    // one per geometry, or none at all
    std::vector<std::string> layerNames;
    // When set, each geometry goes here as it is read instead of into
    // geometries, so that a reader that needs them one at a time holds none.
    void (*take)(OGRGeometryUniquePtr geometry, const FeatureTag& tag, void* context) = nullptr;
    void (*restart)(void* context) = nullptr;  // what take was given is to be forgotten
    void* takeContext = nullptr;
    long long points = 0;       // point geometries met, which draw nothing
    long long texts = 0;        // text labels (a DXF's TEXT and MTEXT), left out
    std::vector<std::string> notes;
};

// Reads the features of one layer (or every layer when layer is null) that
// pass the attribute filter where (null for none).
SourceStatus readOgrSource(const std::string& name, const char* layer, const char* where,
                           SourceShapes* shapes, std::string* error, Progress* progress);

// The line strings and polygon rings of a geometry, walked as walkLines
// walks them; curves are made lines first. Points are counted, lines of
// fewer than two points dropped.
void collectPolylines(const OGRGeometry& geometry, Polylines* lines, long long* points);

// Installs GDAL's drivers and keeps its messages off the terminal; the
// caller reports them itself. Once per run.
void startGdal();

// The last message GDAL gave, or fallback when it gave none.
std::string gdalMessage(const char* fallback);
