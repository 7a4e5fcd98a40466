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
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>

#include <unistd.h>

#ifdef VANTREL_READER_SEAM
// The reader built for the tests: they set the most bytes one refill takes,
// so that numbers and lines are split by refills at every place.
std::size_t grsRefillChunk = grsBufferSize;
// And they count the vertices that the vector scanners leave to the byte
// scanner, which reads every vertex rightly but slowly.
long grsVerticesByBytes = 0;
#else
constexpr std::size_t grsRefillChunk = grsBufferSize;
#endif

static_assert(offsetof(GrsReader, buffer) % 64 == 0, "the buffer begins on a 64-byte line");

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
    std::memset(reader->bufferHead, 0, sizeof reader->bufferHead);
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

// The vertex scanners. A vertex is taken here when each of its numbers is
// an optional sign and one to eight bytes of digits with at most one point
// among them, followed by white space inside the buffer: the form that the
// stream reads to its end there, and that grsFloatAt converts exactly. With
// AVX2 a vertex is also taken whose numbers are up to 16 bytes, long
// fractions and exponents included. Every other vertex goes to
// grsReadPoint. The reading runs in two passes over a stretch of the
// buffer. The first tells white space from the rest for 64 bytes at once
// and finds from that where each number begins and ends, with only bit
// operations per number. The second takes the vertices one by one: the
// eight bytes that end each of its numbers go into one half of a vector,
// x's low and y's high, where the two are checked and converted side by
// side; with AVX2, two vertices at a time in the four quarters of a vector
// twice as wide, and a vertex of longer numbers in the two halves of one,
// 16 bytes each.

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define VANTREL_X86_SCANNERS 1
#include <immintrin.h>

static inline int lowestBit(std::uint64_t bits)
{
    return __builtin_ctzll(bits);
}

// The most vertices one first pass looks for: few enough that a stretch
// the second pass refuses early costs little (the stretch after a refusal
// is short, and each one taken whole doubles the next), many enough that
// the numbers found past the last vertex wanted are few.
constexpr int verticesPerStretch = 128;

// Where the numbers of a stretch begin and end, as offsets from its first
// byte; a number's end is the white space after it.
struct NumberBounds {
    int starts[2 * verticesPerStretch + 64];
    int ends[2 * verticesPerStretch + 64];
};

// The first pass: the bounds of the numbers from p on, until `numbers` of
// them have ended or the buffer's end is reached, 64 bytes at a time, whose
// white space spaces(q) gives as bits. A number that runs into the end of
// the buffer does not end: the sentinel there is not white space. Returns
// how many numbers ended.
[[gnu::always_inline]] inline int findNumbers(const char* p, const char* end, int numbers, NumberBounds* bounds,
                                             std::uint64_t (*spaces)(const char*))
{
    int started = 0, ended = 0;
    std::uint64_t inNumber = 0;  // 1 when the byte before the 64 is not white space
    for (const char* q = p; q < end && ended < numbers; q += 64) {
        std::uint64_t notSpace = ~spaces(q);
        std::uint64_t before = notSpace << 1 | inNumber;
        std::uint64_t starts = notSpace & ~before;
        std::uint64_t ends = ~notSpace & before;
        inNumber = notSpace >> 63;
        int base = static_cast<int>(q - p);
        // A number that began before these 64 bytes ends first.
        if (started > ended && ends != 0) {
            bounds->ends[ended++] = base + lowestBit(ends);
            ends &= ends - 1;
        }
        for (; ends != 0; ends &= ends - 1, starts &= starts - 1) {
            bounds->starts[started++] = base + lowestBit(starts);
            bounds->ends[ended++] = base + lowestBit(ends);
        }
        if (starts != 0)
            bounds->starts[started++] = base + lowestBit(starts);
    }
    return ended;
}

// The places of the bits of `bits`, lowest first, each plus base, written
// from out on: one at a time.
[[gnu::always_inline]] inline int takeBits(std::uint64_t bits, int base, int* out)
{
    int n = 0;
    for (; bits != 0; bits &= bits - 1)
        out[n++] = base + lowestBit(bits);
    return n;
}

// The same, eight at once whatever their count, so that no branch waits on
// each bit: the slots past the count get a place that is never read (bit 63
// set stands in for no bit, which has no lowest), and only bits past eight
// take a loop. For a processor that counts bits in one instruction.
[[gnu::always_inline]] inline int takeBitsByEights(std::uint64_t bits, int base, int* out)
{
    int n = std::popcount(bits);
    for (int i = 0; i < 8; i++) {
        out[i] = base + lowestBit(bits | std::uint64_t{1} << 63);
        bits &= bits - 1;
    }
    for (int i = 8; i < n; i++) {
        out[i] = base + lowestBit(bits);
        bits &= bits - 1;
    }
    return n;
}

