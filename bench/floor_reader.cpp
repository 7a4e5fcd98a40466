// The floor's tapes: one per picture file, recorded through the real reader
// the first time the file is drawn, replayed on every later drawing. Both
// drawing routines read a file with the same calls in the same order, so one
// tape serves both.
#include "floor_reader.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "grs/open.h"
#include "grs/reader.h"

namespace {

// One call: whether it gave a value, and the value's bits as it left them.
struct Call {
    bool ok;
    std::uint32_t bits;
};

}  // namespace

struct FloorTape {
    std::vector<Call> calls;
    bool complete = false;
};

static std::map<std::string, FloorTape> tapes;
static std::string lastOpened;
// The real reader of the one reading being recorded: drawing never nests.
static GrsReader realReader;
static FloorTape* recording = nullptr;

int floorOpen(const char* name)
{
    lastOpened = name;
    return grsOpenPicture(name);
}

void floorStart(FloorReader* reader, int descriptor)
{
    // The reading recorded before this one has ended.
    if (recording != nullptr)
        recording->complete = true;
    recording = nullptr;
    FloorTape* tape = &tapes[lastOpened];
    reader->tape = tape;
    reader->next = 0;
    reader->failed = false;
    reader->recording = !tape->complete;
    if (reader->recording) {
        tape->calls.clear();
        recording = tape;
        grsStartDescriptor(&realReader, descriptor);
    }
}

template <typename Value, typename Read>
static bool replay(FloorReader* reader, Value* value, Read read)
{
    static_assert(sizeof(Value) == sizeof(std::uint32_t));
    Call call;
    if (reader->recording) {
        call.ok = read(value);
        std::memcpy(&call.bits, value, sizeof call.bits);
        reader->tape->calls.push_back(call);
    } else {
        if (reader->next == reader->tape->calls.size()) {
            reader->failed = true;
            return false;
        }
        call = reader->tape->calls[reader->next++];
        std::memcpy(value, &call.bits, sizeof call.bits);
    }
    reader->failed = reader->failed || !call.ok;
    return call.ok;
}

bool floorSkipHeader(FloorReader* reader)
{
    int unused = 0;
    return replay(reader, &unused, [](int*) { return grsSkipHeader(&realReader); });
}

bool floorReadInt(FloorReader* reader, int* value)
{
    return replay(reader, value, [](int* v) { return grsReadInt(&realReader, v); });
}

bool floorReadFloat(FloorReader* reader, float* value)
{
    return replay(reader, value, [](float* v) { return grsReadFloat(&realReader, v); });
}
