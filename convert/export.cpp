// grs export: a GRS picture's polylines as line strings for another program,
// through OGR in any format it writes, or as SVG written here.
#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "command/command.h"
#include "command/options.h"
#include "convert/convert.h"
#include "convert/sources/ogr_source.h"
#include "grs/layout.h"

namespace {

// A picture as the viewer draws it: its extent and the polylines it reads,
// up to where the reading stopped.
struct Picture {
    float left, top, right, bottom;
    Polylines lines;
    bool hasExtent;       // the header and the extent were read
    bool complete;
    std::string stop;     // where and why the reading stopped, when it did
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

// The fewest digits that read back to the same double: the width of an
// extent near the ends of the floats is beyond them.
static void appendShortestDouble(std::string* out, double value)
{
    char digits[32];
    std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    out->append(digits, r.ptr);
}

// SVG with y pointing down: a polyline element per polyline, the viewBox
// the picture's extent, drawn at the size of the viewer's start main view
// (shaped as the extent) with lines about a pixel wide. A
// mirrored extent is mirrored back by a group. The stroke width is in user
// units, which every program honours; a program that knows vector-effect
// draws one screen pixel at any zoom instead, through a style rule that the
// others pass over (a non-scaling stroke of the user-unit width would be a
// hairline in it).
static std::string svgText(const Picture& picture)
{
    double left = std::min(picture.left, picture.right);
    double width = std::abs(double(picture.right) - picture.left);
    double top = std::max(picture.top, picture.bottom);
    double height = std::abs(double(picture.top) - picture.bottom);
    // Pixels per world unit at the main view's size, the extent's shape kept.
    double scale = 1;
    if (width > 0 && height > 0)
        scale = std::min(grsStartViewWidth / width, grsStartViewHeight / height);
    else if (width > 0 || height > 0)
        scale = width > 0 ? grsStartViewWidth / width : grsStartViewHeight / height;
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    appendShortestDouble(&out, std::max(1.0, std::round(width * scale)));
    out += "\" height=\"";
    appendShortestDouble(&out, std::max(1.0, std::round(height * scale)));
    out += "\" viewBox=\"";
    appendShortestFloat(&out, left);
    out += ' ';
    appendShortestFloat(&out, -top);
    out += ' ';
    appendShortestDouble(&out, width);
    out += ' ';
    appendShortestDouble(&out, height);
    out += "\">\n<style>@supports (vector-effect: non-scaling-stroke) { polyline { "
           "vector-effect: non-scaling-stroke; stroke-width: 1px } }</style>\n"
           "<g fill=\"none\" stroke=\"black\" stroke-width=\"";
    appendShortestFloat(&out, float(1 / scale));
    out += "\"";
    bool mirrorX = picture.left > picture.right;
    bool mirrorY = picture.bottom > picture.top;
    if (mirrorX || mirrorY) {
        out += " transform=\"matrix(";
        out += mirrorX ? "-1" : "1";
        out += " 0 0 ";
        out += mirrorY ? "-1" : "1";
        out += ' ';
        appendShortestDouble(&out, mirrorX ? double(picture.left) + picture.right : 0);
        out += ' ';
        appendShortestDouble(&out, mirrorY ? -(double(picture.top) + picture.bottom) : 0);
        out += ")\"";
    }
    out += ">\n";
    const Polylines& lines = picture.lines;
    for (std::size_t i = 0, begin = 0; i < lines.ends.size(); begin = lines.ends[i], i++) {
        out += "<polyline points=\"";
        for (std::size_t j = begin; j < lines.ends[i]; j++) {
            if (j > begin)
                out += ' ';
            appendShortestFloat(&out, lines.x[j]);
            out += ',';
            appendShortestFloat(&out, -lines.y[j]);
        }
        out += "\"/>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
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
static CPLStringList layerOptions(GDALDriver* driver)
{
    CPLStringList options;
    for (const DigitsOption& digits : digitsOptions)
        if (std::strcmp(driver->GetDescription(), digits.driver) == 0)
            options.SetNameValue(digits.name, digits.value);
    const char* list = driver->GetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST);
    if (list != nullptr && std::strstr(list, "AS_WKT") != nullptr)
        options.SetNameValue("GEOMETRY", "AS_WKT");
    return options;
}

static bool writeOgr(GDALDriver* driver, const std::string& path, const Picture& picture,
                     const std::string& layerName, std::string* error)
{
    CPLErrorReset();
    GDALDatasetUniquePtr dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dataset) {
        *error = gdalMessage("the driver could not create it");
        return false;
    }
    CPLStringList options = layerOptions(driver);
    OGRLayer* layer = dataset->CreateLayer(layerName.c_str(), nullptr, wkbLineString, options.List());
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
    // after it ("WKT,"): its rows are numbered instead, as grs check counts
    // the polylines.
    bool numbered = std::strcmp(driver->GetDescription(), "CSV") == 0;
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

// The driver writes into memory; the files it made (a Shapefile makes
// several) are then written out together, each whole, or none of them.
static bool exportThroughOgr(GDALDriver* driver, const std::string& out, const Picture& picture,
                             std::string* error)
{
    std::string stem = baseName(out);
    if (out == "-") {
        const char* extension = driver->GetMetadataItem(GDAL_DMD_EXTENSION);
        stem = std::string("polylines") + (extension && *extension ? std::string(".") + extension : "");
    }
    std::size_t dot = stem.find_last_of('.');
    std::string layerName = dot == std::string::npos || dot == 0 ? stem : stem.substr(0, dot);
    std::string folder = "/vsimem/grs-export";
    VSIRmdirRecursive(folder.c_str());
    VSIMkdir(folder.c_str(), 0700);
    std::vector<OutputFile> files;
    bool ok = writeOgr(driver, folder + "/" + stem, picture, layerName, error)
              && filesMade(folder, out, &files, error);
    VSIRmdirRecursive(folder.c_str());
    if (!ok)
        *error = out + ": " + *error;
    return ok && writeOutputs(files, error);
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
            std::fputs(exportUsage, stdout);
            std::fputs(exportAbout, stdout);
            printOptionLines(exportOptions, exportOptionCount, 23);
            std::fputs("\nExit status: 0 written, 1 the picture cannot be read or breaks off (what comes\n"
                       "before the break is written), or OUT cannot be written, 2 a usage error.\n",
                       stdout);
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
    if (svg ? !writeWhole(out, svgText(picture), &error)
            : !exportThroughOgr(driver, out, picture, &error)) {
        std::fprintf(stderr, "grs export: %s\n", visibleText(error).c_str());
        return exitFailure;
    }
    if (!picture.complete) {
        std::size_t written = picture.lines.ends.size();
        std::fprintf(stderr, "grs export: %s; wrote %zu polyline%s\n", visibleText(picture.stop).c_str(), written,
                     written == 1 ? "" : "s");
        return exitFailure;
    }
    return exitClean;
}
