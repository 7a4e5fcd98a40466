// grs import: a drawing or map from another program made into a GRS picture.
#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command/command.h"
#include "command/map_header.h"
#include "command/options.h"
#include "convert/convert.h"
#include "convert/gdal_module.h"
#include "convert/shapes.h"
#include "convert/sources/local_file.h"
#include "convert/svg/svg_hidden.h"
#include "convert/svg/svg_source.h"
#include "grs/layout.h"

namespace {

struct ImportOptions {
    const char* source = nullptr;
    const char* output = nullptr;
    const char* layer = nullptr;
    const char* where = nullptr;
    const char* header = nullptr;
    const char* fromSrs = nullptr;
    const char* toSrs = nullptr;
    bool bordersOnce = false;
    bool keepHidden = false;    // an SVG's outlines whole where later fills cover them
    double simplify = 0;
    long long maxPoints = 0;    // 0: no budget
    bool keepCoordinates = false;
    Extent extent = defaultFitExtent;
    std::string given;          // the options as given, for the default header
};

}  // namespace

static const char importUsage[] =
    "usage: grs import SOURCE -o OUT.grs [--layer NAME] [--where SQL] [--from-srs SRS]\n"
    "                  [--to-srs SRS] [--borders-once] [--simplify TOL] [--max-points N]\n"
    "                  [--fit L,T,R,B | --extent L,T,R,B] [--header TEXT] [--keep-hidden]\n";

static const char importAbout[] =
    "\nMakes a GRS picture of a drawing or map: SVG, or any vector format GDAL reads\n"
    "(GeoJSON, Shapefile, DXF, KML, GPX, GeoPackage, ...).\n"
    "\nOptions:\n";

static int usageError(const std::string& message)
{
    return usageError("import", importUsage, message);
}

static bool parseExtent(const char* text, Extent* extent)
{
    double v[4];
    const char* at = text;
    for (int i = 0; i < 4; i++) {
        char* end;
        v[i] = std::strtod(at, &end);
        // A picture's extent is four floats: a number beyond them is refused.
        if (end == at || !std::isfinite(float(v[i])))
            return false;
        if (i < 3 && *end != ',')
            return false;
        at = end + (i < 3 ? 1 : 0);
        if (i == 3 && *end != '\0')
            return false;
    }
    *extent = {v[0], v[1], v[2], v[3]};
    return float(extent->left) != float(extent->right) && float(extent->top) != float(extent->bottom);
}

static bool parseNumber(const char* text, double* value)
{
    char* end;
    *value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(*value) && *value >= 0;
}

namespace {

enum ImportOption { layerOption = 256, whereOption, simplifyOption, maxPointsOption, fitOption,
                    extentOption, headerOption, fromSrsOption, toSrsOption, bordersOnceOption,
                    keepHiddenOption };

}  // namespace

// "1,9,7,1": an extent as --fit and --extent take it.
static std::string extentText(const Extent& extent)
{
    std::string text;
    for (double side : {extent.left, extent.top, extent.right, extent.bottom}) {
        if (!text.empty())
            text += ',';
        appendShortestFloat(&text, float(side));
    }
    return text;
}

static const std::string fitHelp = "fit into this extent (default " + extentText(defaultFitExtent) + ")";

