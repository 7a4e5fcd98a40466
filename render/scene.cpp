// What grs render draws, with the viewer's own code: the main view through
// its drawing routine, or the whole window through its event handlers and
// display pass, fed the pointer events a real pointer would give. The
// drawing's console output (the pick line, the event lines, "can't open GRS
// file!") is the viewer's trace, not the command's: it goes nowhere.
//
// By design, this is the one place where a grs program reaches into the
// viewer's app/ and view/: what is drawn is the viewer's own drawing, not a
// copy of it.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>
#include <fcntl.h>
#include <unistd.h>

#include "app/app.h"
#include "command/whole_file.h"
#include "grs/examine.h"
#include "grs/format.h"
#include "grs/layout.h"
#include "grs/pick.h"
#include "grs/reader.h"
#include "render/render.h"
#include "view/draw.h"
#include "view/view.h"

// The viewer's drawing writes its trace to standard output, through both
// the stream and stdio. While it draws, descriptor 1 is /dev/null; what was
// there before comes back afterwards (nothing, if it was closed).
static int silenceStandardOutput()
{
    std::cout.flush();
    std::fflush(stdout);
    int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0 && null != STDOUT_FILENO) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    return saved;
}

static void restoreStandardOutput(int saved)
{
    std::cout.flush();
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    } else {
        close(STDOUT_FILENO);
    }
}

// A pointer move, reported as the toolkit reports it: a drag's while a
// button is held.
static void movePointer(bool held, int x, int y)
{
    if (held)
        motion(x, y);
    else
        passiveMotion(x, y);
}

// The viewer's start and then the actions, event by event, as
// tools/screenshot.sh drives the real viewer: the pointer starts outside the
// window, each action first moves it to where it acts (releasing a drag
// still held), a click presses and releases, and a drag presses and moves in
// 8 steps with the button held. Every event redraws through the viewer's own
// handlers; the last redraw is the picture.
static void replayWindow(const RenderScene& scene)
{
    reshape(grsStartWidth, grsStartHeight);
    display();
    bool held = false;
    int x = -1, y = -1;
    for (int i = 0; i < scene.actionCount; i++) {
        const RenderAction& action = scene.actions[i];
        if (held) {
            mouse(0, 1, x, y);
            held = false;
        }
        if (action.x != x || action.y != y)
            movePointer(held, action.x, action.y);
        x = action.x;
        y = action.y;
        if (action.kind == RenderAction::hover)
            continue;
        mouse(0, 0, x, y);
        if (action.kind == RenderAction::click) {
            mouse(0, 1, x, y);
            continue;
        }
        held = true;
        constexpr int steps = 8;
        for (int step = 1; step <= steps; step++) {
            int nx = action.x + (action.toX - action.x) * step / steps;
            int ny = action.y + (action.toY - action.y) * step / steps;
            if (nx != x || ny != y)
                movePointer(held, nx, ny);
            x = nx;
            y = ny;
        }
    }
}

// The main view of a window whose main view is width x height, with no
// button held (as after a click). It is drawn where the viewer draws it,
// right of the column's place, which stays empty: GL's viewport transform
// rounds a line's ends a little differently at another offset, and one
// pixel in some thousands would move.
static void drawPictureView(const char* picture, int width, int height)
{
    reshape(width + grsColumnWidth(height), height);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(grsColumnWidth(height), 0, width, height);
    drawGRSFileV2(picture);
    glFinish();
}

bool drawScene(const RenderScene& scene, std::vector<unsigned char>* rgb, std::string* error)
{
    // The window's thumbnails are read from the picture's folder, by the
    // names the viewer uses; the caller's names stay those of the folder the
    // command was started in.
    int home = -1;
    if (scene.window) {
        home = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        std::string folder = folderOf(scene.picture);
        if (home < 0 || chdir(folder.c_str()) != 0) {
            *error = folder + ": " + std::strerror(errno);
            if (home >= 0)
                close(home);
            return false;
        }
    }
    int saved = silenceStandardOutput();
    // The window is drawn whole; a main view beside its column's place.
    int left = scene.window ? 0 : grsColumnWidth(scene.height);
    bool ok = startOffscreen(left + scene.width, scene.height, error);
    if (ok) {
        glClearColor(1.0, 1.0, 1.0, 1.0);
        if (scene.window)
            replayWindow(scene);
        else
            drawPictureView(scene.picture, scene.width, scene.height);
        *rgb = readOffscreen(left, scene.width, scene.height);
    }
    stopOffscreen();
    restoreStandardOutput(saved);
    if (home >= 0) {
        if (fchdir(home) != 0 && ok) {
            *error = std::string("cannot return to the starting folder: ") + std::strerror(errno);
            ok = false;
        }
        close(home);
    }
    return ok;
}

