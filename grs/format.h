// The GRS format's limits, said once for the reader's checks, the viewer's
// drawing, the grs programs and the tests.
#pragma once

#include <cstdint>

// The longest header line, in bytes, and the most points of a polyline that
// the main view holds.
constexpr std::uint64_t grsHeaderLineMost = 79;
constexpr int grsPolylineMost = 1000;