static const CommandOption importOptions[] = {
    {"output", 'o', 'o', "OUT", "the picture to write; - for standard output"},
    {"layer", 0, layerOption, "NAME", "read only this layer (default: all)"},
    {"where", 0, whereOption, "SQL", "only the features this attribute filter passes"},
    {"to-srs", 0, toSrsOption, "SRS", "reproject into SRS: EPSG:5070, ESRI:54030, a PROJ string,\n"
                                   "a WKT file (PROJ's grids are never fetched)"},
    {"from-srs", 0, fromSrsOption, "SRS", "what the source's coordinates are in, over what it says"},
    {"borders-once", 0, bordersOnceOption, nullptr, "draw every border polygons share once, as a network of\n"
                                                 "lines (simplified as one, so neighbours stay gap-free)"},
    {"keep-hidden", 0, keepHiddenOption, nullptr, "draw an SVG's outlines whole under later opaque fills"},
    {"simplify", 0, simplifyOption, "TOL", "drop vertices within TOL picture units of the line"},
    {"max-points", 0, maxPointsOption, "N", "simplify just enough to write at most N points"},
    {"fit", 0, fitOption, "L,T,R,B", fitHelp.c_str()},
    {"extent", 0, extentOption, "L,T,R,B", "keep the source's coordinates (an SVG's with y negated)\n"
                                        "and write this extent"},
    {"header", 0, headerOption, "TEXT", "the comment lines (default: the source and the options)"},
    {"help", 0, 'h', nullptr, "show this help and exit"},
};
constexpr int importOptionCount = sizeof importOptions / sizeof importOptions[0];

// One long option and its value into the options, and into the record of
// what was given that the default header shows. -1 when taken, else the
// usage error's status.
static int takeOption(int c, const char* value, ImportOptions* options, bool* fit)
{
    for (const CommandOption& o : importOptions)
        if (o.key == c)
            options->given += std::string(options->given.empty() ? "" : " ") + "--" + o.name
                              + (value != nullptr ? std::string(" ") + value : "");
    double number;
    switch (c) {
    case layerOption:
        options->layer = value;
        break;
    case whereOption:
        options->where = value;
        break;
    case simplifyOption:
        if (!parseNumber(value, &options->simplify))
            return usageError(std::string("--simplify wants a tolerance of 0 or more, not '") + value + "'");
        break;
    case maxPointsOption:
        if (!parseNumber(value, &number) || number < 2 || number != std::floor(number) || number > 1e15)
            return usageError(std::string("--max-points wants a whole number of 2 or more, not '") + value + "'");
        options->maxPoints = static_cast<long long>(number);
        break;
    case fitOption:
    case extentOption:
        if (!parseExtent(value, &options->extent))
            return usageError(std::string(c == fitOption ? "--fit" : "--extent")
                              + " wants four numbers L,T,R,B with L != R and T != B, each "
                                "within a float's range, not '"
                              + value + "'");
        if (c == fitOption)
            *fit = true;
        else
            options->keepCoordinates = true;
        break;
    case headerOption:
        options->header = value;
        break;
    case fromSrsOption:
        options->fromSrs = value;
        break;
    case toSrsOption:
        options->toSrs = value;
        break;
    case bordersOnceOption:
        options->bordersOnce = true;
        break;
    case keepHiddenOption:
        options->keepHidden = true;
        break;
    }
    return -1;
}

// Options first: 0 when the import may go on, else the exit status (with
// done set after the help).
static int parseImportOptions(int argc, char** argv, ImportOptions* options, bool* done)
{
    bool fit = false;
    opterr = 0;
    optind = 1;
    int c;
    const std::vector<option> longOptions = longOptionsOf(importOptions, importOptionCount);
    while ((c = getopt_long(argc, argv, ":o:h", longOptions.data(), nullptr)) != -1) {
        if (c == 'o') {
            options->output = optarg;
        } else if (c == 'h') {
            printCommandHelp(importUsage, importAbout, importOptions, importOptionCount, 23,
                             "Exit status: 0 written, 1 the source cannot be read, holds nothing to draw or\n"
                             "is refused, or OUT cannot be written, 2 a usage error (an unknown SRS too).\n");
            *done = true;
            return exitClean;
        } else if (c == ':' || c == '?') {
            return usageError(optionProblem(c, argv, importOptions, importOptionCount));
        } else if (int status = takeOption(c, optarg, options, &fit); status >= 0) {
            return status;
        }
    }
    if (fit && options->keepCoordinates)
        return usageError("--fit and --extent exclude each other");
    if (optind >= argc)
        return usageError("no SOURCE given");
    if (optind + 1 < argc)
        return usageError(std::string("one SOURCE only; '") + argv[optind + 1] + "' is one too many");
    options->source = argv[optind];
    if (options->output == nullptr)
        return usageError("no output given; name it with -o OUT.grs (- for standard output)");
    std::string problem = outputNameProblem(options->output, "import", "grs");
    if (!problem.empty())
        return usageError(problem);
    return 0;
}

