// Three ways to read every number of a GRS picture in file order, for the
// reading benchmarks: the picture reader, formatted stream extraction, and a
// bare std::from_chars loop over bytes already in memory. Each returns the
// same checksum of the values for the same well-formed file.
#pragma once

#include <string>

double readWithReader(const char* path);
double readWithStream(const char* path);
double readWithFromChars(const std::string& bytes);