// The first pass where the numbers are single spaced, one byte of white
// space between each and the next, as a picture writes them: only their
// ends are taken, and each start is the byte after the end before it. The
// white space before the first number may be of any length. Returns how
// many numbers ended, as findNumbers does, or -1 when two bytes of white
// space follow one another after the first number began and before
// `numbers` of them ended. There a start so taken would hold white space,
// which the converters refuse, so every vertex after it would go to the
// byte scanner: findNumbers takes the bounds instead.
[[gnu::always_inline]] inline int findSingleSpaced(const char* p, const char* end, int numbers, NumberBounds* bounds,
                                                  std::uint64_t (*spaces)(const char*),
                                                  int (*take)(std::uint64_t, int, int*))
{
    int ended = 0;
    int first = -1;            // the first number's start, once found
    std::uint64_t inSpace = 1; // 1 when the byte before the 64 is white space
    for (const char* q = p; q < end && ended < numbers; q += 64) {
        std::uint64_t space = spaces(q);
        std::uint64_t before = space << 1 | inSpace;
        std::uint64_t ends = space & ~before;
        std::uint64_t doubled = space & before;
        inSpace = space >> 63;
        int base = static_cast<int>(q - p);
        if (first < 0) {
            std::uint64_t starts = ~space & before;
            if (starts == 0)
                continue;
            int at = lowestBit(starts);
            first = base + at;
            doubled &= ~std::uint64_t{0} << at;
        }
        // Only the ends before doubled white space are right; past it the
        // pass fails, unless the `numbers`-th number ended before it.
        std::uint64_t usable = doubled == 0 ? ends : ends & ((doubled & -doubled) - 1);
        ended += take(usable, base, bounds->ends + ended);
        if (doubled != 0 && ended < numbers)
            return -1;
    }
    if (ended == 0)
        return 0;
    bounds->starts[0] = first;
    for (int i = 1; i < ended; i++)
        bounds->starts[i] = bounds->ends[i - 1] + 1;
    return ended;
}

// Eight bytes, each the low byte of value.
static inline std::uint64_t everyByte(int value)
{
    return grsEachByte * static_cast<std::uint8_t>(value);
}

// The second pass for one vertex: x in bytes [xStart, xEnd) of the stretch
// at p, y in [yStart, yEnd), each followed by white space. True, with the
// vertex, when the scanner takes both (else the vertex may have been
// written). In each half of the vector the number's bytes after its sign
// are the top ones; every one must be a digit or a point, with one point
// at most and a digit at least. The bytes up to the point then take
// the byte before them, so that the digits lie together at the top of the
// half, and pairs, fours and eights are combined by multiplication. Fewer
// than 10^8 as digits and a power of ten of at most 7 are exact doubles, so
// one division gives the double nearest the decimal, and rounding it gives
// the nearest float unless it lies halfway between two, which is left to
// the slow path, as in grsFloatAt.
static inline bool convertVertex(const char* p, int xStart, int xEnd, int yStart, int yEnd, GrsPoint* vertex)
{
    char xSign = p[xStart], ySign = p[yStart];
    int xLength = xEnd - xStart - (xSign == '-' || xSign == '+');
    int yLength = yEnd - yStart - (ySign == '-' || ySign == '+');
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + xEnd - 8)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + yEnd - 8)));
    __m128i below = _mm_set_epi64x(static_cast<long long>(everyByte(7 - yLength)),
                                   static_cast<long long>(everyByte(7 - xLength)));
    __m128i ofNumber = _mm_cmpgt_epi8(lanes, below);
    // The bytes before the number read as no digit: one of them moves into
    // the number below, and the byte before a number need not be white
    // space (in "1.2.9" the second read begins at the second point).
    __m128i values = _mm_or_si128(_mm_sub_epi8(bytes, _mm_set1_epi8('0')),
                                  _mm_andnot_si128(ofNumber, _mm_set1_epi8(-1)));
    __m128i digit = _mm_and_si128(ofNumber, _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values));
    __m128i point = _mm_and_si128(ofNumber, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
    unsigned numberBits = static_cast<unsigned>(_mm_movemask_epi8(ofNumber));
    unsigned digitBits = static_cast<unsigned>(_mm_movemask_epi8(digit));
    unsigned pointBits = static_cast<unsigned>(_mm_movemask_epi8(point));
    unsigned xPoint = pointBits & 0xff, yPoint = pointBits >> 8;
    bool taken = (static_cast<unsigned>(xLength - 1) < 8) & (static_cast<unsigned>(yLength - 1) < 8)
                 & ((numberBits & ~(digitBits | pointBits)) == 0) & ((xPoint & (xPoint - 1)) == 0)
                 & ((yPoint & (yPoint - 1)) == 0) & ((digitBits & 0xff) != 0) & ((digitBits >> 8) != 0);

    // The lanes up to the point, in each half: the point's lane and every
    // one below it, by spreading its bit downwards.
    __m128i upToPoint = _mm_or_si128(point, _mm_srli_epi64(point, 8));
    upToPoint = _mm_or_si128(upToPoint, _mm_srli_epi64(upToPoint, 16));
    upToPoint = _mm_or_si128(upToPoint, _mm_srli_epi64(upToPoint, 32));
    values = _mm_or_si128(_mm_andnot_si128(upToPoint, values), _mm_and_si128(upToPoint, _mm_slli_epi64(values, 8)));
    __m128i digits = _mm_and_si128(_mm_and_si128(ofNumber, _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values)),
                                   values);
    // Pairs in 16-bit lanes (the first byte the tens), fours in 32-bit
    // lanes, then each half's eight in one 32-bit lane: x's, y's.
    __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0xff)), _mm_set1_epi16(10)),
                                  _mm_srli_epi16(digits, 8));
    __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 + (1 << 16)));
    __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(10000 + (1 << 16)));
    // Digits after the point: the lanes above it.
    // (With no point, or the point last, there are none: the top lane.)
    int xFraction = 7 - lowestBit(xPoint | 0x80);
    int yFraction = 7 - lowestBit(yPoint | 0x80);
    __m128d powers = _mm_set_pd(grsDoublePowers[yFraction], grsDoublePowers[xFraction]);
    __m128d nearest = _mm_div_pd(_mm_cvtepi32_pd(eights), powers);
    // Halfway: the 29 bits of a double below a float's are 1 and 28 zeros.
    __m128i low = _mm_and_si128(_mm_castpd_si128(nearest), _mm_set1_epi64x((std::int64_t{1} << 29) - 1));
    int halfway = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(low, _mm_set1_epi64x(std::int64_t{1} << 28))));
    std::uint64_t signs = std::uint64_t{xSign == '-'} << 31 | std::uint64_t{ySign == '-'} << 63;
    __m128 floats = _mm_xor_ps(_mm_cvtpd_ps(nearest), _mm_castsi128_ps(_mm_cvtsi64_si128(static_cast<long long>(signs))));
    _mm_storel_pi(reinterpret_cast<__m64*>(vertex), floats);
    return taken && (halfway & 0x5) == 0;
}

