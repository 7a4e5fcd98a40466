// Bad picture files and what each must draw: up to its first failing read,
// every begun strip ended, nothing the file did not say, alike in both routines.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "grs/examine.h"
#include "view/draw.h"
#include "support/gl_recorder.h"
#include "support/scratch.h"

// Failures show vertices as "(x, y)" rather than as bytes. The name is the
// one the test framework looks for.
static void PrintTo(const RecordedVertex& vertex, std::ostream* out)
{
    *out << "(" << vertex.x << ", " << vertex.y << ")";
}

namespace {

using Strip = std::vector<RecordedVertex>;

struct BadFile {
    const char* what;
    std::string text;
    bool extentRead;           // header end and all four extent values present
    std::vector<Strip> strips; // the polylines' vertices, in order
};

const std::string body = "*\n0 10 10 0\n";

// Text with NUL bytes in it, whole.
template <std::size_t N>
std::string bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}
const Strip oneTwo = {{1, 1}, {2, 2}};

std::vector<BadFile> badFiles()
{
    std::string longLine(100000, 'c');
    std::string longEndLine = "*";
    while (longEndLine.size() < 100000)
        longEndLine += " 7 7";
    return {
        {"no header end line", "a comment\nanother\n0 10 10 0\n1\n2 1 1 2 2\n", false, {}},
        {"empty file", "", false, {}},
        {"header with carriage returns only", "comment\r*\r0 10 10 0\r1\r2 1 1 2 2\r", false, {}},
        {"80-character comment line", std::string(80, 'c') + "\n" + body + "1\n2 1 1 2 2\n", true,
         {oneTwo}},
        {"80-character header end line with digits", std::string(1, '*') + std::string(79, '9') + "\n0 10 10 0\n1\n2 1 1 2 2\n",
         true, {oneTwo}},
        {"100000-character comment line", longLine + "\n" + body + "1\n2 1 1 2 2\n", true, {oneTwo}},
        {"100000-character header end line with numbers", longEndLine + "\n0 10 10 0\n1\n2 1 1 2 2\n", true,
         {oneTwo}},
        {"100000-character line and no line end", longLine, false, {}},
        {"ends inside the extent", "*\n0 10 10", false, {}},
        {"ends inside an extent exponent", "*\n0 10 10 1e", false, {}},
        {"ends before the polyline count", body, true, {}},
        {"ends before a point count", body + "2\n2 1 1 2 2\n", true, {oneTwo}},
        {"ends inside a point count", body + "2\n2 1 1 2 2\n-", true, {oneTwo}},
        {"ends inside a point", body + "1\n3 1 1 2 2 3", true, {oneTwo}},
        {"ends inside a coordinate's exponent", body + "1\n3 1 1 2 2 3 4e+", true, {oneTwo}},
        {"ends before the announced points", body + "1\n5 1 1 2 2\n", true, {oneTwo}},
        {"numbers after the last announced polyline", body + "1\n2 1 1 2 2\n2 3 3 4 4\n", true, {oneTwo}},
        {"text where the extent is due", "*\nleft 10 10 0\n1\n2 1 1 2 2\n", false, {}},
        {"text where the polyline count is due", body + "one\n2 1 1 2 2\n", true, {}},
        {"text where a point count is due", body + "2\n2 1 1 2 2\nthree 1 1 2 2\n", true, {oneTwo}},
        {"text where a coordinate is due", body + "1\n3 1 1 two 2 3 3\n", true, {{{1, 1}}}},
        {"nan as a coordinate", body + "1\n3 1 1 nan 2 3 3\n", true, {{{1, 1}}}},
        {"inf as the y of a point", body + "1\n3 1 1 2 inf 3 3\n", true, {{{1, 1}}}},
        {"-inf in the extent", "*\n0 10 -inf 0\n1\n2 1 1 2 2\n", false, {}},
        {"hex coordinate", body + "1\n3 1 1 0x2 2 3 3\n", true, {{{1, 1}}}},
        {"hex polyline count", body + "0x1\n2 1 1 2 2\n", true, {}},
        {"hex point count", body + "1\n0x2 1 1 2 2\n", true, {{}}},
        {"1e39 as a coordinate", body + "1\n3 1 1 1e39 2 3 3\n", true, {{{1, 1}}}},
        {"-1e39 as the y of a point", body + "1\n3 1 1 2 -1e39 3 3\n", true, {{{1, 1}}}},
        {"1e39 in the extent", "*\n0 1e39 10 0\n1\n2 1 1 2 2\n", false, {}},
        {"99999999999 polylines", body + "99999999999\n2 1 1 2 2\n", true, {}},
        {"99999999999 points", body + "1\n99999999999 1 1 2 2\n", true, {}},
        {"-99999999999 points", body + "1\n-99999999999 1 1 2 2\n", true, {}},
        {"2147483647 points, three given", body + "1\n2147483647 1 1 2 2 3 3\n", true,
         {{{1, 1}, {2, 2}, {3, 3}}}},
        {"2147483647 polylines, one given", body + "2147483647\n2 1 1 2 2\n", true, {oneTwo}},
        {"negative polyline count", body + "-1\n2 1 1 2 2\n", true, {}},
        {"negative point count", body + "2\n-5\n2 1 1 2 2\n", true, {{}, oneTwo}},
        {"most negative point count", body + "2\n-2147483648\n2 1 1 2 2\n", true, {{}, oneTwo}},
        {"binary garbage", bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x01\xff\xfe*\x7f"), false, {}},
        {"binary garbage after the header", bytes("*\n\x01\x02\0\xff\xfe 1 2 3 4\n"), false, {}},
        {"NUL byte after a point", body + bytes("1\n3 1 1\0 2 2 3 3\n"), true, {{{1, 1}}}},
        {"high byte inside a point", body + "1\n3 1 1 2\xff 2 3 3\n", true, {{{1, 1}}}},
    };
}

std::vector<Strip> stripsOf(const std::vector<RecordedPrimitive>& primitives)
{
    std::vector<Strip> strips;
    for (const RecordedPrimitive& primitive : primitives)
        if (primitive.mode == GL_LINE_STRIP)
            strips.push_back(primitive.vertices);
    return strips;
}

// The polylines as grs check's walk hands them over: what it reports on must
// be what the drawing routines draw.
struct Collected {
    std::vector<Strip> strips;
    Strip current;
};

void collectVertex(GrsPoint vertex, void* context)
{
    static_cast<Collected*>(context)->current.push_back({vertex.x, vertex.y});
}

void collectEnd(void* context)
{
    Collected* collected = static_cast<Collected*>(context);
    collected->strips.push_back(collected->current);
    collected->current.clear();
}

void ignoreDiagnostic(const GrsDiagnostic*, void*) {}

std::vector<Strip> examinedStrips(const std::string& text)
{
    static GrsReader reader;  // 64 KiB: kept off the stack
    grsStartMemory(&reader, text.data(), text.size());
    Collected collected;
    GrsDrawing drawing = {collectVertex, collectEnd, &collected};
    GrsExamination result;
    grsExamine(&reader, ignoreDiagnostic, nullptr, &result, &drawing);
    EXPECT_TRUE(collected.current.empty()) << "a polyline handed over without its end";
    std::size_t points = 0;
    for (const Strip& strip : collected.strips)
        points += strip.size();
    EXPECT_EQ(result.polylines, collected.strips.size());
    EXPECT_EQ(result.points, points);
    return collected.strips;
}

// What holds for every file that opened, in either routine: one flush, last;
// the projection only from a complete extent; every primitive ended.
void expectReadingEnded(const BadFile& file)
{
    std::vector<RecordedCall> projections = glCallsNamed("gluOrtho2D");
    if (file.extentRead)
        EXPECT_EQ(projections, (std::vector<RecordedCall>{{"gluOrtho2D", {0, 10, 0, 10}}}));
    else
        EXPECT_TRUE(projections.empty());
    EXPECT_EQ(glCallsNamed("glFlush").size(), 1u);
    ASSERT_FALSE(glCalls.empty());
    EXPECT_EQ(glCalls.back(), (RecordedCall{"glFlush", {}}));
    for (const RecordedPrimitive& primitive : glPrimitives)
        EXPECT_TRUE(primitive.ended) << primitive.mode << " left open";
    EXPECT_EQ(stripsOf(glPrimitives), file.strips);
    EXPECT_EQ(examinedStrips(file.text), file.strips) << "grs check's walk";
}

class BadPictureFile : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        // No button held: the pick point is (left - 1, bottom - 1), off the
        // picture, so every strip is black.
        mouseState = 1;
        windowWidth = 500;
        windowHeight = 500;
    }
};

