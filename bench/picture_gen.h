// Generated GRS pictures for the benchmarks: well-formed files of a chosen
// size, written straight to disk so that even a 100 MB one needs no memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes a picture of about the given size (never less) to the path and
// returns its size in bytes, or 0 when the file cannot be written. The same
// seed gives the same file. Polylines hold 2 to 1000 points, so the main view
// can draw it.
std::size_t writePicture(const std::string& path, std::size_t bytes, std::uint64_t seed);

// The whole file in memory; empty when it cannot be read.
std::string readWholeFile(const std::string& path);
