// grs-convert's module of the work done through GDAL: a map or CAD file read
// into the import's shapes (reprojected, its shared borders taken once), an
// SVG's shapes reprojected, and grs export. grs-convert loads it only when
// an import or an export needs it.
#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <cpl_error.h>

#include "convert/gdal_module.h"
#include "convert/maps/maps.h"
#include "convert/sources/ogr_source.h"

// What --from-srs and --to-srs asked for, parsed once for the run.
static Reprojection runReprojection;

// Hands each line string, ring and curve of a geometry to visit, through
// multi-geometries, collections, polygons and compound curves, until visit
// says false; curves are handed as they stand, their control points
// included. False when visit did.
static bool eachCurve(const OGRGeometry& geometry, bool (*visit)(const OGRSimpleCurve&))
{
    if (geometry.IsEmpty())
        return true;
    OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
    if (type == wkbPoint)
        return true;  // counted, never drawn
    if (type == wkbCompoundCurve) {
        for (const OGRCurve* part : *geometry.toCompoundCurve())
            if (!eachCurve(*part, visit))
                return false;
        return true;
    }
    if (OGR_GT_IsCurve(type))
        return visit(*geometry.toSimpleCurve());
    if (OGR_GT_IsSubClassOf(type, wkbCurvePolygon)) {
        for (const OGRCurve* ring : *geometry.toCurvePolygon())
            if (!eachCurve(*ring, visit))
                return false;
        return true;
    }
    if (type == wkbPolyhedralSurface || type == wkbTIN) {
        for (const OGRPolygon* face : *geometry.toPolyhedralSurface())
            if (!eachCurve(*face, visit))
                return false;
        return true;
    }
    if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
        for (const OGRGeometry* part : *geometry.toGeometryCollection())
            if (!eachCurve(*part, visit))
                return false;
    }
    return true;
}

static bool curveFinite(const OGRSimpleCurve& curve)
{
    for (int i = 0, count = curve.getNumPoints(); i < count; i++)
        if (!std::isfinite(curve.getX(i)) || !std::isfinite(curve.getY(i)))
            return false;
    return true;
}

// Drops the vertices that are not finite numbers before anything works on
// the geometries (the projection, the borders' network): a geometry that
// holds one becomes the line strings of its finite pieces, split where a
// vertex went. Returns how many went; points are added to points, since
// the geometry that held them is replaced.
static std::size_t dropNonFinite(SourceShapes* shapes, long long* points)
{
    std::size_t dropped = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < shapes->geometries.size(); i++) {
        OGRGeometryUniquePtr& geometry = shapes->geometries[i];
        if (!eachCurve(*geometry, curveFinite)) {
            Polylines lines;
            collectPolylines(*geometry, &lines, points);
            dropped += keepFinite(&lines, nullptr);
            // What the source says the vertices are in stays with them.
            const OGRSpatialReference* srs = geometry->getSpatialReference();
            auto pieces = std::make_unique<OGRMultiLineString>();
            // This GDAL's assignment takes a pointer to change only its count.
            pieces->assignSpatialReference(const_cast<OGRSpatialReference*>(srs));
            geometry.reset();
            if (!lines.ends.empty()) {
                for (std::size_t k = 0, begin = 0; k < lines.ends.size(); begin = lines.ends[k], k++) {
                    auto line = std::make_unique<OGRLineString>();
                    line->setPoints(int(lines.ends[k] - begin), lines.x.data() + begin,
                                    lines.y.data() + begin);
                    pieces->addGeometryDirectly(line.release());
                }
                geometry.reset(pieces.release());
            }
        }
        if (geometry)
            shapes->geometries[kept++] = std::move(geometry);
    }
    shapes->geometries.resize(kept);
    return dropped;
}

