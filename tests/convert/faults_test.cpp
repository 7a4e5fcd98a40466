// grs import and grs export under faults and hostile files, run as the user
// runs them: a full disk, devices, links, folders and sets of files as OUT,
// OUT the same file as the source, signals, and sources that would reach the
// network or read files nobody named. Each case is a row of a table.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command line in which GRS stands for the program; standard
// output goes to run.out unless the line sends it elsewhere itself.
Outcome shell(std::string line)
{
    // Single quotes make the shell take the program's path as one word, spaces included.
    std::string program = std::string("'") + GRS_COMMAND + "'";
    // Each pass searches from the start again and ends when no GRS is left, so the path put in
    // must not hold those three capitals itself, nor may a file name in the line.
    for (std::size_t at; (at = line.find("GRS")) != std::string::npos;)
        line.replace(at, 3, program);
    // Any '>' counts as the line's own redirection, 2>/dev/null and >&- included. A row whose
    // check reads run.out must therefore have no '>' in its line.
    return runShell(line, line.find('>') != std::string::npos);
}

// A picture of count vertices on a spiral, in polylines of 100.
std::string spiralPicture(int count)
{
    // The header, the star line, the extent (x from 1 to 7, y from 1 to 9), then the number of
    // polylines. count should be a multiple of 100, since the division drops a remainder: 20000
    // gives 200 polylines, 200000 gives 2000.
    std::string text = "spiral\n*\n1 9 7 1\n" + std::to_string(count / 100) + "\n";
    for (int i = 0; i < count / 100; i++) {
        text += "100\n";
        for (int j = 0; j < 100; j++) {
            // t runs from 0 up to count * 0.01, and t / (count * 0.01) grows the radius from 0
            // towards 1. So x stays within 4 ± 2.5 and y within 5 ± 3.5, which is inside the
            // extent written above.
            double t = (i * 100 + j) * 0.01;
            text += std::to_string(4 + 2.5 * std::cos(t) * t / (count * 0.01)) + " "
                    + std::to_string(5 + 3.5 * std::sin(t) * t / (count * 0.01)) + "\n";
        }
    }
    return text;
}

// coordinates is the bare list of positions, "[0,0],[1,1]", without the outer brackets. It is
// pasted in unchecked, so callers can also pass NaN or 1e309. extra goes in after the collection's
// type and must bring its own leading comma.
std::string lineGeoJson(const std::string& coordinates, const std::string& extra = "")
{
    return "{\"type\":\"FeatureCollection\"" + extra
           + ",\"features\":[{\"type\":\"Feature\",\"properties\":{},\"geometry\":"
             "{\"type\":\"LineString\",\"coordinates\":["
           + coordinates + "]}}]}";
}

// Two polylines, of three and of two points. Checks depend on these counts: "Pline 3" and the two
// numbered rows in the MapInfo case come from here.
const char smallPicture[] = "small\n*\n1 9 7 1\n2\n3\n1 1 5 9 9 1\n2\n2 5 8 5\n";

// The names in the working folder, hidden ones included, sorted.
std::vector<std::string> namesHere(const std::string& folder = ".")
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no set order, and callers compare the result with lists
    // written in sorted order.
    std::sort(names.begin(), names.end());
    return names;
}

bool isRoot()
{
    return geteuid() == 0;
}

// Skips a test that needs what this machine lacks; under CI it must run.
#define SKIP_OUTSIDE_CI(why)                                                   \
    do {                                                                      \
        const char* ci = std::getenv("CI");                                   \
        if (ci != nullptr && std::string(ci) == "true")                       \
            FAIL() << why << "; under CI this test must run";                 \
        GTEST_SKIP() << why;                                                  \
    } while (0)

class Faults : public ScratchTest {};

// One row of a table. setUp and check may be null. line is only a pointer, so its text must live
// as long as the runCases call; the c_str() of a temporary built inside that call's argument does,
// since temporaries last to the end of the full expression.
struct Case {
    const char* what;
    std::function<void()> setUp;   // the fixture files, in the scratch folder
    const char* line;              // the shell line, GRS the program
    int status;
    const char* said;              // part of standard error ("" for none)
    std::function<void(const Outcome&)> check;
};

// Each row starts from a folder holding nothing but pic.grs, then goes through setUp, the command,
// the exit status, the message and check, in that order. The expectations are not fatal, so a
// failing row still lets the later ones run and check still sees what was left behind.
void runCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This empties the current folder, so it may run only where the fixture has made the
        // scratch folder the current one.
        for (const fs::directory_entry& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
        writeFile("pic.grs", smallPicture);
        // An empty std::function throws when called, hence the tests for null here and before
        // check.
        if (c.setUp)
            c.setUp();
        Outcome run = shell(c.line);
        EXPECT_EQ(run.status, c.status) << run.err;
        // A said of "" is found at position 0 of any text, so such a row asks nothing of standard
        // error.
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        if (c.check)
            c.check(run);
    }
}

bool isSymlink(const std::string& name)
{
    // symlink_status looks at the link itself; fs::status would follow it and report the kind of
    // its target.
    return fs::is_symlink(fs::symlink_status(name));
}

}  // namespace

