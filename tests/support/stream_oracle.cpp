// Both sides of the oracle run the same loop over the kinds; only the reads
// differ.
#include "support/stream_oracle.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <unordered_map>

// Planted in each variable before a read, so an untouched one is told from a
// written one.
constexpr int untouchedInt = 0x5a5a5a5a;
// These bits are a quiet NaN, which compares unequal even to itself, so floats are planted,
// recorded and compared as bits.
constexpr std::uint32_t untouchedFloatBits = 0x7fc0a5a5u;

std::ostream& operator<<(std::ostream& out, const ReadStep& step)
{
    return out << "{ok " << step.ok << ", bits " << std::hex << step.bits << std::dec << ", at "
               << step.position << "}";
}

// Both sides pass their reads in as callables. Each read reports success and may write its
// variable, and position gives the bytes consumed so far, also after a failed read.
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
    // Stays at -1 until a read fails, which brings it to 0; each later read adds one, and 3 ends
    // the loop. If the third of ten reads fails, the list holds six steps: two good ones, the
    // failed one and three after it.
    int readsAfterFailure = -1;
    for (ReadKind kind : kinds) {
        ReadStep step{};
        if (kind == intRead) {
            int value = untouchedInt;
            step.ok = readInt(&value);
            // Taken even when the read failed: a stream that had already failed or reached its end
            // leaves the variable alone, and the planted pattern then shows here.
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

// The replay build does not call this, hence maybe_unused. The position is asked of the stream
// buffer because tellg gives -1 once the stream has failed, and failed reads need a position too.
[[maybe_unused]] static std::vector<ReadStep> extractSteps(const std::string& text, const std::vector<ReadKind>& kinds, bool header)
{
    std::istringstream stream(text);
    return runSteps(
        kinds, header,
        [&] {
            // The header ends at the first line that has '*' as its very first character; a star
            // after a blank does not count.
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

// The oracle is the stream of the native build's library. The web build's
// libc++ extracts otherwise ("inf" and "0x1p3" read as numbers, a float
// too small fails), so its tests take the steps the native tests recorded
// for the same texts: with VANTREL_ORACLE_RECORD naming a file, a native
// test appends each text's key and steps to it; a build with
// VANTREL_ORACLE_REPLAY set to that file's path reads them back.
static std::uint64_t caseKey(const std::string& text, const std::vector<ReadKind>& kinds, bool header)
{
    std::uint64_t key = 0xcbf29ce484222325u;  // FNV-1a
    auto add = [&](unsigned char byte) { key = (key ^ byte) * 0x100000001b3u; };
    add(header ? 1 : 0);
    for (ReadKind kind : kinds)
        add(static_cast<unsigned char>(kind));
    // Kinds are 0 or 1, so this byte marks where they end. Without it, one float read of an empty
    // text would get the same key as no reads of a text holding just the byte 1.
    add(0xff);
    for (char c : text)
        add(static_cast<unsigned char>(c));
    return key;
}

#ifdef VANTREL_ORACLE_REPLAY
std::vector<ReadStep> streamSteps(const std::string& text, const std::vector<ReadKind>& kinds, bool header)
{
    static std::unordered_map<std::uint64_t, std::vector<ReadStep>> recorded;
    static bool loaded = false;
    if (!loaded) {
        // Set before the file is opened, so one that cannot be opened is tried only once; every
        // lookup then ends in the unmatched step below.
        loaded = true;
        if (std::FILE* file = std::fopen(VANTREL_ORACLE_REPLAY, "r")) {
            std::uint64_t key;
            std::size_t count;
            while (std::fscanf(file, "%" SCNx64 " %zu", &key, &count) == 2) {
                std::vector<ReadStep>& steps = recorded[key];
                steps.resize(count);
                for (ReadStep& step : steps) {
                    int ok = 0;
                    std::fscanf(file, "%d %" SCNx32 " %ld", &ok, &step.bits, &step.position);
                    step.ok = ok != 0;
                }
            }
            std::fclose(file);
        }
    }
    auto found = recorded.find(caseKey(text, kinds, header));
    if (found == recorded.end())
        return {{false, 0xdeadbeefu, -1}};  // matches no reader's step: the case was never recorded
    return found->second;
}
#else
std::vector<ReadStep> streamSteps(const std::string& text, const std::vector<ReadKind>& kinds, bool header)
{
    std::vector<ReadStep> steps = extractSteps(text, kinds, header);
    static std::FILE* record = nullptr;
    // The variable is looked up again on each call until a file is open. The file then stays open
    // for all later cases.
    if (!record)
        if (const char* path = std::getenv("VANTREL_ORACLE_RECORD"))
            record = std::fopen(path, "a");
    if (record) {
        // One line per case, in the layout the replay scans: key, number of steps, then ok, bits
        // in hex and position for each. The text "*\n5" with its header and one int read gives the
        // key and then 2 1 0 2 1 5 3.
        std::fprintf(record, "%" PRIx64 " %zu", caseKey(text, kinds, header), steps.size());
        for (const ReadStep& step : steps)
            std::fprintf(record, " %d %" PRIx32 " %ld", step.ok ? 1 : 0, step.bits, step.position);
        std::fputc('\n', record);
    }
    return steps;
}
#endif

std::vector<ReadStep> readerSteps(GrsReader* reader, const std::vector<ReadKind>& kinds, bool header)
{
    return runSteps(
        kinds, header, [&] { return grsSkipHeader(reader); },
        [&](int* value) { return grsReadInt(reader, value); },
        [&](float* value) { return grsReadFloat(reader, value); },
        [&] { return static_cast<long>(grsConsumed(reader)); });
}

std::ostream& operator<<(std::ostream& out, const BatchOutcome& outcome)
{
    out << "{ok " << outcome.ok << ", at " << outcome.position << ", failed " << outcome.failed << ", bits" << std::hex;
    for (std::uint32_t bits : outcome.bits)
        out << " " << bits;
    return out << std::dec << "}";
}

BatchOutcome scannerBatch(GrsReader* reader, GrsScanner scanner, int count)
{
    std::vector<GrsPoint> points(static_cast<std::size_t>(count));
    int read = -1;
    BatchOutcome outcome;
    outcome.ok = grsReadPointsWith(scanner, reader, points.data(), count, &read);
    for (int j = 0; j < read; j++) {
        outcome.bits.push_back(std::bit_cast<std::uint32_t>(points[j].x));
        outcome.bits.push_back(std::bit_cast<std::uint32_t>(points[j].y));
    }
    outcome.position = static_cast<long>(grsConsumed(reader));
    outcome.failed = reader->failed;
    return outcome;
}

BatchOutcome streamBatch(const std::string& text, int count)
{
    std::vector<ReadStep> steps = streamSteps(text, std::vector<ReadKind>(2 * static_cast<std::size_t>(count), floatRead), false);
    BatchOutcome outcome{true, {}, 0, false};
    std::size_t step = 0;
    for (; step < steps.size() && step < 2 * static_cast<std::size_t>(count); step++)
        if (!steps[step].ok)
            break;
    outcome.ok = step == 2 * static_cast<std::size_t>(count);
    outcome.failed = !outcome.ok;
    // Rounds down to whole vertices. With "1 2 3" read for two vertices, three reads succeed and
    // the fourth fails, so step is 3 and only the bits of 1 and 2 are kept; the x without its y is
    // dropped.
    for (std::size_t i = 0; i < step / 2 * 2; i++)
        outcome.bits.push_back(steps[i].bits);
    // After the last read made: the last of the batch, or the one that failed.
    std::size_t last = outcome.ok ? step - 1 : step;
    // With count 0 there are no steps and last has wrapped around below zero, so it must not be
    // used as an index.
    outcome.position = count == 0 ? 0 : steps[last].position;
    return outcome;
}