// A vertex the scanner does not take: read from p by grsReadPoint. The
// cursor after it, or null when it failed.
[[gnu::noinline]] static const char* readVertexByBytes(GrsReader* reader, const char* p, GrsPoint* vertex)
{
#ifdef VANTREL_READER_SEAM
    ++grsVerticesByBytes;
#endif
    reader->cursor = const_cast<char*>(p);
    if (!grsReadPoint(reader, &vertex->x, &vertex->y))
        return nullptr;
    return reader->cursor;
}

// Whether the four numbers whose bounds are given are each at most nine
// bytes, as those that convertTwo may take: a sign and eight more.
static inline bool fourShort(const int* starts, const int* ends)
{
    __m128i lengths = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts)));
    return _mm_movemask_epi8(_mm_cmpgt_epi32(lengths, _mm_set1_epi32(9))) == 0;
}

// The vertices from the cursor on, a stretch at a time. After a vertex the
// scanner refused, the next ones are likely to be refused too (a picture
// writes its numbers alike): the next 32 go to grsReadPoint, and the next
// stretch is short, the ones after it longer again as long as they are
// taken.
[[gnu::always_inline]] inline bool readPointsByStretches(GrsReader* reader, GrsPoint* points, int count, int* read,
                                                        std::uint64_t (*spaces)(const char*),
                                                        int (*take)(std::uint64_t, int, int*),
                                                        bool (*convertTwo)(const char*, const int*, const int*,
                                                                           GrsPoint*),
                                                        int (*convertRest)(const char*, const NumberBounds*, int,
                                                                           int, GrsPoint*))
{
    const char* p = reader->cursor;
    int j = 0;
    int stretch = verticesPerStretch;
    // Until a stretch shows white space of two bytes or more between its
    // numbers, the first pass takes their ends alone.
    bool singleSpaced = true;
    NumberBounds bounds;
    while (j < count) {
        int wanted = std::min(count - j, stretch);
        int numbers = singleSpaced ? findSingleSpaced(p, reader->end, 2 * wanted, &bounds, spaces, take) : -1;
        if (numbers < 0) {
            singleSpaced = false;
            numbers = findNumbers(p, reader->end, 2 * wanted, &bounds, spaces);
        }
        int found = numbers / 2;
        int vertices = std::min(found, wanted);
        // Two vertices at a time; from the first pair refused on,
        // convertRest, which may take more forms.
        int taken = 0;
        while (taken + 1 < vertices
               && convertTwo(p, bounds.starts + 2 * taken, bounds.ends + 2 * taken, &points[j + taken]))
            taken += 2;
        if (taken < vertices)
            taken = convertRest(p, &bounds, taken, vertices, points + j);
        j += taken;
        p += taken == 0 ? 0 : bounds.ends[2 * taken - 1];
        bool refused = taken < vertices;
        stretch = refused ? 2 : std::min(2 * stretch, verticesPerStretch);
        // A vertex refused, or one the buffer does not hold whole.
        for (int bytewise = refused ? 32 : taken < wanted; bytewise > 0 && j < count; bytewise--) {
            p = readVertexByBytes(reader, p, &points[j]);
            if (p == nullptr) {
                *read = j;
                return false;
            }
            j++;
        }
    }
    reader->cursor = const_cast<char*>(p);
    *read = count;
    return true;
}