// Names that GDAL would open other than as a local file: URLs, and names
// through its virtual file systems, a driver prefix in front or not.
static bool isNetworkName(const std::string& name)
{
    return name.find("://") != std::string::npos || namesVirtualFile(name);
}

static std::size_t pointsToWrite(const Polylines& lines)
{
    std::size_t total = 0;
    for (std::size_t i = 0, begin = 0; i < lines.ends.size(); begin = lines.ends[i], i++)
        total += writtenPoints(lines.ends[i] - begin);
    return total;
}

// The polylines of every shape, simplified first when tolerance (in source
// units) is above 0, without the vertices that are not finite numbers.
// False, with the simplifier's reason, when it fails.
static bool polylinesOf(const Shapes& shapes, double tolerance, Polylines* lines, std::string* error)
{
    if (!simplifyShapes(shapes, tolerance, lines, error))
        return false;
    keepFinite(lines, nullptr);
    return true;
}

// Whether every vertex of polylines first to last (one past) lands on a
// finite float in the picture, or, without a placement, is a finite number.
static bool shapeFinite(const Polylines& lines, std::size_t first, std::size_t last, const Placement* placement)
{
    std::size_t end = last == 0 ? 0 : lines.ends[last - 1];
    for (std::size_t j = first == 0 ? 0 : lines.ends[first - 1]; j < end; j++) {
        double x = lines.x[j], y = lines.y[j];
        bool finite = placement == nullptr ? std::isfinite(x) && std::isfinite(y)
                                           : std::isfinite(float(placedX(*placement, x)))
                                                 && std::isfinite(float(placedY(*placement, y)));
        if (!finite)
            return false;
    }
    return true;
}

// Drops the vertices that are not finite numbers (with a placement, that
// have no finite float for their place in the picture) before anything
// works on the shapes (simplifying, the box): a shape that holds one
// becomes the line strings of its finite pieces, split where a vertex went,
// and goes when none is left. Returns how many went.
static std::size_t dropNonFinite(Shapes* shapes, const Placement* placement = nullptr)
{
    std::size_t dropped = 0;
    Shapes kept;
    bool tagged = shapes->lineFeatures.size() == shapes->lines.ends.size();
    bool any = false;
    for (std::size_t i = 0; i < shapes->ends.size() && !any; i++)
        any = !shapeFinite(shapes->lines, firstPolyline(*shapes, i), shapes->ends[i], placement);
    if (!any)
        return 0;
    for (std::size_t i = 0; i < shapes->ends.size(); i++) {
        std::size_t first = firstPolyline(*shapes, i), last = shapes->ends[i];
        bool finite = shapeFinite(shapes->lines, first, last, placement);
        Polylines own;
        for (std::size_t k = first; k < last; k++) {
            std::size_t begin = k == 0 ? 0 : shapes->lines.ends[k - 1];
            addPolyline(&own, shapes->lines.x.data() + begin, shapes->lines.y.data() + begin,
                        shapes->lines.ends[k] - begin);
        }
        if (!finite)
            dropped += keepFinite(&own, placement);
        if (own.ends.empty())
            continue;
        for (std::size_t k = 0, begin = 0; k < own.ends.size(); begin = own.ends[k], k++) {
            addPolyline(&kept.lines, own.x.data() + begin, own.y.data() + begin, own.ends[k] - begin);
            if (tagged)
                kept.lineFeatures.push_back(shapes->lineFeatures[first]);
        }
        ShapeKind kind = finite ? ShapeKind(shapes->kinds[i]) : shapeLines;
        endShape(&kept, kind);
        if (kind == shapePolygons)
            for (std::size_t k = first; k < last; k++)
                kept.shells[kept.lines.ends.size() - (last - k)] = shapes->shells[k];
    }
    shapes->lines = std::move(kept.lines);
    shapes->ends = std::move(kept.ends);
    shapes->kinds = std::move(kept.kinds);
    shapes->shells = std::move(kept.shells);
    shapes->lineFeatures = std::move(kept.lineFeatures);
    return dropped;
}

