// The redraw's floor: the viewer itself, its window, callbacks, display pass
// and drawing routines compiled a second time here, with the picture
// reader's functions swapped for a replay of what the reader gave the first
// time each file was drawn. Every redraw still opens each file, then draws
// from memory what reading it would give: the same GL calls, the same trace
// and the same pixels, so the viewer's time per event over this one's is
// what reading the pictures again costs. Run by bench/redraw_vs_floor.sh.
#include "floor_reader.h"

// Every header the included files use, first: inside the namespace their own
// includes then add nothing.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

#include <GL/glut.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "app/app.h"
#include "grs/layout.h"
#include "grs/open.h"
#include "grs/pick.h"
#include "grs/reader.h"
#include "view/column.h"
#include "view/draw.h"
#include "view/view.h"

namespace redrawFloor {

// The reader's interface over the replay: names found here first, so the
// code included below calls these.
using GrsReader = FloorReader;

static int grsOpenPicture(const char* name)
{
    return floorOpen(name);
}

static void grsStartDescriptor(GrsReader* reader, int descriptor)
{
    floorStart(reader, descriptor);
}

static bool grsSkipHeader(GrsReader* reader)
{
    return floorSkipHeader(reader);
}

static bool grsReadInt(GrsReader* reader, int* value)
{
    return floorReadInt(reader, value);
}

static bool grsReadFloat(GrsReader* reader, float* value)
{
    return floorReadFloat(reader, value);
}

static bool grsReadPoint(GrsReader* reader, float* x, float* y)
{
    return floorReadFloat(reader, x) && floorReadFloat(reader, y);
}

#include "view/draw.cpp"
#include "view/column.cpp"
#include "view/display.cpp"
#include "app/handlers.cpp"
#define main floorMain
#include "app/main.cpp"
#undef main

}  // namespace redrawFloor

int main(int argc, char** argv)
{
    return redrawFloor::floorMain(argc, argv);
}