// White space: a space, or a byte from \t to \r. A byte lies in [low, low +
// span] when, less low, it is its own unsigned minimum with span.
static inline unsigned spaceBytes(__m128i bytes)
{
    __m128i controls = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(controls, _mm_set1_epi8('\r' - '\t')), controls);
    __m128i blank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, blank)));
}

static inline std::uint64_t spacesSse2(const char* p)
{
    std::uint64_t space = 0;
    for (int i = 0; i < 4; i++)
        space |= std::uint64_t{spaceBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)))} << 16 * i;
    return space;
}

// Two vertices, the four numbers' bounds given by turns, start and end:
// true when the scanner takes both.
static inline bool convertTwoSse2(const char* p, const int* starts, const int* ends, GrsPoint* vertices)
{
    return convertVertex(p, starts[0], ends[0], starts[1], ends[1], &vertices[0])
           && convertVertex(p, starts[2], ends[2], starts[3], ends[3], &vertices[1]);
}

// The vertices of a stretch from vertex `from` on, where a pair was
// refused: two at a time by convertTwo where their four numbers are short
// enough for it, else one by convertOne, which may take more forms. The
// index of the first vertex neither takes. Each scanner has it out of
// line, so that its vectors and constants do not crowd the registers of
// the loop of pairs, which runs alone through pictures of short numbers.
[[gnu::always_inline]] inline int convertRest(const char* p, const NumberBounds* bounds, int from, int vertices,
                                              GrsPoint* points,
                                              bool (*convertTwo)(const char*, const int*, const int*, GrsPoint*),
                                              bool (*convertOne)(const char*, const int*, const int*, GrsPoint*))
{
    int taken = from;
    while (taken < vertices) {
        // One vertex at least, and on up to a pair that is short.
        do {
            if (!convertOne(p, bounds->starts + 2 * taken, bounds->ends + 2 * taken, &points[taken]))
                return taken;
            taken++;
        } while (taken < vertices
                 && (bounds->ends[2 * taken] - bounds->starts[2 * taken] > 9
                     || !(taken + 1 < vertices && fourShort(bounds->starts + 2 * taken, bounds->ends + 2 * taken))));
        while (taken + 1 < vertices && fourShort(bounds->starts + 2 * taken, bounds->ends + 2 * taken)
               && convertTwo(p, bounds->starts + 2 * taken, bounds->ends + 2 * taken, &points[taken]))
            taken += 2;
    }
    return taken;
}

static inline bool convertOneSse2(const char* p, const int* starts, const int* ends, GrsPoint* vertex)
{
    return convertVertex(p, starts[0], ends[0], starts[1], ends[1], vertex);
}

[[gnu::noinline]] static int convertRestSse2(const char* p, const NumberBounds* bounds, int from, int vertices,
                                             GrsPoint* points)
{
    return convertRest(p, bounds, from, vertices, points, convertTwoSse2, convertOneSse2);
}

static bool readPointsSse2(GrsReader* reader, GrsPoint* points, int count, int* read)
{
    return readPointsByStretches(reader, points, count, read, spacesSse2, takeBits, convertTwoSse2, convertRestSse2);
}

// The same with the 64 bytes told apart in two passes of 32, and the
// vertices' vectors in AVX2's encoding.
[[gnu::target("avx2")]] static inline std::uint64_t spacesAvx2(const char* p)
{
    // Each white space byte is the only byte with its low four bits in this
    // table, at that place: a byte is white space when the table's byte
    // there is itself. (A byte of 128 or more looks up 0, which it is not,
    // and the places no white space has hold 0, whose own place is 0.)
    const __m256i whiteSpace = _mm256_setr_epi8(' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0,
                                                ' ', 0, 0, 0, 0, 0, 0, 0, 0, '\t', '\n', '\v', '\f', '\r', 0, 0);
    std::uint64_t space = 0;
    for (int i = 0; i < 2; i++) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
        __m256i looked = _mm256_shuffle_epi8(whiteSpace, bytes);
        space |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(looked, bytes)))}
                 << 32 * i;
    }
    return space;
}

