// grs export: a GRS picture's polylines as line strings for another program,
// through OGR in any format it writes, or as SVG (svg/svg_writer.cpp).
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "command/command.h"
#include "command/map_header.h"
#include "command/options.h"
#include "convert/convert.h"
#include "convert/maps/maps.h"
#include "convert/sources/ogr_source.h"
#include "convert/svg/svg_writer.h"

namespace {

// A picture as the viewer draws it: its extent and the polylines it reads,
// up to where the reading stopped.
struct Picture {
    float left, top, right, bottom;
    Polylines lines;
    bool hasExtent;       // the header and the extent were read
    bool complete;
    std::string stop;     // where and why the reading stopped, when it did
    bool mapCoordinates;  // the lines are in the map's coordinates, the placement undone
};

}  // namespace

static const char exportUsage[] = "usage: grs export FILE.grs -o OUT [--format NAME]\n";

static const char exportAbout[] =
    "\nWrites a picture's polylines as line strings: SVG, or any vector format GDAL\n"
    "writes (GeoJSON, DXF, Shapefile, GeoPackage, KML, ...), chosen by OUT's\n"
    "extension or by --format (a GDAL driver name, or SVG).\n"
    "\nOptions:\n";

static const CommandOption exportOptions[] = {
    {"output", 'o', 'o', "OUT", "the file to write; - for standard output (with --format)"},
    // -f too, a letter the help does not show.
    {"format", 0, 'f', "NAME", "the format, when OUT's extension does not say it"},
    {"help", 0, 'h', nullptr, "show this help and exit"},
};
constexpr int exportOptionCount = sizeof exportOptions / sizeof exportOptions[0];

static int exportUsageError(const std::string& message)
{
    return usageError("export", exportUsage, message);
}

// The polylines as the viewer draws them, each coordinate the double of the
// float's fewest digits, so that every format writes the digits the picture
// has; a strip of fewer than two points draws nothing, so it is dropped.
static void takeVertex(GrsPoint vertex, void* context)
{
    Polylines* lines = static_cast<Polylines*>(context);
    lines->x.push_back(shortestDouble(vertex.x));
    lines->y.push_back(shortestDouble(vertex.y));
}

static void endPolyline(void* context)
{
    Polylines* lines = static_cast<Polylines*>(context);
    std::size_t start = lines->ends.empty() ? 0 : lines->ends.back();
    if (lines->x.size() - start >= 2) {
        lines->ends.push_back(lines->x.size());
    } else {
        lines->x.resize(start);
        lines->y.resize(start);
    }
}

// Keeps the error, where the viewer stops reading: "FILE:LINE:COL: what".
static void keepStop(const GrsDiagnostic* diagnostic, void* context)
{
    if (diagnostic->severity != grsError)
        return;
    Picture* picture = static_cast<Picture*>(context);
    char place[48];
    std::snprintf(place, sizeof place, ":%llu:%llu: ", static_cast<unsigned long long>(diagnostic->line),
                  static_cast<unsigned long long>(diagnostic->column));
    picture->stop += place;
    picture->stop += diagnostic->message;
}

// Reads the picture as the viewer does, through the checker's own reading.
// False, having said why, when the file cannot be read at all.
static bool readPicture(const char* name, Picture* picture)
{
    picture->stop = shownName(name);
    GrsDrawing drawing = {takeVertex, endPolyline, &picture->lines};
    GrsExamination result;
    if (!examineFile(name, keepStop, picture, false, &result, &drawing))
        return false;
    picture->left = result.extent.left;
    picture->top = result.extent.top;
    picture->right = result.extent.right;
    picture->bottom = result.extent.bottom;
    picture->hasExtent = result.extentRead;
    picture->complete = result.errors == 0;
    return true;
}

// The extensions that name a format, and the GDAL driver that writes it.
// Other extensions are claimed by drivers no one means (.xml by a
// planetary archive's, .txt by a cartography suite's), so they name none.
struct ExtensionFormat {
    const char* extension;
    const char* driver;
};

