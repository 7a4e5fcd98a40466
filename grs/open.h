// Opening a picture file for reading: only a regular file, reached by its
// name after following symlinks, counts as a picture that opens.
#pragma once

// A descriptor open for reading on the named regular file, or -1 when the
// name cannot be opened or names something else (a folder, a FIFO, a socket,
// a device). Never blocks. The caller closes the descriptor.
int grsOpenPicture(const char* name);