// The rows fall into three groups: OUT replaced as a whole, OUT written through because it is a
// device or a pipe, and OUT refused with the old content intact. The checks look at the names in
// the folder as well as the content, so a leftover temporary file fails them too.
TEST_F(Faults, OutIsReplacedWholeOrWrittenInPlaceOrRefused)
{
    // 245 letters and ".grs" make a name of 249 characters. Linux file systems commonly allow 255,
    // so a temporary name made by adding more than six characters to OUT's own would be too long.
    std::string longName(245, 'n');
    runCases({
        {"a symlink to /dev/null is written through, the device stays a device",
         [] { fs::create_symlink("/dev/null", "null.geojson"); },
         "GRS export pic.grs -o null.geojson", 0, "",
         [](const Outcome&) {
             // Renaming a finished file over OUT would put a regular file where the link was, so
             // the link must still be a link.
             EXPECT_TRUE(isSymlink("null.geojson"));
             EXPECT_TRUE(fs::is_character_file("/dev/null"));
         }},
        // As /dev/stdout is, but a link of the test's own: a faulty grs run
        // as root would replace the system's.
        {"a link to /proc/self/fd/1 is standard output, a pipe",
         [] { fs::create_symlink("/proc/self/fd/1", "stdout.json"); },
         "GRS export pic.grs --format GeoJSON -o stdout.json | cat > got.json", 0, "",
         [](const Outcome&) {
             EXPECT_TRUE(isSymlink("stdout.json"));
             EXPECT_NE(readWhole("got.json").find("LineString"), std::string::npos);
         }},
        {"a FIFO is written in place", [] { mkfifo("pipe", 0600); },
         "timeout 20 cat pipe > got.svg & GRS export pic.grs --format SVG -o pipe; wait", 0, "",
         [](const Outcome&) {
             // Opening a FIFO to write blocks until a reader opens it, so cat reads in the
             // background. Its timeout ends it if nothing ever opens the pipe to write, and wait
             // lets got.svg be complete before it is read here.
             EXPECT_TRUE(fs::is_fifo("pipe"));
             EXPECT_NE(readWhole("got.svg").find("<polyline"), std::string::npos);
         }},
        {"a symlink keeps pointing at its target, which is replaced in its own folder",
         [] {
             fs::create_directory("mine");
             writeFile("mine/picture.grs", "old\n*\n0 1 1 0\n0\n");
             // The link's target is relative and lies in another folder, so replacing the file
             // must happen in mine and not beside the link.
             fs::create_symlink("mine/picture.grs", "bronto.grs");
             writeFile("line.geojson", lineGeoJson("[0,0],[1,1]"));
         },
         "GRS import line.geojson -o bronto.grs", 0, "",
         [](const Outcome&) {
             EXPECT_TRUE(isSymlink("bronto.grs"));
             EXPECT_NE(readWhole("mine/picture.grs").find("Imported"), std::string::npos);
             // Only picture.grs may be in the target's folder: a temporary file made there for the
             // replacement must be gone.
             EXPECT_EQ(namesHere("mine"), std::vector<std::string>{"picture.grs"});
         }},
        {"a folder as OUT is named as the cause", [] { fs::create_directory("out.grs"); },
         "GRS import pic.grs -o out.grs", 1, "out.grs: is a folder", nullptr},
        {"a folder named like a Shapefile leaves no stray files", [] { fs::create_directory("adir.shp"); },
         "GRS export pic.grs -o adir.shp", 1, "adir.shp: is a folder",
         [](const Outcome&) {
             // The .shx and .dbf that go with a Shapefile must not appear when the .shp itself
             // cannot be written.
             EXPECT_EQ(namesHere(), (std::vector<std::string>{"adir.shp", "pic.grs"}));
         }},
        {"a Shapefile set with one target a folder: the old set is kept whole",
         [] {
             writeFile("set.shp", "old shp");
             writeFile("set.dbf", "old dbf");
             // Only the third file of the set is blocked. The two others could be replaced, so
             // they stay old only if no file is moved into place before the whole set is known to
             // fit.
             fs::create_directory("set.shx");
         },
         "GRS export pic.grs -o set.shp", 1, "set.shx: is a folder",
         [](const Outcome&) {
             EXPECT_EQ(readWhole("set.shp"), "old shp");
             EXPECT_EQ(readWhole("set.dbf"), "old dbf");
             EXPECT_EQ(namesHere(), (std::vector<std::string>{"pic.grs", "set.dbf", "set.shp", "set.shx"}));
         }},
        {"a Shapefile set replaces the old one, nothing else left",
         [] { writeFile("set.shp", "old shp"); },
         "GRS export pic.grs -o set.shp", 0, "",
         [](const Outcome&) {
             // Exactly three files of the set: a .prj or .cpg beside them would fail the
             // comparison as much as a temporary file would.
             EXPECT_EQ(namesHere(), (std::vector<std::string>{"pic.grs", "set.dbf", "set.shp", "set.shx"}));
             EXPECT_NE(readWhole("set.shp"), "old shp");
         }},
        // A name without an extension is the one an import can share with its
        // source: any other names a format, and only .grs is import's.
        {"import over its own source is refused",
         [] { writeFile("same", R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})"); },
         "GRS import same -o same", 1, "same: is the source itself",
         [](const Outcome&) { EXPECT_NE(readWhole("same").find("LineString"), std::string::npos); }},
        {"export over its own source is refused", nullptr,
         "GRS export pic.grs --format GeoJSON -o pic.grs", 1, "pic.grs: is the source itself",
         [](const Outcome&) { EXPECT_EQ(readWhole("pic.grs"), smallPicture); }},
        {"export over its source through a symlink is refused",
         [] { fs::create_symlink("pic.grs", "alias.json"); },
         "GRS export pic.grs --format GeoJSON -o alias.json", 1, "is the source itself",
         [](const Outcome&) { EXPECT_EQ(readWhole("pic.grs"), smallPicture); }},
        {"an OUT name of 249 characters is written", [] { writeFile("line.geojson", lineGeoJson("[0,0],[1,1]")); },
         ("GRS import line.geojson -o " + longName + ".grs").c_str(), 0, "",
         [&](const Outcome&) {
             EXPECT_EQ(namesHere(), (std::vector<std::string>{"line.geojson", longName + ".grs", "pic.grs"}));
         }},
        {"a read-only picture replaced keeps its permissions", [] {
             writeFile("line.geojson", lineGeoJson("[0,0],[1,1]"));
             writeFile("ro.grs", smallPicture);
             // Mode 0440. Replacing a file by renaming another over it needs write permission on
             // the folder and none on the file, so the import can succeed and must then carry the
             // old mode over to the new file.
             fs::permissions("ro.grs", fs::perms::owner_read | fs::perms::group_read);
         },
         "GRS import line.geojson -o ro.grs", 0, "",
         [](const Outcome&) {
             EXPECT_EQ(fs::status("ro.grs").permissions(), fs::perms::owner_read | fs::perms::group_read);
         }},
    });
}

// Formats that can carry the lines in some form are accepted, while the spreadsheets are refused
// before any file appears. A run that exits 0 must have written the geometry, not just a table of
// attributes.
TEST_F(Faults, FormatsWithoutLinesAreRefusedAndCsvHoldsThem)
{
    runCases({
        {"CSV rows carry their line string as WKT", nullptr, "GRS export pic.grs -o out.csv", 0, "",
         [](const Outcome&) { EXPECT_NE(readWhole("out.csv").find("LINESTRING ("), std::string::npos); }},
        {"XLSX holds no geometry: refused, nothing written", nullptr, "GRS export pic.grs --format XLSX -o out.xlsx", 1,
         "holds no geometry",
         [](const Outcome&) { EXPECT_FALSE(fs::exists("out.xlsx")); }},
        {"ODS holds no geometry: refused", nullptr, "GRS export pic.grs --format ODS -o out.ods", 1, "holds no geometry",
         [](const Outcome&) { EXPECT_FALSE(fs::exists("out.ods")); }},
        {"MapInfo's interchange format holds the lines, each with its number", nullptr,
         "GRS export pic.grs -o out.mif", 0, "",
         [](const Outcome&) {
             // The geometry is in out.mif and the attributes are in out.mid, one row a line. The
             // picture has two polylines, so the numbers are 1 and 2.
             EXPECT_EQ(namesHere(), (std::vector<std::string>{"out.mid", "out.mif", "pic.grs"}));
             std::string mif = readWhole("out.mif");
             EXPECT_NE(mif.find("Pline 3"), std::string::npos) << mif;
             EXPECT_EQ(readWhole("out.mid"), "1\n2\n");
         }},
        {"a format of several files to standard output is refused", nullptr,
         "GRS export pic.grs --format 'ESRI Shapefile' -o -", 1, "standard output cannot take", nullptr},
    });
}

// /dev/full accepts an open and fails each write with "No space left on device"; >&- starts the
// program with no standard output at all. Output this short may sit in a buffer until the program
// flushes it, so the loss may show only at the end. The export row expects 1, as a failed export,
// and the other commands expect 2.
TEST_F(Faults, LostStandardOutputIsExitTwo)
{
    runCases({
        {"export -o - to a full device", nullptr, "GRS export pic.grs --format GeoJSON -o - > /dev/full", 1,
         "standard output: No space left on device", nullptr},
        {"check", nullptr, "GRS check pic.grs > /dev/full", 2, "grs: standard output", nullptr},
        {"check --json", nullptr, "GRS check --json pic.grs > /dev/full", 2, "grs: standard output", nullptr},
        {"info", nullptr, "GRS info pic.grs > /dev/full", 2, "grs: standard output", nullptr},
        {"--help", nullptr, "GRS --help > /dev/full", 2, "grs: standard output", nullptr},
        {"import --help", nullptr, "GRS import --help > /dev/full", 2, "grs: standard output", nullptr},
        {"export --help, standard output closed", nullptr, "GRS export --help >&-", 2, "grs: standard output",
         nullptr},
#ifdef GRS_RENDER_BUILT
        {"render --help", nullptr, "GRS render --help > /dev/full", 2, "grs: standard output", nullptr},
        {"render --help, standard output closed", nullptr, "GRS render --help >&-", 2, "grs: standard output",
         nullptr},
#endif
    });
}

