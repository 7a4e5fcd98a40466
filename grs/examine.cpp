// The viewer's reading of a picture, step by step as the drawing routines take
// it (header, extent, polyline count, then each point count and its points),
// so that what it finds can be told at its line and column. A vertex's place
// is worked out only when a warning needs it: per vertex the walk costs a few
// comparisons beyond the reading itself, and it keeps a fixed amount of state
// for a file of any size.
#include "grs/examine.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "grs/format.h"
#include "grs/layout.h"
#include "grs/number_text.h"

namespace {

// A place in the file.
struct Place {
    std::uint64_t line, column;
};

enum Kind {
    noHeaderEnd, missingNumber, malformedNumber, outOfRange,
    longHeaderLine, longPolyline, negativeCount, trailingData, degenerateExtent,
    outsideExtent, unpickable, shortPolyline,
    mirroredExtent, moreLikeThis,
    kindCount
};

const char* const codes[kindCount] = {
    "no-header-end", "missing-number", "malformed-number", "out-of-range",
    "long-header-line", "long-polyline", "negative-count", "trailing-data", "degenerate-extent",
    "outside-extent", "unpickable", "short-polyline",
    "mirrored-extent", "more-like-this",
};

GrsSeverity severityOf(Kind kind)
{
    if (kind <= outOfRange)
        return grsError;
    return kind >= mirroredExtent ? grsNote : grsWarning;
}

// Where a vertex's x was read: the white space before it in the reader's
// buffer, until the place is asked for and kept.
struct VertexAt {
    const char* from;  // null once the place is known
    Place place;
};

// The vertices of a polyline that one warning is about: how many, and the
// first of them, which the warning names.
struct VertexCase {
    std::uint64_t count;
    std::uint64_t point; // its number in the polyline, from 1; 0 while there is none
    GrsPoint vertex;
    VertexAt at;
};

// What is due at a read, to say so when it is not there.
enum Due { dueLeft, dueTop, dueRight, dueBottom, dueCount, duePoints, dueX, dueY };

// A read that failed: what was due and what stood there.
struct Failure {
    Due due;
    std::uint64_t polyline, point;
    bool atEnd;
    bool outOfRange;
};

struct Walk {
    GrsReader* reader;
    GrsReport* report;
    void* context;
    GrsExamination* result;
    // Lines are counted up to `counted`, a place in the reader's buffer at
    // or before the cursor: line is its line and lineStart that line's first
    // byte. The vertices' numbers are read past it, and their lines counted
    // only when a warning needs one; before any read that may refill the
    // buffer they are counted up to the cursor, and that read counts its own.
    std::uint64_t line;
    std::uint64_t lineStart;
    const char* counted;
    Place number;             // where the number last read begins
    std::uint64_t numberOffset;
    // The first bytes of the number being read that refills dropped during
    // its read, kept for quoting it should the read fail: enough for the
    // quote, which stops after 20.
    char carry[24];
    std::size_t carried;
    bool keeping;             // a number is being read through readNumber
    Failure failure;          // the read that failed, said once the warnings before it are
    std::uint64_t shown[kindCount];
    std::uint64_t suppressed[kindCount];
    Place firstSuppressed[kindCount];
    GrsExtent visible;        // what the viewer shows, left to right and bottom to top
    GrsPickTable* pick;
    const GrsDrawing* drawing; // null when only the figures are wanted
};

}  // namespace

static Place here(const Walk* walk)
{
    return {walk->line, grsConsumed(walk->reader) - walk->lineStart + 1};
}

static std::uint64_t offsetOf(const GrsReader* reader, const char* p)
{
    return reader->bufferStart + static_cast<std::uint64_t>(p - reader->buffer);
}

