// The picture reader side by side with formatted stream extraction on a large
// generated variety of number texts and whole pictures: every read must give
// the same success, the same value bits and the same position.
#include "grs/reader.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/reader_seam.h"
#include "support/scratch.h"
#include "support/splitmix.h"
#include "support/stream_oracle.h"

namespace {

// splitmix64 with a fixed seed per test: the same cases on every run and
// every machine. Each draw stands in a statement of its own (never two in
// one expression, whose order the compiler chooses), so that every compiler
// makes the same cases too: the web build's tests replay the steps recorded
// by the native ones for them.
struct Random {
    std::uint64_t state;
};

std::uint64_t nextRandom(Random* random)
{
    return splitmix64(&random->state);
}

int below(Random* random, int bound)
{
    return static_cast<int>(nextRandom(random) % static_cast<std::uint64_t>(bound));
}

bool chance(Random* random, int percent) { return below(random, 100) < percent; }

char pick(Random* random, const std::string& from)
{
    return from[static_cast<std::size_t>(below(random, static_cast<int>(from.size())))];
}

const std::string spaces = " \t\n\v\f\r";
// Bytes next to a number that a scanner could take for part of it, or for
// white space, and must not.
const std::string strangers = std::string("x.eE+-,;*iInN0\x1c\x1f\x7f\x85\xa0\xff") + '\0';

std::string digits(Random* random, int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += static_cast<char>('0' + below(random, 10));
    return text;
}

// Mostly short, sometimes long, now and then far longer than any float needs.
int digitCount(Random* random)
{
    int roll = below(random, 100);
    if (roll < 70)
        return below(random, 8);
    if (roll < 95)
        return below(random, 40);
    return below(random, 400);
}

std::string whiteRun(Random* random, int most)
{
    std::string run;
    for (int n = below(random, most + 1); n > 0; n--)
        run += pick(random, spaces);
    return run;
}

std::string signText(Random* random)
{
    int roll = below(random, 100);
    if (roll < 55)
        return "";
    if (roll < 75)
        return "-";
    if (roll < 93)
        return "+";
    const char* odd[] = {"+-", "-+", "--", "++", "+ ", "- "};
    return odd[below(random, 6)];
}

// A text built from the pieces of the number grammar, each one present,
// absent or malformed at random.
std::string grammarFloat(Random* random)
{
    std::string text = signText(random);
    if (chance(random, 15))
        text += std::string(static_cast<std::size_t>(below(random, 40)), '0');
    text += digits(random, digitCount(random));
    if (chance(random, 55)) {
        text += '.';
        text += digits(random, digitCount(random));
        if (chance(random, 3))
            text += '.';
    }
    if (chance(random, 35)) {
        text += chance(random, 50) ? 'e' : 'E';
        int roll = below(random, 10);
        if (roll < 3)
            text += '-';
        else if (roll < 5)
            text += '+';
        const char* edges[] = {"38", "39", "45", "46", "37", "44", "0", "00038", "99999999999999999999"};
        text += chance(random, 30) ? std::string(edges[below(random, 9)]) : digits(random, below(random, 4));
    }
    return text;
}

std::string grammarInt(Random* random)
{
    std::string text = signText(random);
    int roll = below(random, 100);
    if (roll < 50) {
        text += digits(random, below(random, 25));
    } else {
        // Next to the limits of int and of the long it is accumulated in.
        const char* edges[] = {"2147483647", "2147483648", "2147483646", "2147483649",
                               "9223372036854775807", "9223372036854775808", "9223372036854775806",
                               "18446744073709551615", "18446744073709551616", "4294967296"};
        if (chance(random, 30))
            text += std::string(static_cast<std::size_t>(below(random, 30)), '0');
        text += edges[below(random, 10)];
    }
    if (chance(random, 10))
        text += chance(random, 50) ? ".5" : "e3";
    return text;
}

std::string formatted(const char* format, int precision, double value)
{
    char text[512];
    std::snprintf(text, sizeof text, format, precision, value);
    return text;
}

// A float at or next to the edges of the range, or any finite float, by its
// bits.
float edgeFloat(Random* random)
{
    const float edges[] = {FLT_MAX, FLT_MIN, FLT_TRUE_MIN, 1.0f, 0.1f, 16777216.0f, 1e-38f, 1e38f};
    int roll = below(random, 100);
    float value;
    if (roll < 40) {
        value = edges[below(random, 8)];
        for (int step = below(random, 5) - 2; step != 0; step += step < 0 ? 1 : -1)
            value = std::nextafter(value, step < 0 ? 0.0f : FLT_MAX);
    } else if (roll < 60) {
        value = std::bit_cast<float>(static_cast<std::uint32_t>(nextRandom(random) % 0x00800000u));
    } else {
        value = std::bit_cast<float>(static_cast<std::uint32_t>(nextRandom(random) % 0x7f800000u));
    }
    return chance(random, 30) ? -value : value;
}

// Decimal texts that round to a float only if the conversion is exact: the
// float itself in short and long forms, and the points halfway to its upper
// neighbour, exact and one digit above or below. The neighbour of FLT_MAX is
// 2^128, so its halfway point is the overflow threshold.
std::string edgeFloatText(Random* random)
{
    float value = edgeFloat(random);
    double next = std::fabs(value) == FLT_MAX ? std::ldexp(1.0, 128) * (value < 0 ? -1 : 1)
                                              : std::nextafter(value, value < 0 ? -HUGE_VALF : HUGE_VALF);
    double half = (static_cast<double>(value) + next) / 2;
    switch (below(random, 6)) {
    case 0: return formatted("%.*g", 1 + below(random, 12), value);
    case 1: return formatted("%.*e", below(random, 40), value);
    case 2: return formatted("%.*f", below(random, 60), value);
    case 3: return formatted("%.*e", 120, half);
    case 4: {
        // Halfway, then a non-zero digit long after: rounds away from the
        // lower float whatever the padding.
        std::string text = formatted("%.*e", 120, half);
        std::size_t exponent = text.find('e');
        return text.substr(0, exponent) + std::string(static_cast<std::size_t>(below(random, 300)), '0') + "1"
               + text.substr(exponent);
    }
    default: {
        // Cut short of the exact halfway digits: just below it in magnitude.
        std::string text = formatted("%.*e", 120, half);
        std::size_t exponent = text.find('e');
        std::size_t last = text.find_last_not_of('0', exponent - 1);
        std::size_t cut = 2 + static_cast<std::size_t>(below(random, static_cast<int>(last > 2 ? last - 1 : 1)));
        return text.substr(0, std::min(cut, exponent)) + text.substr(exponent);
    }
    }
}

// Digit strings longer than the reader keeps, with the point anywhere, and
// runs of thousands of zeros that a large exponent makes up for.
std::string longFloatText(Random* random)
{
    std::string text = signText(random);
    if (chance(random, 30)) {
        int zeros = below(random, 3000);
        int offset = below(random, 100) - 50;
        std::string significant = digits(random, 1 + below(random, 12));
        if (chance(random, 50))
            return text + "0." + std::string(static_cast<std::size_t>(zeros), '0') + significant + "e"
                   + std::to_string(zeros + offset);
        return text + significant + std::string(static_cast<std::size_t>(zeros), '0') + "e-"
               + std::to_string(zeros + offset);
    }
    if (chance(random, 30))
        text += "0." + std::string(static_cast<std::size_t>(below(random, 300)), '0');
    std::string body = digits(random, 150 + below(random, 900));
    if (chance(random, 50))
        body.insert(static_cast<std::size_t>(below(random, static_cast<int>(body.size()))), ".");
    text += body;
    if (chance(random, 50))
        text += "e" + std::to_string(below(random, 1200) - 600);
    return text;
}

// Where the reader takes its bytes from.
enum Source { fromMemory, fromStream };

std::string printable(const std::string& text)
{
    std::string shown;
    for (unsigned char c : text.substr(0, 160)) {
        if (c >= ' ' && c < 0x7f && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return text.size() > 160 ? shown + "..." : shown;
}

// The reader over the text, from memory or from a string stream, taking at
// most chunk bytes a refill, against the stream. Reports the first step that
// differs; true when none does.
bool agrees(const std::string& text, const std::vector<ReadKind>& kinds, bool header, Source source,
            std::size_t chunk, const std::vector<ReadStep>& expected)
{
    static GrsReader reader;  // 64 KiB: kept off the stack
    std::istringstream stream(text);
    if (source == fromMemory)
        grsStartMemory(&reader, text.data(), text.size());
    else
        grsStartStream(&reader, &stream);
    grsRefillChunk = chunk;
    std::vector<ReadStep> actual = readerSteps(&reader, kinds, header);
    grsRefillChunk = grsBufferSize;
    for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); i++) {
        if (i >= expected.size() || i >= actual.size() || actual[i] != expected[i]) {
            ADD_FAILURE() << "text \"" << printable(text) << "\" (" << text.size() << " bytes), "
                          << (source == fromMemory ? "memory" : "stream") << ", chunk " << chunk << ", step " << i
                          << ": stream gives " << (i < expected.size() ? expected[i] : ReadStep{})
                          << ", reader " << (i < actual.size() ? actual[i] : ReadStep{});
            return false;
        }
    }
    return true;
}

// One text through every way of feeding the reader: the whole buffer, refills
// of 1 byte and of a random size (which splits numbers at random places),
// and a stream source.
bool agreesEveryWay(Random* random, const std::string& text, const std::vector<ReadKind>& kinds, bool header)
{
    std::vector<ReadStep> expected = streamSteps(text, kinds, header);
    std::size_t split = 1 + static_cast<std::size_t>(below(random, static_cast<int>(std::min(text.size() + 1, grsBufferSize))));
    return agrees(text, kinds, header, fromMemory, grsBufferSize, expected)
        && agrees(text, kinds, header, fromMemory, split, expected)
        && agrees(text, kinds, header, fromStream, split, expected)
        && (text.size() > 2000 || agrees(text, kinds, header, fromMemory, 1, expected));
}

// A few numbers from the generator, separated by white space runs (sometimes
// none, so that numbers run into each other) and sometimes a stranger byte.
template <typename Make>
std::string numberText(Random* random, Make make, int numbers)
{
    std::string text = whiteRun(random, 3);
    for (int i = 0; i < numbers; i++) {
        text += make(random);
        if (chance(random, 10))
            text += pick(random, strangers);
        if (chance(random, 85)) {
            text += whiteRun(random, 3);
            text += pick(random, spaces);
        } else {
            text += whiteRun(random, 2);
        }
    }
    if (!text.empty() && chance(random, 20))
        text.pop_back();
    return text;
}

struct TextFamily {
    const char* name;
    std::uint64_t seed;
    int texts;
    std::string (*make)(Random*);
    ReadKind kind;
};

const TextFamily families[] = {
    {"grammar floats", 1, 40000, grammarFloat, floatRead},
    {"grammar ints", 2, 30000, grammarInt, intRead},
    {"float range edges", 3, 30000, edgeFloatText, floatRead},
    {"long digit strings", 4, 3000, longFloatText, floatRead},
    {"ints read as floats", 5, 5000, grammarInt, floatRead},
    {"floats read as ints", 6, 10000, grammarFloat, intRead},
};

TEST(DiffNumbers, GeneratedTextsReadAlikeEveryWay)
{
    for (const TextFamily& family : families) {
        SCOPED_TRACE(family.name);
        Random random{family.seed};
        int failures = 0;
        for (int i = 0; i < family.texts && failures < 5; i++) {
            int numbers = 1 + below(&random, 3);
            std::string text = numberText(&random, family.make, numbers);
            std::vector<ReadKind> kinds(static_cast<std::size_t>(numbers + 1), family.kind);
            failures += !agreesEveryWay(&random, text, kinds, false);
        }
    }
}

TEST(DiffNumbers, MixedKindsOverMixedTexts)
{
    std::string (*const makers[])(Random*) = {grammarFloat, grammarInt, edgeFloatText};
    Random random{7};
    int failures = 0;
    for (int i = 0; i < 10000 && failures < 5; i++) {
        std::string text = whiteRun(&random, 2);
        std::vector<ReadKind> kinds;
        for (int n = 1 + below(&random, 6); n > 0; n--) {
            text += makers[below(&random, 3)](&random);
            text += whiteRun(&random, 2);
            kinds.push_back(chance(&random, 50) ? intRead : floatRead);
        }
        kinds.push_back(floatRead);
        failures += !agreesEveryWay(&random, text, kinds, false);
    }
}

// Every byte value standing alone before, after and between two numbers.
TEST(DiffNumbers, EveryByteAroundNumbers)
{
    Random random{8};
    for (int byte = 0; byte < 256; byte++) {
        const std::string c(1, static_cast<char>(byte));
        const std::string texts[] = {c + "12", "12" + c + "34", "1.5" + c + "2", "1e" + c + "5", "-" + c + "1", c};
        for (const std::string& text : texts) {
            agreesEveryWay(&random, text, {floatRead, floatRead, floatRead}, false);
            agreesEveryWay(&random, text, {intRead, intRead, intRead}, false);
        }
    }
}

// A comment header of lines of up to 78 characters (79 with a carriage
// return) ending in LF or CRLF, some starting with a blank and a "*".
std::string headerText(Random* random)
{
    std::string text;
    for (int lines = below(random, 5); lines > 0; lines--) {
        std::string line;
        if (chance(random, 20))
            line = " *";
        for (int n = below(random, 70); n > 0; n--)
            line += static_cast<char>(' ' + below(random, 95));
        if (!line.empty() && line[0] == '*')
            line[0] = '#';
        text += line + (chance(random, 30) ? "\r\n" : "\n");
    }
    text += "*" + digits(random, below(random, 5));
    text += chance(random, 30) ? "\r\n" : "\n";
    return text;
}

struct Picture {
    std::string text;
    std::vector<ReadKind> kinds;  // the reads that draw it, in order
};

// A picture as drawGRSFile reads it: header, extent, polyline count, then per
// polyline a point count and the points. Numbers are written in varied forms
// and laid out over lines in any way. A damaged picture has a token replaced
// by a malformed or out-of-range one, or ends early.
Picture makePicture(Random* random, int polylines, int mostPoints, bool damaged)
{
    Picture picture{headerText(random), {}};
    std::size_t body = picture.text.size();
    auto addNumber = [&](ReadKind kind, const std::string& number) {
        picture.text += number;
        picture.text += chance(random, 90) ? std::string(1, pick(random, spaces)) : whiteRun(random, 4) + " ";
        picture.kinds.push_back(kind);
    };
    auto coordinate = [&] {
        switch (below(random, 10)) {
        case 0: return edgeFloatText(random);
        case 1: return grammarInt(random).substr(0, 8) + "1";
        default: {
            int precision = below(random, 7);
            return formatted("%.*f", precision, (below(random, 2000000) - 1000000) / 997.0);
        }
        }
    };
    for (int i = 0; i < 4; i++)
        addNumber(floatRead, coordinate());
    addNumber(intRead, std::to_string(polylines));
    for (int i = 0; i < polylines; i++) {
        int points = below(random, mostPoints + 1);
        addNumber(intRead, (chance(random, 5) ? "+" : "") + std::to_string(points));
        for (int j = 0; j < 2 * points; j++)
            addNumber(floatRead, coordinate());
    }
    picture.kinds.push_back(floatRead);  // past the end
    if (damaged) {
        const char* breakers[] = {"1e", "-", ".", "x", "1e+", "99999999999", "1e39", "--1", ""};
        // Only the body, so that the header stays well formed.
        std::size_t at = body + static_cast<std::size_t>(below(random, static_cast<int>(picture.text.size() - body)));
        std::size_t gap = picture.text.find_first_of(spaces, at);
        if (chance(random, 30))
            picture.text.resize(at);
        else if (gap != std::string::npos)
            picture.text.insert(gap + 1, std::string(breakers[below(random, 9)]) + " ");
    }
    return picture;
}

TEST(DiffFiles, GeneratedPicturesReadAlike)
{
    Random random{9};
    int failures = 0;
    for (int i = 0; i < 400 && failures < 5; i++) {
        int polylines = below(&random, 8);
        int mostPoints = below(&random, 2) ? 40 : 4;
        Picture picture = makePicture(&random, polylines, mostPoints, i % 3 == 2);
        failures += !agreesEveryWay(&random, picture.text, picture.kinds, true);
    }
}

// Pictures larger than the buffer, read from a real file through a stream
// and through a descriptor, as the drawing routines read it, and from a pipe
// that delivers them in short pieces: refills fall at the buffer's own
// boundaries and wherever a read comes back short.
using DiffLargeFiles = ScratchTest;

enum FileSource { fileStream, fileDescriptor, shortPipe };

// Writes the text into the pipe in pieces of 1 to 5000 bytes, until the text
// ends or the reading side is closed.
void writeInPieces(int pipeEnd, std::string text, std::uint64_t seed)
{
    Random random{seed};
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t piece = std::min<std::size_t>(text.size() - at, 1 + below(&random, 5000));
        ssize_t written = write(pipeEnd, text.data() + at, piece);
        if (written <= 0)
            break;
        at += static_cast<std::size_t>(written);
    }
    close(pipeEnd);
}

