// The window's layout, said once for the viewer, the grs programs, the
// benchmarks and the tests.
#pragma once

// The picture table: slot number (and value of currentIcon) to file name,
// relative to the current folder.
constexpr int pictureCount = 4;
extern const char* const pictureFiles[pictureCount];

// The window the viewer opens, in pixels.
constexpr int grsStartWidth = 500;
constexpr int grsStartHeight = 500;

// The thumbnail column is a quarter of the window's height wide, in
// truncating int arithmetic; the main view begins right of it. (The pick
// mapping alone divides the height in floating point.)
constexpr int grsColumnShare = 4;
constexpr int grsColumnWidth(int height) { return height / grsColumnShare; }

// The lower bound of the column's band of slot 0 to 3, top to bottom:
// (slot + 1) quarters of the height, each multiplied first, so that bands and
// slots coincide only when the height is a multiple of 4. The last band ends
// at the height itself.
constexpr int grsColumnBand(int height, int slot)
{
    return slot + 1 == grsColumnShare ? height : (slot + 1) * height / grsColumnShare;
}

// The main view of the start window: 375 × 500 pixels, 3 : 4.
constexpr int grsStartViewWidth = grsStartWidth - grsColumnWidth(grsStartHeight);
constexpr int grsStartViewHeight = grsStartHeight;
constexpr double grsStartViewAspect = double(grsStartViewWidth) / grsStartViewHeight;