// The line feeds in [p, end): 32 bytes at a time in two halves, each
// byte's matches summed in its own lane for up to 127 blocks (at most 254 a
// lane), then the bytes left one by one.
static std::uint64_t lineFeeds(const char* p, const char* end)
{
    typedef unsigned char Lanes __attribute__((vector_size(16)));
    constexpr std::ptrdiff_t size = 2 * sizeof(Lanes);
    std::uint64_t feeds = 0;
    while (end - p >= size) {
        std::ptrdiff_t blocks = std::min<std::ptrdiff_t>((end - p) / size, 127);
        Lanes sums = {};
        for (std::ptrdiff_t i = 0; i < blocks; i++, p += size) {
            Lanes low, high;
            std::memcpy(&low, p, sizeof low);
            std::memcpy(&high, p + sizeof low, sizeof high);
            sums -= reinterpret_cast<Lanes>(low == '\n');
            sums -= reinterpret_cast<Lanes>(high == '\n');
        }
        for (int lane = 0; lane < 16; lane++)
            feeds += sums[lane];
    }
    for (; p < end; ++p)
        feeds += *p == '\n';
    return feeds;
}

// Counts the lines from `counted` up to p, in the reader's buffer.
static void countLines(Walk* walk, const char* p)
{
    const char* from = walk->counted;
    std::uint64_t ends = lineFeeds(from, p);
    if (ends > 0) {
        walk->line += ends;
        const char* start = p;
        while (start[-1] != '\n')
            --start;
        walk->lineStart = offsetOf(walk->reader, start);
    }
    walk->counted = p;
}

// The lines counted up to the cursor, for a read that may refill the buffer.
static void countToCursor(Walk* walk)
{
    countLines(walk, walk->reader->cursor);
}

// The place of the number that the white space from p leads to, in the
// reader's buffer.
static Place placeAfter(Walk* walk, const char* p)
{
    while (grsIsSpace(static_cast<unsigned char>(*p)))
        ++p;
    countLines(walk, p);
    return {walk->line, offsetOf(walk->reader, p) - walk->lineStart + 1};
}

// Counts a diagnostic found at place: true when it is to be shown, false
// when it is one of the warnings of its kind past those shown, which are
// only counted (and the first of them kept for the closing note).
static bool count(Walk* walk, Kind kind, Place place)
{
    GrsSeverity severity = severityOf(kind);
    if (severity == grsError)
        walk->result->errors++;
    else if (severity == grsWarning)
        walk->result->warnings++;
    if (severity == grsWarning && walk->shown[kind] >= grsWarningsShown) {
        if (walk->suppressed[kind]++ == 0)
            walk->firstSuppressed[kind] = place;
        return false;
    }
    walk->shown[kind]++;
    if (severity == grsNote)
        walk->result->notes++;
    return true;
}

// Reports a diagnostic that count has let through.
static void vreport(Walk* walk, Kind kind, Place place, const char* format, va_list arguments)
{
    GrsDiagnostic diagnostic;
    diagnostic.severity = severityOf(kind);
    diagnostic.code = codes[kind];
    diagnostic.line = place.line;
    diagnostic.column = place.column;
    std::vsnprintf(diagnostic.message, sizeof diagnostic.message, format, arguments);
    walk->report(&diagnostic, walk->context);
}

static void report(Walk* walk, Kind kind, Place place, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vreport(walk, kind, place, format, arguments);
    va_end(arguments);
}

// Counts a diagnostic and reports it when it is shown.
static void say(Walk* walk, Kind kind, Place place, const char* format, ...)
{
    if (!count(walk, kind, place))
        return;
    va_list arguments;
    va_start(arguments, format);
    vreport(walk, kind, place, format, arguments);
    va_end(arguments);
}

// Skips white space as the reader does before a number, counting lines,
// through the refills. False at the end of the input.
[[gnu::noinline]] static bool skipSpaceLoop(Walk* walk)
{
    GrsReader* reader = walk->reader;
    for (;;) {
        const char* start = reader->cursor;
        const char* p = start;
        for (;;) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c == '\n') {
                walk->line++;
                walk->lineStart = grsConsumed(reader) + static_cast<std::uint64_t>(p + 1 - start);
            } else if (!grsIsSpace(c)) {
                break;
            }
            ++p;
        }
        reader->cursor = const_cast<char*>(p);
        if (p != reader->end)
            return true;
        if (grsPeekByte(reader) < 0)
            return false;
    }
}