// A geometry's polylines as one shape, of the kind its type says.
static void addShape(const OGRGeometry& geometry, Shapes* shapes)
{
    OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
    std::size_t first = shapes->lines.ends.size();
    collectPolylines(geometry, &shapes->lines, &shapes->points);
    if (type == wkbLineString || type == wkbMultiLineString) {
        endShape(shapes, shapeLines);
    } else if ((type == wkbPolygon || type == wkbMultiPolygon) && !geometry.IsEmpty()) {
        endShape(shapes, shapePolygons);
        // Each polygon begins at its outer ring; rings too short to draw
        // were left out, so the shells are found by counting.
        std::size_t k = first;
        auto markPolygon = [&](const OGRPolygon& polygon) {
            bool shell = true;
            for (const OGRLinearRing* ring : polygon) {
                if (ring->getNumPoints() < 2)
                    continue;
                shapes->shells[k++] = shell;
                shell = false;
            }
        };
        if (type == wkbPolygon)
            markPolygon(*geometry.toPolygon());
        else
            for (const OGRPolygon* polygon : *geometry.toMultiPolygon())
                markPolygon(*polygon);
    } else {
        endShape(shapes, shapeOther);
    }
}

// The geometries made shapes, each let go once it is one; the features
// follow the polylines when every geometry has its own.
static void shapesOf(SourceShapes* source, Shapes* shapes)
{
    bool tagged = source->features.size() == source->geometries.size();
    for (std::size_t g = 0; g < source->geometries.size(); g++) {
        addShape(*source->geometries[g], shapes);
        source->geometries[g].reset();
        if (tagged)
            shapes->lineFeatures.resize(shapes->lines.ends.size(), source->features[g]);
    }
    source->geometries = std::vector<OGRGeometryUniquePtr>();
    shapes->points += source->points;
    shapes->texts += source->texts;
    for (std::string& note : source->notes)
        shapes->notes.push_back(std::move(note));
    shapes->layerNames = std::move(source->layerNames);
}

namespace {

// One map on its way through the reading.
struct Reading {
    const char* source;
    MapRead* read;
    ReprojectingPtr reprojecting;
    std::string failure;  // a usage error met while the geometries were taken
    OgrSrsPtr firstSrs;   // the first geometry's, for the map line
};

}  // namespace

static void holdFirstSrs(Reading* reading, const OGRGeometry& geometry)
{
    OGRSpatialReference* srs = const_cast<OGRSpatialReference*>(geometry.getSpatialReference());
    if (reading->firstSrs || srs == nullptr)
        return;
    srs->Reference();
    reading->firstSrs.reset(srs);
}

// Each geometry as it is read: reprojected, made polylines, and let go.
static void takeGeometry(OGRGeometryUniquePtr geometry, const FeatureTag& tag, void* context)
{
    Reading* reading = static_cast<Reading*>(context);
    if (!reading->failure.empty())
        return;
    holdFirstSrs(reading, *geometry);
    if (!reprojectOne(reading->reprojecting.get(), &geometry, &reading->failure))
        return;
    Shapes* shapes = &reading->read->shapes;
    addShape(*geometry, shapes);
    shapes->lineFeatures.resize(shapes->lines.ends.size(), tag);
}

// The source is read again from its start: what was taken is forgotten.
static void restartTaking(void* context)
{
    Reading* reading = static_cast<Reading*>(context);
    reading->read->shapes = Shapes();
    reading->failure.clear();
    reading->firstSrs.reset();
    reading->reprojecting = startReprojecting(runReprojection, reading->source);
}

