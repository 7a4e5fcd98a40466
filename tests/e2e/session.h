// One end-to-end session per test: its own X server and viewer, driven by the
// real pointer, each step waiting for the viewer's own line about it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "e2e/look.h"

namespace e2e {

using Lines = std::vector<std::string>;

// The four picture files of the table, picture k in slot k.
std::vector<Viewer::File> standardFiles();

// The viewer's line for a pointer callback, `We got a "name(x, y)" event`,
// and for a left-button event, state 0 a press and 1 a release.
std::string pointerLine(const std::string& name, int x, int y);
std::string buttonLine(int state, int x, int y);

// The last n lines of a group, or all of it when it is shorter.
Lines lastLines(const Lines& lines, size_t n);

class Session : public testing::Test {
protected:
    // Skips where no X server can be had, except under CI.
    void SetUp() override;

    // Starts the viewer and returns its trace up to its first redraw. The
    // pointer is then moved off the window so that every later move is one
    // the viewer reports.
    Lines start(const std::vector<Viewer::File>& files = standardFiles());

    // Each returns the lines read up to the viewer's line for the step.
    Lines hover(int x, int y);
    Lines press(int x, int y);
    Lines release(int x, int y);
    Lines drag(int x, int y);
    Lines click(int x, int y); // press and release, the release's lines

    Image pixels() { return server->capture(window); }

    std::unique_ptr<XServer> server; // declared first: it must outlive the viewer
    std::unique_ptr<Viewer> viewer;
    Window window = None;
};

} // namespace e2e
