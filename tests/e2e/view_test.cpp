// grs view as a person uses it: the files named take the column's slots, GRS
// pictures as they are and drawings and maps imported; the slots left over
// show the bundled pictures, whatever the current folder holds (here the
// fixture pictures under the bundled names); a file that cannot be shown is
// named on standard error and leaves its slot empty; an SVG edited while
// shown is shown anew; the private folder goes however the viewer ends.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "e2e/session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

const std::string cannotOpen = "can't open GRS file!";
// The resting pick line of a picture on the bundled pictures' extent, which
// grs import also fits into by default: 1 9 7 1.
const std::string bundledPickLine = "mouseWorldX = 0, mouseWorldY = 0";

// An SVG of one line across the middle, and one of one line upright.
const std::string acrossSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\" stroke=\"black\"><path d=\"M10 50 L90 50\"/></svg>\n";
const std::string uprightSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\" stroke=\"black\"><path d=\"M50 10 L50 90\"/></svg>\n";

// What a slot shows: fixture picture k (0 and up), nothing (-1), or another
// picture (otherPicture): a bundled one or one imported.
using Slots = std::array<int, 4>;
constexpr int B = otherPicture;

struct Case {
    const char* what;
    std::vector<std::string> arguments;    // after "grs view"
    std::vector<PictureFile> files = {};   // beside the fixture pictures
    Slots slots;
    std::vector<std::string> refused = {}; // named on standard error, in order
};

const std::string shapefile = VANTREL_TEST_DATA "/nc_counties.shp";

