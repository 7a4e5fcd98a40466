// grs import's map-making, run as the user runs it: reprojection (offline,
// as ogr2ogr reprojects), and borders drawn once.
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "convert_support.h"

namespace {

const char europeSource[] = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {},
 "geometry": {"type": "LineString", "coordinates": [[8, 45], [9.5, 46.2], [11.25, 47.125]]}},
{"type": "Feature", "properties": {},
 "geometry": {"type": "Polygon", "coordinates": [
   [[7, 44], [12, 44], [12, 48], [7, 48], [7, 44]],
   [[9, 45], [10, 45], [10, 46], [9, 45]]]}}
]})";

// The same shapes in a file that names no SRS.
const char europeCsv[] = "id,WKT\n"
                         "1,\"LINESTRING (8 45,9.5 46.2,11.25 47.125)\"\n"
                         "2,\"POLYGON ((7 44,12 44,12 48,7 48,7 44),(9 45,10 45,10 46,9 45))\"\n";

// North Carolina's 100 counties, in NAD27 longitude and latitude.
const std::string counties = std::string(CONVERT_DATA_DIR) + "/nc_counties.shp";

void startGdalForTest()
{
    static bool started = false;
    if (!started)
        GDALAllRegister();
    started = true;
}

int runShell(const std::string& command)
{
    int raw = std::system((command + " >shell.out 2>&1 </dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

std::size_t pointCount(const Picture& picture)
{
    std::size_t total = 0;
    for (const Line& line : picture.lines)
        total += line.size();
    return total;
}

// Equal but for the rounding of two nearly equal doubles to float: at most
// one float step apart.
void expectSameFloats(const std::vector<Line>& actual, const std::vector<Line>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); i++) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << "polyline " << i;
        for (std::size_t j = 0; j < actual[i].size(); j++) {
            for (auto [a, b] : {std::pair{actual[i][j].x, expected[i][j].x},
                                std::pair{actual[i][j].y, expected[i][j].y}}) {
                float step = std::nextafter(std::fabs(b), INFINITY) - std::fabs(b);
                EXPECT_LE(std::fabs(a - b), step) << i << ":" << j << " " << a << " " << b;
            }
        }
    }
}

struct ReprojectCase {
    const char* name;
    const char* file;       // written with text, or a path as it is when text is null
    const char* text;
    std::string grsOptions;
    std::string ogrOptions;
};

TEST_F(Import, ReprojectsAsOgr2ogrDoes)
{
    const std::string laea = "'+proj=laea +lat_0=46 +lon_0=10'";
    const ReprojectCase cases[] = {
        {"to Web Mercator", "eu.geojson", europeSource, "--to-srs EPSG:3857", "-t_srs EPSG:3857"},
        {"to a UTM zone", "eu.geojson", europeSource, "--to-srs EPSG:32632", "-t_srs EPSG:32632"},
        {"to a PROJ string", "eu.geojson", europeSource, "--to-srs " + laea, "-t_srs " + laea},
        {"to a WKT file", "eu.geojson", europeSource, "--to-srs europe.wkt", "-t_srs europe.wkt"},
        {"from a source that names none", "eu.csv", europeCsv,
         "--from-srs EPSG:4326 --to-srs EPSG:3857", "-s_srs EPSG:4326 -t_srs EPSG:3857"},
        {"from another SRS than the source names", "eu.geojson", europeSource,
         "--from-srs EPSG:4258 --to-srs EPSG:3035", "-s_srs EPSG:4258 -t_srs EPSG:3035"},
        {"NAD27 counties to CONUS Albers", counties.c_str(), nullptr, "--to-srs EPSG:5070",
         "-t_srs EPSG:5070"},
    };
    // Europe's equal-area system, whose area of use holds the source.
    ASSERT_EQ(runShell("{ gdalsrsinfo -o wkt EPSG:3035 >europe.wkt; }"), 0);
    for (const ReprojectCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text != nullptr)
            writeFile(c.file, c.text);
        std::filesystem::remove("reference.geojson");
        ASSERT_EQ(runShell("ogr2ogr -f GeoJSON reference.geojson '" + std::string(c.file) + "' "
                           + c.ogrOptions),
                  0)
            << readWhole("shell.out");
        Outcome run = grs("import reference.geojson --extent 0,1,1,0 -o reference.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        run = grs("import '" + std::string(c.file) + "' " + c.grsOptions
                  + " --extent 0,1,1,0 -o out.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        Picture picture = pictureFile("out.grs");
        expectSameFloats(picture.lines, pictureFile("reference.grs").lines);
        // Metres now, not degrees.
        EXPECT_GT(std::fabs(picture.lines.at(0).at(0).x) + std::fabs(picture.lines.at(0).at(0).y),
                  1000);
    }
}

