// Fuzz target of the checker: any bytes, read in refills of any size, give
// at most one error, diagnostics in file order at places inside the file
// (a missing number at its very end), figures that agree with each other,
// and the very polylines that the main view's drawing routine draws from the
// same bytes in a file.
//
// Input layout: byte 0 picks the refill size (a value n below 255 refills
// n % 64 + 1 bytes at a time, 255 the whole buffer), the rest is the picture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <unistd.h>

#include "grs/examine.h"
#include "grs/reader.h"
#include "support/gl_recorder.h"
#include "support/reader_seam.h"
#include "view/draw.h"

namespace {

struct Seen {
    std::vector<GrsDiagnostic> all;
};

void keep(const GrsDiagnostic* diagnostic, void* context)
{
    static_cast<Seen*>(context)->all.push_back(*diagnostic);
}

using Strip = std::vector<GrsPoint>;

struct Collected {
    std::vector<Strip> strips;
    Strip current;
};

void collectVertex(GrsPoint vertex, void* context)
{
    static_cast<Collected*>(context)->current.push_back(vertex);
}

void collectEnd(void* context)
{
    Collected* collected = static_cast<Collected*>(context);
    collected->strips.push_back(collected->current);
    collected->current.clear();
}

const std::string& scratchPicture()
{
    static const std::string name = "/tmp/check_fuzz_" + std::to_string(getpid()) + ".grs";
    static const bool removedAtExit = std::atexit([] { unlink(scratchPicture().c_str()); }) == 0;
    (void)removedAtExit;
    return name;
}

// The polylines the main view's routine draws from the text, written to a
// file as the viewer reads it; its console output is not wanted here.
std::vector<Strip> drawnStrips(const std::string& text)
{
    std::ofstream(scratchPicture(), std::ios::binary) << text;
    glRecorderReset();
    std::ostringstream quiet;
    std::streambuf* console = std::cout.rdbuf(quiet.rdbuf());
    drawGRSFileV2(scratchPicture().c_str());
    std::cout.rdbuf(console);
    std::vector<Strip> strips;
    for (const RecordedPrimitive& primitive : glPrimitives) {
        if (primitive.mode != GL_LINE_STRIP)
            continue;
        Strip strip;
        for (const RecordedVertex& vertex : primitive.vertices)
            strip.push_back({static_cast<float>(vertex.x), static_cast<float>(vertex.y)});
        strips.push_back(strip);
    }
    return strips;
}

bool sameStrips(const std::vector<Strip>& a, const std::vector<Strip>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); i++) {
        if (a[i].size() != b[i].size())
            return false;
        for (std::size_t j = 0; j < a[i].size(); j++)
            if (std::memcmp(&a[i][j], &b[i][j], sizeof(GrsPoint)) != 0)
                return false;
    }
    return true;
}

bool sameDiagnostics(const std::vector<GrsDiagnostic>& a, const std::vector<GrsDiagnostic>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); i++)
        if (a[i].line != b[i].line || a[i].column != b[i].column || std::strcmp(a[i].code, b[i].code) != 0
            || std::strcmp(a[i].message, b[i].message) != 0)
            return false;
    return true;
}

// The diagnostics placed where a number begins.
bool atNumber(const GrsDiagnostic& d)
{
    static const char* const codes[] = {"malformed-number", "out-of-range", "negative-count", "short-polyline",
                                        "long-polyline", "degenerate-extent", "mirrored-extent",
                                        "outside-extent", "unpickable"};
    for (const char* code : codes)
        if (std::strcmp(d.code, code) == 0)
            return true;
    return false;
}

void failIf(bool broken, const char* what, const GrsDiagnostic* d)
{
    if (!broken)
        return;
    if (d)
        std::fprintf(stderr, "checker: %s at %llu:%llu [%s] %s\n", what, static_cast<unsigned long long>(d->line),
                     static_cast<unsigned long long>(d->column), d->code, d->message);
    else
        std::fprintf(stderr, "checker: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t chunk = data[0] == 255 ? grsBufferSize : data[0] % 64 + 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    // The length of every line, and the place just past the last byte.
    std::vector<std::uint64_t> lineLength(1, 0);
    for (char c : text) {
        if (c == '\n')
            lineLength.push_back(0);
        else
            lineLength.back()++;
    }
    const std::uint64_t endLine = lineLength.size(), endColumn = lineLength.back() + 1;

    static GrsReader reader;
    grsStartMemory(&reader, text.data(), text.size());
    grsRefillChunk = chunk;
    Seen seen;
    GrsExamination result;
    Collected collected;
    GrsDrawing drawing = {collectVertex, collectEnd, &collected};
    grsExamine(&reader, keep, &seen, &result, &drawing);
    grsRefillChunk = grsBufferSize;
    failIf(!collected.current.empty(), "a polyline handed over without its end", nullptr);
    // The same from one refill of the whole buffer: the places do not hang
    // on where the refills split the text.
    Seen whole;
    GrsExamination wholeResult;
    grsStartMemory(&reader, text.data(), text.size());
    grsExamine(&reader, keep, &whole, &wholeResult, nullptr);
    failIf(!sameDiagnostics(seen.all, whole.all), "diagnostics that change with the refill size", nullptr);
    failIf(!sameStrips(collected.strips, drawnStrips(text)), "polylines other than the viewer draws", nullptr);

    std::uint64_t errors = 0, warnings = 0, notes = 0;
    bool closing = false;
    const GrsDiagnostic* previous = nullptr;
    for (const GrsDiagnostic& d : seen.all) {
        failIf(std::strlen(d.message) == 0 || std::strlen(d.message) >= sizeof d.message, "empty message", &d);
        failIf(d.line < 1 || d.line > endLine || d.column < 1 || d.column > lineLength[d.line - 1] + 1,
               "a place outside the file", &d);
        if (atNumber(d)) {
            std::uint64_t at = d.column - 1;
            for (std::uint64_t line = 1; line < d.line; line++)
                at += lineLength[line - 1] + 1;
            failIf(at >= text.size() || grsIsSpace(static_cast<unsigned char>(text[at])),
                   "a place not at a number", &d);
        }
        bool last = std::strcmp(d.code, "more-like-this") == 0;
        failIf(closing && !last, "a diagnostic after the closing notes", &d);
        failIf(errors > 0 && !last, "a diagnostic after the error", &d);
        if (!last && previous)
            failIf(d.line < previous->line || (d.line == previous->line && d.column < previous->column),
                   "out of file order", &d);
        closing = closing || last;
        if (!last)
            previous = &d;
        if (d.severity == grsError) {
            errors++;
            if (std::strcmp(d.code, "missing-number") == 0 || std::strcmp(d.code, "no-header-end") == 0)
                failIf(d.line != endLine || d.column != endColumn, "the end of the file misplaced", &d);
        }
        warnings += d.severity == grsWarning;
        notes += d.severity == grsNote;
    }
    failIf(errors != result.errors || errors > 1, "errors miscounted", nullptr);
    failIf(notes != result.notes || warnings > result.warnings, "warnings or notes miscounted", nullptr);
    failIf(result.pickable > result.points || result.bytes > text.size(), "figures disagree", nullptr);
    failIf(result.largestPoints > result.points, "largest polyline beyond the points", nullptr);
    failIf(errors == 0 && result.headerEnded && result.countRead && result.polylineCount > 0
               && result.polylines != static_cast<std::uint64_t>(result.polylineCount),
           "polylines short of the count without an error", nullptr);
    return 0;
}
