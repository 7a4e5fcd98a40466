// The reference the benchmarks measure against: the program's own display
// pass and drawing routines, compiled a second time here with the picture
// reader's functions swapped for formatted stream extraction (>>), and
// getline into 80 characters for the header. Nothing else differs, so a
// ratio against it measures the reader alone.
#include "stream_reference.h"

// Every header the included files use, first: inside the namespace their own
// includes then add nothing.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <istream>
#include <memory>
#include <vector>

#include <GL/glut.h>
#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include "app/app.h"
#include "view/draw.h"
#include "grs/open.h"
#include "grs/pick.h"
#include "grs/reader.h"
#include "view/column.h"
#include "view/view.h"

namespace streamReference {

// The reader's interface over the stream: names found here first, so the
// code included below calls these.
struct GrsReader {
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> file;
    std::istream stream{nullptr};
    bool failed;
};

// The file buffer closes the descriptor it is given, and the drawing closes
// its own: the buffer gets a duplicate.
static void grsStartDescriptor(GrsReader* reader, int descriptor)
{
    reader->file = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(dup(descriptor), std::ios::in);
    reader->stream.rdbuf(reader->file.get());
    reader->failed = false;
}

static bool grsSkipHeader(GrsReader* reader)
{
    char line[80];
    do {
        if (!reader->stream.getline(line, sizeof line)) {
            reader->failed = true;
            return false;
        }
    } while (line[0] != '*');
    return true;
}

template <typename T>
static bool streamRead(GrsReader* reader, T* value)
{
    reader->failed = !(reader->stream >> *value);
    return !reader->failed;
}

static bool grsReadInt(GrsReader* reader, int* value) { return streamRead(reader, value); }
static bool grsReadFloat(GrsReader* reader, float* value) { return streamRead(reader, value); }
static bool grsReadPoints(GrsReader* reader, GrsPoint* points, int count, int* read)
{
    for (*read = 0; *read < count; ++*read)
        if (!streamRead(reader, &points[*read].x) || !streamRead(reader, &points[*read].y))
            return false;
    return true;
}

#include "view/draw.cpp"
#include "view/column.cpp"
#include "view/display.cpp"

}  // namespace streamReference

void streamDisplay()
{
    streamReference::display();
}
