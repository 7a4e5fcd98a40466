// The window on its own: start-up, picture files missing or rewritten while
// the viewer runs, and a resize done through the X server.
#include "e2e/session.h"

namespace e2e {
namespace {

using WindowSession = Session;

TEST_F(WindowSession, StartsWithFrameBlackThumbnailsAndFirstPicture)
{
    Lines lines = start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), event("reshape(500, 500)"));
    // The pointer starts over the window; the toolkit may report that
    // crossing twice.
    for (size_t i = 1; i + 2 < lines.size(); i++)
        EXPECT_EQ(lines[i], event("entry(1)")) << "line " << i;
    EXPECT_EQ(lastLines(lines, 2), (Lines{noPickLine, event("display()")}));

    EXPECT_EQ(windowOrigin(), std::make_pair(200, 200));
    // Single-buffered, every redraw would show while it happens.
    EXPECT_TRUE(windowDoubleBuffered());
    EXPECT_EQ(differences(pixels(), Look{}), "");
    EXPECT_EQ(viewerErrors(), "");
}

TEST_F(WindowSession, MissingPictureLeavesItsSlotWhiteAndSaysSo)
{
    std::vector<PictureFile> files = standardFiles();
    files.erase(files.begin() + 2);
    Lines lines = start(files);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(lastLines(lines, 2), (Lines{"can't open GRS file!" + noPickLine, event("display()")}));
    EXPECT_EQ(differences(pixels(), Look{.slots = {0, 1, -1, 3}}), "");

    // Selected, the missing picture leaves the main view white too, and says
    // so twice, once for its thumbnail and once for the main view, in one
    // line with the redraw's own.
    hover(60, 312);
    lines = click(60, 312);
    EXPECT_EQ(lastLines(lines, 2),
        (Lines{"can't open GRS file!can't open GRS file!" + event("display()"), event("mouse(0, 1, 60, 312)")}));
    EXPECT_EQ(differences(pixels(), Look{.slots = {0, 1, -1, 3}, .hovered = 2, .main = -1}), "");

    // Once the file is there, the next redraw shows it.
    rewrite({pictureFiles[2], barsPicture(2)});
    lines = hover(300, 300);
    EXPECT_EQ(lastLines(lines, 3), (Lines{noPickLine, event("display()"), event("passiveMotion(300, 300)")}));
    EXPECT_EQ(differences(pixels(), Look{.main = 2}), "");
}

TEST_F(WindowSession, RewrittenPictureShowsAtTheNextRedraw)
{
    ASSERT_NO_FATAL_FAILURE(start());
    rewrite({pictureFiles[0], barsPicture(4)});
    // Nothing redraws by itself: the window still shows the old picture.
    EXPECT_EQ(differences(pixels(), Look{}), "");

    Lines lines = hover(300, 300);
    EXPECT_EQ(lastLines(lines, 3), (Lines{noPickLine, event("display()"), event("passiveMotion(300, 300)")}));
    EXPECT_EQ(differences(pixels(), Look{.slots = {4, 1, 2, 3}, .main = 4}), "");
}

TEST_F(WindowSession, ResizeRelaysTheColumnAndTheMainView)
{
    ASSERT_NO_FATAL_FAILURE(start());
    resize(600, 400);
    awaitTrace(event("reshape(600, 400)"));
    Lines lines = awaitTrace(event("display()"));
    EXPECT_EQ(lastLines(lines, 2), (Lines{noPickLine, event("display()")}));
    EXPECT_EQ(differences(pixels(), Look{.width = 600, .height = 400}), "");

    // The column is now 100 wide, its bands 100 high.
    hover(50, 150);
    EXPECT_EQ(differences(pixels(), Look{.width = 600, .height = 400, .hovered = 1}), "");
    hover(50, 200);
    EXPECT_EQ(differences(pixels(), Look{.width = 600, .height = 400}), "");

    // The pick follows the new size: the across line's first vertex.
    Pixel vertex = mainViewPixel(600, 400, 2, 9);
    ASSERT_EQ(vertex.x, 200);
    ASSERT_EQ(vertex.y, 40);
    hover(300, 200);
    press(300, 200);
    lines = drag(vertex.x, vertex.y);
    EXPECT_EQ(lastLines(lines, 3),
        (Lines{"mouseWorldX = 2, mouseWorldY = 9", event("display()"), event("motion(200, 40)")}));
    EXPECT_EQ(differences(pixels(), Look{.width = 600, .height = 400, .across = Colour::Red}), "");
    release(vertex.x, vertex.y);
}

} // namespace
} // namespace e2e
