/*
 * Answers the export verb with a message on standard error and status 2, whatever its arguments.
 */
#include <cstdio>

#include "cli/cli.h"

int exportCommand(int, char**)
{
    std::fputs("grs export: not built yet\n", stderr);
    return 2;
}
