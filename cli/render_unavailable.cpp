// grs render in a build that lacked EGL or libpng: it names the Debian
// packages to install.
#include <cstdio>

#include "command/command.h"

int renderCommand(int, char**)
{
    std::fprintf(stderr, "grs render: not built in; install %s and build again\n", GRS_RENDER_MISSING);
    return exitTrouble;
}
