// grs info: what each picture holds, at a glance, as the viewer reads it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

#include <getopt.h>

#include "cli/cli.h"
#include "command/command.h"
#include "command/map_header.h"
#include "command/options.h"
#include "grs/layout.h"

static const char usage[] = "usage: grs info [--json] FILE...\n";

// The main view's proportions in lowest terms, as they are said: 3 : 4.
constexpr int viewRatioDivisor = std::gcd(grsStartViewWidth, grsStartViewHeight);
constexpr int viewWide = grsStartViewWidth / viewRatioDivisor;
constexpr int viewHigh = grsStartViewHeight / viewRatioDivisor;

// A std::string because the view's and window's numbers are worked into the text. It is built once
// at start-up, and infoCommand passes on its c_str().
static const std::string about =
    "Shows what each picture file (\"-\" for standard input) holds: its\n"
    "header lines, extent and aspect against the main view's " + std::to_string(viewWide) + " : "
    + std::to_string(viewHigh) + ", polylines,\n"
    "points, the bounding box of its vertices, its size, and how many vertices\n"
    "can be picked in the " + std::to_string(grsStartWidth) + " x " + std::to_string(grsStartHeight)
    + " start window. A file the viewer stops\n"
    "reading early is shown as far as the viewer reads it, and where it stops.\n";

static const char exitStatus[] = "Exit status: 0 all files read, 2 a file could not be read or a usage error.\n";

// infoCommand reads given[0] as --json, so that row has to stay first.
static const CommandOption infoOptions[] = {
    {"json", 0, 1, nullptr, "write one JSON document instead"},
    {"help", 0, 'h', nullptr, "show this help and exit"},
};
constexpr int infoOptionCount = sizeof infoOptions / sizeof infoOptions[0];

constexpr double viewAspect = grsStartViewAspect;


// The absolute value allows for an extent whose left is greater than its right. Subtracting as
// double keeps the difference finite where float would overflow: from -3e38 to 3e38 is 6e38,
// beyond the float range.
static double width(const GrsExtent& e)
{
    return std::fabs(static_cast<double>(e.right) - e.left);
}

// As width does, so top 0 with bottom 10 gives 10, the same as top 10 with bottom 0.
static double height(const GrsExtent& e)
{
    return std::fabs(static_cast<double>(e.top) - e.bottom);
}

// The four sides of an extent, each after its own text, in the order given.
struct ExtentLayout {
    // Indexed by side, not by place in the output: a text moves with its side when the order
    // changes.
    const char* before[4]; // before left, top, right, bottom
    int order[4];          // which side comes first, second, ...
    const char* after;
};

static const ExtentLayout extentText = {{"left ", ", top ", ", right ", ", bottom "}, {0, 1, 2, 3}, ""};
// The order 0, 2, 3, 1 is left, right, bottom, top, so left 0, top 5, right 10, bottom 1 comes out
// as "x from 0 to 10, y from 1 to 5".
static const ExtentLayout boundsText = {{"x from ", " to ", " to ", ", y from "}, {0, 2, 3, 1}, ""};
// The opening brace belongs to the text before left, so left has to stay first in the order.
static const ExtentLayout extentJson = {{"{\"left\": ", ", \"top\": ", ", \"right\": ", ", \"bottom\": "},
                                        {0, 1, 2, 3}, "}"};

static void printExtent(const GrsExtent& e, const ExtentLayout& layout)
{
    // Must keep the order of ExtentLayout's before, since one index picks both the text and the
    // value.
    const float sides[4] = {e.left, e.top, e.right, e.bottom};
    for (int side : layout.order) {
        std::fputs(layout.before[side], stdout);
        jsonFloat(stdout, sides[side]);
    }
    std::fputs(layout.after, stdout);
}

