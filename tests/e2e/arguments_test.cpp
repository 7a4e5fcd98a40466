// The command line: pictures named on it take the column's first slots, the
// bundled names the rest, and the toolkit's options before them still work;
// --help, --version and usage errors end the viewer before any window opens.
#include <array>
#include <string>
#include <vector>

#include "e2e/session.h"

namespace e2e {
namespace {

const std::string cannotOpen = "can't open GRS file!";

// The pictures the bundled names hold in the folder are 0 to 3 (standard
// files); a given one is picture k, or missing when k is -1.
struct Given {
    std::string name;
    int picture;
};

struct Case {
    const char* what;
    std::vector<std::string> toolkit = {}; // arguments before the names
    std::vector<Given> given = {};
};

// Four given pictures none of which is the bundled picture of its slot, so
// that every slot shows the change.
const Case cases[] = {
    {.what = "OnePictureTakesTheFirstSlot", .given = {{"mine.grs", 4}}},
    {.what = "FourPicturesFillTheColumn",
        .given = {{"four.grs", 4}, {"given/three.grs", 3}, {"../pictures/zero.grs", 0}, {"one.grs", 1}}},
    // Not first, so that the first redraw ends on a line of its own.
    {.what = "MissingPictureLeavesItsSlotEmpty", .given = {{"mine.grs", 4}, {"gone.grs", -1}}},
    {.what = "NameWithSpace", .given = {{"my picture.grs", 4}}},
    {.what = "NameWithNonAsciiBytes", .given = {{"dr\xe4" "che \xc3\xa4.grs", 4}}},
    {.what = "NameAfterDoubleDashMayBeginWithDash", .toolkit = {"--"}, .given = {{"-mine.grs", 4}}},
    {.what = "ToolkitOptionBeforePicture", .toolkit = {"-geometry", "300x200+10+10"}, .given = {{"mine.grs", 4}}},
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

// The lines a redraw ends with: a message for each picture that does not
// open, the thumbnails' first, the main view's last, then the pick-point
// line when the main view's picture opened, and the display line.
Lines redrawEnd(const std::array<int, 4>& slots, int main)
{
    std::string messages;
    for (int picture : slots)
        if (picture < 0)
            messages += cannotOpen;
    if (main < 0)
        return {messages + cannotOpen + event("display()")};
    return {messages + noPickLine, event("display()")};
}

struct NamedPictures : Session, testing::WithParamInterface<Case> {};

TEST_P(NamedPictures, ShowInTheirSlotsAndEachShowsLargeWhenClicked)
{
    const Case& c = GetParam();
    std::vector<PictureFile> files = standardFiles();
    std::vector<std::string> arguments = c.toolkit;
    Look look;
    for (size_t slot = 0; slot < c.given.size(); slot++) {
        const Given& given = c.given[slot];
        arguments.push_back(given.name);
        if (given.picture >= 0)
            files.push_back({given.name, barsPicture(given.picture)});
        look.slots[slot] = given.picture;
    }
    look.main = look.slots[0];

    Lines lines = start(files, arguments);
    ASSERT_FALSE(HasFatalFailure());
    // The trace is a start-up's: the same lines as without arguments, but
    // for the messages of the pictures that do not open.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), event("reshape(500, 500)"));
    Lines end = redrawEnd(look.slots, look.main);
    for (size_t i = 1; i + end.size() < lines.size(); i++)
        EXPECT_EQ(lines[i], event("entry(1)")) << "line " << i;
    EXPECT_EQ(lastLines(lines, end.size()), end);
    // -geometry is taken by the toolkit, and the window's own size and place
    // are set after it.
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
    EXPECT_EQ(viewerErrors(), "");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, NamedPictures, testing::ValuesIn(cases),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

// A command line the viewer answers and ends on, without a window.
struct Answer {
    const char* what;
    std::vector<std::string> arguments;
    bool display = false;    // run with an X server; else with DISPLAY empty
    int status = 0;
    std::string output = {}; // standard output begins so
    std::string errors = {}; // standard error begins so
};

const std::string usageLine = "usage: vantrel [TOOLKIT-OPTION...] [PICTURE...]\n";
const std::string versionLine = std::string("vantrel ") + VANTREL_VERSION + "\n";
const std::string tryHelp = "Try 'vantrel --help' for more.\n";

const Answer answers[] = {
    {.what = "HelpNeedsNoDisplay", .arguments = {"--help"}, .status = 0, .output = usageLine + "\nShows up to 4"},
    {.what = "VersionNeedsNoDisplay", .arguments = {"--version"}, .status = 0, .output = versionLine},
    {.what = "VersionAfterToolkitOption", .arguments = {"-sync", "--version"}, .display = true, .status = 0,
        .output = versionLine},
    {.what = "FivePicturesAreTooMany",
        .arguments = {"bronto.grs", "rex.grs", "dragon.grs", "usa.grs", "bronto.grs"}, .display = true,
        .status = 2, .errors = "vantrel: 5 pictures given; the column shows at most 4\n" + usageLine + tryHelp},
    {.what = "FivePicturesAfterToolkitOption",
        .arguments = {"-geometry", "300x200", "a.grs", "b.grs", "c.grs", "d.grs", "e.grs"}, .display = true,
        .status = 2, .errors = "vantrel: 5 pictures given; the column shows at most 4\n" + usageLine + tryHelp},
    {.what = "UnknownOption", .arguments = {"-x", "mine.grs"}, .display = true, .status = 2,
        .errors = "vantrel: unknown option '-x'\n" + usageLine + tryHelp},
};

void PrintTo(const Answer& a, std::ostream* out)
{
    *out << a.what;
}

struct CommandLineAnswer : Session, testing::WithParamInterface<Answer> {
    void TearDown() override
    {
        stopViewer(&viewer);
        stopXServer(&server);
        Session::TearDown();
    }

    XServer server;
    Viewer viewer;
};

TEST_P(CommandLineAnswer, EndsBeforeAnyWindowOpens)
{
    const Answer& a = GetParam();
    std::string why;
    if (a.display) {
        ASSERT_TRUE(startXServer(&server, &why)) << why;
    }
    ASSERT_TRUE(startViewer(&viewer, server.display, standardFiles(), &why, a.arguments)) << why;
    int status = -1;
    std::string output;
    ASSERT_TRUE(awaitExit(&viewer, &status, &output, &why)) << why;
    EXPECT_EQ(status, a.status);
    EXPECT_EQ(output.substr(0, a.output.size()), a.output);
    EXPECT_EQ(a.output.empty(), output.empty()) << output;
    std::string errors = standardError(viewer);
    EXPECT_EQ(errors.substr(0, a.errors.size()), a.errors);
    EXPECT_EQ(a.errors.empty(), errors.empty()) << errors;
    if (a.display) {
        EXPECT_EQ(findWindow(&server, "Vantrel", &why), None);
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, CommandLineAnswer, testing::ValuesIn(answers),
    [](const testing::TestParamInfo<Answer>& info) { return std::string(info.param.what); });

} // namespace
} // namespace e2e
