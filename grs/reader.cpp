// The GRS reader: header skip and number scanning over a fixed buffer. The
// scanners accept exactly the characters that formatted stream input accepts
// in the classic locale and fail where it fails. Each kind of number is read
// on one path: its sign, then its digits scanned in place and converted
// (exactly, or by std::from_chars). A number that the buffer does not hold
// whole, or that is malformed or out of range, goes on from the same place on
// the path's slow branch, byte by byte through the refills.
#include "grs/reader.h"
#include "grs/digits.h"
#include "grs/float_chars.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <istream>

#include <unistd.h>

#ifdef VANTREL_READER_SEAM
// The reader built for the tests: they set the most bytes one refill takes,
// so that numbers and lines are split by refills at every place.
std::size_t grsRefillChunk = grsBufferSize;
#else
constexpr std::size_t grsRefillChunk = grsBufferSize;
#endif

// Only this function touches the source. It leaves the sentinel behind the
// bytes it brought in; false when the source has nothing more.
static bool grsRefill(GrsReader* reader)
{
    if (reader->atEnd)
        return false;
    if (reader->dropping != nullptr)
        reader->dropping(reader, reader->droppingContext);
    std::size_t chunk = std::min(grsRefillChunk, grsBufferSize);
    std::size_t size = 0;
    if (reader->descriptor >= 0) {
        // A read error ends the input as the end of the file does.
        ssize_t got;
        do
            got = read(reader->descriptor, reader->buffer, chunk);
        while (got < 0 && errno == EINTR);
        size = got > 0 ? static_cast<std::size_t>(got) : 0;
    } else if (reader->stream) {
        // Through the stream, not its buffer: a read error (a folder opened
        // as a file reports one) then only sets the stream's bad bit, where
        // the file buffer itself would throw.
        reader->stream->read(reader->buffer, static_cast<std::streamsize>(chunk));
        std::streamsize got = reader->stream->gcount();
        size = got > 0 ? static_cast<std::size_t>(got) : 0;
    } else {
        size = std::min(chunk, reader->memoryLeft);
        std::memcpy(reader->buffer, reader->memory, size);
        reader->memory += size;
        reader->memoryLeft -= size;
    }
    reader->bufferStart += static_cast<std::size_t>(reader->end - reader->buffer);
    reader->cursor = reader->buffer;
    reader->end = reader->buffer + size;
    std::memset(reader->end, 0, grsBufferTail);
    if (size == 0)
        reader->atEnd = true;
    return size != 0;
}

static void grsStart(GrsReader* reader)
{
    reader->bufferStart = 0;
    reader->cursor = reader->buffer;
    reader->end = reader->buffer;
    std::memset(reader->buffer, 0, grsBufferTail);
    reader->atEnd = false;
    reader->failed = false;
    reader->dropping = nullptr;
    reader->droppingContext = nullptr;
}

void grsStartDescriptor(GrsReader* reader, int descriptor)
{
    reader->descriptor = descriptor;
    reader->stream = nullptr;
    reader->memory = nullptr;
    reader->memoryLeft = 0;
    grsStart(reader);
}

void grsStartStream(GrsReader* reader, std::istream* stream)
{
    reader->descriptor = -1;
    reader->stream = stream;
    reader->memory = nullptr;
    reader->memoryLeft = 0;
    grsStart(reader);
}

void grsStartMemory(GrsReader* reader, const char* data, std::size_t size)
{
    reader->descriptor = -1;
    reader->stream = nullptr;
    reader->memory = data;
    reader->memoryLeft = size;
    grsStart(reader);
}


// The byte at the cursor, or -1 at the end of the input.
static inline int peekByte(GrsReader* reader)
{
    if (reader->cursor == reader->end && !grsRefill(reader))
        return -1;
    return static_cast<unsigned char>(*reader->cursor);
}

static inline int nextByte(GrsReader* reader)
{
    ++reader->cursor;
    return peekByte(reader);
}

static inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

static inline bool isSpace(int c) { return grsIsSpace(c); }

int grsPeekByte(GrsReader* reader)
{
    return peekByte(reader);
}