// Each line depends on how far the reading got, so a file that stops early simply lacks the later
// ones, and the last line says where it stopped.
static void infoText(const char* name, const GrsExamination& r, const ReadStop& stop, const MapLines& map)
{
    std::printf("%s\n  header     %llu line%s, the longest %llu characters%s\n", name, llu(r.headerLines),
                r.headerLines == 1 ? "" : "s", llu(r.longestHeaderLine), r.headerEnded ? "" : ", never closed");
    // The wording passes through visibleText, as the file name does, before it reaches the
    // terminal.
    if (map.present && map.damaged)
        std::printf("  map        damaged (%s), so exported in picture units\n", visibleText(map.problem).c_str());
    else if (map.present)
        std::printf("  map        %s\n", visibleText(mapLinesText(map)).c_str());
    if (r.extentRead) {
        const GrsExtent& e = r.extent;
        std::fputs("  extent     ", stdout);
        printExtent(e, extentText);
        double aspect = width(e) / height(e);
        std::printf("\n  aspect     %.4g (width / height); the main view's is %.4g (%d : %d)", aspect, viewAspect,
                    viewWide, viewHigh);
        // How much wider or narrower x is drawn than y when the extent fills the view. With a view
        // aspect of 0.75, an extent twice as wide as high has aspect 2 and gives 0.375.
        double stretch = viewAspect / aspect;
        // Tested before the stretch is used: with no width the aspect is 0 and the stretch
        // infinite, and with no height the division above is by zero. After that, anything within
        // half a percent of 1 counts as undistorted; 1.004 would print as 1 in three digits
        // anyway.
        if (e.left == e.right || e.top == e.bottom)
            std::fputs(", so the viewer draws it as if the extent were -1 1 1 -1\n", stdout);
        else if (std::fabs(stretch - 1) < 0.005)
            std::fputs(", so it is drawn undistorted\n", stdout);
        else
            std::printf(", so x is drawn at %.3g times the scale of y\n", stretch);
    }
    // The two numbers differ when the reading ends before the announced count is reached.
    if (r.countRead)
        std::printf("  polylines  %llu (the file announces %d)\n", llu(r.polylines), r.polylineCount);
    // Zero means there is no largest polyline to name, and the whole line is dropped.
    if (r.largestPolyline > 0)
        std::printf("  points     %llu, the most in polyline %llu (%llu)\n", llu(r.points), llu(r.largestPolyline),
                    llu(r.largestPoints));
    // Without a vertex there is no bounding box to show, nor anything to pick.
    if (r.points > 0) {
        std::fputs("  vertices   ", stdout);
        printExtent(r.bounds, boundsText);
        std::printf("\n  pickable   %llu of %llu vertices in the %d x %d start window\n", llu(r.pickable),
                    llu(r.points), grsStartWidth, grsStartHeight);
    }
    std::printf("  size       %llu bytes\n", llu(r.bytes));
    if (stop.stopped)
        std::printf("  stops at   line %llu, column %llu: %s\n", llu(stop.error.line), llu(stop.error.column),
                    stop.error.message);
}

// The map lines, when the header has any: what they say, or why they say
// nothing.
static void mapJson(const MapLines& map)
{
    // The key is then left out altogether, not written as null.
    if (!map.present)
        return;
    // Starts with a comma because infoJson calls this inside the header object, after its other
    // members and before its closing brace.
    std::fputs(", \"map\": {", stdout);
    // A reader of the JSON can tell the two forms apart by the key "damaged"; the other keys do
    // not appear beside it.
    if (map.damaged) {
        std::fputs("\"damaged\": ", stdout);
        jsonString(stdout, map.problem.c_str());
    } else {
        std::fputs("\"srs\": ", stdout);
        // An empty srs becomes null, so it is not mistaken for a name.
        if (map.srs.empty())
            std::fputs("null", stdout);
        else
            jsonString(stdout, map.srs.c_str());
        const char* names[] = {"a", "b", "c", "d"};
        const double values[] = {map.a, map.b, map.c, map.d};
        for (int i = 0; i < 4; i++) {
            std::printf(", \"%s\": ", names[i]);
            jsonDouble(stdout, values[i]);
        }
    }
    std::fputs("}", stdout);
}

