// grs check and grs info as a user runs them: the diagnostics each small
// picture gives (severity, line, column, code, never the wording), the
// summary figures, the exit status, and the usage errors.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs the built grs program through the shell on small pictures and compares its exit status and
// output with what each picture should give. Every test works in a fresh temporary folder, which
// run and runFrom make the working directory and which holds the redirected streams. diagnosticsOf
// and summaryOf reduce the output to short strings, so the case table pins severity, place and
// code but not the wording. The first row of that table also serves other tests as their good
// picture, so it has to stay first.
struct Outcome {
    int status;
    std::string out, err;
};

// A folder of this test's own, removed afterwards.
class Command : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X in place, so the string has to be writable, and it holds
        // the real folder name only after the call.
        std::string pattern = (fs::temp_directory_path() / "grs-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string write(const std::string& name, const std::string& text)
    {
        // Binary mode and a std::string keep CR LF and NUL bytes as the table gives them. The
        // stream closes on return, before grs is started on the file.
        std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
        file << text;
        return name;
    }

    static std::string slurp(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Runs grs in the folder with the arguments (shell words), standard
    // input from the text, under a time limit: nothing may block.
    Outcome run(const std::string& arguments, const std::string& input = "")
    {
        write(".stdin", input);
        return runFrom(arguments, ".stdin");
    }

    // The same with standard input from a file of the folder.
    Outcome runFrom(const std::string& arguments, const std::string& inputName)
    {
        // The cd makes file names in the arguments relative to the folder, and the redirections
        // land there too. The arguments stand unquoted so that the shell splits them. After 20
        // seconds timeout ends grs and exits 124, which no test expects.
        std::string command = "cd '" + folder.string() + "' && timeout 20 '" GRS_PROGRAM "' " + arguments
                              + " < '" + inputName + "' > .stdout 2> .stderr";
        int raw = std::system(command.c_str());
        Outcome result;
        // std::system returns a wait status, which holds an exit code only after a normal exit. -1
        // lies outside 0 to 255 and so matches no expected status.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = slurp(folder / ".stdout");
        result.err = slurp(folder / ".stderr");
        return result;
    }

    fs::path folder;
};

// One diagnostic as the tests compare them: "error 4:12 malformed-number".
std::vector<std::string> diagnosticsOf(const std::string& out, const std::string& file)
{
    static const std::regex line("^(.*):([0-9]+):([0-9]+): (error|warning|note): .* \\[([a-z-]+)\\]$");
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        // Lines of another shape, such as the summary, and lines about other files are passed
        // over. "picture.grs:4:12: error: words [malformed-number]" has its severity in m[4], its
        // place in m[2] and m[3], its code in m[5].
        if (std::regex_match(text, m, line) && m[1] == file)
            found.push_back(m[4].str() + " " + m[2].str() + ":" + m[3].str() + " " + m[5].str());
    }
    return found;
}

// The summary figures of a file: "2 polylines, 5 points, 1 errors, 0 warnings"
// becomes "2 5 1 0".
std::string summaryOf(const std::string& out, const std::string& file)
{
    static const std::regex line("^(.*): ([0-9]+) polylines?, ([0-9]+) points?, ([0-9]+) errors?, ([0-9]+) warnings?$");
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line) && m[1] == file)
            return m[2].str() + " " + m[3].str() + " " + m[4].str() + " " + m[5].str();
    }
    // Cannot equal a string of four figures, so a missing summary fails the comparison and shows
    // why.
    return "no summary";
}

std::string repeat(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; i++)
        all += text;
    return all;
}

// text is a std::string, not a pointer, because some rows hold NUL bytes. diagnostics is the
// complete list in output order, so an empty one means that no diagnostic may appear.
struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> diagnostics;
    std::string summary;  // polylines, points, errors, warnings
    int status;           // without --strict
    // Rows with a warning but no error go from 0 to 1 here; notes alone, as for the mirrored
    // extent, leave it at 0.
    int strictStatus;
};

// An extent of one unit square: its pixels lie closer than the pick square,
// so every vertex inside it can be picked.
const std::string unit = "*\n0 1 1 0\n";
// 1000 units wide: pixels 2.67 apart, so most vertices cannot be picked; 0
// can (the first column maps to it).
const std::string wide = "*\n0 1 1000 0\n";

