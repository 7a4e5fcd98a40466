// Differential fuzz target of the reader: the same bytes go to GrsReader and
// to std::istringstream >>, and any difference in value, success or position aborts.
//
// Input layout: byte 0 picks the source and the refill size (bit 7: read
// through a stream rather than from memory; bit 6: skip a comment header
// first; bits 0-5: a value n below 63 refills n + 1 bytes at a time, 63 the
// whole buffer), bytes 1 and 2 are a 16-bit pattern (read i is a float when
// bit i % 16 is set, an int otherwise), the rest is the picture text. The
// text is then read again as vertices, in one batch, by each vertex scanner.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "grs/reader.h"
#include "support/reader_seam.h"
#include "support/stream_oracle.h"

static void failAt(const char* what, std::size_t step, const ReadStep& ours, const ReadStep& theirs)
{
    std::cerr << "reader differs from the stream: " << what << " at step " << step << ": reader " << ours
              << ", stream " << theirs << std::endl;
    std::abort();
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

    // Every read that succeeds consumes at least one byte, so one read per
    // byte and one more reach the end of any text.
    std::vector<ReadKind> kinds;
    for (std::size_t i = 0; i <= text.size(); i++)
        kinds.push_back((pattern >> (i % 16)) & 1u ? floatRead : intRead);

    std::istringstream source(text);
    // Large enough to be a stack hazard in a fuzzing thread: keep it static.
    static GrsReader reader;
    if (viaStream)
        grsStartStream(&reader, &source);
    else
        grsStartMemory(&reader, text.data(), text.size());
    grsRefillChunk = chunk;
    std::vector<ReadStep> actual = readerSteps(&reader, kinds, header);
    grsRefillChunk = grsBufferSize;
    std::vector<ReadStep> expected = streamSteps(text, kinds, header);

    long lastPosition = 0;
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); i++) {
        ReadStep ours = i < actual.size() ? actual[i] : ReadStep{};
        ReadStep theirs = i < expected.size() ? expected[i] : ReadStep{};
        if (i >= actual.size() || i >= expected.size())
            failAt("number of steps", i, ours, theirs);
        if (ours != theirs)
            failAt("success, bits or position", i, ours, theirs);
        if (ours.position > static_cast<long>(text.size()))
            failAt("position past the input", i, ours, theirs);
        if (ours.ok && ours.position <= lastPosition)
            failAt("a value from no new byte", i, ours, theirs);
        lastPosition = ours.position;
    }

    // The same text as vertices, read in one batch by every scanner: each
    // must give what the stream's float reads give. A batch long enough for
    // every byte to end a number reaches the end of any text.
    const int vertices = static_cast<int>(text.size() / 2 + 1);
    const BatchOutcome streamOutcome = streamBatch(text, vertices);
    for (GrsScanner scanner : {grsScalarScanner, grsSse2Scanner, grsAvx2Scanner}) {
        if (!grsScannerAvailable(scanner))
            continue;
        std::istringstream batchSource(text);
        if (viaStream)
            grsStartStream(&reader, &batchSource);
        else
            grsStartMemory(&reader, text.data(), text.size());
        grsRefillChunk = chunk;
        BatchOutcome outcome = scannerBatch(&reader, scanner, vertices);
        grsRefillChunk = grsBufferSize;
        if (!(outcome == streamOutcome)) {
            std::cerr << "scanner " << scanner << " differs from the stream: " << outcome << ", stream "
                      << streamOutcome << std::endl;
            std::abort();
        }
    }
    return 0;
}
