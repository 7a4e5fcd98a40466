// The redraw floor's reader: the first reading of each picture file goes
// through the real reader and is kept as a tape of what every call gave;
// every later reading of the file replays the tape, with no parsing.
#pragma once

#include <cstddef>

struct FloorTape;

struct FloorReader {
    FloorTape* tape;
    std::size_t next;  // the next call's place on the tape
    bool recording;    // this reading is the file's first, through the real reader
    bool failed;       // a read failed; every later read fails too
};

// Opens the file as the viewer does (a descriptor, or -1) and notes its name
// for the start that follows.
int floorOpen(const char* name);
void floorStart(FloorReader* reader, int descriptor);
bool floorSkipHeader(FloorReader* reader);
bool floorReadInt(FloorReader* reader, int* value);
bool floorReadFloat(FloorReader* reader, float* value);