// A file system of 64 KB, mounted for the test where it may be (as root).
class FullDisk : public Faults {
protected:
    void SetUp() override
    {
        // The base fixture comes first: full is created in the folder it sets up.
        Faults::SetUp();
        fs::create_directory("full");
        // Without root the mount is not even tried, and in a container it can fail for root too.
        // The macro returns from SetUp, so mounted stays false, and googletest still calls
        // TearDown after a skip.
        if (!isRoot() || mount("tmpfs", "full", "tmpfs", 0, "size=64k") != 0)
            SKIP_OUTSIDE_CI("a full disk needs a small tmpfs, which only root may mount here");
        mounted = true;
    }
    // The file system must be unmounted before the base class takes down the scratch folder,
    // because a mount point cannot be removed while it is in use.
    void TearDown() override
    {
        if (mounted)
            umount("full");
        Faults::TearDown();
    }
    // Set only after the mount succeeded, so that TearDown does not try to unmount a plain folder.
    bool mounted = false;
};

// For each format the old file on the full disk must survive, the exit status must be 1, and the
// message must give the disk as the cause. The old content and the folder listing together show
// that the output was neither cut short nor left half made under another name.
TEST_F(FullDisk, NoFormatReportsSuccessOverATruncatedFile)
{
    // 20000 vertices of about 18 bytes each are some 360 KB of text, several times the 64 KB of
    // the disk. The picture itself stays outside full, so only the output meets the limit.
    writeFile("big.grs", spiralPicture(20000));
    // Kept to compare at the end: none of the failed exports may have changed the source.
    std::string big = readWhole("big.grs");
    // The source of the import: the same spiral, as GeoJSON.
    std::string coordinates;
    // The positions go into one single line string of 20000 vertices, with a comma before each but
    // the first.
    for (int i = 0; i < 20000; i++)
        coordinates += std::string(i ? "," : "") + "[" + std::to_string(std::cos(i * 0.01) * i) + ","
                       + std::to_string(std::sin(i * 0.01) * i) + "]";
    writeFile("spiral.geojson", lineGeoJson(coordinates));
    // The formats whose drivers let a failed write pass, and others.
    const char* outputs[] = {"out.geojson", "out.kml",  "out.gml", "out.gpx", "out.jml JML",
                             "out.geojsonl", "out.pdf PDF", "out.tab", "out.shp", "out.svg",
                             "out.gpkg",    "out.dxf",  "out.fgb"};
    for (std::string output : outputs) {
        // An entry is a file name, optionally followed by a space and a format name. "out.jml JML"
        // becomes OUT out.jml with --format JML, while "out.kml" has no space and leaves the
        // format to its extension.
        std::size_t space = output.find(' ');
        std::string out = output.substr(0, space);
        std::string format = space == std::string::npos ? "" : " --format " + output.substr(space + 1);
        SCOPED_TRACE(out);
        // The disk is emptied before each format, so the space one format used is not what makes
        // the next one fail.
        for (const fs::directory_entry& entry : fs::directory_iterator("full"))
            fs::remove_all(entry.path());
        // A few bytes of old content, so that a replacement, a truncation or a deletion all show
        // up in the comparison below.
        writeFile("full/" + out, "the old file\n");
        Outcome run = shell("GRS export big.grs" + format + " -o full/" + out);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
        EXPECT_EQ(readWhole("full/" + out), "the old file\n");
        // This also catches companion files, such as the .shx and .dbf of out.shp, that were
        // written before the failure.
        EXPECT_EQ(namesHere("full"), std::vector<std::string>{out});
    }
    for (const fs::directory_entry& entry : fs::directory_iterator("full"))
        fs::remove_all(entry.path());
    // The same test for import, which writes a picture and not a GDAL format; the name old.grs
    // picks no driver.
    writeFile("full/old.grs", "the old picture\n");
    Outcome run = shell("GRS import spiral.geojson -o full/old.grs");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(readWhole("full/old.grs"), "the old picture\n");
    EXPECT_EQ(namesHere("full"), std::vector<std::string>{"old.grs"});
    EXPECT_EQ(readWhole("big.grs"), big);
}

TEST_F(Faults, SignalsLeaveNoTemporaryFiles)
{
    std::string coordinates;
    // i % 977 and i / 977 walk over the points of a grid row by row, so no two of the 400000
    // positions are the same.
    for (int i = 0; i < 400000; i++)
        coordinates += std::string(i ? "," : "") + "[" + std::to_string(i % 977) + "," + std::to_string(i / 977) + "]";
    writeFile("big.geojson", lineGeoJson(coordinates));
    writeFile("big.grs", spiralPicture(200000));
    writeFile("old.grs", "the old picture\n");
    const char* lines[] = {"GRS import big.geojson -o old.grs", "GRS export big.grs -o out.shp",
                           "GRS export big.grs -o out.geojson"};
    for (const char* line : lines) {
        for (int signal : {SIGINT, SIGTERM}) {
            // The delays are spread out because the time each phase takes differs between machines
            // and builds.
            for (int delay : {50, 150, 300, 600}) {
                SCOPED_TRACE(std::string(line) + " signal " + std::to_string(signal) + " after "
                             + std::to_string(delay) + " ms");
                // $! is the grs just started, and wait holds the shell until it has ended, so the
                // folder is not examined too early. kill's complaint is hidden for when grs is
                // already done. A shell without job control starts background commands with SIGINT
                // ignored, so that signal stops grs only if grs sets its own handler.
                std::string command = std::string(line) + " & sleep " + std::to_string(delay / 1000.0)
                                      + "; kill -" + std::to_string(signal) + " $! 2>/dev/null; wait";
                shell(command);
                // Temporary files are known by the prefix .grs-; rfind with position 0 matches
                // only at the start of the name. namesHere lists hidden names, without which this
                // loop would see nothing.
                for (const std::string& name : namesHere())
                    EXPECT_EQ(name.rfind(".grs-", 0), std::string::npos) << name;
                // old.grs is not written anew between rounds, so once an import has completed,
                // later rounds find the imported picture here. Its header begins with the word
                // Imported.
                std::string old = readWhole("old.grs");
                EXPECT_TRUE(old == "the old picture\n" || old.find("Imported") == 0);
            }
        }
    }
}

// A TCP listener on 127.0.0.1 that counts who came.
struct Listener {
    // Owned by the test, which closes it at the end; the struct has no destructor.
    int fd;
    // 0 if the socket could not be bound, put to listening or asked for its address, so callers
    // must test it before use.
    int port;
};

