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

// The vertex scanners. A vertex is taken here when the 32 bytes at the
// cursor hold it whole, with white space after each of its numbers, and
// each number is an optional sign and one to fifteen digits with an
// optional point among them: the form the stream reads to its end there, and
// which grsFloatAt converts exactly. Every other vertex goes to
// grsReadPoint. Where the numbers begin and end comes from two masks of the
// 32 bytes, which are white space and which digits, with no branch on the
// lengths of the runs; each number's digits are gathered into one vector,
// the point taken out, and combined by multiplications of pairs, fours and
// eights; the decimal goes to a float by one exact double division, as in
// grsFloatAt.

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define VANTREL_X86_SCANNERS 1
#include <immintrin.h>

static inline int lowestBit(std::uint64_t bits)
{
    return __builtin_ctzll(bits);
}

// The bytes' classes over the window of 64 bytes at a place in the buffer,
// a bit per byte, the first byte's lowest.
struct WindowClasses {
    std::uint64_t space;
    std::uint64_t notDigit;
};

// Where a number of a vertex lies in the window at p: bytes [start, end),
// end being white space. The scanner takes it when it is an optional sign
// and one to eight bytes of digits with at most one point among them.
struct NumberPlace {
    bool taken;
    bool negative;
    int pointLane;  // the point's place among the eight bytes that end the number, or -1
    int count;      // its digits
    int fraction;   // its digits after the point
};

static inline NumberPlace placeNumber(const char* p, std::uint64_t notDigit, int start, int end)
{
    char c = p[start];
    int first = start + (c == '-' || c == '+');
    std::uint64_t stopAtEnd = std::uint64_t{1} << end;
    // The bytes after the sign that are not digits: none, or the point.
    std::uint64_t stops = notDigit & (stopAtEnd - (std::uint64_t{1} << first));
    int point = lowestBit(stops | stopAtEnd);
    bool hasPoint = stops != 0;
    NumberPlace place;
    place.negative = c == '-';
    place.count = end - first - hasPoint;
    place.fraction = end - point - hasPoint;
    place.pointLane = hasPoint ? point - (end - 8) : -1;
    place.taken = (stops & (stops - 1)) == 0 && (!hasPoint || p[point] == '.') && place.count > 0
                  && end - first <= 8;
    return place;
}

// Eight bytes, each the low byte of value.
static inline std::uint64_t everyByte(int value)
{
    return grsEachByte * static_cast<std::uint8_t>(value);
}

// Both numbers of a vertex, x in bytes [xStart, xEnd) of the window at p
// and y in [yStart, yEnd), each followed by white space: true, with the
// vertex, when this scanner takes both (else the vertex may have been
// written). The eight bytes that end each number go into one half of a
// vector, x's low and y's high, and the two are converted side by side:
// the bytes up to the point take the byte before them, so that the digits
// lie together at the top of the half; then pairs, fours and eights are
// combined by multiplication, and each decimal goes to a double and is
// divided by its power of ten. Fewer than 10^8 as digits and a power of ten
// of at most 7 are exact doubles, so the division gives the double nearest
// the decimal, and rounding it gives the nearest float unless it lies
// halfway between two, which is left to the slow path, as in grsFloatAt.
static inline bool convertVertex(const char* p, std::uint64_t notDigit, int xStart, int xEnd, int yStart, int yEnd,
                                 GrsPoint* vertex)
{
    NumberPlace x = placeNumber(p, notDigit, xStart, xEnd);
    NumberPlace y = placeNumber(p, notDigit, yStart, yEnd);
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + xEnd - 8)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + yEnd - 8)));
    __m128i pointLanes = _mm_set_epi64x(static_cast<long long>(everyByte(y.pointLane)),
                                        static_cast<long long>(everyByte(x.pointLane)));
    __m128i afterPoint = _mm_cmpgt_epi8(lanes, pointLanes);
    bytes = _mm_or_si128(_mm_and_si128(afterPoint, bytes), _mm_andnot_si128(afterPoint, _mm_slli_si128(bytes, 1)));
    __m128i firstLanes = _mm_set_epi64x(static_cast<long long>(everyByte(7 - y.count)),
                                        static_cast<long long>(everyByte(7 - x.count)));
    __m128i digits = _mm_and_si128(_mm_cmpgt_epi8(lanes, firstLanes), _mm_sub_epi8(bytes, _mm_set1_epi8('0')));
    // Pairs in 16-bit lanes (the first byte the tens), fours in 32-bit
    // lanes, then each half's eight in one 32-bit lane: x's, y's.
    __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0xff)), _mm_set1_epi16(10)),
                                  _mm_srli_epi16(digits, 8));
    __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 + (1 << 16)));
    __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(10000 + (1 << 16)));
    __m128d powers = _mm_set_pd(grsDoublePowers[std::clamp(y.fraction, 0, 7)],
                                grsDoublePowers[std::clamp(x.fraction, 0, 7)]);
    __m128d nearest = _mm_div_pd(_mm_cvtepi32_pd(eights), powers);
    // Halfway: the 29 bits of a double below a float's are 1 and 28 zeros.
    __m128i below = _mm_and_si128(_mm_castpd_si128(nearest), _mm_set1_epi64x((std::int64_t{1} << 29) - 1));
    int halfway = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(below, _mm_set1_epi64x(std::int64_t{1} << 28))));
    std::uint64_t signs = std::uint64_t{x.negative} << 31 | std::uint64_t{y.negative} << 63;
    __m128 values = _mm_xor_ps(_mm_cvtpd_ps(nearest), _mm_castsi128_ps(_mm_cvtsi64_si128(static_cast<long long>(signs))));
    _mm_storel_pi(reinterpret_cast<__m64*>(vertex), values);
    return x.taken && y.taken && (halfway & 0x5) == 0;
}

