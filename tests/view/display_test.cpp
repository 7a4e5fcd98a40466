// The display pass through the recording stand-in: the layout of the column,
// the hover colours, the main view and the order of everything one pass does.
#include "view/view.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "support/gl_recorder.h"
#include "support/scratch.h"

namespace {

using Calls = std::vector<RecordedCall>;

// Each picture has its own extent, so its projection tells which one drew.
void writePictures()
{
    // The body gives left, top, right and bottom, so picture n is projected as 0, n, 0, n. One
    // polyline follows, from (0, 0) to (n, n). Only this first picture has a line before the star.
    writeFile(pictureFiles[0], "bronto\n*\n0 1 1 0 1 2 0 0 1 1\n");
    writeFile(pictureFiles[1], "*\n0 2 2 0 1 2 0 0 2 2\n");
    writeFile(pictureFiles[2], "*\n0 3 3 0 1 2 0 0 3 3\n");
    writeFile(pictureFiles[3], "*\n0 4 4 0 1 2 0 0 4 4\n");
}

// Also puts currentIcon back to 0, so a test that wants another picture must set it after this
// call. With mouseState at 1 the pick point lies one unit below the extent's left and bottom,
// which is -1, -1 for these pictures.
void setState(int width, int height, int hoverX, int hoverY)
{
    windowWidth = width;
    windowHeight = height;
    mouseMotionX = hoverX;
    mouseMotionY = hoverY;
    mouseState = 1;
    currentIcon = 0;
}

struct DisplayTest : ScratchTest {
    void SetUp() override
    {
        // Has to come first: it moves into the new folder that the pictures are then written to.
        ScratchTest::SetUp();
        writePictures();
    }
};

// Resetting first leaves exactly one pass in glCalls and glPrimitives, which the tests read after
// this returns.
std::string runDisplay()
{
    glRecorderReset();
    return consoleOf(display);
}

// The slots that the pass drew red, in slot order.
std::vector<bool> redSlots()
{
    std::vector<bool> lit;
    for (std::size_t i = 0; i + 1 < glCalls.size(); i++) {
        const RecordedCall& call = glCalls[i];
        // Slot viewports start at x 0, but so does the full window, which is told apart by its
        // size. At heights 3 and 0 the main view starts at 0 too; it then equals the full window
        // and is skipped with it. The colour has to be the very next call, or the slot counts as
        // not red.
        if (call.name == "glViewport" && call.args[0] == 0
            && call != RecordedCall{"glViewport", {0, 0, double(windowWidth), double(windowHeight)}})
            lit.push_back(glCalls[i + 1] == RecordedCall{"glColor3f", {1, 0, 0}});
    }
    return lit;
}

TEST_F(DisplayTest, OnePassDrawsFrameSlotsMainViewThenSwapsAndLogs)
{
    // A hover x of 10000 lies right of the column, so no slot lights up and the strips are
    // expected in black.
    setState(500, 500, 10000, 0);
    std::string console = runDisplay();
    EXPECT_EQ(console, "mouseWorldX = -1, mouseWorldY = -1\nWe got a \"display()\" event\n");
    const RecordedColor grey = {0.5f, 0.5f, 0.5f}, black = {0, 0, 0}, marker = {1, 0, 5};
    const RecordedViewport window = {0, 0, 500, 500}, mainView = {125, 0, 375, 500};
    std::vector<RecordedPrimitive> expected = {
        {GL_LINE_LOOP, grey, {{0, 0}, {0, 500}, {125, 500}, {125, 0}}, true, window, {0, 500, 0, 500}},
        {GL_LINES, grey, {{0, 125}, {125, 125}, {0, 250}, {125, 250}, {0, 375}, {125, 375}}, true, window,
         {0, 500, 0, 500}},
    };
    // Each picture has its own extent, so its projection tells which one drew.
    for (int slot = 0; slot < 4; slot++) {
        // Slot 0 is the top one while viewport y counts from the bottom, so y runs from 375 for
        // slot 0 down to 0 for slot 3.
        double n = slot + 1;
        expected.push_back({GL_LINE_STRIP, black, {{0, 0}, {n, n}}, true, {0, 375.0 - 125 * slot, 125, 125},
                            {0, n, 0, n}});
    }
    expected.push_back({GL_LINE_STRIP, black, {{0, 0}, {1, 1}}, true, mainView, {0, 1, 0, 1}});
    // Float literals, because the vertices are recorded as the floats GL received; a double 0.3
    // would not compare equal.
    expected.push_back({GL_LINES, marker, {{0.3f, 0.3f}, {0.4f, 0.4f}}, true, mainView, {0, 1, 0, 1}});
    EXPECT_EQ(glPrimitives, expected);
    // The pass clears first, flushes each of the five pictures it reads, and
    // swaps last.
    ASSERT_FALSE(glCalls.empty());
    EXPECT_EQ(glCalls.front(), (RecordedCall{"glClear", {GL_COLOR_BUFFER_BIT}}));
    EXPECT_EQ(glCallsNamed("glFlush").size(), 5u);
    EXPECT_EQ(glCallsNamed("glutSwapBuffers").size(), 1u);
    EXPECT_EQ(glCalls.back().name, "glutSwapBuffers");
    EXPECT_EQ(glCalls[glCalls.size() - 2].name, "glFlush");
}

TEST_F(DisplayTest, ColumnLayoutFollowsHeight)
{
    struct Case {
        int height;
        std::vector<RecordedVertex> separators;  // the GL_LINES vertices
        Calls viewports;   // slots 0 to 3, then the main view
    };
    // Divisions round down. At height 503 a slot is 503 / 4 = 125 high, and the separators lie at
    // 1, 2 and 3 times 503 / 4: 125, 251 and 377. The slots are stacked from the top instead, at
    // 503 - 125 = 378, then 253, 128 and 3. Below height 4 the column has no width and the main
    // view takes the whole window.
    const Case cases[] = {
        {501, {{0, 125}, {125, 125}, {0, 250}, {125, 250},
               {0, 375}, {125, 375}},
         {{"glViewport", {0, 376, 125, 125}}, {"glViewport", {0, 251, 125, 125}}, {"glViewport", {0, 126, 125, 125}},
          {"glViewport", {0, 1, 125, 125}}, {"glViewport", {125, 0, 375, 501}}}},
        {503, {{0, 125}, {125, 125}, {0, 251}, {125, 251},
               {0, 377}, {125, 377}},
         {{"glViewport", {0, 378, 125, 125}}, {"glViewport", {0, 253, 125, 125}}, {"glViewport", {0, 128, 125, 125}},
          {"glViewport", {0, 3, 125, 125}}, {"glViewport", {125, 0, 375, 503}}}},
        {3, {{0, 0}, {0, 0}, {0, 1}, {0, 1},
             {0, 2}, {0, 2}},
         {{"glViewport", {0, 3, 0, 0}}, {"glViewport", {0, 3, 0, 0}}, {"glViewport", {0, 3, 0, 0}},
          {"glViewport", {0, 3, 0, 0}}, {"glViewport", {0, 0, 500, 3}}}},
        {0, {{0, 0}, {0, 0}, {0, 0}, {0, 0},
             {0, 0}, {0, 0}},
         {{"glViewport", {0, 0, 0, 0}}, {"glViewport", {0, 0, 0, 0}}, {"glViewport", {0, 0, 0, 0}},
          {"glViewport", {0, 0, 0, 0}}, {"glViewport", {0, 0, 500, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.height));
        setState(500, c.height, 10000, 0);
        runDisplay();
        ASSERT_GE(glPrimitives.size(), 2u);
        EXPECT_EQ(glPrimitives[1].vertices, c.separators);
        EXPECT_EQ(glPrimitives[1].mode, GL_LINES);
        Calls viewports = glCallsNamed("glViewport");
        viewports.erase(viewports.begin());  // the full window
        EXPECT_EQ(viewports, c.viewports);
    }
}

TEST_F(DisplayTest, HoverLightsOnlyTheSlotOfItsBand)
{
    struct Case {
        int height, x, y;
        int lit;  // the red slot, or -1
    };
    // Hover y counts from the top, and a position exactly on a border lights nothing: at height
    // 500 y 124 is slot 0, 125 none and 126 slot 1. Slot 0 has no lower limit, so -40, -30 still
    // lights it. At height 503 the borders are 125, 251, 377 and 503. With a column of width 0
    // only a negative x can hit.
    const Case cases[] = {
        {500, 0, 0, 0},     {500, 124, 124, 0}, {500, 125, 10, -1}, {500, 124, 125, -1},
        {500, 0, 126, 1},   {500, 0, 249, 1},   {500, 0, 250, -1},  {500, 0, 251, 2},
        {500, 0, 374, 2},   {500, 0, 375, -1},  {500, 0, 376, 3},   {500, 0, 499, 3},
        {500, 0, 500, -1},  {500, -40, -30, 0}, {500, 10000, 0, -1},
        {501, 0, 500, 3},   {501, 0, 250, -1},  {501, 0, 375, -1},
        {503, 0, 250, 1},   {503, 0, 251, -1},  {503, 0, 375, 2},   {503, 0, 376, 2},
        {503, 0, 377, -1},  {503, 0, 502, 3},
        {3, -1, 0, -1},     {3, -1, -1, 0},     {0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.height) + " hover " + std::to_string(c.x) + ", "
                     + std::to_string(c.y));
        setState(500, c.height, c.x, c.y);
        runDisplay();
        std::vector<bool> expected(4, false);
        if (c.lit >= 0)
            expected[c.lit] = true;
        // Comparing whole vectors also checks that the pass drew exactly four slots.
        EXPECT_EQ(redSlots(), expected);
    }
}

TEST_F(DisplayTest, MissingPicturesLeaveTheirSlotsEmptyAndPrintInPlace)
{
    std::remove(pictureFiles[0]);
    std::remove(pictureFiles[2]);
    setState(500, 500, 10000, 0);
    // Slots 0 and 2 print the message, and so does the main view, which shows picture 0; it then
    // prints no pick line. The message has no newline, so the three run together.
    EXPECT_EQ(runDisplay(), "can't open GRS file!can't open GRS file!can't open GRS file!"
                            "We got a \"display()\" event\n");
    EXPECT_EQ(glCallsNamed("gluOrtho2D"), (Calls{{"gluOrtho2D", {0, 500, 0, 500}}, {"gluOrtho2D", {0, 2, 0, 2}},
                                                {"gluOrtho2D", {0, 4, 0, 4}}}));
    // Picture 1 exists, so the main view prints its pick line again and only the two slots
    // complain.
    currentIcon = 1;
    EXPECT_EQ(runDisplay(), "can't open GRS file!can't open GRS file!mouseWorldX = -1, mouseWorldY = -1\n"
                            "We got a \"display()\" event\n");
}

TEST_F(DisplayTest, MainViewShowsSelectedPicture)
{
    const RecordedCall ortho[] = {{"gluOrtho2D", {0, 1, 0, 1}}, {"gluOrtho2D", {0, 2, 0, 2}},
                                 {"gluOrtho2D", {0, 3, 0, 3}}, {"gluOrtho2D", {0, 4, 0, 4}}};
    for (int icon = 0; icon < 4; icon++) {
        setState(500, 500, 10000, 0);
        currentIcon = icon;
        runDisplay();
        // The main view is drawn after the slots, so the last projection of the pass is its own.
        EXPECT_EQ(glCallsNamed("gluOrtho2D").back(), ortho[icon]);
    }
}

TEST_F(DisplayTest, NarrowWindowGetsAnEmptyMainView)
{
    // 100 wide and 500 high: the column is 125 wide. The main view's width
    // is clamped at 0, not handed to GL as -25; the file is still read.
    setState(100, 500, 10000, 0);
    // The pick line is printed only once the extent has been read, so it shows that the file was
    // still opened.
    EXPECT_EQ(runDisplay(), "mouseWorldX = -1, mouseWorldY = -1\nWe got a \"display()\" event\n");
    EXPECT_EQ(glCallsNamed("glViewport").back(), (RecordedCall{"glViewport", {125, 0, 0, 500}}));
    // The window is exactly as wide as the column, so the width comes to 125 - 125 = 0 without any
    // clamping.
    setState(125, 500, 10000, 0);
    runDisplay();
    EXPECT_EQ(glCallsNamed("glViewport").back(), (RecordedCall{"glViewport", {125, 0, 0, 500}}));
}

}  // namespace