// Two vertices as convertVertex takes one, their four numbers in the four
// quarters of a vector: x, y, x, y.
[[gnu::target("avx2")]] static inline bool convertTwoAvx2(const char* p, const int* starts, const int* ends,
                                                          GrsPoint* vertices)
{
    // The four numbers' lengths after their signs, from their bounds and
    // their first bytes, side by side in the lanes of one vector.
    __m128i firstBytes = _mm_setr_epi32(static_cast<unsigned char>(p[starts[0]]), static_cast<unsigned char>(p[starts[1]]),
                                        static_cast<unsigned char>(p[starts[2]]), static_cast<unsigned char>(p[starts[3]]));
    __m128i minus = _mm_cmpeq_epi32(firstBytes, _mm_set1_epi32('-'));
    __m128i sign = _mm_or_si128(minus, _mm_cmpeq_epi32(firstBytes, _mm_set1_epi32('+')));
    __m128i lengths = _mm_add_epi32(_mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts))),
                                    sign);
    // The lanes of each quarter above 7 - length, its number's.
    const __m256i lowByte = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 8,
                                             8, 8, 8, 8, 8, 8, 8);
    __m256i below = _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(_mm_sub_epi32(_mm_set1_epi32(7), lengths)), lowByte);
    const __m256i lanes = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1,
                                           2, 3, 4, 5, 6, 7);
    __m256i bytes = _mm256_setr_epi64x(static_cast<long long>(grsLoadEight(p + ends[0] - 8)),
                                       static_cast<long long>(grsLoadEight(p + ends[1] - 8)),
                                       static_cast<long long>(grsLoadEight(p + ends[2] - 8)),
                                       static_cast<long long>(grsLoadEight(p + ends[3] - 8)));
    __m256i ofNumber = _mm256_cmpgt_epi8(lanes, below);
    __m256i values = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    __m256i digit = _mm256_and_si256(ofNumber, _mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values));
    __m256i point = _mm256_and_si256(ofNumber, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('.')));
    // Every byte of each number is a digit or a point.
    bool allTaken = _mm256_testc_si256(_mm256_or_si256(digit, point), ofNumber);
    // The point's place in each quarter, as the sum over its points of
    // their lanes plus 33: 0 with no point, its lane plus 33 with one, 67
    // or more with two or more.
    const __m256i placeMarks = _mm256_setr_epi8(33, 34, 35, 36, 37, 38, 39, 40, 33, 34, 35, 36, 37, 38, 39, 40, 33, 34,
                                                35, 36, 37, 38, 39, 40, 33, 34, 35, 36, 37, 38, 39, 40);
    __m256i places = _mm256_sad_epu8(_mm256_and_si256(point, placeMarks), _mm256_setzero_si256());
    // The lanes up to the point (none without one): those whose lane plus
    // 33 is at most the point's.
    const __m256i placesBelow = _mm256_setr_epi8(32, 33, 34, 35, 36, 37, 38, 39, 32, 33, 34, 35, 36, 37, 38, 39, 32, 33,
                                                 34, 35, 36, 37, 38, 39, 32, 33, 34, 35, 36, 37, 38, 39);
    __m256i upToPoint = _mm256_cmpgt_epi8(_mm256_shuffle_epi8(places, lowByte), placesBelow);
    // The digits' values, moved up a lane where they lie below the point,
    // so that they lie together at the top of each quarter with zeros
    // below. Pairs in 16-bit lanes (the first byte the tens), fours in
    // 32-bit lanes, then each quarter's eight in one 32-bit lane.
    __m256i digits = _mm256_and_si256(digit, values);
    digits = _mm256_or_si256(_mm256_andnot_si256(upToPoint, digits),
                             _mm256_and_si256(upToPoint, _mm256_slli_epi64(digits, 8)));
    __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010a));
    __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(100 + (1 << 16)));
    __m256i eights = _mm256_madd_epi16(_mm256_packs_epi32(fours, fours), _mm256_set1_epi32(10000 + (1 << 16)));
    // Each half's two values lie in its low eight bytes: those of both halves.
    __m128i four = _mm256_castsi256_si128(_mm256_permute4x64_epi64(eights, 0x08));
    // The places side by side; their low three bits pick the power of
    // ten of the digits after the point: 7 less the point's lane, and
    // none with no point or the point last (place 40, whose bits are 0).
    __m256i place = _mm256_permutevar8x32_epi32(places, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    const __m256 tens = _mm256_setr_ps(1e0f, 1e7f, 1e6f, 1e5f, 1e4f, 1e3f, 1e2f, 1e1f);
    __m256d powers = _mm256_cvtps_pd(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(tens, place)));
    __m256d nearest = _mm256_div_pd(_mm256_cvtepi32_pd(four), powers);
    __m256i low = _mm256_and_si256(_mm256_castpd_si256(nearest), _mm256_set1_epi64x((std::int64_t{1} << 29) - 1));
    int halfway = _mm256_movemask_pd(
        _mm256_castsi256_pd(_mm256_cmpeq_epi64(low, _mm256_set1_epi64x(std::int64_t{1} << 28))));
    // Taken: each number at most eight bytes after its sign, of one point at
    // most (a place below 64), and with a digit (longer than its points).
    // (A sign alone, of length 0, has no digit.)
    __m128i places4 = _mm256_castsi256_si128(place);
    __m128i refused = _mm_or_si128(_mm_cmpgt_epi32(lengths, _mm_set1_epi32(8)), _mm_cmpgt_epi32(places4, _mm_set1_epi32(63)));
    __m128i hasDigit = _mm_cmpgt_epi32(lengths, _mm_srli_epi32(places4, 5));
    bool taken = allTaken & (_mm_movemask_epi8(_mm_andnot_si128(refused, hasDigit)) == 0xffff);
    __m128i negative = _mm_and_si128(minus, _mm_set1_epi32(INT_MIN));
    __m128 floats = _mm_xor_ps(_mm256_cvtpd_ps(nearest), _mm_castsi128_ps(negative));
    _mm_storeu_ps(reinterpret_cast<float*>(vertices), floats);
    return taken & (halfway == 0);
}


