// The polylines of a drawing, placed in a picture's extent and written as
// the picture's text. (The file is written whole by whole_file.cpp; a long
// run's count is shown by progress.cpp.)
#include "convert/convert.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "grs/format.h"
#include "grs/layout.h"
#include "grs/number_text.h"
#include "grs/pick.h"

// The polyline limit in the unsigned type of point counts.
constexpr std::size_t maxPolylinePoints = grsPolylineMost;

void addPolyline(Polylines* lines, const double* x, const double* y, std::size_t count)
{
    lines->x.insert(lines->x.end(), x, x + count);
    lines->y.insert(lines->y.end(), y, y + count);
    lines->ends.push_back(lines->x.size());
}

std::size_t keepFinite(Polylines* lines, const Placement* placement)
{
    std::size_t kept = 0, dropped = 0, begin = 0, pieceStart = 0;
    std::vector<std::size_t> ends;
    auto endPiece = [&]() {
        if (kept - pieceStart >= 2)
            ends.push_back(kept);
        else
            kept = pieceStart;
        pieceStart = kept;
    };
    for (std::size_t end : lines->ends) {
        for (std::size_t j = begin; j < end; j++) {
            double x = lines->x[j], y = lines->y[j];
            bool finite = placement == nullptr
                              ? std::isfinite(x) && std::isfinite(y)
                              : std::isfinite(float(placedX(*placement, x)))
                                    && std::isfinite(float(placedY(*placement, y)));
            if (!finite) {
                dropped++;
                endPiece();
                continue;
            }
            lines->x[kept] = x;
            lines->y[kept] = y;
            kept++;
        }
        endPiece();
        begin = end;
    }
    lines->x.resize(kept);
    lines->y.resize(kept);
    lines->ends = ends;
    return dropped;
}

Box emptyBox()
{
    return {0, 0, 0, 0, true};
}

void growBox(Box* box, double x, double y)
{
    if (box->empty) {
        *box = {x, y, x, y, false};
        return;
    }
    box->minX = std::min(box->minX, x);
    box->minY = std::min(box->minY, y);
    box->maxX = std::max(box->maxX, x);
    box->maxY = std::max(box->maxY, y);
}

Placement fitPlacement(const Box& source, const Extent& extent)
{
    // One pixel of the start window's main view in world units, taken from
    // the viewer's own pick mapping. Pixel columns reach from the left edge
    // to one pixel short of the right, rows from the top to one pixel above
    // the bottom; a pixel's margin on all four sides keeps the drawing
    // centred and inside what the pointer can reach.
    GrsExtent world = {float(extent.left), float(extent.top), float(extent.right),
                       float(extent.bottom)};
    int first = grsColumnWidth(grsStartHeight);
    GrsPoint corner = grsWorldPosition(world, grsStartWidth, grsStartHeight, first, 0);
    GrsPoint next = grsWorldPosition(world, grsStartWidth, grsStartHeight, first + 1, 1);
    double pixelX = std::fabs(double(next.x) - corner.x);
    double pixelY = std::fabs(double(next.y) - corner.y);
    if (!(pixelX > 0))
        pixelX = std::fabs(extent.right - extent.left) / grsStartViewWidth;
    if (!(pixelY > 0))
        pixelY = std::fabs(extent.top - extent.bottom) / grsStartViewHeight;

    double left = std::min(extent.left, extent.right) + pixelX;
    double right = std::max(extent.left, extent.right) - pixelX;
    double bottom = std::min(extent.top, extent.bottom) + pixelY;
    double top = std::max(extent.top, extent.bottom) - pixelY;
    // Halves throughout: a source from -1e308 to 1e308 has no width in
    // doubles, but it has half of one.
    double halfWidth = std::max(right / 2 - left / 2, 0.0);
    double halfHeight = std::max(top / 2 - bottom / 2, 0.0);
    double sourceHalfWidth = source.maxX / 2 - source.minX / 2;
    double sourceHalfHeight = source.maxY / 2 - source.minY / 2;
    double scale = 0;
    if (sourceHalfWidth > 0 && sourceHalfHeight > 0)
        scale = std::min(halfWidth / sourceHalfWidth, halfHeight / sourceHalfHeight);
    else if (sourceHalfWidth > 0)
        scale = halfWidth / sourceHalfWidth;
    else if (sourceHalfHeight > 0)
        scale = halfHeight / sourceHalfHeight;
    Placement placement;
    placement.scale = scale;
    placement.sourceX = source.minX / 2 + source.maxX / 2;
    placement.sourceY = source.minY / 2 + source.maxY / 2;
    placement.centreX = left / 2 + right / 2;
    placement.centreY = bottom / 2 + top / 2;
    return placement;
}

