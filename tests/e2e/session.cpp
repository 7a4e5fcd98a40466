// The steps of a session, each tied to the viewer's line that confirms it, and
// the fixture that ends the session's processes whatever way the test went.
#include "e2e/session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/stat.h>

namespace e2e {

namespace {

// The running test's session; TearDown ends it and empties it again.
XServer server;
Viewer viewer;
// None until startWith() finds the window, and None again after TearDown, since the id means
// nothing to the next test's X server.
Window window = None;

// A step's failure, fatal to the test; a void function so that FAIL() may
// record it.
void stepFailed(const std::string& why)
{
    // FAIL() returns from this function alone, so a caller with more to do must return by itself,
    // as startWith() does.
    FAIL() << why;
}

// Asks gtest rather than keeping a flag, so a failed ASSERT in the test's own body stops the later
// steps too.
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
    // Picture k goes under the name of slot k: slot 1 gets barsPicture(1), whose across line lies
    // at y = 9 - 2 = 7.
    for (int k = 0; k < pictureCount; k++)
        files.push_back({pictureFiles[k], barsPicture(k)});
    return files;
}

Lines lastLines(const Lines& lines, size_t n)
{
    // The clamp keeps the start within the group: with n = 3 and two lines, it steps back two and
    // returns both.
    return Lines(lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end());
}

void Session::SetUp()
{
    std::string missing = missingXServer();
    if (missing.empty())
        return;
    const char* ci = std::getenv("CI");
    // Only the exact value "true" counts; with CI unset or set to anything else, the test is
    // skipped.
    if (ci && std::string_view(ci) == "true")
        FAIL() << missing << "; under CI the end-to-end tests must run";
    GTEST_SKIP() << missing;
}

void Session::TearDown()
{
    // gtest calls TearDown even when SetUp skipped or failed, so both stops also run on a viewer
    // and server that were never started.
    stopViewer(&viewer);
    stopXServer(&server);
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

// The X server, and the program set up by prepare in its folder.
static bool startProgram(const std::vector<PictureFile>& files, const std::vector<std::string>& arguments,
    bool (*prepare)(Viewer* viewer, std::string* why), std::string* why)
{
    // The order matters: prepare needs the viewer's folder, and runViewer needs the server's
    // display and the command that prepare set. The chain stops at the first failure, so why tells
    // of that one.
    return startXServer(&server, why) && makeViewerFolder(&viewer, files, why) && prepare(&viewer, why)
        && runViewer(&viewer, server.display, arguments, {}, why);
}

static bool asViewer(Viewer*, std::string*)
{
    return true;
}

static bool asGrsView(Viewer* viewer, std::string* why)
{
    std::string runtime = viewer->folder + "/runtime";
    // Owner-only mode, as the XDG convention asks of a runtime directory.
    if (mkdir(runtime.c_str(), 0700) != 0) {
        *why = "cannot make " + runtime + ": " + std::strerror(errno);
        return false;
    }
    viewer->command = {GRS_BINARY, "view"};
    viewer->environment = {"XDG_RUNTIME_DIR=" + runtime};
    return true;
}

static Lines startWith(const std::vector<PictureFile>& files, const std::vector<std::string>& arguments,
    bool (*prepare)(Viewer* viewer, std::string* why))
{
    std::string why;
    if (!startProgram(files, arguments, prepare, &why)) {
        stepFailed(why);
        return {};
    }
    // The first redraw shows that the window is up, so one look for it is enough.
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
    // Reads past the leave line, so that it does not turn up among the next step's lines. These
    // lines are dropped: the caller gets only those up to the first redraw.
    awaitTrace(event("entry(0)"));
    return lines;
}

Lines start(const std::vector<PictureFile>& files, const std::vector<std::string>& arguments)
{
    return startWith(files, arguments, asViewer);
}

Lines startView(const std::vector<PictureFile>& files, const std::vector<std::string>& arguments)
{
    return startWith(files, arguments, asGrsView);
}

static int awaitEnd(std::string* output)
{
    int status = -1;
    std::string why;
    if (!broken() && !awaitExit(&viewer, &status, output, &why))
        stepFailed(why);
    return status;
}

int closeAndAwaitEnd(std::string* output)
{
    if (!broken())
        closeWindow(&server, window);
    return awaitEnd(output);
}

int killClientAndAwaitEnd(std::string* output)
{
    if (!broken())
        killClient(&server, window);
    return awaitEnd(output);
}

int signalAndAwaitEnd(int signal, std::string* output)
{
    // kill() takes a pid of zero or below as a group of processes, so nothing is sent once a start
    // has failed.
    if (!broken())
        kill(viewer.pid, signal);
    return awaitEnd(output);
}

std::string picturesFolder()
{
    return viewer.folder + "/pictures";
}

std::string runtimeFolder()
{
    return viewer.folder + "/runtime";
}

void movePointerTo(int x, int y)
{
    if (!broken())
        movePointer(&server, window, x, y);
}

// Needs the button up: while it is held the viewer reports "motion", and this wait would time out.
Lines hover(int x, int y)
{
    movePointerTo(x, y);
    return awaitTrace(pointerLine("passiveMotion", x, y));
}

// Does not move the pointer: x and y are only what the viewer's line should say, so a hover() or
// drag() must have put it there first.
Lines press(int x, int y)
{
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

// Needs a press() before it. The held button keeps the pointer grabbed, so places outside the
// window, such as (-20, 60), are reported too.
Lines drag(int x, int y)
{
    movePointerTo(x, y);
    return awaitTrace(pointerLine("motion", x, y));
}

Lines click(int x, int y)
{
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
    return broken() ? std::make_pair(-1, -1) : origin(&server, window);
}

// Call it after a step that waits: the viewer prints its display line before the pointer line, so
// after hover() the redraw is already done. A broken session gives an empty Image.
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
