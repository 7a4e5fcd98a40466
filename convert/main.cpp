// grs-convert: grs import and grs export, which grs runs here so that its
// other commands load none of the conversion libraries. Its arguments are
// grs's own, from the command's name on.
#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "convert/convert.h"

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "import") == 0)
        return checkedExit(importCommand(argc - 1, argv + 1));
    if (argc >= 2 && std::strcmp(argv[1], "export") == 0)
        return checkedExit(exportCommand(argc - 1, argv + 1));
    std::fputs("grs-convert: runs grs import and grs export for grs; use those\n", stderr);
    return exitTrouble;
}
