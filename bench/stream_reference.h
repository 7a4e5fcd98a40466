// The reference the benchmarks measure against: the drawing routines and the
// display pass as they would be with formatted stream extraction (>>) in place
// of the picture reader. Bench-only copies; the program never links them.
#pragma once

void streamDrawGRSFile(const char* name);
void streamDrawGRSFileV2(const char* name);
void streamDisplay();