bool grsReadHeaderLine(GrsReader* reader, GrsHeaderLine* line)
{
    line->first = peekByte(reader);
    line->length = 0;
    line->feed = false;
    if (line->first < 0)
        return false;
    // Skip to just past this line's line feed, or to the end of the input,
    // remembering the byte before the cursor to tell a CR LF line end.
    int last = -1;
    for (;;) {
        std::size_t left = static_cast<std::size_t>(reader->end - reader->cursor);
        char* feed = static_cast<char*>(std::memchr(reader->cursor, '\n', left));
        if (feed) {
            std::size_t before = static_cast<std::size_t>(feed - reader->cursor);
            if (before > 0)
                last = static_cast<unsigned char>(feed[-1]);
            line->length += before;
            if (last == '\r')
                --line->length;
            reader->cursor = feed + 1;
            line->feed = true;
            return true;
        }
        line->length += left;
        if (left > 0)
            last = static_cast<unsigned char>(reader->end[-1]);
        reader->cursor = reader->end;
        if (!grsRefill(reader))
            return true;
    }
}

bool grsSkipHeader(GrsReader* reader)
{
    GrsHeaderLine line;
    while (grsReadHeaderLine(reader, &line))
        if (grsClosesHeader(line))
            return true;
    reader->failed = true;
    return false;
}

// The start of every number: skips white space. False, leaving the value
// untouched as a stream does, once a read has failed or when only white space
// is left.
static bool startNumber(GrsReader* reader)
{
    if (reader->failed)
        return false;
    for (;;) {
        char* p = reader->cursor;
        while (isSpace(static_cast<unsigned char>(*p)))
            ++p;
        reader->cursor = p;
        if (p != reader->end)
            return true;
        if (!grsRefill(reader)) {
            reader->failed = true;
            return false;
        }
    }
}


// The slow branch of an int: from the cursor, just past the sign, through
// the refills. It takes every int the fast way leaves: one that runs into the
// end of the buffer, one of more than 18 digits, one with no digit at all.
[[gnu::noinline]] static bool readIntByteByByte(GrsReader* reader, bool negative, int* value)
{
    // The stream accumulates in a long and clamps to int afterwards, so any
    // digit string beyond the range of an int fails with the int's limit. The
    // magnitude saturates past that range, and every digit is consumed.
    constexpr std::uint64_t saturated = std::uint64_t{1} << 32;
    std::uint64_t magnitude = 0;
    bool anyDigit = false;
    for (;;) {
        const char* p = reader->cursor;
        while (isDigit(static_cast<unsigned char>(*p))) {
            magnitude = std::min(magnitude * 10 + static_cast<unsigned>(*p - '0'), saturated);
            ++p;
        }
        anyDigit = anyDigit || p != reader->cursor;
        reader->cursor = const_cast<char*>(p);
        if (p != reader->end || !grsRefill(reader))
            break;
    }
    if (!anyDigit) {
        *value = 0;
    } else if (magnitude > (negative ? std::uint64_t{1} << 31 : std::uint64_t{INT_MAX})) {
        *value = negative ? INT_MIN : INT_MAX;
    } else {
        *value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                          : static_cast<int>(magnitude);
        return true;
    }
    reader->failed = true;
    return false;
}

bool grsReadInt(GrsReader* reader, int* value)
{
    if (!startNumber(reader))
        return false;
    bool negative = false;
    const char* first = grsTakeSign(reader->cursor, &negative);
    // The scan, in place: up to 18 digits cannot wrap the magnitude, and the
    // byte after them ends the stream's reading too, unless it is the end of
    // the buffer.
    const char* p = first;
    std::uint64_t magnitude = 0;
    while (isDigit(static_cast<unsigned char>(*p)))
        magnitude = magnitude * 10 + static_cast<unsigned>(*p++ - '0');
    std::ptrdiff_t count = p - first;
    if (count > 0 && count <= 18 && p != reader->end
        && magnitude <= (negative ? std::uint64_t{1} << 31 : std::uint64_t{INT_MAX})) {
        *value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                          : static_cast<int>(magnitude);
        reader->cursor = const_cast<char*>(p);
        return true;
    }
    reader->cursor = const_cast<char*>(first);
    return readIntByteByByte(reader, negative, value);
}

// More significant digits than any decimal number needs to round to the right
// float: every point halfway between two floats has fewer. Digits past these
// only matter as "some later digit was non-zero".
constexpr int keptDigits = 200;
// The written exponent saturates here. That is far beyond the length of any
// file, so adding the digits' own scale (one per digit of the number) can
// never bring a saturated exponent back into range, and a billion zeros after
// the point still cancel against an exponent of a billion.
constexpr std::int64_t exponentCap = 100000000000000000;
// Beyond this power of ten every number of kept digits overflows or
// underflows; the text handed to from_chars stays short.
constexpr std::int64_t powerCap = 100000;

