// grs render: its command line, the checks of the picture before it is
// drawn, and the PNG written whole. The drawing is scene.cpp's.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <getopt.h>
#include <unistd.h>

#include "command/command.h"
#include "command/options.h"
#include "command/slots.h"
#include "command/whole_file.h"
#include "grs/layout.h"
#include "render/render.h"

static const char usage[] =
    "usage: grs render [--size N | --window [--hover X Y] [--click X Y] [--drag X1 Y1 X2 Y2]...]\n"
    "                  PICTURE -o OUT.png\n";

enum RenderOption { sizeOption = 1000, windowOption, hoverOption, clickOption, dragOption, timeLimitOption };

// The start window's size and its main view's, as the help says them.
static const std::string windowSize = std::to_string(grsStartWidth) + " x " + std::to_string(grsStartHeight);
static const std::string viewSize = std::to_string(grsStartViewWidth) + " x " + std::to_string(grsStartViewHeight);
static const std::string windowHelp = "the whole " + windowSize + " window of grs view PICTURE: PICTURE\n"
                                      "in the first slot, the bundled pictures in the others";

static const CommandOption renderOptions[] = {
    {"output", 'o', 'o', "OUT", "the PNG to write, through a temporary file beside it;\n"
                           "\"-\" for standard output"},
    {"size", 0, sizeOption, "N", "the main view at its own proportions within N x N\n"
                              "pixels (a thumbnail): N * 3 / 4 wide, N high"},
    {"time-limit", 0, timeLimitOption, "S", "stop with exit 1, writing nothing, when the drawing\n"
                                         "would take more than S seconds (default: 3 with\n"
                                         "--size, a thumbnail's budget; 0: no limit)"},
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
               "Exit status: 0 written, 1 the picture cannot be read or draws no line, its\n"
               "drawing would pass the time limit, or OUT cannot be written, 2 a usage error.\n",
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
    double seconds;  // the most the drawing may take; 0: no limit
};

}  // namespace

// The start window's main view.
constexpr int defaultSize = grsStartViewHeight;
// More than any renderer's surface, well within an int's pixel count.
constexpr int sizeMost = 16384;
// What a file manager waits for a thumbnail, at most: a few seconds.
constexpr double thumbnailSeconds = 3;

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
    bool limited = false;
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
        case timeLimitOption: {
            char* end = nullptr;
            double seconds = std::strtod(optarg, &end);
            if (end == optarg || *end != '\0' || !(seconds >= 0) || seconds > 1e6)
                return usageError("--time-limit takes a number of seconds from 0 (no limit) to 1000000");
            request->seconds = seconds;
            limited = true;
            break;
        }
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
    if (limited && request->window)
        return usageError("--time-limit bounds the drawing of the main view; the window is drawn whole");
    if (sized && !limited)
        request->seconds = thumbnailSeconds;
    return -1;
}

// An allocation that fails, here or in the renderer's libraries, ends the
// command with a message and exit 1, the old OUT kept: thumbnailers are
// often run under a memory limit.
static void outOfMemory()
{
    static const char message[] = "grs render: out of memory; nothing written\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    _exit(exitFailure);
}