const Case cases[] = {
    {.what = "OnePicture", .arguments = {"mine.grs"}, .files = {{"mine.grs", barsPicture(4)}}, .slots = {4, B, B, B}},
    {.what = "FourPictures", .arguments = {"four.grs", "given/three.grs", "../pictures/zero.grs", "one.grs"},
        .files = {{"four.grs", barsPicture(4)}, {"given/three.grs", barsPicture(3)}, {"zero.grs", barsPicture(0)},
            {"one.grs", barsPicture(1)}},
        .slots = {4, 3, 0, 1}},
    // Not first, so that the first redraw ends on a line of its own.
    {.what = "MissingPicture", .arguments = {"mine.grs", "gone.grs"}, .files = {{"mine.grs", barsPicture(4)}},
        .slots = {4, -1, B, B}, .refused = {"gone.grs"}},
    {.what = "NameWithSpace", .arguments = {"my picture.grs"}, .files = {{"my picture.grs", barsPicture(4)}},
        .slots = {4, B, B, B}},
    {.what = "NameWithNonAsciiBytes", .arguments = {"dr\xe4" "che \xc3\xa4.grs"},
        .files = {{"dr\xe4" "che \xc3\xa4.grs", barsPicture(4)}}, .slots = {4, B, B, B}},
    {.what = "DoubleDashBeforeDashName", .arguments = {"--", "-mine.grs"},
        .files = {{"-mine.grs", barsPicture(4)}}, .slots = {4, B, B, B}},
    {.what = "DoubleDashAfterFirstPicture", .arguments = {"mine.grs", "--", "-two.grs"},
        .files = {{"mine.grs", barsPicture(4)}, {"-two.grs", barsPicture(2)}}, .slots = {4, 2, B, B}},
    // Taken by the toolkit, whose size and place the viewer's own replace.
    {.what = "ToolkitOptionFirst", .arguments = {"-geometry", "300x200+10+10", "mine.grs"},
        .files = {{"mine.grs", barsPicture(4)}}, .slots = {4, B, B, B}},
    {.what = "Svg", .arguments = {"drawing.svg"}, .files = {{"drawing.svg", acrossSvg}}, .slots = {B, B, B, B}},
    {.what = "Shapefile", .arguments = {shapefile, "mine.grs"}, .files = {{"mine.grs", barsPicture(4)}},
        .slots = {B, 4, B, B}},
    {.what = "EmptyFileAndTextFile", .arguments = {"mine.grs", "empty.grs", "gvim.txt"},
        .files = {{"mine.grs", barsPicture(4)}, {"empty.grs", ""}, {"gvim.txt", "set number\n"}},
        .slots = {4, -1, -1, B}, .refused = {"empty.grs", "gvim.txt"}},
    {.what = "Folder", .arguments = {"mine.grs", "given"},
        .files = {{"mine.grs", barsPicture(4)}, {"given/x.grs", barsPicture(1)}}, .slots = {4, -1, B, B},
        .refused = {"given"}},
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

// The lines a redraw ends with: a message for each picture that does not
// open, the thumbnails' first, the main view's last, then the pick-point
// line when the main view's picture opened, and the display line.
Lines redrawEnd(const Slots& slots, int main)
{
    std::string messages;
    for (int picture : slots)
        if (picture == -1)
            messages += cannotOpen;
    if (main == -1)
        return {messages + cannotOpen + event("display()")};
    return {messages + (main == B ? bundledPickLine : noPickLine), event("display()")};
}

// Standard error holds one line for each refused file, naming it, and
// nothing else.
std::string refusals(const std::vector<std::string>& refused)
{
    std::string errors = viewerErrors();
    std::string problems;
    size_t at = 0;
    for (const std::string& name : refused) {
        std::string head = "grs view: " + name + ": ";
        size_t end = errors.find('\n', at);
        if (errors.compare(at, head.size(), head) != 0 || end == std::string::npos)
            problems += "no line for " + name + "\n";
        at = end == std::string::npos ? errors.size() : end + 1;
    }
    if (at < errors.size())
        problems += "more: " + errors.substr(at);
    return problems;
}

struct NamedFiles : Session, testing::WithParamInterface<Case> {};

TEST_P(NamedFiles, ShowInTheirSlotsAndEachShowsLargeWhenClicked)
{
    const Case& c = GetParam();
    std::vector<PictureFile> files = standardFiles();
    files.insert(files.end(), c.files.begin(), c.files.end());
    Look look{.slots = c.slots, .main = c.slots[0]};

    Lines lines = startView(files, c.arguments);
    ASSERT_FALSE(HasFatalFailure());
    // The trace is a start-up's, the viewer's own.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), event("reshape(500, 500)"));
    Lines end = redrawEnd(look.slots, look.main);
    for (size_t i = 1; i + end.size() < lines.size(); i++)
        EXPECT_EQ(lines[i], event("entry(1)")) << "line " << i;
    EXPECT_EQ(lastLines(lines, end.size()), end);
    EXPECT_EQ(windowOrigin(), std::make_pair(200, 200));
    EXPECT_EQ(differences(pixels(), look), "");

    for (int slot = 0; slot < pictureCount; slot++) {
        int y = slot * 125 + 62;
        hover(60, y);
        look.hovered = slot;
        look.main = look.slots[slot];
        Lines clicked = click(60, y);
        Lines want = redrawEnd(look.slots, look.main);
        want.push_back(buttonLine(1, 60, y));
        EXPECT_EQ(lastLines(clicked, want.size()), want) << "slot " << slot;
        EXPECT_EQ(differences(pixels(), look), "") << "slot " << slot;
    }
    EXPECT_EQ(refusals(c.refused), "");
}

INSTANTIATE_TEST_SUITE_P(GrsView, NamedFiles, testing::ValuesIn(cases),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

// The one private folder of the running grs view, or "" when there is none
// (or more than one).
std::string privateFolder()
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtimeFolder(), error))
        found.push_back(entry.path().string());
    return found.size() == 1 ? found[0] : "";
}

bool runtimeFolderEmpty()
{
    std::error_code error;
    return std::filesystem::is_empty(runtimeFolder(), error) && !error;
}

// The identity of a file, to tell when it has been replaced.
ino_t inodeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Black pixels within the rectangle, right and bottom edges excluded.
int blackIn(const Image& image, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom && y < image.height; y++)
        for (int x = left; x < right && x < image.width; x++)
            count += pixelAt(image, x, y) == Rgb{0, 0, 0};
    return count;
}

using ViewSession = Session;

TEST_F(ViewSession, EditedPictureShowsAtTheNextMove)
{
    std::vector<PictureFile> files = standardFiles();
    files.push_back({"mine.grs", barsPicture(4)});
    ASSERT_NO_FATAL_FAILURE(startView(files, {"mine.grs"}));
    rewrite({"mine.grs", barsPicture(3)});
    Lines lines = hover(300, 300);
    EXPECT_EQ(lastLines(lines, 3), (Lines{noPickLine, event("display()"), pointerLine("passiveMotion", 300, 300)}));
    EXPECT_EQ(differences(pixels(), Look{.slots = {3, B, B, B}, .main = 3}), "");
}

