// The real pointer over the window: hover over the thumbnail column, clicks
// that switch the main view, and drags that pick polylines.
#include "e2e/session.h"

namespace e2e {
namespace {

using PointerSession = Session;

TEST_F(PointerSession, HoverLightsOnlyTheThumbnailUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(start());
    for (int slot = 0; slot < 4; slot++) {
        int y = slot * 125 + 62;
        Lines lines = hover(60, y);
        EXPECT_EQ(lastLines(lines, 3),
            (Lines{noPickLine, event("display()"), pointerLine("passiveMotion", 60, y)}));
        EXPECT_EQ(differences(pixels(), Look{.hovered = slot}), "") << "slot " << slot;
    }
}

TEST_F(PointerSession, RowsBetweenThumbnailsAndTheColumnBorderLightNone)
{
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        int x, y, slot;
    } cases[] = {{60, 0, 0}, {60, 124, 0}, {60, 125, -1}, {60, 126, 1}, {60, 249, 1}, {60, 250, -1},
        {60, 251, 2}, {60, 374, 2}, {60, 375, -1}, {60, 376, 3}, {60, 499, 3}, {124, 60, 0}, {125, 60, -1},
        {0, 60, 0}};
    for (const Case& c : cases) {
        hover(c.x, c.y);
        EXPECT_EQ(differences(pixels(), Look{.hovered = c.slot}), "") << "pointer at " << c.x << ", " << c.y;
    }
}

TEST_F(PointerSession, ClickOnThumbnailSwitchesTheMainView)
{
    ASSERT_NO_FATAL_FAILURE(start());
    hover(60, 187);
    // The first press of the run: the drag position is still (0, 0).
    Lines lines = press(60, 187);
    EXPECT_EQ(lastLines(lines, 3),
        (Lines{"mouseWorldX = -3.33333, mouseWorldY = 10", event("display()"), buttonLine(0, 60, 187)}));
    EXPECT_EQ(differences(pixels(), Look{.hovered = 1}), "");
    lines = release(60, 187);
    EXPECT_EQ(lastLines(lines, 3), (Lines{noPickLine, event("display()"), buttonLine(1, 60, 187)}));
    EXPECT_EQ(differences(pixels(), Look{.hovered = 1, .main = 1}), "");

    for (int slot : {3, 2, 0}) {
        int y = slot * 125 + 62;
        hover(60, y);
        click(60, y);
        EXPECT_EQ(differences(pixels(), Look{.hovered = slot, .main = slot}), "") << "slot " << slot;
    }

    // A release selects from a band's first row on, where the hover lights
    // nothing.
    hover(60, 250);
    click(60, 250);
    EXPECT_EQ(differences(pixels(), Look{.main = 2}), "");

    // Over the main view a click selects nothing.
    hover(300, 300);
    click(300, 300);
    EXPECT_EQ(differences(pixels(), Look{.main = 2}), "");
}

TEST_F(PointerSession, DragPicksThePolylineWithAVertexUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The hovered thumbnail stays red through the drag.
    hover(60, 187);
    press(60, 187);

    struct Step {
        int x, y;
        Colour across, upright;
    } steps[] = {
        {200, 50, Colour::Red, Colour::Black},   // the across line's first vertex
        {201, 50, Colour::Black, Colour::Black}, // a pixel right of it: 0.027 away
        {275, 50, Colour::Red, Colour::Black},   // its middle vertex
        {240, 50, Colour::Black, Colour::Black}, // on the line between vertices
        {300, 300, Colour::Black, Colour::Black},
        {425, 450, Colour::Black, Colour::Red}, // the upright line's lowest vertex
        {425, 250, Colour::Black, Colour::Red}, // and its middle one
    };
    for (const Step& s : steps) {
        Lines lines = drag(s.x, s.y);
        EXPECT_EQ(lastLines(lines, 3),
            (Lines{pickLine(500, 500, s.x, s.y), event("display()"), pointerLine("motion", s.x, s.y)}))
            << "drag to " << s.x << ", " << s.y;
        EXPECT_EQ(differences(pixels(), Look{.hovered = 1, .across = s.across, .upright = s.upright}), "")
            << "drag to " << s.x << ", " << s.y;
    }
    // The mapping itself, written out for three of the vertices.
    EXPECT_EQ(pickLine(500, 500, 200, 50), "mouseWorldX = 2, mouseWorldY = 9");
    EXPECT_EQ(pickLine(500, 500, 425, 450), "mouseWorldX = 8, mouseWorldY = 1");
    EXPECT_EQ(pickLine(500, 500, 201, 50), "mouseWorldX = 2.02667, mouseWorldY = 9");

    // The release over the main view selects nothing and ends the pick.
    Lines lines = release(425, 250);
    EXPECT_EQ(lastLines(lines, 3), (Lines{noPickLine, event("display()"), buttonLine(1, 425, 250)}));
    EXPECT_EQ(differences(pixels(), Look{.hovered = 1}), "");

    // The next press picks at once, where the last drag ended.
    lines = press(425, 250);
    EXPECT_EQ(lastLines(lines, 3),
        (Lines{"mouseWorldX = 8, mouseWorldY = 5", event("display()"), buttonLine(0, 425, 250)}));
    EXPECT_EQ(differences(pixels(), Look{.hovered = 1, .upright = Colour::Red}), "");
    release(425, 250);
    EXPECT_EQ(differences(pixels(), Look{.hovered = 1}), "");
}

TEST_F(PointerSession, EveryMotionOfABurstGetsItsOwnRedraw)
{
    ASSERT_NO_FATAL_FAILURE(start());
    hover(300, 300);
    press(300, 300);
    // Thirty moves sent at once, nothing waited for in between: none is
    // merged into another, and each one's redraw comes before its line.
    for (int i = 1; i <= 30; i++)
        movePointerTo(300 + i, 300);
    Lines lines = awaitTrace(pointerLine("motion", 330, 300));
    Lines expected;
    for (int i = 1; i <= 30; i++) {
        expected.push_back(pickLine(500, 500, 300 + i, 300));
        expected.push_back(event("display()"));
        expected.push_back(pointerLine("motion", 300 + i, 300));
    }
    EXPECT_EQ(lastLines(lines, expected.size()), expected);
    release(330, 300);
}

TEST_F(PointerSession, DragThatLeavesTheWindowSelectsByTheBandOfItsRelease)
{
    ASSERT_NO_FATAL_FAILURE(start());
    hover(300, 300);
    press(300, 300);
    Lines lines = drag(-20, 60);
    EXPECT_EQ(lastLines(lines, 3),
        (Lines{pickLine(500, 500, -20, 60), event("display()"), pointerLine("motion", -20, 60)}));
    drag(-20, 440);
    release(-20, 440);
    EXPECT_EQ(differences(pixels(), Look{.main = 3}), "");
}

} // namespace
} // namespace e2e
