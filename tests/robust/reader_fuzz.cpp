// Differential fuzz target of the reader: the same bytes go to GrsReader and
// to std::istringstream >>, and any difference in value, success or position aborts.
//
// Input layout: byte 0 picks the source and the refill size (bit 7: read
// through a stream rather than from memory; bit 6: skip a comment header
// first; bits 0-5: a value n below 63 refills n + 1 bytes at a time, 63 the
// whole buffer), bytes 1 and 2 are a 16-bit pattern (read i is a float when
// bit i % 16 is set, an int otherwise), the rest is the picture text.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "grs/reader.h"

// Planted in every variable before a read, so a read that should leave the
// value untouched shows whether it did.
constexpr int intSentinel = 0x5eed1234;
constexpr std::uint32_t floatSentinelBits = 0x7fc0beefu;

static void failIf(bool broken, const char* what, int readIndex, long ours, long theirs)
{
    if (!broken)
        return;
    std::fprintf(stderr, "reader differs from the stream: %s at read %d: reader %ld, stream %ld\n",
                 what, readIndex, ours, theirs);
    std::abort();
}

static long streamPosition(std::istringstream* stream)
{
    return static_cast<long>(stream->rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const bool viaStream = (data[0] & 0x80) != 0;
    const bool header = (data[0] & 0x40) != 0;
    const std::size_t chunkBits = data[0] & 0x3f;
    const std::size_t chunk = chunkBits == 0x3f ? grsBufferSize : chunkBits + 1;
    const unsigned pattern = data[1] | (unsigned{data[2]} << 8);
    const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);

    std::istringstream oracle(text);
    std::istringstream source(text);
    // Large enough to be a stack hazard in a fuzzing thread: keep it static.
    static GrsReader reader;
    if (viaStream)
        grsStartStream(&reader, &source);
    else
        grsStartMemory(&reader, text.data(), text.size());
    reader.chunk = chunk;

    if (header) {
        bool expected = false;
        std::string line;
        while (std::getline(oracle, line)) {
            if (!line.empty() && line[0] == '*') {
                expected = true;
                break;
            }
        }
        bool actual = grsSkipHeader(&reader);
        failIf(actual != expected, "header end found", -1, actual, expected);
        failIf(static_cast<long>(grsConsumed(&reader)) != streamPosition(&oracle),
               "position after the header", -1, static_cast<long>(grsConsumed(&reader)),
               streamPosition(&oracle));
    }

    // Every read that succeeds consumes at least one byte, so a run that has
    // not ended after one read per byte has gone wrong.
    long lastPosition = static_cast<long>(grsConsumed(&reader));
    int successes = 0;
    int readsAfterFailure = 0;
    for (int i = 0; readsAfterFailure < 3; i++) {
        bool asFloat = (pattern >> (i % 16)) & 1u;
        bool expectedOk;
        bool actualOk;
        if (asFloat) {
            float expected = std::bit_cast<float>(floatSentinelBits);
            float actual = expected;
            expectedOk = static_cast<bool>(oracle >> expected);
            actualOk = grsReadFloat(&reader, &actual);
            failIf(std::bit_cast<std::uint32_t>(actual) != std::bit_cast<std::uint32_t>(expected),
                   "float bits", i, std::bit_cast<std::uint32_t>(actual),
                   std::bit_cast<std::uint32_t>(expected));
        } else {
            int expected = intSentinel;
            int actual = intSentinel;
            expectedOk = static_cast<bool>(oracle >> expected);
            actualOk = grsReadInt(&reader, &actual);
            failIf(actual != expected, "int value", i, actual, expected);
        }
        failIf(actualOk != expectedOk, "success", i, actualOk, expectedOk);
        long position = static_cast<long>(grsConsumed(&reader));
        failIf(position != streamPosition(&oracle), "position", i, position, streamPosition(&oracle));
        failIf(position > static_cast<long>(text.size()), "position past the input", i, position,
               static_cast<long>(text.size()));
        if (actualOk) {
            failIf(position <= lastPosition, "a value from no new byte", i, position, lastPosition);
            successes++;
            failIf(successes > static_cast<int>(text.size()), "reads never end", i, successes,
                   static_cast<long>(text.size()));
        } else {
            readsAfterFailure++;
        }
        lastPosition = position;
    }
    return 0;
}
