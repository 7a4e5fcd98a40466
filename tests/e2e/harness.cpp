// The processes and the X connection of one end-to-end session: starting and
// ending Xvfb and the viewer, the pointer, and the window's pixels.
#include "e2e/harness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/glx.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace e2e {

using Clock = std::chrono::steady_clock;

namespace {

// The failed call and errno's text; to be taken before anything else can
// change errno.
std::string systemError(const char* call)
{
    return std::string(call) + ": " + std::strerror(errno);
}

// A file that is missing or cannot be opened reads as empty text, so callers can quote a log
// without checking that it was ever made.
std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A new path under the folder for temporary files, ending in XXXXXX for
// mkostemp or mkdtemp to fill in.
bool scratchPattern(const char* prefix, std::string* pattern, std::string* why)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        *why = "no folder for temporary files: " + error.message();
        return false;
    }
    *pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
    return true;
}

// Clamped at 0 because poll takes a negative time-out as "wait for ever". With 1.5 ms left it
// returns 1; with the deadline past it returns 0, and poll then just looks once.
int millisecondsUntil(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// In the child, between fork and exec: die with the test, even when CTest
// kills it at its time-out, so that nothing outlives the run.
void dieWithParent(pid_t parent)
{
    // The signal set here stays in force across exec, so it also covers the program the child
    // turns into.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died between fork and prctl, and then the signal would never come. A
    // changed parent id shows that case.
    if (getppid() != parent)
        _exit(127);
}

// In the child: puts the descriptor at `to` and keeps it open across exec.
// A run with standard input closed can hand out low descriptors, so the two
// may already be the same one.
void placeFd(int from, int to)
{
    // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
    // cleared by hand. A real dup2 copy starts without it.
    if (from == to)
        fcntl(to, F_SETFD, 0);
    else
        dup2(from, to);
}

// Ends a child by its id: a polite signal, a bounded wait, then a hard one.
void endChild(pid_t pid)
{
    // An id of -1 marks a child that was not started or is already reaped. Passing it on would be
    // harmful: kill reads -1 as every process it may signal, and 0 as the caller's own group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    auto deadline = Clock::now() + std::chrono::seconds(5);
    // waitpid gives 0 while the child still runs. Its id (now reaped) or -1 (no such child) both
    // end the loop.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            // SIGKILL cannot be caught or ignored, so the wait after it may block without a
            // deadline.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The code of the latest X error, set by recordXError. capture clears it before its requests so
// that it reports its own failure and not an older one.
int lastXError = 0;

// Replaces Xlib's default handler, which prints the error and exits the process. With this one a
// request on a vanished window just fails, and the calling function can say why.
int recordXError(Display*, XErrorEvent* error)
{
    lastXError = error->error_code;
    return 0;
}

// Xvfb writes the number of the display it chose, and a newline, once it
// accepts connections.
bool awaitDisplayNumber(const XServer& server, int fd, std::string* number, std::string* why)
{
    // One deadline for the whole loop, so output that arrives in pieces does not extend the wait.
    auto deadline = Clock::now() + lineTimeout;
    // The number may come split over several reads, such as "9" and then "9\n"; it is complete
    // once the newline is there.
    while (number->empty() || number->back() != '\n') {
        pollfd ready{fd, POLLIN, 0};
        int n = poll(&ready, 1, millisecondsUntil(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *why = "Xvfb named no display within " + std::to_string(lineTimeout.count()) + " s; it said:\n" +
                readAll(server.log);
            return false;
        }
        char chunk[32];
        ssize_t got = read(fd, chunk, sizeof chunk);
        // Zero bytes means that no process holds the write end any more. This works because
        // startXServer closes its own copy before calling here.
        if (got <= 0) {
            *why = "Xvfb ended before it named a display; it said:\n" + readAll(server.log);
            return false;
        }
        number->append(chunk, static_cast<size_t>(got));
    }
    // Drops the newline: "99\n" becomes "99", which startXServer turns into the display name
    // ":99".
    number->pop_back();
    return true;
}

bool connectToServer(XServer* server, std::string* why)
{
    // Stored in the server at once, so that on a later failure stopXServer finds the connection
    // and closes it.
    server->connection = XOpenDisplay(server->display.c_str());
    if (!server->connection) {
        *why = "cannot connect to Xvfb on " + server->display;
        return false;
    }
    // The handler belongs to the whole process, not to this connection.
    XSetErrorHandler(recordXError);
    int event, error, major, minor;
    // movePointer and pressButton depend on this extension, so its absence is reported at the
    // start and not as a lost event later.
    if (!XTestQueryExtension(server->connection, &event, &error, &major, &minor)) {
        *why = "Xvfb on " + server->display + " has no XTest extension";
        return false;
    }
    return true;
}

} // namespace

bool operator==(const Rgb& a, const Rgb& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Rows lie one after another from the top: in an image 100 wide, pixel (3, 2) is at index 203.
// There is no range check, so x and y must lie inside the image. The cast comes first so that the
// product is not computed in int.
Rgb pixelAt(const Image& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}

std::string missingXServer()
{
    const char* path = std::getenv("PATH");
    // An unset PATH counts as an empty one: no folder is searched and the message below is
    // returned.
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && access((dir + "/Xvfb").c_str(), X_OK) == 0)
            return "";
    }
    return "Xvfb is not on PATH (Debian package xvfb)";
}

std::string event(const std::string& text)
{
    return "We got a \"" + text + "\" event";
}

bool startXServer(XServer* server, std::string* why)
{
    std::string pattern;
    if (!scratchPattern("vantrel-xvfb-", &pattern, why))
        return false;
    // mkostemp creates the file and writes its final name over the X's in the pattern, so the
    // pattern is the real path afterwards.
    int output = mkostemp(pattern.data(), O_CLOEXEC);
    if (output < 0) {
        *why = systemError("mkstemp");
        return false;
    }
    // Set as soon as the file exists; from here on stopXServer removes it on every failure path.
    server->log = pattern;
    int ends[2];
    // Both ends close on exec, so the read end does not reach Xvfb and the write end gets there
    // only through placeFd below.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *why = systemError("pipe");
        close(output);
        stopXServer(server);
        return false;
    }

    // Taken before the fork, since the child needs the id its parent had then to notice that the
    // parent is gone.
    pid_t parent = getpid();
    server->pid = fork();
    if (server->pid < 0) {
        *why = systemError("fork");
        close(output);
        close(ends[0]);
        close(ends[1]);
        stopXServer(server);
        return false;
    }
    if (server->pid == 0) {
        dieWithParent(parent);
        // The log first: it may itself sit on descriptor 3.
        dup2(output, 1);
        dup2(output, 2);
        placeFd(ends[1], 3);
        // The one Xvfb command of every session, which execs Xvfb in place.
        execlp("bash", "bash", VANTREL_XVFB_SCRIPT, "3", static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit skips the exit handlers and buffered output copied
        // from the test process. The pipe then closes, which awaitDisplayNumber sees as the server
        // ending.
        _exit(127);
    }
    close(output);
    // Without this the parent would itself keep the pipe open, and a server that dies early would
    // show up only at the deadline.
    close(ends[1]);

    std::string number;
    bool ready = awaitDisplayNumber(*server, ends[0], &number, why);
    close(ends[0]);
    if (ready) {
        server->display = ":" + number;
        ready = connectToServer(server, why);
    }
    // The reason must be complete by now, because stopXServer deletes the log that
    // awaitDisplayNumber quotes in it.
    if (!ready)
        stopXServer(server);
    return ready;
}

void stopXServer(XServer* server)
{
    // Closed while the server still runs: Xlib's default answer to a broken connection is to exit
    // the whole process.
    if (server->connection)
        XCloseDisplay(server->connection);
    endChild(server->pid);
    if (!server->log.empty())
        unlink(server->log.c_str());
    *server = XServer{};
}

Window findWindow(XServer* server, const std::string& title, std::string* why)
{
    Display* connection = server->connection;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    // Lists the root's direct children only, so a window that a window manager has put inside a
    // frame would not be found here.
    XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count);
    Window found = None;
    for (unsigned i = 0; i < count && found == None; i++) {
        char* name = nullptr;
        // A window without a name is passed over. So is one that vanished since the list was made,
        // because recordXError lets that error through.
        if (XFetchName(connection, children[i], &name) && name) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    if (found == None)
        *why = "no window titled \"" + title + "\" on " + server->display;
    return found;
}

void movePointer(XServer* server, Window window, int x, int y)
{
    Display* connection = server->connection;
    int screenX = 0, screenY = 0;
    Window child;
    // XTest takes screen positions, so the window's place is added: with its corner at (100, 50),
    // pixel (3, 4) becomes (103, 54).
    XTranslateCoordinates(connection, window, DefaultRootWindow(connection), x, y, &screenX, &screenY, &child);
    XTestFakeMotionEvent(connection, -1, screenX, screenY, CurrentTime);
    // Sends the buffered requests and waits until the server has handled them. The viewer may not
    // have reacted yet; a test learns that from the trace through awaitLine.
    XSync(connection, False);
}

// Button 1 stays pressed until a second call with `down` false, so a click takes two calls and a
// drag has movePointer between them.
void pressButton(XServer* server, bool down)
{
    XTestFakeButtonEvent(server->connection, 1, down, CurrentTime);
    XSync(server->connection, False);
}

void resizeWindow(XServer* server, Window window, int width, int height)
{
    XResizeWindow(server->connection, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(server->connection, False);
}

void closeWindow(XServer* server, Window window)
{
    Display* connection = server->connection;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    // Format 32 makes the data count as the array of longs filled in below: the protocol first,
    // then the time.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected. The viewer itself then decides how to close.
    XSendEvent(connection, window, False, NoEventMask, &event);
    XSync(connection, False);
}

void killClient(XServer* server, Window window)
{
    XKillClient(server->connection, window);
    XSync(server->connection, False);
}

std::pair<int, int> origin(XServer* server, Window window)
{
    Display* connection = server->connection;
    int x = -1, y = -1;
    Window child;
    XTranslateCoordinates(connection, window, DefaultRootWindow(connection), 0, 0, &x, &y, &child);
    return {x, y};
}

bool isDoubleBuffered(XServer* server, Window window, bool* doubleBuffered, std::string* why)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(server->connection, window, &attributes)) {
        *why = "the window is gone";
        return false;
    }
    XVisualInfo wanted{};
    // The visual's id picks out the one description that glXGetConfig needs.
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int found = 0;
    XVisualInfo* info = XGetVisualInfo(server->connection, VisualIDMask, &wanted, &found);
    int value = 0;
    // glXGetConfig returns 0 on success and an error code otherwise; -1 stands for a visual that
    // could not be looked up at all.
    int failed = info ? glXGetConfig(server->connection, info, GLX_DOUBLEBUFFER, &value) : -1;
    if (info)
        XFree(info);
    if (failed != 0) {
        *why = "no GLX description of the window's visual (error " + std::to_string(failed) + ")";
        return false;
    }
    *doubleBuffered = value != 0;
    return true;
}

