// The reference the benchmarks measure against: one display pass as the
// program makes it, but reading every number with formatted stream
// extraction (>>). Bench-only; the program never links it.
#pragma once

void streamDisplay();