// The same, with the separator between two numbers of a picture, one space
// or one line end, taken inline.
static inline bool skipSpace(Walk* walk)
{
    GrsReader* reader = walk->reader;
    char* p = reader->cursor;
    if (*p == ' ') {
        ++p;
    } else if (*p == '\n') {
        ++p;
        walk->line++;
        walk->lineStart = offsetOf(reader, p);
    }
    reader->cursor = p;
    if (!grsIsSpace(static_cast<unsigned char>(*p)) && p != reader->end)
        return true;
    return skipSpaceLoop(walk);
}

// The reader's hook before a refill: the bytes of the number being read
// that the buffer holds are kept in the carry, up to its size.
static void keepDropped(const GrsReader* reader, void* context)
{
    Walk* walk = static_cast<Walk*>(context);
    if (!walk->keeping)
        return;
    std::uint64_t start = std::max<std::uint64_t>(walk->numberOffset, reader->bufferStart);
    std::uint64_t end = offsetOf(reader, reader->end);
    if (start >= end)
        return;
    std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(end - start), sizeof walk->carry - walk->carried);
    std::memcpy(walk->carry + walk->carried, reader->buffer + (start - reader->bufferStart), size);
    walk->carried += size;
}

// What the number at the failed read begins with, quoted: at most 20 bytes
// up to white space, other bytes escaped. A number may cross the buffer's
// end, once or over several refills: its first bytes, gone with them during
// the read, are in the walk's carry, and bytes beyond the end are brought in
// by refills here, where the reading has stopped (they count as read).
static void quoteToken(Walk* walk, char* out, std::size_t size)
{
    GrsReader* reader = walk->reader;
    std::uint64_t offset = walk->numberOffset;
    std::uint64_t bufferStart = grsConsumed(reader) - static_cast<std::uint64_t>(reader->cursor - reader->buffer);
    // Before the buffer's start the number's first bytes are in the carry,
    // all of them up to the buffer or more than the quote takes; no pointer
    // is formed into the buffer for them.
    bool carried = offset < bufferStart;
    const char* p = carried ? walk->carry : reader->buffer + (offset - bufferStart);
    const char* end = carried ? walk->carry + walk->carried : reader->end;
    std::size_t used = std::snprintf(out, size, ", found '");
    bool more = false;
    for (int taken = 0;; ++p, ++taken) {
        if (p == end) {
            if (carried) {
                carried = false;
                p = reader->buffer;
            } else {
                reader->cursor = reader->end;
                if (grsPeekByte(reader) < 0)
                    break;
                p = reader->cursor;
            }
            end = reader->end;
            if (p == end)
                break;
        }
        unsigned char c = static_cast<unsigned char>(*p);
        if (grsIsSpace(c))
            break;
        if (taken == 20 || used + 8 >= size) {
            more = true;
            break;
        }
        if (c >= 0x21 && c < 0x7f && c != '\'' && c != '\\')
            out[used++] = static_cast<char>(c);
        else
            used += std::snprintf(out + used, size - used, "\\x%02x", c);
    }
    std::snprintf(out + used, size - used, more ? "...'" : "'");
}

// "polylines 1 to 4 and the first 3 points of polyline 5", or "nothing".
static void describeDrawn(std::uint64_t whole, std::uint64_t partPoints, char* out, std::size_t size)
{
    int used = 0;
    if (whole == 1)
        used = std::snprintf(out, size, "polyline 1");
    else if (whole > 1)
        used = std::snprintf(out, size, "polylines 1 to %llu", static_cast<unsigned long long>(whole));
    const char* join = whole > 0 ? " and " : "";
    if (partPoints == 1)
        std::snprintf(out + used, size - used, "%sthe first point of polyline %llu", join,
                      static_cast<unsigned long long>(whole + 1));
    else if (partPoints > 1)
        std::snprintf(out + used, size - used, "%sthe first %llu points of polyline %llu", join,
                      static_cast<unsigned long long>(partPoints), static_cast<unsigned long long>(whole + 1));
    else if (whole == 0)
        std::snprintf(out, size, "nothing");
}

