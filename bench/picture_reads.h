// Three ways to read every number of a GRS picture in file order, for the
// reading benchmarks: the picture reader, formatted stream extraction, and a
// bare std::from_chars loop over bytes already in memory. Each returns the
// same checksum of the values for the same well-formed file.
#pragma once

#include <cstdint>
#include <string>

double readWithReader(const char* path);
double readWithStream(const char* path);
double readWithFromChars(const std::string& bytes);

// The picture examined as `grs check` examines it, reading the file through
// its descriptor; returns the vertex count and counts the diagnostics.
double checkPicture(const char* path, std::uint64_t* diagnostics);