// Room for the vertices of a source as a Shapefile holds them, 16 bytes
// each, so that the arrays do not grow by doubling past twice what they hold.
static void reserveForSource(const char* source, Polylines* lines)
{
    struct stat status;
    if (stat(source, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    std::size_t vertices = std::size_t(status.st_size) / 16;
    lines->x.reserve(vertices);
    lines->y.reserve(vertices);
}

// GDAL's drivers and PROJ's offline switch, once, before the import's
// first use of either.
static void startImport()
{
    static bool started = false;
    if (!started) {
        startGdal();
        keepProjOffline();
        started = true;
    }
}

static SourceStatus readMap(const MapRequest& request, MapRead* read, Progress* progress, std::string* error)
{
    startImport();
    Reading reading = {request.source, read, {}, {}, {}};
    SourceShapes source;
    if (request.asRead) {
        reading.reprojecting = startReprojecting(runReprojection, request.source);
        source.take = takeGeometry;
        source.restart = restartTaking;
        source.takeContext = &reading;
        reserveForSource(request.source, &read->shapes.lines);
    }
    SourceStatus status = readOgrSource(request.source, request.layer, request.where, &source, error, progress);
    if (status == sourceRead && request.asRead) {
        *error = reading.failure;
        if (error->empty())
            reprojectionNotes(reading.reprojecting.get(), &source.notes);
        else
            status = sourceUsage;
    } else if (status == sourceRead) {
        // A vertex that is no number goes before the projection sees it,
        // and one the projection makes none of goes after.
        read->dropped += dropNonFinite(&source, &source.points);
        if (!reprojectShapes(&source, runReprojection, request.source, error))
            status = sourceUsage;
        read->dropped += dropNonFinite(&source, &source.points);
    }
    if (status != sourceRead)
        return status;
    if (!request.asRead && !source.geometries.empty())
        holdFirstSrs(&reading, *source.geometries.front());
    const OGRSpatialReference* srs = runReprojection.to     ? runReprojection.to.get()
                                     : runReprojection.from ? runReprojection.from.get()
                                                            : reading.firstSrs.get();
    if (srs != nullptr)
        read->mapSrs = srsForMapLine(*srs);
    if (request.bordersOnce) {
        bordersOnce(&source);
        source.features.clear();  // the network's lines are of no one feature
    }
    shapesOf(&source, &read->shapes);
    return sourceRead;
}

// An SVG's shapes as the geometries of the projection, without an SRS of
// their own, and back.
static bool reprojectSvg(Shapes* shapes, const char* sourceName, std::size_t* dropped, std::string* error)
{
    startImport();
    SourceShapes source;
    for (std::size_t i = 0; i < shapes->ends.size(); i++) {
        std::size_t first = firstPolyline(*shapes, i), last = shapes->ends[i];
        auto lineOf = [shapes](std::size_t k) {
            std::size_t begin = k == 0 ? 0 : shapes->lines.ends[k - 1];
            auto line = std::make_unique<OGRLineString>();
            line->setPoints(int(shapes->lines.ends[k] - begin), shapes->lines.x.data() + begin,
                            shapes->lines.y.data() + begin);
            return line;
        };
        if (last - first == 1) {
            source.geometries.push_back(OGRGeometryUniquePtr(lineOf(first).release()));
            continue;
        }
        auto collection = std::make_unique<OGRMultiLineString>();
        for (std::size_t k = first; k < last; k++)
            collection->addGeometryDirectly(lineOf(k).release());
        source.geometries.push_back(OGRGeometryUniquePtr(collection.release()));
    }
    Shapes reprojected;
    reprojected.points = shapes->points;
    reprojected.texts = shapes->texts;
    reprojected.notes = std::move(shapes->notes);
    *shapes = Shapes();
    if (!reprojectShapes(&source, runReprojection, sourceName, error))
        return false;
    *dropped += dropNonFinite(&source, &source.points);
    shapesOf(&source, &reprojected);
    *shapes = std::move(reprojected);
    return true;
}

static bool parseRunReprojection(const char* from, const char* to, std::string* error)
{
    startImport();
    return parseReprojection(from, to, &runReprojection, error);
}

static const GdalModule module = {exportCommand, parseRunReprojection, readMap, reprojectSvg};

extern "C" const GdalModule* grsConvertGdalModule()
{
    return &module;
}