// The main view drawn in one reading of the picture, as the viewer's
// drawGRSFileV2 reads and draws it: each polyline read whole, in the colour
// its pick test gives it, the marker segment after it. The markers are all
// one segment in one colour, and the last of them comes after every
// polyline, so it is drawn once, at the end: the pixels are the same.
//
// A thumbnail of a large picture is mostly lines over lines. While no
// polyline is red, a pixel once black stays black; a black polyline whose
// box, widened by two pixels, holds only pixels that were black when the
// pixels were last read back changes none, and is not sent to GL. The
// pixels are read back after a number of vertices that doubles each time,
// so that reading them costs little beside the drawing.
namespace {

struct OnePass {
    GrsExtent extent;
    int width, height;
    GrsPoint pick;
    std::vector<GrsPoint> points;       // of the polyline being read
    bool hit;
    float lowX, lowY, highX, highY;     // its box
    double toPixelX, pixelX0, toPixelY, pixelY0;  // from the extent to the view's pixels
    bool anyRed;                        // a red polyline was drawn
    std::vector<unsigned> blackBelow;   // (width + 1) x (height + 1) sums of black pixels
    bool looked;                        // blackBelow holds a read-back
    long drawnSinceLook, lookAfter;
    long drawnSinceWait;
};

}  // namespace

constexpr long verticesPerWait = 1L << 20;  // as the viewer's drawing waits

