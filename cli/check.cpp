#include <cstdio>

#include "cli/cli.h"

int checkCommand(int, char**)
{
    std::fputs("grs check: not built yet\n", stderr);
    return 2;
}
