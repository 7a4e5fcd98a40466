// Running one of grs's helper programs, which hold the commands whose
// libraries the others should not load at start: grs-convert (GDAL, SVG++)
// for import and export, grs-render (EGL, GL, libpng) for render. A helper is
// found where the build and the installation both put it, relative to grs
// itself.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "command/command.h"

int runHelper(const char* helper, int argc, char** argv)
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
    path += helper;
    std::vector<char*> arguments;
    arguments.push_back(path.data());
    arguments.insert(arguments.end(), argv, argv + argc);
    arguments.push_back(nullptr);
    std::fflush(nullptr);
    execv(path.c_str(), arguments.data());
    std::fprintf(stderr, "grs %s: cannot run %s: %s\n", argv[0], path.c_str(), std::strerror(errno));
    return exitTrouble;
}
