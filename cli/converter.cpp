// grs import and grs export as grs runs them: in grs-convert, the program
// that links GDAL and SVG++, so that the other commands start without
// loading the hundred libraries those bring. The converter is found where
// the build and the installation both put it, relative to grs itself.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/cli.h"

// Replaces this process with the converter on the same arguments (argv[0]
// is the command's name), so that its output, its input and its exit status
// are the command's own. Returns only when the converter cannot be run.
static int runConverter(int argc, char** argv)
{
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "grs %s: cannot find the grs program itself: %s\n", argv[0],
                     std::strerror(errno));
        return exitTrouble;
    }
    self[length] = '\0';
    std::string path(self);
    path.erase(path.rfind('/') + 1);
    path += GRS_CONVERTER;
    std::vector<char*> arguments;
    arguments.push_back(path.data());
    arguments.insert(arguments.end(), argv, argv + argc);
    arguments.push_back(nullptr);
    std::fflush(nullptr);
    execv(path.c_str(), arguments.data());
    std::fprintf(stderr, "grs %s: cannot run %s: %s\n", argv[0], path.c_str(), std::strerror(errno));
    return exitTrouble;
}

int importCommand(int argc, char** argv)
{
    return runConverter(argc, argv);
}

int exportCommand(int argc, char** argv)
{
    return runConverter(argc, argv);
}
