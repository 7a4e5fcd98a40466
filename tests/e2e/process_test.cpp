// The viewer as a process among others: started with standard descriptors
// closed, and with a picture name that leads to something other than a
// regular file. Every case has one shape: the first redraw finishes, the
// trace (when there is one) says what it should, the descriptors lead where
// they should, and hovering two thumbnails in turn lights each red.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/session.h"
#include "support/unix_socket.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// How one case starts the viewer.
struct Start {
    const char* what; // the test's name
    bool inputOpen = true;  // standard input on /dev/null, else closed
    bool outputOpen = true; // standard output on the trace pipe, else closed
    bool errorOpen = true;  // standard error into the folder, else closed
    // Puts rex.grs (slot 1) in the pictures folder; false if it could not.
    std::function<bool(const std::string& pictures)> rex;
    bool rexDraws = true; // rex.grs is a picture that opens
};

bool regularRex(const std::string& pictures)
{
    std::FILE* file = std::fopen((pictures + "/" + pictureFiles[1]).c_str(), "wb");
    if (!file)
        return false;
    std::string text = barsPicture(1);
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool socketRex(const std::string& pictures)
{
    // The socket's name stays when the bound descriptor is closed; opening
    // it by name fails all the same.
    int fd = bindUnixSocket(pictures + "/" + pictureFiles[1]);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

const Start starts[] = {
    {.what = "AllStandardDescriptorsOpen", .rex = regularRex},
    {.what = "StandardInputClosed", .inputOpen = false, .rex = regularRex},
    {.what = "StandardOutputClosed", .outputOpen = false, .rex = regularRex},
    {.what = "StandardErrorClosed", .errorOpen = false, .rex = regularRex},
    {.what = "AllThreeStandardDescriptorsClosed", .inputOpen = false, .outputOpen = false,
        .errorOpen = false, .rex = regularRex},
    {.what = "PictureIsFifo", .rex = [](const std::string& p) { return mkfifo((p + "/" + pictureFiles[1]).c_str(), 0644) == 0; },
        .rexDraws = false},
    {.what = "PictureIsSymlinkToDevZero",
        .rex = [](const std::string& p) { return symlink("/dev/zero", (p + "/" + pictureFiles[1]).c_str()) == 0; },
        .rexDraws = false},
    {.what = "PictureIsFolder", .rex = [](const std::string& p) { return mkdir((p + "/" + pictureFiles[1]).c_str(), 0755) == 0; },
        .rexDraws = false},
    {.what = "PictureIsSocket", .rex = socketRex, .rexDraws = false},
    {.what = "PictureIsSymlinkToRegularFile",
        .rex = [](const std::string& p) {
            return std::filesystem::create_directory(p + "/real") && regularRex(p + "/real")
                && symlink((std::string("real/") + pictureFiles[1]).c_str(), (p + "/" + pictureFiles[1]).c_str()) == 0;
        }},
};

void PrintTo(const Start& start, std::ostream* out)
{
    *out << start.what;
}

// Starts the viewer as the case says, in a fresh folder with bronto, dragon
// and usa as usual and rex as the case makes it.
bool launch(Viewer* viewer, const std::string& display, const Start& start, std::string* why)
{
    std::vector<PictureFile> files;
    for (const PictureFile& file : standardFiles())
        if (file.name != pictureFiles[1])
            files.push_back(file);
    if (!makeViewerFolder(viewer, files, why))
        return false;
    if (!start.rex(viewer->folder + "/pictures")) {
        *why = std::string("cannot make ") + pictureFiles[1] + ": " + std::strerror(errno);
        stopViewer(viewer);
        return false;
    }
    return runViewer(viewer, display, {}, {start.inputOpen, start.outputOpen, start.errorOpen}, why);
}

// What each of the process's descriptors leads to, from /proc: a path, or
// "socket:[...]", "pipe:[...]".
std::map<int, std::string> descriptorsOf(pid_t pid)
{
    std::map<int, std::string> links;
    std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error)
            links[std::stoi(entry.path().filename().string())] = target;
    }
    return links;
}