bool capture(XServer* server, Window window, Image* image, std::string* why)
{
    XWindowAttributes attributes;
    lastXError = 0;
    if (!XGetWindowAttributes(server->connection, window, &attributes)) {
        *why = "the window is gone";
        return false;
    }
    // The size was read just before because XGetImage fails for a rectangle reaching outside the
    // window. If the window shrinks in between, the call returns null and the X error is reported.
    XImage* pixels = XGetImage(server->connection, window, 0, 0, static_cast<unsigned>(attributes.width),
        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!pixels) {
        *why = "XGetImage failed, X error " + std::to_string(lastXError);
        return false;
    }

    // Each channel's mask, scaled to 0..255.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        // Shifts the mask down until its lowest bit is set. For mask 0xf800 that gives shift 11
        // and mask 31, so a channel value of 16 becomes 16 * 255 / 31 = 131. An empty mask skips
        // the loop, divides by 1 and gives 0.
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            shift++;
        }
        return static_cast<int>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    image->width = attributes.width;
    image->height = attributes.height;
    image->pixels.clear();
    image->pixels.reserve(static_cast<size_t>(image->width) * image->height);
    // Row by row from the top, the order that pixelAt's index relies on.
    for (int y = 0; y < image->height; y++) {
        for (int x = 0; x < image->width; x++) {
            unsigned long pixel = XGetPixel(pixels, x, y);
            image->pixels.push_back({channel(pixel, pixels->red_mask), channel(pixel, pixels->green_mask),
                channel(pixel, pixels->blue_mask)});
        }
    }
    XDestroyImage(pixels);
    return true;
}