// The least tolerance, to 1 %, whose simplification writes at most budget
// points: halving the range of tolerances in proportion, from least (the
// --simplify tolerance, or 0) to most, which must meet the budget.
static bool toleranceForBudget(const Shapes& shapes, double least, double most, std::size_t budget,
                               double* tolerance, std::size_t* fewest)
{
    Polylines lines;
    std::string error;
    if (!polylinesOf(shapes, most, &lines, &error))
        return false;
    *fewest = pointsToWrite(lines);
    if (*fewest > budget)
        return false;
    if (least > 0 && polylinesOf(shapes, least, &lines, &error) && pointsToWrite(lines) <= budget) {
        *tolerance = least;
        return true;
    }
    double low = least > 0 ? least : most * 1e-9;
    double high = most;
    for (int i = 0; i < 60 && high > low * 1.01; i++) {
        double middle = std::sqrt(low * high);
        if (!polylinesOf(shapes, middle, &lines, &error))
            return false;
        std::size_t count = pointsToWrite(lines);
        if (count <= budget)
            high = middle;
        else
            low = middle;
        if (count <= budget && count >= budget - budget / 200)
            break;
    }
    *tolerance = high;
    return true;
}

static bool looksLikeSvg(const std::string& name, const std::string& start)
{
    std::string extension = fileExtension(name);
    return extension == "svg" || extension == "svgz" || svgRootInText(start);
}

// Each drawn element of the SVG as one shape of its polylines, so that
// simplifying keeps its pieces apart as it does a polygon's rings; parts of
// outlines that later opaque fills cover are cut away unless keepHidden.
static void svgShapes(const SvgDrawing& drawing, double tolerance, bool keepHidden, Shapes* shapes)
{
    std::shared_ptr<SvgVisible> visible = startVisibleSvg(drawing, tolerance, keepHidden);
    for (;;) {
        std::size_t before = shapes->lines.ends.size();
        if (!nextVisibleSvgElement(visible.get(), &shapes->lines))
            break;
        if (shapes->lines.ends.size() > before)
            endShape(shapes, shapeLines);
    }
    std::string note = svgOutlinesCutNote(*visible);
    if (!note.empty())
        shapes->notes.push_back(note);
}

// A quarter of a main-view pixel at the output extent, in source units.
static double curveTolerance(const ImportOptions& options, const Box& box)
{
    double pixel = std::min(std::fabs(options.extent.right - options.extent.left) / grsStartViewWidth,
                            std::fabs(options.extent.top - options.extent.bottom) / grsStartViewHeight);
    double scale = 1;
    if (!options.keepCoordinates)
        scale = fitPlacement(box, options.extent).scale;
    if (!(scale > 0))
        return pixel / 4;
    return pixel / 4 / scale;
}

// An SVG's shapes, read without a map library.
static SourceStatus readSvgSource(const ImportOptions& options, Shapes* shapes, std::string* error)
{
    std::string name = options.source;
    if (options.layer != nullptr || options.where != nullptr) {
        *error = "--layer and --where choose among the features of a map; an SVG has none";
        return sourceUsage;
    }
    SvgDrawing drawing;
    std::string problem;
    if (!readSvgFile(name, &drawing, &problem)) {
        *error = name + ": " + problem;
        return sourceBad;
    }
    for (const std::string& note : drawing.notes)
        shapes->notes.push_back(note);
    Box box = svgBounds(drawing);
    if (box.empty && drawing.emptyViewport) {
        *error = name + ": its svg element's viewBox or size is empty (a width or height of 0, as "
                        "viewBox=\"0 0 0 0\"), so it draws nothing";
        return sourceBad;
    }
    if (box.empty) {
        *error = name + ": nothing drawable in it (no path, line, polyline, polygon, rect, circle "
                        "or ellipse)";
        // What was left out says why nothing is.
        for (const std::string& note : drawing.notes)
            *error += "\ngrs import: note: " + note;
        return sourceBad;
    }
    svgShapes(drawing, curveTolerance(options, box), options.keepHidden, shapes);
    return sourceRead;
}

