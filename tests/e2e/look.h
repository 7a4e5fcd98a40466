// The fixture pictures, and what the window should look like with them: the
// expected lines, each with its colour, compared against the pixels.
#pragma once

#include <array>
#include <string>

#include "e2e/harness.h"

namespace e2e {

// Picture k, on a world from 0 to 10 both ways: the "across" polyline through
// (2, y), (4, y), (6, y) with y = 9 - 2k, and the "upright" polyline through
// (8, 1), (8, 5), (8, 9). In the 500 x 500 window every vertex falls on a
// whole pointer pixel of the main view (37.5 pixels a unit across, 50 down),
// so a drag to it picks it exactly, and the two polylines lie far apart.
std::string barsPicture(int k);

enum class Colour { White, Black, Red, Grey, Magenta, Other };

// A thumbnail or main view that shows some other picture (a bundled one, or
// one imported): its square may hold anything of its colour, and must hold
// some of it.
constexpr int otherPicture = -2;

// What the window should show.
struct Look {
    int width = 500;
    int height = 500;
    std::array<int, 4> slots{0, 1, 2, 3}; // picture in each thumbnail, -1 for none
    int hovered = -1;                     // the red thumbnail, -1 for none
    int main = 0;                         // picture in the main view, -1 for none
    Colour across = Colour::Black;        // colours of the main view's polylines
    Colour upright = Colour::Black;
};

// Every way in which the image differs from the look, one per line; empty
// when they agree. Lines may fall one pixel either side of their exact place.
std::string differences(const Image& image, const Look& look);

// The pointer pixel of the main view on which world point (x, y) falls.
struct Pixel {
    int x, y;
};
Pixel mainViewPixel(int width, int height, double x, double y);

// The viewer's pick-point line for a drag at pointer (x, y), by its mapping
// of the main view onto the world, printed as the stream prints floats.
std::string pickLine(int width, int height, int x, int y);

// The pick-point line while no button is held: one unit off the world's corner.
inline const std::string noPickLine = "mouseWorldX = -1, mouseWorldY = -1";

} // namespace e2e