static void describeDue(Due due, std::uint64_t polyline, std::uint64_t point, char* out, std::size_t size)
{
    static const char* const extent[] = {"left", "top", "right", "bottom"};
    unsigned long long k = polyline, j = point;
    switch (due) {
    case dueLeft: case dueTop: case dueRight: case dueBottom:
        std::snprintf(out, size, "the %s of the extent", extent[due]);
        break;
    case dueCount:
        std::snprintf(out, size, "the polyline count");
        break;
    case duePoints:
        std::snprintf(out, size, "the point count of polyline %llu", k);
        break;
    case dueX: case dueY:
        std::snprintf(out, size, "the %s of point %llu of polyline %llu", due == dueX ? "x" : "y", j, k);
        break;
    }
}

// The read that failed: the error, saying what was due, what stood there and
// what the viewer draws of the file.
static void sayFailure(Walk* walk)
{
    const Failure& f = walk->failure;
    char what[96], found[128], drawn[128];
    describeDue(f.due, f.polyline, f.point, what, sizeof what);
    std::uint64_t whole = f.due >= duePoints ? f.polyline - 1 : 0;
    std::uint64_t part = f.due >= dueX ? f.point - 1 : 0;
    describeDrawn(whole, part, drawn, sizeof drawn);
    Kind kind = f.atEnd ? missingNumber : f.outOfRange ? outOfRange : malformedNumber;
    if (f.atEnd) {
        std::snprintf(found, sizeof found, ", found the end of the file");
    } else {
        quoteToken(walk, found, sizeof found - 32);
        if (f.outOfRange)
            std::strcat(found, f.due == dueCount || f.due == duePoints ? ", beyond the range of an int"
                                                                       : ", beyond the range of a float");
    }
    say(walk, kind, walk->number, "expected %s%s; the viewer draws %s, then stops", what, found, drawn);
}

// Each read: white space skipped with the lines counted, the number's place
// kept, then the reader's own read. False when it fails, with the failure
// kept for sayFailure.
template <typename Number>
[[gnu::always_inline]] static inline bool readNumber(Walk* walk, Number* value, Due due, std::uint64_t polyline,
                                                  std::uint64_t point)
{
    countToCursor(walk);
    bool present = skipSpace(walk);
    walk->numberOffset = grsConsumed(walk->reader);
    walk->number.line = walk->line;
    walk->number.column = walk->numberOffset - walk->lineStart + 1;
    walk->carried = 0;
    walk->keeping = true;
    bool read;
    if constexpr (std::is_same_v<Number, int>)
        read = grsReadInt(walk->reader, value);
    else
        read = grsReadFloat(walk->reader, value);
    walk->keeping = false;
    // No line ends inside a number.
    walk->counted = walk->reader->cursor;
    if (read)
        return true;
    walk->failure = {due, polyline, point, !present, present && *value != 0};
    return false;
}

static void readHeader(Walk* walk)
{
    GrsExamination* result = walk->result;
    GrsHeaderLine line;
    while (grsReadHeaderLine(walk->reader, &line)) {
        result->headerLines++;
        result->longestHeaderLine = std::max<std::uint64_t>(result->longestHeaderLine, line.length);
        if (line.length > grsHeaderLineMost)
            say(walk, longHeaderLine, {walk->line, grsHeaderLineMost + 1},
                "header line %llu is %llu characters long, more than the format's %llu",
                static_cast<unsigned long long>(walk->line), static_cast<unsigned long long>(line.length),
                static_cast<unsigned long long>(grsHeaderLineMost));
        if (line.feed) {
            walk->line++;
            walk->lineStart = grsConsumed(walk->reader);
        }
        if (grsClosesHeader(line)) {
            result->headerEnded = true;
            walk->counted = walk->reader->cursor;
            return;
        }
    }
    say(walk, noHeaderEnd, here(walk),
        "no header end line (a line whose first character is '*') before the end of the file; "
        "the viewer draws nothing");
}

// The words for one axis of the extent, its lower end first: left and
// right, bottom and top.
struct AxisWords {
    const char* both;      // "left and right"
    const char* size;      // "width"
    const char* low;       // "left"
    const char* high;      // "right"
    const char* mirrored;  // how a picture with low above high is drawn
};

