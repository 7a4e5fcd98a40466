// The reader against the stream it stands in for: each text is read by both,
// and the value's bits, the failure and the position after the read must agree.
#include "grs/reader.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/reader_seam.h"
#include "support/splitmix.h"
#include "support/stream_oracle.h"

namespace {

// Reads the text with the reader, refilled at most chunk bytes at a time,
// and with the stream: each read must agree in success, bits and position.
void compareWithStream(const std::string& text, const std::vector<ReadKind>& kinds, std::size_t chunk)
{
    GrsReader reader;
    grsStartMemory(&reader, text.data(), text.size());
    grsRefillChunk = chunk;
    std::vector<ReadStep> actual = readerSteps(&reader, kinds, false);
    grsRefillChunk = grsBufferSize;
    std::vector<ReadStep> expected = streamSteps(text, kinds, false);
    SCOPED_TRACE("text \"" + text.substr(0, 40) + "\" chunk " + std::to_string(chunk));
    EXPECT_EQ(actual, expected);
}

const std::vector<ReadKind> threeFloats(3, floatRead);
const std::vector<ReadKind> threeInts(3, intRead);

const std::size_t chunks[] = {1, 2, 3, 7, grsBufferSize};

const std::string floatTexts[] = {
    "0", "-0", "+1", "1e2", "1E2", "  \t\n\v\f\r 42", "5.", ".5", "-.5", "+.5e1", "000123.4500",
    "1.e5", "1e", "1e+", "1e-", "1e+x", "1e+-5", "1ee5", ".", "-", "+", "+-1", "--1", ".e5", "e5",
    "0x1p3", "inf", "nan", "infinity", "1.2.3", "1e5.5", "3.40282346e38", "3.40282357e38",
    "3.4028236e38", "1e39", "-1e39", "1e-38", "1e-45", "7e-46", "7.1e-46", "1e-50", "-1e-50",
    "1e99999999999999999999", "1e-99999999999999999999", "0e99999999999999", "16777217",
    "0.1", "1.17549435e-38", "1.4e-45", "2.5e-45", "12345678901234567890123456789",
    "1,5", "1 2", std::string("1\0" "2", 3), "\xff", "+0x10", "0000000000000000000000000000000001",
    // Around the exact conversion's bounds: 2^53 as digits, powers of ten
    // of 22 and 23, runs of digits of 7 to 9 and 16 to 17 bytes. Each is
    // followed by another number, so that it ends inside the buffer, where
    // the conversion takes it in place.
    "9007199254740992 0", "9007199254740993 0", "900719925474099.3 0", "9007199254740993e-10 0",
    "1e22 0", "1e23 0", "1e-22 0", "1e-23 0", "123e20 0", "123e-25 0", "-999.1234567 0",
    "-999.12345678 0", "0.123456789 0", "1.0000000000000000 0", "0.00000000000000001 0", "-0 0",
    "16777217 0", "5. 0", ".5 0",
    // Around the float division's bounds: 2^24 as digits, fractions of ten
    // and eleven digits, and runs of eight digits and more after the point.
    "1.6777216 0", "1.6777217 0", "1677721.9 0", "-16777.215 0", "0.0000000001 0", "0.00000000001 0",
    "1677721.6e-3 0", "12e1 0", "1.5e1 0", "0.12345678 0", "12.3456789012 0", "0.99999999999999999999 0",
    // Decimals whose nearest double lies halfway between two floats, the
    // decimal above it or below: rounding that double would be off by one.
    "7.792428255081177 0", "20.81972599029541 0", "-0.003790091839618981 0", "0.0005300673947203904 0",
};

TEST(ReadFloat, MatchesStreamOnEveryText)
{
    // Each text alone, where its number runs into the end of the input, and
    // followed by another number, where it ends inside the buffer and the
    // scan in place takes it.
    for (const std::string& text : floatTexts)
        for (const std::string& input : {text, text + " 0"})
            for (std::size_t chunk : chunks)
                compareWithStream(input, threeFloats, chunk);
}

TEST(ReadFloat, RoundsLongMidpointsLikeStream)
{
    // 1 + 2^-24 lies halfway between two floats: it rounds to even, but any
    // non-zero digit after the padding tips it up.
    std::string midpoint = "1.000000059604644775390625" + std::string(500, '0');
    for (std::size_t chunk : chunks) {
        compareWithStream(midpoint, {floatRead, floatRead}, chunk);
        compareWithStream(midpoint + "1", {floatRead, floatRead}, chunk);
        compareWithStream(std::string(70000, '0') + "." + std::string(70000, '0') + "15e70001",
                          {floatRead, floatRead}, chunk);
    }
}

TEST(ReadFloat, RoundsMidpointsAtTheEdgesLikeStream)
{
    // Halfway between the two smallest subnormals, between zero and the
    // smallest, and between FLT_MAX and the first value past it: written out
    // in full they round to even; a digit after them tips them up, one less
    // in their last place down.
    const std::string midpoints[] = {
        "2.101947696487225606385594374934874196920392912814773657635602425834686624028790902229957282543182373046875e-45",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
        "3.40282356779733661637539395458142568448e38",
    };
    for (const std::string& midpoint : midpoints) {
        std::size_t last = midpoint.find('e');
        std::string above = midpoint.substr(0, last) + "0001" + midpoint.substr(last);
        std::string below = midpoint;
        below[last - 1] = static_cast<char>(below[last - 1] - 1);
        for (const std::string& text : {midpoint, above, below, "-" + midpoint, "-" + above})
            for (std::size_t chunk : chunks)
                compareWithStream(text, {floatRead, floatRead}, chunk);
    }
}

const char* const intTexts[] = {
    "0", "-0", "+7", "007", "2147483647", "2147483648", "-2147483648", "-2147483649",
    "99999999999", "-99999999999", "9223372036854775807", "9223372036854775808",
    "99999999999999999999999", "-9223372036854775809", "3.5", "1e3", "0x10", "-", "+", "x", "",
    "   ", " \n\t 12 13", "--1", "+-1",
};

// A point read is the two float reads it stands for, x then y: the same
// success, bits, position and failure, wherever either fails.
TEST(ReadPoint, ReadsAsTwoFloatReads)
{
    for (const std::string& text : floatTexts)
        for (const std::string& input : {text, text + " 0", "0 " + text, "0 " + text + " 0", "0 0 " + text})
            for (std::size_t chunk : chunks) {
                SCOPED_TRACE("text \"" + input.substr(0, 40) + "\" chunk " + std::to_string(chunk));
                GrsReader points, floats;
                grsStartMemory(&points, input.data(), input.size());
                grsStartMemory(&floats, input.data(), input.size());
                grsRefillChunk = chunk;
                for (int read = 0; read < 3; read++) {
                    float x = 5, y = 5, x2 = 5, y2 = 5;
                    bool ok = grsReadPoint(&points, &x, &y);
                    bool ok2 = grsReadFloat(&floats, &x2) && grsReadFloat(&floats, &y2);
                    EXPECT_EQ(ok, ok2);
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(x2));
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(y2));
                    EXPECT_EQ(grsConsumed(&points), grsConsumed(&floats));
                    EXPECT_EQ(points.failed, floats.failed);
                }
                grsRefillChunk = grsBufferSize;
            }
}

