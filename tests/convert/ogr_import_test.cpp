// grs import of the formats GDAL reads, run as the user runs it on small
// sources the tests write themselves: the vertices, the fit into the
// picture, simplifying, the header, and the failures.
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

// These features give five lines: the road, the lake's outer ring, its hole as a ring of its own,
// and the two parts of the river. The well is a point and gives none, which the test of the
// skipped-point note counts on. The kind property serves the --where filter. Changing a feature
// here changes the expected vertices and notes of other tests.
const char geojsonSource[] = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"kind": "road"},
 "geometry": {"type": "LineString", "coordinates": [[10, 10], [20, 30], [40, 20]]}},
{"type": "Feature", "properties": {"kind": "lake"},
 "geometry": {"type": "Polygon", "coordinates": [
   [[50, 50], [90, 50], [90, 90], [50, 90], [50, 50]],
   [[60, 60], [70, 60], [70, 70], [60, 60]]]}},
{"type": "Feature", "properties": {"kind": "well"},
 "geometry": {"type": "Point", "coordinates": [5, 5]}},
{"type": "Feature", "properties": {"kind": "river"},
 "geometry": {"type": "MultiLineString", "coordinates": [[[0, 95], [30, 99]], [[31, 99], [60, 97.5]]]}}
]})";

// LINE and LWPOLYLINE entities; the polyline is closed (flag 70 = 1).
const char dxfSource[] =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n11\n10.0\n21\n5.0\n"
    "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n1\n10\n1.0\n20\n1.0\n10\n2.0\n20\n3.0\n10\n4.0\n20\n1.0\n"
    "0\nENDSEC\n0\nEOF\n";

struct SourceCase {
    const char* name;
    const char* file;
    const char* text;
    const char* options;
    std::vector<Line> expected;
};

