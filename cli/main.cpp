// grs: checks GRS pictures, converts drawings and maps to and from GRS, and
// renders pictures as PNGs.
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "cli/view.h"
#include "command/command.h"

namespace {

// The run function gets the arguments with the program name dropped, so argv[0] is the command's
// own name, and its result becomes grs's exit status.
struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

}  // namespace

// Import and export share one function, which can tell them apart only by argv[0]. The order here
// is the order in the help; usageLine repeats the names by hand, so a new command must be added
// there too.
static const Subcommand subcommands[] = {
    {"check", checkCommand, "say what the viewer will do with pictures, and why"},
    {"info", infoCommand, "show what pictures hold, at a glance"},
    {"import", startConverter, "convert a drawing or a map to a picture"},
    {"export", startConverter, "convert a picture to a drawing or a map"},
    {"render", startRenderer, "draw a picture as the viewer shows it, into a PNG"},
    {"view", viewCommand, "show pictures, drawings and maps in the viewer"},
};

static const char usageLine[] = "usage: grs {check|info|import|export|render|view} [options] FILE...\n";

static void help()
{
    std::fputs(usageLine, stdout);
    std::fputs("\nChecks GRS pictures as the Vantrel viewer reads them, converts drawings\n"
               "and maps to and from GRS, draws pictures as PNGs as the viewer shows\n"
               "them, and starts the viewer on pictures, drawings and maps of one's own.\n"
               "\nCommands:\n", stdout);
    // Names are padded to eight columns; a longer one would push its summary out of line.
    for (const Subcommand& sub : subcommands)
        std::printf("  %-8s %s\n", sub.name, sub.summary);
    std::fputs("\nOptions:\n"
               "  --help     show this help and exit\n"
               "  --version  show the version and exit\n"
               "\nRun 'grs COMMAND --help' for a command's own options.\n", stdout);
}

static int run(int argc, char** argv)
{
    // Past this check argv[1] exists, so verb is never null.
    if (argc < 2) {
        std::fputs(usageLine, stderr);
        std::fputs("Try 'grs --help' for more.\n", stderr);
        return exitTrouble;
    }
    const char* verb = argv[1];
    // Options count here only as the first argument: 'grs check --help' reaches checkCommand
    // instead.
    if (std::strcmp(verb, "--help") == 0 || std::strcmp(verb, "-h") == 0) {
        help();
        return exitClean;
    }
    if (std::strcmp(verb, "--version") == 0) {
        std::printf("grs %s\n", VANTREL_VERSION);
        return exitClean;
    }
    // For 'grs check a.grs', argc 3 becomes 2 and the command sees {"check", "a.grs"}.
    for (const Subcommand& sub : subcommands)
        if (std::strcmp(verb, sub.name) == 0)
            return sub.run(argc - 1, argv + 1);
    // An empty argument has no leading dash, so it is reported as an unknown command.
    if (verb[0] == '-')
        std::fprintf(stderr, "grs: unknown option '%s'\n", visibleText(verb).c_str());
    else
        std::fprintf(stderr, "grs: unknown command '%s'\n", visibleText(verb).c_str());
    std::fputs(usageLine, stderr);
    std::fputs("Try 'grs --help' for more.\n", stderr);
    return exitTrouble;
}

int main(int argc, char** argv)
{
    return checkedExit(run(argc, argv));
}
