// The window's layout and the format's limits, said once for the viewer, the
// grs command, the benchmarks and the tests.
#pragma once

#include <cstdint>

#include "grs/pick.h"

// The window the viewer opens, in pixels.
constexpr int grsStartWidth = 500;
constexpr int grsStartHeight = 500;

// The thumbnail column is a quarter of the window's height wide, in
// truncating int arithmetic; the main view begins right of it. (The pick
// mapping alone divides the height in floating point.)
constexpr int grsColumnShare = 4;
constexpr int grsColumnWidth(int height) { return height / grsColumnShare; }

// The main view of the start window: 375 × 500 pixels, 3 : 4.
constexpr int grsStartViewWidth = grsStartWidth - grsColumnWidth(grsStartHeight);
constexpr int grsStartViewHeight = grsStartHeight;
constexpr double grsStartViewAspect = double(grsStartViewWidth) / grsStartViewHeight;

// The bundled pictures' extent, 3 : 4 like the main view, which the grs
// command fits drawings into by default.
constexpr GrsExtent grsDefaultExtent = {1, 9, 7, 1};

// The format's limits: the longest header line, in bytes, and the most
// points of a polyline that the main view holds.
constexpr std::uint64_t grsHeaderLineMost = 79;
constexpr int grsPolylineMost = 1000;