static const ExtensionFormat extensionFormats[] = {
    {"geojson", "GeoJSON"},   {"json", "GeoJSON"},  {"geojsons", "GeoJSONSeq"},
    {"geojsonl", "GeoJSONSeq"}, {"shp", "ESRI Shapefile"}, {"gpkg", "GPKG"},
    {"kml", "KML"},           {"gpx", "GPX"},       {"dxf", "DXF"},
    {"gml", "GML"},           {"fgb", "FlatGeobuf"}, {"csv", "CSV"},
    {"sqlite", "SQLite"},     {"gmt", "OGR_GMT"},   {"mif", "MapInfo File"},
    {"tab", "MapInfo File"},
};

// The driver of a vector format this GDAL can write, or null.
static GDALDriver* writingDriver(const char* name)
{
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(name);
    if (driver == nullptr || driver->GetMetadataItem(GDAL_DCAP_VECTOR) == nullptr
        || driver->GetMetadataItem(GDAL_DCAP_CREATE) == nullptr)
        return nullptr;
    return driver;
}

static GDALDriver* driverForExtension(const std::string& extension)
{
    for (const ExtensionFormat& format : extensionFormats)
        if (extension == format.extension)
            return writingDriver(format.driver);
    return nullptr;
}

// ".svg .geojson ...": the extensions that name a format here.
static std::string knownExtensions()
{
    std::string list = ".svg";
    for (const ExtensionFormat& format : extensionFormats)
        if (writingDriver(format.driver) != nullptr)
            list += std::string(" .") + format.extension;
    return list;
}

// The layer creation options of the drivers that print coordinates with
// as many significant digits as asked. Nine print each float's fewest
// digits: a coordinate is the double nearest them, and no float needs more
// than nine. Left alone, GeoJSON prints fifteen decimals, which takes it
// twice as long and loses the digits of a value below 1e-7 (below 5e-16,
// all of them), and GeoJSONSeq seven, which loses more.
struct DigitsOption {
    const char* driver;
    const char* name;
    const char* value;
};

static const DigitsOption digitsOptions[] = {
    {"GeoJSON", "SIGNIFICANT_FIGURES", "9"},
    {"GeoJSONSeq", "SIGNIFICANT_FIGURES", "9"},
    {"GeoJSONSeq", "COORDINATE_PRECISION", "-1"},  // else its seven decimals win
};

// The layer creation options: the digits, where the driver takes them, and
// the geometry of a format's rows, where it holds it as text (CSV).
static CPLStringList layerOptions(GDALDriver* driver, bool mapCoordinates)
{
    CPLStringList options;
    for (const DigitsOption& digits : digitsOptions)
        if (std::strcmp(driver->GetDescription(), digits.driver) == 0)
            options.SetNameValue(digits.name, digits.value);
    // A map's own coordinates are doubles, not a float's few digits: all
    // of them, so that a small map far from the origin keeps its detail.
    if (mapCoordinates && options.FetchNameValue("SIGNIFICANT_FIGURES") != nullptr)
        options.SetNameValue("SIGNIFICANT_FIGURES", "17");
    const char* list = driver->GetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST);
    if (list != nullptr && std::strstr(list, "AS_WKT") != nullptr)
        options.SetNameValue("GEOMETRY", "AS_WKT");
    return options;
}