// Seen from above (0, 0) on a sphere, the far side of the earth does not
// draw: its points are dropped and the lines through them split, a ring's
// pieces joined across its closing vertex, a ring wholly in sight kept.
TEST_F(Import, PointsOutsideTheProjectionAreDroppedAndLinesSplit)
{
    writeFile("far.csv", "id,WKT\n"
                         "1,\"LINESTRING (0 0,30 0,60 0,120 0,60 5,150 5,60 10,30 10)\"\n"
                         "2,\"POLYGON ((60 -10,120 -10,120 -20,60 -20,60 -10))\"\n"
                         "3,\"MULTIPOLYGON (((10 10,20 10,20 20,10 10)),((100 0,110 0,110 9,100 0)))\"\n");
    const double radius = 6370000;
    Outcome run = grs("import far.csv --from-srs '+proj=longlat +R=6370000' "
                      "--to-srs '+proj=ortho +lat_0=0 +lon_0=0 +R=6370000' "
                      "--extent -7e6,7e6,7e6,-7e6 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<std::pair<double, double>>> degrees = {
        {{0, 0}, {30, 0}, {60, 0}}, {{60, 10}, {30, 10}}, {{60, -20}, {60, -10}},
        {{10, 10}, {20, 10}, {20, 20}, {10, 10}}};
    std::vector<Line> expected;
    for (const auto& line : degrees) {
        Line projected;
        for (auto [lon, lat] : line) {
            double phi = lat * M_PI / 180, lambda = lon * M_PI / 180;
            projected.push_back({float(radius * std::cos(phi) * std::sin(lambda)),
                                 float(radius * std::sin(phi))});
        }
        expected.push_back(projected);
    }
    expectLines(pictureFile("out.grs").lines, expected, 1);
    // One note for all of them: 120 0 and 150 5 of the line, two of the
    // ring, three of the second polygon, whose first stays whole.
    std::size_t first = run.err.find("7 points");
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("grs import: note:"), run.err.rfind("grs import: note:")) << run.err;
}

// A picture that knows no map.
const char picture[] =
    "A picture\n*\n0 10 10 0\n3\n"
    "3 1 1 5 9 9 1\n"
    "2 2 5 8 5\n"
    "5 0.5 0.5 9.5 0.5 9.5 9.5 0.5 9.5 0.5 0.5\n";

// Countries as a small-scale world map has them: Antarctica reaching the
// pole, a country on each side of 180 degrees, one in the middle latitudes.
const char worldSource[] = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"name": "Antarctica"}, "geometry": {"type": "Polygon",
 "coordinates": [[[-180, -90], [-180, -84.7], [-60, -62.5], [0, -70], [120, -66], [180, -84.7],
                  [180, -90], [-180, -90]]]}},
{"type": "Feature", "properties": {"name": "Fiji"}, "geometry": {"type": "MultiPolygon",
 "coordinates": [[[[178, -17], [180, -16], [180, -18], [178, -17]]],
                 [[[-180, -16], [-179.8, -16.5], [-180, -17], [-180, -16]]]]}},
{"type": "Feature", "properties": {"name": "France"}, "geometry": {"type": "Polygon",
 "coordinates": [[[-4, 48], [2, 51], [8, 49], [7, 44], [-1, 43], [-4, 48]]]}},
{"type": "Feature", "properties": {"name": "Canada"}, "geometry": {"type": "Polygon",
 "coordinates": [[[-140, 60], [-60, 47], [-80, 83.1], [-140, 60]]]}}
]})";

// The widest segment of the picture's lines, in x.
float widestStep(const Picture& picture)
{
    float widest = 0;
    for (const Line& line : picture.lines)
        for (std::size_t i = 1; i < line.size(); i++)
            widest = std::max(widest, std::fabs(line[i].x - line[i - 1].x));
    return widest;
}