// The vertex scanners: each batch read by every scanner the build and the
// processor have must give what the byte scanner and the stream give, for
// texts of every kind of number and white space, at every alignment of the
// text in the buffer and with refills at every place.
const char* const vertexNumbers[] = {
    "-123.4567", "4.9039", "5.057", "0", "-0", "+7", "-999", "12345678", "-1234567", "1234.5678", "0.1234567",
    "-.5", ".5", "5.", "+.25", "1e5", "-1.5e-3", "2E+2", "123.456789012", "16777217", "99999999",
    "7.792428255081177", "20.81972599029541", "0.0000001", "00000000.5", "1.2.3", "--1", "1e", "1,5", "nan",
    "x", "-", ".", "1e-99", "3.5e38", "9.99999999", "4.00000005",
    // Up to 16 bytes, with an exponent or a long fraction: where the
    // exponent has one to three digits and the power of ten is within 22,
    // the wide converter's.
    "-1.23456e+02", "6.01580e+01", "-9.99e-1", "1.e5", "+.5E3", "1e022", "1e0022", "5e-22", "5e-23", "7e22",
    "-12345678901234.5", "123456789012345", "9007199254740993", "900719925474099.3", "1234567.891234567",
    "16777217e0", "1.6777217e7", "-0e-0", "1e5e", "1.2e3.4", "-1e+-5", "1e-", "2e+", "e5", ".e5", "1-2",
    "1e5+", "00000000000001.5", "0.000000000001e5", "1.5e-12", "1e0e1", "2e0e0", "1e10022", "-2e10001",
    // The point in the first lane or the last before the mark, a zero's
    // sign, a power far out of range either way, a point or a mark after
    // the exponent.
    ".123456789012345", "1234567890123.e1", "5.e-3", "-0.0e-5", "1e-30", "123456789e-40", "9.9e+99", "1e5.",
    "-1.5e+5e", "+1.5e+5.",
    // Longer than the 64 bytes the scanner looks at together.
    "-12345678901234567890123456789012345678901234567890123456789012345678901234567890.5",
};
const char* const vertexSpaces[] = {" ", "\n", "\t", "  ", "\r\n", "\v", "\f", " \n ",
                                    "                                                                      "};