Listener listenLocally()
{
    // Non-blocking, so that accept in arrivals returns at once when nobody has come instead of
    // waiting for a connection.
    Listener listener = {socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0), 0};
    // The zeroed address leaves the port 0, which asks the system for any free one. getsockname
    // below then tells which it chose, so tests running side by side do not collide.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The kernel completes connections into the backlog without any accept, so a visit made while
    // grs ran can still be counted after it has ended.
    if (bind(listener.fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(listener.fd, 16) == 0
        && getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        listener.port = ntohs(address.sin_port);
    return listener;
}

// Takes each waiting connection off the queue and closes it. The result is the number of arrivals
// since the last call, and a visit counted for one row is not counted again for the next.
int arrivals(const Listener& listener)
{
    int count = 0;
    for (int fd; (fd = accept(listener.fd, nullptr, nullptr)) >= 0; count++)
        close(fd);
    return count;
}

// Two witnesses watch for connections: the local listener, which sees only those made to its own
// port, and strace where it works, which sees an attempt to reach any address. A refused source
// must give its message without either of them noticing anything.
TEST_F(Faults, SourcesAreReadLocallyThroughFileFormatsOnly)
{
    Listener listener = listenLocally();
    ASSERT_GT(listener.port, 0);
    std::string url = "http://127.0.0.1:" + std::to_string(listener.port);
    // strace may be missing, or tracing may be forbidden as it often is in containers, so it is
    // first tried on a harmless command.
    bool traced = std::system("strace -f -qq -e trace=connect -o /dev/null true >/dev/null 2>&1") == 0;
    if (!traced)
        std::fprintf(stderr, "note: strace cannot trace here: connections are seen at the listener only\n");
    // This file lies beside the scratch folder and not in it, so emptying the folder does not
    // remove it and the test does so itself. It is a valid GeoJSON: a VRT that was followed to it
    // would import and fail the row.
    std::string elsewhere = folder + "-elsewhere.geojson";
    writeFile(elsewhere, lineGeoJson("[0,0],[1,1]"));
    struct Network {
        const char* what;
        // file and text are what gets written, and an empty file means nothing is. source is the
        // argument given to import, which need not name a file at all.
        std::string file, text, source;
        // Only the GeoJSON with the linked crs expects 0: its line is imported and the link in it
        // is left alone. The other rows are refused.
        int status;
        const char* said;
    };
    std::vector<Network> cases = {
        {"a GeoJSON whose crs is a link", "crs.geojson",
         lineGeoJson("[0,0],[1,1]", ",\"crs\":{\"type\":\"link\",\"properties\":{\"href\":\"" + url
                                        + "/crs.txt\",\"type\":\"proj4\"}}"),
         "crs.geojson", 0, ""},
        {"a WFS description file", "wfs.xml", "<OGRWFSDataSource><URL>" + url + "/wfs?</URL></OGRWFSDataSource>",
         "wfs.xml", 1, "refused"},
        {"a VRT naming /vsicurl/", "net.vrt",
         "<OGRVRTDataSource><OGRVRTLayer name='x'><SrcDataSource>/vsicurl/" + url
             + "/x.geojson</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>",
         "net.vrt", 1, "refused"},
        {"a VRT naming a file elsewhere", "local.vrt",
         "<OGRVRTDataSource><OGRVRTLayer name='x'><SrcDataSource>" + elsewhere
             + "</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>",
         "local.vrt", 1, "refused"},
        {"a VRT naming /etc/shadow in a zip", "zip.vrt",
         "<OGRVRTDataSource><OGRVRTLayer name='x'><SrcDataSource>/vsizip//etc/shadow</SrcDataSource>"
         "</OGRVRTLayer></OGRVRTDataSource>",
         "zip.vrt", 1, "refused"},
        {"a file named like a database connection", "PG:host=127.0.0.1 port=" + std::to_string(listener.port),
         "", "PG:host=127.0.0.1 port=" + std::to_string(listener.port), 1, "refused"},
        {"a WFS: name", "", "", "WFS:" + url + "/", 1, "refused"},
        {"an OAPIF: name", "", "", "OAPIF:" + url + "/", 1, "refused"},
        {"a URL", "", "", url + "/x.geojson", 1, "refused"},
    };
    for (const Network& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.file.empty())
            writeFile(c.file, c.text);
        // A connection the listener never answers would hang the import.
        std::string line = "timeout 60 GRS import '" + c.source + "' -o out.grs";
        // LeakSanitizer cannot run under ptrace: the sanitize build's grs
        // runs traced without it.
        if (traced)
            line = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 timeout 60 strace -f -qq "
                   "-e trace=connect -o trace.log GRS import '"
                   + c.source + "' -o out.grs";
        // The source is in single quotes in the line, because some of the names hold a space.
        Outcome run = shell(line);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // Checked after each row, so a visit is reported under the row that caused it.
        EXPECT_EQ(arrivals(listener), 0);
        if (traced) {
            std::string trace = readWhole("trace.log");
            // The text also matches AF_INET6. Connections to local Unix sockets are allowed, as
            // they do not leave the machine.
            EXPECT_EQ(trace.find("AF_INET"), std::string::npos) << trace;
        }
    }
    fs::remove(elsewhere);
    close(listener.fd);
}

std::vector<std::string> bodyOf(const std::string& picture);

// Reading any of these could block for ever or never reach an end: opening a FIFO without a writer
// waits, and /dev/zero has no last byte. grs must therefore look at what kind of file it has
// before it reads, for coordinate systems given by file name as well as for sources.
TEST_F(Faults, SourcesThatAreNotFilesToReadFailAtOnce)
{
    bool root = isRoot();
    runCases({
        {"a FIFO", [] { mkfifo("pipe.geojson", 0600); }, "GRS import pipe.geojson -o out.grs", 1,
         "pipe.geojson: not a regular file", nullptr},
        {"a symlink to /dev/zero named .svg", [] { fs::create_symlink("/dev/zero", "zero.svg"); },
         "GRS import zero.svg -o out.grs", 1, "zero.svg: not a regular file", nullptr},
        {"a symlink to /dev/zero named .kml", [] { fs::create_symlink("/dev/zero", "zero.kml"); },
         "GRS import zero.kml -o out.grs", 1, "zero.kml: not a regular file", nullptr},
        {"an unreadable source",
         [] {
             writeFile("locked.geojson", lineGeoJson("[0,0],[1,1]"));
             fs::permissions("locked.geojson", fs::perms::none);
             // The folder is opened to everybody so that the user nobody can enter it. The refusal
             // then comes from the file's own permissions, as the expected message says.
             fs::permissions(".", fs::perms::all);
         },
         // Root reads anything: the case runs as nobody.
         root ? "setpriv --reuid=65534 --regid=65534 --clear-groups GRS import locked.geojson -o -"
              : "GRS import locked.geojson -o -",
         1, "locked.geojson: Permission denied", nullptr},
        {"--to-srs naming a FIFO", [] {
             // If grs opened the pipe it would hang, and timeout would end it with status 124
             // instead of the expected 2.
             mkfifo("s.fifo", 0600);
             writeFile("l.geojson", lineGeoJson("[0,0],[1,1]"));
         },
         "timeout 20 GRS import l.geojson --to-srs s.fifo -o out.grs", 2, "s.fifo is not a regular file", nullptr},
        {"--to-srs with +init= of a FIFO", [] {
             // In PROJ's +init=file:key the part before the colon names a file. The pipe is hidden
             // there, where a test of the whole argument as a path would miss it; the shell fills
             // in $PWD.
             mkfifo("s.fifo", 0600);
             writeFile("l.geojson", lineGeoJson("[0,0],[1,1]"));
         },
         "timeout 20 GRS import l.geojson --to-srs \"+init=$PWD/s.fifo:x\" -o out.grs", 2,
         "s.fifo is not a regular file", nullptr},
        {"--from-srs naming a device", [] { writeFile("l.geojson", lineGeoJson("[0,0],[1,1]")); },
         "timeout 20 GRS import l.geojson --from-srs /dev/zero --to-srs EPSG:3857 -o out.grs", 2,
         "/dev/zero is not a regular file", nullptr},
        {"a stale .gfs and .xsd beside a GML source are not read",
         [] {
             writeFile("g.gml", "<?xml version='1.0'?><ogr:FeatureCollection xmlns:ogr='http://ogr.maptools.org/' "
                                "xmlns:gml='http://www.opengis.net/gml'><gml:featureMember><ogr:l fid='l.0'>"
                                "<ogr:geometryProperty><gml:LineString><gml:coordinates>0,0 1,1 2,0"
                                "</gml:coordinates></gml:LineString></ogr:geometryProperty></ogr:l>"
                                "</gml:featureMember></ogr:FeatureCollection>");
             // The .gfs describes a class that is not in the source, so a driver that believed it
             // would not find the line.
             writeFile("g.gfs", "<GMLFeatureClassList><GMLFeatureClass><Name>x</Name><ElementPath>nothing"
                                "</ElementPath><GeometryType>1</GeometryType></GMLFeatureClass></GMLFeatureClassList>");
             writeFile("g.xsd", "not a schema");
             // TMPDIR points here, so a temporary file grs makes by that variable and forgets
             // shows up in this folder.
             fs::create_directory("tmp");
         },
         "TMPDIR=$PWD/tmp GRS import g.gml -o out.grs", 0, "",
         [](const Outcome&) {
             // Four numbers of the extent, one for the count of polylines, one for the count of
             // points and six for three vertices, twelve in all.
             EXPECT_EQ(bodyOf(readWhole("out.grs")).size(), 4u + 1 + 1 + 6);
             EXPECT_TRUE(namesHere("tmp").empty());
             EXPECT_EQ(namesHere(), (std::vector<std::string>{"g.gfs", "g.gml", "g.xsd", "out.grs", "pic.grs", "tmp"}));
         }},
        {"a GML source gets no .gfs file beside it",
         [] {
             // The same source with nothing beside it. GDAL's GML driver by default writes what it
             // worked out about the classes to a .gfs file next to the source; an import must not
             // leave that in the user's folder.
             writeFile("g.gml", "<?xml version='1.0'?><ogr:FeatureCollection xmlns:ogr='http://ogr.maptools.org/' "
                                "xmlns:gml='http://www.opengis.net/gml'><gml:featureMember><ogr:l fid='l.0'>"
                                "<ogr:geometryProperty><gml:LineString><gml:coordinates>0,0 1,1 2,0"
                                "</gml:coordinates></gml:LineString></ogr:geometryProperty></ogr:l>"
                                "</gml:featureMember></ogr:FeatureCollection>");
         },
         "GRS import g.gml -o out.grs", 0, "",
         [](const Outcome&) { EXPECT_EQ(namesHere(), (std::vector<std::string>{"g.gml", "out.grs", "pic.grs"})); }},
    });
}

