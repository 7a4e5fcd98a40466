// grs import and grs export, run as the user runs them, on small sources the
// tests write themselves. Pictures are read back with the viewer's reader.
#include <sys/wait.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grs/pick.h"
#include "grs/reader.h"
#include "support/scratch.h"

namespace {

// Writes small vector files and pictures, runs grs import and grs export on them through the
// shell, and compares exit status, messages and resulting vertices with what the sources hold.
// Tests and commands name files relative to the same current directory, the scratch folder. Most
// import tests go from writeFile through grs to pictureFile, which fails the test if the picture
// breaks a format rule, and then look at its polylines. Export tests often import their own output
// again, so both directions have to agree.
struct Outcome {
    int status;
    std::string out, err;
};

std::string readWhole(const std::string& name)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream file(name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Runs grs with the arguments (shell words) in the scratch folder.
Outcome grs(const std::string& arguments)
{
    // The arguments go in unquoted, so a test that needs blanks or line ends within one argument
    // brings its own quotes. With /dev/null as input, grs cannot wait for a terminal.
    std::string command = std::string("'") + GRS_COMMAND + "' " + arguments
                          + " >run.out 2>run.err </dev/null";
    int raw = std::system(command.c_str());
    Outcome run;
    // A run ended by a signal gets 128 plus its number, as shells report it: signal 11 gives 139.
    // That keeps a crash apart from the statuses 0, 1 and 2 the tests expect.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    run.out = readWhole("run.out");
    run.err = readWhole("run.err");
    std::filesystem::remove("run.out");
    std::filesystem::remove("run.err");
    return run;
}

using Line = std::vector<GrsPoint>;

struct Picture {
    std::vector<std::string> header;  // the comment lines
    GrsExtent extent;
    std::vector<Line> lines;
    bool wellFormed;
    std::string problem;
};

// Reads a picture and checks what grs import promises of every picture:
// short header lines, counts that match, at most 1000 points a polyline,
// every number in its shortest form, nothing after the last polyline.
Picture readPicture(const std::string& text)
{
    Picture picture = {};
    picture.wellFormed = false;
    std::size_t at = 0;
    for (;;) {
        // Each header line, the star line included, has to end with a line end. Text that runs out
        // first has no header end, even if its last line starts with a star.
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            picture.problem = "no header end";
            return picture;
        }
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() > 79) {
            picture.problem = "long header line: " + line;
            return picture;
        }
        // Only a star in the first column ends the header, and that line is not kept among the
        // comment lines.
        if (!line.empty() && line[0] == '*')
            break;
        picture.header.push_back(line);
    }
    std::istringstream body(text.substr(at));
    std::string token;
    std::vector<std::string> tokens;
    while (body >> token)
        tokens.push_back(token);
    GrsReader* reader = new GrsReader;
    // The reader gets the whole text, not the part after the header, so it has to skip the header
    // itself before the first number is read.
    grsStartMemory(reader, text.data(), text.size());
    grsSkipHeader(reader);
    GrsExtent& e = picture.extent;
    int count = 0;
    bool ok = grsReadFloat(reader, &e.left) && grsReadFloat(reader, &e.top)
              && grsReadFloat(reader, &e.right) && grsReadFloat(reader, &e.bottom)
              && grsReadInt(reader, &count) && count >= 0;
    // Counts the numbers the reader took, starting with the four of the extent and the polyline
    // count. Each polyline adds 1 for its point count and 2 for each vertex.
    std::size_t numbers = 5;
    for (int i = 0; ok && i < count; i++) {
        int points = 0;
        ok = grsReadInt(reader, &points) && points >= 2 && points <= 1000;
        numbers++;
        Line line;
        for (int j = 0; ok && j < points; j++) {
            GrsPoint p;
            ok = grsReadFloat(reader, &p.x) && grsReadFloat(reader, &p.y);
            line.push_back(p);
            numbers += 2;
        }
        picture.lines.push_back(line);
    }
    delete reader;
    // The reader alone would not notice text after the last polyline. One stray number there makes
    // tokens one longer than numbers, and the picture is refused.
    if (!ok || numbers != tokens.size()) {
        picture.problem = "body does not match its counts";
        return picture;
    }
    for (std::size_t i = 0; i < tokens.size(); i++) {
        // to_chars without a format writes the fewest characters that read back as the same float.
        // A token such as "1.50" becomes "1.5" and is refused; the counts go through the same
        // test.
        float value = std::strtof(tokens[i].c_str(), nullptr);
        char shortest[32];
        std::to_chars_result r = std::to_chars(shortest, shortest + 32, value);
        if (std::string(shortest, r.ptr) != tokens[i]) {
            picture.problem = "not shortest: " + tokens[i];
            return picture;
        }
    }
    picture.wellFormed = true;
    return picture;
}