// A text of numbers, mostly well formed, as a picture's vertices are written.
std::string vertexText(std::uint64_t* state, int* numbers)
{
    auto pick = [&](std::size_t size) { return static_cast<std::size_t>(splitmix64(state) % size); };
    // Some long enough for the scanner to refuse a vertex, read the next
    // ones by bytes and take up the vectors again.
    *numbers = 2 + static_cast<int>(pick(pick(4) == 0 ? 300 : 40));
    std::string text;
    bool plain = pick(2) == 0;  // only the common forms, so that the batch runs long
    for (int i = 0; i < *numbers; i++) {
        text += vertexNumbers[plain ? pick(10) : pick(std::size(vertexNumbers))];
        text += vertexSpaces[plain ? pick(2) : pick(std::size(vertexSpaces))];
    }
    if (pick(2) == 0)
        text.pop_back();  // the last number runs into the end of the input
    return text;
}

void compareScanners(const std::string& text, int count, std::size_t chunk, const BatchOutcome& expected)
{
    for (GrsScanner scanner : {grsScalarScanner, grsSse2Scanner, grsAvx2Scanner}) {
        if (!grsScannerAvailable(scanner))
            continue;
        SCOPED_TRACE("scanner " + std::to_string(scanner) + " chunk " + std::to_string(chunk) + " text \""
                     + text + "\"");
        GrsReader reader;
        grsStartMemory(&reader, text.data(), text.size());
        grsRefillChunk = chunk;
        BatchOutcome actual = scannerBatch(&reader, scanner, count);
        grsRefillChunk = grsBufferSize;
        EXPECT_EQ(actual, expected);
    }
}

TEST(ReadPoints, EveryScannerReadsAsTheStream)
{
    std::uint64_t state = 36;
    for (int t = 0; t < 40; t++) {
        int numbers = 0;
        std::string vertices = vertexText(&state, &numbers);
        // Every vertex, and for odd texts one more than they hold.
        int count = numbers / 2 + (t % 2);
        for (std::size_t shift = 0; shift < 64; shift++) {
            std::string text = std::string(shift, ' ') + vertices;
            BatchOutcome expected = streamBatch(text, count);
            compareScanners(text, count, grsBufferSize, expected);
            if (shift == 0 || shift == 5)
                for (std::size_t chunk = 1; chunk <= 70; chunk++)
                    compareScanners(text, count, chunk, expected);
        }
    }
}

// A vertex may begin where a read ended inside what white space delimits:
// "1.2.9" reads as 1.2, then .9, and the digit before .9 is not its own.
TEST(ReadPoints, VerticesThatBeginInsideAWordReadAsTheStream)
{
    std::string vertices = "5";
    for (int i = 0; i < 100; i++)
        vertices += i % 3 == 0 ? " 1.2.9 7" : " 3 -4.5";
    for (std::size_t shift = 0; shift < 64; shift++) {
        std::string text = std::string(shift, ' ') + vertices;
        for (int count : {40, 150})
            compareScanners(text, count, grsBufferSize, streamBatch(text, count));
    }
}