// Byte masks by lane, for the wide converter: the 16 bytes at
// wideLanes + 16 - k are set in the lanes from k up, for k from 0 to 16.
alignas(64) static constexpr char wideLanes[32] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  //
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};

// The lanes from xFirst up in the low half and from yFirst up in the high
// half.
[[gnu::target("avx2")]] static inline __m256i lanesFrom(int xFirst, int yFirst)
{
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(wideLanes + 16 - yFirst),
                               reinterpret_cast<const __m128i*>(wideLanes + 16 - xFirst));
}

// A half's bits of a vertex's 32: x's in the low 16, y's in the high.
static inline unsigned lowHalf(std::uint32_t bits) { return bits & 0xffff; }
static inline unsigned highHalf(std::uint32_t bits) { return bits >> 16; }

// The lane of the significand's last digit, or of the point when there is
// one: the lane before the exponent's mark, else the last. Its digit
// counts 10^(15 - lane) in the integer the lanes make.
// (The lane before a mark is below the last, and a taken number has its
// point before its mark, so the lowest of the three bits is the one meant.)
static inline int pointLane(unsigned point, unsigned mark)
{
    return std::countr_zero(point | mark >> 1 | 0x8000u);
}

// By power + 22, for a power of ten from -22 to 22: the factor that
// multiplies a number's integer (10^power when that is positive, else 1)
// and the divisor (10^-power when that is positive, else 1). Past 44, up to
// 63, ones: a power out of range refuses the number, but its index, taken
// modulo 64, still reads inside the tables.
static constexpr double wideFactors[64] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
static constexpr double wideDivisors[64] = {
    1e22, 1e21, 1e20, 1e19, 1e18, 1e17, 1e16, 1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8, 1e7, 1e6, 1e5, 1e4, 1e3, 1e2, 1e1,
    1e0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The wide converter: one vertex whose numbers are each at most 16 bytes,
// x in the low half of a vector and y in the high half, each as the 16
// bytes that end with it. It takes a number of the form [sign] digits
// [. digits] [e [sign] 1 to 3 digits] with a digit before the mark, which
// grsFloatAt reads from the same bytes to its end. The digits before the
// point move up one lane over it, those of the exponent are taken apart,
// and multiply-adds combine the significand's lanes into two integers of
// eight digits and the exponent's into one. The significand as one double
// is exact below 2^53, and one multiplication or division by an exact
// power of ten (at most 10^22) gives the double nearest the decimal; as in
// grsFloatAt, one halfway between two floats is left to the byte scanner.
[[gnu::target("avx2")]] static inline bool convertWideAvx2(const char* p, const int* starts, const int* ends,
                                                           GrsPoint* vertex)
{
    int xLength = ends[0] - starts[0], yLength = ends[1] - starts[1];
    if (xLength > 16 || yLength > 16)
        return false;
    __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + ends[1] - 16),
                                        reinterpret_cast<const __m128i*>(p + ends[0] - 16));
    __m256i number = lanesFrom(16 - xLength, 16 - yLength);
    __m256i values = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    __m256i digit = _mm256_and_si256(number, _mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values));
    __m256i minus = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-'));
    __m256i sign = _mm256_or_si256(minus, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+')));
    __m256i mark = _mm256_cmpeq_epi8(_mm256_or_si256(bytes, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('e'));
    __m256i point = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('.'));
    mark = _mm256_and_si256(mark, number);
    point = _mm256_and_si256(point, number);
    // The exponent: the mark's lane and every one above it.
    __m256i exponent = _mm256_or_si256(mark, _mm256_slli_si256(mark, 1));
    exponent = _mm256_or_si256(exponent, _mm256_slli_si256(exponent, 2));
    exponent = _mm256_or_si256(exponent, _mm256_slli_si256(exponent, 4));
    exponent = _mm256_or_si256(exponent, _mm256_slli_si256(exponent, 8));
    // A byte that is none of these, a sign other than the first byte or
    // the one after the mark, or a point or a second mark in the exponent
    // refuses the number.
    __m256i first = _mm256_andnot_si256(_mm256_slli_si256(number, 1), number);
    __m256i signPlace = _mm256_or_si256(first, _mm256_slli_si256(mark, 1));
    __m256i known = _mm256_or_si256(_mm256_or_si256(digit, point), _mm256_or_si256(mark, sign));
    __m256i foreign = _mm256_or_si256(_mm256_andnot_si256(known, number),
                                      _mm256_andnot_si256(signPlace, _mm256_and_si256(sign, number)));
    foreign = _mm256_or_si256(foreign, _mm256_and_si256(point, exponent));
    foreign = _mm256_or_si256(foreign, _mm256_and_si256(mark, _mm256_slli_si256(exponent, 1)));
    __m256i significandDigit = _mm256_andnot_si256(exponent, digit);
    __m256i exponentDigit = _mm256_and_si256(exponent, digit);
    // The last byte a digit (or the point of "5."), so that after a mark
    // and its sign the exponent has one, and its digits in the last three
    // lanes.
    const __m256i lastLane = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, -1);
    const __m256i belowLastThree = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, -1, -1,
                                                    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0);
    foreign = _mm256_or_si256(foreign, _mm256_andnot_si256(_mm256_or_si256(digit, point), lastLane));
    foreign = _mm256_or_si256(foreign, _mm256_and_si256(exponentDigit, belowLastThree));
    std::uint32_t pointBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(point));
    std::uint32_t markBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(mark));
    std::uint32_t significandBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(significandDigit));
    std::uint32_t negativeBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(minus, signPlace)));
    std::uint32_t markAt[2] = {lowHalf(markBits), highHalf(markBits)};
    std::uint32_t pointAt[2] = {lowHalf(pointBits), highHalf(pointBits)};
    // At most one point in each half: with a bit above each half's 16, so
    // that the subtraction borrows from no other, clearing each half's
    // lowest bit leaves none.
    std::uint64_t points = (std::uint64_t{pointAt[1]} << 32 | pointAt[0]) | 0x0001000000010000;
    // A digit before the mark.
    bool taken = _mm256_testz_si256(foreign, foreign) & ((points & (points - 0x0000000100000001) & 0x0000ffff0000ffff) == 0)
                 & (lowHalf(significandBits) != 0) & (highHalf(significandBits) != 0);

    // The digits before the point moved up over it; the significand's
    // digits and the exponent's apart.
    int xPoint = pointLane(pointAt[0], markAt[0]), yPoint = pointLane(pointAt[1], markAt[1]);
    // (The point's lane and every one below it, by spreading it downwards
    // in the vector, off the way through its bits.)
    __m256i beforePoint = _mm256_or_si256(point, _mm256_srli_si256(point, 1));
    beforePoint = _mm256_or_si256(beforePoint, _mm256_srli_si256(beforePoint, 2));
    beforePoint = _mm256_or_si256(beforePoint, _mm256_srli_si256(beforePoint, 4));
    beforePoint = _mm256_or_si256(beforePoint, _mm256_srli_si256(beforePoint, 8));
    __m256i significand = _mm256_and_si256(values, significandDigit);
    significand = _mm256_blendv_epi8(significand, _mm256_slli_si256(significand, 1), beforePoint);
    // Pairs, fours, eights: each half's significand as two integers of
    // eight digits, the higher and the lower, and its exponent's digits
    // (in the last four lanes) as one in the fours.
    const __m256i tenAndOne = _mm256_set1_epi16(0x010a);
    const __m256i hundredAndOne = _mm256_set1_epi32(0x00010064);
    __m256i fours = _mm256_madd_epi16(_mm256_maddubs_epi16(significand, tenAndOne), hundredAndOne);
    __m256i eights = _mm256_madd_epi16(_mm256_packus_epi32(fours, fours), _mm256_set1_epi32(0x00012710));
    __m256i exponentFours = _mm256_madd_epi16(
        _mm256_maddubs_epi16(_mm256_and_si256(values, exponentDigit), tenAndOne), hundredAndOne);
    __m256i halves = _mm256_permutevar8x32_epi32(eights, _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5));
    __m256d eightDigits = _mm256_cvtepi32_pd(_mm256_castsi256_si128(halves));
    __m128d whole = _mm_add_pd(_mm_mul_pd(_mm256_castpd256_pd128(eightDigits), _mm_set1_pd(1e8)),
                               _mm256_extractf128_pd(eightDigits, 1));
    int xExponent = _mm256_extract_epi32(exponentFours, 3), yExponent = _mm256_extract_epi32(exponentFours, 7);
    // A minus in the sign's place after the mark is the exponent's.
    std::uint32_t negativeExponent = negativeBits & markBits << 1;
    int xPower = ((negativeExponent & 0xffff) != 0 ? -xExponent : xExponent) + xPoint - 15;
    int yPower = ((negativeExponent >> 16) != 0 ? -yExponent : yExponent) + yPoint - 15;
    unsigned xFactor = static_cast<unsigned>(xPower + 22), yFactor = static_cast<unsigned>(yPower + 22);
    taken &= std::max(xFactor, yFactor) <= 44;
    xFactor %= 64;
    yFactor %= 64;
    __m128d nearest = _mm_div_pd(_mm_mul_pd(whole, _mm_set_pd(wideFactors[yFactor], wideFactors[xFactor])),
                                 _mm_set_pd(wideDivisors[yFactor], wideDivisors[xFactor]));
    __m128i low = _mm_and_si128(_mm_castpd_si128(nearest), _mm_set1_epi64x((std::int64_t{1} << 29) - 1));
    // An integer of 2^53 or more, which the double may not hold exactly, and
    // a value halfway, tested together.
    __m128d halfway = _mm_castsi128_pd(_mm_cmpeq_epi64(low, _mm_set1_epi64x(std::int64_t{1} << 28)));
    int refused = _mm_movemask_pd(_mm_or_pd(halfway, _mm_cmpge_pd(whole, _mm_set1_pd(9007199254740992.0))));
    std::uint32_t negative = negativeBits & ~(markBits << 1);
    // Each half's bit, if any, carried into its 17th: x's sign to bit 31,
    // y's to bit 63.
    std::uint64_t carried = (std::uint64_t{negative & 0xffff} + 0xffff) | (std::uint64_t{negative >> 16} + 0xffff) << 32;
    std::uint64_t signs = (carried & 0x0001000000010000) << 15;
    __m128 floats = _mm_xor_ps(_mm_cvtpd_ps(nearest), _mm_castsi128_ps(_mm_cvtsi64_si128(static_cast<long long>(signs))));
    _mm_storel_pi(reinterpret_cast<__m64*>(vertex), floats);
    return taken & (refused == 0);
}

