// grs view: starts the viewer, unchanged, in a private folder whose four
// picture names stand for the files given. A GRS picture is linked there, so
// the viewer reads it again on every redraw as it reads its own; a drawing or
// a map is imported there by grs import, and again whenever it changes; a
// slot with no file shows its bundled picture. The viewer's output, input and
// exit status are the command's own; the folder goes when the viewer ends.
#include "cli/view.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include "cli/view_files.h"
#include "command/command.h"
#include "command/slots.h"
#include "grs/layout.h"

static const char usage[] = "usage: grs view [TOOLKIT-OPTION...] [--] [FILE...]\n";

static void help()
{
    std::fputs(usage, stdout);
    std::printf("\nStarts the Vantrel viewer on up to %d files, which take the column's slots\n"
                "from the top: GRS pictures as they are, and the drawings and maps that\n"
                "grs import reads (SVG, GeoJSON, Shapefile, DXF, KML, GPX, ...) imported\n"
                "with its defaults. A picture is read again on every redraw and a drawing\n"
                "imported again whenever it changes, so an edit shows at the next pointer\n"
                "move. A slot left over shows its bundled picture.\n"
                "\nOptions:\n"
                "  --help     show this help and exit\n"
                "  --         take every argument after it as a file\n"
                "\nThe toolkit's options go to the viewer: -display DISPLAY, -geometry GEOMETRY,\n"
                "-sync, -gldebug, -direct, -indirect, -iconic. See vantrel(1).\n"
                "\nExit status: the viewer's; 1 no X display, 2 a usage error.\n",
                pictureCount);
}

static int usageError(const std::string& problem)
{
    return usageError("view", usage, problem);
}

namespace {

// The options freeglut's glutInit takes out of a command line.
struct ToolkitOption {
    const char* name;
    bool takesValue;
};

const ToolkitOption toolkitOptions[] = {
    {"-display", true}, {"-geometry", true}, {"-direct", false}, {"-indirect", false},
    {"-iconic", false}, {"-gldebug", false}, {"-sync", false},
};

struct Request {
    std::vector<char*> toolkit; // the viewer's arguments
    std::vector<const char*> files;
    const char* display;        // -display's value, or null
};

}  // namespace

static const ToolkitOption* toolkitOption(const char* argument)
{
    for (const ToolkitOption& option : toolkitOptions)
        if (std::strcmp(argument, option.name) == 0)
            return &option;
    return nullptr;
}

// -1 when the request is read; else the exit status. Options and files may
// mix, as the toolkit takes its options from anywhere; "--" ends the options
// wherever it stands.
static int readRequest(int argc, char** argv, Request* request)
{
    *request = {};
    bool optionsEnded = false;
    for (int i = 1; i < argc; i++) {
        char* argument = argv[i];
        if (!optionsEnded && argument[0] == '-' && argument[1] != '\0') {
            if (std::strcmp(argument, "--") == 0) {
                optionsEnded = true;
                continue;
            }
            if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
                help();
                return exitClean;
            }
            const ToolkitOption* option = toolkitOption(argument);
            if (option == nullptr)
                return usageError(std::string("unknown option '") + argument + "'");
            request->toolkit.push_back(argument);
            if (!option->takesValue)
                continue;
            if (i + 1 >= argc)
                return usageError(std::string("'") + argument + "' needs a value");
            request->toolkit.push_back(argv[++i]);
            if (std::strcmp(argument, "-display") == 0)
                request->display = argv[i];
            continue;
        }
        if (std::strcmp(argument, "-") == 0)
            return usageError("standard input cannot be shown: the viewer reads its pictures again on every redraw");
        request->files.push_back(argument);
    }
    if (request->files.size() > size_t(pictureCount))
        return usageError(std::to_string(request->files.size()) + " files given; the column shows at most "
                          + std::to_string(pictureCount));
    return -1;
}

static const char* connectionProblem(int code)
{
    switch (code) {
    case XCB_CONN_ERROR: return "no X server accepts a connection there";
    case XCB_CONN_CLOSED_PARSE_ERR: return "not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the server has no such screen";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
    default: return "the connection failed";
    }
}

// Whether the viewer will find its display, tried as the toolkit tries it:
// -display's name, else $DISPLAY. Said on standard error when not.
static bool displayOpens(const Request& request)
{
    const char* name = request.display != nullptr ? request.display : std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        std::fputs("grs view: no X display: DISPLAY is not set and no -display is given\n", stderr);
        return false;
    }
    xcb_connection_t* connection = xcb_connect(name, nullptr);
    int code = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (code == 0)
        return true;
    std::fprintf(stderr, "grs view: cannot open the X display '%s': %s\n", visibleText(name).c_str(),
                 connectionProblem(code));
    return false;
}

static bool startViewer(ViewRun* run, const std::string& viewer, const Request& request)
{
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>("vantrel"));
    arguments.insert(arguments.end(), request.toolkit.begin(), request.toolkit.end());
    arguments.push_back(nullptr);
    // Its standard descriptors are the command's.
    posix_spawn_file_actions_t actions;
    int failed = posix_spawn_file_actions_init(&actions);
    if (failed == 0) {
        if ((failed = posix_spawn_file_actions_addchdir_np(&actions, run->folder.c_str())) == 0)
            failed = spawnProgram(&run->viewer, viewer.c_str(), &actions, arguments.data());
        else
            posix_spawn_file_actions_destroy(&actions);
    }
    if (failed != 0) {
        std::fprintf(stderr, "grs view: cannot run the viewer %s: %s\n", visibleText(viewer).c_str(),
                     std::strerror(failed));
        return false;
    }
    return true;
}

