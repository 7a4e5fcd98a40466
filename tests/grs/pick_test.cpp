// The pick table says a vertex can be picked exactly when some pixel of the
// main view, tried one by one through grsInPickSquare, picks it.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "grs/pick.h"

namespace {

constexpr int width = 500;
constexpr int height = 500;

// Every pixel of the main view, each through the viewer's own test. A
// pixel's pick x comes from its column only and its y from its row only, so
// each is worked out once.
bool pickedByAnyPixel(const GrsExtent& extent, GrsPoint vertex)
{
    std::vector<float> xs, ys;
    for (int x = height / 4; x < width; x++)
        xs.push_back(grsWorldPosition(extent, width, height, x, 0).x);
    for (int y = 0; y < height; y++)
        ys.push_back(grsWorldPosition(extent, width, height, 0, y).y);
    for (float x : xs)
        for (float y : ys)
            if (grsInPickSquare(vertex, {x, y}))
                return true;
    return false;
}

// Vertices where the answer turns: a pixel's pick point (the view's four
// corners', then others at random) and its square's bounds with the floats on
// either side of them, plus a few at random.
std::vector<GrsPoint> edgeVertices(const GrsExtent& extent, std::mt19937* random)
{
    std::vector<GrsPoint> vertices;
    std::uniform_int_distribution<int> column(height / 4, width - 1), row(0, height - 1);
    const int corners[4][2] = {{height / 4, 0}, {width - 1, 0}, {height / 4, height - 1}, {width - 1, height - 1}};
    for (int i = 0; i < 16; i++) {
        GrsPoint pick = i < 4 ? grsWorldPosition(extent, width, height, corners[i][0], corners[i][1])
                              : grsWorldPosition(extent, width, height, column(*random), row(*random));
        for (double offset : {0.0, grsPickTolerance, -grsPickTolerance, 0.5 * grsPickTolerance}) {
            float x = static_cast<float>(pick.x + offset);
            float y = static_cast<float>(pick.y + offset);
            for (float dx : {std::nextafter(x, -INFINITY), x, std::nextafter(x, INFINITY)})
                vertices.push_back({dx, pick.y});
            for (float dy : {std::nextafter(y, -INFINITY), y, std::nextafter(y, INFINITY)})
                vertices.push_back({pick.x, dy});
        }
    }
    std::uniform_real_distribution<float> across(-0.1f, 1.1f);
    for (int i = 0; i < 6; i++) {
        float tx = across(*random), ty = across(*random);
        vertices.push_back({extent.left + tx * (extent.right - extent.left),
                            extent.bottom + ty * (extent.top - extent.bottom)});
    }
    return vertices;
}

// The table of the start window for the extent.
static GrsPickTable startTable(const GrsExtent& extent)
{
    GrsPickTable table;
    grsStartPickTable(&table, extent, width, height);
    return table;
}

TEST(PickTable, AgreesWithEveryPixelOnEdgeVertices)
{
    const GrsExtent extents[] = {
        {0, 1, 1, 0},            // fine pixels: the squares overlap
        {0, 500, 375, 0},        // one unit a pixel: squares far apart
        {-1000, 1000, 1000, -1000},
        {1, 0, 0, 1},            // mirrored on both axes
        {3, 2, 3, 2},            // no width, no height
        {1e6f, 1e6f + 4, 1e6f + 3, 1e6f},  // floats coarse against the tolerance
        {0, 7.5f, 5.625f, 0},    // pixels 0.015 apart: just contiguous
        {0, 12, 9, 0},           // pixels 0.024 apart: gaps between the squares
        {0, 1e20f, 1e20f, 0},    // pixels far apart, at the ends of the walk
        {1e20f, -1e20f, -1e20f, 1e20f},  // the same, mirrored
        {-1e20f, 1, 1e20f, 0},   // far apart across, overlapping down
        {1, 11, 8.5f, 1},        // a little apart, the squares across the average cells' ends
        {10000, 10010, 10007.55f, 10000},  // the same with coarse floats
    };
    std::mt19937 random(12);
    for (const GrsExtent& extent : extents) {
        GrsPickTable table = startTable(extent);
        for (GrsPoint vertex : edgeVertices(extent, &random))
            EXPECT_EQ(grsPickableSomewhere(&table, vertex), pickedByAnyPixel(extent, vertex))
                << "vertex (" << vertex.x << ", " << vertex.y << ") in extent " << extent.left << " "
                << extent.top << " " << extent.right << " " << extent.bottom;
    }
}

// The four-lane screen before the exact test passes every value that a
// square takes in: on a direct axis by its distance from the cell's centre,
// on another (where the squares cross the average cells' ends) every value.
TEST(PickTable, NearCentresPassesEveryPickedValue)
{
    const GrsExtent extents[] = {
        {0, 500, 375, 0}, {-1000, 1000, 1000, -1000}, {0, 12, 9, 0}, {0, 1e20f, 1e20f, 0},
        {1, 11, 8.5f, 1}, {10000, 10010, 10007.55f, 10000}, {1e20f, -1e20f, -1e20f, 1e20f},
    };
    std::mt19937 random(7);
    for (const GrsExtent& extent : extents) {
        GrsPickTable table = startTable(extent);
        for (const GrsPickAxis* axis : {&table.x, &table.y}) {
            std::vector<GrsPoint> vertices = edgeVertices(extent, &random);
            for (std::size_t i = 0; i < vertices.size(); i += 4) {
                GrsFour values = {};
                for (std::size_t lane = 0; lane < 4 && i + lane < vertices.size(); lane++)
                    values[lane] = axis == &table.x ? vertices[i + lane].x : vertices[i + lane].y;
                GrsFourMask near = grsNearCentres(grsCellScreen(axis), values);
                for (int lane = 0; lane < 4; lane++) {
                    if (grsPickOnAxis(axis, values[lane])) {
                        EXPECT_NE(near[lane], 0) << "value " << values[lane] << " in extent " << extent.left << " "
                                                 << extent.top << " " << extent.right << " " << extent.bottom;
                    }
                }
            }
        }
    }
}

TEST(PickTable, BoundsStayInDouble)
{
    // The pick point of pixel (200, 250) is exactly (75, 250): 75.01 as a
    // float lies just above 75 + 0.01 in double, so no pixel picks it, while
    // 75.005 is picked.
    GrsPickTable table = startTable({0, 500, 375, 0});
    EXPECT_FALSE(grsPickableSomewhere(&table, {75.01f, 250}));
    EXPECT_TRUE(grsPickableSomewhere(&table, {75.005f, 250}));
}

TEST(PickTable, NothingBeyondTheViewIsPicked)
{
    GrsExtent extent = {0, 1, 1, 0};
    GrsPickTable table = startTable(extent);
    // The last column maps one pixel short of right, the last row one pixel
    // above bottom; the resting position beside the extent is never picked.
    EXPECT_TRUE(grsPickableSomewhere(&table, {0, 1}));
    EXPECT_FALSE(grsPickableSomewhere(&table, {1.02f, 0.5f}));
    EXPECT_FALSE(grsPickableSomewhere(&table, {0.5f, -0.02f}));
    EXPECT_FALSE(grsPickableSomewhere(&table, grsRestingPosition(extent)));
    GrsPickTable empty;
    grsStartPickTable(&empty, extent, 100, 400); // no column right of the thumbnails
    EXPECT_FALSE(grsPickableSomewhere(&empty, {0.5f, 0.5f}));
}

}  // namespace
