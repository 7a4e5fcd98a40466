// Both sides of the oracle run the same loop over the kinds; only the reads
// differ.
#include "support/stream_oracle.h"

#include <bit>
#include <ostream>
#include <sstream>

// Planted in each variable before a read, so an untouched one is told from a
// written one.
constexpr int untouchedInt = 0x5a5a5a5a;
constexpr std::uint32_t untouchedFloatBits = 0x7fc0a5a5u;

std::ostream& operator<<(std::ostream& out, const ReadStep& step)
{
    return out << "{ok " << step.ok << ", bits " << std::hex << step.bits << std::dec << ", at "
               << step.position << "}";
}

template <typename SkipHeader, typename ReadInt, typename ReadFloat, typename Position>
static std::vector<ReadStep> runSteps(const std::vector<ReadKind>& kinds, bool header, SkipHeader skipHeader,
                                      ReadInt readInt, ReadFloat readFloat, Position position)
{
    std::vector<ReadStep> steps;
    if (header) {
        bool closed = skipHeader();
        steps.push_back({closed, 0, position()});
        if (!closed)
            return steps;
    }
    int readsAfterFailure = -1;
    for (ReadKind kind : kinds) {
        ReadStep step{};
        if (kind == intRead) {
            int value = untouchedInt;
            step.ok = readInt(&value);
            step.bits = static_cast<std::uint32_t>(value);
        } else {
            float value = std::bit_cast<float>(untouchedFloatBits);
            step.ok = readFloat(&value);
            step.bits = std::bit_cast<std::uint32_t>(value);
        }
        step.position = position();
        steps.push_back(step);
        if (readsAfterFailure >= 0 || !step.ok)
            if (++readsAfterFailure == 3)
                break;
    }
    return steps;
}

std::vector<ReadStep> streamSteps(const std::string& text, const std::vector<ReadKind>& kinds, bool header)
{
    std::istringstream stream(text);
    return runSteps(
        kinds, header,
        [&] {
            std::string line;
            while (std::getline(stream, line))
                if (!line.empty() && line[0] == '*')
                    return true;
            return false;
        },
        [&](int* value) { return static_cast<bool>(stream >> *value); },
        [&](float* value) { return static_cast<bool>(stream >> *value); },
        [&] { return static_cast<long>(stream.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in)); });
}

std::vector<ReadStep> readerSteps(GrsReader* reader, const std::vector<ReadKind>& kinds, bool header)
{
    return runSteps(
        kinds, header, [&] { return grsSkipHeader(reader); },
        [&](int* value) { return grsReadInt(reader, value); },
        [&](float* value) { return grsReadFloat(reader, value); },
        [&] { return static_cast<long>(grsConsumed(reader)); });
}