// An OpenStreetMap extract as an editor saves it: a road, a stream and a
// building, whose ways name their nodes; with edited, the nodes come out of
// order and one added in the editor has a negative id.
const char* osmSource(bool edited)
{
    // Longitude is x and latitude is y, so node 1 becomes the vertex (8, 50). The arrays are
    // static because the function hands out a pointer into them that must outlive the call.
    static const char sorted[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n"
        " <node id=\"1\" lat=\"50.0\" lon=\"8.0\"/>\n <node id=\"2\" lat=\"50.1\" lon=\"8.1\"/>\n"
        " <node id=\"3\" lat=\"50.2\" lon=\"8.0\"/>\n <node id=\"4\" lat=\"50.0\" lon=\"8.3\"/>\n"
        " <node id=\"10\" lat=\"50.3\" lon=\"8.3\"/>\n <node id=\"11\" lat=\"50.3\" lon=\"8.4\"/>\n"
        " <node id=\"12\" lat=\"50.4\" lon=\"8.4\"/>\n"
        " <way id=\"7\"><nd ref=\"1\"/><nd ref=\"2\"/><nd ref=\"3\"/><tag k=\"highway\" v=\"residential\"/></way>\n"
        " <way id=\"8\"><nd ref=\"3\"/><nd ref=\"4\"/><tag k=\"waterway\" v=\"stream\"/></way>\n"
        " <way id=\"9\"><nd ref=\"10\"/><nd ref=\"11\"/><nd ref=\"12\"/><nd ref=\"10\"/>"
        "<tag k=\"building\" v=\"yes\"/></way>\n</osm>\n";
    // The same three shapes under other ids: nodes 1, 2, 3 and 4 become 5, 3, 4 and -2, and node
    // 12 stands before 10 and 11. A reader that counted on ascending or positive ids would lose or
    // mix up vertices, so both texts are held to the same osmLines.
    static const char handEdited[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n"
        " <node id=\"5\" lat=\"50.0\" lon=\"8.0\"/>\n <node id=\"3\" lat=\"50.1\" lon=\"8.1\"/>\n"
        " <node id=\"4\" lat=\"50.2\" lon=\"8.0\"/>\n <node id=\"-2\" lat=\"50.0\" lon=\"8.3\"/>\n"
        " <node id=\"12\" lat=\"50.4\" lon=\"8.4\"/>\n <node id=\"10\" lat=\"50.3\" lon=\"8.3\"/>\n"
        " <node id=\"11\" lat=\"50.3\" lon=\"8.4\"/>\n"
        " <way id=\"7\"><nd ref=\"5\"/><nd ref=\"3\"/><nd ref=\"4\"/><tag k=\"highway\" v=\"residential\"/></way>\n"
        " <way id=\"8\"><nd ref=\"4\"/><nd ref=\"-2\"/><tag k=\"waterway\" v=\"stream\"/></way>\n"
        " <way id=\"-1\"><nd ref=\"10\"/><nd ref=\"11\"/><nd ref=\"12\"/><nd ref=\"10\"/>"
        "<tag k=\"building\" v=\"yes\"/></way>\n</osm>\n";
    return edited ? handEdited : sorted;
}

const std::vector<Line> osmLines = flatLines(
    {{8, 50, 8.1f, 50.1f, 8, 50.2f}, {8, 50.2f, 8.3f, 50}, {8.3f, 50.3f, 8.4f, 50.3f, 8.4f, 50.4f, 8.3f, 50.3f}});

// With --extent the coordinates come through unscaled, so the expected lines are the source's own
// numbers. The extent is given as left, top, right, bottom: 0,100,100,0 has its top at 100.
TEST_F(Import, SourcesGiveTheirVertices)
{
    // The polygon's rings are closed in the source and keep their repeated first vertex. The DXF
    // polyline lists three vertices and is closed by its flag, so the import has to add the
    // fourth: (1, 1), (2, 3), (4, 1), (1, 1).
    const SourceCase cases[] = {
        {"geojson", "map.geojson", geojsonSource, "--extent 0,100,100,0",
         flatLines({{10, 10, 20, 30, 40, 20},
                    {50, 50, 90, 50, 90, 90, 50, 90, 50, 50},
                    {60, 60, 70, 60, 70, 70, 60, 60},
                    {0, 95, 30, 99},
                    {31, 99, 60, 97.5}})},
        {"geojson layer filter", "map.geojson", geojsonSource,
         "--extent 0,100,100,0 --where \"kind = 'road'\"", flatLines({{10, 10, 20, 30, 40, 20}})},
        {"dxf", "plan.dxf", dxfSource, "--extent 0,10,10,0",
         flatLines({{0, 0, 10, 5}, {1, 1, 2, 3, 4, 1, 1, 1}})},
        {"OpenStreetMap, its nodes in the file's order", "sorted.osm", osmSource(false), "--extent 0,60,10,40",
         osmLines},
        {"OpenStreetMap edited by hand: nodes out of order, a new one negative", "edited.osm",
         osmSource(true), "--extent 0,60,10,40", osmLines},
    };
    // Each round overwrites out.grs, so the status is asserted before the picture is read;
    // otherwise a failed run would be judged by the picture of the round before.
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file, c.text);
        Outcome run = grs(std::string("import ") + c.file + " -o out.grs " + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        Picture picture = pictureFile("out.grs");
        // Floats between 32 and 64 are about 3.8e-6 apart, so 1e-5 lets a coordinate such as 50.1
        // be off by two steps of rounding and no more.
        expectLines(picture.lines, c.expected, 1e-5f);
    }
}

// Imports the source file, written with text, into out.grs with the
// options: the run, which is to succeed and say the note.
Outcome importSaying(const char* file, const char* text, const std::string& options, const char* note)
{
    writeFile(file, text);
    Outcome run = grs(std::string("import ") + file + " " + options + " -o out.grs");
    // EXPECT and not ASSERT, since GoogleTest's fatal checks can stand only in functions that
    // return void. A failure is recorded and the caller still gets the run.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
    return run;
}

// Curves are made lines (the arc through (0, 0), (1, 1), (2, 0) is a half
// circle about (1, 0)); collections inside collections are walked.
TEST_F(Import, CurvesAreLinearisedAndCollectionsWalked)
{
    // GDAL's CSV reader takes the column named WKT as the geometry. Of the collection, the point
    // is skipped with a note, the line string gives (0, 2) to (2, 2) and the multipolygon's single
    // ring gives the last line, so with the arc there are three lines.
    importSaying("shapes.csv",
                 "id,WKT\n"
                 "1,\"CIRCULARSTRING (0 0,1 1,2 0)\"\n"
                 "2,\"GEOMETRYCOLLECTION (POINT (5 5),LINESTRING (0 2,2 2),"
                 "MULTIPOLYGON (((0 3,1 3,1 4,0 3))))\"\n",
                 "--extent 0,5,5,0", "1 point skipped");
    Picture picture = pictureFile("out.grs");
    ASSERT_EQ(picture.lines.size(), 3u);
    const Line& arc = picture.lines[0];
    EXPECT_GT(arc.size(), 8u);
    for (GrsPoint p : arc)
        EXPECT_NEAR(std::hypot(p.x - 1.0, double(p.y)), 1, 1e-5);
    EXPECT_EQ(arc.front().x, 0);
    EXPECT_EQ(arc.back().x, 2);
    expectLines({picture.lines[1], picture.lines[2]}, flatLines({{0, 2, 2, 2}, {0, 3, 1, 3, 1, 4, 0, 3}}), 0);
}

// One of the features is a point. The notes go to standard error and standard output stays empty,
// which matters because -o - sends the picture itself there.
TEST_F(Import, PointsAreSkippedWithOneNote)
{
    writeFile("map.geojson", geojsonSource);
    Outcome run = grs("import map.geojson -o out.grs");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("1 point skipped"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// A DXF's TEXT is a point with a label to OGR: it is counted as text.
TEST_F(Import, DxfTextIsCountedAsText)
{
    Outcome run = importSaying("plan.dxf",
                               "0\nSECTION\n2\nENTITIES\n"
                               "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n11\n10.0\n21\n5.0\n"
                               "0\nTEXT\n8\n0\n10\n1.0\n20\n1.0\n40\n2.0\n1\nKitchen\n"
                               "0\nENDSEC\n0\nEOF\n",
                               "--extent 0,10,10,0", "1 text left out");
    // The word must not occur in the notes at all: the label is counted once, as text, and not a
    // second time among the skipped points.
    EXPECT_EQ(run.err.find("point"), std::string::npos) << run.err;
    expectLines(pictureFile("out.grs").lines, flatLines({{0, 0, 10, 5}}), 1e-5f);
}

// Without --fit or --extent the picture's extent is left 1, top 9, right 7, bottom 1, that is 6
// wide and 8 high about the centre (4, 5). The wide source is 400 by 100 and is bound by the
// width, coming out about 6 by 1.5; the tall one is 10 by 40 and is bound by the height, coming
// out about 2 by 8. One scale for both axes keeps the ratios 4 and 0.25.
TEST_F(Import, DefaultFitKeepsAspectCentresAndStaysPickable)
{
    // A wide source (4 : 1) and a tall one (1 : 4), each a box corner to corner.
    const char* sources[] = {
        R"({"type": "LineString", "coordinates": [[-200, 0], [200, 0], [200, 100], [-200, 100], [-200, 0]]})",
        R"({"type": "LineString", "coordinates": [[0, 0], [10, 0], [10, 40], [0, 40], [0, 0]]})",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        writeFile("box.geojson", source);
        Outcome run = grs("import box.geojson -o out.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        Picture picture = pictureFile("out.grs", true);
        // The source's name, then the map lines.
        ASSERT_EQ(picture.header.size(), 4u);
        EXPECT_EQ(picture.header[0], "Imported by grs import from box.geojson");
        EXPECT_EQ(picture.header[1], "Map SRS: EPSG:4326");
        EXPECT_EQ(picture.extent.left, 1);
        EXPECT_EQ(picture.extent.top, 9);
        EXPECT_EQ(picture.extent.right, 7);
        EXPECT_EQ(picture.extent.bottom, 1);
        ASSERT_EQ(picture.lines.size(), 1u);
        const Line& box = picture.lines[0];
        ASSERT_EQ(box.size(), 5u);
        EXPECT_EQ(box[0].x, box[4].x);
        EXPECT_EQ(box[0].y, box[4].y);
        float width = box[1].x - box[0].x, height = box[2].y - box[1].y;
        // This compares the pointers and not the texts; it works because the loop copies its
        // pointer out of sources.
        float sourceRatio = source == sources[0] ? 4.0f : 0.25f;
        EXPECT_NEAR(width / height, sourceRatio, 1e-4);
        EXPECT_NEAR((box[0].x + box[1].x) / 2, 4, 1e-5);
        EXPECT_NEAR((box[1].y + box[2].y) / 2, 5, 1e-5);
        // Filled to the margin in its long direction.
        EXPECT_GT(std::max(width / 6, height / 8), 0.99f);
        // Filling the extent and staying pickable pull against each other: the long side has to
        // take more than 99 percent, and still the corners must be pickable in the view the
        // picture starts with.
        for (GrsPoint vertex : box)
            EXPECT_TRUE(pickableAtStart(picture.extent, vertex)) << vertex.x << " " << vertex.y;
    }
}

TEST_F(Import, FitIntoAnotherExtent)
{
    writeFile("box.geojson",
              R"({"type": "LineString", "coordinates": [[0, 0], [10, 0], [10, 10], [0, 10]]})");
    // The extent is 30 wide and 40 high and the box is square, so the width binds: the box comes
    // out about 30 by 30, centred on (15, 20). Unlike --extent, --fit scales and moves the
    // coordinates.
    Outcome run = grs("import box.geojson --fit 0,40,30,0 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = pictureFile("out.grs");
    EXPECT_EQ(picture.extent.right, 30);
    const Line& box = picture.lines.at(0);
    EXPECT_NEAR(box[0].x + box[1].x, 30, 1e-4);
    EXPECT_NEAR(box[1].y + box[2].y, 40, 1e-4);
    EXPECT_NEAR(box[1].x - box[0].x, box[2].y - box[1].y, 1e-4);
}

// Appends one GeoJSON position to a list of them, comma-separated.
void appendPair(std::string* list, const std::string& x, const std::string& y)
{
    if (!list->empty())
        *list += ',';
    *list += '[';
    *list += x;
    *list += ',';
    *list += y;
    *list += ']';
}

// A line holds at most 1000 vertices here, and the next one begins with the vertex at which the
// last one ended. For 2500 vertices that makes 1000, then a shared one and 999 new ones, then a
// shared one and the remaining 501: 1000, 1000 and 502.
TEST_F(Import, LongPolylinesSplitSharingTheirEnds)
{
    std::string coordinates;
    for (int i = 0; i < 2500; i++)
        appendPair(&coordinates, std::to_string(i), std::to_string(i % 7));
    writeFile("long.geojson", "{\"type\": \"LineString\", \"coordinates\": [" + coordinates + "]}");
    Outcome run = grs("import long.geojson --extent 0,10,2500,0 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = pictureFile("out.grs");
    ASSERT_EQ(picture.lines.size(), 3u);
    EXPECT_EQ(picture.lines[0].size(), 1000u);
    EXPECT_EQ(picture.lines[1].size(), 1000u);
    EXPECT_EQ(picture.lines[2].size(), 502u);
    std::vector<GrsPoint> joined;
    for (const Line& line : picture.lines) {
        if (!joined.empty()) {
            EXPECT_EQ(line.front().x, joined.back().x);
            EXPECT_EQ(line.front().y, joined.back().y);
            // Takes out the copy of the shared vertex before the next line is appended, so that
            // joined has the source's 2500 vertices and not 2502.
            joined.pop_back();
        }
        joined.insert(joined.end(), line.begin(), line.end());
    }
    ASSERT_EQ(joined.size(), 2500u);
    for (int i = 0; i < 2500; i++) {
        // Whole numbers this small are exact in a float, so the comparison needs no tolerance.
        EXPECT_EQ(joined[i].x, float(i));
        EXPECT_EQ(joined[i].y, float(i % 7));
    }
}

TEST_F(Import, MaxPointsIsABudgetForThePicture)
{
    std::string coordinates;
    for (int i = 0; i < 5000; i++)
        appendPair(&coordinates, std::to_string(i), std::to_string(100 * std::sin(i / 50.0)));
    writeFile("wave.geojson", "{\"type\": \"LineString\", \"coordinates\": [" + coordinates + "]}");
    for (int budget : {300, 1200}) {
        SCOPED_TRACE(budget);
        Outcome run = grs("import wave.geojson -o out.grs --max-points " + std::to_string(budget));
        ASSERT_EQ(run.status, 0) << run.err;
        Picture picture = pictureFile("out.grs", true);
        // Counts vertices over the whole picture, a vertex that two lines share at a split
        // counting twice. A budget of 300 must give 240 to 300 vertices, one of 1200 must give 960
        // to 1200.
        std::size_t total = 0;
        for (const Line& line : picture.lines)
            total += line.size();
        EXPECT_LE(total, std::size_t(budget));
        // The tolerance is the least that meets the budget, not any that does.
        EXPECT_GE(total, std::size_t(budget) * 8 / 10);
    }
}

TEST_F(Import, SimplifyDropsVerticesNearTheLine)
{
    // With a tolerance of 1, (50, 0.1) goes, being 0.1 from the line between its neighbours, and
    // the corner (100, 0) stays, being about 70.7 from the line between (0, 0) and (100, 100).
    writeFile("bent.geojson",
              R"({"type": "LineString", "coordinates": [[0, 0], [50, 0.1], [100, 0], [100, 100]]})");
    Outcome run = grs("import bent.geojson --extent 0,100,100,0 --simplify 1 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    expectLines(pictureFile("out.grs").lines, flatLines({{0, 0, 100, 0, 100, 100}}), 1e-5f);
}

// What an import says of its source (the points it skips, the vertices it
// drops) does not change with simplifying; a line string too short to
// draw, which a plain import leaves out, leaves simplifying unhindered; and
// an arc is simplified as the line it is drawn as.
TEST_F(Import, SimplifyingSaysWhatAPlainImportSays)
{
    struct Source {
        const char* name;
        const char* text;
    };
    // The first source has a point to skip and a vertex with a NaN to drop, the second a line
    // string of one vertex beside one that can be simplified, the third an arc. The vertices (3,
    // 2.01) and (1, 0.01) lie 0.01 off a straight line, for --simplify 0.1 to drop.
    const Source sources[] = {
        {"s.geojson",
         R"({"type": "GeometryCollection", "geometries": [{"type": "Point", "coordinates": [5, 5]},)"
         R"( {"type": "LineString", "coordinates": [[0, 0], [NaN, 1], [2, 2], [3, 2.01], [4, 2], [6, 0]]}]})"},
        {"s.geojson",
         R"({"type": "FeatureCollection", "features": [)"
         R"({"type": "Feature", "properties": {}, "geometry": {"type": "LineString", "coordinates": [[0, 0]]}},)"
         R"({"type": "Feature", "properties": {}, "geometry": {"type": "LineString",)"
         R"( "coordinates": [[0, 0], [1, 0.01], [2, 0], [3, 3]]}}]})"},
        {"s.csv", "WKT,id\n\"CIRCULARSTRING(0 0,1 1,2 0)\",1\n"},
    };
    // The notes but the one on degrees, which names the middle of what was
    // read: a plain import reads the points into it too.
    auto notes = [](const std::string& err) {
        std::string kept;
        for (std::size_t at = 0, end; at < err.size(); at = end + 1) {
            end = err.find('\n', at);
            std::string line = err.substr(at, end - at);
            if (line.find("in longitude and latitude") == std::string::npos)
                kept += line + "\n";
        }
        return kept;
    };
    auto points = [](const Picture& picture) {
        std::size_t total = 0;
        for (const Line& line : picture.lines)
            total += line.size();
        return total;
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.text);
        writeFile(source.name, source.text);
        Outcome plain = grs(std::string("import ") + source.name + " -o plain.grs");
        ASSERT_EQ(plain.status, 0) << plain.err;
        for (const char* option : {"--simplify 0.1", "--max-points 3"}) {
            SCOPED_TRACE(option);
            Outcome simplified = grs(std::string("import ") + source.name + " -o out.grs " + option);
            ASSERT_EQ(simplified.status, 0) << simplified.err;
            EXPECT_EQ(notes(simplified.err), notes(plain.err));
            // Makes sure that the option had an effect: without fewer vertices, equal notes would
            // show nothing.
            EXPECT_LT(points(pictureFile("out.grs")), points(pictureFile("plain.grs")));
        }
    }
}

TEST_F(Import, HeaderTextIsKeptWellFormed)
{
    writeFile("line.geojson", R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})");
    std::string longLine(100, 'x');
    Outcome run = grs("import line.geojson -o out.grs --header 'My map\n*starred\n" + longLine + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = pictureFile("out.grs", true);
    // A picture's header ends at a line with a star, so a header line that starts with one is
    // given a leading space. The line of 100 characters is too long for one header line and
    // becomes two, which makes four; joined, they must give it back without loss. The --header
    // text takes the place of the default lines.
    ASSERT_EQ(picture.header.size(), 4u);
    EXPECT_EQ(picture.header[0], "My map");
    EXPECT_EQ(picture.header[1], " *starred");
    EXPECT_EQ(picture.header[2] + picture.header[3], longLine);
    // The same input gives the same bytes.
    std::string first = readWhole("out.grs");
    ASSERT_EQ(grs("import line.geojson -o out.grs --header 'My map\n*starred\n" + longLine + "'").status, 0);
    EXPECT_EQ(readWhole("out.grs"), first);
}

TEST_F(Import, StandardOutputWhenAsked)
{
    // A source that names no SRS: a GeoJSON is in longitude and latitude,
    // and has its note.
    writeFile("line.csv", "id,WKT\n1,\"LINESTRING (0 0,1 1)\"\n");
    Outcome run = grs("import line.csv -o -");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(readPicture(run.out).wellFormed);
    EXPECT_EQ(run.err, "");
}

TEST_F(Import, BadSourcesFailCleanlyAndLeaveTheOutputAsItWas)
{
    // A case with a null file writes nothing first: its argument names a file that is not there or
    // a network location. Status 1 marks a source that cannot be imported, unlike status 2 for a
    // wrong command line.
    const BadSource cases[] = {
        {"missing file", nullptr, nullptr, "nowhere.geojson"},
        {"not a vector file", "notes.txt", "just some words, no geometry\n", "notes.txt"},
        {"empty file", "empty.geojson", "", "empty.geojson"},
        {"only points", "points.geojson", R"({"type": "MultiPoint", "coordinates": [[0, 0], [1, 1]]})",
         "points.geojson"},
        {"url", nullptr, nullptr, "http://localhost:9/map.geojson"},
        {"network file system", nullptr, nullptr, "/vsicurl/http://localhost:9/map.geojson"},
        {"chained network file system", nullptr, nullptr, "/vsizip//vsicurl/http://localhost:9/a.zip"},
    };
    // A complete picture in itself: one header line, the star, the extent and a count of no lines.
    // A failed import must leave it byte for byte.
    const std::string old = "old picture\n*\n0 1 1 0\n0\n";
    for (const BadSource& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file != nullptr)
            writeFile(c.file, c.text);
        writeFile("out.grs", old);
        Outcome run = grs(std::string("import '") + c.argument + "' -o out.grs");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err.rfind("grs import: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.argument), std::string::npos) << run.err;
        EXPECT_EQ(readWhole("out.grs"), old);
        std::size_t files = 0;
        for (auto& entry : std::filesystem::directory_iterator(folder))
            files += entry.path().filename().string()[0] == '.';
        EXPECT_EQ(files, 0u) << "a temporary file was left behind";
    }
}

TEST_F(Import, UsageErrorsExitTwo)
{
    writeFile("line.geojson", R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})");
    writeFile("line.csv", "id,WKT\n1,\"LINESTRING (0 0,1 1)\"\n");
    const char* cases[] = {
        "import line.geojson",
        "import -o out.grs",
        "import line.geojson -o out.grs --fit 1,2,3",
        "import line.geojson -o out.grs --fit 1,9,7,1 --extent 1,9,7,1",
        "import line.geojson -o out.grs --max-points 1",
        "import line.geojson -o out.grs --simplify -1",
        "import line.geojson -o out.grs --frobnicate",
        "import line.geojson -o out.grs --layer nosuchlayer",
        "import line.geojson -o out.grs --where 'no such ((('",
        "import line.geojson other.geojson -o out.grs",
        "import line.csv -o out.grs --to-srs EPSG:3857",
        "import line.geojson -o out.grs --to-srs EPSG:999999",
        "import line.geojson -o out.grs --to-srs 'not an srs'",
        "import line.csv -o out.grs --from-srs nonsense --to-srs EPSG:3857",
        "import line.geojson -o out.grs --to-srs /vsicurl/http://127.0.0.1:9/srs.wkt",
        "import line.geojson -o out.grs --to-srs",
    };
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        Outcome run = grs(arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err, "");
        // No case may create the output, not even as an empty file; a file left by one case would
        // fail the cases after it too.
        EXPECT_FALSE(std::filesystem::exists("out.grs"));
    }
}

TEST_F(Import, ReplacesAnExistingPictureKeepingItsPermissions)
{
    writeFile("line.geojson", R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})");
    writeFile("out.grs", "old\n*\n0 1 1 0\n0\n");
    // A file newly created under the usual umask of 022 would have 0644, so 0640 tells whether the
    // mode was carried over from the file that is replaced.
    std::filesystem::permissions("out.grs", std::filesystem::perms(0640));
    ASSERT_EQ(grs("import line.geojson -o out.grs").status, 0);
    EXPECT_EQ(pictureFile("out.grs", true).lines.size(), 1u);
    EXPECT_EQ(std::filesystem::status("out.grs").permissions(), std::filesystem::perms(0640));
}

}  // namespace