Picture pictureFile(const std::string& name)
{
    Picture picture = readPicture(readWhole(name));
    EXPECT_TRUE(picture.wellFormed) << name << ": " << picture.problem;
    return picture;
}

std::vector<Line> flatLines(std::initializer_list<std::initializer_list<float>> lines)
{
    std::vector<Line> out;
    for (auto& coordinates : lines) {
        Line line;
        // Reads x and y in pairs, so each inner list must hold an even number of values.
        for (auto it = coordinates.begin(); it != coordinates.end(); it += 2)
            line.push_back({*it, *(it + 1)});
        out.push_back(line);
    }
    return out;
}

void expectLines(const std::vector<Line>& actual, const std::vector<Line>& expected,
                 float tolerance)
{
    // The sizes are asserted before any element is touched, so the loops cannot run past the
    // shorter list. A tolerance of 0 asks for equal values.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); i++) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << "polyline " << i;
        for (std::size_t j = 0; j < actual[i].size(); j++) {
            EXPECT_NEAR(actual[i][j].x, expected[i][j].x, tolerance) << i << ":" << j;
            EXPECT_NEAR(actual[i][j].y, expected[i][j].y, tolerance) << i << ":" << j;
        }
    }
}

// Gives five polylines: the road, the two rings of the lake and the two parts of the river. The
// well is a Point and gives none.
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

class Import : public ScratchTest {};
class Export : public ScratchTest {};

struct SourceCase {
    const char* name;
    const char* file;
    const char* text;
    // Pasted into the shell command as it stands, so the quotes in a --where option are the
    // shell's.
    const char* options;
    std::vector<Line> expected;
};

TEST_F(Import, SourcesGiveTheirVertices)
{
    // Each --extent spans the coordinates of its source, so the vertices should come back
    // unchanged. The closed DXF polyline has three vertices in the file and four in the picture,
    // the first repeated at the end.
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
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file, c.text);
        Outcome run = grs(std::string("import ") + c.file + " -o out.grs " + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        Picture picture = pictureFile("out.grs");
        expectLines(picture.lines, c.expected, 1e-5f);
    }
}

