// Expected window contents for the fixture pictures, and the comparison with
// the pixels read back from the X server.
#include "e2e/look.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include "grs/pick.h"

namespace e2e {

namespace {

struct Point {
    double x, y;
};

using Polyline = std::vector<Point>;

std::array<Polyline, 2> barsPolylines(int k)
{
    double y = 9 - 2 * k;
    return {{{{2, y}, {4, y}, {6, y}}, {{8, 1}, {8, 5}, {8, 9}}}};
}

// One expected line in window pixels from the top-left corner. A required
// line must show along its whole length; any line permits its colour near it.
// An area instead (a to b its corners) permits its colour anywhere inside.
struct Segment {
    Point a, b;
    Colour colour;
    bool required;
    bool area = false;
};

bool inside(const Segment& area, int x, int y)
{
    return x >= area.a.x && x < area.b.x && y >= area.a.y && y < area.b.y;
}

const char* nameOf(Colour colour)
{
    switch (colour) {
    case Colour::White: return "white";
    case Colour::Black: return "black";
    case Colour::Red: return "red";
    case Colour::Grey: return "grey";
    case Colour::Magenta: return "magenta";
    case Colour::Other: break;
    }
    return "other";
}

Colour classify(Rgb c)
{
    if (c == Rgb{255, 255, 255})
        return Colour::White;
    if (c == Rgb{0, 0, 0})
        return Colour::Black;
    if (c == Rgb{255, 0, 0})
        return Colour::Red;
    if (c == Rgb{255, 0, 255})
        return Colour::Magenta;
    if (c.r == c.g && c.g == c.b && c.r >= 126 && c.r <= 129)
        return Colour::Grey;
    return Colour::Other;
}

// A world point of a picture drawn into the viewport (x, y from the window's
// top, width, height), the world running 0 to 10 left to right, 10 to 0 down.
using Place = std::function<Point(Point)>;

Place viewport(double left, double top, double width, double height)
{
    return [=](Point p) { return Point{left + p.x / 10 * width, top + (10 - p.y) / 10 * height}; };
}

std::vector<Segment> expectedSegments(const Look& look)
{
    int w = look.width, h = look.height, q = h / 4;
    std::vector<Segment> lines;
    auto polyline = [&](const Polyline& points, const Place& place, Colour colour) {
        for (size_t i = 1; i < points.size(); i++)
            lines.push_back({place(points[i - 1]), place(points[i]), colour, true});
    };

    // The column frame, from GL's bottom-up rows. Its edges on the window's
    // own border may fall just outside it, so only the inner ones must show.
    auto row = [h](int glY) { return static_cast<double>(h - glY); };
    lines.push_back({{0, row(0)}, {0, row(h)}, Colour::Grey, false});
    lines.push_back({{0, row(h)}, {double(q), row(h)}, Colour::Grey, false});
    lines.push_back({{0, row(0)}, {double(q), row(0)}, Colour::Grey, false});
    // Another picture, in a thumbnail or the main view, may draw over the
    // column's right edge beside it, which it borders.
    lines.push_back({{double(q), row(0)}, {double(q), row(h)}, Colour::Grey, false});
    for (int slot = 0; slot < 4; slot++) {
        bool covered = look.main == otherPicture || look.slots[slot] == otherPicture;
        lines.push_back({{double(q), double(slot * q)}, {double(q), double((slot + 1) * q)}, Colour::Grey, !covered});
    }
    for (int glY : {q, h / 2, (3 * h) / 4})
        lines.push_back({{0, row(glY)}, {double(q), row(glY)}, Colour::Grey, true});

    for (int slot = 0; slot < 4; slot++) {
        if (look.slots[slot] == -1)
            continue;
        Colour colour = slot == look.hovered ? Colour::Red : Colour::Black;
        if (look.slots[slot] == otherPicture) {
            lines.push_back({{0, double(slot * q)}, {double(q), double((slot + 1) * q)}, colour, false, true});
            continue;
        }
        Place place = viewport(0, slot * q, q, q);
        for (const Polyline& p : barsPolylines(look.slots[slot]))
            polyline(p, place, colour);
    }

    if (look.main == otherPicture) {
        lines.push_back({{double(q), 0}, {double(w), double(h)}, Colour::Black, false, true});
        lines.push_back({{double(q), 0}, {double(w), double(h)}, Colour::Magenta, false, true});
    }
    if (look.main >= 0) {
        Place place = viewport(q, 0, w - q, h);
        auto bars = barsPolylines(look.main);
        polyline(bars[0], place, look.across);
        polyline(bars[1], place, look.upright);
        polyline({{0.3, 0.3}, {0.4, 0.4}}, place, Colour::Magenta);
    }
    return lines;
}

// Distance from the centre of pixel (x, y) to the segment; 0 inside an area.
double distance(const Segment& s, int x, int y)
{
    if (s.area)
        return inside(s, x, y) ? 0 : 1e9;
    double px = x + 0.5, py = y + 0.5;
    double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? std::clamp(((px - s.a.x) * dx + (py - s.a.y) * dy) / length2, 0.0, 1.0) : 0;
    return std::hypot(px - (s.a.x + t * dx), py - (s.a.y + t * dy));
}

// How far a drawn pixel may lie from its exact line: a line on a pixel
// border may land on either side of it.
constexpr double slack = 1.5;

} // namespace

std::string barsPicture(int k)
{
    std::ostringstream text;
    text << "Fixture picture " << k << " for the end-to-end tests\n*\n0 10 10 0\n2\n";
    for (const Polyline& p : barsPolylines(k)) {
        text << p.size() << "\n";
        for (Point v : p)
            text << v.x << " " << v.y << "\n";
    }
    return text.str();
}

std::string differences(const Image& image, const Look& look)
{
    std::ostringstream out;
    if (image.width != look.width || image.height != look.height) {
        out << "window is " << image.width << " x " << image.height << ", expected " << look.width << " x "
            << look.height << "\n";
        return out.str();
    }
    std::vector<Segment> lines = expectedSegments(look);

    // Every pixel is white unless a line of its colour passes close by.
    int wrong = 0;
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            Colour c = classify(pixelAt(image, x, y));
            if (c == Colour::White)
                continue;
            bool allowed = std::any_of(lines.begin(), lines.end(),
                [&](const Segment& s) { return s.colour == c && distance(s, x, y) <= slack; });
            if (!allowed && wrong++ < 8) {
                Rgb rgb = pixelAt(image, x, y);
                out << nameOf(c) << " pixel (" << rgb.r << ", " << rgb.g << ", " << rgb.b << ") at (" << x << ", "
                    << y << ") where no such line runs\n";
            }
        }
    }
    if (wrong > 8)
        out << "... " << wrong << " stray pixels in all\n";

    // Every area of some other picture shows something of its colour.
    for (const Segment& s : lines) {
        if (!s.area || s.colour == Colour::Magenta)
            continue;
        int drawn = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                drawn += inside(s, x, y) && classify(pixelAt(image, x, y)) == s.colour;
        if (drawn < 20)
            out << "only " << drawn << " " << nameOf(s.colour) << " pixels in (" << s.a.x << ", " << s.a.y
                << ") to (" << s.b.x << ", " << s.b.y << "), where a picture shows\n";
    }

    // Every required line shows along its length, one sample per pixel.
    for (const Segment& s : lines) {
        if (!s.required)
            continue;
        double length = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
        int samples = std::max(1, static_cast<int>(length) - 2);
        int missing = 0;
        for (int i = 0; i < samples; i++) {
            double t = (i + 1.5) / (samples + 2);
            double sx = s.a.x + t * (s.b.x - s.a.x), sy = s.a.y + t * (s.b.y - s.a.y);
            bool found = false;
            for (int y = static_cast<int>(sy) - 2; y <= static_cast<int>(sy) + 2 && !found; y++) {
                for (int x = static_cast<int>(sx) - 2; x <= static_cast<int>(sx) + 2 && !found; x++) {
                    Segment dot{{sx, sy}, {sx, sy}, s.colour, true};
                    found = x >= 0 && y >= 0 && x < image.width && y < image.height &&
                        classify(pixelAt(image, x, y)) == s.colour && distance(dot, x, y) <= slack;
                }
            }
            missing += !found;
        }
        if (missing)
            out << nameOf(s.colour) << " line (" << s.a.x << ", " << s.a.y << ") to (" << s.b.x << ", " << s.b.y
                << ") missing at " << missing << " of " << samples << " places\n";
    }
    return out.str();
}

Pixel mainViewPixel(int width, int height, double x, double y)
{
    int q = height / 4;
    return {static_cast<int>(std::lround(q + x / 10 * (width - q))),
        static_cast<int>(std::lround((10 - y) / 10 * height))};
}

std::string pickLine(int width, int height, int x, int y)
{
    // The world runs 0 to 10 both ways in every fixture picture.
    GrsPoint world = grsWorldPosition({0, 10, 10, 0}, width, height, x, y);
    std::ostringstream line;
    line << "mouseWorldX = " << world.x << ", mouseWorldY = " << world.y;
    return line.str();
}

} // namespace e2e