static std::vector<std::string> headerLines(const ImportOptions& options)
{
    std::vector<std::string> lines;
    if (options.header != nullptr) {
        std::string text = options.header;
        std::size_t at = 0;
        while (at <= text.size() && !text.empty()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }
    // The name and the options are escaped as messages show them: a line
    // break in either would end the comment line, and the rest of it would
    // be read as the header's end and the picture's numbers.
    lines.push_back("Imported by grs import from " + visibleText(baseName(options.source)));
    if (!options.given.empty())
        lines.push_back("Options: " + visibleText(options.given));
    return lines;
}

namespace {

// One import on its way through: what was read, the polylines made of it and
// where they are placed.
struct Import {
    const ImportOptions& options;
    Progress progress;
    MapRead read;             // the shapes, from the map module or the SVG reader
    Polylines lines;
    Box box;
    Placement placement;
    long long points = 0;     // point features, which a picture cannot draw
    std::size_t dropped = 0;  // vertices that are no finite number a picture holds
    bool isMap = false;       // read through GDAL: the header keeps its map lines
    // The shapes were made polylines as they were read, none held apart,
    // where nothing after the reading needs them (no simplifying, no borders).
    bool asRead = false;
};

}  // namespace

// A failure said on standard error, once the progress count is gone.
static int importFailed(Import* run, const std::string& message)
{
    endProgress(&run->progress);
    std::fprintf(stderr, "grs import: %s\n", visibleText(message).c_str());
    return exitFailure;
}

// The map module, or the failure to load it said as trouble.
static const GdalModule* mapModule(Import* run, int* status)
{
    std::string error;
    const GdalModule* module = gdalModule(&error);
    if (module == nullptr) {
        endProgress(&run->progress);
        std::fprintf(stderr, "grs import: %s\n", visibleText(error).c_str());
        *status = exitTrouble;
    }
    return module;
}

// Step 1: before any work, a local source that is a file that can be read,
// an OUT that may be written and is not the source, and the projections
// known. -1 when all is well, else the exit status.
static int checkBeforeWork(Import* run)
{
    std::string name = run->options.source;
    if (isNetworkName(name)) {
        std::fprintf(stderr, "grs import: %s: refused: grs import reads local files only\n",
                     visibleText(name).c_str());
        return exitFailure;
    }
    std::string error;
    if (run->options.fromSrs != nullptr || run->options.toSrs != nullptr) {
        int status = exitTrouble;
        const GdalModule* module = mapModule(run, &status);
        if (module == nullptr)
            return status;
        if (!module->parseReprojection(run->options.fromSrs, run->options.toSrs, &error))
            return usageError(error);
    }
    protectSource(name);
    if (!checkSourceFile(name, &error) || !checkOutput(run->options.output, true, &error)) {
        std::fprintf(stderr, "grs import: %s\n", visibleText(error).c_str());
        return exitFailure;
    }
    return -1;
}

// Step 2: the source's shapes, by the reader its kind needs, reprojected and
// with shared borders taken once as asked. Only a map, or an SVG to be
// reprojected, loads the map module.
static int readShapes(Import* run)
{
    const ImportOptions& options = run->options;
    startProgress(&run->progress);
    run->isMap = !looksLikeSvg(options.source, svgFileStart(options.source, 4096));
    run->asRead = run->isMap && !options.bordersOnce && options.simplify == 0 && options.maxPoints == 0;
    bool reprojecting = options.fromSrs != nullptr || options.toSrs != nullptr;
    const GdalModule* module = nullptr;
    if (run->isMap || reprojecting) {
        int status = exitTrouble;
        if ((module = mapModule(run, &status)) == nullptr)
            return status;
    }
    std::string error;
    SourceStatus read;
    Shapes* shapes = &run->read.shapes;
    if (run->isMap) {
        MapRequest request = {options.source, options.layer, options.where, options.bordersOnce, run->asRead};
        read = module->readMap(request, &run->read, &run->progress, &error);
    } else {
        read = readSvgSource(options, shapes, &error);
        if (read == sourceRead) {
            run->dropped += dropNonFinite(shapes);
            if (reprojecting && !module->reprojectShapes(shapes, options.source, &run->dropped, &error))
                read = sourceUsage;
        }
        if (read == sourceRead && options.bordersOnce)
            shapes->notes.push_back("--borders-once found no polygons: the lines are written as they are");
    }
    if (read == sourceUsage) {
        endProgress(&run->progress);
        return usageError(error);
    }
    if (read != sourceRead)
        return importFailed(run, error);
    run->dropped += run->read.dropped;
    // A PROJ string as given is shorter than OGR's own, which spells out
    // every default.
    const char* given = options.toSrs != nullptr ? options.toSrs : options.fromSrs;
    if (run->isMap && run->read.mapSrs.empty() && given != nullptr && given[0] == '+' && srsFitsMapLine(given))
        run->read.mapSrs = given;
    return -1;
}

// The feature a polyline came from, as a note names it.
static std::string featureName(const Shapes& shapes, const FeatureTag& tag)
{
    std::string name = "feature " + std::to_string(tag.fid);
    if (shapes.layerNames.size() > 1 && tag.layer >= 0 && std::size_t(tag.layer) < shapes.layerNames.size())
        name += " of layer '" + shapes.layerNames[tag.layer] + "'";
    return name;
}

// A map whose extent a few stray vertices set (a vertex at a pole a
// projection cannot reach, a coordinate typed wrong) is drawn as a speck:
// said, naming the farthest's feature, when a vertex lies beyond a hundred
// times the median distance from the vertices' median place, and such
// vertices are a few: three, or one in a hundred. The medians are of a sample, so
// that a large map takes no copy of its vertices.
static void noteFarVertices(Import* run)
{
    const Polylines& lines = run->lines;
    std::size_t count = lines.x.size();
    if (count < 8)
        return;
    std::size_t step = std::max<std::size_t>(1, count / 16384);
    std::vector<double> xs, ys, distances;
    for (std::size_t i = 0; i < count; i += step)
        if (std::isfinite(lines.x[i]) && std::isfinite(lines.y[i])) {
            xs.push_back(lines.x[i]);
            ys.push_back(lines.y[i]);
        }
    if (xs.size() < 8)
        return;
    auto median = [](std::vector<double>* values) {
        std::nth_element(values->begin(), values->begin() + values->size() / 2, values->end());
        return (*values)[values->size() / 2];
    };
    double middleX = median(&xs), middleY = median(&ys);
    for (std::size_t i = 0; i < xs.size(); i++)
        distances.push_back(std::hypot(xs[i] - middleX, ys[i] - middleY));
    double typical = median(&distances);
    if (!(typical > 0))
        return;
    std::size_t far = 0, farthestLine = 0, line = 0;
    double farthest = 0;
    for (std::size_t i = 0; i < count; i++) {
        while (line < lines.ends.size() && lines.ends[line] <= i)
            line++;
        double distance = std::hypot(lines.x[i] - middleX, lines.y[i] - middleY);
        if (!(distance > 100 * typical) || !std::isfinite(distance))
            continue;
        far++;
        if (distance > farthest) {
            farthest = distance;
            farthestLine = line;
        }
    }
    if (far == 0 || far > std::max<std::size_t>(count / 100, 3))
        return;
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%.3g times the median distance of the vertices from their middle",
                  farthest / typical);
    const Shapes& shapes = run->read.shapes;
    std::string where = farthestLine < shapes.lineFeatures.size()
                            ? featureName(shapes, shapes.lineFeatures[farthestLine])
                            : "";
    run->read.shapes.notes.push_back(std::to_string(far) + (far == 1 ? " vertex lies" : " vertices lie")
                                + " far from the rest of the map and set" + (far == 1 ? "s" : "")
                                + " its extent, so the rest is drawn small: the farthest at "
                                + numbers + (where.empty() ? "" : ", in " + where));
}

