// grs-render: grs render, which grs runs here so that its other commands
// load none of the drawing libraries. Its arguments are grs's own, from the
// command's name on.
#include <cstdio>
#include <cstring>

#include "command/command.h"
#include "render/render.h"

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0)
        return checkedExit(renderCommand(argc - 1, argv + 1));
    std::fputs("grs-render: runs grs render for grs; use that\n", stderr);
    return exitTrouble;
}