// Continues the object that infoCommand opened with the file's name, hence the leading comma, and
// closes it at the end. Apart from the map, every key is written for every file, with null for
// what was not read, so a program can rely on their presence.
static void infoJson(const GrsExamination& r, const ReadStop& stop, const MapLines& map)
{
    std::printf(",\n    \"header\": {\"lines\": %llu, \"longest\": %llu, \"closed\": %s",
                llu(r.headerLines), llu(r.longestHeaderLine), r.headerEnded ? "true" : "false");
    mapJson(map);
    std::fputs("},\n    \"extent\": ", stdout);
    if (r.extentRead) {
        printExtent(r.extent, extentJson);
        std::fputs(",\n    \"aspect\": ", stdout);
        jsonDouble(stdout, width(r.extent) / height(r.extent));
    } else {
        std::fputs("null,\n    \"aspect\": null", stdout);
    }
    std::fputs(", \"viewAspect\": ", stdout);
    jsonDouble(stdout, viewAspect);
    std::fputs(",\n    \"polylineCount\": ", stdout);
    // Null tells a count that was never read from one that was read as 0.
    if (r.countRead)
        std::printf("%d", r.polylineCount);
    else
        std::fputs("null", stdout);
    std::printf(", \"polylines\": %llu, \"points\": %llu,\n    \"largestPolyline\": ", llu(r.polylines), llu(r.points));
    if (r.largestPolyline > 0)
        std::printf("{\"number\": %llu, \"points\": %llu}", llu(r.largestPolyline), llu(r.largestPoints));
    else
        std::fputs("null", stdout);
    std::fputs(",\n    \"bounds\": ", stdout);
    if (r.points > 0)
        printExtent(r.bounds, extentJson);
    else
        std::fputs("null", stdout);
    std::printf(",\n    \"pickable\": %llu, \"bytes\": %llu,\n    \"stops\": ", llu(r.pickable), llu(r.bytes));
    if (stop.stopped) {
        // The code is written between quotes unescaped, the message through jsonString, as grs
        // check does with its diagnostics.
        std::printf("{\"line\": %llu, \"column\": %llu, \"code\": \"%s\", \"message\": ", llu(stop.error.line),
                    llu(stop.error.column), stop.error.code);
        jsonString(stdout, stop.error.message);
        std::fputs("}", stdout);
    } else {
        std::fputs("null", stdout);
    }
    std::fputs("}", stdout);
}

int infoCommand(int argc, char** argv)
{
    bool given[infoOptionCount] = {};
    int status = readSwitchesThenFiles(argc, argv, "info", {usage, about.c_str(), exitStatus}, infoOptions,
                                       infoOptionCount, given);
    // Zero or more is a final exit status, so nothing has been written to the JSON document yet
    // when the command ends here.
    if (status >= 0)
        return status;
    bool json = given[0];

    bool trouble = false;
    if (json)
        std::fputs("{\"files\": [", stdout);
    for (int i = optind; i < argc; i++) {
        const char* name = shownName(argv[i]);
        if (json) {
            // Comparing with optind is enough to place the commas, because every file writes an
            // object, an unreadable one included.
            std::printf("%s\n  {\"file\": ", i == optind ? "" : ",");
            jsonString(stdout, name);
        }
        // Sends out what is written so far before a reading that may take long or wait on standard
        // input.
        std::fflush(stdout);
        // Cleared for each file, so that one file's stop is not reported for the next. It is the
        // context handed to keepError.
        ReadStop stop = {};
        GrsExamination result;
        // Only the JSON form mentions the file on standard output, closing its object here; the
        // text form prints nothing there and goes on to the next.
        if (!examineFile(argv[i], keepError, &stop, true, &result, nullptr)) {
            trouble = true;
            if (json)
                std::fputs(", \"unreadable\": true}", stdout);
            continue;
        }
        MapLines map = readMapLines(pictureHeader(argv[i]));
        // infoJson needs no name, since the loop has already written it; the text form gets it
        // escaped.
        if (json)
            infoJson(result, stop, map);
        else
            infoText(visibleText(name).c_str(), result, stop, map);
    }
    if (json)
        std::fputs("\n]}\n", stdout);
    // A file the viewer stops reading early still counts as read: its errors appear in the output
    // but do not change the status, unlike in grs check.
    return trouble ? exitTrouble : exitClean;
}
