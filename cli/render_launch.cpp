// grs render as grs runs it: in grs-render, the program that links EGL, GL
// and libpng, so that the other commands start without loading them.
#include "command/command.h"

int renderCommand(int argc, char** argv)
{
    return runHelper(GRS_RENDERER, argc, argv);
}
