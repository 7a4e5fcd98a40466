#include "grs/pick.h"

#include <algorithm>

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

// The cell of d, as grsPickOnAxis finds it; -1 outside every cell.
static int cellOf(const GrsPickAxis* axis, double d)
{
    double cell = d * axis->perStep + axis->cellOffset;
    return cell >= 0 && cell < axis->count ? static_cast<int>(cell) : -1;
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
    // Cells centred on the pixels by the average step. Where the squares lie
    // far enough apart, each square's two ends fall in its pixel's cell, and
    // since the cell grows with the value, rounding included, so does every
    // value between them.
    axis->cellOffset = n > 0 ? 0.5 - world[0] * axis->perStep : 0;
    axis->direct = !axis->contiguous && axis->perStep > 0;
    for (int i = 0; i < n && axis->direct; i++)
        axis->direct = cellOf(axis, axis->low[i]) == i && cellOf(axis, axis->high[i]) == i;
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
