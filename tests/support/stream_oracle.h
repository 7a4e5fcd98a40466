// The oracle of the reader's tests: formatted stream input (>>) in the classic
// locale reading the same text, the header's end found line by line. Both are
// run as a list of steps, one per read, so a test compares them step by step.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "grs/reader.h"

enum ReadKind { intRead, floatRead };

// One read: whether it gave a value, the value's bits (the int, or the
// float's bits, or what was planted before it when the read left it alone),
// and how many bytes were consumed after it.
struct ReadStep {
    bool ok;
    std::uint32_t bits;
    long position;
    bool operator==(const ReadStep&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ReadStep& step);

// The steps of the header skip (when header is set: its step is first, and
// the only one when no line closes the header), then of one read of each
// kind in turn. They end three reads after the first read that fails: all
// later ones fail alike.
std::vector<ReadStep> streamSteps(const std::string& text, const std::vector<ReadKind>& kinds, bool header);
std::vector<ReadStep> readerSteps(GrsReader* reader, const std::vector<ReadKind>& kinds, bool header);

// One batch of vertices read by grsReadPoints' scanners: whether it read
// them all, the bits of the coordinates it gave (x, y, x, ...), the bytes
// consumed after it and whether the reader failed.
struct BatchOutcome {
    bool ok;
    std::vector<std::uint32_t> bits;
    long position;
    bool failed;
    bool operator==(const BatchOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BatchOutcome& outcome);

// The batch of count vertices that scanner reads from the reader.
BatchOutcome scannerBatch(GrsReader* reader, GrsScanner scanner, int count);
// The batch the stream's 2 × count float reads of the text give.
BatchOutcome streamBatch(const std::string& text, int count);