const Case cases[] = {
    {"a clean picture", "A square\n*\n0 1 1 0\n1\n5 .2 .2 .8 .2 .8 .8 .2 .8 .2 .2\n", {}, "1 5 0 0", 0, 0},
    {"no header end, last line without a line end", "comment\nmore", {"error 2:5 no-header-end"}, "0 0 1 0", 1, 1},
    {"no header end, last line with a line end", "comment\n", {"error 2:1 no-header-end"}, "0 0 1 0", 1, 1},
    {"an empty file", "", {"error 1:1 no-header-end"}, "0 0 1 0", 1, 1},
    {"a header line starting with a blank and a star", " *\n", {"error 2:1 no-header-end"}, "0 0 1 0", 1, 1},
    {"the extent cut short", "*\n0 1 1", {"error 2:6 missing-number"}, "0 0 1 0", 1, 1},
    {"a word in the extent", "*\n0 x 1 0\n", {"error 2:3 malformed-number"}, "0 0 1 0", 1, 1},
    {"an extent value beyond a float", "*\n0 1 1e39 0\n0\n", {"error 2:5 out-of-range"}, "0 0 1 0", 1, 1},
    {"no polyline count", unit, {"error 3:1 missing-number"}, "0 0 1 0", 1, 1},
    {"a polyline count beyond an int", unit + "99999999999\n", {"error 3:1 out-of-range"}, "0 0 1 0", 1, 1},
    {"a word for a point count", unit + "2\n2 .1 .1 .2 .2\nx\n", {"error 5:1 malformed-number"}, "1 2 1 0", 1, 1},
    {"a y missing at the end of the file", unit + "1\n3 .1 .1 .2 .2 .3\n", {"error 5:1 missing-number"},
     "1 2 1 0", 1, 1},
    {"CR LF line ends, and a word for a y", "*\r\n0 1 1 0\r\n1\r\n2 .1 .1 .2 x\r\n",
     {"error 4:12 malformed-number"}, "1 1 1 0", 1, 1},
    {"a NUL byte for an x", unit + "1\n2 .1 .1 " + std::string(1, '\0') + ".2 .2\n",
     {"error 4:9 malformed-number"}, "1 1 1 0", 1, 1},
    {"a coordinate of ten thousand digits", unit + "1\n2 " + repeat("1", 10000) + " .1 .2 .2\n",
     {"error 4:3 out-of-range"}, "1 0 1 0", 1, 1},
    // It reads as 0, which the first pixel column picks.
    {"a coordinate of ten thousand zeros", unit + "1\n2 0." + repeat("0", 10000) + "5 .1 .2 .2\n",
     {}, "1 2 0 0", 0, 0},
    {"the start of a binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {"error 3:9 no-header-end"},
     "0 0 1 0", 1, 1},
    {"a header line of 80 characters", repeat("x", 80) + "\n" + unit + "0\n", {"warning 1:80 long-header-line"},
     "0 0 0 1", 0, 1},
    {"header lines of 79 characters", repeat("x", 79) + "\r\n*" + repeat("y", 78) + "\n0 1 1 0\n0\n", {},
     "0 0 0 0", 0, 0},
    {"a polyline of 1001 points", unit + "1\n1001" + repeat(" .5 .5", 1001) + "\n", {"warning 4:1 long-polyline"},
     "1 1001 0 1", 0, 1},
    {"a negative polyline count", unit + "-2\n", {"warning 3:1 negative-count"}, "0 0 0 1", 0, 1},
    {"a negative point count", unit + "1\n-1\n", {"warning 4:1 negative-count"}, "1 0 0 1", 0, 1},
    {"text after the last polyline", unit + "1\n2 .1 .1 .2 .2\n\n  5 6\n", {"warning 6:3 trailing-data"},
     "1 2 0 1", 0, 1},
    {"an extent with no width", "*\n2 1 2 0\n0\n", {"warning 2:5 degenerate-extent"}, "0 0 0 1", 0, 1},
    {"an extent with no height", "*\n0 1 1 1\n0\n", {"warning 2:7 degenerate-extent"}, "0 0 0 1", 0, 1},
    // Drawn as if the extent were -1 1 1 -1, so 1.5 is clipped; every pixel
    // maps to x 2, which no vertex has.
    {"an extent with no width, and a vertex beyond 1", "*\n2 1 2 0\n1\n2 .5 .5 1.5 .5\n",
     {"warning 2:5 degenerate-extent", "warning 4:3 unpickable", "warning 4:9 outside-extent"}, "1 2 0 3", 0, 1},
    {"a mirrored extent", "*\n1 0 0 1\n1\n2 .1 .1 .9 .9\n", {"note 2:5 mirrored-extent", "note 2:7 mirrored-extent"},
     "1 2 0 0", 0, 0},
    {"vertices outside the extent", unit + "1\n4 .5 .5 2 .5 .5 .5 3 .5\n",
     {"warning 4:9 outside-extent", "warning 4:9 unpickable"}, "1 4 0 2", 0, 1},
    {"vertices that cannot be picked", wide + "2\n2 0 .5 1.3 .5\n3 1.3 .5 0 .5 2.6 .5\n",
     {"warning 4:8 unpickable", "warning 5:3 unpickable"}, "2 5 0 2", 0, 1},
    {"polylines of one point and of none", unit + "2\n1 .5 .5\n0\n",
     {"warning 4:1 short-polyline", "warning 5:1 short-polyline"}, "2 1 0 2", 0, 1},
    {"warnings before the error that stops the reading", unit + "2\n1 .5 .5\n3 .5 .5 2 .5 .5 x\n",
     {"warning 4:1 short-polyline", "warning 5:9 outside-extent", "warning 5:9 unpickable",
      "error 5:17 malformed-number"}, "2 3 1 3", 1, 1},
    {"at most 20 warnings of a kind, then a note",
     wide + "25\n" + repeat("2 1.3 .5 1.3 .5\n", 25),
     [] {
         std::vector<std::string> expected;
         for (int line = 4; line < 24; line++)
             expected.push_back("warning " + std::to_string(line) + ":3 unpickable");
         expected.push_back("note 24:3 more-like-this");
         return expected;
     }(),
     "25 50 0 25", 0, 1},
};

