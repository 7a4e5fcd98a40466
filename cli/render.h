// What grs render is built of: an off-screen OpenGL context on Mesa's
// software renderer, into which the viewer's own drawing code draws, and the
// PNG the pixels read back from it are written as.
#pragma once

#include <string>
#include <vector>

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
