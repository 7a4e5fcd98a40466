// One end-to-end session per test: its own X server and viewer, driven by the
// real pointer, each step waiting for the viewer's own line about it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/look.h"
#include "grs/layout.h"

namespace e2e {

// The four picture files of the table, picture k in slot k.
std::vector<PictureFile> standardFiles();

// The viewer's line for a pointer callback, `We got a "name(x, y)" event`,
// and for a left-button event, state 0 a press and 1 a release.
std::string pointerLine(const std::string& name, int x, int y);
std::string buttonLine(int state, int x, int y);

// The last n lines of a group, or all of it when it is shorter.
Lines lastLines(const Lines& lines, size_t n);

// SetUp skips where no X server can be had, except under CI. TearDown ends
// the session however the test went: the viewer, then its X server.
struct Session : testing::Test {
    void SetUp() override;
    void TearDown() override;
};

// The steps of the running test's session. A step that fails records a
// fatal failure saying why, and every step after it does nothing, so that a
// broken session ends its test at once rather than by one time-out a step.

// Starts the X server and the viewer, with these arguments after its name,
// and returns the trace up to the first redraw. The pointer is then moved off
// the window so that every later move is one the viewer reports.
Lines start(const std::vector<PictureFile>& files = standardFiles(), const std::vector<std::string>& arguments = {});

// The same through grs view: the arguments follow "grs view", and its
// private folder is made under runtimeFolder().
Lines startView(const std::vector<PictureFile>& files, const std::vector<std::string>& arguments);

// Each returns the lines read up to the viewer's line for the step.
Lines hover(int x, int y);
Lines press(int x, int y);
Lines release(int x, int y);
Lines drag(int x, int y);
Lines click(int x, int y); // press and release, the release's lines
Lines awaitTrace(const std::string& line);

// Steps the viewer is not waited for after.
void movePointerTo(int x, int y);
void resize(int width, int height);
void rewrite(const PictureFile& file);

// Closes the window as its close button does and waits for the program
// to end: its wait status, and the trace it wrote meanwhile.
int closeAndAwaitEnd(std::string* output);
// Closes the window's connection to the X server and waits likewise.
int killClientAndAwaitEnd(std::string* output);
// Sends the program the signal and waits for it to end: its wait status.
int signalAndAwaitEnd(int signal, std::string* output);

// The folder that the current session's pictures are in (and the program
// runs in), and the one grs view's $XDG_RUNTIME_DIR names.
std::string picturesFolder();
std::string runtimeFolder();

std::pair<int, int> windowOrigin();
Image pixels();
bool windowDoubleBuffered();
std::string viewerErrors();

} // namespace e2e