// Single-spaced vertices take the scanners' shorter first pass until two
// bytes of white space meet between numbers: one such pair anywhere in a
// long run, in the white space before the first number, just before or
// after the last number a batch wants, or across two blocks of 64 bytes,
// must read as the stream reads it.
TEST(ReadPoints, DoubledWhiteSpaceAnywhereReadsAsTheStream)
{
    std::vector<std::string> numbers;
    for (int i = 0; i < 400; i++)
        numbers.push_back(vertexNumbers[i % 10]);
    for (const char* doubled : {"  ", "\r\n", "\n\n"})
        for (std::size_t at = 0; at <= 300; at += at < 140 ? 1 : 37) {
            std::string text = "\n";
            for (std::size_t i = 0; i < numbers.size(); i++)
                text += (i == at ? std::string(doubled) : std::string(i % 2 ? " " : "\n")) + numbers[i];
            for (int count : {static_cast<int>(at / 2), static_cast<int>(at / 2) + 1, 200})
                for (std::size_t shift : {0, 1, 31, 63}) {
                    std::string shifted = std::string(shift, ' ') + text;
                    compareScanners(shifted, count, grsBufferSize, streamBatch(shifted, count));
                }
        }
}

// The vector scanners take every vertex of a polyline written plainly,
// four decimals a number, single spaced or with CR LF line ends: none is
// left to the byte scanner (which would read it rightly, only slowly).
TEST(ReadPoints, VectorScannersTakeEveryPlainVertex)
{
    std::uint64_t state = 7;
    for (const char* lineEnd : {"\n", "\r\n"}) {
        std::string text = "1000";
        for (int i = 0; i < 2000; i++) {
            char number[32];
            double value = static_cast<double>(splitmix64(&state) % 20000000) / 1e4 - 1000;
            std::snprintf(number, sizeof number, "%.4f", value);
            text += (i % 2 ? " " : lineEnd) + std::string(number);
        }
        text += lineEnd;
        BatchOutcome bytewise;
        for (GrsScanner scanner : {grsScalarScanner, grsSse2Scanner, grsAvx2Scanner}) {
            if (!grsScannerAvailable(scanner))
                continue;
            SCOPED_TRACE("scanner " + std::to_string(scanner) + (lineEnd[0] == '\r' ? " CR LF" : " LF"));
            // The count first, as a picture's drawing reads it, which fills
            // the buffer.
            GrsReader reader;
            grsStartMemory(&reader, text.data(), text.size());
            int count = 0;
            ASSERT_TRUE(grsReadInt(&reader, &count));
            grsVerticesByBytes = 0;
            BatchOutcome outcome = scannerBatch(&reader, scanner, count);
            if (scanner == grsScalarScanner) {
                bytewise = outcome;
                continue;
            }
            EXPECT_EQ(outcome, bytewise);
            EXPECT_EQ(grsVerticesByBytes, 0);
        }
    }
}

// Every byte between two numbers amid plain vertices: the vector scanners
// tell white space from the rest as the stream does.
TEST(ReadPoints, EveryByteBetweenNumbersReadsAsTheStream)
{
    for (int byte = 0; byte < 256; byte++)
        for (int at : {13, 14, 15, 16}) {
            std::string text;
            for (int i = 0; i < 40; i++)
                text += std::string(vertexNumbers[i % 10]) + (i == at ? std::string(1, static_cast<char>(byte)) : " ");
            compareScanners(text, 20, grsBufferSize, streamBatch(text, 20));
        }
}

// A short number that is not one, amid vertices the vector converters
// take: in either place of a vertex, at each place of a pair, the batch
// stops where the stream's reading fails.
TEST(ReadPoints, AMalformedShortNumberAmidPlainVerticesStopsTheBatch)
{
    for (const char* wrong : {".", "-", "+", "-.", "+.", "1.2.3", "1..2", "..", "1,5", "x", "1-2", "12345678."})
        for (int at = 0; at < 12; at++) {
            std::string text;
            for (int i = 0; i < 24; i++)
                text += (i == at ? std::string(wrong) : std::string(vertexNumbers[i % 10])) + (i % 2 ? "\n" : " ");
            compareScanners(text, 12, grsBufferSize, streamBatch(text, 12));
        }
}