double placedX(const Placement& placement, double x)
{
    return placement.centreX + placement.scale * (x - placement.sourceX);
}

double placedY(const Placement& placement, double y)
{
    return placement.centreY + placement.scale * (y - placement.sourceY);
}

// Pieces of at most 1000 points that share their end vertices: each after
// the first adds 999 new points.
static std::size_t pieceCount(std::size_t count)
{
    if (count <= maxPolylinePoints)
        return 1;
    return (count - 2) / (maxPolylinePoints - 1) + 1;
}

std::size_t writtenPoints(std::size_t count)
{
    return count + pieceCount(count) - 1;
}

void appendShortestFloat(std::string* out, float value)
{
    out->append(grsShortestText(value).text);
}

double shortestDouble(float value)
{
    char digits[32];
    std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    double nearest = value;
    std::from_chars(digits, r.ptr, nearest);
    // Rounding twice (decimal to double to float) could in principle land
    // on the neighbouring float; the float itself is then kept.
    return float(nearest) == value ? nearest : double(value);
}

static void appendInt(std::string* out, std::size_t value)
{
    char digits[32];
    std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    out->append(digits, r.ptr);
}

// Appends one header line, cut into pieces that fit a header line, at a
// character boundary of UTF-8 text. A line that would begin with "*" (and so
// end the header early) starts with a space instead.
static void appendComment(std::string* out, const std::string& line)
{
    std::string text;
    for (char c : line)
        if (c != '\r')
            text += c;
    std::size_t at = 0;
    do {
        std::string piece;
        if (at < text.size() && text[at] == '*')
            piece = " ";
        std::size_t room = grsHeaderLineMost - piece.size();
        std::size_t take = std::min(room, text.size() - at);
        if (at + take < text.size())
            while (take > 1 && (static_cast<unsigned char>(text[at + take]) & 0xC0) == 0x80)
                take--;
        piece.append(text, at, take);
        at += take;
        *out += piece;
        *out += '\n';
    } while (at < text.size());
}

// Pieces of about this size go to put: a picture's text is never held whole.
constexpr std::size_t pieceBytes = 1 << 16;

bool grsWrite(const std::vector<std::string>& comments, const Extent& extent, const Polylines& lines,
              const Placement& placement, bool (*put)(void* sink, const char* bytes, std::size_t count),
              void* sink)
{
    std::string out;
    out.reserve(pieceBytes + 4096);
    for (const std::string& comment : comments)
        appendComment(&out, comment);
    out += "*\n";
    appendShortestFloat(&out, float(extent.left));
    out += ' ';
    appendShortestFloat(&out, float(extent.top));
    out += ' ';
    appendShortestFloat(&out, float(extent.right));
    out += ' ';
    appendShortestFloat(&out, float(extent.bottom));
    out += '\n';

    std::size_t pieces = 0;
    for (std::size_t i = 0, begin = 0; i < lines.ends.size(); begin = lines.ends[i], i++) {
        pieces += pieceCount(lines.ends[i] - begin);
    }
    appendInt(&out, pieces);
    out += '\n';
    for (std::size_t i = 0, begin = 0; i < lines.ends.size(); begin = lines.ends[i], i++) {
        std::size_t end = lines.ends[i];
        // Pieces of at most 1000 points; each after the first starts on the
        // vertex where the one before ended.
        for (std::size_t first = begin;;) {
            std::size_t last = std::min(end, first + maxPolylinePoints);
            appendInt(&out, last - first);
            out += '\n';
            for (std::size_t j = first; j < last; j++) {
                appendShortestFloat(&out, float(placedX(placement, lines.x[j])));
                out += ' ';
                appendShortestFloat(&out, float(placedY(placement, lines.y[j])));
                out += '\n';
            }
            if (out.size() >= pieceBytes) {
                if (!put(sink, out.data(), out.size()))
                    return false;
                out.clear();
            }
            if (last == end)
                break;
            first = last - 1;
        }
    }
    return put(sink, out.data(), out.size());
}

static bool appendPiece(void* sink, const char* bytes, std::size_t count)
{
    static_cast<std::string*>(sink)->append(bytes, count);
    return true;
}

std::string grsText(const std::vector<std::string>& comments, const Extent& extent,
                    const Polylines& lines, const Placement& placement)
{
    std::string out;
    out.reserve(64 + 24 * lines.x.size());
    grsWrite(comments, extent, lines, placement, appendPiece, &out);
    return out;
}
