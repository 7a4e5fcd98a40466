#include <cstdio>

#include "cli/cli.h"

int infoCommand(int, char**)
{
    std::fputs("grs info: not built yet\n", stderr);
    return 2;
}
