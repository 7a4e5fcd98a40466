// The processes and the X connection of one end-to-end session.
#include "e2e/harness.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace e2e {

using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int millisecondsUntil(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// In the child, between fork and exec: die with the test, even when CTest
// kills it at its time-out, so that nothing outlives the run.
void dieWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
}

// In the child: puts the descriptor at `to` and keeps it open across exec.
// A run with standard input closed can hand out low descriptors, so the two
// may already be the same one.
void placeFd(int from, int to)
{
    if (from == to)
        fcntl(to, F_SETFD, 0);
    else
        dup2(from, to);
}

int lastXError = 0;

int recordXError(Display*, XErrorEvent* error)
{
    lastXError = error->error_code;
    return 0;
}

} // namespace

// A file descriptor closed on every way out.
class Fd {
public:
    explicit Fd(int fd = -1) : fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd; }
    void reset(int other = -1)
    {
        if (fd >= 0)
            close(fd);
        fd = other;
    }

private:
    int fd;
};

std::string missingXServer()
{
    const char* path = std::getenv("PATH");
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

// Ends a child by its id: a polite signal, a bounded wait, then a hard one.
static void endChild(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

XServer::XServer()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-xvfb-XXXXXX").string();
    Fd output(mkostemp(pattern.data(), O_CLOEXEC));
    if (output.get() < 0)
        fail("mkstemp: " + std::string(std::strerror(errno)));
    log = pattern;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        unlink(log.c_str());
        fail("pipe: " + std::string(std::strerror(errno)));
    }
    Fd readEnd(ends[0]);
    Fd writeEnd(ends[1]);

    pid_t parent = getpid();
    pid = fork();
    if (pid < 0) {
        unlink(log.c_str());
        fail("fork: " + std::string(std::strerror(errno)));
    }
    if (pid == 0) {
        dieWithParent(parent);
        // The log first: it may itself sit on descriptor 3.
        dup2(output.get(), 1);
        dup2(output.get(), 2);
        placeFd(writeEnd.get(), 3);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
        _exit(127);
    }
    writeEnd.reset();

    try {
        // Xvfb writes the display it chose once it accepts connections.
        auto deadline = Clock::now() + lineTimeout;
        std::string number;
        while (number.empty() || number.back() != '\n') {
            pollfd ready{readEnd.get(), POLLIN, 0};
            if (poll(&ready, 1, millisecondsUntil(deadline)) <= 0)
                fail("Xvfb named no display within " + std::to_string(lineTimeout.count()) + " s; it said:\n" +
                    readAll(log));
            char chunk[32];
            ssize_t n = read(readEnd.get(), chunk, sizeof chunk);
            if (n <= 0)
                fail("Xvfb ended before it named a display; it said:\n" + readAll(log));
            number.append(chunk, static_cast<size_t>(n));
        }
        display = ":" + number.substr(0, number.size() - 1);
        connection = XOpenDisplay(display.c_str());
        if (!connection)
            fail("cannot connect to Xvfb on " + display);
        XSetErrorHandler(recordXError);
        int event, error, major, minor;
        if (!XTestQueryExtension(connection, &event, &error, &major, &minor))
            fail("Xvfb on " + display + " has no XTest extension");
    } catch (...) {
        if (connection)
            XCloseDisplay(connection);
        endChild(pid);
        unlink(log.c_str());
        throw;
    }
}

XServer::~XServer()
{
    XCloseDisplay(connection);
    endChild(pid);
    unlink(log.c_str());
}

