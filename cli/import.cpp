/*
 * Answers the import verb with a message on standard error and status 2, whatever its arguments.
 */
#include <cstdio>

#include "cli/cli.h"

int importCommand(int, char**)
{
    std::fputs("grs import: not built yet\n", stderr);
    return 2;
}
