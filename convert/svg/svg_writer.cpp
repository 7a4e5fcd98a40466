// grs export's SVG, written here rather than through GDAL: the picture's
// polylines drawn as the viewer's main view shows them.
#include "convert/svg/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "grs/layout.h"

// The fewest digits that read back to the same double: the width of an
// extent near the ends of the floats is beyond them.
static void appendShortestDouble(std::string* out, double value)
{
    char digits[32];
    std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    out->append(digits, r.ptr);
}

// SVG with y pointing down: a polyline element per polyline, the viewBox
// the picture's extent, drawn at the size of the viewer's start main view
// (shaped as the extent) with lines about a pixel wide. A
// mirrored extent is mirrored back by a group. The stroke width is in user
// units, which every program honours; a program that knows vector-effect
// draws one screen pixel at any zoom instead, through a style rule that the
// others pass over (a non-scaling stroke of the user-unit width would be a
// hairline in it).
std::string svgText(const GrsExtent& picture, const Polylines& lines)
{
    double left = std::min(picture.left, picture.right);
    double width = std::abs(double(picture.right) - picture.left);
    double top = std::max(picture.top, picture.bottom);
    double height = std::abs(double(picture.top) - picture.bottom);
    // Pixels per world unit at the main view's size, the extent's shape kept.
    double scale = 1;
    if (width > 0 && height > 0)
        scale = std::min(grsStartViewWidth / width, grsStartViewHeight / height);
    else if (width > 0 || height > 0)
        scale = width > 0 ? grsStartViewWidth / width : grsStartViewHeight / height;
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    appendShortestDouble(&out, std::max(1.0, std::round(width * scale)));
    out += "\" height=\"";
    appendShortestDouble(&out, std::max(1.0, std::round(height * scale)));
    out += "\" viewBox=\"";
    appendShortestFloat(&out, left);
    out += ' ';
    appendShortestFloat(&out, -top);
    out += ' ';
    appendShortestDouble(&out, width);
    out += ' ';
    appendShortestDouble(&out, height);
    out += "\">\n<style>@supports (vector-effect: non-scaling-stroke) { polyline { "
           "vector-effect: non-scaling-stroke; stroke-width: 1px } }</style>\n"
           "<g fill=\"none\" stroke=\"black\" stroke-width=\"";
    appendShortestFloat(&out, float(1 / scale));
    out += "\"";
    bool mirrorX = picture.left > picture.right;
    bool mirrorY = picture.bottom > picture.top;
    if (mirrorX || mirrorY) {
        out += " transform=\"matrix(";
        out += mirrorX ? "-1" : "1";
        out += " 0 0 ";
        out += mirrorY ? "-1" : "1";
        out += ' ';
        appendShortestDouble(&out, mirrorX ? double(picture.left) + picture.right : 0);
        out += ' ';
        appendShortestDouble(&out, mirrorY ? -(double(picture.top) + picture.bottom) : 0);
        out += ")\"";
    }
    out += ">\n";
    for (std::size_t i = 0, begin = 0; i < lines.ends.size(); begin = lines.ends[i], i++) {
        out += "<polyline points=\"";
        for (std::size_t j = begin; j < lines.ends[i]; j++) {
            if (j > begin)
                out += ' ';
            appendShortestFloat(&out, lines.x[j]);
            out += ',';
            appendShortestFloat(&out, -lines.y[j]);
        }
        out += "\"/>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}
