// Reading the text of a GRS picture: the comment header and the numbers of
// the body, taken the way formatted stream input in the classic locale takes
// them, but scanned from a fixed buffer so that the reading takes the same
// memory for a picture of any size, at the speed of std::from_chars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

constexpr std::size_t grsBufferSize = 64 * 1024;

// The sentinel and the bytes after it, all zero: the digit scanner loads
// eight bytes at a time from any byte up to the sentinel.
constexpr std::size_t grsBufferTail = 8;

// One reading of one picture; it holds its buffer, 64 KiB. Only grsRefill
// touches the source. The bytes not yet scanned lie in [cursor, end), and
// *end is always a NUL sentinel, which is neither a digit nor a space, so the
// scanning loops stop on it by themselves and look for a refill only there.
struct GrsReader {
    int descriptor;           // source of the bytes, or -1 for the others
    std::istream* stream;     // source of the bytes, or null for the others
    const char* memory;       // the bytes in memory not yet copied into the buffer
    std::size_t memoryLeft;
    std::size_t bufferStart;  // position in the input of buffer[0]
    char* cursor;
    char* end;
    bool atEnd;               // the source has no more bytes
    bool failed;              // a read failed; every later read fails too
    char buffer[grsBufferSize + grsBufferTail];
};

// The reading starts on an open descriptor (the caller keeps and closes
// it), on a stream, or on bytes in memory.
void grsStartDescriptor(GrsReader* reader, int descriptor);
void grsStartStream(GrsReader* reader, std::istream* stream);
void grsStartMemory(GrsReader* reader, const char* data, std::size_t size);

// Consumes the comment header up to and including the first line whose first
// character is "*". Lines may be of any length. False when the input ends
// before such a line.
bool grsSkipHeader(GrsReader* reader);

// One line of the comment header, as grsSkipHeader takes it.
struct GrsHeaderLine {
    int first;              // its first byte, or -1 when the input had ended
    std::size_t length;     // its bytes before the line end (a line feed, or CR LF)
    bool feed;              // it ended at a line feed, not at the end of the input
};

// Consumes one header line up to and including its line feed. False, with
// nothing consumed, at the end of the input. grsSkipHeader is this, repeated
// until a line whose first byte is "*".
bool grsReadHeaderLine(GrsReader* reader, GrsHeaderLine* line);
// True for the line that closes the header.
inline bool grsClosesHeader(const GrsHeaderLine& line) { return line.first == '*'; }

// The byte at the cursor, refilling the buffer when it is used up; -1 at the
// end of the input. Consumes nothing.
int grsPeekByte(GrsReader* reader);

// The white space of the classic locale, which the reads skip: space, \t,
// \n, \v, \f and \r.
inline bool grsIsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Each read skips leading white space and scans one number. True when it gave
// a value; a float too small for its type gives the rounded value or ±0, as
// the stream does. On a malformed number, or one too large for its type, the
// value is set as the stream sets it (0, or the limit of the type) and false
// is returned; at the end of the input, or once any read has failed, the
// value is left untouched.
bool grsReadInt(GrsReader* reader, int* value);
bool grsReadFloat(GrsReader* reader, float* value);

// Bytes consumed so far: the position a stream would report.
inline std::size_t grsConsumed(const GrsReader* reader)
{
    return reader->bufferStart + static_cast<std::size_t>(reader->cursor - reader->buffer);
}

// Reads the rest of the input; the total of bytes read.
inline std::uint64_t grsReadToEnd(GrsReader* reader)
{
    while (grsPeekByte(reader) >= 0)
        reader->cursor = reader->end;
    return grsConsumed(reader);
}
