// The end-to-end harness: a private Xvfb, the real viewer in a scratch folder
// with its trace on a pipe, the real pointer through XTest, and the window's
// pixels read back from the server. Every wait has a deadline; every process
// started here is ended by its id in stopXServer or stopViewer. A function
// that can fail returns false and says why; none throws.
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

using Lines = std::vector<std::string>;

// Why the end-to-end tests cannot run here, or empty when they can.
std::string missingXServer();

struct Rgb {
    int r = 0, g = 0, b = 0;
};
bool operator==(const Rgb& a, const Rgb& b);

// The window's pixels, rows counted from the top as the pointer counts them.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};
Rgb pixelAt(const Image& image, int x, int y);

// An Xvfb on a display it picked itself (-displayfd), and our connection to it.
struct XServer {
    pid_t pid = -1;
    std::string log; // what Xvfb writes, shown when it fails to start
    std::string display;
    Display* connection = nullptr;
};

// On failure whatever was started is ended again.
bool startXServer(XServer* server, std::string* why);
// Closes the connection and ends the server; does nothing to one not started.
void stopXServer(XServer* server);

// The top-level window with this title, or None.
Window findWindow(XServer* server, const std::string& title, std::string* why);
// Window pixel (x, y), as the toolkit reports it, to the screen.
void movePointer(XServer* server, Window window, int x, int y);
void pressButton(XServer* server, bool down);
void resizeWindow(XServer* server, Window window, int width, int height);
// Asks the window to close, as a window manager's close button does.
void closeWindow(XServer* server, Window window);
// Closes the window's connection to the server, as xkill does.
void killClient(XServer* server, Window window);
// Where the window's top-left pixel lies on the screen.
std::pair<int, int> origin(XServer* server, Window window);
bool capture(XServer* server, Window window, Image* image, std::string* why);
// Whether the window's visual is a double-buffered GL visual, as the
// server's GLX extension describes it.
bool isDoubleBuffered(XServer* server, Window window, bool* doubleBuffered, std::string* why);

struct PictureFile {
    std::string name;
    std::string text;
};

// The viewer, run in a fresh folder holding the picture files, its standard
// output on a pipe.
struct Viewer {
    pid_t pid = -1;
    int trace = -1; // the read end of that pipe
    std::string folder;
    std::string pending; // read from the pipe, not yet a whole line
    // What is run: the program and the arguments before the given ones;
    // empty for the viewer itself. And NAME=VALUE settings added to its
    // environment.
    std::vector<std::string> command = {};
    std::vector<std::string> environment = {};
};

// The arguments follow the program's name on its command line. A file's name
// may lead into a subfolder, which is made for it. On failure whatever was
// started is ended again.
bool startViewer(Viewer* viewer, const std::string& display, const std::vector<PictureFile>& files,
    std::string* why, const std::vector<std::string>& arguments = {});

// The two steps of startViewer, for a test that sets up a folder or the
// descriptors its own way: a fresh folder whose pictures subfolder holds the
// files; then the viewer started in that subfolder with the standard
// descriptors given, each open (input on /dev/null, output on the trace
// pipe, error into the folder's "stderr") or closed, and no other descriptor
// handed on.
struct StandardDescriptors {
    bool input = true;
    bool output = true;
    bool error = true;
};
bool makeViewerFolder(Viewer* viewer, const std::vector<PictureFile>& files, std::string* why);
bool runViewer(Viewer* viewer, const std::string& display, const std::vector<std::string>& arguments,
    StandardDescriptors given, std::string* why);
// Ends the viewer and removes its folder; does nothing to one not started.
void stopViewer(Viewer* viewer);

// Writes, or rewrites, one of the viewer's picture files.
bool writeFile(const Viewer& viewer, const PictureFile& file, std::string* why);

// Reads the trace up to and including the first line equal to `line` into
// `lines`, that one last. Fails, naming what it did read, if the line does
// not come in time or the viewer ends.
bool awaitLine(Viewer* viewer, const std::string& line, Lines* lines, std::string* why);

// Waits for a viewer that is to end, reading the rest of its trace into
// `output`; `status` is its wait status. Fails if it does not end in time.
bool awaitExit(Viewer* viewer, int* status, std::string* output, std::string* why);

// What the viewer wrote on standard error (it should write nothing).
std::string standardError(const Viewer& viewer);

// `We got a "text" event`, the viewer's line for one callback.
std::string event(const std::string& text);

} // namespace e2e