int renderCommand(int argc, char** argv)
{
    std::set_new_handler(outOfMemory);
    Request request;
    int status = readRequest(argc, argv, &request);
    if (status >= 0)
        return status;

    // OUT judged before any drawing: never a picture it reads (the picture,
    // and with --window the bundled pictures of the other slots), under any
    // name, nor a folder or a socket.
    std::string error;
    std::vector<std::string> read = {request.picture};
    std::string self;
    if (request.window && programFolder(&self, &error))
        for (int slot = 1; slot < pictureCount; slot++)
            read.push_back(bundledPictures(self) + "/" + pictureFiles[slot]);
    error.clear();
    for (const std::string& name : read) {
        protectSource(name);
        if (!checkOutput(request.out, true, &error)) {
            std::fprintf(stderr, "grs render: %s\n", visibleText(error).c_str());
            return exitFailure;
        }
    }

    // The main view's proportions, rounded to the nearest pixel.
    int width = request.window ? grsStartWidth
                               : (request.size * grsStartViewWidth + grsStartViewHeight / 2) / grsStartViewHeight;
    int height = request.window ? grsStartHeight : request.size;
    RenderScene scene = {request.picture, request.window, width, height, request.actions, request.actionCount};

    // The picture as the viewer reads it: whether it opens, draws a line at
    // all, and where the reading stops. The main view is drawn in that
    // reading, the checker's reading is needed only for the place and the
    // reason of a stop; the window is drawn by the viewer's own display pass
    // after the checker's reading. The name is shown escaped, as in every
    // command's messages.
    const std::string picture = visibleText(request.picture);
    ReadStop stop = {};
    GrsExamination examination = {};
    std::vector<unsigned char> rgb;
    bool drawn = false;
    if (request.window) {
        if (!examineFile(request.picture, keepError, &stop, false, &examination, nullptr))
            return exitFailure;
    } else {
        const char* why = "";
        int descriptor = openFileToRead(request.picture, &why);
        if (descriptor < 0) {
            std::fprintf(stderr, "grs: %s: %s\n", picture.c_str(), why);
            return exitFailure;
        }
        ViewReading reading = {};
        drawn = drawViewReading(scene, descriptor, request.seconds, &reading, &rgb, &error);
        close(descriptor);
        if (!drawn) {
            std::fprintf(stderr, "grs render: %s\n", visibleText(error).c_str());
            return exitFailure;
        }
        if (reading.late) {
            std::fprintf(stderr,
                         "grs render: %s: not drawn within %g s, the most a render may take "
                         "(--time-limit); nothing written\n",
                         picture.c_str(), request.seconds);
            return exitFailure;
        }
        examination.largestPoints = reading.largestPoints;
        if (reading.stopped && !examineFile(request.picture, keepError, &stop, false, &examination, nullptr))
            return exitFailure;
    }
    if (examination.largestPoints < 2) {
        std::fprintf(stderr, "grs render: %s: the viewer draws no line of it", picture.c_str());
        if (stop.stopped)
            std::fprintf(stderr, "; %s:%llu:%llu: %s [%s]", picture.c_str(), llu(stop.error.line),
                         llu(stop.error.column), stop.error.message, stop.error.code);
        std::fputs("\n", stderr);
        return exitFailure;
    }

    if (!drawn) {
        // The window is drawn in a folder filled as grs view fills it; the
        // signals that would end the command wait until it is gone again.
        std::string folder, first;
        sigset_t ending, before;
        sigemptyset(&ending);
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&ending, signal);
        if (sigprocmask(SIG_BLOCK, &ending, &before) != 0
            || !makeWindowFolder(request.picture, &folder, &error)) {
            std::fprintf(stderr, "grs render: %s\n",
                         error.empty() ? std::strerror(errno) : visibleText(error).c_str());
            return exitFailure;
        }
        first = folder + "/" + pictureFiles[0];
        scene.picture = first.c_str();
        drawn = drawScene(scene, &rgb, &error);
        std::string why;
        if (!removeSlotFolder(folder, &why))
            std::fprintf(stderr, "grs render: %s\n", visibleText(why).c_str());
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (!drawn) {
            std::fprintf(stderr, "grs render: %s\n", visibleText(error).c_str());
            return exitFailure;
        }
    }
    std::string png;
    if (!encodePng(rgb, width, height, &png, &error) || !writeWhole(request.out, png, &error)) {
        std::fprintf(stderr, "grs render: %s\n", visibleText(error).c_str());
        return exitFailure;
    }
    if (stop.stopped)
        std::fprintf(stderr, "%s:%llu:%llu: note: drawn as far as the viewer draws it: %s [%s]\n",
                     picture.c_str(), llu(stop.error.line), llu(stop.error.column), stop.error.message,
                     stop.error.code);
    return exitClean;
}
