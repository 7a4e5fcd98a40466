// The viewer's command line is the toolkit's alone: whatever it holds, the
// viewer starts as it does without one, on the four pictures of its folder,
// and the toolkit takes its own options.
#include <string>
#include <vector>

#include "e2e/session.h"

namespace e2e {
namespace {

struct CommandLine {
    const char* what;
    std::vector<std::string> arguments;
};

const CommandLine commandLines[] = {
    {"None", {}},
    {"WordsAndNumbers", {"alpha", "--beta", "42"}},
    // A picture that is there, and still not shown.
    {"PictureName", {"mine.grs"}},
    {"Help", {"--help"}},
    {"UnknownOption", {"-x"}},
    // Taken by the toolkit, whose size and place the viewer's own, set
    // after it, replace.
    {"ToolkitGeometry", {"-geometry", "600x600+0+0"}},
};

void PrintTo(const CommandLine& c, std::ostream* out)
{
    *out << c.what;
}

struct AnyCommandLine : Session, testing::WithParamInterface<CommandLine> {};

TEST_P(AnyCommandLine, StartsTheSameViewer)
{
    std::vector<PictureFile> files = standardFiles();
    files.push_back({"mine.grs", barsPicture(4)});
    Lines lines = start(files, GetParam().arguments);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), event("reshape(500, 500)"));
    for (size_t i = 1; i + 2 < lines.size(); i++)
        EXPECT_EQ(lines[i], event("entry(1)")) << "line " << i;
    EXPECT_EQ(lastLines(lines, 2), (Lines{noPickLine, event("display()")}));
    EXPECT_EQ(windowOrigin(), std::make_pair(200, 200));
    EXPECT_EQ(differences(pixels(), Look{}), "");

    // Each slot shows its own picture of the folder, large when clicked.
    for (int slot = 0; slot < pictureCount; slot++) {
        int y = slot * 125 + 62;
        hover(60, y);
        Lines clicked = click(60, y);
        EXPECT_EQ(lastLines(clicked, 3), (Lines{noPickLine, event("display()"), buttonLine(1, 60, y)}));
        EXPECT_EQ(differences(pixels(), Look{.hovered = slot, .main = slot}), "") << "slot " << slot;
    }
    EXPECT_EQ(viewerErrors(), "");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, AnyCommandLine, testing::ValuesIn(commandLines),
    [](const testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.what); });

} // namespace
} // namespace e2e