bool makeViewerFolder(Viewer* viewer, const std::vector<PictureFile>& files, std::string* why)
{
    std::string pattern;
    if (!scratchPattern("vantrel-e2e-", &pattern, why))
        return false;
    if (!mkdtemp(pattern.data())) {
        *why = systemError("mkdtemp");
        return false;
    }
    // Set only once the folder exists, since stopViewer deletes whatever this names with all its
    // contents.
    viewer->folder = pattern;
    std::error_code error;
    // The pictures get a subfolder of their own so that the "stderr" file beside it does not
    // appear in the viewer's working folder.
    std::filesystem::create_directory(viewer->folder + "/pictures", error);
    if (error) {
        *why = "cannot make " + viewer->folder + "/pictures: " + error.message();
        stopViewer(viewer);
        return false;
    }
    for (const PictureFile& file : files) {
        if (!writeFile(*viewer, file, why)) {
            // This resets the whole Viewer, its command and environment included, so a caller that
            // tries again must set them anew.
            stopViewer(viewer);
            return false;
        }
    }
    return true;
}

// In the child: a descriptor moved out of the way of 0, 1 and 2, closed on
// exec.
static int highCopy(int fd)
{
    // Picks the lowest free number from 10 up. If the test runs with standard input closed, the
    // pipe may sit on 0, and putting /dev/null there would destroy it before it is copied to 1. A
    // failed open stays -1.
    return fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 10);
}