TEST_F(ViewSession, EditedSvgShowsAtTheNextMove)
{
    std::vector<PictureFile> files = standardFiles();
    files.push_back({"drawing.svg", acrossSvg});
    ASSERT_NO_FATAL_FAILURE(startView(files, {"drawing.svg"}));
    // The line runs across the main view's middle row, from its left edge to
    // its right.
    Image image = pixels();
    EXPECT_GT(blackIn(image, 150, 245, 475, 256), 300);
    EXPECT_EQ(blackIn(image, 305, 20, 321, 230), 0);

    std::string slot = privateFolder() + "/" + pictureFiles[0];
    ino_t before = inodeOf(slot);
    ASSERT_NE(before, 0u) << "no picture " << slot;
    rewrite({"drawing.svg", uprightSvg});
    // The new picture is renamed into place once it is whole.
    auto deadline = Clock::now() + lineTimeout;
    while (inodeOf(slot) == before && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(inodeOf(slot), before) << "the SVG was not imported again";

    Lines lines = hover(300, 300);
    EXPECT_EQ(lastLines(lines, 3), (Lines{bundledPickLine, event("display()"), pointerLine("passiveMotion", 300, 300)}));
    image = pixels();
    EXPECT_GT(blackIn(image, 305, 20, 321, 480), 400);
    EXPECT_EQ(blackIn(image, 150, 245, 290, 256), 0);
    EXPECT_EQ(viewerErrors(), "");
}

// How the viewer is ended, and how grs view then ends: by the signal it
// was sent, passed on to the viewer, or with the viewer's exit status.
enum class End { closeWindow, killClient, signal };

struct Ending {
    const char* what;
    End how;
    int signal = 0;
    int status = 0;
};

const Ending endings[] = {
    {"WindowClosed", End::closeWindow},
    // The toolkit ends the viewer with status 1 when its connection goes.
    {"ConnectionLost", End::killClient, 0, 1},
    {"Interrupted", End::signal, SIGINT},
    {"Terminated", End::signal, SIGTERM},
    {"HungUp", End::signal, SIGHUP},
};

void PrintTo(const Ending& e, std::ostream* out)
{
    *out << e.what;
}

struct PrivateFolder : Session, testing::WithParamInterface<Ending> {};

TEST_P(PrivateFolder, HoldsTheSlotNamesAndGoesWithTheViewer)
{
    const Ending& e = GetParam();
    std::vector<PictureFile> files = standardFiles();
    files.push_back({"mine.grs", barsPicture(4)});
    files.push_back({"drawing.svg", acrossSvg});
    ASSERT_NO_FATAL_FAILURE(startView(files, {"mine.grs", "gone.grs", "drawing.svg"}));

    std::string folder = privateFolder();
    ASSERT_NE(folder, "") << "not one folder in " << runtimeFolder();
    struct stat status;
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    // The picture linked by its absolute name, the SVG imported, the missing
    // file's slot empty, the free slot a link to the bundled picture.
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(folder + "/" + pictureFiles[0], error),
        std::filesystem::path(picturesFolder() + "/mine.grs"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder + "/" + pictureFiles[1])));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder + "/" + pictureFiles[2])));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + pictureFiles[3]));
    EXPECT_EQ(std::filesystem::read_symlink(folder + "/" + pictureFiles[3], error).filename(), pictureFiles[3]);

    std::string output;
    int wait = e.how == End::closeWindow ? closeAndAwaitEnd(&output)
        : e.how == End::killClient       ? killClientAndAwaitEnd(&output)
                                         : signalAndAwaitEnd(e.signal, &output);
    ASSERT_FALSE(HasFatalFailure());
    if (e.how == End::signal) {
        EXPECT_TRUE(WIFSIGNALED(wait) && WTERMSIG(wait) == e.signal) << "wait status " << wait;
    } else {
        EXPECT_TRUE(WIFEXITED(wait) && WEXITSTATUS(wait) == e.status) << "wait status " << wait;
    }
    EXPECT_TRUE(runtimeFolderEmpty()) << folder << " is left";
}

