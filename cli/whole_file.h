// Writing a file whole or not at all, as grs import, export and render write
// their output, and the parts of a path that takes.
#pragma once

#include <string>

// Writes bytes to path through a temporary file in the same folder, renamed
// over path at the end; "-" is standard output. On failure path is left as
// it was and error says what went wrong.
bool writeWhole(const std::string& path, const std::string& bytes, std::string* error);

// The folder part of a path ("." for a bare name) and its last part.
std::string folderOf(const std::string& path);
std::string baseName(const std::string& path);