static bool writeOgr(GDALDriver* driver, const std::string& path, const Picture& picture,
                     const std::string& layerName, const OGRSpatialReference* srs, std::string* error)
{
    CPLErrorReset();
    GDALDatasetUniquePtr dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dataset) {
        *error = gdalMessage("the driver could not create it");
        return false;
    }
    CPLStringList options = layerOptions(driver, picture.mapCoordinates);
    OGRLayer* layer = dataset->CreateLayer(layerName.c_str(), const_cast<OGRSpatialReference*>(srs),
                                           wkbLineString, options.List());
    if (layer == nullptr) {
        *error = gdalMessage("the driver could not create a layer of line strings");
        return false;
    }
    // A table of attributes only would hold rows without the polylines.
    if (layer->GetLayerDefn()->GetGeomFieldCount() == 0) {
        *error = std::string("the ") + driver->GetDescription()
                 + " format holds no geometry, so the polylines would be lost; choose another";
        return false;
    }
    // A CSV row of its geometry alone gets a header with an empty column
    // after it ("WKT,"), and MapInfo's interchange format (.mif) holds no
    // row without an attribute: their rows are numbered instead, as grs
    // check counts the polylines.
    const char* name = driver->GetDescription();
    bool numbered = std::strcmp(name, "CSV") == 0
                    || (std::strcmp(name, "MapInfo File") == 0 && fileExtension(path) == "mif");
    if (numbered) {
        OGRFieldDefn number("polyline", OFTInteger);
        if (layer->CreateField(&number) != OGRERR_NONE) {
            *error = gdalMessage("the driver could not make the polyline number's column");
            return false;
        }
    }
    const Polylines& lines = picture.lines;
    for (std::size_t i = 0, begin = 0; i < lines.ends.size(); begin = lines.ends[i], i++) {
        OGRFeatureUniquePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
        if (numbered)
            feature->SetField(0, int(i + 1));
        auto line = std::make_unique<OGRLineString>();
        line->setPoints(int(lines.ends[i] - begin), lines.x.data() + begin, lines.y.data() + begin);
        feature->SetGeometryDirectly(line.release());
        if (layer->CreateFeature(feature.get()) != OGRERR_NONE) {
            *error = gdalMessage("the driver refused a line string");
            return false;
        }
    }
    dataset.reset();  // closing writes what the driver still holds
    if (CPLGetLastErrorType() >= CE_Failure) {
        *error = gdalMessage("the driver could not finish the file");
        return false;
    }
    return true;
}

// The files the driver made in memory, read out; false when it made a
// folder, which grs does not write.
static bool filesMade(const std::string& folder, const std::string& into,
                      std::vector<OutputFile>* files, std::string* error)
{
    CPLStringList names(VSIReadDir(folder.c_str()));
    for (int i = 0; i < names.size(); i++) {
        std::string name = names[i];
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "/" + name;
        VSIStatBufL status;
        if (VSIStatL(path.c_str(), &status) != 0 || VSI_ISDIR(status.st_mode)) {
            *error = "this format writes a folder (" + name + "), which grs export does not write";
            return false;
        }
        vsi_l_offset length = 0;
        GByte* data = VSIGetMemFileBuffer(path.c_str(), &length, FALSE);
        OutputFile file;
        file.path = into == "-"                            ? into
                    : into.find('/') == std::string::npos ? name
                                                          : folderOf(into) + "/" + name;
        if (data != nullptr)
            file.bytes.assign(reinterpret_cast<const char*>(data), std::size_t(length));
        files->push_back(std::move(file));
    }
    std::sort(files->begin(), files->end(),
              [](const OutputFile& a, const OutputFile& b) { return a.path < b.path; });
    if (into == "-" && files->size() != 1) {
        *error = "this format writes " + std::to_string(files->size())
                 + " files, which standard output cannot take; name OUT";
        return false;
    }
    return true;
}

// The driver writes into memory, named after into's last part; the files
// it made are read out, to be named beside into.
static bool writeInMemory(GDALDriver* driver, const std::string& into, const Picture& picture,
                          const OGRSpatialReference* srs, std::vector<OutputFile>* files, std::string* error)
{
    std::string stem = baseName(into);
    if (into == "-") {
        const char* extension = driver->GetMetadataItem(GDAL_DMD_EXTENSION);
        stem = std::string("polylines") + (extension && *extension ? std::string(".") + extension : "");
    }
    std::size_t dot = stem.find_last_of('.');
    std::string layerName = dot == std::string::npos || dot == 0 ? stem : stem.substr(0, dot);
    std::string folder = "/vsimem/grs-export";
    VSIRmdirRecursive(folder.c_str());
    VSIMkdir(folder.c_str(), 0700);
    files->clear();
    bool ok = writeOgr(driver, folder + "/" + stem, picture, layerName, srs, error)
              && filesMade(folder, into, files, error);
    VSIRmdirRecursive(folder.c_str());
    // The driver's messages name the file in memory: the user knows it
    // by its own name.
    for (std::size_t at; !ok && (at = error->find(folder + "/")) != std::string::npos;)
        error->erase(at, folder.size() + 1);
    return ok;
}