// The numbers of a picture's body, as text.
std::vector<std::string> bodyOf(const std::string& picture)
{
    // The header must have at least one line, since the star is looked for after a line break; a
    // picture that begins with the star is not understood here. The rest of the star's own line is
    // dropped by getline. In the result 0 to 3 are the extent, 4 is the number of polylines, 5 is
    // the point count of the first one, and its coordinates start at 6 with x and y in turn.
    std::istringstream in(picture.substr(picture.find("\n*") + 2));
    std::string rest;
    std::getline(in, rest);
    std::vector<std::string> numbers;
    for (std::string token; in >> token;)
        numbers.push_back(token);
    return numbers;
}

TEST_F(Faults, NoNumberWrittenIsNotFinite)
{
    // strtod also understands the words inf and nan, so such a word in the picture's body fails
    // here like a number too large for a double would.
    auto allFinite = [](const Outcome& run) {
        for (const std::string& number : bodyOf(readWhole("out.grs")))
            EXPECT_TRUE(std::isfinite(std::strtod(number.c_str(), nullptr))) << number;
        (void)run;
    };
    runCases({
        {"NaN, Infinity and 1e309 are dropped with a note",
         [] { writeFile("nan.geojson", lineGeoJson("[0,0],[NaN,1],[1,1],[2,Infinity],[3,3],[4,1e309],[5,5],[6,6]")); },
         "GRS import nan.geojson -o out.grs", 0, "3 vertices dropped",
         [&](const Outcome& run) {
             allFinite(run);
             // Ten numbers are left: the extent, one polyline, its point count of two, and two
             // vertices.
             EXPECT_EQ(bodyOf(readWhole("out.grs")).size(), 4u + 1 + 1 + 4);
         }},
        {"a TopoJSON scale of 1e308",
         [] {
             // TopoJSON arcs hold steps, not positions: (0,0), (1,1), (1,0) add up to (0,0),
             // (1,1), (2,1). Scaled by 1e308 the last x is 2e308, beyond the largest double of
             // about 1.8e308, so one vertex becomes infinite and is dropped.
             writeFile("t.topojson", "{\"type\":\"Topology\",\"transform\":{\"scale\":[1e308,1e308],"
                                     "\"translate\":[0,0]},\"objects\":{\"o\":{\"type\":\"GeometryCollection\","
                                     "\"geometries\":[{\"type\":\"LineString\",\"arcs\":[0]}]}},"
                                     "\"arcs\":[[[0,0],[1,1],[1,0]]]}");
         },
         "GRS import t.topojson -o out.grs", 0, "1 vertex dropped", allFinite},
        {"--fit beyond a float's range", [] { writeFile("l.geojson", lineGeoJson("[0,0],[1,1]")); },
         "GRS import l.geojson --fit -1e39,1,2,3 -o out.grs", 2, "within a float's range", nullptr},
        {"--extent beyond a float's range", [] { writeFile("l.geojson", lineGeoJson("[0,0],[1,1]")); },
         "GRS import l.geojson --extent 0,1,1e39,0 -o out.grs", 2, "within a float's range", nullptr},
        {"kept coordinates beyond a float's range are dropped",
         [] { writeFile("l.geojson", lineGeoJson("[0,0],[1,1],[1e39,1],[2,2],[3,3]")); },
         "GRS import l.geojson --extent 0,10,10,0 -o out.grs", 0, "1 vertex dropped", allFinite},
        {"a source spanning most of the doubles keeps its shape",
         [] { writeFile("l.geojson", lineGeoJson("[-1e308,-1e308],[1e308,1e308],[1e308,-1e308]")); },
         "GRS import l.geojson -o out.grs", 0, "",
         [](const Outcome&) {
             // The source is 2e308 wide and high, which overflows a double when computed as
             // maximum minus minimum. The first two vertices, at 6, 7 and 8, 9, are opposite
             // corners, so both their x and their y must still differ in the picture.
             std::vector<std::string> body = bodyOf(readWhole("out.grs"));
             ASSERT_EQ(body.size(), 4u + 1 + 1 + 6);
             EXPECT_NE(body[6], body[8]);
             EXPECT_NE(body[7], body[9]);
         }},
        {"a narrow source far from the origin lands inside the extent",
         [] { writeFile("l.geojson", lineGeoJson("[1e15,0],[1000000000000000.25,0.25]")); },
         "GRS import l.geojson -o out.grs", 0, "",
         [](const Outcome&) {
             // Near 1e15 doubles are 0.125 apart, so the width of 0.25 survives in them, while
             // floats are 67108864 apart there. Turning the source to float before moving it to
             // the extent would make both x the same.
             std::vector<std::string> body = bodyOf(readWhole("out.grs"));
             ASSERT_EQ(body.size(), 4u + 1 + 1 + 4);
             // 6 and 8 are the x of the two vertices. They must lie strictly between the extent's
             // left side, 1, and its right side, 7.
             for (int i : {6, 8}) {
                 double x = std::strtod(body[i].c_str(), nullptr);
                 EXPECT_TRUE(x > 1 && x < 7) << body[i];
             }
         }},
        {"an SVG of an extent near the float's ends has a finite viewBox",
         [] { writeFile("wide.grs", "*\n-3e38 3e38 3e38 -3e38\n1\n2\n0 0 1 1\n"); },
         "GRS export wide.grs -o out.svg", 0, "",
         [](const Outcome&) {
             // The width is 3e38 minus -3e38, that is 6e38, which is more than the largest float
             // of about 3.4e38 and would print as inf if computed in floats. The second number is
             // the top with its sign turned, because y points down in SVG.
             std::string svg = readWhole("out.svg");
             EXPECT_EQ(svg.find("inf"), std::string::npos) << svg;
             EXPECT_NE(svg.find("viewBox=\"-3e+38 -3e+38 6"), std::string::npos) << svg;
         }},
    });
}

