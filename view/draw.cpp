// The two drawing routines. Both re-read the whole file on every call and
// keep nothing. A file that does not hold what the format promises is drawn
// up to its first read that fails: what it supplied stays drawn, the strip in
// progress is ended, and nothing is drawn from a value it did not supply.
#include "view/draw.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include <GL/glut.h>
#include <unistd.h>

#include "grs/format.h"
#include "grs/layout.h"
#include "grs/open.h"
#include "grs/pick.h"
#include "grs/reader.h"
#include "view/interaction.h"

// The steps both routines begin with: skip the header, read the extent and
// set the picture's projection. False when the file ended or broke first, in
// which case nothing is set.
static bool beginPicture(GrsReader* reader, int file, GrsExtent* extent)
{
    grsStartDescriptor(reader, file);
    if (!grsSkipHeader(reader))
        return false;
    if (!grsReadFloat(reader, &extent->left) || !grsReadFloat(reader, &extent->top)
        || !grsReadFloat(reader, &extent->right) || !grsReadFloat(reader, &extent->bottom))
        return false;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(extent->left, extent->right, extent->bottom, extent->top);
    return true;
}

// With a real driver the vertices sent for a frame are held in the
// renderer's memory until they are drawn, so a picture of millions of
// vertices would hold them all at once. A call therefore waits for GL to draw
// what it was sent (glFinish) after each polyline that brings its count of
// picture vertices since the last wait to this many, and once more at its
// end if it waited at all, so that the next call starts on an empty queue.
// A picture of up to a million vertices never waits, and the renderer keeps
// drawing beside the reading.
constexpr long verticesPerWait = 1L << 20;

struct GlQueue {
    long vertices; // picture vertices sent since the last wait
    bool waited;
};

// Counts a polyline's vertices once it has been ended, and waits for GL to
// draw them when the count since the last wait reaches verticesPerWait.
static void countAndWaitWhenFull(GlQueue* queue, long vertices)
{
    queue->vertices += vertices;
    if (queue->vertices >= verticesPerWait) {
        glFinish();
        queue->vertices = 0;
        queue->waited = true;
    }
}

// Opens the file and runs the steps both routines share, then hands the
// reader, positioned after the extent, to the routine's own drawing of the
// polylines. The file is flushed and closed on every path after it opened.
// A name that is not a regular file counts as one that does not open.
static void drawPicture(const char* name, void (*drawPolylines)(GrsReader*, const GrsExtent&, GlQueue*))
{
    int file = grsOpenPicture(name);
    if (file < 0) {
        std::cout << "can't open GRS file!";
        return;
    }
    // The reader and its 64 KiB buffer live in this frame, which costs no heap
    // and is gone on every path. At most one is live: the drawing never nests,
    // and it runs on the main thread, whose stack (8 MiB by default) holds it
    // with room to spare.
    GrsReader reader;
    GrsExtent extent;
    GlQueue queue = {0, false};
    if (beginPicture(&reader, file, &extent))
        drawPolylines(&reader, extent, &queue);
    glFlush();
    if (queue.waited)
        glFinish();
    close(file);
}

// Emscripten's emulation of immediate mode gathers a strip's vertices in a
// buffer of 2 MB, 16 bytes a vertex, and breaks past it. There a long strip
// goes to GL in pieces of this many vertices, each starting at the vertex
// the one before ended on, which draws the same pixels. Elsewhere a strip is
// sent whole.
#ifdef __EMSCRIPTEN__
constexpr int verticesPerPiece = 1 << 16;
#endif

struct Strip {
    int inPiece;         // vertices sent since the piece's glBegin
    float lastX, lastY;  // the vertex sent last
};

// One vertex of the strip begun last.
static void stripVertex(Strip* strip, float x, float y)
{
#ifdef __EMSCRIPTEN__
    if (strip->inPiece == verticesPerPiece) {
        glEnd();
        glBegin(GL_LINE_STRIP);
        glVertex2f(strip->lastX, strip->lastY);
        strip->inPiece = 1;
    }
    strip->inPiece++;
    strip->lastX = x;
    strip->lastY = y;
#else
    (void)strip;
#endif
    glVertex2f(x, y);
}