TEST_F(Command, CheckGivesEachPictureItsDiagnosticsAndStatus)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("picture.grs", c.text);
        Outcome plain = run("check picture.grs");
        EXPECT_EQ(diagnosticsOf(plain.out, "picture.grs"), c.diagnostics) << plain.out;
        EXPECT_EQ(summaryOf(plain.out, "picture.grs"), c.summary) << plain.out;
        EXPECT_EQ(plain.status, c.status);
        // Errors in a picture are results of the check, so they go to standard output and leave
        // this empty.
        EXPECT_EQ(plain.err, "");
        EXPECT_EQ(run("check --strict picture.grs").status, c.strictStatus);
    }
}

TEST_F(Command, CheckReadsStandardInputAndSeveralFiles)
{
    write("good.grs", cases[0].text);
    write("bad.grs", unit + "1\n2 .1 .1 .2\n");
    Outcome piped = run("check -", unit + "1\n2 .1 .1 .2\n");
    EXPECT_EQ(diagnosticsOf(piped.out, "<stdin>"), std::vector<std::string>{"error 5:1 missing-number"});
    EXPECT_EQ(piped.status, 1);

    Outcome several = run("check good.grs - bad.grs", cases[0].text);
    EXPECT_EQ(summaryOf(several.out, "good.grs"), "1 5 0 0");
    EXPECT_EQ(summaryOf(several.out, "<stdin>"), "1 5 0 0");
    EXPECT_EQ(summaryOf(several.out, "bad.grs"), "1 1 1 0");
    // Each file's summary closes its diagnostics, in the order given.
    EXPECT_LT(several.out.find("good.grs: "), several.out.find("<stdin>: "));
    // The summaryOf check above has shown that the right-hand text exists. Without that, find
    // could give npos there, the largest value, and the comparison would hold for a missing
    // summary.
    EXPECT_LT(several.out.find("bad.grs:5:1:"), several.out.find("bad.grs: 1 polyline"));
    EXPECT_EQ(several.status, 1);
}

// Status 2 stands for a file that cannot be read, and it outranks the 1 that check gives for the
// error in bad.grs.
TEST_F(Command, FilesThatCannotBeReadAreTroubleAndNeverBlock)
{
    write("good.grs", cases[0].text);
    write("bad.grs", unit);
    fs::create_directory(folder / "folder.grs");
    // A plain open of a fifo for reading waits until someone opens it for writing, which nobody
    // does here. A grs that waited would run into the time limit and fail the status check.
    ASSERT_EQ(mkfifo((folder / "fifo.grs").c_str(), 0600), 0);
    for (const char* name : {"missing.grs", "folder.grs", "fifo.grs"}) {
        SCOPED_TRACE(name);
        for (const char* verb : {"check", "info"}) {
            // The unreadable name stands between two readable ones, so stopping at the first
            // trouble would leave bad.grs out of the output.
            Outcome refused = run(std::string(verb) + " good.grs " + name + " bad.grs");
            EXPECT_EQ(refused.status, 2);
            EXPECT_NE(refused.err.find(name), std::string::npos) << refused.err;
            // The other files are still read.
            EXPECT_NE(refused.out.find("bad.grs"), std::string::npos);
        }
    }
    // The shell can open a folder for reading, so grs does start, and the failure comes only when
    // it reads.
    Outcome folderAsInput = runFrom("check -", "folder.grs");
    EXPECT_EQ(folderAsInput.status, 2);
}