static void checkAxis(Walk* walk, Place place, const AxisWords& words, float low, float high)
{
    if (low == high)
        say(walk, degenerateExtent, place,
            "%s of the extent are both %s: the extent has no %s, so the viewer's projection is refused and "
            "the picture is drawn as if the extent were -1 1 1 -1", words.both, grsShortestText(low).text,
            words.size);
    else if (low > high)
        say(walk, mirroredExtent, place, "%s %s is greater than %s %s: the viewer draws the picture %s",
            words.low, grsShortestText(low).text, words.high, grsShortestText(high).text, words.mirrored);
}

// The extent's own troubles, each at the value that shows it.
static void checkExtent(Walk* walk, const Place places[4])
{
    static const AxisWords across = {"left and right", "width", "left", "right", "mirrored left to right"};
    static const AxisWords upward = {"top and bottom", "height", "bottom", "top", "upside down"};
    const GrsExtent& e = walk->result->extent;
    checkAxis(walk, places[2], across, e.left, e.right);
    checkAxis(walk, places[3], upward, e.bottom, e.top);
    // A projection GL refuses leaves the identity in force: the picture is
    // drawn, and clipped, as if its extent were -1 1 1 -1.
    if (e.left != e.right && e.top != e.bottom)
        walk->visible = {std::min(e.left, e.right), std::max(e.top, e.bottom), std::max(e.left, e.right),
                         std::min(e.top, e.bottom)};
    else
        walk->visible = {-1, 1, 1, -1};
    grsStartPickTable(walk->pick, e, grsStartWidth, grsStartHeight);
}

static void checkCount(Walk* walk, int count, std::uint64_t polyline)
{
    if (polyline == 0) {
        if (count < 0)
            say(walk, negativeCount, walk->number, "the polyline count is %d: the viewer draws no polyline", count);
        return;
    }
    unsigned long long k = polyline;
    if (count < 0)
        say(walk, negativeCount, walk->number,
            "the point count of polyline %llu is %d: the viewer draws it with no point", k, count);
    else if (count < 2)
        say(walk, shortPolyline, walk->number,
            "polyline %llu has %d point%s: a line needs 2, so it draws nothing", k, count, count == 1 ? "" : "s");
    else if (count > grsPolylineMost)
        say(walk, longPolyline, walk->number, "polyline %llu has %d points, more than the format's %d", k, count,
            grsPolylineMost);
}

// A vertex's place, found now if it is still to be found.
static Place placeOf(Walk* walk, VertexAt* at)
{
    if (at->from != nullptr) {
        at->place = placeAfter(walk, at->from);
        at->from = nullptr;
    }
    return at->place;
}

// Vertices read and not yet checked. Their bounds, the extent and the pick
// squares are tried on four at a time once up to batchMost are read, so that
// the reading of one vertex does not wait on the checks of the one before.
// Their places stay to be found until the buffer may change.
constexpr int batchMost = 256;

struct Batch {
    float x[batchMost + 3], y[batchMost + 3];  // room to fill up the last four
    const char* from[batchMost];                // as in VertexAt
    Place place;                                // of the first, when from[0] is null
    std::uint64_t first;  // the number in the polyline of the first, from 1
};

// A polyline's checks so far.
struct Look {
    VertexCase outside, unpicked;
    std::uint64_t pickable;
};

// The lanes of a mask that hold, as bits from lane 0 up; and whether any does.
static inline unsigned laneBits(GrsFourMask mask)
{
    return (mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8);
}

static inline bool anyLane(GrsFourMask mask)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The first vertex of a case, which its warning names.
static void firstCase(VertexCase* found, const Batch* batch, int i)
{
    found->point = batch->first + static_cast<std::uint64_t>(i);
    found->vertex = {batch->x[i], batch->y[i]};
    found->at = {batch->from[i], batch->place};
}

// The least or the greatest of four lanes as std::min or std::max takes them
// one after another from the batch's vertices, which keeps the first of
// equal values: only zeros are equal with other bits, and then it is the
// batch's first zero.
static float extremeOf(GrsFour lanes, bool greatest, const float* values, int count)
{
    float extreme = lanes[0];
    for (int lane = 1; lane < 4; lane++)
        extreme = greatest ? std::max(extreme, lanes[lane]) : std::min(extreme, lanes[lane]);
    for (int i = 0; extreme == 0 && i < count; i++)
        if (values[i] == 0)
            return values[i];
    return extreme;
}

