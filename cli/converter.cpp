// grs import and grs export as grs runs them: in grs-convert, the program
// that links GDAL and SVG++, so that the other commands start without
// loading the hundred libraries those bring.
#include "command/command.h"

int importCommand(int argc, char** argv)
{
    return runHelper(GRS_CONVERTER, argc, argv);
}

int exportCommand(int argc, char** argv)
{
    return runHelper(GRS_CONVERTER, argc, argv);
}
