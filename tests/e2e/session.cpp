// The steps of a session, each tied to the viewer's line that confirms it, and
// the fixture that ends the session's processes whatever way the test went.
#include "e2e/session.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace e2e {

namespace {

// The running test's session; TearDown ends it and empties it again.
XServer server;
Viewer viewer;
Window window = None;

// A step's failure, fatal to the test; a void function so that FAIL() may
// record it.
void stepFailed(const std::string& why)
{
    FAIL() << why;
}

// Reads gtest's own record of the running test, so a failed ASSERT in the test body stops later
// steps just as a failed step does.
bool broken()
{
    return testing::Test::HasFatalFailure();
}

} // namespace

std::string pointerLine(const std::string& name, int x, int y)
{
    return event(name + "(" + std::to_string(x) + ", " + std::to_string(y) + ")");
}

std::string buttonLine(int state, int x, int y)
{
    return event("mouse(0, " + std::to_string(state) + ", " + std::to_string(x) + ", " + std::to_string(y) + ")");
}

std::vector<PictureFile> standardFiles()
{
    std::vector<PictureFile> files;
    for (int k = 0; k < pictureCount; k++)
        files.push_back({pictureFiles[k], barsPicture(k)});
    return files;
}

Lines lastLines(const Lines& lines, size_t n)
{
    // Capping n at the size keeps the start iterator from falling before begin(): asking for 3
    // lines of 2 gives both. The cast makes the offset signed before it is negated.
    return Lines(lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end());
}

void Session::SetUp()
{
    std::string missing = missingXServer();
    if (missing.empty())
        return;
    // getenv gives null when CI is unset, and a string_view must not be built from null, hence the
    // test of ci first. Only the exact text "true" turns the skip into a failure.
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true")
        FAIL() << missing << "; under CI the end-to-end tests must run";
    GTEST_SKIP() << missing;
}

void Session::TearDown()
{
    stopViewer(&viewer);
    stopXServer(&server);
    // The handle belongs to the server just stopped; the next test in this process must find its
    // own window.
    window = None;
}

Lines awaitTrace(const std::string& line)
{
    Lines lines;
    std::string why;
    if (!broken() && !awaitLine(&viewer, line, &lines, &why))
        stepFailed(why);
    return lines;
}

Lines start(const std::vector<PictureFile>& files, const std::vector<std::string>& arguments)
{
    std::string why;
    // The order matters: the viewer needs the display of a server that is already up, and the
    // short circuit leaves it unstarted when the server fails.
    if (!startXServer(&server, &why) || !startViewer(&viewer, server.display, files, &why, arguments)) {
        stepFailed(why);
        return {};
    }
    Lines lines = awaitTrace(event("display()"));
    if (broken())
        return lines;
    window = findWindow(&server, "Vantrel", &why);
    if (window == None) {
        stepFailed(why);
        return lines;
    }
    // Xvfb starts the pointer mid-screen, over the window.
    movePointer(&server, window, -100, -100);
    // Reading up to the leave event here keeps its line out of the group the first step of the
    // test reads.
    awaitTrace(event("entry(0)"));
    return lines;
}

void movePointerTo(int x, int y)
{
    if (!broken())
        movePointer(&server, window, x, y);
}

// Needs every button up: with one held, the toolkit reports the move as motion and this wait would
// not be met. Use drag() then.
Lines hover(int x, int y)
{
    movePointerTo(x, y);
    return awaitTrace(pointerLine("passiveMotion", x, y));
}

Lines press(int x, int y)
{
    // The button goes down wherever the pointer is. x and y only build the awaited line, so a
    // hover or drag must have brought the pointer there first.
    if (!broken())
        pressButton(&server, true);
    return awaitTrace(buttonLine(0, x, y));
}

Lines release(int x, int y)
{
    if (!broken())
        pressButton(&server, false);
    return awaitTrace(buttonLine(1, x, y));
}

Lines drag(int x, int y)
{
    movePointerTo(x, y);
    return awaitTrace(pointerLine("motion", x, y));
}

Lines click(int x, int y)
{
    // The press is waited for before the button goes up, and its lines are dropped.
    press(x, y);
    return release(x, y);
}

void resize(int width, int height)
{
    if (!broken())
        resizeWindow(&server, window, width, height);
}

void rewrite(const PictureFile& file)
{
    std::string why;
    if (!broken() && !writeFile(viewer, file, &why))
        stepFailed(why);
}

std::pair<int, int> windowOrigin()
{
    // A broken session has no window to ask about, so a placeholder pair is returned; the fatal
    // failure is already on record.
    return broken() ? std::make_pair(-1, -1) : origin(&server, window);
}

Image pixels()
{
    Image image;
    std::string why;
    if (!broken() && !capture(&server, window, &image, &why))
        stepFailed(why);
    return image;
}

bool windowDoubleBuffered()
{
    bool doubleBuffered = false;
    std::string why;
    if (!broken() && !isDoubleBuffered(&server, window, &doubleBuffered, &why))
        stepFailed(why);
    return doubleBuffered;
}

std::string viewerErrors()
{
    return standardError(viewer);
}

} // namespace e2e