struct CutCase {
    const char* name;
    const char* file;
    const char* text;
    const char* options;
    float lowestY, highestY;  // the vertices' y must reach these, within a metre, and stay inside
    float widest;             // no segment wider than this in x (a cut edge may span the map)
    std::size_t polylines;
};

// A projection is cut to where it holds before reprojecting: a Mercator's
// latitudes to 85.0511 degrees (y within half the equator's length), and
// every line split at the antimeridian of the target, not drawn across the
// map. One note counts the features cut.
TEST_F(Import, GeometriesAreCutToWhereTheProjectionHolds)
{
    const float half = 20037508.34f;  // half the equator, in metres
    const CutCase cases[] = {
        {"world to Web Mercator", "world.geojson", worldSource, "--to-srs EPSG:3857", -half, 17913910,
         2 * half, 5},
        // On the ellipsoid, 85.0511 degrees lies a little nearer the equator.
        {"world to a Mercator of PROJ's", "world.geojson", worldSource, "--to-srs '+proj=merc'", -19994876,
         17871428, 2 * half, 5},
        {"across 30 west to a Pacific-centred map", "atlantic.csv",
         "id,WKT\n1,\"LINESTRING (-40 10,-20 10)\"\n",
         "--from-srs EPSG:4326 --to-srs '+proj=eqc +lon_0=150 +R=6378137'", 1113194, 1113195, 1.2e6f, 2},
        {"across 180 east to Web Mercator", "pacific.csv",
         "id,WKT\n1,\"LINESTRING (170 10,190 10)\"\n", "--from-srs EPSG:4326 --to-srs EPSG:3857",
         1118889, 1118891, 1.2e6f, 2},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file, c.text);
        Outcome run = grs(std::string("import ") + c.file + " " + c.options
                          + " --extent -3e7,3e7,3e7,-3e7 -o out.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        Picture picture = pictureFile("out.grs");
        float low = INFINITY, high = -INFINITY;
        for (const Line& line : picture.lines)
            for (const GrsPoint& p : line) {
                low = std::min(low, p.y);
                high = std::max(high, p.y);
                EXPECT_LE(std::fabs(p.x), half) << p.x;
            }
        EXPECT_NEAR(low, c.lowestY, 2);
        EXPECT_NEAR(high, c.highestY, c.highestY / 1000);
        EXPECT_LE(widestStep(picture), c.widest);
        EXPECT_EQ(picture.lines.size(), c.polylines);
        EXPECT_NE(run.err.find("cut to where"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("far from"), std::string::npos) << run.err;
    }
    // Uncut, as before: a map inside the area of use.
    writeFile("eu.geojson", europeSource);
    Outcome run = grs("import eu.geojson --to-srs EPSG:3857 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

// Natural Earth's countries, Antarctica to the pole, in Web Mercator: the
// world stays on the map, every vertex within the projection's square and
// Antarctica kept down to the cut at 85.0511 degrees south.
TEST_F(Import, NaturalEarthInWebMercatorStaysWithinItsSquare)
{
    const double side = 20037508.342789244;  // the square's half side, in metres
    Outcome run = grs("import '" + std::string(CONVERT_DATA_DIR) + "/ne_countries.shp' --to-srs EPSG:3857"
                      " --extent -20037509,20037509,20037509,-20037509 -o world.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("features cut to where 'EPSG:3857' holds"), std::string::npos) << run.err;
    double lowest = 0;
    for (const Line& line : pictureFile("world.grs").lines)
        for (const GrsPoint& point : line) {
            EXPECT_LE(std::fabs(point.y), side * (1 + 1e-7));
            EXPECT_LE(std::fabs(point.x), side * (1 + 1e-7));
            lowest = std::min(lowest, double(point.y));
        }
    EXPECT_LT(lowest, -side * (1 - 1e-6));
}

// A map whose extent one stray vertex sets is drawn as a speck; a note
// names the feature.
TEST_F(Import, AFarVertexIsNamed)
{
    std::string csv = "id,WKT\n";
    for (int i = 1; i <= 20; i++)
        csv += std::to_string(i) + ",\"LINESTRING (" + std::to_string(i) + " 0," + std::to_string(i) + " 1)\"\n";
    writeFile("near.csv", csv);
    csv += "21,\"LINESTRING (0 0,5000 -3)\"\n";
    writeFile("far.csv", csv);
    Outcome run = grs("import near.csv -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    run = grs("import far.csv -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("feature 21"), std::string::npos) << run.err;
}


// A map's vertices in file order, its rings and line strings one after
// another, read through GDAL; transformed into to when it is given.
struct MapVertices {
    std::vector<double> x, y;
    std::string srs;      // the layer's, as WKT; empty for none
};

MapVertices mapVertices(const std::string& name, const OGRSpatialReference* to = nullptr)
{
    MapVertices map;
    GDALDatasetUniquePtr dataset(GDALDataset::Open(name.c_str(), GDAL_OF_VECTOR));
    EXPECT_TRUE(dataset) << name;
    if (!dataset)
        return map;
    OGRLayer* layer = dataset->GetLayer(0);
    const OGRSpatialReference* srs = layer->GetSpatialRef();
    if (srs != nullptr) {
        char* wkt = nullptr;
        srs->exportToWkt(&wkt);
        map.srs = wkt;
        CPLFree(wkt);
    }
    std::unique_ptr<OGRCoordinateTransformation> transform;
    if (to != nullptr) {
        OGRSpatialReference from(*srs);
        from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        transform.reset(OGRCreateCoordinateTransformation(&from, to));
    }
    std::function<void(const OGRGeometry&)> walk = [&](const OGRGeometry& g) {
        OGRwkbGeometryType type = wkbFlatten(g.getGeometryType());
        if (type == wkbLineString || type == wkbLinearRing) {
            const OGRSimpleCurve& curve = *g.toSimpleCurve();
            for (int i = 0; i < curve.getNumPoints(); i++) {
                double x = curve.getX(i), y = curve.getY(i);
                if (transform)
                    transform->Transform(1, &x, &y);
                map.x.push_back(x);
                map.y.push_back(y);
            }
        } else if (type == wkbPolygon) {
            for (const OGRLinearRing* ring : *g.toPolygon())
                walk(*ring);
        } else if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
            for (const OGRGeometry* part : *g.toGeometryCollection())
                walk(*part);
        }
    };
    for (auto& feature : *layer)
        if (feature->GetGeometryRef() != nullptr)
            walk(*feature->GetGeometryRef());
    return map;
}

OGRSpatialReference srsOf(const char* text)
{
    OGRSpatialReference srs;
    srs.SetFromUserInput(text);
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

bool sameSrs(const std::string& wkt, const OGRSpatialReference& expected)
{
    OGRSpatialReference srs;
    return !wkt.empty() && srs.importFromWkt(wkt.c_str()) == OGRERR_NONE
           && srs.IsSame(&expected, std::vector<const char*>{"CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS",
                                                        "IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr}
                                   .data());
}

// The scale of the placement, from the picture's map line.
double placementScale(const std::string& picture)
{
    std::string text = readWhole(picture);
    std::size_t at = text.find("Map x' = ");
    EXPECT_NE(at, std::string::npos) << text.substr(0, 300);
    return at == std::string::npos ? 1 : std::strtod(text.c_str() + at + 9, nullptr);
}

struct MapRoundTrip {
    const char* importOptions;
    const char* mapSrs;   // what the map is in before placement
};

// A map imported and exported again comes back in its own coordinates and
// system, to within the picture's float precision: a Shapefile's .prj, a
// GeoPackage layer's SRS, and GeoJSON reprojected to WGS 84.
TEST_F(Export, MapsComeBackInTheirOwnCoordinates)
{
    startGdalForTest();
    const MapRoundTrip trips[] = {{"", "EPSG:4267"}, {"--to-srs EPSG:5070", "EPSG:5070"}};
    OGRSpatialReference wgs84 = srsOf("EPSG:4326");
    for (const MapRoundTrip& trip : trips) {
        SCOPED_TRACE(trip.importOptions);
        Outcome run = grs("import '" + counties + "' " + trip.importOptions + " -o nc.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        // One float step of the picture's coordinates (all below 8), in map units.
        double step = std::ldexp(1.0, -21) / placementScale("nc.grs");
        OGRSpatialReference own = srsOf(trip.mapSrs);
        for (const char* out : {"nc.gpkg", "nc.shp", "nc.geojson"}) {
            SCOPED_TRACE(out);
            bool lonLat = std::string(out) == "nc.geojson";
            run = grs(std::string("export nc.grs -o ") + out);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            MapVertices source = mapVertices(counties, lonLat ? &wgs84 : &own);
            MapVertices back = mapVertices(out);
            EXPECT_TRUE(sameSrs(back.srs, lonLat ? wgs84 : own)) << back.srs;
            ASSERT_EQ(back.x.size(), source.x.size());
            // Degrees of WGS 84 from metres: a metre east is under 1.25e-5
            // degrees of longitude this far south.
            double tolerance = lonLat && own.IsProjected() ? step * 1.25e-5 : step;
            double worst = 0;
            for (std::size_t i = 0; i < source.x.size(); i++)
                worst = std::max({worst, std::fabs(back.x[i] - source.x[i]), std::fabs(back.y[i] - source.y[i])});
            EXPECT_LE(worst, tolerance);
            EXPECT_GT(worst, 0);  // the picture's floats are coarser than the map's doubles
        }
    }
}

struct MapLinesCase {
    const char* name;
    std::function<void()> make;   // writes p.grs
    bool named;                   // grs info shows a map
};

// A picture without map lines, or with damaged ones, exports as it always
// has, in picture units with no SRS, and a note says so once; --header
// leaves the map lines out, with a note.
TEST_F(Export, PicturesWithoutTheirMapExportInPictureUnits)
{
    startGdalForTest();
    ASSERT_EQ(grs("import '" + counties + "' -o nc.grs").status, 0);
    std::string imported = readWhole("nc.grs");
    auto replaced = [&imported](const std::string& from, const std::string& to) {
        std::string text = imported;
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        writeFile("p.grs", text);
    };
    const MapLinesCase cases[] = {
        {"no map lines", [] { writeFile("p.grs", picture); }, false},
        {"a scale of 0", [&] { replaced("Map x' = 0.", "Map x' = 0 * x + 1 "); }, true},
        {"a letter for a number", [&] { replaced("Map y' = 0.", "Map y' = O."); }, true},
        {"the y line gone", [&] { replaced("Map y' = ", "Note y' = "); }, true},
        {"an x line twice", [&] { replaced("Map y' = ", "Map x' = "); }, true},
        {"an SRS no one knows", [&] { replaced("Map SRS: EPSG:4267", "Map SRS: EPSG:999999"); }, true},
    };
    for (const MapLinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        Picture original = pictureFile("p.grs");
        Outcome info = grs("info p.grs");
        EXPECT_EQ(info.out.find("\n  map ") != std::string::npos, c.named) << info.out;
        for (const char* out : {"p.shp", "p.kml"}) {
            SCOPED_TRACE(out);
            std::filesystem::remove("p.prj");
            Outcome run = grs(std::string("export p.grs -o ") + out);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(run.err.rfind("grs export: note: ", 0), 0u) << run.err;
            EXPECT_FALSE(std::filesystem::exists("p.prj"));
            MapVertices back = mapVertices(out);
            std::size_t k = 0;
            for (const Line& line : original.lines)
                for (const GrsPoint& p : line) {
                    ASSERT_LT(k, back.x.size());
                    EXPECT_EQ(float(back.x[k]), p.x);
                    EXPECT_EQ(float(back.y[k]), p.y);
                    k++;
                }
            EXPECT_EQ(k, back.x.size());
        }
    }
    // --header: the comment lines given, the map forgotten.
    Outcome run = grs("import '" + counties + "' --header 'Counties' -o nc.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("--header"), std::string::npos) << run.err;
    EXPECT_EQ(readWhole("nc.grs").find("Map "), std::string::npos);
}

// grs info shows what the map lines say; the viewer's reading passes over them.
TEST_F(Import, MapLinesAreShownByInfoAndPassedOverByCheck)
{
    Outcome run = grs("import '" + counties + "' --to-srs EPSG:5070 -o nc.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    pictureFile("nc.grs", true);
    Outcome info = grs("info nc.grs");
    EXPECT_NE(info.out.find("  map        EPSG:5070, x' = "), std::string::npos) << info.out;
    info = grs("info --json nc.grs");
    EXPECT_NE(info.out.find("\"map\": {\"srs\": \"EPSG:5070\", \"a\": "), std::string::npos) << info.out;
}

// PROJ would fetch a grid for NAD27 to NAD83 were its network on; grs
// import keeps it off, whatever the environment asks, and reads no SRS from
// a URL.
TEST_F(Import, ReprojectionNeverReachesTheNetwork)
{
    if (runShell("strace -f -qq -e trace=connect -o /dev/null true") != 0)
        GTEST_SKIP() << "strace cannot trace here: " << readWhole("shell.out");
    const char* targets[] = {"EPSG:5070", "http://127.0.0.1:9/crs.wkt"};
    for (const char* srs : targets) {
        SCOPED_TRACE(srs);
        // LeakSanitizer cannot run under ptrace; the sanitize build's grs
        // runs here without it.
        std::string command = "PROJ_NETWORK=ON ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                              "detect_leaks=0 strace -f -qq -e trace=connect -o trace.txt '";
        int status = runShell(command + GRS_COMMAND + "' import '" + counties + "' --to-srs '"
                              + srs + "' -o out.grs");
        EXPECT_EQ(status, srs == targets[0] ? 0 : 2) << readWhole("shell.out");
        std::string trace = readWhole("trace.txt");
        EXPECT_EQ(trace.find("AF_INET"), std::string::npos) << trace;
    }
}

struct DegreesCase {
    const char* file;
    const char* text;
    const char* options;
    bool noted;
};

// A map in longitude and latitude drawn as it is (in degrees) says so once,
// naming --to-srs.
TEST_F(Import, GeographicSourceWithoutToSrsHasANote)
{
    const DegreesCase cases[] = {
        {"eu.geojson", europeSource, "", true},
        {"eu.csv", europeCsv, "--from-srs EPSG:4326", true},
        {"eu.geojson", europeSource, "--to-srs EPSG:3035", false},
        {"eu.csv", europeCsv, "", false},
        {"eu.csv", europeCsv, "--from-srs EPSG:3857", false},
    };
    for (const DegreesCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.options);
        writeFile(c.file, c.text);
        Outcome run = grs(std::string("import ") + c.file + " " + c.options + " -o out.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        bool noted = run.err.find("degrees") != std::string::npos;
        EXPECT_EQ(noted, c.noted) << run.err;
        if (noted) {
            EXPECT_NE(run.err.find("--to-srs"), std::string::npos) << run.err;
        }
        pictureFile("out.grs", true);
    }
}

using Place = std::pair<float, float>;
using Edge = std::pair<Place, Place>;

// Every edge of the lines, either way round, with how often it is drawn.
std::map<Edge, int> edgesOf(const std::vector<Line>& lines)
{
    std::map<Edge, int> edges;
    for (const Line& line : lines)
        for (std::size_t i = 1; i < line.size(); i++) {
            Place a = {line[i - 1].x, line[i - 1].y}, b = {line[i].x, line[i].y};
            if (a != b)
                edges[std::min(a, b) == a ? Edge{a, b} : Edge{b, a}]++;
        }
    return edges;
}

// The network of the rings' borders: every edge of the rings once, none
// that they lack, and lines that run through places where two borders meet
// and end where more (or one) do, but for rings that meet no other border.
void expectBordersOf(const std::vector<Line>& rings, const std::vector<Line>& borders)
{
    std::map<Edge, int> original = edgesOf(rings), drawn = edgesOf(borders);
    std::map<Place, int> degree;
    for (const auto& [edge, count] : original) {
        degree[edge.first]++;
        degree[edge.second]++;
        EXPECT_EQ(drawn.count(edge), 1u) << "missing: " << edge.first.first << " "
                                         << edge.first.second;
    }
    for (const auto& [edge, count] : drawn) {
        EXPECT_EQ(count, 1) << "drawn twice: " << edge.first.first << " " << edge.first.second;
        EXPECT_EQ(original.count(edge), 1u) << "not a border: " << edge.first.first << " "
                                            << edge.first.second;
    }
    for (const Line& line : borders) {
        for (std::size_t i = 1; i + 1 < line.size(); i++) {
            Place inner = {line[i].x, line[i].y};
            EXPECT_EQ(degree[inner], 2) << inner.first << " " << inner.second;
        }
        Place front = {line.front().x, line.front().y}, back = {line.back().x, line.back().y};
        if (degree[front] == 2 || degree[back] == 2) {
            EXPECT_TRUE(front == back) << "a line ends where it could run on";
        }
    }
}

struct BordersCase {
    const char* name;
    const char* file;   // written with text, or a path as it is when text is null
    const char* text;
    std::size_t polylines, points;  // 0: not checked
};

TEST_F(Import, BordersOnceDrawsEveryEdgeOnce)
{
    const BordersCase cases[] = {
        {"two squares sharing an edge", "squares.csv",
         "id,WKT\n1,\"POLYGON ((0 0,1 0,1 1,0 1,0 0))\"\n2,\"POLYGON ((1 0,2 0,2 1,1 1,1 0))\"\n",
         3, 10},
        {"three regions meeting at a point", "three.csv",
         "id,WKT\n1,\"POLYGON ((0 0,1 0,1 1,0 2,0 0))\"\n2,\"POLYGON ((1 0,2 0,2 2,1 1,1 0))\"\n"
         "3,\"POLYGON ((1 1,2 2,0 2,1 1))\"\n",
         6, 14},
        {"a hole touching its ring, filled by a neighbour", "hole.csv",
         "id,WKT\n1,\"POLYGON ((0 0,4 0,4 4,0 4,0 2,0 0),(0 2,2 1,3 2,2 3,0 2))\"\n"
         "2,\"POLYGON ((0 2,2 3,3 2,2 1,0 2))\"\n",
         2, 11},
        {"a hole filled by a neighbour, touching nothing", "island.csv",
         "id,WKT\n1,\"POLYGON ((0 0,4 0,4 4,0 4,0 0),(1 1,3 1,3 3,1 3,1 1))\"\n"
         "2,\"MULTIPOLYGON (((1 1,1 3,3 3,3 1,1 1)))\"\n",
         2, 10},
        {"North Carolina's counties", counties.c_str(), nullptr, 0, 0},
    };
    for (const BordersCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text != nullptr)
            writeFile(c.file, c.text);
        std::string source = std::string("'") + c.file + "'";
        Outcome run = grs("import " + source + " --extent 0,1,1,0 -o rings.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        run = grs("import " + source + " --borders-once --extent 0,1,1,0 -o borders.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        Picture borders = pictureFile("borders.grs");
        expectBordersOf(pictureFile("rings.grs").lines, borders.lines);
        if (c.polylines != 0) {
            EXPECT_EQ(borders.lines.size(), c.polylines);
            EXPECT_EQ(pointCount(borders), c.points);
        }
    }
    // Fitted as by default, the county map takes at most 70 % of the points
    // it takes ring by ring.
    ASSERT_EQ(grs("import '" + counties + "' -o rings.grs").status, 0);
    ASSERT_EQ(grs("import '" + counties + "' --borders-once -o borders.grs").status, 0);
    EXPECT_LE(pointCount(pictureFile("borders.grs", true)) * 10,
              pointCount(pictureFile("rings.grs", true)) * 7);
}

// Simplified, the network keeps every line's two ends where they were, and
// a shared border is one line that both neighbours draw: no gap or sliver
// can open between them. Each line keeps a subsequence of its vertices.
TEST_F(Import, BordersOnceSimplifiesTheNetworkNotEachRing)
{
    ASSERT_EQ(grs("import '" + counties + "' --borders-once -o network.grs").status, 0);
    Picture network = pictureFile("network.grs", true);
    for (const char* options : {"--simplify 0.03", "--max-points 700"}) {
        SCOPED_TRACE(options);
        Outcome run = grs("import '" + counties + "' --borders-once " + options + " -o simple.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        Picture simple = pictureFile("simple.grs", true);
        EXPECT_LT(pointCount(simple) * 2, pointCount(network));
        if (options[2] == 'm') {
            EXPECT_LE(pointCount(simple), 700u);
        }
        ASSERT_EQ(simple.lines.size(), network.lines.size());
        for (std::size_t i = 0; i < simple.lines.size(); i++) {
            const Line& kept = simple.lines[i];
            const Line& all = network.lines[i];
            ASSERT_GE(kept.size(), 2u);
            EXPECT_EQ(kept.front().x, all.front().x) << i;
            EXPECT_EQ(kept.front().y, all.front().y) << i;
            EXPECT_EQ(kept.back().x, all.back().x) << i;
            EXPECT_EQ(kept.back().y, all.back().y) << i;
            std::size_t j = 0;
            for (GrsPoint p : kept) {
                while (j < all.size() && (all[j].x != p.x || all[j].y != p.y))
                    j++;
                EXPECT_LT(j, all.size()) << "line " << i << " gained a vertex";
            }
        }
    }
}

}  // namespace