TEST_F(BadPictureFile, ThumbnailDrawsOnlyWhatTheFileSupplied)
{
    std::vector<BadFile> files = badFiles();
    for (std::size_t i = 0; i < files.size(); i++) {
        SCOPED_TRACE(files[i].what);
        std::string name = "thumb" + std::to_string(i) + ".grs";
        writeFile(name, files[i].text);
        glRecorderReset();
        std::string console = consoleOf([&] { drawGRSFile(name.c_str()); });
        EXPECT_EQ(console, "");
        expectReadingEnded(files[i]);
        for (const RecordedPrimitive& primitive : glPrimitives)
            EXPECT_EQ(primitive.mode, GL_LINE_STRIP);
    }
}

TEST_F(BadPictureFile, MainViewDrawsOnlyWhatTheFileSupplied)
{
    const RecordedColor black = {0, 0, 0};
    const Strip marker = {{0.3f, 0.3f}, {0.4f, 0.4f}};
    std::vector<BadFile> files = badFiles();
    for (std::size_t i = 0; i < files.size(); i++) {
        SCOPED_TRACE(files[i].what);
        std::string name = "main" + std::to_string(i) + ".grs";
        writeFile(name, files[i].text);
        glRecorderReset();
        std::string console = consoleOf([&] { drawGRSFileV2(name.c_str()); });
        EXPECT_EQ(console, files[i].extentRead ? "mouseWorldX = -1, mouseWorldY = -1\n" : "");
        expectReadingEnded(files[i]);
        // Each polyline, however far it got, is followed by its marker.
        ASSERT_EQ(glPrimitives.size(), 2 * files[i].strips.size());
        for (std::size_t k = 0; k < glPrimitives.size(); k += 2) {
            EXPECT_EQ(glPrimitives[k].mode, GL_LINE_STRIP);
            EXPECT_EQ(glPrimitives[k].color, black);
            EXPECT_EQ(glPrimitives[k + 1].mode, GL_LINES);
            EXPECT_EQ(glPrimitives[k + 1].vertices, marker);
        }
    }
}