// The files a format's set may hold beside those the driver writes (an
// old set's projection, code page and spatial indexes), by the driver and
// the part of their name after the set's stem, in lower case.
struct SetFiles {
    const char* driver;
    const char* extensions[20];
};

static const SetFiles setFiles[] = {
    {"ESRI Shapefile", {"shp", "shx", "dbf", "prj", "cpg", "qix", "sbn", "sbx", "fbn", "fbx", "ain", "aih",
                        "atx", "ixs", "mxs", "qpj", "fix", "shp.xml", "xml", nullptr}},
    {"MapInfo File", {"tab", "dat", "map", "id", "ind", "cpg", nullptr}},
};

// The files of an old set beside the new one that the new one does not
// replace: named as the set's stem, with an extension the format's sets
// hold.
static std::vector<std::string> oldSetFiles(GDALDriver* driver, const std::vector<OutputFile>& files)
{
    std::vector<std::string> gone;
    const SetFiles* set = nullptr;
    for (const SetFiles& each : setFiles)
        if (std::strcmp(driver->GetDescription(), each.driver) == 0)
            set = &each;
    if (set == nullptr || files.empty())
        return gone;
    std::string folder = folderOf(files[0].path);
    std::string stem = baseName(files[0].path);
    stem = stem.substr(0, stem.find('.'));
    CPLStringList names(VSIReadDir(folder.c_str()));
    for (int i = 0; i < names.size(); i++) {
        std::string name = names[i];
        if (name.size() <= stem.size() + 1 || name.compare(0, stem.size() + 1, stem + ".") != 0)
            continue;
        std::string extension = lowerCase(name.substr(stem.size() + 1));
        std::string path = files[0].path.find('/') == std::string::npos ? name : folder + "/" + name;
        bool known = false;
        for (const char* const* e = set->extensions; *e != nullptr; e++)
            known = known || extension == *e;
        bool written = false;
        for (const OutputFile& file : files)
            written = written || file.path == path;
        if (known && !written)
            gone.push_back(path);
    }
    return gone;
}

// The driver writes into memory; the files it made (a Shapefile makes
// several) are then written out together, each whole, or none of them, and
// what an old set held beside them goes. A set written through a symlink
// goes whole beside the link's target, named as the target.
static bool exportThroughOgr(GDALDriver* driver, const std::string& out, const Picture& picture,
                             const OGRSpatialReference* srs, std::string* error)
{
    std::vector<OutputFile> files;
    bool ok = writeInMemory(driver, out, picture, srs, &files, error);
    if (ok && files.size() > 1 && out != "-") {
        std::string target = followLinks(out);
        if (target != out)
            ok = writeInMemory(driver, target, picture, srs, &files, error);
    }
    if (!ok)
        *error = out + ": " + *error;
    return ok && writeOutputs(files, oldSetFiles(driver, files), error);
}

// The formats whose coordinates are longitude and latitude on WGS 84,
// whatever else a file might say.
static bool takesLongitudeLatitude(GDALDriver* driver)
{
    static const char* const drivers[] = {"KML", "LIBKML", "GPX", "GeoJSON", "GeoJSONSeq"};
    for (const char* name : drivers)
        if (std::strcmp(driver->GetDescription(), name) == 0)
            return true;
    return false;
}

