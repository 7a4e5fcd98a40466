// Memory high-water marks for the benchmarks: the heap as seen through the
// global operator new, and the resident set as the kernel reports it.
#pragma once

#include <cstddef>

// Bytes now allocated through operator new, and the most since the last reset.
std::size_t heapInUse();
std::size_t heapPeak();
void heapResetPeak();

// Resident set size now and its high-water mark, in bytes (0 when the kernel
// does not report it). Resetting the mark needs /proc/self/clear_refs; false
// when that is refused, in which case rssPeak keeps the process-wide mark.
std::size_t rssNow();
std::size_t rssPeak();
bool rssResetPeak();