// Each row makes grs mention the same awkward name, through a different command or option. The
// message must show it escaped, and the raw name must be on neither stream, since a terminal would
// act on its escape sequence and a line break would split the message.
TEST_F(Faults, ControlCharactersInNamesAreEscapedInMessages)
{
    // A line break and the escape sequence that turns a terminal's text red. The shell line builds
    // the same bytes with printf.
    const std::string name = "bad\nname\x1b[31m.grs";
    const std::string shown = "bad\\nname\\x1b[31m.grs";
    struct Named {
        const char* what;
        std::string line;
        int status;
        // Whether the name is expected on standard output, as in a report, or on standard error.
        bool toStdout;
    };
    const Named cases[] = {
        {"check's diagnostics and summary", "GRS check \"$n\"", 1, true},
        {"check of a missing file", "GRS check \"$n.gone\"", 2, false},
        {"info", "GRS info \"$n\"", 0, true},
        {"import of a missing source", "GRS import \"$n.gone\" -o out.grs", 1, false},
        {"export of a picture that breaks off", "GRS export \"$n\" -o out.svg", 1, false},
        {"an unknown command", "GRS \"$n\"", 2, false},
        {"an unknown option of grs", "GRS \"--$n\"", 2, false},
        {"an unknown option of import", "GRS import \"--$n\" x -o out.grs", 2, false},
#ifdef GRS_RENDER_BUILT
        {"render of a picture that draws no line", "GRS render \"$n\" -o out.png", 1, false},
        {"render of a missing picture", "GRS render \"$n.gone\" -o out.png", 1, false},
        {"an unknown option of render", "GRS render \"--$n\" x -o out.png", 2, false},
        {"render to an OUT that is a folder", "mkdir \"$n.png\"; GRS render \"$n\" -o \"$n.png\"", 1, false},
#endif
    };
    for (const Named& c : cases) {
        SCOPED_TRACE(c.what);
        // The polyline announces three points and has one. That gives check something to report
        // and makes the export break off, while info still succeeds. The rows ending in .gone name
        // a file that does not exist.
        writeFile(name, "*\n1 9 7 1\n1\n3\n1 1\n");
        // The name is put together in a shell variable, and the rows use it as "$n", so its line
        // break and bracket reach grs as one argument. Command substitution strips only line
        // breaks at the end, so the one inside stays.
        Outcome run = shell("n=$(printf 'bad\\nname\\033[31m.grs'); " + c.line);
        const std::string& text = c.toStdout ? run.out : run.err;
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(text.find(shown), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        EXPECT_EQ((run.out + run.err).find(name), std::string::npos);
        fs::remove(name);
    }
}

TEST_F(Faults, MessagesNameTheRealCause)
{
    // The start tag is left open, so that a row can add attributes before it closes it.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'";
    runCases({
        {"100,000 nested groups: libxml2's depth, in words",
         [&] {
             // The message must put the parser's limit in plain words; the check after it makes
             // sure that the name of the libxml2 option for lifting the limit does not get through
             // to the user.
             std::string text = svg + ">";
             for (int i = 0; i < 100000; i++)
                 text += "<g>";
             text += "<line x1='0' y1='0' x2='1' y2='1'/>";
             for (int i = 0; i < 100000; i++)
                 text += "</g>";
             writeFile("deep.svg", text + "</svg>");
         },
         "GRS import deep.svg -o out.grs", 1, "nested more than 256 deep",
         [](const Outcome& run) { EXPECT_EQ(run.err.find("XML_PARSE_HUGE"), std::string::npos) << run.err; }},
        {"a path's data of 12 MB: libxml2's length, in words",
         [&] {
             // Each turn adds ten characters, so the loop stops just past 12,000,000, above the
             // 10,000,000 that the message names.
             std::string d = "M0 0";
             while (d.size() < 12000000)
                 d += " L1 1 L0 0";
             writeFile("long.svg", svg + "><path d='" + d + "'/></svg>");
         },
         "GRS import long.svg -o out.grs", 1, "more than 10,000,000 characters", nullptr},
        {"entities that expand without bound", [&] {
             // Each entity is ten of the one before.
             std::string text = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'>";
             // a is ten characters and each of the ten entities from b to k is ten times the one
             // before, so &k; stands for 10 to the power of 11 characters in a file that is itself
             // tiny.
             for (char c = 'b'; c <= 'k'; c++) {
                 text += std::string("<!ENTITY ") + c + " '";
                 for (int i = 0; i < 10; i++)
                     text += std::string("&") + char(c - 1) + ";";
                 text += "'>";
             }
             writeFile("laughs.svg", text + "]>" + svg + "><text>&k;</text></svg>");
         },
         "GRS import laughs.svg -o out.grs", 1, "entities expand to far more", nullptr},
        {"viewBox='0 0 0 0' is named", [&] {
             writeFile("empty.svg", svg + " viewBox='0 0 0 0'><line x1='0' y1='0' x2='1' y2='1'/></svg>");
         },
         "GRS import empty.svg -o out.grs", 1, "viewBox=\"0 0 0 0\"), so it draws nothing", nullptr},
        {"a folder as the picture to export", [] { fs::create_directory("dir.grs"); },
         "GRS export dir.grs -o out.svg", 1, "dir.grs: is a folder", nullptr},
    });
}

// The vertices of a star of count points whose every edge crosses hundreds
// of others, as GeoJSON coordinates; closed, a ring.
std::string starRing(int count, bool closed)
{
    std::string text;
    // A closed ring has count + 1 positions, a line count. With 200000 and closed, i ends at
    // 200000, where i % count is 0 again, so the last position is written with the same digits as
    // the first, as a GeoJSON ring requires.
    for (int i = 0; i <= count - (closed ? 0 : 1); i++) {
        // Each vertex is 7919 steps of the circle further on than the last, about 14 degrees for
        // 200000. 7919 has no factor in common with 200000, so all the points of the circle are
        // visited once before the first comes back.
        double angle = double(i % count) * 2 * M_PI * 7919 / count;
        text += i ? ",[" : "[";
        text += std::to_string(100 * std::cos(angle) + (i % count) * 1e-7);
        text += ',';
        text += std::to_string(100 * std::sin(angle));
        text += ']';
    }
    return text;
}

// The map-making steps on sources they were not built for: --borders-once
// on lines alone, and simplifying vertices that are no numbers, or so large
// that GEOS's arithmetic overflows. timeout turns a hang into a failure.
TEST_F(Faults, MapStepsTakeWhatTheyWereNotBuiltFor)
{
    // ring is the outer ring's positions without the enclosing brackets. The caller must repeat
    // the first position at the end.
    auto polygonGeoJson = [](const std::string& ring) {
        return "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
               "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[["
               + ring + "]]}}]}";
    };
    // Makes a check on how many numbers the body of out.grs has. The count is captured by value
    // because the inner lambda outlives this call. Two polylines of two and three points, for
    // instance, are 4 + 1 + 1 + 4 + 1 + 6 = 17.
    auto drawn = [](std::size_t numbers) {
        return [numbers](const Outcome&) { EXPECT_EQ(bodyOf(readWhole("out.grs")).size(), numbers); };
    };
    // Under the scale the path's x values of 2 and 3 go beyond the largest double, while its first
    // two points stay finite. The plain line beside it has ordinary coordinates.
    const std::string hugeSvg = "<svg xmlns='http://www.w3.org/2000/svg' stroke='black' fill='none'><path transform='scale(1e308)' "
                                "d='M0 0 L1 1 L2 0 L3 3'/><line x1='0' y1='0' x2='5' y2='5'/></svg>";
    runCases({
        {"--borders-once on a line string alone: the line as it is, with the note",
         [] { writeFile("l.geojson", lineGeoJson("[0,0],[1,1],[2,0]")); },
         "timeout 60 GRS import l.geojson --borders-once -o out.grs", 0, "found no polygons",
         drawn(4 + 1 + 1 + 6)},
        {"--borders-once on an SVG of lines",
         [] { writeFile("l.svg", "<svg xmlns='http://www.w3.org/2000/svg' stroke='black' fill='none'><line x1='0' y1='0' x2='1' y2='1'/>"
                                 "<polyline points='0,0 1,0 1,1'/></svg>"); },
         "timeout 60 GRS import l.svg --borders-once -o out.grs", 0, "found no polygons",
         drawn(4 + 1 + 1 + 4 + 1 + 6)},
        {"--borders-once on a GPX track",
         [] { writeFile("t.gpx", "<?xml version='1.0'?><gpx version='1.1' creator='t' "
                                 "xmlns='http://www.topografix.com/GPX/1/1'><trk><trkseg>"
                                 "<trkpt lat='0' lon='0'/><trkpt lat='1' lon='1'/></trkseg></trk></gpx>"); },
         "timeout 60 GRS import t.gpx --borders-once -o out.grs", 0, "found no polygons", nullptr},
        {"--simplify with a NaN vertex",
         [] { writeFile("nan.geojson", lineGeoJson("[0,0],[NaN,1],[1,1],[2,3],[3,1]")); },
         "timeout 60 GRS import nan.geojson --simplify 0.001 -o out.grs", 0, "1 vertex dropped", nullptr},
        {"--simplify with 1e309",
         [] { writeFile("inf.geojson", lineGeoJson("[0,0],[1,1],[1e309,1],[2,3],[3,1]")); },
         "timeout 60 GRS import inf.geojson --simplify 0.5 -o out.grs", 0, "1 vertex dropped", nullptr},
        {"--max-points on a polygon holding 1e309",
         [&] { writeFile("p.geojson", polygonGeoJson("[0,0],[1e309,1],[1,1],[2,3],[1,4],[0,0]")); },
         "timeout 60 GRS import p.geojson --max-points 3 -o out.grs", 0, "1 vertex dropped", nullptr},
        {"--borders-once and --simplify on a polygon holding NaN",
         [&] { writeFile("p.geojson", polygonGeoJson("[0,0],[2,0],[NaN,1],[2,2],[0,2],[0,0]")); },
         "timeout 60 GRS import p.geojson --borders-once --simplify 0.01 -o out.grs", 0, "1 vertex dropped",
         nullptr},
        {"--simplify of a TopoJSON scaled by 1e308",
         [] {
             // The steps add up to (0,0), (1,1), (2,1), (2,1), (4,3). Times 1e308 the last three
             // have an infinite x, which are the three vertices dropped before anything is
             // simplified.
             writeFile("t.topojson", "{\"type\":\"Topology\",\"transform\":{\"scale\":[1e308,1e308],"
                                     "\"translate\":[0,0]},\"objects\":{\"o\":{\"type\":\"GeometryCollection\","
                                     "\"geometries\":[{\"type\":\"LineString\",\"arcs\":[0]}]}},"
                                     "\"arcs\":[[[0,0],[1,1],[1,0],[0,0],[2,2]]]}");
         },
         "timeout 60 GRS import t.topojson --simplify 0.01 -o out.grs", 0, "3 vertices dropped", nullptr},
        {"--max-points of a TopoJSON scaled by 1e308",
         [] {
             writeFile("t.topojson", "{\"type\":\"Topology\",\"transform\":{\"scale\":[1e308,1e308],"
                                     "\"translate\":[0,0]},\"objects\":{\"o\":{\"type\":\"GeometryCollection\","
                                     "\"geometries\":[{\"type\":\"LineString\",\"arcs\":[0]}]}},"
                                     "\"arcs\":[[[0,0],[1,1],[1,0],[0,0],[2,2]]]}");
         },
         "timeout 60 GRS import t.topojson --max-points 2 -o out.grs", 0, "3 vertices dropped", nullptr},
        {"--simplify of an SVG scaled by 1e308", [&] { writeFile("s.svg", hugeSvg); },
         "timeout 60 GRS import s.svg --simplify 0.01 -o out.grs", 0, "", nullptr},
        {"--simplify of kept coordinates near the ends of the doubles",
         [] { writeFile("l.geojson", lineGeoJson("[0,0],[1,1],[1e308,1],[2,2],[3,3]")); },
         "timeout 60 GRS import l.geojson --extent 0,10,10,0 --simplify 0.1 -o out.grs", 0, "1 vertex dropped",
         nullptr},
        {"--simplify of one ring of 200,000 vertices crossing itself throughout",
         [&] { writeFile("star.geojson", polygonGeoJson(starRing(200000, true))); },
         "timeout 60 GRS import star.geojson --simplify 0.01 -o out.grs", 0, "", nullptr},
        {"--max-points on it", [&] { writeFile("star.geojson", polygonGeoJson(starRing(200000, true))); },
         "timeout 60 GRS import star.geojson --max-points 1000 -o out.grs", 0, "", nullptr},
        {"--simplify of such a line", [] { writeFile("star.geojson", lineGeoJson(starRing(200000, false))); },
         "timeout 60 GRS import star.geojson --simplify 0.01 -o out.grs", 0, "", nullptr},
        {"--borders-once on a grid of 300 x 300 squares: each of its 180,600 edges once, chained",
         [] {
             // 301 lines of 300 edges in each of two directions make 180,600 edges. Each inner one
             // belongs to two squares and is in the source twice; only the outer border's edges
             // occur once.
             std::string features;
             for (int i = 0; i < 300; i++)
                 for (int j = 0; j < 300; j++) {
                     // Both corners of a shared edge are written from the same integers, so the
                     // neighbours' borders match exactly.
                     auto at = [](int x, int y) {
                         std::string point = "[";
                         point += std::to_string(x);
                         point += ',';
                         point += std::to_string(y);
                         return point + "]";
                     };
                     features += std::string(features.empty() ? "" : ",")
                                 + "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"Polygon\","
                                   "\"coordinates\":[["
                                 + at(i, j) + "," + at(i + 1, j) + "," + at(i + 1, j + 1) + "," + at(i, j + 1) + ","
                                 + at(i, j) + "]]}}";
                 }
             writeFile("grid.geojson", "{\"type\":\"FeatureCollection\",\"features\":[" + features + "]}");
         },
         "timeout 120 GRS import grid.geojson --borders-once -o out.grs", 0, "",
         [](const Outcome&) {
             // Element 4 is the number of polylines: 180,600 edges less one for each of the four
             // corners.
             std::vector<std::string> body = bodyOf(readWhole("out.grs"));
             ASSERT_GT(body.size(), 4u);
             // An edge a polyline, but at the four corners, where two
             // borders meet and two edges make one line.
             EXPECT_EQ(body[4], "180596");
         }},
        {"--simplify of a source spanning most of the doubles",
         [] { writeFile("l.geojson", lineGeoJson("[-1e308,-1e308],[1e308,1e308],[1e308,-1e308],[0,1e307]")); },
         "timeout 60 GRS import l.geojson --simplify 0.01 -o out.grs", 0, "", nullptr},
    });
}

// A source's name and the options go into the picture's header: escaped, so
// that no line break in them ends a comment line and starts the body.
TEST_F(Faults, NamesInTheHeaderHoldNoLineBreak)
{
    // After its first line this text is a complete picture of its own, with another extent and
    // another line. Put into the header unescaped, its star would end the header and its numbers
    // would be read as the body.
    const std::string injected = "inj\n*\n0 10 10 0\n1\n2 0 0 10 10\n";
    auto headerKept = [](const Outcome&) {
        std::string picture = readWhole("out.grs");
        // The first star alone on a line ends the header for a reader of the picture too, so an
        // injected one would cut the header short here.
        std::size_t end = picture.find("\n*\n");
        ASSERT_NE(end, std::string::npos);
        std::string header = picture.substr(0, end);
        EXPECT_NE(header.find("inj\\n*\\n0 10 10"), std::string::npos) << header;
        // Three characters past the line break is the start of the body. It must be the extent
        // import uses when none is given, 1 9 7 1, and not the injected 0 10 10 0.
        EXPECT_EQ(picture.substr(end + 3, 8), "1 9 7 1\n") << picture;
        // The drawing's one line, not the injected picture.
        Outcome check = shell("GRS check out.grs");
        EXPECT_NE(check.out.find("1 polyline, 2 points"), std::string::npos) << check.out;
    };
    runCases({
        {"an SVG source's name",
         [&] { writeFile(injected + ".svg", "<svg xmlns='http://www.w3.org/2000/svg' stroke='black' fill='none'><line x1='0' y1='0' x2='1' y2='1'/></svg>"); },
         "GRS import \"$(printf 'inj\\n*\\n0 10 10 0\\n1\\n2 0 0 10 10\\n.svg')\" -o out.grs", 0, "", headerKept},
        {"a GeoJSON source's name",
         [&] { writeFile(injected + ".geojson", lineGeoJson("[0,0],[1,1]")); },
         "GRS import \"$(printf 'inj\\n*\\n0 10 10 0\\n1\\n2 0 0 10 10\\n.geojson')\" -o out.grs", 0, "",
         headerKept},
        {"an option's value", [] { writeFile("l.geojson", lineGeoJson("[0,0],[1,1]")); },
         "GRS import l.geojson --where \"$(printf \"OGR_GEOMETRY = 'LINESTRING' OR OGR_GEOMETRY = 'inj\\n*\\n0 10 10 0\\n1\\n2 0 0 10 10\\n'\")\" "
         "-o out.grs",
         0, "", headerKept},
    });
}

// A Shapefile is a set of files: the old set's other files go with it, a
// link to one sends the whole set beside its target, and a process killed
// while the set is written leaves nothing of it.
TEST_F(Faults, ShapefileSetsAreReplacedWhole)
{
    // The old set has the companion files that other programs add to a Shapefile. Left in place
    // they would describe the old shapes: a stale projection or index beside a new set would
    // mislead whoever reads it.
    auto oldSet = [] {
        for (const char* extension : {"shp", "shx", "dbf", "prj", "cpg", "qix", "sbn", "sbx", "shp.xml"})
            writeFile(std::string("set.") + extension, "old\n");
        // Two neighbours that do not belong to the set: one shares its stem but has a foreign
        // extension, the other has a set's extension but a longer stem. Removal by a loose pattern
        // would take them too.
        writeFile("set.notes.txt", "mine\n");
        writeFile("settle.prj", "mine\n");
    };
    runCases({
        {"an old set's projection, code page and indexes go with it", oldSet, "GRS export pic.grs -o set.shp", 0,
         "",
         [](const Outcome&) {
             // The picture has no projection, so no new .prj takes the old one's place.
             EXPECT_EQ(namesHere(), (std::vector<std::string>{"pic.grs", "set.dbf", "set.notes.txt", "set.shp",
                                                               "set.shx", "settle.prj"}));
             EXPECT_NE(readWhole("set.shp"), "old\n");
         }},
        {"a failed export keeps the old set whole, its projection too",
         [&] {
             oldSet();
             // The old .shx has to go first, as a folder cannot be created where a file is.
             fs::remove("set.shx");
             fs::create_directory("set.shx");
         },
         "GRS export pic.grs -o set.shp", 1, "set.shx: is a folder",
         [](const Outcome&) {
             // The companions must still be there, so they may be removed only when the new set is
             // certain to go in.
             EXPECT_EQ(readWhole("set.prj"), "old\n");
             EXPECT_EQ(readWhole("set.shp"), "old\n");
             EXPECT_EQ(readWhole("set.qix"), "old\n");
         }},
        {"a link to a Shapefile: the whole set beside its target, named as it",
         [] {
             fs::create_directory("a");
             fs::create_directory("b");
             writeFile("b/real.shp", "old\n");
             writeFile("b/real.prj", "old\n");
             // A relative target is read from the folder the link is in, so it is ../b from a. The
             // new files must go to b under the name real, and a must hold only the link.
             fs::create_symlink("../b/real.shp", "a/link.shp");
         },
         "GRS export pic.grs -o a/link.shp", 0, "",
         [](const Outcome&) {
             EXPECT_EQ(namesHere("a"), std::vector<std::string>{"link.shp"});
             EXPECT_TRUE(isSymlink("a/link.shp"));
             EXPECT_EQ(namesHere("b"), (std::vector<std::string>{"real.dbf", "real.shp", "real.shx"}));
             EXPECT_NE(readWhole("b/real.shp"), "old\n");
         }},
        {"a dangling link to a Shapefile",
         [] {
             fs::create_directory("b");
             // The target does not exist yet, so resolving the link must not depend on finding a
             // file at its end.
             fs::create_symlink("b/new.shp", "link.shp");
         },
         "GRS export pic.grs -o link.shp", 0, "",
         [](const Outcome&) {
             EXPECT_EQ(namesHere("b"), (std::vector<std::string>{"new.dbf", "new.shp", "new.shx"}));
         }},
    });
}

// SIGKILL cannot be caught, so no handler gets to clean up. A folder without .grs- names can only
// mean that there was no such name in it at the moment of the kill.
TEST_F(Faults, KilledShapefileExportLeavesNoFiles)
{
    writeFile("big.grs", spiralPicture(200000));
    for (int delay : {50, 100, 150, 200, 300, 450, 600}) {
        SCOPED_TRACE("SIGKILL after " + std::to_string(delay) + " ms");
        shell("GRS export big.grs -o out.shp & sleep " + std::to_string(delay / 1000.0)
              + "; kill -KILL $! 2>/dev/null; wait");
        for (const std::string& name : namesHere())
            EXPECT_EQ(name.rfind(".grs-", 0), std::string::npos) << name;
        // out.* may be there if the export was done in time, and is removed so that the next round
        // starts without it. namesHere returns a finished list, so removing files does not disturb
        // the loop.
        for (const std::string& name : namesHere())
            if (name != "big.grs")
                fs::remove(name);
    }
}
