// Drawings from every vector format GDAL/OGR reads: the geometries of the
// chosen features, taken over whole from OGR.
#include "convert/sources/ogr_source.h"

#include <algorithm>
#include <cstring>

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "convert/sources/local_source.h"
#include "convert/sources/ogr_walk.h"

void startGdal()
{
    GDALAllRegister();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    keepGdalLocal();
}

std::string gdalMessage(const char* fallback)
{
    const char* message = CPLGetLastErrorMsg();
    if (message == nullptr || *message == '\0')
        return fallback;
    // One line: GDAL's parser messages run over several.
    std::string line;
    for (const char* at = message; *at != '\0'; at++) {
        bool space = *at == '\n' || *at == '\r' || *at == ' ' || *at == '\t';
        if (!space)
            line += *at;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

static void collectLine(const OGRSimpleCurve& curve, Polylines* lines)
{
    int count = curve.getNumPoints();
    if (count < 2)
        return;
    for (int i = 0; i < count; i++) {
        lines->x.push_back(curve.getX(i));
        lines->y.push_back(curve.getY(i));
    }
    lines->ends.push_back(lines->x.size());
}

void collectPolylines(const OGRGeometry& geometry, Polylines* lines, long long* points)
{
    if (geometry.IsEmpty())
        return;
    if (geometry.hasCurveGeometry(TRUE)) {
        OGRGeometryUniquePtr linear(geometry.getLinearGeometry());
        if (linear && !linear->hasCurveGeometry(TRUE))
            collectPolylines(*linear, lines, points);
        return;
    }
    walkLines(geometry, [lines](const OGRSimpleCurve& curve) { collectLine(curve, lines); }, points);
}

// One feature's geometries into the shapes, each with the SRS its layer
// gives it when it names none itself.
static void takeFeature(OGRLayer* layer, int layerIndex, OGRFeatureUniquePtr feature,
                        SourceShapes* shapes)
{
    // A label is a point with its text in the feature's style (as a
    // DXF's TEXT comes): counted as text, not as a point.
    const char* style = feature->GetStyleString();
    const OGRGeometry* place = feature->GetGeometryRef();
    if (style != nullptr && std::strncmp(style, "LABEL(", 6) == 0 && place != nullptr
        && wkbFlatten(place->getGeometryType()) == wkbPoint) {
        shapes->texts++;
        return;
    }
    for (int i = 0; i < feature->GetGeomFieldCount(); i++) {
        OGRGeometryUniquePtr geometry(feature->StealGeometry(i));
        if (!geometry)
            continue;
        // What the layer says its coordinates are in, for reprojecting.
        if (geometry->getSpatialReference() == nullptr)
            geometry->assignSpatialReference(layer->GetLayerDefn()->GetGeomFieldDefn(i)->GetSpatialRef());
        FeatureTag tag = {feature->GetFID(), layerIndex};
        if (shapes->take != nullptr) {
            // What the taker meets (a point its projection cannot draw)
            // is its own; the reading's error state is kept as it was.
            CPLErr type = CPLGetLastErrorType();
            CPLErrorNum number = CPLGetLastErrorNo();
            std::string message = CPLGetLastErrorMsg();
            shapes->take(std::move(geometry), tag, shapes->takeContext);
            CPLErrorSetState(type, number, message.c_str());
            continue;
        }
        shapes->geometries.push_back(std::move(geometry));
        shapes->features.push_back(tag);
    }
}

static void readLayer(OGRLayer* layer, SourceShapes* shapes, long long* features,
                      Progress* progress)
{
    int layerIndex = int(shapes->layerNames.size()) - 1;
    layer->ResetReading();
    for (OGRFeatureUniquePtr feature(layer->GetNextFeature()); feature;
         feature.reset(layer->GetNextFeature())) {
        if ((++*features & 1023) == 0)
            showProgress(progress, "features read", *features);
        takeFeature(layer, layerIndex, std::move(feature), shapes);
    }
}

// A format whose layers come out of one stream (OpenStreetMap's) is read
// feature by feature in the order the file holds them: read layer by
// layer, it would have to keep the features of every other layer meanwhile.
static void readInterleaved(GDALDataset* dataset, const std::vector<OGRLayer*>& layers,
                            SourceShapes* shapes, long long* features, Progress* progress)
{
    int first = int(shapes->layerNames.size());
    for (OGRLayer* layer : layers)
        shapes->layerNames.push_back(layer->GetName());
    dataset->ResetReading();
    for (;;) {
        OGRLayer* layer = nullptr;
        OGRFeatureUniquePtr feature(dataset->GetNextFeature(&layer, nullptr, nullptr, nullptr));
        if (!feature)
            break;
        auto at = std::find(layers.begin(), layers.end(), layer);
        if (at == layers.end())
            continue;
        if ((++*features & 1023) == 0)
            showProgress(progress, "features read", *features);
        takeFeature(layer, first + int(at - layers.begin()), std::move(feature), shapes);
    }
}

// Reads the chosen layers once; sourceBad with the message when GDAL fails.
static SourceStatus readDataset(GDALDataset* dataset, const std::string& name, const std::vector<OGRLayer*>& layers,
                                const char* where, SourceShapes* shapes, std::string* error, Progress* progress)
{
    long long features = 0;
    for (OGRLayer* layer : layers) {
        if (where != nullptr) {
            CPLErrorReset();
            if (layer->SetAttributeFilter(where) != OGRERR_NONE) {
                *error = std::string("--where '") + where + "' on layer '" + layer->GetName()
                         + "': " + gdalMessage("not a filter OGR accepts");
                return sourceUsage;
            }
        }
    }
    if (dataset->TestCapability(ODsCRandomLayerRead)) {
        CPLErrorReset();
        readInterleaved(dataset, layers, shapes, &features, progress);
        if (CPLGetLastErrorType() >= CE_Failure) {
            *error = name + ": " + gdalMessage("reading failed");
            return sourceBad;
        }
        return sourceRead;
    }
    for (OGRLayer* layer : layers) {
        CPLErrorReset();
        shapes->layerNames.push_back(layer->GetName());
        readLayer(layer, shapes, &features, progress);
        if (CPLGetLastErrorType() >= CE_Failure) {
            *error = name + ": layer '" + layer->GetName() + "': " + gdalMessage("reading failed");
            return sourceBad;
        }
    }
    return sourceRead;
}

SourceStatus readOgrSource(const std::string& name, const char* layerName, const char* where,
                           SourceShapes* shapes, std::string* error, Progress* progress)
{
    GDALDatasetUniquePtr dataset = openLocalDataset(name, error);
    if (!dataset)
        return sourceBad;
    std::vector<OGRLayer*> layers;
    if (layerName != nullptr) {
        OGRLayer* layer = dataset->GetLayerByName(layerName);
        if (layer == nullptr) {
            *error = name + ": no layer named '" + layerName + "'; it has";
            for (OGRLayer* each : dataset->GetLayers())
                *error += std::string(" '") + each->GetName() + "'";
            return sourceUsage;
        }
        layers.push_back(layer);
    } else {
        for (OGRLayer* each : dataset->GetLayers())
            layers.push_back(each);
    }
    SourceStatus status = readDataset(dataset.get(), name, layers, where, shapes, error, progress);
    // OpenStreetMap's reader indexes nodes by their ids, taken in order,
    // unless told to keep an index that takes them in any order, as files
    // edited by hand (new nodes have negative ids) and some extracts hold
    // them: such a file is read again so.
    if (status == sourceBad && CPLGetConfigOption("OSM_USE_CUSTOM_INDEXING", nullptr) == nullptr
        && error->find("OSM_USE_CUSTOM_INDEXING") != std::string::npos) {
        dataset.reset();
        shapes->geometries.clear();
        shapes->features.clear();
        shapes->layerNames.clear();
        shapes->points = shapes->texts = 0;
        if (shapes->restart != nullptr)
            shapes->restart(shapes->takeContext);
        CPLSetConfigOption("OSM_USE_CUSTOM_INDEXING", "NO");
        error->clear();
        return readOgrSource(name, layerName, where, shapes, error, progress);
    }
    return status;
}
