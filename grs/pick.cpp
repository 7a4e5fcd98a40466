#include "grs/pick.h"

GrsPoint grsWorldPosition(const GrsExtent& extent, int width, int height, int x, int y)
{
    double q = height / 4.0;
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