// A float's digits as the slow branch gathers them, in fixed memory whatever
// the length of the number.
struct Decimal {
    bool negative;
    int count;             // significant digits kept, the first non-zero first
    bool sticky;           // a digit past the kept ones was non-zero
    std::int64_t scale;    // value = digits × 10^(scale + exponent)
    std::int64_t exponent; // the written exponent, saturated at exponentCap
    char digits[keptDigits];
};

static void addDigit(Decimal* number, int c, bool fraction)
{
    if (number->count == 0 && c == '0') {
        if (fraction)
            --number->scale;
        return;
    }
    if (number->count < keptDigits) {
        number->digits[number->count++] = static_cast<char>(c);
        if (fraction)
            --number->scale;
    } else {
        number->sticky |= c != '0';
        if (!fraction)
            ++number->scale;
    }
}

// The gathered digits as a float, through std::from_chars on a short
// normalised copy; false, with ±FLT_MAX, for a value too large, as the stream
// has it, while one too small reads as ±0 and does not fail.
static bool decimalToFloat(const Decimal* number, float* value)
{
    float zero = number->negative ? -0.0f : 0.0f;
    if (number->count == 0) {
        *value = zero;
        return true;
    }
    char text[keptDigits + 32];
    char* p = text;
    if (number->negative)
        *p++ = '-';
    std::memcpy(p, number->digits, static_cast<std::size_t>(number->count));
    p += number->count;
    std::int64_t power = number->scale + number->exponent;
    if (number->sticky) {
        *p++ = '1';
        --power;
    }
    power = std::clamp(power, -powerCap, powerCap);
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, power).ptr;
    std::from_chars_result result = grsFloatFromChars(text, p, *value);
    if (result.ec == std::errc())
        return true;
    if (number->count + power > 0) {
        *value = number->negative ? -FLT_MAX : FLT_MAX;
        return false;
    }
    *value = zero;
    return true;
}

// The slow branch of a float: from the cursor, just past the sign, digit by
// digit through the refills, gathering the digits into a Decimal. It takes
// every number the fast way leaves: one that runs into the end of the buffer,
// one malformed ("1e+x", ".", "inf"), one out of range.
[[gnu::noinline]] static bool readFloatByteByByte(GrsReader* reader, bool negative, float* value)
{
    Decimal number;
    number.negative = negative;
    number.count = 0;
    number.sticky = false;
    number.scale = 0;
    number.exponent = 0;

    int c = peekByte(reader);
    bool mantissa = false;
    bool point = false;
    bool scientific = false;
    bool exponentNegative = false;
    bool exponentDigit = false;
    for (;;) {
        if (isDigit(c)) {
            if (scientific) {
                exponentDigit = true;
                if (number.exponent < exponentCap)
                    number.exponent = number.exponent * 10 + (c - '0');
            } else {
                mantissa = true;
                addDigit(&number, c, point);
            }
        } else if (c == '.' && !point && !scientific) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !scientific && mantissa) {
            // The stream takes the "e" and a sign after it even when no digit
            // follows; the number then fails as a whole.
            scientific = true;
            c = nextByte(reader);
            if (c == '+' || c == '-')
                exponentNegative = c == '-';
            else
                continue;
        } else {
            break;
        }
        c = nextByte(reader);
    }
    if (exponentNegative)
        number.exponent = -number.exponent;

    bool ok = mantissa && (!scientific || exponentDigit);
    if (!ok)
        *value = 0;
    else
        ok = decimalToFloat(&number, value);
    if (!ok)
        reader->failed = true;
    return ok;
}

// The way from the cursor that takes every number. White space that runs to
// the end of the buffer is skipped, and the number read after a refill,
// where the common path may take it; any other number goes from its sign to
// the slow branch.
bool grsReadFloatSlowly(GrsReader* reader, float* value)
{
    char* start = reader->cursor;
    while (isSpace(static_cast<unsigned char>(*start)))
        ++start;
    reader->cursor = start;
    if (start == reader->end) {
        if (!grsRefill(reader)) {
            reader->failed = true;
            return false;
        }
        return grsReadFloat(reader, value);
    }
    bool negative = false;
    reader->cursor = const_cast<char*>(grsTakeSign(start, &negative));
    return readFloatByteByByte(reader, negative, value);
}