bool runViewer(Viewer* viewer, const std::string& display, const std::vector<std::string>& arguments,
    StandardDescriptors given, std::string* why)
{
    // Without an output pipe both ends stay -1, and so does viewer->trace, which stopViewer then
    // does not close.
    int ends[2] = {-1, -1};
    if (given.output && pipe2(ends, O_CLOEXEC) != 0) {
        *why = systemError("pipe");
        stopViewer(viewer);
        return false;
    }
    std::string program = viewer->command.empty() ? VANTREL_BINARY : viewer->command[0];
    // The list holds bare pointers into `program`, viewer->command and `arguments`, which must
    // stay unchanged until exec. A command {"a", "b"} with the argument "c" gives a, b, c.
    std::vector<char*> argv{const_cast<char*>(viewer->command.empty() ? "vantrel" : program.c_str())};
    for (size_t i = 1; i < viewer->command.size(); i++)
        argv.push_back(const_cast<char*>(viewer->command[i].c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // A copy that lives until exec, because putenv keeps a pointer to the string itself and does
    // not copy it.
    std::vector<std::string> environment = viewer->environment;
    std::string pictures = viewer->folder + "/pictures";
    std::string errors = viewer->folder + "/stderr";

    pid_t parent = getpid();
    viewer->pid = fork();
    if (viewer->pid < 0) {
        *why = systemError("fork");
        if (given.output) {
            close(ends[0]);
            close(ends[1]);
        }
        stopViewer(viewer);
        return false;
    }
    if (viewer->pid == 0) {
        dieWithParent(parent);
        // Relative paths among the arguments are therefore read from the pictures folder, and so
        // is a relative program path.
        if (chdir(pictures.c_str()) != 0)
            _exit(127);
        int in = highCopy(open("/dev/null", O_RDONLY | O_CLOEXEC));
        int out = highCopy(ends[1]);
        // Emptied at each start, so standardError shows what the latest run wrote.
        int err = highCopy(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        given.input ? dup2(in, 0) : close(0);
        given.output ? dup2(out, 1) : close(1);
        given.error ? dup2(err, 2) : close(2);
        // Nothing else is handed on, so that the viewer starts with
        // descriptors 0 to 2 at most, as from a shell.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // Comes after the two settings above so that a test's own environment can override them.
        for (std::string& setting : environment)
            putenv(setting.data());
        execv(program.c_str(), argv.data());
        // With standard error open this lands in the folder's "stderr" file, which explainWait
        // quotes when awaitLine fails.
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(errno));
        _exit(127);
    }
    // The parent must not hold the write end, or the trace would never reach its end when the
    // viewer exits.
    if (given.output)
        close(ends[1]);
    viewer->trace = ends[0];
    return true;
}

bool startViewer(Viewer* viewer, const std::string& display, const std::vector<PictureFile>& files,
    std::string* why, const std::vector<std::string>& arguments)
{
    return makeViewerFolder(viewer, files, why) && runViewer(viewer, display, arguments, {}, why);
}

void stopViewer(Viewer* viewer)
{
    // The process goes first, so that it cannot write into the folder while that is being removed.
    endChild(viewer->pid);
    if (viewer->trace >= 0)
        close(viewer->trace);
    if (!viewer->folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(viewer->folder, ignored);
    }
    *viewer = Viewer{};
}

bool writeFile(const Viewer& viewer, const PictureFile& file, std::string* why)
{
    std::filesystem::path path = viewer.folder + "/pictures/" + file.name;
    std::error_code error;
    // An error here is not looked at: if the folder is missing, the stream fails to open and the
    // check after the write reports it.
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file.text;
    // Flushing brings out a failed open or a full disk here, and puts the text in the file before
    // the viewer is told to read it.
    if (!out.flush()) {
        *why = "cannot write " + file.name;
        return false;
    }
    return true;
}

bool awaitExit(Viewer* viewer, int* status, std::string* output, std::string* why)
{
    // Covers both loops below: the time spent reading the trace is taken off the wait for the
    // process.
    auto deadline = Clock::now() + lineTimeout;
    *output = viewer->pending;
    viewer->pending.clear();
    for (;;) {
        pollfd ready{viewer->trace, POLLIN, 0};
        int n = poll(&ready, 1, millisecondsUntil(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *why = n < 0 ? systemError("poll")
                         : "the viewer did not end within " + std::to_string(lineTimeout.count()) + " s";
            return false;
        }
        // Reading goes on during the wait because a viewer facing a full pipe would block and
        // never end.
        char chunk[4096];
        ssize_t got = read(viewer->trace, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output->append(chunk, static_cast<size_t>(got));
    }
    // The trace has closed: the viewer has ended, or is ending.
    int wait = 0;
    // Polled, since a program can close its output well before it exits, and a blocking wait would
    // have no deadline.
    while (waitpid(viewer->pid, &wait, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            *why = "the viewer closed its output but did not end";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The id is reaped and the system may give it to another process, so stopViewer must not
    // signal it.
    viewer->pid = -1;
    *status = wait;
    return true;
}

std::string standardError(const Viewer& viewer)
{
    return readAll(viewer.folder + "/stderr");
}

// Why awaitLine gave up, with all it read meanwhile.
static std::string explainWait(const Viewer& viewer, const std::string& line, const Lines& lines,
    const std::string& what)
{
    std::string text = what + " while waiting for the line\n  " + line + "\nlines read meanwhile:";
    for (const std::string& l : lines)
        text += "\n  " + l;
    // Text without a newline is shown apart, since it was never compared with the awaited line.
    if (!viewer.pending.empty())
        text += "\nunfinished line: " + viewer.pending;
    std::string errors = standardError(viewer);
    if (!errors.empty())
        text += "\nstandard error:\n" + errors;
    return text;
}

bool awaitLine(Viewer* viewer, const std::string& line, Lines* lines, std::string* why)
{
    auto deadline = Clock::now() + lineTimeout;
    lines->clear();
    for (;;) {
        // Uses up what earlier reads left before polling again. Waiting for "b" with "a\nb\nc"
        // pending gives the lines a and b and leaves "c" for the next call; without this a line
        // already read would be waited for in vain.
        for (size_t end; (end = viewer->pending.find('\n')) != std::string::npos;) {
            lines->push_back(viewer->pending.substr(0, end));
            viewer->pending.erase(0, end + 1);
            if (lines->back() == line)
                return true;
        }
        pollfd ready{viewer->trace, POLLIN, 0};
        int n = poll(&ready, 1, millisecondsUntil(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = explainWait(*viewer, line, *lines, systemError("poll"));
            return false;
        }
        if (n == 0) {
            *why = explainWait(*viewer, line, *lines,
                "time-out after " + std::to_string(lineTimeout.count()) + " s");
            return false;
        }
        char chunk[4096];
        ssize_t got = read(viewer->trace, chunk, sizeof chunk);
        if (got <= 0) {
            int status = 0;
            std::string how = "the viewer ended";
            if (waitpid(viewer->pid, &status, 0) == viewer->pid) {
                viewer->pid = -1;
                // Status 127 is what the child in runViewer exits with when it could not start the
                // program.
                how += WIFSIGNALED(status) ? " by signal " + std::to_string(WTERMSIG(status))
                                           : " with status " + std::to_string(WEXITSTATUS(status));
            }
            *why = explainWait(*viewer, line, *lines, how);
            return false;
        }
        // A read may stop in the middle of a line; the rest is joined on here before the next
        // search for a newline.
        viewer->pending.append(chunk, static_cast<size_t>(got));
    }
}

} // namespace e2e
