// Where the pointer falls in a picture's world, and which vertices it picks.
// The viewer's main view and the grs command both decide pickability here,
// so what the command reports is what the viewer does.
#pragma once

struct GrsExtent {
    float left, top, right, bottom;
};

struct GrsPoint {
    float x, y;
};

// The world position under window pixel (x, y) of a window width × height,
// whose main view spans window x from height / 4 (in floating point) to width
// and y from 0 to height. Worked in double, rounded to float at the end.
GrsPoint grsWorldPosition(const GrsExtent& extent, int width, int height, int x, int y);

// Where the pick point sits while no button is held: one unit left of and
// below the extent, so that it picks nothing the extent shows.
GrsPoint grsRestingPosition(const GrsExtent& extent);

// The half-width of the pick square, in world units.
constexpr double grsPickTolerance = 0.01;

// A vertex is picked when it lies in the square of half-width 0.01 around the
// pick point, bounds included. The bounds stay in double: rounded to float,
// 75 + 0.01 would take in a vertex written as 75.01. A NaN picks nothing.
bool grsInPickSquare(GrsPoint vertex, GrsPoint pick);