// Waits for the viewer to end, passing on the signals that would end the
// command, and importing again what changes meanwhile. The viewer's wait
// status, or -1.
static int awaitViewer(ViewRun* run)
{
    for (;;) {
        pollfd ready[2] = {{run->signals, POLLIN, 0}, {run->changes, POLLIN, 0}};
        if (poll(ready, run->changes >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "grs view: poll: %s\n", std::strerror(errno));
            return -1;
        }
        if (run->changes >= 0 && (ready[1].revents & POLLIN))
            importChanges(run);
        if (!(ready[0].revents & POLLIN))
            continue;
        signalfd_siginfo caught;
        ssize_t got = read(run->signals, &caught, sizeof caught);
        if (got != ssize_t(sizeof caught)) {
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            std::fprintf(stderr, "grs view: reading a signal: %s\n", got < 0 ? std::strerror(errno) : "short read");
            return -1;
        }
        // A viewer that has just ended is not there to be told.
        if (caught.ssi_signo != SIGCHLD) {
            if (kill(run->viewer, int(caught.ssi_signo)) != 0 && errno != ESRCH)
                std::fprintf(stderr, "grs view: cannot pass the signal on to the viewer: %s\n", std::strerror(errno));
            continue;
        }
        int status = 0;
        pid_t ended = waitpid(run->viewer, &status, WNOHANG);
        if (ended == run->viewer)
            return status;
        if (ended < 0 && errno != EINTR) {
            std::fprintf(stderr, "grs view: waitpid: %s\n", std::strerror(errno));
            return -1;
        }
    }
}

// A signal to pass on that came before the viewer was started: the command
// ends by it without starting one. 0 when none is pending.
static int pendingEnd(int signals)
{
    pollfd ready = {signals, POLLIN, 0};
    while (poll(&ready, 1, 0) > 0) {
        signalfd_siginfo caught;
        if (read(signals, &caught, sizeof caught) != ssize_t(sizeof caught))
            return 0;
        if (caught.ssi_signo != SIGCHLD)
            return int(caught.ssi_signo);
    }
    return 0;
}

// The command's end once the folder is gone: the viewer's exit status, or
// the signal that ended the viewer (or the command before it started),
// raised on the command itself.
static int endAs(int waitStatus, int signal, const sigset_t& blocked)
{
    if (signal == 0 && waitStatus == -1)
        return exitTrouble;
    if (signal == 0 && WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (signal == 0)
        signal = WTERMSIG(waitStatus);
    // Should the signal not end the command, it exits as a shell reports
    // such an end.
    std::fflush(nullptr);
    if (std::signal(signal, SIG_DFL) != SIG_ERR && sigprocmask(SIG_UNBLOCK, &blocked, nullptr) == 0)
        raise(signal);
    return 128 + signal;
}

int viewCommand(int argc, char** argv)
{
    Request request;
    if (int status = readRequest(argc, argv, &request); status >= 0)
        return status;
    ViewRun run = {};
    run.changes = -1;
    run.viewer = -1;
    std::string why;
    if (!programFolder(&run.self, &why)) {
        std::fprintf(stderr, "grs view: %s\n", why.c_str());
        return exitTrouble;
    }
    std::string viewer = inBuildTree(run.self) ? GRS_BUILD_VIEWER : run.self + "/vantrel";
    if (access(viewer.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "grs view: cannot run the viewer %s: %s\n", visibleText(viewer).c_str(),
                     std::strerror(errno));
        return exitTrouble;
    }
    if (!displayOpens(request))
        return exitFailure;

    // From here on the signals come through a descriptor, read when the loop
    // is ready for them, so that none can leave the folder behind.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : viewSignals)
        sigaddset(&blocked, signal);
    if (sigprocmask(SIG_BLOCK, &blocked, nullptr) != 0
        || (run.signals = signalfd(-1, &blocked, SFD_CLOEXEC | SFD_NONBLOCK)) < 0) {
        std::fprintf(stderr, "grs view: cannot take signals: %s\n", std::strerror(errno));
        return exitTrouble;
    }
    if (!makeSlotFolder(&run.folder, &why)) {
        std::fprintf(stderr, "grs view: %s\n", why.c_str());
        return exitTrouble;
    }

    int status = -1;
    int signal = 0;
    if (fillSlots(&run, request.files)) {
        signal = pendingEnd(run.signals);
        if (signal == 0 && startViewer(&run, viewer, request)) {
            status = awaitViewer(&run);
            // The wait failed: the viewer goes before its folder does.
            if (status == -1 && kill(run.viewer, SIGTERM) == 0)
                awaitChild(run.viewer);
        }
    }
    if (run.changes >= 0)
        close(run.changes);
    close(run.signals);
    if (!removeSlotFolder(run.folder, &why))
        std::fprintf(stderr, "grs view: %s\n", why.c_str());
    return endAs(status, signal, blocked);
}