// Step 3: the shapes as polylines, unsimplified, and their box.
static int shapesToPolylines(Import* run)
{
    // Shapes that nothing is to simplify give their polylines away.
    Shapes* shapes = &run->read.shapes;
    if (run->options.simplify > 0 || run->options.maxPoints > 0)
        run->lines = shapes->lines;
    else
        run->lines = std::move(shapes->lines);
    run->points = shapes->points;
    noteFarVertices(run);
    run->dropped += keepFinite(&run->lines, nullptr);
    run->box = emptyBox();
    for (std::size_t i = 0; i < run->lines.x.size(); i++)
        growBox(&run->box, run->lines.x[i], run->lines.y[i]);
    if (run->box.empty)
        return importFailed(run, std::string(run->options.source) + ": no line strings or polygons in it"
                                     + (run->points > 0 ? " (only points)" : ""));
    return -1;
}

// The largest coordinate simplified where it stands: its square and sums
// stay well within the doubles.
constexpr double largestToSimplify = 1e150;

// Step 4: where the polylines go in the picture, simplified as --simplify
// and --max-points ask, and without a vertex a picture cannot hold.
static int placeAndSimplify(Import* run)
{
    const ImportOptions& options = run->options;
    run->placement = {1, 0, 0, 0, 0};
    if (!options.keepCoordinates)
        run->placement = fitPlacement(run->box, options.extent);
    bool simplifying = options.simplify > 0
                       || (options.maxPoints > 0 && pointsToWrite(run->lines) > std::size_t(options.maxPoints));
    const Box& source = run->box;
    double reach = std::max(std::max(std::fabs(source.minX), std::fabs(source.maxX)),
                            std::max(std::fabs(source.minY), std::fabs(source.maxY)));
    if (simplifying && (options.keepCoordinates || reach > largestToSimplify)) {
        // GEOS squares and adds coordinates: near the ends of the doubles
        // they overflow and its simplifier never ends. Kept coordinates go
        // first where a picture cannot hold them; others are simplified in
        // their places in the picture.
        Shapes* shapes = &run->read.shapes;
        if (options.keepCoordinates) {
            run->dropped += dropNonFinite(shapes, &run->placement);
        } else {
            for (std::size_t j = 0; j < shapes->lines.x.size(); j++) {
                shapes->lines.x[j] = placedX(run->placement, shapes->lines.x[j]);
                shapes->lines.y[j] = placedY(run->placement, shapes->lines.y[j]);
            }
            run->placement = {1, 0, 0, 0, 0};
        }
        run->lines = shapes->lines;
        run->box = emptyBox();
        for (std::size_t i = 0; i < run->lines.x.size(); i++)
            growBox(&run->box, run->lines.x[i], run->lines.y[i]);
    }
    if (simplifying)
        findCrossings(&run->read.shapes);
    double perOutputUnit = run->placement.scale > 0 ? 1 / run->placement.scale : 0;
    double tolerance = options.simplify * perOutputUnit;
    if (options.maxPoints > 0 && pointsToWrite(run->lines) > std::size_t(options.maxPoints)) {
        const Box& box = run->box;
        double diagonal = std::hypot(box.maxX - box.minX, box.maxY - box.minY);
        std::size_t fewest = 0;
        double budgetTolerance = 0;
        if (!toleranceForBudget(run->read.shapes, tolerance, std::max(diagonal, tolerance),
                                std::size_t(options.maxPoints), &budgetTolerance, &fewest))
            return importFailed(run, std::string(options.source) + ": --max-points "
                                         + std::to_string(options.maxPoints)
                                         + " cannot be met: simplified as far as it goes, the drawing still takes "
                                         + std::to_string(fewest) + " points");
        tolerance = budgetTolerance;
    }
    std::string error;
    if (tolerance > 0 && !polylinesOf(run->read.shapes, tolerance, &run->lines, &error))
        return importFailed(run, "--simplify: " + error);
    // Kept coordinates beyond a float's range have no place in a picture.
    run->dropped += keepFinite(&run->lines, &run->placement);
    if (run->lines.ends.empty())
        return importFailed(run, std::string(options.source)
                                     + ": no vertex lies within the range of a picture's numbers");
    return -1;
}

