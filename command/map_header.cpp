// The map lines of a picture's header, written and read: "Map SRS: ...",
// "Map x' = a * x + b", "Map y' = c * y + d", the numbers in the fewest
// digits that read back to the same double, so the placement is exact.
#include "command/map_header.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include <unistd.h>

#include "grs/format.h"
#include "grs/open.h"

// These prefixes serve the writer and the reader alike, and readMapLines tells the kinds of line
// apart by comparing the pointers, so each must stay a single array. The space at the end is part
// of the match.
static const char srsPrefix[] = "Map SRS: ";
static const char xPrefix[] = "Map x' = ";
static const char yPrefix[] = "Map y' = ";

// A header of more than this is not searched to its end for map lines.
constexpr std::size_t headerBytesMost = 1 << 20;

static std::string doubleText(double value)
{
    // The longest shortest form of a double, such as -1.7976931348623157e+308, takes 24
    // characters, so 32 always hold it and the result needs no error check.
    char digits[32];
    std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, r.ptr);
}

bool srsFitsMapLine(const std::string& srs)
{
    // The prefix takes 9 of the line's 79 characters, which leaves an SRS 70 bytes at most.
    if (srs.empty() || srs.size() + std::strlen(srsPrefix) > grsHeaderLineMost)
        return false;
    // A line break would split the line in two, and a final \x01 would be read back as the mark of
    // a cut line. The cast keeps UTF-8 bytes, negative where char is signed, from counting as
    // control characters.
    for (char c : srs)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// "Map x' = 2.5e-05 * x - 3.25": the sign of the offset written as the
// operator, so the line reads as the formula it is.
static std::string placementLine(const char* prefix, char axis, double scale, double offset)
{
    std::string line = prefix + doubleText(scale) + " * " + axis;
    // signbit, unlike a comparison with 0, also sees -0.0: it is written "- 0" and read back as
    // -0.0.
    line += std::signbit(offset) ? " - " : " + ";
    line += doubleText(std::fabs(offset));
    return line;
}

std::vector<std::string> mapLinesFor(const std::string& srs, double a, double b, double c, double d)
{
    std::vector<std::string> lines;
    if (srsFitsMapLine(srs))
        lines.push_back(srsPrefix + srs);
    lines.push_back(placementLine(xPrefix, 'x', a, b));
    lines.push_back(placementLine(yPrefix, 'y', c, d));
    return lines;
}

std::vector<std::string> pictureHeader(const char* name)
{
    std::vector<std::string> header;
    if (std::strcmp(name, "-") == 0)
        return header;
    int fd = grsOpenPicture(name);
    if (fd < 0)
        return header;
    // The line outlives each read, so one split between two buffers is joined again. Only a
    // newline adds it to the header; text still unfinished when reading stops is dropped.
    std::string line;
    bool ended = false, cut = false;
    char buffer[4096];
    std::size_t total = 0;
    while (!ended && total < headerBytesMost) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        total += std::size_t(n);
        for (ssize_t i = 0; i < n && !ended; i++) {
            char ch = buffer[i];
            if (ch != '\n') {
                // As a header line holds it: what lies past 79 characters is
                // no part of any line the viewer reads.
                if (line.size() < grsHeaderLineMost)
                    line += ch;
                else
                    cut = true;
                continue;
            }
            // With CRLF line ends the carriage return would otherwise stay behind the offset, and
            // readPlacement takes nothing after that number.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // The end line itself is not added. A line that lost characters gets \x01 as its last
            // byte, by which readMapLines knows not to trust what is left of it.
            if (!line.empty() && line[0] == '*')
                ended = true;
            else
                header.push_back(cut ? line + "\x01" : line);
            line.clear();
            cut = false;
        }
    }
    close(fd);
    return header;
}

static bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// "a * x + b" after its prefix, axis the letter: false unless it is all
// there, with finite numbers and a scale that is not 0.
static bool readPlacement(const std::string& text, char axis, double* scale, double* offset)
{
    // For "2.5e-05 * x - 3.25" the scale is read first, then " * x ", then the sign, then 3.25,
    // which is negated at the end. The results may be written even when this returns false;
    // readMapLines resets them then.
    const char* at = text.data();
    const char* end = text.data() + text.size();
    std::from_chars_result r = std::from_chars(at, end, *scale);
    if (r.ec != std::errc() || !std::isfinite(*scale) || *scale == 0)
        return false;
    std::string middle = std::string(" * ") + axis + " ";
    // The 2 more characters are the sign and the space after it, so that both can be looked at
    // without passing the end.
    if (std::size_t(end - r.ptr) < middle.size() + 2 || std::string(r.ptr, middle.size()) != middle)
        return false;
    at = r.ptr + middle.size();
    char sign = *at;
    if ((sign != '+' && sign != '-') || at[1] != ' ')
        return false;
    at += 2;
    // The operator already gave the sign: "- -3" would otherwise be read as +3.
    if (at < end && (*at == '-' || *at == '+'))
        return false;
    r = std::from_chars(at, end, *offset);
    // Stopping short of the end means that something follows the number, as in "3.25 m".
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(*offset))
        return false;
    if (sign == '-')
        *offset = -*offset;
    return true;
}

MapLines readMapLines(const std::vector<std::string>& header)
{
    MapLines map;
    bool hasSrs = false, hasX = false, hasY = false;
    auto damage = [&map](std::size_t index, const std::string& why) {
        if (!map.damaged)
            map.problem = index == std::string::npos ? why : "line " + std::to_string(index + 1) + ": " + why;
        map.damaged = true;
    };
    for (std::size_t i = 0; i < header.size(); i++) {
        const std::string& line = header[i];
        bool cut = !line.empty() && line.back() == '\x01';
        const char* prefix = startsWith(line, srsPrefix) ? srsPrefix
                             : startsWith(line, xPrefix) ? xPrefix
                             : startsWith(line, yPrefix) ? yPrefix
                                                         : nullptr;
        if (prefix == nullptr)
            continue;
        map.present = true;
        std::string rest = line.substr(std::strlen(prefix));
        bool* seen = prefix == srsPrefix ? &hasSrs : prefix == xPrefix ? &hasX : &hasY;
        // A repeated line is damage even when it says the same as the first, and its values are
        // not read.
        if (*seen) {
            damage(i, std::string("a second '") + prefix + "...' line");
            continue;
        }
        *seen = true;
        if (cut) {
            damage(i, "longer than a header line holds");
        } else if (prefix == srsPrefix) {
            map.srs = rest;
            if (rest.empty())
                damage(i, "names no SRS");
        } else if (prefix == xPrefix ? !readPlacement(rest, 'x', &map.a, &map.b)
                                     : !readPlacement(rest, 'y', &map.c, &map.d)) {
            damage(i, std::string("not '") + prefix + (prefix == xPrefix ? "A * x + B'" : "C * y + D'")
                          + " with finite numbers and a scale other than 0");
        }
    }
    // A missing SRS line is no damage, but both placement lines are needed. When both are missing,
    // the message names the x' one.
    if (map.present && !map.damaged && (!hasX || !hasY))
        damage(std::string::npos, std::string("no '") + (hasX ? yPrefix : xPrefix) + "...' line: the placement is incomplete");
    map.placed = hasX && hasY && !map.damaged;
    // Nothing half read gets out: the placement goes back to x' = x, y' = y and the SRS is
    // emptied, while present, damaged and problem still tell what happened.
    if (map.damaged) {
        map.srs.clear();
        map.placed = false;
        map.a = map.c = 1;
        map.b = map.d = 0;
    }
    return map;
}

std::string mapLinesText(const MapLines& map)
{
    // Does not look at placed: a map left at its defaults reads "no SRS named, x' = 1 * x + 0, y'
    // = 1 * y + 0".
    std::string text = map.srs.empty() ? "no SRS named" : map.srs;
    text += ", x' = " + doubleText(map.a) + " * x " + (std::signbit(map.b) ? "- " : "+ ") + doubleText(std::fabs(map.b));
    text += ", y' = " + doubleText(map.c) + " * y " + (std::signbit(map.d) ? "- " : "+ ") + doubleText(std::fabs(map.d));
    return text;
}
