// grs render: its command line, the checks of the picture before it is
// drawn, and the PNG written whole. The drawing is scene.cpp's.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <getopt.h>

#include "command/command.h"
#include "command/options.h"
#include "command/whole_file.h"
#include "grs/layout.h"
#include "render/render.h"

static const char usage[] =
    "usage: grs render [--size N | --window [--hover X Y] [--click X Y] [--drag X1 Y1 X2 Y2]...]\n"
    "                  PICTURE -o OUT.png\n";

enum RenderOption { sizeOption = 1000, windowOption, hoverOption, clickOption, dragOption };

// The start window's size and its main view's, as the help says them.
static const std::string windowSize = std::to_string(grsStartWidth) + " x " + std::to_string(grsStartHeight);
static const std::string viewSize = std::to_string(grsStartViewWidth) + " x " + std::to_string(grsStartViewHeight);
static const std::string windowHelp = "the whole " + windowSize + " window of the viewer started in\n"
                                      "PICTURE's folder, its four thumbnails read from there";

static const CommandOption renderOptions[] = {
    {"output", 'o', 'o', "OUT", "the PNG to write, through a temporary file beside it;\n"
                           "\"-\" for standard output"},
    {"size", 0, sizeOption, "N", "the main view at its own proportions within N x N\n"
                              "pixels (a thumbnail): N * 3 / 4 wide, N high"},
    {"window", 0, windowOption, nullptr, windowHelp.c_str()},
    {"hover", 0, hoverOption, "X Y", "with --window: the pointer moved to (X, Y) with no\n"
                                  "button held (window pixels from the top left)"},
    {"click", 0, clickOption, "X Y", "with --window: moved to (X, Y), pressed and released"},
    {"drag", 0, dragOption, "X1 Y1 X2 Y2", "with --window: pressed at (X1, Y1) and moved to\n"
                                        "(X2, Y2) in 8 steps, the button still held"},
    {"help", 0, 'h', nullptr, "show this help and exit"},
};
constexpr int renderOptionCount = sizeof renderOptions / sizeof renderOptions[0];

static void help()
{
    std::fputs(usage, stdout);
    std::printf("\nDraws PICTURE as the viewer shows it, with the viewer's own drawing code\n"
                "on Mesa's software renderer, and writes it as a PNG. No X server is needed.\n"
                "By default the picture is drawn as the main view shows it after a click,\n"
                "%s pixels. A picture the viewer stops reading early is drawn as\n"
                "far as the viewer draws it, with a note of where it stops.\n\n"
                "Options:\n",
                viewSize.c_str());
    printOptionLines(renderOptions, renderOptionCount, 22);
    std::fputs("\nThe pointer actions run in the order given, as tools/screenshot.sh takes\n"
               "them; a hover or a click lies inside the window.\n\n"
               "Exit status: 0 written, 1 the picture cannot be read or draws no line, or\n"
               "OUT cannot be written, 2 a usage error.\n",
               stdout);
}

static int usageError(const std::string& problem)
{
    return usageError("render", usage, problem);
}

namespace {

constexpr int actionsMost = 64;

struct Request {
    const char* picture;
    const char* out;
    int size;      // the main view's height; its width is three quarters of it
    bool window;
    RenderAction actions[actionsMost];
    int actionCount;
};

}  // namespace

// The start window's main view.
constexpr int defaultSize = grsStartViewHeight;
// More than any renderer's surface, well within an int's pixel count.
constexpr int sizeMost = 16384;

static bool parseInt(const char* text, int least, int most, int* value)
{
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || n < least || n > most)
        return false;
    *value = int(n);
    return true;
}

// An action's numbers: the option's argument and the words after it.
static bool takeNumbers(int argc, char** argv, int count, int* numbers)
{
    if (!parseInt(optarg, INT_MIN, INT_MAX, &numbers[0]))
        return false;
    for (int i = 1; i < count; i++) {
        if (optind >= argc || !parseInt(argv[optind], INT_MIN, INT_MAX, &numbers[i]))
            return false;
        optind++;
    }
    return true;
}

static bool insideWindow(int x, int y)
{
    return x >= 0 && x < grsStartWidth && y >= 0 && y < grsStartHeight;
}