[[gnu::target("avx2"), gnu::noinline]] static int convertRestAvx2(const char* p, const NumberBounds* bounds, int from,
                                                                  int vertices, GrsPoint* points)
{
    return convertRest(p, bounds, from, vertices, points, convertTwoAvx2, convertWideAvx2);
}

[[gnu::target("avx2")]] static bool readPointsAvx2(GrsReader* reader, GrsPoint* points, int count, int* read)
{
    return readPointsByStretches(reader, points, count, read, spacesAvx2, takeBitsByEights, convertTwoAvx2, convertRestAvx2);
}

static bool processorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

static bool readPointsByBytes(GrsReader* reader, GrsPoint* points, int count, int* read)
{
    for (*read = 0; *read < count; ++*read)
        if (!grsReadPoint(reader, &points[*read].x, &points[*read].y))
            return false;
    return true;
}

bool grsScannerAvailable(GrsScanner scanner)
{
    switch (scanner) {
    case grsScalarScanner:
        return true;
#ifdef VANTREL_X86_SCANNERS
    case grsSse2Scanner:
        return true;
    case grsAvx2Scanner:
        return processorHasAvx2();
#endif
    default:
        return false;
    }
}

bool grsReadPointsWith(GrsScanner scanner, GrsReader* reader, GrsPoint* points, int count, int* read)
{
    *read = 0;
    if (count <= 0)
        return true;
    if (reader->failed)
        return false;
#ifdef VANTREL_X86_SCANNERS
    if (scanner == grsAvx2Scanner)
        return readPointsAvx2(reader, points, count, read);
    if (scanner == grsSse2Scanner)
        return readPointsSse2(reader, points, count, read);
#endif
    (void)scanner;
    return readPointsByBytes(reader, points, count, read);
}

// The best scanner of this build on this processor, chosen once.
static const GrsScanner bestScanner = grsScannerAvailable(grsAvx2Scanner)   ? grsAvx2Scanner
                                      : grsScannerAvailable(grsSse2Scanner) ? grsSse2Scanner
                                                                            : grsScalarScanner;

bool grsReadPoints(GrsReader* reader, GrsPoint* points, int count, int* read)
{
    return grsReadPointsWith(bestScanner, reader, points, count, read);
}