TEST_F(Import, PointsAreSkippedWithOneNote)
{
    writeFile("map.geojson", geojsonSource);
    Outcome run = grs("import map.geojson -o out.grs");
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("1 point skipped"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// Is there a pixel of the 500 × 500 start window's main view that picks the
// vertex?
bool pickableAtStart(const GrsExtent& extent, GrsPoint vertex)
{
    // The main view is 375 columns wide, starting at column 125, and 500 rows high, with row 0 at
    // the top. In the extent 1 9 7 1 the vertex (4, 5) falls on column 125 + 3 / 6 * 375 = 312.5
    // and row 4 / 8 * 500 = 250.
    double column = 125 + (vertex.x - extent.left) / (extent.right - extent.left) * 375;
    double row = (extent.top - vertex.y) / (extent.top - extent.bottom) * 500;
    // Looks two pixels to each side of the computed place. A vertex on the bottom edge gives row
    // 500, one past the last, and rows 498 and 499 are still tried.
    for (int x = int(column) - 2; x <= int(column) + 2; x++)
        for (int y = int(row) - 2; y <= int(row) + 2; y++)
            if (x >= 125 && x < 500 && y >= 0 && y < 500
                && grsInPickSquare(vertex, grsWorldPosition(extent, 500, 500, x, y)))
                return true;
    return false;
}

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
        Picture picture = pictureFile("out.grs");
        EXPECT_EQ(picture.header, std::vector<std::string>{"Imported by grs import from box.geojson"});
        EXPECT_EQ(picture.extent.left, 1);
        EXPECT_EQ(picture.extent.top, 9);
        EXPECT_EQ(picture.extent.right, 7);
        EXPECT_EQ(picture.extent.bottom, 1);
        ASSERT_EQ(picture.lines.size(), 1u);
        const Line& box = picture.lines[0];
        ASSERT_EQ(box.size(), 5u);
        EXPECT_EQ(box[0].x, box[4].x);
        EXPECT_EQ(box[0].y, box[4].y);
        // Both boxes start at a lower corner and go along the bottom first, so the first edge is
        // the width and the second the height.
        float width = box[1].x - box[0].x, height = box[2].y - box[1].y;
        // Compares pointers, not text: source points to the very string that sources[0] does.
        float sourceRatio = source == sources[0] ? 4.0f : 0.25f;
        EXPECT_NEAR(width / height, sourceRatio, 1e-4);
        // The centre of the extent 1 9 7 1 is x (1 + 7) / 2 = 4 and y (9 + 1) / 2 = 5.
        EXPECT_NEAR((box[0].x + box[1].x) / 2, 4, 1e-5);
        EXPECT_NEAR((box[1].y + box[2].y) / 2, 5, 1e-5);
        // Filled to the margin in its long direction.
        EXPECT_GT(std::max(width / 6, height / 8), 0.99f);
        for (GrsPoint vertex : box)
            EXPECT_TRUE(pickableAtStart(picture.extent, vertex)) << vertex.x << " " << vertex.y;
    }
}

