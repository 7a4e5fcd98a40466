// Where the pointer falls in a picture's world, and which vertices it picks.
// The viewer's main view and the grs command both decide pickability here,
// so what the command reports is what the viewer does.
#pragma once

#include <algorithm>
#include <cstdint>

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

// The floats a pick square takes in: from low to high. Its bounds are
// doubles, and a float lies at or above a double exactly when it lies at or
// above the least float that does; likewise below.
struct GrsPickSquare {
    float low, high;
};

struct GrsPickAxis {
    double low[grsPickTableMost];  // per pixel, in non-decreasing order
    double high[grsPickTableMost];
    int count;                     // pixels on this axis; 0 when the view has none
    double perStep;                // pixels per unit of pick coordinate, on average; 0 when flat
    double lowest, highest;        // low of the first pixel, high of the last
    bool contiguous;               // every square reaches the next: together they cover one range
    // Each square takes in only floats of a cell of its own, the cell of a
    // float v being v * cellScale + cellOffset, worked in float, clamped to
    // lie from 0 to the middle of the last cell and cut to an index: the one
    // pixel that may take in v is then its cell's.
    bool direct;
    float cellScale, cellOffset, cellMost;
    // How far from its cell's centre, in cells, a value that some square
    // takes in can lie, as grsOffCentre measures it.
    float cellMargin;
    GrsPickSquare square[grsPickTableMost];
};

struct GrsPickTable {
    GrsPickAxis x, y;
};

// Fills the table for a window of width × height (each at most
// grsPickTableMost) and the extent: the main view's columns from height / 4
// to width - 1, its rows from 0 to height - 1.
void grsStartPickTable(GrsPickTable* table, const GrsExtent& extent, int width, int height);

// Where v falls among the cells of a direct axis, clamped to the first and
// the middle of the last; NaN falls at the first.
inline float grsCellValue(const GrsPickAxis* axis, float v)
{
    float cell = v * axis->cellScale + axis->cellOffset;
    cell = cell > 0 ? cell : 0;
    return cell < axis->cellMost ? cell : axis->cellMost;
}

// The cell of v on a direct axis.
inline int grsPickCell(const GrsPickAxis* axis, float v)
{
    return static_cast<int>(grsCellValue(axis, v));
}

// How far v lies from the centre of its cell on a direct axis, in cells,
// with a sign.
inline float grsOffCentre(const GrsPickAxis* axis, float v)
{
    float cell = grsCellValue(axis, v);
    return cell - static_cast<float>(static_cast<int>(cell)) - 0.5f;
}

// True when some pixel's square on the axis takes in v. Where the squares lie
// apart, each in its cell, that is the square of v's cell, tried on both
// bounds in one comparison (a branch on the first would go either way): a
// value outside every cell is clamped to the first or the last, whose square
// it is not in either.
// Elsewhere the pixel sought is the first whose square reaches up to v: of
// the squares that do, it has the lowest, so if it does not reach down to v,
// none does. The pixel just past the guess from the average step is that one
// on an evenly spaced axis; the walk makes up for rounding.
inline bool grsPickOnAxis(const GrsPickAxis* axis, float v)
{
    if (axis->direct) {
        const GrsPickSquare& square = axis->square[grsPickCell(axis, v)];
        // A difference of floats has the sign of their order; NaN takes in
        // nothing.
        return std::max(square.low - v, v - square.high) <= 0;
    }
    double d = v;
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

// Four values at a time, one per lane, and a mask of lanes: all ones where
// a comparison holds.
typedef float GrsFour __attribute__((vector_size(16)));
typedef std::int32_t GrsFourMask __attribute__((vector_size(16)));

// An axis's cells, with each number in every lane. On an axis that is not
// direct every value passes.
struct GrsCellScreen {
    GrsFour scale, offset, most, margin;
};

inline GrsFour grsEveryLane(float value)
{
    return GrsFour{value, value, value, value};
}

inline GrsCellScreen grsCellScreen(const GrsPickAxis* axis)
{
    if (!axis->direct)
        return {grsEveryLane(0), grsEveryLane(0), grsEveryLane(0), grsEveryLane(__builtin_inff())};
    return {grsEveryLane(axis->cellScale), grsEveryLane(axis->cellOffset), grsEveryLane(axis->cellMost),
            grsEveryLane(axis->cellMargin)};
}

// The lanes whose value lies as near its cell's centre as a value some
// square takes in: every value a square takes in, and a few more. The
// operations of grsOffCentre, four at once.
inline GrsFourMask grsNearCentres(const GrsCellScreen& screen, GrsFour v)
{
    GrsFour cell = v * screen.scale + screen.offset;
    cell = cell > 0 ? cell : 0;
    cell = cell < screen.most ? cell : screen.most;
    GrsFour off = cell - __builtin_convertvector(__builtin_convertvector(cell, GrsFourMask), GrsFour) - 0.5f;
    return (off <= screen.margin) & (-screen.margin <= off);
}

// True when some pixel of the main view puts the pick point where
// grsInPickSquare takes in the vertex. Inline, as is its helper: it runs for
// every vertex of a checked picture.
inline bool grsPickableSomewhere(const GrsPickTable* table, GrsPoint vertex)
{
    return grsPickOnAxis(&table->x, vertex.x) && grsPickOnAxis(&table->y, vertex.y);
}