// Each polyline goes to GL vertex by vertex as it is read, in the colour the
// caller set.
static void drawPlainPolylines(GrsReader* reader, const GrsExtent&, GlQueue* queue)
{
    int polylines = 0;
    if (!grsReadInt(reader, &polylines))
        return;
    for (int i = 0; i < polylines; i++) {
        int points = 0;
        if (!grsReadInt(reader, &points))
            return;
        glBegin(GL_LINE_STRIP);
        Strip strip = {0, 0, 0};
        // Read a batch at a time into a buffer of fixed size, so that a
        // polyline of any length costs no memory of its own.
        GrsPoint batch[grsPolylineMost];
        int sent = 0;
        bool whole = true;
        while (whole && sent < points) {
            int read = 0;
            whole = grsReadPoints(reader, batch, std::min(points - sent, grsPolylineMost), &read);
            for (int k = 0; k < read; k++)
                stripVertex(&strip, batch[k].x, batch[k].y);
            sent += read;
        }
        glEnd();
        countAndWaitWhenFull(queue, sent);
        if (reader->failed)
            return;
    }
}

void drawGRSFile(const char* name)
{
    drawPicture(name, drawPlainPolylines);
}

// The pick point: where the drag position falls in the picture's world while
// a button is held, else its resting place beside the extent.
static GrsPoint pickPoint(const GrsExtent& extent)
{
    if (mouseState != GLUT_DOWN)
        return grsRestingPosition(extent);
    return grsWorldPosition(extent, windowWidth, windowHeight, mouseDownX, mouseDownY);
}

// Each polyline is read whole and tested vertex by vertex against the pick
// square, then drawn red or black and followed by the marker segment.
static void drawPickedPolylines(GrsReader* reader, const GrsExtent& extent, GlQueue* queue)
{
    GrsPoint pick = pickPoint(extent);
    std::cout << "mouseWorldX = " << pick.x << ", mouseWorldY = " << pick.y << "\n";
    int polylines = 0;
    if (!grsReadInt(reader, &polylines))
        return;
    // Holds one polyline at a time; it grows only for a longer polyline than
    // any before it in this call, so a count the file announces but never
    // delivers reserves nothing.
    std::vector<GrsPoint> points;
    points.reserve(grsPolylineMost);
    for (int i = 0; i < polylines; i++) {
        int count = 0;
        if (!grsReadInt(reader, &count))
            return;
        // Read a batch at a time, so that the buffer grows only by what the
        // file delivers.
        points.clear();
        bool whole = true;
        while (whole && static_cast<int>(points.size()) < count) {
            std::size_t at = points.size();
            points.resize(at + static_cast<std::size_t>(std::min(count - static_cast<int>(at), grsPolylineMost)));
            int read = 0;
            whole = grsReadPoints(reader, points.data() + at, static_cast<int>(points.size() - at), &read);
            points.resize(at + static_cast<std::size_t>(read));
        }
        bool hit = false;
        for (GrsPoint vertex : points)
            hit = grsInPickSquare(vertex, pick) || hit;
        if (hit)
            glColor3f(1, 0, 0);
        else
            glColor3f(0, 0, 0);
        glBegin(GL_LINE_STRIP);
        Strip strip = {0, 0, 0};
        for (GrsPoint vertex : points)
            stripVertex(&strip, vertex.x, vertex.y);
        glEnd();
        // The marker: the blue component is 5 as written, which the colour
        // buffer clamps to 1, so it shows magenta.
        glColor3f(1, 0, 5);
        glBegin(GL_LINES);
        glVertex2f(0.3f, 0.3f);
        glVertex2f(0.4f, 0.4f);
        glEnd();
        countAndWaitWhenFull(queue, static_cast<long>(points.size()));
        if (reader->failed)
            return;
    }
}

void drawGRSFileV2(const char* name)
{
    drawPicture(name, drawPickedPolylines);
}
