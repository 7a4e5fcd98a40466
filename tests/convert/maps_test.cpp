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

#include <gtest/gtest.h>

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
        {"to a WKT file", "eu.geojson", europeSource, "--to-srs albers.wkt", "-t_srs albers.wkt"},
        {"from a source that names none", "eu.csv", europeCsv,
         "--from-srs EPSG:4326 --to-srs EPSG:3857", "-s_srs EPSG:4326 -t_srs EPSG:3857"},
        {"from another SRS than the source names", "eu.geojson", europeSource,
         "--from-srs EPSG:4258 --to-srs EPSG:3035", "-s_srs EPSG:4258 -t_srs EPSG:3035"},
        {"NAD27 counties to CONUS Albers", counties.c_str(), nullptr, "--to-srs EPSG:5070",
         "-t_srs EPSG:5070"},
    };
    ASSERT_EQ(runShell("{ gdalsrsinfo -o wkt EPSG:5070 >albers.wkt; }"), 0);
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