Window XServer::findWindow(const std::string& title)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(connection, DefaultRootWindow(connection), &root, &parent, &children, &count);
    Window found = None;
    for (unsigned i = 0; i < count && found == None; i++) {
        char* name = nullptr;
        if (XFetchName(connection, children[i], &name) && name) {
            if (title == name)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    if (found == None)
        fail("no window titled \"" + title + "\" on " + display);
    return found;
}

void XServer::movePointer(Window window, int x, int y)
{
    int screenX, screenY;
    Window child;
    XTranslateCoordinates(connection, window, DefaultRootWindow(connection), x, y, &screenX, &screenY, &child);
    XTestFakeMotionEvent(connection, -1, screenX, screenY, CurrentTime);
    XSync(connection, False);
}

std::pair<int, int> XServer::origin(Window window)
{
    int x, y;
    Window child;
    XTranslateCoordinates(connection, window, DefaultRootWindow(connection), 0, 0, &x, &y, &child);
    return {x, y};
}

void XServer::pressButton(bool down)
{
    XTestFakeButtonEvent(connection, 1, down, CurrentTime);
    XSync(connection, False);
}

void XServer::resize(Window window, int width, int height)
{
    XResizeWindow(connection, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(connection, False);
}

Image XServer::capture(Window window)
{
    XWindowAttributes attributes;
    lastXError = 0;
    if (!XGetWindowAttributes(connection, window, &attributes))
        fail("the window is gone");
    XImage* pixels = XGetImage(connection, window, 0, 0, static_cast<unsigned>(attributes.width),
        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!pixels)
        fail("XGetImage failed, X error " + std::to_string(lastXError));

    // Each channel's mask, scaled to 0..255.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            shift++;
        }
        return static_cast<int>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    Image image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.pixels.reserve(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            unsigned long pixel = XGetPixel(pixels, x, y);
            image.pixels.push_back({channel(pixel, pixels->red_mask), channel(pixel, pixels->green_mask),
                channel(pixel, pixels->blue_mask)});
        }
    }
    XDestroyImage(pixels);
    return image;
}

Viewer::Viewer(const std::string& display, const std::vector<File>& files)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        fail("mkdtemp: " + std::string(std::strerror(errno)));
    folder = pattern;
    int ends[2];
    try {
        std::filesystem::create_directory(folder + "/pictures");
        for (const File& file : files)
            writeFile(file);
        if (pipe2(ends, O_CLOEXEC) != 0)
            fail("pipe: " + std::string(std::strerror(errno)));
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        throw;
    }
    trace = ends[0];
    Fd writeEnd(ends[1]);

    pid_t parent = getpid();
    pid = fork();
    if (pid < 0) {
        close(trace);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        fail("fork: " + std::string(std::strerror(errno)));
    }
    if (pid == 0) {
        dieWithParent(parent);
        if (chdir((folder + "/pictures").c_str()) != 0)
            _exit(127);
        placeFd(writeEnd.get(), 1);
        int errors = open((folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(errors, 2);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        execl(VANTREL_BINARY, "vantrel", static_cast<char*>(nullptr));
        std::fprintf(stderr, "cannot start %s: %s\n", VANTREL_BINARY, std::strerror(errno));
        _exit(127);
    }
}

Viewer::~Viewer()
{
    endChild(pid);
    close(trace);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void Viewer::writeFile(const File& file) const
{
    std::ofstream out(folder + "/pictures/" + file.name, std::ios::binary | std::ios::trunc);
    out << file.text;
    if (!out.flush())
        fail("cannot write " + file.name);
}

std::string Viewer::errors() const
{
    return readAll(folder + "/stderr");
}

std::vector<std::string> Viewer::awaitLine(const std::string& line)
{
    auto deadline = Clock::now() + lineTimeout;
    std::vector<std::string> lines;
    auto explain = [&](const std::string& what) {
        std::string text = what + " while waiting for the line\n  " + line + "\nlines read meanwhile:";
        for (const std::string& l : lines)
            text += "\n  " + l;
        if (!pending.empty())
            text += "\nunfinished line: " + pending;
        std::string errors = this->errors();
        if (!errors.empty())
            text += "\nstandard error:\n" + errors;
        return text;
    };
    for (;;) {
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (lines.back() == line)
                return lines;
        }
        pollfd ready{trace, POLLIN, 0};
        int n = poll(&ready, 1, millisecondsUntil(deadline));
        if (n == 0)
            fail(explain("time-out after " + std::to_string(lineTimeout.count()) + " s"));
        char chunk[4096];
        ssize_t got = read(trace, chunk, sizeof chunk);
        if (got <= 0) {
            int status = 0;
            std::string how = "the viewer ended";
            if (waitpid(pid, &status, 0) == pid) {
                pid = -1;
                how += WIFSIGNALED(status) ? " by signal " + std::to_string(WTERMSIG(status))
                                           : " with status " + std::to_string(WEXITSTATUS(status));
            }
            fail(explain(how));
        }
        pending.append(chunk, static_cast<size_t>(got));
    }
}

} // namespace e2e