// A batch that ends on a vertex leaves the reader where the next read
// begins: batches of one, two and the rest read as one batch does.
TEST(ReadPoints, BatchesGoOnWhereTheLastEnded)
{
    std::string text = "1.5 -2.25\n3 4 5.5 6.5\n7e1 8\n9 10 11 12 13 14 7";
    for (GrsScanner scanner : {grsScalarScanner, grsSse2Scanner, grsAvx2Scanner}) {
        if (!grsScannerAvailable(scanner))
            continue;
        GrsReader whole, parts;
        grsStartMemory(&whole, text.data(), text.size());
        grsStartMemory(&parts, text.data(), text.size());
        BatchOutcome all = scannerBatch(&whole, scanner, 7);
        BatchOutcome first = scannerBatch(&parts, scanner, 1);
        BatchOutcome second = scannerBatch(&parts, scanner, 2);
        BatchOutcome rest = scannerBatch(&parts, scanner, 4);
        std::vector<std::uint32_t> bits = first.bits;
        bits.insert(bits.end(), second.bits.begin(), second.bits.end());
        bits.insert(bits.end(), rest.bits.begin(), rest.bits.end());
        EXPECT_TRUE(all.ok && first.ok && second.ok && rest.ok);
        EXPECT_EQ(bits, all.bits);
        EXPECT_EQ(rest.position, all.position);
        int polylines = 0;
        EXPECT_TRUE(grsReadInt(&parts, &polylines));
        EXPECT_EQ(polylines, 7);
    }
}

// Every byte before a number: skipped exactly when the stream skips it.
TEST(ReadFloat, SkipsWhatTheStreamSkipsBeforeANumber)
{
    for (int c = 0; c < 256; c++)
        for (std::size_t chunk : {std::size_t{1}, grsBufferSize})
            compareWithStream(std::string(2, static_cast<char>(c)) + "5 6", threeFloats, chunk);
}

TEST(ReadInt, MatchesStreamOnEveryText)
{
    for (const char* text : intTexts)
        for (const std::string& input : {std::string(text), std::string(text) + " 0"})
            for (std::size_t chunk : chunks)
                compareWithStream(input, threeInts, chunk);
}

TEST(ReadNumbers, StopAfterFirstFailureLikeStream)
{
    const std::string text = "1 x 2 3";
    GrsReader reader;
    grsStartMemory(&reader, text.data(), text.size());
    int value = 5;
    EXPECT_TRUE(grsReadInt(&reader, &value));
    EXPECT_FALSE(grsReadInt(&reader, &value));
    EXPECT_EQ(value, 0);
    value = 5;
    float number = 5;
    EXPECT_FALSE(grsReadInt(&reader, &value));
    EXPECT_FALSE(grsReadFloat(&reader, &number));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(number, 5);
}

struct HeaderCase {
    const char* text;
    bool closed;
    const char* rest;  // what follows the header
};

const HeaderCase headerCases[] = {
    {"*\n1", true, "1"},
    {"comment\n*\n1", true, "1"},
    {" *\n*x 9 9\n1", true, "1"},
    {"\n\n*\n1", true, "1"},
    {"*\r\n1", true, "1"},
    {"*", true, ""},
    {"no end line\n", false, ""},
    {"", false, ""},
    {" *", false, ""},
};

TEST(Refill, ChunkLargerThanBufferFillsOnlyTheBuffer)
{
    std::string text = std::string(3 * grsBufferSize, ' ') + "42";
    GrsReader reader;
    grsStartMemory(&reader, text.data(), text.size());
    grsRefillChunk = 4 * grsBufferSize;
    int value = 0;
    bool ok = grsReadInt(&reader, &value);
    grsRefillChunk = grsBufferSize;
    ASSERT_TRUE(ok);
    EXPECT_EQ(value, 42);
}

TEST(SkipHeader, EndsAtFirstLineStartingWithStar)
{
    for (const HeaderCase& c : headerCases) {
        for (std::size_t chunk : chunks) {
            SCOPED_TRACE(std::string("header \"") + c.text + "\"");
            std::string text = c.text;
            GrsReader reader;
            grsStartMemory(&reader, text.data(), text.size());
            grsRefillChunk = chunk;
            EXPECT_EQ(grsSkipHeader(&reader), c.closed);
            grsRefillChunk = grsBufferSize;
            EXPECT_EQ(text.substr(grsConsumed(&reader)), c.closed ? c.rest : "");
        }
    }
}

TEST(SkipHeader, TakesLinesOfAnyLength)
{
    // 79 characters and CRLF, then a line far longer than the buffer.
    std::string text = std::string(79, 'a') + "\r\n" + std::string(3 * grsBufferSize, 'b') + "\n"
                       + "*end\n12";
    GrsReader reader;
    grsStartMemory(&reader, text.data(), text.size());
    ASSERT_TRUE(grsSkipHeader(&reader));
    EXPECT_EQ(text.substr(grsConsumed(&reader)), "12");
}

}  // namespace