// A vertex the scanner does not take: read from p by grsReadPoint. The
// cursor after it, or null when it failed.
[[gnu::noinline]] static const char* readVertexByBytes(GrsReader* reader, const char* p, GrsPoint* vertex)
{
    reader->cursor = const_cast<char*>(p);
    if (!grsReadPoint(reader, &vertex->x, &vertex->y))
        return nullptr;
    return reader->cursor;
}

// White space: a space, or a byte from \t to \r; digits: '0' to '9'. A byte
// lies in [low, low + span] when, less low, it is its own unsigned minimum
// with span.
static inline unsigned spaceBytes(__m128i bytes)
{
    __m128i controls = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(controls, _mm_set1_epi8('\r' - '\t')), controls);
    __m128i blank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, blank)));
}

static inline unsigned digitBytes(__m128i bytes)
{
    __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values)));
}

static inline WindowClasses classifySse2(const char* p)
{
    std::uint64_t space = 0, digit = 0;
    for (int i = 0; i < 4; i++) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        space |= std::uint64_t{spaceBytes(bytes)} << 16 * i;
        digit |= std::uint64_t{digitBytes(bytes)} << 16 * i;
    }
    return {space, ~digit};
}

// The vertices from the cursor on, a window of 64 bytes at a time: from the
// classes of its bytes, where each run of white space begins and ends, and
// so where each number does; then the vertices whose numbers both end in
// the window, one after another, with only bit operations between them.
// The next window begins after the last of them. A vertex the scanner does
// not take, and one the window does not hold whole, goes to grsReadPoint.
[[gnu::always_inline]] inline bool readPointsByWindows(GrsReader* reader, GrsPoint* points, int count, int* read,
                                                      WindowClasses (*classify)(const char*))
{
    const char* p = reader->cursor;
    int j = 0;
    while (j < count) {
        WindowClasses classes = classify(p);
        std::uint64_t notSpace = ~classes.space;
        std::uint64_t starts = notSpace & ~(notSpace << 1);
        std::uint64_t ends = classes.space & (notSpace << 1);
        int taken = 0;  // the bytes of the window's vertices taken so far
        bool refused = false;
        while (j < count && (ends & (ends - 1)) != 0) {
            int xStart = lowestBit(starts);
            int xEnd = lowestBit(ends);
            starts &= starts - 1;
            ends &= ends - 1;
            int yStart = lowestBit(starts);
            int yEnd = lowestBit(ends);
            starts &= starts - 1;
            ends &= ends - 1;
            if (!convertVertex(p, classes.notDigit, xStart, xEnd, yStart, yEnd, &points[j])) {
                refused = true;
                break;
            }
            taken = yEnd;
            j++;
        }
        p += taken;
        // A vertex refused, the next ones are likely to be refused too (a
        // picture writes its numbers alike): a few go to grsReadPoint
        // before the next window is tried.
        for (int bytewise = refused ? 8 : taken == 0; bytewise > 0 && j < count; bytewise--) {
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

static bool readPointsSse2(GrsReader* reader, GrsPoint* points, int count, int* read)
{
    return readPointsByWindows(reader, points, count, read, classifySse2);
}

// The same with the 64 bytes classified in two passes of 32, and the
// numbers' vectors in AVX2's encoding.
[[gnu::target("avx2")]] static inline WindowClasses classifyAvx2(const char* p)
{
    std::uint64_t space = 0, digit = 0;
    for (int i = 0; i < 2; i++) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
        __m256i controls = _mm256_sub_epi8(bytes, _mm256_set1_epi8('\t'));
        __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(controls, _mm256_set1_epi8('\r' - '\t')), controls);
        __m256i blank = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '));
        __m256i values = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
        __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values);
        space |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(control, blank)))} << 32 * i;
        digit |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(isDigit))} << 32 * i;
    }
    return {space, ~digit};
}

[[gnu::target("avx2")]] static bool readPointsAvx2(GrsReader* reader, GrsPoint* points, int count, int* read)
{
    return readPointsByWindows(reader, points, count, read, classifyAvx2);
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
