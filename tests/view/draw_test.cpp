// The two drawing routines on small pictures: what they send to GL, what they
// print, and how they treat files that do not hold what the format promises.
#include "view/draw.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "support/gl_recorder.h"
#include "support/scratch.h"

namespace {

using Calls = std::vector<RecordedCall>;
using DrawTest = ScratchTest;

const RecordedColor red = {1, 0, 0};
const RecordedColor black = {0, 0, 0};
const RecordedColor marker = {1, 0, 5};

const char* const letterA =
    "Example picture\ndrawn by hand\n*\n0 10 10 0\n2\n3\n1 1   5 9   9 1\n2\n2 5\n8 5\n";

// The plain routine draws in the colour the caller set: here GL's initial
// white. The drawing routines set no viewport.
const RecordedColor white = {1, 1, 1};
using Vertices = std::vector<RecordedVertex>;
using Drawing = std::vector<RecordedPrimitive>;

RecordedPrimitive strip(const Vertices& vertices, RecordedProjection projection, RecordedColor color = white)
{
    return {GL_LINE_STRIP, color, vertices, true, {0, 0, 0, 0}, projection};
}

// The main view's marker segment after each polyline.
RecordedPrimitive markerSegment(RecordedProjection projection)
{
    return {GL_LINES, marker, {{0.3f, 0.3f}, {0.4f, 0.4f}}, true, {0, 0, 0, 0}, projection};
}

const RecordedProjection tenByTen = {0, 10, 0, 10}, unitSquare = {0, 1, 0, 1};
const Drawing letterADrawing = {strip({{1, 1}, {5, 9}, {9, 1}}, tenByTen), strip({{2, 5}, {8, 5}}, tenByTen)};

// What every drawing call that opened its file ends with: one flush, last,
// after the projection was set once or not at all.
void expectFlushedLast(bool projected)
{
    EXPECT_EQ(glCallsNamed("glFlush").size(), 1u);
    ASSERT_FALSE(glCalls.empty());
    EXPECT_EQ(glCalls.back().name, "glFlush");
    EXPECT_EQ(glCallsNamed("gluOrtho2D").size(), projected ? 1u : 0u);
}

void setWindow(int width, int height, int state, int downX, int downY)
{
    windowWidth = width;
    windowHeight = height;
    mouseState = state;
    mouseDownX = downX;
    mouseDownY = downY;
}

// Draws the text as a picture file with one routine; returns the console.
std::string drawText(void (*routine)(const char*), const std::string& text)
{
    writeFile("picture.grs", text);
    glRecorderReset();
    return consoleOf([&] { routine("picture.grs"); });
}

TEST_F(DrawTest, PlainRoutineSendsEachPolylineAsOneStrip)
{
    EXPECT_EQ(drawText(drawGRSFile, letterA), "");
    EXPECT_EQ(glPrimitives, letterADrawing);
    expectFlushedLast(true);
}

TEST_F(DrawTest, HeaderAndLayoutVariantsDrawTheSame)
{
    const char* const variants[] = {
        "*\n0 10 10 0 2 3 1 1 5 9 9 1 2 2 5 8 5",                    // empty header, one line
        " *blank first\n\n*\n0\n10\n10\n0\n2\n3\n1\n1\n5\n9\n9\n1\n2\n2\n5\n8\n5\n",
        "*  7 7 7 text after the star\n\t0 1e1 +10 0e5\n\n2 3 1 1 5 9 9 1 2 +2 5 8 5",
        "*\r\n0 10 10 0\r\n2\r\n3 1 1 5 9 9 1\r\n2 2 5 8 5\r\n",
        "c123456789012345678901234567890123456789012345678901234567890123456789012345678\n"
        "*23456789012345678901234567890123456789012345678901234567890123456789012345678\r\n"
        "0 10 10 0 2 3 1.0 1 5 9 9 1 2 2 5 8 5 trailing text is never read",
        "*\n0 10 10 0 2 3 1 1 5 9 9 1 2 2 5 8 5 1e99999 x",
    };
    for (const char* text : variants) {
        SCOPED_TRACE(text);
        drawText(drawGRSFile, text);
        EXPECT_EQ(glPrimitives, letterADrawing);
        expectFlushedLast(true);
    }
}

TEST_F(DrawTest, CountsOfZeroOneAndBelowDrawNothing)
{
    struct Case {
        const char* body;
        Drawing drawing;
    };
    const Case cases[] = {
        {"0", {}},
        {"-3 2 1 1 2 2", {}},
        {"1 0", {strip({}, unitSquare)}},
        {"1 1 4 4", {strip({{4, 4}}, unitSquare)}},
        {"2 -5 2 3 3 0 0", {strip({}, unitSquare), strip({{3, 3}, {0, 0}}, unitSquare)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        drawText(drawGRSFile, std::string("*\n0 1 1 0\n") + c.body);
        EXPECT_EQ(glPrimitives, c.drawing);
        expectFlushedLast(true);
    }
}

TEST_F(DrawTest, ExtentReachesProjectionUnchanged)
{
    struct Case {
        const char* extent;  // left top right bottom, as in the file
        RecordedCall ortho;
    };
    const Case cases[] = {
        {"0 10 10 0", {"gluOrtho2D", {0, 10, 0, 10}}},
        {"10 10 0 0", {"gluOrtho2D", {10, 0, 0, 10}}},
        {"0 0 10 10", {"gluOrtho2D", {0, 10, 10, 0}}},
        {"3 5 3 5", {"gluOrtho2D", {3, 3, 5, 5}}},
        {"-1.5 2.25 1e-3 -7", {"gluOrtho2D", {-1.5, 0.0010000000474974513, -7, 2.25}}},
    };
    for (void (*routine)(const char*) : {drawGRSFile, drawGRSFileV2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.extent);
            drawText(routine, std::string("*\n") + c.extent + " 0");
            EXPECT_EQ(glCallsNamed("gluOrtho2D"), Calls{c.ortho});
        }
    }
}

TEST_F(DrawTest, UnopenableFileOnlyPrintsMessage)
{
    setWindow(500, 500, 1, 0, 0);
    for (void (*routine)(const char*) : {drawGRSFile, drawGRSFileV2}) {
        glRecorderReset();
        EXPECT_EQ(consoleOf([&] { routine("missing.grs"); }), "can't open GRS file!");
        EXPECT_TRUE(glCalls.empty());
    }
}

// A file is drawn up to its first read that fails; what it did not supply is
// never drawn, and every begun strip is ended.
TEST_F(DrawTest, BrokenFileStopsAtFirstFailedRead)
{
    struct Case {
        const char* text;
        bool projected;  // the extent was read whole
        Drawing drawing;
    };
    const Case cases[] = {
        {"no end line\n0 1 1 0 1 2 0 0 1 1\n", false, {}},
        {"", false, {}},
        {"*\n0 1 1", false, {}},
        {"*\n0 1 1 0 2 3 0.5 0.5 0.25", true, {strip({{0.5f, 0.5f}}, unitSquare)}},
        {"*\n0 1 1 0 2 2 0 0 1 1 x 3 0 0 1 1 0 1", true, {strip({{0, 0}, {1, 1}}, unitSquare)}},
        {"*\n0 1 1 0 1 2147483647 0 0 1 1 1e39 0", true, {strip({{0, 0}, {1, 1}}, unitSquare)}},
        {"*\n0 1 1 0 99999999999 1 0 0", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        drawText(drawGRSFile, c.text);
        EXPECT_EQ(glPrimitives, c.drawing);
        expectFlushedLast(c.projected);
    }
}

TEST_F(DrawTest, DetailRoutineStopsAtTheSameReadAndEndsWithMarker)
{
    setWindow(500, 500, 1, 0, 0);
    std::string console = drawText(drawGRSFileV2, "*\n0 1 1 0 2 3 0.5 0.5 0.25");
    EXPECT_EQ(console, "mouseWorldX = -1, mouseWorldY = -1\n");
    ASSERT_EQ(glPrimitives.size(), 2u);
    EXPECT_EQ(glPrimitives[0].vertices, (std::vector<RecordedVertex>{{0.5, 0.5}}));
    EXPECT_EQ(glPrimitives[1].mode, GL_LINES);
    for (const RecordedPrimitive& p : glPrimitives)
        EXPECT_TRUE(p.ended);

    // Without a whole extent there is no projection and so no pick point.
    EXPECT_EQ(drawText(drawGRSFileV2, "*\n0 1 1"), "");
    EXPECT_EQ(glCalls, (Calls{{"glFlush", {}}}));
}

TEST_F(DrawTest, DetailRoutineColoursAndMarksEachPolyline)
{
    setWindow(500, 500, 1, 0, 0);
    drawText(drawGRSFileV2, letterA);
    EXPECT_EQ(glPrimitives, (Drawing{strip({{1, 1}, {5, 9}, {9, 1}}, tenByTen, black), markerSegment(tenByTen),
                                     strip({{2, 5}, {8, 5}}, tenByTen, black), markerSegment(tenByTen)}));
    expectFlushedLast(true);

    drawText(drawGRSFileV2, "*\n0 1 1 0 0");
    EXPECT_TRUE(glPrimitives.empty());
    expectFlushedLast(true);
    drawText(drawGRSFileV2, "*\n0 1 1 0 2 0 -4");
    ASSERT_EQ(glPrimitives.size(), 4u);
    EXPECT_EQ(glPrimitives[0].color, black);
    EXPECT_TRUE(glPrimitives[0].vertices.empty());
    EXPECT_EQ(glPrimitives[3].color, marker);
}

struct PickCase {
    int width, height, state, downX, downY;
    const char* extent;
    const char* line;   // the printed pick point, a regular expression
};

const PickCase pickCases[] = {
    {500, 500, 1, 200, 100, "0 10 10 0", "mouseWorldX = -1, mouseWorldY = -1"},
    {500, 500, 0, 200, 100, "-1 1 1 -1", "mouseWorldX = -0.6, mouseWorldY = 0.6"},
    {500, 500, 0, 200, 250, "0 500 375 0", "mouseWorldX = 75, mouseWorldY = 250"},
    {500, 500, 0, 125, 0, "0 500 375 0", "mouseWorldX = 0, mouseWorldY = 500"},
    {500, 500, 0, 499, 499, "0 500 375 0", "mouseWorldX = 374, mouseWorldY = 1"},
    {501, 501, 0, 125, 0, "0 501 375 0", "mouseWorldX = -0.249501, mouseWorldY = 501"},
    {500, 500, 0, 0, 0, "-1 1 1 -1", "mouseWorldX = -1.66667, mouseWorldY = 1"},
    {100, 400, 0, 50, 10, "-1 1 1 -1", "mouseWorldX = -inf, mouseWorldY = 0.95"},
    {100, 400, 0, 100, 10, "-1 1 1 -1", "mouseWorldX = -?nan, mouseWorldY = 0.95"},
    {500, 0, 0, 300, 10, "0 10 10 0", "mouseWorldX = 6, mouseWorldY = -inf"},
    {500, 0, 0, 300, 0, "0 10 10 0", "mouseWorldX = 6, mouseWorldY = -?nan"},
    {100, 400, 1, 100, 10, "-1 1 1 -1", "mouseWorldX = -2, mouseWorldY = -2"},
    {500, 500, 0, 300, 300, "2 5 2 5", "mouseWorldX = 2, mouseWorldY = 5"},
    {500, 500, 0, 200, 100, "1 -1 -1 1", "mouseWorldX = 0.6, mouseWorldY = -0.6"},
    {500, 500, 1, 200, 100, "1 -1 -1 1", "mouseWorldX = 0, mouseWorldY = 0"},
    {500, 500, 0, 200, 100, "0 1e7 1e-5 0", "mouseWorldX = 2e-06, mouseWorldY = 8e\\+06"},
};

TEST_F(DrawTest, PickPointFollowsDragInWorldUnits)
{
    for (const PickCase& c : pickCases) {
        SCOPED_TRACE(std::string(c.extent) + " -> " + c.line);
        setWindow(c.width, c.height, c.state, c.downX, c.downY);
        std::string console = drawText(drawGRSFileV2, std::string("*\n") + c.extent + " 0");
        EXPECT_TRUE(std::regex_match(console, std::regex(std::string(c.line) + "\n"))) << console;
    }
}

TEST_F(DrawTest, PickSquareHoldsVerticesWithinTolerance)
{
    struct Case {
        int width, height, state, downX, downY;
        const char* extent;
        const char* vertex;
        bool picked;
    };
    const Case cases[] = {
        {500, 500, 0, 200, 100, "-1 1 1 -1", "-0.605 0.595", true},
        {500, 500, 0, 200, 100, "-1 1 1 -1", "-0.62 0.6", false},
        {500, 500, 0, 200, 250, "0 500 375 0", "75.01 250", false},
        {500, 500, 0, 200, 250, "0 500 375 0", "75.005 250", true},
        {500, 500, 0, 200, 250, "0 500 375 0", "74.995 249.995", true},
        {500, 500, 1, 200, 250, "0 10 10 0", "-1.01 -0.99", true},
        {500, 500, 1, 200, 250, "0 10 10 0", "5 5", false},
        {100, 400, 0, 100, 10, "-1 1 1 -1", "0 0.95", false},
        {500, 0, 0, 300, 0, "0 10 10 0", "6 0", false},
        // At 1e20 the tolerance vanishes in double: only the bounds, held
        // inclusive, still take in the vertex exactly under the pointer.
        {500, 500, 0, 125, 0, "0 1e20 1e20 0", "0 1e20", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extent) + " vertex " + c.vertex);
        setWindow(c.width, c.height, c.state, c.downX, c.downY);
        // The vertex sits in the middle of a three-point polyline.
        drawText(drawGRSFileV2, std::string("*\n") + c.extent + " 1 3 -50 -50 " + c.vertex + " 50 50");
        ASSERT_EQ(glPrimitives.size(), 2u);
        EXPECT_EQ(glPrimitives[0].color, c.picked ? red : black);
        EXPECT_EQ(glPrimitives[0].vertices.size(), 3u);
        EXPECT_EQ(glPrimitives[1].color, marker);
    }
}

TEST_F(DrawTest, SegmentCrossingPickSquareWithoutVertexStaysBlack)
{
    setWindow(500, 500, 0, 200, 100);  // pick point (-0.6, 0.6) in the extent below
    drawText(drawGRSFileV2, "*\n-1 1 1 -1 3 2 -1 0.6 1 0.6 2 -0.6 -1 -0.6 1 1 -0.6 0.6");
    ASSERT_EQ(glPrimitives.size(), 6u);
    EXPECT_EQ(glPrimitives[0].color, black);
    EXPECT_EQ(glPrimitives[2].color, black);
    EXPECT_EQ(glPrimitives[4].color, red);
}

TEST_F(DrawTest, LongPolylineIsDrawnWholeAndPickedPastItsThousandthVertex)
{
    setWindow(500, 500, 0, 499, 250);  // pick point (374, 250) in a 0..375 by 0..500 world
    std::string text = "*\n0 500 375 0 2 5000";
    for (int i = 0; i < 4999; i++) {
        text += ' ';
        text += std::to_string(i * 0.07);
        text += " 100";
    }
    text += " 374 250";  // the pick lands only on the 5000th vertex
    drawText(drawGRSFileV2, text + " 2 0 0 1 1");
    ASSERT_EQ(glPrimitives.size(), 4u);
    EXPECT_EQ(glPrimitives[0].vertices.size(), 5000u);
    EXPECT_EQ(glPrimitives[0].vertices.back(), (RecordedVertex{374, 250}));
    EXPECT_EQ(glPrimitives[0].color, red);
    EXPECT_EQ(glPrimitives[2].color, black);
    EXPECT_EQ(glPrimitives[2].vertices.size(), 2u);
}

// With a real driver the vertices of a frame are held until drawn: a call
// waits for GL after the polyline that brings it to 2^20 vertices since its
// last wait, and again at its end; below that it never waits.
TEST_F(DrawTest, PictureOfMillionsOfVerticesWaitsForGlEveryTwoToTheTwentieth)
{
    setWindow(500, 500, 1, 0, 0);
    std::string thousand;
    for (int i = 0; i < 1000; i++)
        thousand += " 0 0";
    struct Case {
        int fullPolylines; // of 1000 vertices each
        int lastPoints;    // the vertices of one more polyline
        std::size_t afterStrip; // the strip after which the one wait falls, 0 for none
    };
    const Case cases[] = {
        {1048, 575, 0},      // 1,048,575 vertices: one short of a wait
        {1048, 576, 1049},   // exactly 2^20 in the last polyline
        {1100, 0, 1049},     // 1,100,000 vertices: past the first 2^20
    };
    for (const Case& c : cases) {
        std::string text = "*\n0 1 1 0 " + std::to_string(c.fullPolylines + 1);
        for (int i = 0; i < c.fullPolylines; i++) {
            text += " 1000";
            text += thousand;
        }
        text += ' ';
        text += std::to_string(c.lastPoints);
        text += thousand.substr(0, 4 * static_cast<std::size_t>(c.lastPoints));
        for (void (*routine)(const char*) : {drawGRSFile, drawGRSFileV2}) {
            SCOPED_TRACE(std::to_string(c.fullPolylines) + " + " + std::to_string(c.lastPoints)
                         + (routine == drawGRSFile ? " thumbnail" : " main view"));
            drawText(routine, text);
            // The ends before each wait; the main view ends a marker after each strip.
            std::vector<std::size_t> endsBeforeWait;
            std::size_t ends = 0;
            for (const RecordedCall& call : glCalls) {
                ends += call.name == "glEnd";
                if (call.name == "glFinish")
                    endsBeforeWait.push_back(ends);
            }
            std::size_t perStrip = routine == drawGRSFile ? 1 : 2;
            if (c.afterStrip == 0) {
                EXPECT_TRUE(endsBeforeWait.empty());
                EXPECT_EQ(glCalls.back().name, "glFlush");
            } else {
                std::size_t all = perStrip * static_cast<std::size_t>(c.fullPolylines + 1);
                EXPECT_EQ(endsBeforeWait, (std::vector<std::size_t>{perStrip * c.afterStrip, all}));
                ASSERT_GE(glCalls.size(), 2u);
                EXPECT_EQ(glCalls[glCalls.size() - 2].name, "glFlush");
                EXPECT_EQ(glCalls.back().name, "glFinish");
            }
        }
    }
}

}  // namespace