TEST_F(Import, FitIntoAnotherExtent)
{
    writeFile("box.geojson",
              R"({"type": "LineString", "coordinates": [[0, 0], [10, 0], [10, 10], [0, 10]]})");
    Outcome run = grs("import box.geojson --fit 0,40,30,0 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = pictureFile("out.grs");
    EXPECT_EQ(picture.extent.right, 30);
    const Line& box = picture.lines.at(0);
    // The extent runs from 0 to 30 across and from 0 to 40 up, so two opposite edges of a centred
    // box add up to 30 and to 40. The last check keeps the square a square.
    EXPECT_NEAR(box[0].x + box[1].x, 30, 1e-4);
    EXPECT_NEAR(box[1].y + box[2].y, 40, 1e-4);
    EXPECT_NEAR(box[1].x - box[0].x, box[2].y - box[1].y, 1e-4);
}

TEST_F(Import, LongPolylinesSplitSharingTheirEnds)
{
    std::string coordinates;
    for (int i = 0; i < 2500; i++)
        coordinates += (i ? "," : "") + std::string("[") + std::to_string(i) + ","
                       + std::to_string(i % 7) + "]";
    writeFile("long.geojson", "{\"type\": \"LineString\", \"coordinates\": [" + coordinates + "]}");
    Outcome run = grs("import long.geojson --extent 0,10,2500,0 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = pictureFile("out.grs");
    // Neighbouring parts repeat the vertex where they meet: 1000 + 1000 + 502 is 2502, two more
    // than the 2500 of the source.
    ASSERT_EQ(picture.lines.size(), 3u);
    EXPECT_EQ(picture.lines[0].size(), 1000u);
    EXPECT_EQ(picture.lines[1].size(), 1000u);
    EXPECT_EQ(picture.lines[2].size(), 502u);
    std::vector<GrsPoint> joined;
    for (const Line& line : picture.lines) {
        if (!joined.empty()) {
            EXPECT_EQ(line.front().x, joined.back().x);
            EXPECT_EQ(line.front().y, joined.back().y);
            // Drops one copy of the shared vertex, so joined can be compared with the source one
            // to one.
            joined.pop_back();
        }
        joined.insert(joined.end(), line.begin(), line.end());
    }
    ASSERT_EQ(joined.size(), 2500u);
    for (int i = 0; i < 2500; i++) {
        EXPECT_EQ(joined[i].x, float(i));
        EXPECT_EQ(joined[i].y, float(i % 7));
    }
}

TEST_F(Import, MaxPointsIsABudgetForThePicture)
{
    std::string coordinates;
    for (int i = 0; i < 5000; i++)
        coordinates += (i ? "," : "") + std::string("[") + std::to_string(i) + ","
                       + std::to_string(100 * std::sin(i / 50.0)) + "]";
    writeFile("wave.geojson", "{\"type\": \"LineString\", \"coordinates\": [" + coordinates + "]}");
    // 300 fits into a single polyline, while 1200 is more than the 1000 one may hold. The total
    // below includes vertices repeated at a split, so these count against the budget too.
    for (int budget : {300, 1200}) {
        SCOPED_TRACE(budget);
        Outcome run = grs("import wave.geojson -o out.grs --max-points " + std::to_string(budget));
        ASSERT_EQ(run.status, 0) << run.err;
        Picture picture = pictureFile("out.grs");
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
    writeFile("bent.geojson",
              R"({"type": "LineString", "coordinates": [[0, 0], [50, 0.1], [100, 0], [100, 100]]})");
    Outcome run = grs("import bent.geojson --extent 0,100,100,0 --simplify 1 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    // (50, 0.1) lies 0.1 from the line between its neighbours, less than the tolerance of 1, and
    // goes. (100, 0) is a corner far from any such line and stays.
    expectLines(pictureFile("out.grs").lines, flatLines({{0, 0, 100, 0, 100, 100}}), 1e-5f);
}

TEST_F(Import, HeaderTextIsKeptWellFormed)
{
    writeFile("line.geojson", R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})");
    std::string longLine(100, 'x');
    // Within single quotes the shell passes the line ends on as they are. The 100 characters do
    // not fit into one header line of 79 and come back as two, which makes four lines in all.
    Outcome run = grs("import line.geojson -o out.grs --header 'My map\n*starred\n" + longLine + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = pictureFile("out.grs");
    ASSERT_EQ(picture.header.size(), 4u);
    EXPECT_EQ(picture.header[0], "My map");
    // A star in the first column would end the header early, so the line gets a blank in front.
    EXPECT_EQ(picture.header[1], " *starred");
    EXPECT_EQ(picture.header[2] + picture.header[3], longLine);
    // The same input gives the same bytes.
    std::string first = readWhole("out.grs");
    ASSERT_EQ(grs("import line.geojson -o out.grs --header 'My map\n*starred\n" + longLine + "'").status, 0);
    EXPECT_EQ(readWhole("out.grs"), first);
}

TEST_F(Import, StandardOutputWhenAsked)
{
    writeFile("line.geojson", R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})");
    // With - as the output the picture itself is on standard output, so any message printed there
    // would make readPicture fail.
    Outcome run = grs("import line.geojson -o -");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(readPicture(run.out).wellFormed);
    EXPECT_EQ(run.err, "");
}

struct BadSource {
    const char* name;
    const char* file;       // written with text unless null
    const char* text;
    const char* argument;   // the SOURCE argument
};

TEST_F(Import, BadSourcesFailCleanlyAndLeaveTheOutputAsItWas)
{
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
    // A complete picture put back before every case, so that a run which empties, cuts or replaces
    // it shows up in the comparison below.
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
        // Counts the entries whose name starts with a dot; none of the files the test itself
        // writes does.
        std::size_t files = 0;
        for (auto& entry : std::filesystem::directory_iterator(folder))
            files += entry.path().filename().string()[0] == '.';
        EXPECT_EQ(files, 0u) << "a temporary file was left behind";
    }
}

TEST_F(Import, UsageErrorsExitTwo)
{
    writeFile("line.geojson", R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})");
    // line.geojson itself is a good source, so the runs fail for their arguments: no output, three
    // numbers instead of four, two options that exclude each other, a budget too small for any
    // polyline, an unknown layer, a second source.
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
    };
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        Outcome run = grs(arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err, "");
        EXPECT_FALSE(std::filesystem::exists("out.grs"));
    }
}

