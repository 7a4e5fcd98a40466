// grs import and grs export in a build that lacked their libraries.
#include <cstdio>

#include "command/command.h"

static int unavailable(const char* name)
{
    std::fprintf(stderr, "grs %s: not built in; install %s and build again\n", name,
                 GRS_MISSING_PACKAGES);
    return exitTrouble;
}

int importCommand(int, char**)
{
    return unavailable("import");
}

int exportCommand(int, char**)
{
    return unavailable("export");
}
