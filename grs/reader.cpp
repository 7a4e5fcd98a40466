// The GRS reader: header skip and number scanning over a fixed buffer. The
// scanners accept exactly the characters that formatted stream input accepts
// in the classic locale and fail where it fails. Short numbers are converted
// in place (exactly, or by std::from_chars), the rest by std::from_chars on a
// short normalised copy.
#include "grs/reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <istream>

#include <unistd.h>

// Only this function touches the source. It leaves the sentinel behind the
// bytes it brought in; false when the source has nothing more.
static bool grsRefill(GrsReader* reader)
{
    if (reader->atEnd)
        return false;
    // A chunk set larger than the buffer still fills only the buffer.
    std::size_t chunk = std::min(reader->chunk, grsBufferSize);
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
    reader->refilled += size;
    reader->cursor = reader->buffer;
    reader->end = reader->buffer + size;
    *reader->end = '\0';
    if (size == 0)
        reader->atEnd = true;
    return size != 0;
}

static void grsStart(GrsReader* reader)
{
    reader->chunk = grsBufferSize;
    reader->refilled = 0;
    reader->cursor = reader->buffer;
    reader->end = reader->buffer;
    reader->buffer[0] = '\0';
    reader->atEnd = false;
    reader->failed = false;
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

std::size_t grsConsumed(const GrsReader* reader)
{
    return reader->refilled - static_cast<std::size_t>(reader->end - reader->cursor);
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

// The white space of the classic locale: space, \t, \n, \v, \f, \r.
static inline bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool grsSkipHeader(GrsReader* reader)
{
    for (;;) {
        int first = peekByte(reader);
        if (first < 0) {
            reader->failed = true;
            return false;
        }
        // Skip to just past this line's line feed, or to the end of the input.
        for (;;) {
            std::size_t left = static_cast<std::size_t>(reader->end - reader->cursor);
            char* feed = static_cast<char*>(std::memchr(reader->cursor, '\n', left));
            if (feed) {
                reader->cursor = feed + 1;
                break;
            }
            reader->cursor = reader->end;
            if (!grsRefill(reader))
                break;
        }
        if (first == '*')
            return true;
    }
}

// Skips white space before a number. False, leaving the value untouched as a
// stream does, once a read has failed or when only white space is left.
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

// The common int, scanned in place: an optional sign and at most 9 digits,
// followed by a byte that is neither a digit nor the end of the buffer, so the
// number can neither continue in the next refill nor leave the range of an
// int. False, having consumed nothing, for anything else; the general scanner
// below then reads it.
static bool readShortInt(GrsReader* reader, int* value)
{
    const char* p = reader->cursor;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    const char* first = p;
    unsigned magnitude = 0;
    while (isDigit(static_cast<unsigned char>(*p)) && p - first < 9)
        magnitude = magnitude * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == first || p == reader->end || isDigit(static_cast<unsigned char>(*p)))
        return false;
    *value = negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
    reader->cursor = const_cast<char*>(p);
    return true;
}

bool grsReadInt(GrsReader* reader, int* value)
{
    if (!startNumber(reader))
        return false;
    if (readShortInt(reader, value))
        return true;
    int c = peekByte(reader);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = nextByte(reader);
    }
    // The stream accumulates in a long and clamps to int afterwards, so any
    // digit string beyond the range of an int fails with the int's limit.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    bool anyDigit = false;
    bool overflow = false;
    while (isDigit(c)) {
        anyDigit = true;
        unsigned digit = static_cast<unsigned>(c - '0');
        if (magnitude > (limit - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
        c = nextByte(reader);
    }
    if (!anyDigit) {
        *value = 0;
    } else if (overflow) {
        *value = negative ? INT_MIN : INT_MAX;
    } else if (negative ? magnitude > std::uint64_t{1} << 31 : magnitude > INT_MAX) {
        *value = negative ? INT_MIN : INT_MAX;
        overflow = true;
    } else {
        *value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                          : static_cast<int>(magnitude);
        return true;
    }
    reader->failed = true;
    return false;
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

static float toFloat(const Decimal* number, bool* inRange)
{
    *inRange = true;
    float zero = number->negative ? -0.0f : 0.0f;
    if (number->count == 0)
        return zero;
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
    float value = 0;
    std::from_chars_result result = std::from_chars(text, p, value);
    if (result.ec == std::errc())
        return value;
    // Out of range: a number too large fails with the largest float, as the
    // stream has it; one too small reads as zero and does not fail.
    if (number->count + power > 0) {
        *inRange = false;
        return number->negative ? -FLT_MAX : FLT_MAX;
    }
    return zero;
}

// Powers of ten that a float holds exactly: 5^10 < 2^24.
static const float exactPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// A float is read in place, without the normalising copy, in one of three
// ways, the cheapest first; each of the first two gives up having consumed
// nothing, and the next one reads the number from where it starts.
//
// First, the simple decimal (most coordinates): at most 2^24 as an integer of
// all its digits, and a power of ten from -10 to 10 once the point and a
// short exponent are taken into account. That integer and the power are exact
// floats, so one IEEE multiplication or division gives the correctly rounded
// value, as the stream gives. It costs about half what from_chars does. The
// byte that ends it is one the stream stops at too: the stream takes digits,
// one point before the exponent, and a sign only first or right after the
// exponent mark, and all of those are taken here.
static bool readSimpleFloat(GrsReader* reader, float* value)
{
    const char* p = reader->cursor;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    // All the digits as one integer; it wraps past 19 digits, which the
    // count tells.
    std::uint64_t digits = 0;
    const char* start = p;
    while (isDigit(static_cast<unsigned char>(*p)))
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    std::ptrdiff_t count = p - start;
    std::ptrdiff_t power = 0;
    if (*p == '.') {
        const char* point = ++p;
        while (isDigit(static_cast<unsigned char>(*p)))
            digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        power = point - p;
        count += p - point;
    }
    if (count == 0 || count > 19 || digits > (std::uint64_t{1} << 24))
        return false;
    if (*p == 'e' || *p == 'E') {
        // One or two exponent digits; none ("1e", "1e+") fails in the stream,
        // which the general scanner reproduces.
        const char* q = p + 1;
        bool negativeExponent = *q == '-';
        if (*q == '+' || *q == '-')
            ++q;
        if (!isDigit(static_cast<unsigned char>(*q)))
            return false;
        int exponent = *q++ - '0';
        if (isDigit(static_cast<unsigned char>(*q)))
            exponent = exponent * 10 + (*q++ - '0');
        if (isDigit(static_cast<unsigned char>(*q)))
            return false;
        power += negativeExponent ? -exponent : exponent;
        p = q;
    }
    // At the end of the buffer the number may go on after a refill.
    if (p == reader->end || power < -10 || power > 10)
        return false;
    float magnitude = static_cast<float>(digits);
    magnitude = power < 0 ? magnitude / exactPowers[-power] : magnitude * exactPowers[power];
    *value = negative ? -magnitude : magnitude;
    reader->cursor = const_cast<char*>(p);
    return true;
}

// Second, std::from_chars straight from the buffer. Its grammar is the
// stream's but for a few spots, and each of those sends the number on to the
// general scanner:
// - a plus sign, which from_chars refuses: it is stepped over, and what
//   follows a sign must be a digit or a point ("+-1" and "-inf" fail in the
//   stream, and so do "inf" and "nan", which from_chars would take);
// - a point with no digit ("." or "-.e1"), which from_chars refuses;
// - a number that ends at "e" or "E": the stream takes an exponent mark
//   without digits ("1e", "1e+") and fails on it;
// - a number that reaches the end of the buffer: it may go on after a refill;
// - a value out of range, which the stream turns into ±FLT_MAX and a failure,
//   or into a rounded value or ±0 without one.
// Every other byte ends both readings at the same place ("1.2.3" and "1e5.5"
// end at the second point in both), and both round correctly to nearest.
[[gnu::noinline]] static bool readFloatWithFromChars(GrsReader* reader, float* value)
{
    const char* first = reader->cursor;
    const char* p = first;
    if (*p == '+')
        first = ++p;
    else if (*p == '-')
        ++p;
    if (!isDigit(static_cast<unsigned char>(*p)) && *p != '.')
        return false;
    float converted = 0;
    std::from_chars_result result = std::from_chars(first, reader->end, converted);
    if (result.ec != std::errc() || result.ptr == reader->end || *result.ptr == 'e' || *result.ptr == 'E')
        return false;
    *value = converted;
    reader->cursor = const_cast<char*>(result.ptr);
    return true;
}

// Last, the general scanner: any float the two above leave (long or split by
// a refill, malformed, out of range), digit by digit through the refills.
[[gnu::noinline]] static bool readLongFloat(GrsReader* reader, float* value)
{
    Decimal number;
    number.negative = false;
    number.count = 0;
    number.sticky = false;
    number.scale = 0;
    number.exponent = 0;

    int c = peekByte(reader);
    if (c == '+' || c == '-') {
        number.negative = c == '-';
        c = nextByte(reader);
    }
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

    if (!mantissa || (scientific && !exponentDigit)) {
        *value = 0;
        reader->failed = true;
        return false;
    }
    bool inRange = true;
    *value = toFloat(&number, &inRange);
    if (!inRange)
        reader->failed = true;
    return inRange;
}

bool grsReadFloat(GrsReader* reader, float* value)
{
    if (!startNumber(reader))
        return false;
    return readSimpleFloat(reader, value) || readFloatWithFromChars(reader, value)
        || readLongFloat(reader, value);
}