// The lanes of the group at g that hold one of the batch's n vertices, as
// bits; the lanes past them repeat its last.
static inline unsigned heldLanes(int g, int n)
{
    return n - g >= 4 ? 15u : (1u << (n - g)) - 1;
}

// The vertices of lanes `near` of the group at g, tried one by one: the bits
// of those some pixel picks, counted.
[[gnu::noinline]] static unsigned pickLanes(const Batch* batch, int g, unsigned near, const GrsPickTable* pick,
                                            Look* look)
{
    unsigned picked = 0;
    for (; near != 0; near &= near - 1) {
        int lane = std::countr_zero(near);
        if (grsPickableSomewhere(pick, {batch->x[g + lane], batch->y[g + lane]}))
            picked |= 1u << lane;
    }
    look->pickable += static_cast<unsigned>(std::popcount(picked));
    return picked;
}

// The batch's n vertices beyond the visible extent, one by one, counted.
[[gnu::noinline]] static void countBeyond(const Batch* batch, int n, const GrsExtent& visible, Look* look)
{
    for (int i = 0; i < n; i++) {
        float x = batch->x[i], y = batch->y[i];
        if (x < visible.left || visible.right < x || y < visible.bottom || visible.top < y) {
            if (look->outside.count++ == 0)
                firstCase(&look->outside, batch, i);
        }
    }
}

// Hands the batch's first n vertices to the drawing, checks them, and makes
// the next vertex the batch's first. The bounds come from the least and
// greatest of each lane; only a batch whose bounds lie beyond the visible
// extent is looked at vertex by vertex for it, and only the groups with a
// value near a pick square for the pick.
static void lookAtBatch(Walk* walk, Batch* batch, int n, Look* look)
{
    if (n == 0)
        return;
    if (const GrsDrawing* drawing = walk->drawing)
        for (int i = 0; i < n; i++)
            drawing->vertex({batch->x[i], batch->y[i]}, drawing->context);
    for (int i = n; i % 4 != 0; i++) {
        batch->x[i] = batch->x[n - 1];
        batch->y[i] = batch->y[n - 1];
    }
    const GrsPickTable* pick = walk->pick;
    const GrsCellScreen screen = grsCellScreen(&pick->x);
    GrsFour lowX = grsEveryLane(FLT_MAX), lowY = lowX, highX = -lowX, highY = -lowX;
    for (int g = 0; g < n; g += 4) {
        GrsFour x, y;
        std::memcpy(&x, batch->x + g, sizeof x);
        std::memcpy(&y, batch->y + g, sizeof y);
        lowX = x < lowX ? x : lowX;
        lowY = y < lowY ? y : lowY;
        highX = highX < x ? x : highX;
        highY = highY < y ? y : highY;
        unsigned picked = 0;
        GrsFourMask near = grsNearCentres(screen, x);
        if (anyLane(near))
            picked = pickLanes(batch, g, laneBits(near) & heldLanes(g, n), pick, look);
        if (look->unpicked.point == 0) {
            unsigned unpicked = heldLanes(g, n) & ~picked;
            if (unpicked != 0)
                firstCase(&look->unpicked, batch, g + std::countr_zero(unpicked));
        }
    }
    float left = extremeOf(lowX, false, batch->x, n), bottom = extremeOf(lowY, false, batch->y, n);
    float right = extremeOf(highX, true, batch->x, n), top = extremeOf(highY, true, batch->y, n);
    const GrsExtent& visible = walk->visible;
    if (left < visible.left || visible.right < right || bottom < visible.bottom || visible.top < top)
        countBeyond(batch, n, visible, look);
    GrsExtent& bounds = walk->result->bounds;
    bounds.left = std::min(bounds.left, left);
    bounds.bottom = std::min(bounds.bottom, bottom);
    bounds.right = std::max(bounds.right, right);
    bounds.top = std::max(bounds.top, top);
    batch->first += static_cast<std::uint64_t>(n);
}