static double secondsOf(const timespec& t)
{
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

static void lookAtPixels(OnePass* pass)
{
    int w = pass->width, h = pass->height;
    std::vector<unsigned char> rgb = readOffscreen(grsColumnWidth(h), w, h);
    pass->blackBelow.assign(std::size_t(w + 1) * std::size_t(h + 1), 0);
    for (int y = 0; y < h; y++) {
        unsigned row = 0;
        for (int x = 0; x < w; x++) {
            const unsigned char* p = &rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            row += p[0] == 0 && p[1] == 0 && p[2] == 0;
            pass->blackBelow[std::size_t(y + 1) * std::size_t(w + 1) + std::size_t(x + 1)] =
                pass->blackBelow[std::size_t(y) * std::size_t(w + 1) + std::size_t(x + 1)] + row;
        }
    }
    pass->looked = true;
    pass->drawnSinceLook = 0;
    pass->lookAfter *= 2;
}

// Whether the polyline just read would change no pixel: black, no red drawn
// before it, and its widened box black at the last read-back.
static bool changesNothing(const OnePass* pass)
{
    if (pass->hit || pass->anyRed || !pass->looked)
        return false;
    double x0 = pass->lowX * pass->toPixelX + pass->pixelX0, x1 = pass->highX * pass->toPixelX + pass->pixelX0;
    double y0 = pass->lowY * pass->toPixelY + pass->pixelY0, y1 = pass->highY * pass->toPixelY + pass->pixelY0;
    double left = std::min(x0, x1) - 2, right = std::max(x0, x1) + 2;
    double bottom = std::min(y0, y1) - 2, top = std::max(y0, y1) + 2;
    // Not a number (an extent without width or height): no test.
    if (!(left <= right && bottom <= top) || !std::isfinite(right - left) || !std::isfinite(top - bottom))
        return false;
    // Wholly outside the view: nothing of it is drawn.
    if (right < 0 || top < 0 || left >= pass->width || bottom >= pass->height)
        return true;
    int l = int(std::max(left, 0.0)), r = int(std::min(right, double(pass->width - 1)));
    int b = int(std::max(bottom, 0.0)), t = int(std::min(top, double(pass->height - 1)));
    std::size_t stride = std::size_t(pass->width + 1);
    const unsigned* below = pass->blackBelow.data();
    auto sum = [&](int x, int y) { return below[std::size_t(y) * stride + std::size_t(x)]; };
    unsigned black = sum(r + 1, t + 1) - sum(l, t + 1) - sum(r + 1, b) + sum(l, b);
    return black == unsigned(r - l + 1) * unsigned(t - b + 1);
}

// The picture's projection and pick point, set once its extent is read.
static void project(OnePass* pass)
{
    const GrsExtent& e = pass->extent;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(e.left, e.right, e.bottom, e.top);
    pass->pick = grsRestingPosition(e);
    // Where a coordinate lands in the view's pixels, as gluOrtho2D puts it.
    double spanX = double(e.right) - e.left, spanY = double(e.top) - e.bottom;
    pass->toPixelX = pass->width / spanX;
    pass->pixelX0 = -double(e.left) * pass->toPixelX;
    pass->toPixelY = pass->height / spanY;
    pass->pixelY0 = -double(e.bottom) * pass->toPixelY;
}

// One polyline read whole, drawn unless it changes nothing.
static void drawPolyline(OnePass* pass)
{
    long count = long(pass->points.size());
    if (changesNothing(pass))
        return;
    if (pass->hit)
        glColor3f(1, 0, 0);
    else
        glColor3f(0, 0, 0);
    glBegin(GL_LINE_STRIP);
    for (GrsPoint vertex : pass->points)
        glVertex2f(vertex.x, vertex.y);
    glEnd();
    pass->anyRed = pass->anyRed || pass->hit;
    pass->drawnSinceWait += count;
    pass->drawnSinceLook += count;
    if (pass->drawnSinceWait >= verticesPerWait) {
        glFinish();
        pass->drawnSinceWait = 0;
    }
    if (!pass->anyRed && pass->drawnSinceLook >= pass->lookAfter)
        lookAtPixels(pass);
}

// Whether the time is up: the clock is looked at every 65536 calls.
static bool timeUp(double seconds, double deadline, unsigned* calls)
{
    if (seconds <= 0 || (++*calls & 0xffff) != 0)
        return false;
    timespec clock;
    clock_gettime(CLOCK_MONOTONIC, &clock);
    return secondsOf(clock) >= deadline;
}

// The polylines after the extent, read as the viewer reads them. False
// when the time ran out first.
static bool readPolylines(GrsReader* reader, OnePass* pass, double seconds, ViewReading* reading)
{
    timespec clock;
    clock_gettime(CLOCK_MONOTONIC, &clock);
    double deadline = secondsOf(clock) + seconds;
    unsigned calls = 0;
    int polylines = 0;
    if (!grsReadInt(reader, &polylines))
        return true;
    pass->points.reserve(grsPolylineMost);
    for (int i = 0; i < polylines; i++) {
        int count = 0;
        if (!grsReadInt(reader, &count))
            return true;
        pass->points.clear();
        pass->hit = false;
        for (int j = 0; j < count; j++) {
            GrsPoint vertex;
            if (!grsReadPoint(reader, &vertex.x, &vertex.y))
                break;
            if (pass->points.empty()) {
                pass->lowX = pass->highX = vertex.x;
                pass->lowY = pass->highY = vertex.y;
            } else {
                pass->lowX = std::min(pass->lowX, vertex.x);
                pass->highX = std::max(pass->highX, vertex.x);
                pass->lowY = std::min(pass->lowY, vertex.y);
                pass->highY = std::max(pass->highY, vertex.y);
            }
            pass->points.push_back(vertex);
            pass->hit = grsInPickSquare(vertex, pass->pick) || pass->hit;
            if (timeUp(seconds, deadline, &calls))
                return false;
        }
        reading->drawn = true;
        reading->largestPoints = std::max(reading->largestPoints, std::uint64_t(pass->points.size()));
        drawPolyline(pass);
        if (reader->failed)
            return true;
        if (timeUp(seconds, deadline, &calls))
            return false;
    }
    return true;
}

bool drawViewReading(const RenderScene& scene, int descriptor, double seconds, ViewReading* reading,
                     std::vector<unsigned char>* rgb, std::string* error)
{
    *reading = {};
    int column = grsColumnWidth(scene.height);
    if (!startOffscreen(column + scene.width, scene.height, error)) {
        stopOffscreen();
        return false;
    }
    // The pixels are read, at every look and at the end, from the buffer
    // drawn into.
    glReadBuffer(GL_BACK);
    glClearColor(1.0, 1.0, 1.0, 1.0);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(column, 0, scene.width, scene.height);
    // 64 KB of buffer: kept off the stack.
    static GrsReader reader;
    OnePass pass = {};
    pass.width = scene.width;
    pass.height = scene.height;
    // The first look once the pixels' worth of vertices is drawn, at
    // least 4096.
    pass.lookAfter = std::max(4096L, long(scene.width) * long(scene.height) / 4);
    grsStartDescriptor(&reader, descriptor);
    GrsExtent& e = pass.extent;
    bool onTime = true;
    if (grsSkipHeader(&reader) && grsReadFloat(&reader, &e.left) && grsReadFloat(&reader, &e.top)
        && grsReadFloat(&reader, &e.right) && grsReadFloat(&reader, &e.bottom)) {
        project(&pass);
        onTime = readPolylines(&reader, &pass, seconds, reading);
    }
    reading->stopped = reader.failed;
    reading->late = !onTime;
    if (reading->drawn) {
        glColor3f(1, 0, 5);
        glBegin(GL_LINES);
        glVertex2f(0.3f, 0.3f);
        glVertex2f(0.4f, 0.4f);
        glEnd();
    }
    glFinish();
    if (onTime)
        *rgb = readOffscreen(column, scene.width, scene.height);
    stopOffscreen();
    return true;
}
