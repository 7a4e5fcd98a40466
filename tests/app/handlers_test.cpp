// The window and pointer callbacks: what each stores, how a release selects a
// picture, and the order of the output of one event.
#include "app/app.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/gl_recorder.h"
#include "support/scratch.h"
#include "view/view.h"

namespace {

using HandlersTest = ScratchTest;

// The callbacks keep their state in globals that outlive a test, so each test, and each case
// within one, sets them all here first. A mouseState of 1 means no button is held, the same value
// a release passes to mouse(). A mouseMotionX of 10000 puts the pointer outside the windows used
// here, so no hover is in effect.
void resetState(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
    mouseState = 1;
    mouseClickX = mouseClickY = 0;
    mouseDownX = mouseDownY = 0;
    mouseMotionX = 10000;
    mouseMotionY = 0;
    currentIcon = 0;
}

// Every picture spans 0..10 both ways and holds a vertex at (4, 5), which a
// drag to (275, 250) picks.
void writePictures()
{
    // After the header come left 0, top 10, right 10 and bottom 0, then one polyline of two
    // points, (4, 5) and (9, 9).
    for (const char* name : pictureFiles)
        writeFile(name, "*\n0 10 10 0 1 2 4 5 9 9\n");
}

const std::string displayLine = "We got a \"display()\" event\n";

// Neither callback may redraw, hence the empty list of GL calls. A width of -1 is stored as given,
// without clamping.
TEST_F(HandlersTest, ReshapeAndEntryOnlyStoreAndLog)
{
    resetState(0, 0);
    EXPECT_EQ(consoleOf([] { reshape(800, 300); }), "We got a \"reshape(800, 300)\" event\n");
    EXPECT_EQ(windowWidth, 800);
    EXPECT_EQ(windowHeight, 300);
    EXPECT_EQ(consoleOf([] { reshape(-1, 0); }), "We got a \"reshape(-1, 0)\" event\n");
    EXPECT_EQ(consoleOf([] { entry(1); }), "We got a \"entry(1)\" event\n");
    EXPECT_EQ(consoleOf([] { entry(0); }), "We got a \"entry(0)\" event\n");
    EXPECT_TRUE(glCalls.empty());
    EXPECT_EQ(windowWidth, -1);
}

TEST_F(HandlersTest, ReleaseSelectsByBandPressNever)
{
    struct Case {
        int height, x, y;
        int selected;  // currentIcon afterwards, starting from 2
    };
    // The column is height / 4 wide, and band i starts at i * height / 4, both in integer
    // division. Height 500 gives starts 0, 125, 250 and 375; height 503 gives 0, 125, 251 and 377,
    // so y 250 still falls in band 1 and y 376 in band 2. Only the right and bottom edges limit a
    // release: x -5 or y -5 still selects. At height 3 the column is 0 wide, so x 0 misses it, and
    // band 0 is empty, so y 0 selects 1.
    const Case cases[] = {
        {500, 124, 0, 0},    {500, 124, 124, 0},  {500, 124, 125, 1},  {500, 124, 249, 1},
        {500, 124, 250, 2},  {500, 124, 374, 2},  {500, 124, 375, 3},  {500, 124, 376, 3},
        {500, 124, 377, 3},  {500, 124, 499, 3},  {500, 124, 500, 2},  {500, 124, 502, 2},
        {500, 125, 10, 2},   {500, 400, 10, 2},   {500, -5, 130, 1},   {500, 10, -5, 0},
        {503, 0, 124, 0},    {503, 0, 125, 1},    {503, 0, 249, 1},    {503, 0, 250, 1},
        {503, 0, 374, 2},    {503, 0, 375, 2},    {503, 0, 376, 2},    {503, 0, 377, 3},
        {503, 0, 499, 3},    {503, 0, 500, 3},    {503, 0, 501, 3},    {503, 0, 502, 3},
        {503, 0, 503, 2},    {3, 0, 0, 2},        {3, -1, 0, 1},       {0, -1, -1, 0},
        {0, -1, 0, 2},       {0, 0, -1, 2},
    };
    writePictures();
    for (const Case& c : cases) {
        for (int button : {0, 1, 2, 7}) {
            SCOPED_TRACE("height " + std::to_string(c.height) + " release at " + std::to_string(c.x)
                         + ", " + std::to_string(c.y) + " button " + std::to_string(button));
            resetState(500, c.height);
            currentIcon = 2;
            // The press changes only mouseState here; picture and click position wait for the
            // release, whichever button it is.
            consoleOf([&] { mouse(button, 0, c.x, c.y); });
            EXPECT_EQ(currentIcon, 2);
            EXPECT_EQ(mouseState, 0);
            EXPECT_EQ(mouseClickX, 0);
            consoleOf([&] { mouse(button, 1, c.x, c.y); });
            EXPECT_EQ(currentIcon, c.selected);
            EXPECT_EQ(mouseState, 1);
            EXPECT_EQ(mouseClickX, c.x);
            EXPECT_EQ(mouseClickY, c.y);
        }
    }
}

TEST_F(HandlersTest, RedrawOutputComesBeforeTheEventLine)
{
    writePictures();
    std::remove(pictureFiles[1]);
    resetState(500, 500);
    // The message for the missing picture has no newline, so the pick line follows it directly.
    // With no button held the pick point is (-1, -1).
    std::string redraw = "can't open GRS file!mouseWorldX = -1, mouseWorldY = -1\n" + displayLine;
    EXPECT_EQ(consoleOf([] { passiveMotion(10, 130); }),
              redraw + "We got a \"passiveMotion(10, 130)\" event\n");
    EXPECT_EQ(mouseMotionX, 10);
    EXPECT_EQ(mouseMotionY, 130);
    // At x 300 the release is right of the 125-pixel column, so currentIcon stays 0 and the redraw
    // prints the same text as before.
    EXPECT_EQ(consoleOf([] { mouse(0, 1, 300, 20); }), redraw + "We got a \"mouse(0, 1, 300, 20)\" event\n");
    EXPECT_EQ(glCallsNamed("glutSwapBuffers").size(), 2u);
}

// In a 500 x 500 window the main view starts at x 125 and is 375 wide. A drag to (275, 250) is
// therefore (275 - 125) / 375 * 10 = 4 across and (500 - 250) / 500 * 10 = 5 up, exactly the
// pictures' first vertex.
TEST_F(HandlersTest, PickPointFollowsDragOnlyWhileButtonHeld)
{
    writePictures();
    resetState(500, 500);
    auto pickLine = [](const std::string& console) { return console.substr(0, console.find('\n')); };

    // The first press uses the drag position (0, 0); then the drag moves it.
    EXPECT_EQ(pickLine(consoleOf([] { mouse(0, 0, 300, 250); })), "mouseWorldX = -3.33333, mouseWorldY = 10");
    glRecorderReset();
    EXPECT_EQ(consoleOf([] { motion(275, 250); }),
              "mouseWorldX = 4, mouseWorldY = 5\n" + displayLine + "We got a \"motion(275, 250)\" event\n");
    ASSERT_GE(glPrimitives.size(), 2u);
    // A picture's polyline is followed by its marker segment, so the last polyline drawn is the
    // second primitive from the end.
    EXPECT_EQ(glPrimitives[glPrimitives.size() - 2].color, (RecordedColor{1, 0, 0}));
    EXPECT_EQ(mouseDownX, 275);
    EXPECT_EQ(mouseDownY, 250);

    // A second button's release while the first is still held ends picking.
    EXPECT_EQ(pickLine(consoleOf([] { mouse(2, 1, 275, 250); })), "mouseWorldX = -1, mouseWorldY = -1");
    // The move is still stored though nothing is picked: the next press, at (10, 10), picks (6,
    // 8), which is (350, 100) converted.
    EXPECT_EQ(pickLine(consoleOf([] { motion(350, 100); })), "mouseWorldX = -1, mouseWorldY = -1");
    // A new press resumes from where the last drag ended.
    EXPECT_EQ(pickLine(consoleOf([] { mouse(0, 0, 10, 10); })), "mouseWorldX = 6, mouseWorldY = 8");
    // The hover position, and so the red thumbnail, stays through a drag.
    consoleOf([] { passiveMotion(5, 5); });
    consoleOf([] { mouse(0, 0, 5, 5); });
    consoleOf([] { motion(300, 300); });
    EXPECT_EQ(mouseMotionX, 5);
    EXPECT_EQ(mouseMotionY, 5);
}

TEST_F(HandlersTest, EveryMotionEventRedrawsOnce)
{
    writePictures();
    resetState(500, 500);
    std::string expected;
    // All 100 events share one capture, so the comparison also fixes their order and would show a
    // redraw that was skipped, merged or doubled.
    std::string console = consoleOf([&] {
        for (int i = 0; i < 50; i++) {
            motion(200 + i, 100);
            passiveMotion(i, 400);
        }
    });
    for (int i = 0; i < 50; i++) {
        expected += "mouseWorldX = -1, mouseWorldY = -1\n" + displayLine + "We got a \"motion("
                    + std::to_string(200 + i) + ", 100)\" event\n";
        expected += "mouseWorldX = -1, mouseWorldY = -1\n" + displayLine + "We got a \"passiveMotion("
                    + std::to_string(i) + ", 400)\" event\n";
    }
    EXPECT_EQ(console, expected);
    EXPECT_EQ(glCallsNamed("glutSwapBuffers").size(), 100u);
}

}  // namespace
