// Where the pointer falls in a picture's world, and which vertices it picks.
// The viewer's main view and the grs command both decide pickability here,
// so what the command reports is what the viewer does.
#pragma once

#include <algorithm>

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

// The pick squares of every pixel of a window's main view, one axis at a
// time (a pixel's world x depends on its column only, its world y on its row
// only), for telling quickly whether any pixel picks a vertex. The bounds
// are those grsInPickSquare forms, pick coordinate ± grsPickTolerance in
// double, so the answer is the one it gives for some pixel.
constexpr int grsPickTableMost = 2048;

struct GrsPickAxis {
    double low[grsPickTableMost];  // per pixel, in non-decreasing order
    double high[grsPickTableMost];
    int count;                     // pixels on this axis; 0 when the view has none
    double perStep;                // pixels per unit of pick coordinate, on average; 0 when flat
    double lowest, highest;        // low of the first pixel, high of the last
    bool contiguous;               // every square reaches the next: together they cover one range
    // Each square lies whole in a cell of its own, the cell of a value d
    // being d * perStep + cellOffset cut to an index from 0 to count - 1:
    // the one pixel that may take in d is then its cell's, and a value
    // outside every cell lies outside every square.
    bool direct;
    double cellOffset;
};

struct GrsPickTable {
    GrsPickAxis x, y;
};

// Fills the table for a window of width × height (each at most
// grsPickTableMost) and the extent: the main view's columns from height / 4
// to width - 1, its rows from 0 to height - 1.
void grsStartPickTable(GrsPickTable* table, const GrsExtent& extent, int width, int height);

// True when some pixel's square on the axis takes in v. Where the squares lie
// apart, each in its cell, that is the square of v's cell, tried on both
// bounds in one comparison (a branch on the first would go either way).
// Elsewhere the pixel sought is the first whose square reaches up to v: of
// the squares that do, it has the lowest, so if it does not reach down to v,
// none does. The pixel just past the guess from the average step is that one
// on an evenly spaced axis; the walk makes up for rounding.
inline bool grsPickOnAxis(const GrsPickAxis* axis, float v)
{
    double d = v;
    if (axis->direct) {
        double cell = d * axis->perStep + axis->cellOffset;
        if (!(cell >= 0 && cell < axis->count))
            return false;
        int i = static_cast<int>(cell);
        // A difference of doubles has the sign of their order.
        return std::max(axis->low[i] - d, d - axis->high[i]) <= 0;
    }
    if (!(d >= axis->lowest && d <= axis->highest))
        return false;
    if (axis->contiguous)
        return true;
    int last = axis->count - 1;
    double guess = (d - axis->lowest) * axis->perStep + 1;
    int i = guess < last ? static_cast<int>(guess) : last;
    while (i > 0 && d <= axis->high[i - 1])
        --i;
    while (i < last && !(d <= axis->high[i]))
        ++i;
    return d >= axis->low[i];
}

// True when some pixel of the main view puts the pick point where
// grsInPickSquare takes in the vertex. Inline, as is its helper: it runs for
// every vertex of a checked picture.
inline bool grsPickableSomewhere(const GrsPickTable* table, GrsPoint vertex)
{
    return grsPickOnAxis(&table->x, vertex.x) && grsPickOnAxis(&table->y, vertex.y);
}
