// Reading the text of a GRS picture: the comment header and the numbers of
// the body, taken the way formatted stream input in the classic locale takes
// them, but scanned from a fixed buffer so that the reading takes the same
// memory for a picture of any size, at the speed of std::from_chars.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "grs/digits.h"
#include "grs/pick.h"

constexpr std::size_t grsBufferSize = 64 * 1024;

// The sentinel and the bytes after it, all zero: the digit scanner loads
// eight bytes at a time, and the vertex scanner 32 and a few words past
// them, from any byte up to the sentinel.
constexpr std::size_t grsBufferTail = 64;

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
    // When set, handed the buffer just before a refill drops its bytes; the
    // starts leave it unset.
    void (*dropping)(const GrsReader* reader, void* context);
    void* droppingContext;
    // Zeros before the buffer: the vertex scanner loads the 16 bytes that
    // end with a number, which may begin before the buffer does. They fill
    // a 64-byte line, so that the buffer begins on the next: the kernel
    // copies a read's bytes several times faster into a buffer that begins
    // on a line than into one that begins 8 to 24 bytes past it.
    alignas(64) char bufferHead[64];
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
// \n, \v, \f and \r, as bits 32 and 9 to 13 of a mask, tested at once
// with no branch between them.
inline bool grsIsSpace(int c)
{
    constexpr std::uint64_t spaces = std::uint64_t{1} << ' ' | std::uint64_t{0x1f} << '\t';
    return static_cast<unsigned>(c) <= ' ' && ((spaces >> c) & 1) != 0;
}

// Each read skips leading white space and scans one number. True when it gave
// a value; a float too small for its type gives the rounded value or ±0, as
// the stream does. On a malformed number, or one too large for its type, the
// value is set as the stream sets it (0, or the limit of the type) and false
// is returned; at the end of the input, or once any read has failed, the
// value is left untouched.
bool grsReadInt(GrsReader* reader, int* value);
inline bool grsReadFloat(GrsReader* reader, float* value);
// A vertex: the two float reads x then y, in one call.
inline bool grsReadPoint(GrsReader* reader, float* x, float* y);

// Reads up to count vertices into points, each as grsReadPoint reads it;
// *read is how many it gave. False when a read failed, with the reader as
// grsReadPoint leaves it and points[*read] possibly written. Where the build
// and the processor have a vector scanner, the white space of 64 bytes is
// told from the numbers at once, and a vertex whose two numbers are short
// decimals, each followed by white space inside the buffer, is checked and
// converted in one vector, to the same floats as grsReadFloat gives; with
// AVX2 also one whose numbers are up to 16 bytes with an exponent of up to
// three digits. Every other vertex is read by grsReadPoint.
bool grsReadPoints(GrsReader* reader, GrsPoint* points, int count, int* read);

// The scanners grsReadPoints may use: the byte scanner (grsReadPoint alone),
// SSE2's and AVX2's. grsReadPoints takes the best that the build and the
// processor have; the tests run each against the others.
enum GrsScanner { grsScalarScanner, grsSse2Scanner, grsAvx2Scanner };
bool grsScannerAvailable(GrsScanner scanner);
bool grsReadPointsWith(GrsScanner scanner, GrsReader* reader, GrsPoint* points, int count, int* read);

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

// grsReadFloat's common path, inline so that a loop of reads keeps its
// registers from one number to the next: the scan in place, then an exact
// conversion. Its rare paths are in reader.cpp.

// The optional sign at p: steps over it and tells whether it was a minus. A
// sign that is the last byte of the buffer leaves p on the sentinel, where
// the number goes on after a refill.
inline const char* grsTakeSign(const char* p, bool* negative)
{
    *negative = *p == '-';
    return p + (*p == '+' || *p == '-');
}

// The sign by its bit: a branch on it would be mispredicted for every other
// number of a picture around the origin.
inline float grsWithSign(float magnitude, bool negative)
{
    std::uint32_t sign = static_cast<std::uint32_t>(negative) << 31;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) ^ sign);
}

// Powers of ten that a float holds exactly (5^10 < 2^24), and that a double
// does (5^22 < 2^53).
inline constexpr float grsFloatPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
inline constexpr double grsDoublePowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The rest of grsReadFloat, from the cursor, for every number the common
// path does not take: one after white space that runs to the end of the
// buffer, one that the buffer does not hold whole, one too long or too far
// from 1 for the exact conversion or that it leaves halfway between two
// floats, one malformed or out of range.
bool grsReadFloatSlowly(GrsReader* reader, float* value);