// Where the export writes a map's own coordinates: the map lines' system,
// or WGS 84 for a format that takes nothing else.
struct MapOutput {
    OgrSrsPtr srs;        // the layer's, null for none
    std::string note;     // said on standard error, when not empty
};

// Gives a map its own coordinates back: the placement undone, in double,
// and reprojected to WGS 84 where the format takes only that. A vertex
// WGS 84 cannot hold is dropped, its line split there.
static void placeBack(Picture* picture, const MapLines& map, const OGRSpatialReference* from,
                      const OGRSpatialReference* to)
{
    Polylines& lines = picture->lines;
    picture->mapCoordinates = true;
    for (std::size_t i = 0; i < lines.x.size(); i++) {
        lines.x[i] = (lines.x[i] - map.b) / map.a;
        lines.y[i] = (lines.y[i] - map.d) / map.c;
    }
    if (to == nullptr)
        return;
    CPLErrorReset();
    auto destroy = [](OGRCoordinateTransformation* t) { OGRCoordinateTransformation::DestroyCT(t); };
    std::unique_ptr<OGRCoordinateTransformation, decltype(destroy)> transform(
        OGRCreateCoordinateTransformation(from, to), destroy);
    std::vector<int> ok(lines.x.size(), FALSE);
    if (!transform || (!lines.x.empty()
                       && !transform->Transform(int(lines.x.size()), lines.x.data(), lines.y.data(),
                                                nullptr, ok.data())
                       && CPLGetLastErrorType() >= CE_Failure))
        ok.assign(lines.x.size(), FALSE);
    for (std::size_t i = 0; i < lines.x.size(); i++)
        if (!ok[i])
            lines.x[i] = NAN;
    keepFinite(&lines, nullptr);
    CPLErrorReset();
}

// What the picture's map lines make of the export: its map's coordinates
// in the map's system where they say one, picture units and a note where
// they say none, or say it damaged.
static MapOutput mapOutput(const std::string& source, GDALDriver* driver, Picture* picture)
{
    MapOutput output;
    std::string name = visibleText(shownName(source.c_str()));
    bool lonLat = takesLongitudeLatitude(driver);
    std::string driverName = driver->GetDescription();
    std::string asToday = lonLat ? "its coordinates are picture units, which " + driverName
                                       + " takes for longitude and latitude"
                                 : "it is written in picture units, with no coordinate system";
    if (source == "-") {
        output.note = name + ": map lines are read from a named picture only, so " + asToday;
        return output;
    }
    MapLines map = readMapLines(pictureHeader(source.c_str()));
    if (!map.present) {
        output.note = name + " holds no map lines (grs import writes them for a map), so " + asToday;
        return output;
    }
    if (map.damaged) {
        output.note = name + ": its map lines are damaged (" + map.problem + "), so " + asToday;
        return output;
    }
    OgrSrsPtr srs;
    if (!map.srs.empty() && !(srs = srsOfMapLine(map.srs))) {
        output.note = name + ": its map line names an SRS that GDAL does not know ('" + map.srs + "'), so "
                      + asToday;
        return output;
    }
    if (srs && lonLat) {
        OgrSrsPtr wgs84(new OGRSpatialReference());
        wgs84->SetWellKnownGeogCS("WGS84");
        wgs84->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        placeBack(picture, map, srs.get(), wgs84.get());
        output.srs = std::move(wgs84);
        return output;
    }
    placeBack(picture, map, nullptr, nullptr);
    output.srs = std::move(srs);
    if (!output.srs)
        output.note = name + "'s map names no coordinate system, so it is written in the map's own units"
                      + (lonLat ? ", which " + driverName + " takes for longitude and latitude" : "");
    return output;
}