// What was left out of the picture, and why.
static void sayNotes(const Import& run)
{
    if (run.points > 0)
        std::fprintf(stderr, "grs import: note: %lld point%s skipped; a picture draws lines only\n",
                     run.points, run.points == 1 ? "" : "s");
    const Shapes& shapes = run.read.shapes;
    if (shapes.texts > 0)
        std::fprintf(stderr, "grs import: note: %lld text%s left out; a picture holds lines, not text\n",
                     shapes.texts, shapes.texts == 1 ? "" : "s");
    if (run.dropped > 0)
        std::fprintf(stderr,
                     "grs import: note: %zu %s dropped: not a finite number, or beyond "
                     "the range of a picture's numbers\n",
                     run.dropped, run.dropped == 1 ? "vertex" : "vertices");
    for (const std::string& note : shapes.notes)
        std::fprintf(stderr, "grs import: note: %s\n", visibleText(note).c_str());
}

namespace {

// What the picture's text is made of, for writing it as it is made.
struct PictureText {
    const std::vector<std::string>& header;
    const Extent& extent;
    const Polylines& lines;
    const Placement& placement;
};

}  // namespace

static bool writePictureText(void* context, bool (*put)(void* sink, const char* bytes, std::size_t count),
                             void* sink)
{
    const PictureText& text = *static_cast<const PictureText*>(context);
    return grsWrite(text.header, text.extent, text.lines, text.placement, put, sink);
}

