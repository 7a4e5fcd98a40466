#include "grs/pick.h"

#include <algorithm>
#include <cmath>

#include "grs/layout.h"

GrsPoint grsWorldPosition(const GrsExtent& extent, int width, int height, int x, int y)
{
    double q = height / static_cast<double>(grsColumnShare);
    double left = extent.left, top = extent.top, right = extent.right, bottom = extent.bottom;
    double worldX = left + ((x - q) / (width - q)) * (right - left);
    double worldY = top - (y / static_cast<double>(height)) * (top - bottom);
    return {static_cast<float>(worldX), static_cast<float>(worldY)};
}

GrsPoint grsRestingPosition(const GrsExtent& extent)
{
    return {extent.left - 1, extent.bottom - 1};
}

bool grsInPickSquare(GrsPoint vertex, GrsPoint pick)
{
    return vertex.x >= pick.x - grsPickTolerance && vertex.x <= pick.x + grsPickTolerance
        && vertex.y >= pick.y - grsPickTolerance && vertex.y <= pick.y + grsPickTolerance;
}

// The least float at or above d, and the greatest at or below it.
static float floatAbove(double d)
{
    float f = static_cast<float>(d);
    return f < d ? std::nextafter(f, INFINITY) : f;
}

static float floatBelow(double d)
{
    float f = static_cast<float>(d);
    return f > d ? std::nextafter(f, -INFINITY) : f;
}

// Cells centred on the pixels by the average step. Where the squares lie far
// enough apart, each square's least and greatest float fall in its pixel's
// cell, and since the cell grows with the value, rounding included, so does
// every float between them.
static void findCells(GrsPickAxis* axis, const float* world)
{
    int n = axis->count;
    axis->direct = !axis->contiguous && axis->perStep > 0;
    if (!axis->direct)
        return;
    axis->cellScale = static_cast<float>(axis->perStep);
    axis->cellOffset = static_cast<float>(0.5 - world[0] * axis->perStep);
    // The middle of the last cell: the clamp keeps the cell, and within it
    // how far from the centre a value lies, up to the centre.
    axis->cellMost = static_cast<float>(n) - 0.5f;
    axis->cellMargin = 0;
    for (int i = 0; i < n && axis->direct; i++) {
        GrsPickSquare square = {floatAbove(axis->low[i]), floatBelow(axis->high[i])};
        axis->square[i] = square;
        axis->direct = std::isfinite(axis->cellScale) && std::isfinite(axis->cellOffset)
                       && grsPickCell(axis, square.low) == i && grsPickCell(axis, square.high) == i;
        // Within one cell the distance from the centre grows with the value
        // on either side of it, so a square's farthest values are its ends.
        axis->cellMargin = std::max({axis->cellMargin, std::fabs(grsOffCentre(axis, square.low)),
                                     std::fabs(grsOffCentre(axis, square.high))});
    }
}

// Pixel values come in the order of the pixels, which is decreasing on a
// mirrored axis: sorted, every search runs one way.
static void finishAxis(GrsPickAxis* axis, float* world)
{
    int n = axis->count;
    if (n > 1 && world[0] > world[n - 1])
        std::reverse(world, world + n);
    axis->contiguous = true;
    for (int i = 0; i < n; i++) {
        axis->low[i] = world[i] - grsPickTolerance;
        axis->high[i] = world[i] + grsPickTolerance;
        if (i > 0 && !(axis->low[i] <= axis->high[i - 1]))
            axis->contiguous = false;
    }
    double span = n > 1 ? static_cast<double>(world[n - 1]) - world[0] : 0;
    axis->perStep = span > 0 ? (n - 1) / span : 0;
    findCells(axis, world);
    // An axis without pixels takes in nothing.
    axis->lowest = n > 0 ? axis->low[0] : 1;
    axis->highest = n > 0 ? axis->high[n - 1] : 0;
}

void grsStartPickTable(GrsPickTable* table, const GrsExtent& extent, int width, int height)
{
    width = std::clamp(width, 0, grsPickTableMost);
    height = std::clamp(height, 0, grsPickTableMost);
    int first = grsColumnWidth(height);
    float world[grsPickTableMost];
    table->x.count = std::max(width - first, 0);
    for (int i = 0; i < table->x.count; i++)
        world[i] = grsWorldPosition(extent, width, height, first + i, 0).x;
    finishAxis(&table->x, world);
    table->y.count = height;
    for (int i = 0; i < height; i++)
        world[i] = grsWorldPosition(extent, width, height, first, i).y;
    finishAxis(&table->y, world);
}