// The command line: the picture, OUT and the format's name, if given. -1
// when they were read, else the exit status after the help or a usage error.
static int readExportOptions(int argc, char** argv, std::string* source, std::string* out, const char** format)
{
    const std::vector<option> longOptions = longOptionsOf(exportOptions, exportOptionCount);
    const char* output = nullptr;
    opterr = 0;
    optind = 1;
    int c;
    while ((c = getopt_long(argc, argv, ":o:f:h", longOptions.data(), nullptr)) != -1) {
        switch (c) {
        case 'o':
            output = optarg;
            break;
        case 'f':
            *format = optarg;
            break;
        case 'h':
            printCommandHelp(exportUsage, exportAbout, exportOptions, exportOptionCount, 23,
                             "Exit status: 0 written, 1 the picture cannot be read or breaks off (what comes\n"
                             "before the break is written), or OUT cannot be written, 2 a usage error.\n");
            return exitClean;
        default:
            return exportUsageError(optionProblem(c, argv, exportOptions, exportOptionCount));
        }
    }
    if (optind >= argc)
        return exportUsageError("no FILE.grs given");
    if (optind + 1 < argc)
        return exportUsageError(std::string("one FILE.grs only; '") + argv[optind + 1]
                                + "' is one too many");
    if (output == nullptr)
        return exportUsageError("no output given; name it with -o OUT");
    *out = output;
    *source = argv[optind];
    return -1;
}

// The format to write: SVG, or the GDAL driver that --format names or OUT's
// extension stands for. -1 when there is one, else the usage error's status.
static int chooseFormat(const std::string& out, const char* format, bool* svg, GDALDriver** driver)
{
    *svg = false;
    *driver = nullptr;
    if (format != nullptr) {
        *svg = lowerCase(format) == "svg";
        if (!*svg && (*driver = writingDriver(format)) == nullptr)
            return exportUsageError(std::string("--format ") + format
                                    + ": not SVG nor a GDAL driver that writes vector files");
        return -1;
    }
    if (out == "-")
        return exportUsageError("-o - writes to standard output; name the format with --format");
    std::string extension = fileExtension(out);
    *svg = extension == "svg";
    if (!*svg && !extension.empty())
        *driver = driverForExtension(extension);
    if (!*svg && *driver == nullptr)
        return exportUsageError(out + (extension.empty() ? std::string(": no extension names its format")
                                                         : ": '." + extension + "' names no format grs export writes")
                                + "; end OUT with one of " + knownExtensions()
                                + ", or name a GDAL driver with --format");
    return -1;
}

int exportCommand(int argc, char** argv)
{
    std::string source, out;
    const char* format = nullptr;
    if (int status = readExportOptions(argc, argv, &source, &out, &format); status >= 0)
        return status;

    // OUT judged first: a folder or the source itself is the real fault,
    // whatever its name says of the format.
    std::string error;
    protectSource(source);
    if (!checkOutput(out, true, &error)) {
        std::fprintf(stderr, "grs export: %s\n", visibleText(error).c_str());
        return exitFailure;
    }
    startGdal();
    bool svg = false;
    GDALDriver* driver = nullptr;
    if (int status = chooseFormat(out, format, &svg, &driver); status >= 0)
        return status;

    Picture picture = {};
    if (!readPicture(source.c_str(), &picture))
        return exitFailure;
    if (!picture.hasExtent) {
        std::fprintf(stderr, "grs export: %s; nothing written\n", visibleText(picture.stop).c_str());
        return exitFailure;
    }
    MapOutput map;
    if (!svg)
        map = mapOutput(source, driver, &picture);
    if (svg ? !writeWhole(out, svgText({picture.left, picture.top, picture.right, picture.bottom}, picture.lines), &error)
            : !exportThroughOgr(driver, out, picture, map.srs.get(), &error)) {
        std::fprintf(stderr, "grs export: %s\n", visibleText(error).c_str());
        return exitFailure;
    }
    if (!map.note.empty())
        std::fprintf(stderr, "grs export: note: %s\n", map.note.c_str());
    if (!picture.complete) {
        std::size_t written = picture.lines.ends.size();
        std::fprintf(stderr, "grs export: %s; wrote %zu polyline%s\n", visibleText(picture.stop).c_str(), written,
                     written == 1 ? "" : "s");
        return exitFailure;
    }
    return exitClean;
}
