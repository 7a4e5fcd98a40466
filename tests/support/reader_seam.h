// The test build of the reader (the vantrel_reader_seam library): the most
// bytes one refill takes, grsBufferSize unless a test sets it smaller, so
// that refills split numbers and header lines at every place; and the
// vertices the vector scanners left to the byte scanner.
#pragma once

#include <cstddef>

extern std::size_t grsRefillChunk;
extern long grsVerticesByBytes;