// -1 when the request is read; else the exit status.
static int readRequest(int argc, char** argv, Request* request)
{
    const std::vector<option> options = longOptionsOf(renderOptions, renderOptionCount);
    *request = {};
    request->size = defaultSize;
    bool sized = false;
    opterr = 0;
    optind = 1;
    char problem[200];
    // "-" keeps the words in order: the pointer actions take several numbers
    // each, read from the words after the option, and may be negative.
    // ":" tells a missing value from an unknown option.
    int index = 0;
    for (int c; (c = getopt_long(argc, argv, "-:o:h", options.data(), &index)) != -1;) {
        switch (c) {
        case 1:
            if (request->picture != nullptr)
                return usageError("one picture at a time");
            request->picture = optarg;
            break;
        case 'o':
            request->out = optarg;
            break;
        case 'h':
            help();
            return exitClean;
        case sizeOption:
            if (!parseInt(optarg, 1, sizeMost, &request->size)) {
                std::snprintf(problem, sizeof problem, "--size takes a whole number of pixels from 1 to %d",
                              sizeMost);
                return usageError(problem);
            }
            sized = true;
            break;
        case windowOption:
            request->window = true;
            break;
        case hoverOption:
        case clickOption:
        case dragOption: {
            if (request->actionCount == actionsMost)
                return usageError("too many pointer actions");
            RenderAction* action = &request->actions[request->actionCount++];
            action->kind = c == hoverOption ? RenderAction::hover : c == clickOption ? RenderAction::click : RenderAction::drag;
            int numbers[4] = {};
            int count = action->kind == RenderAction::drag ? 4 : 2;
            if (!takeNumbers(argc, argv, count, numbers)) {
                std::snprintf(problem, sizeof problem, "--%s takes %s, whole numbers of window pixels",
                              options[index].name, count == 4 ? "X1 Y1 X2 Y2" : "X Y");
                return usageError(problem);
            }
            *action = {action->kind, numbers[0], numbers[1], numbers[2], numbers[3]};
            // The viewer hears of no move outside its window but a drag's.
            if (!insideWindow(action->x, action->y))
                return usageError("a hover, a click or the start of a drag must lie inside the " + windowSize
                                  + " window");
            break;
        }
        default:
            return usageError(optionProblem(c, argv, renderOptions, renderOptionCount));
        }
    }
    if (request->picture == nullptr)
        return usageError("no picture file given");
    if (request->out == nullptr)
        return usageError("no -o OUT.png given");
    std::string nameProblem = outputNameProblem(request->out, "render", "png");
    if (!nameProblem.empty())
        return usageError(nameProblem);
    if (std::strcmp(request->picture, "-") == 0)
        return usageError("the picture is read by name, as the viewer reads it; standard input cannot be");
    if (sized && request->window)
        return usageError("--size and --window draw different things: give one");
    if (request->actionCount > 0 && !request->window)
        return usageError("--hover, --click and --drag act on the window: add --window");
    return -1;
}

int renderCommand(int argc, char** argv)
{
    Request request;
    int status = readRequest(argc, argv, &request);
    if (status >= 0)
        return status;

    // The picture as the viewer reads it: whether it opens, draws a line at
    // all, and where the reading stops.
    ReadStop stop = {};
    GrsExamination examination = {};
    if (!examineFile(request.picture, keepError, &stop, false, &examination, nullptr))
        return exitFailure;
    // The name shown escaped, as in every command's messages.
    const std::string picture = visibleText(request.picture);
    if (examination.largestPoints < 2) {
        std::fprintf(stderr, "grs render: %s: the viewer draws no line of it", picture.c_str());
        if (stop.stopped)
            std::fprintf(stderr, "; %s:%llu:%llu: %s [%s]", picture.c_str(), llu(stop.error.line),
                         llu(stop.error.column), stop.error.message, stop.error.code);
        std::fputs("\n", stderr);
        return exitFailure;
    }

    // The main view's proportions, rounded to the nearest pixel.
    int width = request.window ? grsStartWidth
                               : (request.size * grsStartViewWidth + grsStartViewHeight / 2) / grsStartViewHeight;
    int height = request.window ? grsStartHeight : request.size;
    RenderScene scene = {request.picture, request.window, width, height, request.actions, request.actionCount};
    std::vector<unsigned char> rgb;
    std::string error;
    if (!drawScene(scene, &rgb, &error)) {
        std::fprintf(stderr, "grs render: %s\n", error.c_str());
        return exitFailure;
    }
    std::string png;
    if (!encodePng(rgb, width, height, &png, &error) || !writeWhole(request.out, png, &error)) {
        std::fprintf(stderr, "grs render: %s\n", error.c_str());
        return exitFailure;
    }
    if (stop.stopped)
        std::fprintf(stderr, "%s:%llu:%llu: note: drawn as far as the viewer draws it: %s [%s]\n",
                     picture.c_str(), llu(stop.error.line), llu(stop.error.column), stop.error.message,
                     stop.error.code);
    return exitClean;
}