// Whether every strip of the drawing but the last equals the whole picture's,
// and the last is a beginning of the whole picture's strip in its place.
bool isBeginningOf(const std::vector<Strip>& drawn, const std::vector<Strip>& whole)
{
    if (drawn.size() > whole.size())
        return false;
    for (std::size_t i = 0; i < drawn.size(); i++) {
        bool last = i + 1 == drawn.size();
        if (!last && drawn[i] != whole[i])
            return false;
        if (drawn[i].size() > whole[i].size()
            || !std::equal(drawn[i].begin(), drawn[i].end(), whole[i].begin()))
            return false;
    }
    return true;
}

// Draws the text with both routines; both must end every strip and draw the
// same polylines, which are returned.
std::vector<Strip> drawnAlike(const std::string& text)
{
    writeFile("sweep.grs", text);
    glRecorderReset();
    consoleOf([] { drawGRSFile("sweep.grs"); });
    std::vector<Strip> plain = stripsOf(glPrimitives);
    bool plainEnded = std::all_of(glPrimitives.begin(), glPrimitives.end(),
                                  [](const RecordedPrimitive& primitive) { return primitive.ended; });
    glRecorderReset();
    consoleOf([] { drawGRSFileV2("sweep.grs"); });
    std::vector<Strip> picked = stripsOf(glPrimitives);
    bool pickedEnded = std::all_of(glPrimitives.begin(), glPrimitives.end(),
                                   [](const RecordedPrimitive& primitive) { return primitive.ended; });
    EXPECT_TRUE(plainEnded);
    EXPECT_TRUE(pickedEnded);
    EXPECT_EQ(plain, picked);
    EXPECT_EQ(examinedStrips(text), plain) << "grs check's walk";
    return plain;
}

// Every y is a single digit, so no cut or damaged byte can leave a different
// y that still reads: whatever the damage, the drawing is a beginning of the
// whole picture. The x values run over several characters, and a damaged x
// must take its point away with it.
const std::string sweptPicture =
    "swept picture\r\n*\r\n0 10 10 0\n3\n3 1.25 1  5.5 9\t9.75 1\n2 2e0 5 +8 5\n4 1 1 -2 2 3 3 4 4\n";

TEST_F(BadPictureFile, PictureCutAtAnyByteDrawsABeginningOfItAlike)
{
    const std::vector<Strip> whole = drawnAlike(sweptPicture);
    ASSERT_EQ(whole.size(), 3u);
    for (std::size_t cut = 0; cut <= sweptPicture.size(); cut++) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        std::vector<Strip> drawn = drawnAlike(sweptPicture.substr(0, cut));
        EXPECT_TRUE(isBeginningOf(drawn, whole)) << testing::PrintToString(drawn);
    }
}

TEST_F(BadPictureFile, PictureWithAnyBodyByteDamagedDrawsABeginningOfItAlike)
{
    const std::vector<Strip> whole = drawnAlike(sweptPicture);
    const std::size_t bodyStart = sweptPicture.find("*\r\n") + 3;
    for (char damage : {'x', '\0', '*', '\xff'}) {
        for (std::size_t at = bodyStart; at < sweptPicture.size(); at++) {
            SCOPED_TRACE("byte " + std::to_string(at) + " made " + std::to_string(damage & 0xff));
            std::string text = sweptPicture;
            text[at] = damage;
            std::vector<Strip> drawn = drawnAlike(text);
            EXPECT_TRUE(isBeginningOf(drawn, whole)) << testing::PrintToString(drawn);
        }
    }
}

TEST_F(BadPictureFile, MissingFileIsReportedWithoutAnyDrawing)
{
    for (auto draw : {drawGRSFile, drawGRSFileV2}) {
        glRecorderReset();
        std::string console = consoleOf([&] { draw("absent.grs"); });
        EXPECT_EQ(console, "can't open GRS file!");
        EXPECT_TRUE(glCalls.empty());
    }
}

}  // namespace
