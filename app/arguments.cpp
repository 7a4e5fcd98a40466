// The viewer's own command line: up to four picture names, which take the
// first slots of the picture table, and --help and --version. The toolkit
// takes its options (-display, -geometry, -sync, ...) out of the command
// line first; what it leaves is read here.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "view/view.h"

static const char usageLine[] = "usage: vantrel [TOOLKIT-OPTION...] [PICTURE...]\n";

static void help()
{
    std::fputs(usageLine, stdout);
    std::printf("\nShows up to %d GRS pictures as a column of thumbnails, and the one last\n"
                "clicked large beside it. The pictures named fill the column from the top;\n"
                "each slot left over shows its own picture from the current folder:\n ",
                pictureCount);
    for (const char* name : pictureFiles)
        std::printf(" %s", name);
    std::fputs("\nEvery redraw reads the files again, so an edited picture shows at the next.\n"
               "\nOptions:\n"
               "  --help     show this help and exit\n"
               "  --version  show the version and exit\n"
               "  --         take every argument after it as a picture\n"
               "\nThe toolkit's own options come first: -display DISPLAY, -geometry,\n"
               "-sync, -gldebug, -direct, -indirect, -iconic. See vantrel(1).\n",
               stdout);
}

static bool isHelp(const char* argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

static bool isVersion(const char* argument)
{
    return std::strcmp(argument, "--version") == 0;
}

static int usageError(const char* problem)
{
    std::fprintf(stderr, "vantrel: %s\n%sTry 'vantrel --help' for more.\n", problem, usageLine);
    return 2;
}

int answerAtOnce(int argc, char** argv)
{
    if (argc < 2 || !(isHelp(argv[1]) || isVersion(argv[1])))
        return -1;
    return readArguments(argc, argv);
}

// Options stand before the pictures: the first argument that does not begin
// with "-" (or "-" alone) and everything after it are names, so that a
// picture whose name begins with "-" can follow "--" or a first picture.
int readArguments(int argc, char** argv)
{
    int first = 1;
    for (; first < argc; first++) {
        const char* argument = argv[first];
        if (argument[0] != '-' || argument[1] == '\0')
            break;
        if (std::strcmp(argument, "--") == 0) {
            first++;
            break;
        }
        if (isHelp(argument)) {
            help();
            return 0;
        }
        if (isVersion(argument)) {
            std::printf("vantrel %s\n", VANTREL_VERSION);
            return 0;
        }
        char problem[160];
        std::snprintf(problem, sizeof problem, "unknown option '%s'", argument);
        return usageError(problem);
    }
    int given = argc - first;
    if (given > pictureCount) {
        char problem[160];
        std::snprintf(problem, sizeof problem, "%d pictures given; the column shows at most %d", given,
                      pictureCount);
        return usageError(problem);
    }
    for (int slot = 0; slot < given; slot++)
        pictureFiles[slot] = argv[first + slot];
    return -1;
}
