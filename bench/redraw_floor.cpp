// The redraw's floor: the viewer's window, callbacks and display pass, with
// the two picture drawing routines replaced by a loop of this file's own that
// makes the same GL calls from pictures parsed once. The first time a file is
// drawn it is read whole into memory; every later drawing of it opens
// nothing and reads nothing, and only computes the pick point, tests the
// vertices against it and sends them to GL, call for call as the viewer does.
// So the viewer's time per event over this one's is what reading the
// pictures again costs. Run by bench/redraw_vs_floor.sh, which checks that
// the two leave the same pixels.
#include <map>
#include <string>
#include <vector>

#include <GL/glut.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "app/app.h"
#include "grs/layout.h"
#include "grs/open.h"
#include "grs/pick.h"
#include "grs/reader.h"
#include "view/column.h"
#include "view/draw.h"
#include "view/interaction.h"
#include "view/view.h"

namespace redrawFloor {

// A picture as the viewer's reading of it gives it: the extent, then the
// polylines up to the first read that failed. A polyline whose reading
// failed keeps the vertices read before the failure and ends the picture.
struct FloorPicture {
    bool opened = false;
    bool begun = false;  // the header and the extent were read
    GrsExtent extent{};
    std::vector<int> counts;       // vertices of each polyline
    std::vector<GrsPoint> points;  // all vertices, polyline after polyline
};

static std::map<std::string, FloorPicture> pictures;

// Reads the file the first time its name is drawn; afterwards the same
// picture from memory.
static const FloorPicture& pictureNamed(const char* name)
{
    auto found = pictures.find(name);
    if (found != pictures.end())
        return found->second;
    FloorPicture& picture = pictures[name];
    int file = grsOpenPicture(name);
    if (file < 0)
        return picture;
    picture.opened = true;
    static GrsReader reader;
    grsStartDescriptor(&reader, file);
    GrsExtent& e = picture.extent;
    picture.begun = grsSkipHeader(&reader) && grsReadFloat(&reader, &e.left) && grsReadFloat(&reader, &e.top)
                    && grsReadFloat(&reader, &e.right) && grsReadFloat(&reader, &e.bottom);
    int polylines = 0;
    if (picture.begun && grsReadInt(&reader, &polylines)) {
        for (int i = 0; i < polylines; i++) {
            int count = 0;
            if (!grsReadInt(&reader, &count))
                break;
            int read = 0;
            for (; read < count; read++) {
                GrsPoint vertex;
                if (!grsReadPoint(&reader, &vertex.x, &vertex.y))
                    break;
                picture.points.push_back(vertex);
            }
            picture.counts.push_back(read);
            if (reader.failed)
                break;
        }
    }
    close(file);
    return picture;
}

// The viewer waits for GL after every 2^20 picture vertices of a call, and
// once more at its end if it waited.
constexpr long verticesPerWait = 1L << 20;

static void countAndWait(long* vertices, bool* waited, long more)
{
    *vertices += more;
    if (*vertices >= verticesPerWait) {
        glFinish();
        *vertices = 0;
        *waited = true;
    }
}

// Both routines: the projection, the polylines, the flush.
static void drawFromMemory(const char* name, bool picking)
{
    const FloorPicture& picture = pictureNamed(name);
    if (!picture.opened) {
        std::cout << "can't open GRS file!";
        return;
    }
    long vertices = 0;
    bool waited = false;
    if (picture.begun) {
        const GrsExtent& extent = picture.extent;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(extent.left, extent.right, extent.bottom, extent.top);
        GrsPoint pick{};
        if (picking) {
            pick = mouseState != GLUT_DOWN
                       ? grsRestingPosition(extent)
                       : grsWorldPosition(extent, windowWidth, windowHeight, mouseDownX, mouseDownY);
            std::cout << "mouseWorldX = " << pick.x << ", mouseWorldY = " << pick.y << "\n";
        }
        const GrsPoint* vertex = picture.points.data();
        for (int count : picture.counts) {
            const GrsPoint* end = vertex + count;
            if (picking) {
                bool hit = false;
                for (const GrsPoint* v = vertex; v != end; ++v)
                    hit = grsInPickSquare(*v, pick) || hit;
                if (hit)
                    glColor3f(1, 0, 0);
                else
                    glColor3f(0, 0, 0);
            }
            glBegin(GL_LINE_STRIP);
            for (; vertex != end; ++vertex)
                glVertex2f(vertex->x, vertex->y);
            glEnd();
            if (picking) {
                glColor3f(1, 0, 5);
                glBegin(GL_LINES);
                glVertex2f(0.3f, 0.3f);
                glVertex2f(0.4f, 0.4f);
                glEnd();
            }
            countAndWait(&vertices, &waited, count);
        }
    }
    glFlush();
    if (waited)
        glFinish();
}

// Found here first by the display pass included below.
static void drawGRSFile(const char* name)
{
    drawFromMemory(name, false);
}

static void drawGRSFileV2(const char* name)
{
    drawFromMemory(name, true);
}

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
