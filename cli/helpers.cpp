// Running grs's helper programs, which hold the verbs whose libraries the
// others should not load at start: grs-convert (GDAL, SVG++) for import and
// export, grs-render (EGL, GL, libpng) for render. A helper is found where
// the build and the installation both put it, relative to grs itself. In a
// build that lacked a helper's libraries, the build gives the Debian packages
// it needs in place of its path, and a stand-in names them.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/cli.h"
#include "command/command.h"

// A helper as the build made it: its path relative to grs's folder, or, when
// it was left out, the packages it lacked (and an empty path).
struct Helper {
    const char* path;
    const char* missing;
};

static const Helper converter = {GRS_CONVERTER, GRS_CONVERTER_MISSING};
static const Helper renderer = {GRS_RENDERER, GRS_RENDERER_MISSING};

// Replaces this process with the helper on the same arguments, so that its
// output, its input and its exit status are the verb's own. Returns only
// when the helper cannot be run.
static int runHelper(const char* helper, int argc, char** argv)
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

// The stand-in for a helper the build left out: what to install.
static int helperStandIn(const Helper& helper, const char* verb)
{
    std::fprintf(stderr, "grs %s: not built in; install %s and build again\n", verb, helper.missing);
    return exitTrouble;
}

static int startHelper(const Helper& helper, int argc, char** argv)
{
    if (helper.path[0] == '\0')
        return helperStandIn(helper, argv[0]);
    return runHelper(helper.path, argc, argv);
}

int startConverter(int argc, char** argv)
{
    return startHelper(converter, argc, argv);
}

int startRenderer(int argc, char** argv)
{
    return startHelper(renderer, argc, argv);
}