TEST_F(Import, ReplacesAnExistingPictureKeepingItsPermissions)
{
    writeFile("line.geojson", R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})");
    writeFile("out.grs", "old\n*\n0 1 1 0\n0\n");
    // 0640 lets the owner read and write and the group read. A file created anew under the common
    // umask 022 would get 0644, so a run that did not carry the permissions over would fail below.
    std::filesystem::permissions("out.grs", std::filesystem::perms(0640));
    ASSERT_EQ(grs("import line.geojson -o out.grs").status, 0);
    EXPECT_EQ(pictureFile("out.grs").lines.size(), 1u);
    EXPECT_EQ(std::filesystem::status("out.grs").permissions(), std::filesystem::perms(0640));
}

const char picture[] =
    "A picture\n*\n0 10 10 0\n3\n"
    "3 1 1 5 9 9 1\n"
    "2 2 5 8 5\n"
    "5 0.5 0.5 9.5 0.5 9.5 9.5 0.5 9.5 0.5 0.5\n";

TEST_F(Export, RoundTripsGiveBackTheVertices)
{
    writeFile("a.grs", picture);
    Picture original = pictureFile("a.grs");
    for (const char* out : {"a.geojson", "a.dxf", "a.shp", "a.gpkg"}) {
        SCOPED_TRACE(out);
        Outcome run = grs(std::string("export a.grs -o ") + out);
        ASSERT_EQ(run.status, 0) << run.err;
        // The extent is that of the original picture, so import has nothing to scale or move. Each
        // value in it is a multiple of 0.5, exact in a float, which allows a tolerance of 0.
        run = grs(std::string("import ") + out + " --extent 0,10,10,0 -o back.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        expectLines(pictureFile("back.grs").lines, original.lines, 0);
    }
}

TEST_F(Export, FormatByName)
{
    writeFile("a.grs", picture);
    Outcome run = grs("export a.grs -o - --format GeoJSON");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"LineString\""), std::string::npos) << run.out;
    // The format comes from the file name unless --format names it. An unknown ending, an unknown
    // name and standard output without --format are all usage errors.
    EXPECT_EQ(grs("export a.grs -o out.unknownext").status, 2);
    EXPECT_EQ(grs("export a.grs -o out.x --format NoSuchDriver").status, 2);
    EXPECT_EQ(grs("export a.grs -o -").status, 2);
}

TEST_F(Export, SvgHasOnePolylineEachAndTheExtentAsViewBox)
{
    writeFile("a.grs", picture);
    Outcome run = grs("export a.grs -o a.svg");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string svg = readWhole("a.svg");
    // In SVG y grows downwards, so every y changes its sign. The extent 0 10 10 0 becomes a box
    // that starts at x 0 and y -10 and is 10 wide and 10 high, and the vertex (5, 9) becomes 5,-9.
    EXPECT_NE(svg.find("viewBox=\"0 -10 10 10\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("points=\"1,-1 5,-9 9,-1\""), std::string::npos) << svg;
    std::size_t polylines = 0;
    for (std::size_t at = svg.find("<polyline"); at != std::string::npos;
         at = svg.find("<polyline", at + 1))
        polylines++;
    EXPECT_EQ(polylines, 3u);
}

TEST_F(Export, TruncatedPictureExportsWhatTheViewerDraws)
{
    // The second polyline announces 4 points and has 2 and a half.
    writeFile("cut.grs", "Cut short\n*\n0 10 10 0\n3\n3 1 1 5 9 9 1\n4 2 5 8 5 3");
    // Status 1 and an output file go together here: the error is reported, and what was read
    // before it is exported all the same, as the import below shows.
    Outcome run = grs("export cut.grs -o cut.geojson");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cut.grs:6:"), std::string::npos) << run.err;
    ASSERT_EQ(grs("import cut.geojson --extent 0,10,10,0 -o back.grs").status, 0);
    expectLines(pictureFile("back.grs").lines, flatLines({{1, 1, 5, 9, 9, 1}, {2, 5, 8, 5}}), 0);

    // Without a star line nothing of the picture can be read, so there is nothing to export and no
    // file may appear.
    writeFile("noheader.grs", "0 10 10 0\n1\n2 0 0 1 1\n");
    run = grs("export noheader.grs -o x.geojson");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("noheader.grs"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists("x.geojson"));
}

}  // namespace