// The places of the cases' first vertices, found before the buffer may
// change, in file order as the lines are counted.
static void settleCases(Walk* walk, Look* look)
{
    VertexCase* earlier = &look->outside;
    VertexCase* later = &look->unpicked;
    if (later->point != 0 && (earlier->point == 0 || later->point < earlier->point))
        std::swap(earlier, later);
    if (earlier->point != 0)
        placeOf(walk, &earlier->at);
    if (later->point != 0)
        placeOf(walk, &later->at);
}

// A vertex read into the batch at i where the buffer holds both its numbers
// whole, as it does for nearly every vertex: read in place, with no line
// counted and no place kept (the x's place is found from the white space
// before it if a warning asks for it). False, with nothing read, elsewhere.
static inline bool readVertexInPlace(GrsReader* reader, Batch* batch, int i)
{
    const char* from = reader->cursor;
    float x, y;
    const char* afterX = grsFloatAt(from, reader->end, &x);
    const char* afterY = afterX != nullptr ? grsFloatAt(afterX, reader->end, &y) : nullptr;
    if (afterY == nullptr)
        return false;
    reader->cursor = const_cast<char*>(afterY);
    batch->from[i] = from;
    batch->x[i] = x;
    batch->y[i] = y;
    return true;
}

// A vertex's two reads through readNumber, which may refill, into the
// batch as its first; false when one failed.
[[gnu::noinline]] static bool readVertexSlowly(Walk* walk, Batch* batch, std::uint64_t polyline,
                                              std::uint64_t point)
{
    GrsPoint vertex = {0, 0};
    if (!readNumber(walk, &vertex.x, dueX, polyline, point))
        return false;
    batch->from[0] = nullptr;
    batch->place = walk->number;
    if (!readNumber(walk, &vertex.y, dueY, polyline, point))
        return false;
    batch->x[0] = vertex.x;
    batch->y[0] = vertex.y;
    return true;
}

// How many of a polyline's points a warning is about, as a sentence says it.
struct Share {
    char text[80];
};

static Share share(std::uint64_t count, std::uint64_t points)
{
    Share s;
    auto c = static_cast<unsigned long long>(count), p = static_cast<unsigned long long>(points);
    if (points == 1)
        std::snprintf(s.text, sizeof s.text, "the polyline's only point");
    else if (count == points)
        std::snprintf(s.text, sizeof s.text, "all %llu of the polyline's points", p);
    else
        std::snprintf(s.text, sizeof s.text, "%llu of the polyline's %llu points", c, p);
    return s;
}

// The vertex warnings (outsideExtent, unpickable) come once a polyline:
// their words are made only for those shown.
static void tellVertex(Walk* walk, Kind kind, const VertexCase& found, std::uint64_t polyline,
                       std::uint64_t points)
{
    if (!count(walk, kind, found.at.place))
        return;
    char what[160];
    if (kind == outsideExtent)
        std::snprintf(what, sizeof what, "lies outside the extent, where the viewer clips it away");
    else
        std::snprintf(what, sizeof what,
                      "cannot be picked in the %d x %d start window: no pixel puts the pick point within %g of it",
                      grsStartWidth, grsStartHeight, grsPickTolerance);
    report(walk, kind, found.at.place, "point %llu (%s, %s) of polyline %llu %s (%s)",
           static_cast<unsigned long long>(found.point), grsShortestText(found.vertex.x).text,
           grsShortestText(found.vertex.y).text, static_cast<unsigned long long>(polyline), what,
           share(found.count, points).text);
}

