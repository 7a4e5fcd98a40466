// Writing a file whole or not at all, as grs import, export and render write
// their output, and the parts of a path that takes: a regular file is
// replaced whole through a temporary file and a rename, a symlink's target
// is replaced the same way, a device, a FIFO or standard output is written
// in place, and a set of files (a Shapefile's) is renamed into place
// together or not at all. Every write, sync and close is checked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Writes bytes to path as writeOutputs writes one file (below).
bool writeWhole(const std::string& path, const std::string& bytes, std::string* error);

// Bytes made as they are written, for a file too large to be held whole
// first: write hands every piece to put, in order, and stops with false
// when put fails (errno then says why). It may be called again from the
// start, when a file must be written anew.
struct ByteStream {
    bool (*write)(void* context, bool (*put)(void* sink, const char* bytes, std::size_t count), void* sink);
    void* context;
};

// Writes what the stream makes to path as writeWhole writes bytes.
bool writeWholeStreamed(const std::string& path, const ByteStream& stream, std::string* error);

// The folder part of a path ("." for a bare name) and its last part.
std::string folderOf(const std::string& path);
std::string baseName(const std::string& path);
// The extension of a file name's last part, in lower case, without its dot:
// "svg" for "Drawing.SVG", "" for "a.d/file" or "file".
std::string fileExtension(const std::string& name);
// The text with its ASCII capitals made small, as names of formats and
// extensions are compared.
std::string lowerCase(std::string text);

// Empty when OUT suits a command that writes one format, whose extension
// is given ("grs", "png"): standard output, a name with no extension, or
// that extension in any case. Else the usage problem, in the words every
// command uses: "a.svg: '.svg' names no format grs import writes; end OUT
// with .grs, or with no extension".
std::string outputNameProblem(const std::string& out, const char* command, const char* extension);

// One file of what is written: where it goes, and its bytes.
struct OutputFile {
    std::string path;
    std::string bytes;
};

// Remembers the source being converted, so that no output replaces it.
// A name that does not exist protects nothing.
void protectSource(const std::string& name);

// Whether path may be written: "-", a missing name in an existing folder,
// a regular file, a symlink to one of those, or (alone) a character device
// or a FIFO; never a folder, a block device, a socket or the source. False
// with the reason in error ("OUT: is a folder").
bool checkOutput(const std::string& path, bool alone, std::string* error);

// Writes the files, each checked first; "-" is standard output. On failure
// every file is left as it was and error says what went wrong. SIGINT and
// SIGTERM remove the temporary files before the program ends. A set of
// several files is named only once all of it is written, and the files
// named in gone (what an old set had beside it that the new one has not)
// are removed once it is in place.
bool writeOutputs(const std::vector<OutputFile>& files, const std::vector<std::string>& gone,
                  std::string* error);

// The name the symlinks at path lead to, followed to the end (the path
// itself when it is none); a dangling link leads to the name it holds.
std::string followLinks(const std::string& path);