// The common path of one float: white space skipped, the number scanned in
// place from c and converted exactly. Returns the byte after it, or null,
// with the value untouched, for a number it does not take.
inline const char* grsFloatAt(const char* c, const char* end, float* value)
{
    while (grsIsSpace(static_cast<unsigned char>(*c)))
        ++c;
    bool negative = false;
    const char* first = grsTakeSign(c, &negative);
    // The scan: digits, one point, digits, and an exponent mark with an
    // optional sign and digits, which is all the stream takes after the
    // sign; the byte that ends it ends the stream's reading too, unless it
    // is the end of the buffer (white space that ran to it ends here too).
    const char* p = first;
    std::uint64_t digits = 0;  // all the digits as one integer; wraps past 19
    while (*p >= '0' && *p <= '9')
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    std::ptrdiff_t count = p - first;
    std::ptrdiff_t power = 0;
    if (*p == '.') {
        const char* point = ++p;
        p = grsScanDigits(p, &digits);
        power = point - p;
        count += p - point;
    }
    bool wellFormed = count > 0;
    if (wellFormed && (*p | 0x20) == 'e') {
        const char* q = p + 1;
        bool negativeExponent = *q == '-';
        if (*q == '+' || *q == '-')
            ++q;
        wellFormed = *q >= '0' && *q <= '9';
        // The exponent only serves the exact conversion, for which any value
        // past 99 is as good as its own.
        int exponent = 0;
        for (; *q >= '0' && *q <= '9'; ++q)
            if (exponent < 100)
                exponent = exponent * 10 + (*q - '0');
        power += negativeExponent ? -exponent : exponent;
        p = q;
    }
    if (!wellFormed || p == end || count > 19)
        return nullptr;
    // The conversion, exact where the decimal's digits, as one integer, and
    // its power of ten are exact in a floating type, so that one IEEE
    // division or multiplication rounds the decimal itself. Of at most 2^24
    // with a fraction of up to ten digits (nearly every coordinate) the two
    // are exact floats, and one float division is the nearest float.
    if (digits <= (std::uint64_t{1} << 24) && power >= -10 && power <= 0) {
        *value = grsWithSign(static_cast<float>(static_cast<std::int32_t>(digits)) / grsFloatPowers[-power], negative);
        return p;
    }
    // Of at most 2^53 with a power of ten from -22 to 22 they are exact
    // doubles, and the operation gives the double nearest to the decimal.
    // Rounding that double to a float gives the float nearest to the decimal,
    // unless the double lies exactly halfway between two floats: the decimal
    // lies less than half a double's step from it, so on the same side of
    // every other halfway point. (These values lie far inside a float's
    // range, where the halfway points are doubles.)
    if (digits > (std::uint64_t{1} << 53) || power < -22 || power > 22)
        return nullptr;
    // Both, and the one that holds chosen without a branch: whether a number
    // has an exponent is as random as its sign.
    double nearest = static_cast<double>(digits);
    double divided = nearest / grsDoublePowers[power < 0 ? -power : 0];
    double multiplied = nearest * grsDoublePowers[power > 0 ? power : 0];
    nearest = power < 0 ? divided : multiplied;
    // The 29 bits of a double's significand below a float's.
    constexpr std::uint64_t belowFloat = (std::uint64_t{1} << 29) - 1;
    if ((std::bit_cast<std::uint64_t>(nearest) & belowFloat) == std::uint64_t{1} << 28)
        return nullptr;
    *value = grsWithSign(static_cast<float>(nearest), negative);
    return p;
}

inline bool grsReadFloat(GrsReader* reader, float* value)
{
    if (reader->failed)
        return false;
    const char* p = grsFloatAt(reader->cursor, reader->end, value);
    if (p == nullptr)
        return grsReadFloatSlowly(reader, value);
    reader->cursor = const_cast<char*>(p);
    return true;
}

// Two floats, as grsReadFloat(x) and then grsReadFloat(y) read them, with
// the cursor kept in a register between the two.
inline bool grsReadPoint(GrsReader* reader, float* x, float* y)
{
    if (reader->failed)
        return false;
    const char* p = grsFloatAt(reader->cursor, reader->end, x);
    if (p == nullptr)
        return grsReadFloatSlowly(reader, x) && grsReadFloat(reader, y);
    const char* q = grsFloatAt(p, reader->end, y);
    reader->cursor = const_cast<char*>(q != nullptr ? q : p);
    return q != nullptr || grsReadFloatSlowly(reader, y);
}