// Step 5: the picture's text, written whole to OUT.
static int writePicture(Import* run)
{
    showProgress(&run->progress, "points written", (long long)run->lines.x.size());
    // The lines are final: the shapes they came from go before the
    // picture's text is made.
    Shapes* shapes = &run->read.shapes;
    shapes->lines = Polylines();
    shapes->ends = std::vector<std::size_t>();
    shapes->shells = std::vector<char>();
    std::vector<std::string> header = headerLines(run->options);
    if (run->isMap && run->options.header == nullptr) {
        const Placement& p = run->placement;
        for (const std::string& line : mapLinesFor(run->read.mapSrs, p.scale, p.centreX - p.scale * p.sourceX,
                                                   p.scale, p.centreY - p.scale * p.sourceY))
            header.push_back(line);
    } else if (run->isMap) {
        shapes->notes.push_back("--header replaces the header, map lines too: the picture does not "
                                    "keep the map's coordinate system and placement, and grs export "
                                    "writes it in picture units");
    }
    endProgress(&run->progress);
    sayNotes(*run);
    // Written straight into the file as it is made: the text of a large
    // picture would take more memory than its polylines.
    PictureText text = {header, run->options.extent, run->lines, run->placement};
    std::string error;
    if (!writeWholeStreamed(run->options.output, {writePictureText, &text}, &error)) {
        std::fprintf(stderr, "grs import: %s\n", visibleText(error).c_str());
        return exitFailure;
    }
    return exitClean;
}

static int runImport(const ImportOptions& options)
{
    Import run = {options, {}, {}, {}, {}, {}, 0, 0, false, false};
    for (int (*step)(Import*) : {checkBeforeWork, readShapes, shapesToPolylines, placeAndSimplify})
        if (int status = step(&run); status >= 0)
            return status;
    return writePicture(&run);
}

int importCommand(int argc, char** argv)
{
    ImportOptions options;
    bool done = false;
    int status = parseImportOptions(argc, argv, &options, &done);
    if (status != 0 || done)
        return status;
    return runImport(options);
}