TEST_F(DiffLargeFiles, ReadAlikeFromEverySource)
{
    std::signal(SIGPIPE, SIG_IGN);  // the writer learns of an early stop from write's error
    Random random{10};
    for (int i = 0; i < 6; i++) {
        Picture picture = makePicture(&random, 60, 1000, i >= 3);
        SCOPED_TRACE("picture " + std::to_string(i) + " of " + std::to_string(picture.text.size()) + " bytes");
        ASSERT_GT(picture.text.size(), 2 * grsBufferSize);
        writeFile("large.grs", picture.text);
        std::vector<ReadStep> expected = streamSteps(picture.text, picture.kinds, true);
        for (FileSource source : {fileStream, fileDescriptor, shortPipe}) {
            SCOPED_TRACE(source == fileStream ? "file stream" : source == fileDescriptor ? "descriptor" : "pipe");
            static GrsReader reader;
            std::ifstream file;
            int descriptor = -1;
            std::thread writer;
            if (source == fileStream) {
                file.open("large.grs");
                grsStartStream(&reader, &file);
            } else if (source == fileDescriptor) {
                descriptor = open("large.grs", O_RDONLY);
                ASSERT_GE(descriptor, 0);
                grsStartDescriptor(&reader, descriptor);
            } else {
                int ends[2];
                ASSERT_EQ(pipe(ends), 0);
                descriptor = ends[0];
                writer = std::thread(writeInPieces, ends[1], picture.text, 20 + i);
                grsStartDescriptor(&reader, descriptor);
            }
            std::vector<ReadStep> actual = readerSteps(&reader, picture.kinds, true);
            if (descriptor >= 0)
                close(descriptor);
            if (writer.joinable())
                writer.join();
            ASSERT_EQ(actual.size(), expected.size());
            int failures = 0;
            for (std::size_t k = 0; k < expected.size() && failures < 5; k++) {
                EXPECT_EQ(actual[k], expected[k]) << "step " << k;
                failures += actual[k] != expected[k];
            }
        }
        agreesEveryWay(&random, picture.text, picture.kinds, true);
    }
}

}  // namespace
