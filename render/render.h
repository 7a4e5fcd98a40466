// What grs render is built of: the scene it draws with the viewer's own
// code, an off-screen OpenGL context on Mesa's software renderer to draw it
// in, and the PNG the pixels read back from it are written as.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


// grs render, which grs-render runs for grs: takes the arguments that follow
// the verb (argv[0] is the verb) and returns the exit status.
int renderCommand(int argc, char** argv);

// One pointer action on the window, in window pixels from the top left.
struct RenderAction {
    enum Kind { hover, click, drag } kind;
    int x, y, toX, toY;  // toX, toY: where a drag ends
};

// The main view of picture at width x height, as after a click on it; or,
// with window, the whole start window of the viewer started in picture's
// folder, after the actions.
struct RenderScene {
    const char* picture;
    bool window;
    int width, height;
    const RenderAction* actions;
    int actionCount;
};

// Draws the scene off screen and reads its pixels back, bottom row first.
// False, with the reason in error, when there is no renderer or the
// picture's folder cannot be entered.
bool drawScene(const RenderScene& scene, std::vector<unsigned char>* rgb, std::string* error);

// What the one reading of a picture that drew its main view found.
struct ViewReading {
    bool drawn;                  // a polyline was begun
    std::uint64_t largestPoints; // the points of the largest polyline
    bool stopped;                // a read failed before the picture's end
    bool late;                   // the time ran out; nothing was read back
};

// Draws the scene's main view (not a window) as the viewer reads and draws
// the picture from descriptor, in one reading, and reads its pixels back,
// bottom row first. With seconds above 0, a drawing that would take longer
// stops there, late and without pixels. False, with the reason in error,
// when there is no renderer.
bool drawViewReading(const RenderScene& scene, int descriptor, double seconds, ViewReading* reading,
                     std::vector<unsigned char>* rgb, std::string* error);

// Makes a width x height off-screen surface on EGL's surfaceless Mesa
// platform, with software rendering, and a compatibility OpenGL context on it
// current. False, with the reason in error, when there is none to be had.
bool startOffscreen(int width, int height, std::string* error);

// The pixels of the surface's width x height area from column x on, RGB, 8
// bits a channel, the bottom row first as GL gives them.
std::vector<unsigned char> readOffscreen(int x, int width, int height);

// Releases the context and the surface; harmless when none was made. The
// EGL display stays initialised for the rest of the process.
void stopOffscreen();

// The pixels, bottom row first, as the bytes of an 8-bit RGB PNG. False,
// with the reason in error, when libpng cannot encode them.
bool encodePng(const std::vector<unsigned char>& rgb, int width, int height, std::string* png,
               std::string* error);