TEST_F(Command, InfoTellsWhatAPictureHolds)
{
    std::string text = "Two lines\nof header, the second longest\n*\n0 8 6 0\n2\n2 1 1 5 7\n3 .5 2 9 3 3 3\n";
    write("picture.grs", text);
    Outcome info = run("info picture.grs");
    EXPECT_EQ(info.status, 0);
    // (9, 3) lies right of the extent, where no pixel picks it.
    std::string size = "size       " + std::to_string(text.size()) + " bytes";
    // The star line counts as the third header line, and "of header, the second longest" has 29
    // characters. The extent is 6 wide and 8 high, the same 3 : 4 as the main view's 375 by 500
    // pixels, hence undistorted.
    for (const std::string& figure : {std::string("3 lines, the longest 29 characters"),
                                      std::string("left 0, top 8, right 6, bottom 0"), std::string("drawn undistorted"),
                                      std::string("polylines  2"), std::string("points     5, the most in polyline 2 (3)"),
                                      std::string("x from 0.5 to 9, y from 1 to 7"), std::string("4 of 5 vertices"),
                                      size})
        EXPECT_NE(info.out.find(figure), std::string::npos) << figure << "\n" << info.out;
    write("cut.grs", unit + "1\n2 .1 .1 .2\n");
    Outcome cut = run("info cut.grs");
    // info describes a broken picture rather than judging it: status 0 where check gives 1, with
    // the place where the reading stops.
    EXPECT_EQ(cut.status, 0);
    EXPECT_NE(cut.out.find("stops at   line 5, column 1"), std::string::npos) << cut.out;
}

// The words that count a polyline's points, and what info says of an extent
// the viewer cannot project.
TEST_F(Command, MessagesSayTheirNumbersAsSentencesDo)
{
    // Here the wording itself is compared, as a part found anywhere in the output. In the third
    // row .5 lies inside the extent and 5 and 6 beyond it, hence 2 of 3.
    struct Wording {
        const char* verb;
        std::string text;
        const char* words;
    } wordings[] = {
        {"check", unit + "1\n1 5 .5\n", "(the polyline's only point) [outside-extent]"},
        {"check", unit + "1\n2 5 .5 6 .5\n", "(all 2 of the polyline's points) [outside-extent]"},
        {"check", unit + "1\n3 .5 .5 5 .5 6 .5\n", "(2 of the polyline's 3 points) [outside-extent]"},
        {"info", "*\n2 1 2 0\n0\n", "so the viewer draws it as if the extent were -1 1 1 -1\n"},
        {"info", "*\n0 1 1 1\n0\n", "so the viewer draws it as if the extent were -1 1 1 -1\n"},
    };
    for (const Wording& w : wordings) {
        SCOPED_TRACE(w.words);
        write("picture.grs", w.text);
        Outcome out = run(std::string(w.verb) + " picture.grs");
        EXPECT_NE(out.out.find(w.words), std::string::npos) << out.out;
    }
}

TEST_F(Command, HelpVersionAndUsageErrors)
{
    for (const char* asking : {"--help", "check --help", "info --help"}) {
        SCOPED_TRACE(asking);
        Outcome help = run(asking);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("usage: grs", 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
    }
    // Every verb's help lists --help, which every verb takes.
    for (const char* verb : {"check", "info", "import", "export", "render"}) {
        SCOPED_TRACE(verb);
        Outcome help = run(std::string(verb) + " --help");
        // A build can lack some verbs; those say so on standard error and are passed over.
        if (help.err.find("not built in") != std::string::npos)
            continue;
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_NE(help.out.find("\n  --help "), std::string::npos) << help.out;
    }
    Outcome version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("grs [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;

    write("picture.grs", cases[0].text);
    // The empty string runs grs without arguments. info does not take the --strict that check
    // does, and check without a file is a usage error, not a request to read standard input.
    for (const char* wrong : {"", "frob", "--frob", "check", "check --frob picture.grs", "info",
                              "info --strict picture.grs", "check -x picture.grs"}) {
        SCOPED_TRACE(wrong);
        Outcome misuse = run(wrong);
        EXPECT_EQ(misuse.status, 2);
        EXPECT_EQ(misuse.out, "");
        EXPECT_NE(misuse.err.find("usage: grs"), std::string::npos) << misuse.err;
    }
}

}  // namespace
