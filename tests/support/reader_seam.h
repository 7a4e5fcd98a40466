// The test build of the reader (the vantrel_reader_seam library): the most
// bytes one refill takes, grsBufferSize unless a test sets it smaller, so
// that refills split numbers and header lines at every place.
#pragma once

#include <cstddef>

extern std::size_t grsRefillChunk;