// The viewer's descriptors once its window is up: each standard one that was
// closed at the start is /dev/null, each open one leads where it was given,
// and nothing else is /dev/null (the X connection, a socket, lies above 2).
void expectStandardDescriptors(const Start& start, const Viewer& viewer)
{
    std::map<int, std::string> links = descriptorsOf(viewer.pid);
    std::string given[3] = {start.inputOpen ? "/dev/null" : "", start.outputOpen ? "pipe:[" : "",
        start.errorOpen ? viewer.folder + "/stderr" : ""};
    for (int fd = 0; fd <= 2; fd++) {
        SCOPED_TRACE("descriptor " + std::to_string(fd));
        ASSERT_EQ(links.count(fd), 1u);
        if (given[fd].empty())
            EXPECT_EQ(links[fd], "/dev/null");
        else
            EXPECT_EQ(links[fd].rfind(given[fd], 0), 0u) << links[fd];
    }
    bool socket = false;
    for (const auto& [fd, target] : links) {
        if (fd <= 2)
            continue;
        EXPECT_NE(target, "/dev/null") << "descriptor " << fd;
        socket = socket || target.rfind("socket:[", 0) == 0;
    }
    EXPECT_TRUE(socket) << "no X connection above descriptor 2";
}

struct ProcessSession : Session, testing::WithParamInterface<Start> {
    void TearDown() override
    {
        stopViewer(&viewer);
        stopXServer(&server);
        Session::TearDown();
    }

    // Waits for the window, then for it to show the look; false, with the
    // last differences, if it does not in time.
    bool awaitLook(const Look& look, std::string* why)
    {
        auto deadline = Clock::now() + lineTimeout;
        *why = "no window titled \"Vantrel\"";
        while (Clock::now() < deadline) {
            std::string missing;
            if (window == None)
                window = findWindow(&server, "Vantrel", &missing);
            Image image;
            if (window != None && capture(&server, window, &image, why)) {
                *why = differences(image, look);
                if (why->empty())
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    XServer server;
    Viewer viewer;
    Window window = None;
};

TEST_P(ProcessSession, FirstRedrawFinishesAndThumbnailsLightInTurn)
{
    const Start& start = GetParam();
    std::string why;
    ASSERT_TRUE(startXServer(&server, &why)) << why;
    ASSERT_TRUE(launch(&viewer, server.display, start, &why)) << why;
    // The line a redraw ends with before its display line: rex's
    // message, from its thumbnail, runs into the pick-point line.
    std::string beforeDisplay = (start.rexDraws ? "" : "can't open GRS file!") + noPickLine;
    Lines lines;
    if (start.outputOpen) {
        ASSERT_TRUE(awaitLine(&viewer, event("display()"), &lines, &why)) << why;
        EXPECT_EQ(lastLines(lines, 2), (Lines{beforeDisplay, event("display()")}));
    }
    Look look{.slots = {0, start.rexDraws ? 1 : -1, 2, 3}};
    ASSERT_TRUE(awaitLook(look, &why)) << why;
    expectStandardDescriptors(start, viewer);

    // Hover dragon's thumbnail, then usa's: each redraw is answered in turn.
    for (auto [slot, y] : {std::pair{2, 312}, std::pair{3, 437}}) {
        movePointer(&server, window, 60, y);
        if (start.outputOpen) {
            ASSERT_TRUE(awaitLine(&viewer, pointerLine("passiveMotion", 60, y), &lines, &why)) << why;
            EXPECT_EQ(lastLines(lines, 3),
                (Lines{beforeDisplay, event("display()"), pointerLine("passiveMotion", 60, y)}));
        }
        look.hovered = slot;
        EXPECT_TRUE(awaitLook(look, &why)) << "hovering slot " << slot << ":\n" << why;
    }
    if (start.errorOpen) {
        EXPECT_EQ(standardError(viewer), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ProcessSession, testing::ValuesIn(starts),
    [](const testing::TestParamInfo<Start>& info) { return std::string(info.param.what); });

} // namespace
} // namespace e2e