// One polyline: its points read as the viewer reads them, then its warnings
// about vertices. False when a read failed.
static bool readPolyline(Walk* walk, std::uint64_t polyline)
{
    GrsExamination* result = walk->result;
    int count = 0;
    if (!readNumber(walk, &count, duePoints, polyline, 0))
        return false;
    result->polylines++;
    checkCount(walk, count, polyline);
    std::uint64_t read = 0;
    bool whole = true;
    Batch batch;
    batch.first = 1;
    Look look = {};
    const std::uint64_t points = static_cast<std::uint64_t>(std::max(count, 0));
    while (read < points && whole) {
        int n = static_cast<int>(std::min<std::uint64_t>(points - read, batchMost));
        int held = 0;
        for (; held < n; held++) {
            if (readVertexInPlace(walk->reader, &batch, held))
                continue;
            // The buffer may change: what the batch holds is checked first,
            // and the places still to be found are found.
            lookAtBatch(walk, &batch, held, &look);
            settleCases(walk, &look);
            read += static_cast<std::uint64_t>(held);
            n -= held;
            held = 0;
            if (!readVertexSlowly(walk, &batch, polyline, read + 1)) {
                whole = false;
                break;
            }
        }
        lookAtBatch(walk, &batch, held, &look);
        read += static_cast<std::uint64_t>(held);
    }
    settleCases(walk, &look);
    VertexCase& outside = look.outside;
    VertexCase& unpicked = look.unpicked;
    unpicked.count = read - look.pickable;
    result->pickable += look.pickable;
    if (walk->drawing != nullptr)
        walk->drawing->polylineEnd(walk->drawing->context);
    result->points += read;
    if (result->largestPolyline == 0 || read > result->largestPoints) {
        result->largestPoints = read;
        result->largestPolyline = polyline;
    }
    // In file order: the one whose first case comes first.
    bool outsideFirst = outside.count > 0
                        && (unpicked.count == 0 || outside.point <= unpicked.point);
    if (outsideFirst)
        tellVertex(walk, outsideExtent, outside, polyline, read);
    if (unpicked.count > 0)
        tellVertex(walk, unpickable, unpicked, polyline, read);
    if (outside.count > 0 && !outsideFirst)
        tellVertex(walk, outsideExtent, outside, polyline, read);
    return whole;
}

// Past the last polyline the viewer reads nothing; anything there but white
// space is probably meant to be drawn.
static void checkTrailing(Walk* walk)
{
    countToCursor(walk);
    if (skipSpace(walk))
        say(walk, trailingData, here(walk), "text after the last polyline: the viewer ignores it");
}

static void readPicture(Walk* walk)
{
    GrsExamination* result = walk->result;
    readHeader(walk);
    if (!result->headerEnded)
        return;
    GrsExtent& e = result->extent;
    float* values[4] = {&e.left, &e.top, &e.right, &e.bottom};
    Place places[4];
    for (int i = 0; i < 4; i++) {
        if (!readNumber(walk, values[i], static_cast<Due>(dueLeft + i), 0, 0)) {
            sayFailure(walk);
            return;
        }
        places[i] = walk->number;
    }
    result->extentRead = true;
    checkExtent(walk, places);
    if (!readNumber(walk, &result->polylineCount, dueCount, 0, 0)) {
        sayFailure(walk);
        return;
    }
    result->countRead = true;
    checkCount(walk, result->polylineCount, 0);
    for (int i = 0; i < result->polylineCount; i++) {
        if (!readPolyline(walk, static_cast<std::uint64_t>(i) + 1)) {
            sayFailure(walk);
            return;
        }
    }
    checkTrailing(walk);
}

void grsExamine(GrsReader* reader, GrsReport* report, void* context, GrsExamination* result,
                const GrsDrawing* drawing)
{
    *result = {};
    result->bounds = {FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX};
    // Too large for a small thread stack, and filled anew for every file.
    static thread_local GrsPickTable pick;
    Walk walk = {};
    walk.pick = &pick;
    walk.reader = reader;
    walk.report = report;
    walk.context = context;
    walk.result = result;
    walk.drawing = drawing;
    walk.line = 1;
    reader->dropping = keepDropped;
    reader->droppingContext = &walk;
    readPicture(&walk);
    reader->dropping = nullptr;
    reader->droppingContext = nullptr;
    for (int kind = 0; kind < kindCount; kind++)
        if (walk.suppressed[kind] > 0)
            say(&walk, moreLikeThis, walk.firstSuppressed[kind], "%llu more warnings like this (%s) in this file",
                static_cast<unsigned long long>(walk.suppressed[kind]), codes[kind]);
    result->bytes = grsConsumed(reader);
}