INSTANTIATE_TEST_SUITE_P(GrsView, PrivateFolder, testing::ValuesIn(endings),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.what); });

// The toolkit's options reach the viewer: -display names the server that
// the window opens on, over a DISPLAY that names none.
TEST_F(ViewSession, DisplayOptionIsTheViewers)
{
    XServer server;
    Viewer viewer;
    std::string why;
    bool ran = startXServer(&server, &why) && makeViewerFolder(&viewer, standardFiles(), &why);
    std::string runtime = viewer.folder + "/runtime";
    ran = ran && mkdir(runtime.c_str(), 0700) == 0;
    viewer.command = {GRS_BINARY, "view"};
    viewer.environment = {"XDG_RUNTIME_DIR=" + runtime};
    ran = ran && runViewer(&viewer, ":65003", {"-display", server.display}, {}, &why);
    Lines lines;
    ran = ran && awaitLine(&viewer, event("display()"), &lines, &why);
    EXPECT_TRUE(ran) << why;
    EXPECT_NE(findWindow(&server, "Vantrel", &why), None) << why;
    EXPECT_EQ(standardError(viewer), "");
    stopViewer(&viewer);
    stopXServer(&server);
}

// A command line grs view refuses, or a display it cannot open: it ends at
// once, with no window, having said so in one line and how to get help.
struct Refusal {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string errors;     // standard error begins so
    const char* display = nullptr; // else the session's X server
};

const Refusal refusedLines[] = {
    {"FiveFiles", {"bronto.grs", "rex.grs", "dragon.grs", "usa.grs", "bronto.grs"}, 2,
        "grs view: 5 files given; the column shows at most 4\n"},
    {"FiveFilesAfterToolkitOption", {"-geometry", "300x200", "a.grs", "b.grs", "c.grs", "d.grs", "e.grs"}, 2,
        "grs view: 5 files given; the column shows at most 4\n"},
    {"UnknownOption", {"-x", "mine.grs"}, 2, "grs view: unknown option '-x'\n"},
    {"ToolkitOptionWithoutValue", {"mine.grs", "-display"}, 2, "grs view: '-display' needs a value\n"},
    {"NoDisplay", {"bronto.grs"}, 1, "grs view: cannot open the X display ':65001': ", ":65001"},
    {"NoDisplayGiven", {"-display", ":65002", "bronto.grs"}, 1, "grs view: cannot open the X display ':65002': "},
};

void PrintTo(const Refusal& r, std::ostream* out)
{
    *out << r.what;
}

struct GrsViewRefusal : Session, testing::WithParamInterface<Refusal> {
    void TearDown() override
    {
        stopViewer(&viewer);
        stopXServer(&server);
        Session::TearDown();
    }

    XServer server;
    Viewer viewer;
};

TEST_P(GrsViewRefusal, EndsBeforeAnyWindowOpens)
{
    const Refusal& r = GetParam();
    std::string why;
    ASSERT_TRUE(startXServer(&server, &why)) << why;
    ASSERT_TRUE(makeViewerFolder(&viewer, standardFiles(), &why)) << why;
    std::string runtime = viewer.folder + "/runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    viewer.command = {GRS_BINARY, "view"};
    viewer.environment = {"XDG_RUNTIME_DIR=" + runtime};
    ASSERT_TRUE(runViewer(&viewer, r.display ? r.display : server.display, r.arguments, {}, &why)) << why;
    int wait = -1;
    std::string output;
    ASSERT_TRUE(awaitExit(&viewer, &wait, &output, &why)) << why;
    EXPECT_TRUE(WIFEXITED(wait) && WEXITSTATUS(wait) == r.status) << "wait status " << wait;
    EXPECT_EQ(output, "");
    std::string errors = standardError(viewer);
    EXPECT_EQ(errors.substr(0, r.errors.size()), r.errors);
    // One line, grs view's own; a usage error's help follows it.
    if (r.status == 1) {
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
    EXPECT_EQ(findWindow(&server, "Vantrel", &why), None);
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_empty(runtime, error));
}

INSTANTIATE_TEST_SUITE_P(GrsView, GrsViewRefusal, testing::ValuesIn(refusedLines),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

} // namespace
} // namespace e2e
