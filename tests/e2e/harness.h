// The end-to-end harness: a private Xvfb, the real viewer in a scratch folder
// with its trace on a pipe, the real pointer through XTest, and the window's
// pixels read back from the server. Every wait has a deadline; every process
// started here is ended by its id when its owner goes out of scope.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include <X11/Xlib.h>

namespace e2e {

// Long enough for a machine busy with other tests to start a server or draw
// a frame, short enough that a lost event fails well inside the CTest
// time-out.
constexpr std::chrono::seconds lineTimeout{20};

// Why the end-to-end tests cannot run here, or empty when they can.
std::string missingXServer();

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The window's pixels, rows counted from the top as the pointer counts them.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// An Xvfb on a display it picked itself (-displayfd), and our connection to it.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& name() const { return display; }

    // The top-level window with this title; waits for it to appear.
    Window findWindow(const std::string& title);
    // Window pixel (x, y), as the toolkit reports it, to the screen.
    void movePointer(Window window, int x, int y);
    void pressButton(bool down);
    void resize(Window window, int width, int height);
    // Where the window's top-left pixel lies on the screen.
    std::pair<int, int> origin(Window window);
    Image capture(Window window);

private:
    pid_t pid = -1;
    std::string log; // what Xvfb writes, shown when it fails to start
    std::string display;
    Display* connection = nullptr;
};

// The viewer, started in a fresh folder holding the given picture files, its
// standard output on a pipe. The folder is removed when the viewer ends.
class Viewer {
public:
    struct File {
        std::string name;
        std::string text;
    };

    Viewer(const std::string& display, const std::vector<File>& files);
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    void writeFile(const File& file) const;

    // Reads the trace up to and including the first line equal to `line` and
    // returns the lines read, that one last. Throws, naming what it did read,
    // if the line does not come in time or the viewer ends.
    std::vector<std::string> awaitLine(const std::string& line);

    // What the viewer wrote on standard error (it should write nothing).
    std::string errors() const;

private:
    pid_t pid = -1;
    int trace = -1;
    std::string folder;
    std::string pending; // read from the pipe, not yet a whole line
};

// `We got a "text" event`, the viewer's line for one callback.
std::string event(const std::string& text);

} // namespace e2e
