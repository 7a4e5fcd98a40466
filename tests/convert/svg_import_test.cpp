// grs import of SVG, run as the user runs it on small drawings the tests
// write themselves: outlines, curves, what a browser draws, and hostile
// documents.
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H

#include "convert_support.h"

namespace {

// A drawing of the body, stroked, in a viewBox wide enough that its
// viewport clips none of the shapes.
std::string svgDocument(const std::string& body)
{
    // The stroke with no fill makes a shape paint its outline as it is written: open paths stay
    // open and nothing hides what lies under it. The viewBox runs from -100 to 200 both ways, and
    // its units are what the tests compare: the size in millimetres does not scale coordinates
    // that an import keeps. A shape reaching outside the viewBox would be cut by the viewport.
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
           "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"200mm\" "
           "viewBox=\"-100 -100 300 300\" fill=\"none\" stroke=\"black\">\n"
           + body + "\n</svg>\n";
}

// Imports the drawing with its coordinates kept, y flipped.
Outcome importKept(const std::string& document)
{
    // The extent is left 0, top 0, right 100, bottom -100, because SVG's y is negated: a point
    // (10, 20) of the drawing is (10, -20) in the picture. Lines outside the extent are kept as
    // well. Each call overwrites drawing.svg and out.grs, so a picture needed later has to be read
    // before the next call.
    writeFile("drawing.svg", document);
    return grs("import drawing.svg --extent 0,0,100,-100 -o out.grs");
}

// Straight outlines come through exactly, y flipped (SVG's y points down).
TEST_F(Import, SvgStraightOutlinesGiveTheirVertices)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<Line> expected;
    };
    // In the relative path, z takes the current point back to the subpath's start, so m 5 5 starts
    // the second line at (15, 15) and not at (35, 25). Transforms apply from right to left and
    // from the inside out: rotate(90) takes (10, 0) to (0, 10) and translate(10,20) takes that to
    // (10, 30); scale(2) around translate(1,1) takes (5, 5) to (12, 12). The nested viewport shows
    // 10 units in 20, a scale of 2, so its (10, 10) lands on (30, 30).
    const Case cases[] = {
        {"absolute path", R"~(<path d="M 10 10 L 20 10 H 30 V 20 Z"/>)~",
         flatLines({{10, -10, 20, -10, 30, -10, 30, -20, 10, -10}})},
        {"relative path", R"~(<path d="m 10 10 l 10 0 h 10 v 10 z m 5 5 l 1 1"/>)~",
         flatLines({{10, -10, 20, -10, 30, -10, 30, -20, 10, -10}, {15, -15, 16, -16}})},
        {"transformed group", R"~(<g transform="translate(10,20) rotate(90)"><line x1="0" y1="0" x2="10" y2="0"/></g>)~",
         flatLines({{10, -20, 10, -30}})},
        {"nested transforms", R"~(<g transform="scale(2)"><g transform="translate(1,1)"><polyline points="0,0 5,5 10,0"/></g></g>)~",
         flatLines({{2, -2, 12, -12, 22, -2}})},
        {"element transform", R"~(<line transform="matrix(1 0 0 1 5 5)" x1="0" y1="0" x2="1" y2="0"/>)~",
         flatLines({{5, -5, 6, -5}})},
        {"rect", R"~(<rect x="1" y="2" width="3" height="4"/>)~",
         flatLines({{1, -2, 4, -2, 4, -6, 1, -6, 1, -2}})},
        {"polygon", R"~(<polygon points="0,0 10,0 5,5"/>)~", flatLines({{0, 0, 10, 0, 5, -5, 0, 0}})},
        {"nested viewport", R"~(<svg x="10" y="10" width="20" height="20" viewBox="0 0 10 10"><line x1="0" y1="0" x2="10" y2="10"/></svg>)~",
         flatLines({{10, -10, 30, -30}})},
        {"defs not drawn", R"~(<defs><path id="p" d="M 0 0 L 50 50"/></defs><line x1="1" y1="1" x2="2" y2="2"/>)~",
         flatLines({{1, -1, 2, -2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = importKept(svgDocument(c.body));
        ASSERT_EQ(run.status, 0) << run.err;
        expectLines(pictureFile("out.grs").lines, c.expected, 1e-5f);
    }
}

// Largest distance from points of the true curve to the polyline.
double distanceToPolyline(GrsPoint p, const Line& line)
{
    // The result is the distance from the one point p to the nearest place on the line's segments;
    // with fewer than two vertices there is no segment and 1e300 is returned.
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < line.size(); i++) {
        double ax = line[i].x, ay = line[i].y, bx = line[i + 1].x, by = line[i + 1].y;
        double dx = bx - ax, dy = by - ay;
        // t is where p falls when projected on the segment, 0 at its start and 1 at its end. A
        // segment of no length would divide by zero, so its start is taken.
        double t = dx == 0 && dy == 0 ? 0 : ((p.x - ax) * dx + (p.y - ay) * dy) / (dx * dx + dy * dy);
        // Without the clamp the distance would be to the endless straight line. For (13, 4) and
        // the segment (0, 0) to (10, 0), t is 1.3, becomes 1, and the distance is 5 and not 4.
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - (ax + t * dx), p.y - (ay + t * dy)));
    }
    return best;
}

struct Curve {
    const char* name;
    const char* body;
    std::function<GrsPoint(double)> at;  // the true curve, t from 0 to 1, y flipped
};

// Curves are cut into chords that stay within a quarter of a main-view
// pixel of the true curve, and no finer than they need.
TEST_F(Import, SvgCurvesAreFlattenedWithinTolerance)
{
    // Weighs the four points by u^3, 3u^2t, 3ut^2 and t^3. They are captured by value, because the
    // returned function is called after this call's parameters are gone.
    auto cubic = [](GrsPoint a, GrsPoint b, GrsPoint c, GrsPoint d) {
        return [=](double t) {
            double u = 1 - t;
            return GrsPoint{float(u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x),
                            float(-(u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y))};
        };
    };
    // Angles are in radians in SVG's space, where y points down, so a growing angle turns
    // clockwise on the screen. For the arc case, centre (30, 50), radius 20, from M_PI by M_PI:
    // halfway the angle is 3/2 M_PI and the point (30, 30), which is (30, -30) in the picture.
    auto circle = [](double cx, double cy, double r, double from, double sweep) {
        return [=](double t) {
            double a = from + sweep * t;
            return GrsPoint{float(cx + r * std::cos(a)), float(-(cy + r * std::sin(a)))};
        };
    };
    // S and T take the last control point reflected about the current point. (20, 20) about (20,
    // 0) gives (20, -20); (30, 60) about (60, 0) gives (90, -60), whose cubic has the control
    // points (80, -40) and (100, -40). The curves of two pieces run the first cubic for t up to a
    // half and the second after it. In the large arc the sweep flag is 0, which turns against the
    // growing angle, hence the sweep of -M_PI.
    const Curve cases[] = {
        {"cubic", R"~(<path d="M 0 0 C 0 40 40 40 40 0"/>)~", cubic({0, 0}, {0, 40}, {40, 40}, {40, 0})},
        {"relative cubic", R"~(<path d="M 10 10 c 0 40 40 40 40 0"/>)~", cubic({10, 10}, {10, 50}, {50, 50}, {50, 10})},
        {"smooth cubic", R"~(<path d="M 0 0 C 0 20 20 20 20 0 S 40 -20 40 0"/>)~",
         [=](double t) { return t < 0.5 ? cubic({0, 0}, {0, 20}, {20, 20}, {20, 0})(2 * t)
                                        : cubic({20, 0}, {20, -20}, {40, -20}, {40, 0})(2 * t - 1); }},
        {"smooth cubic relative", R"~(<path d="M 0 0 c 0 20 20 20 20 0 s 20 -20 20 0"/>)~",
         [=](double t) { return t < 0.5 ? cubic({0, 0}, {0, 20}, {20, 20}, {20, 0})(2 * t)
                                        : cubic({20, 0}, {20, -20}, {40, -20}, {40, 0})(2 * t - 1); }},
        // A quadratic with control point q is the cubic with 2/3 of the way to q.
        {"quadratic", R"~(<path d="M 0 0 Q 30 60 60 0"/>)~", cubic({0, 0}, {20, 40}, {40, 40}, {60, 0})},
        {"quadratic relative and smooth", R"~(<path d="M 0 0 q 30 60 60 0 t 60 0"/>)~",
         [=](double t) { return t < 0.5 ? cubic({0, 0}, {20, 40}, {40, 40}, {60, 0})(2 * t)
                                        : cubic({60, 0}, {80, -40}, {100, -40}, {120, 0})(2 * t - 1); }},
        {"arc", R"~(<path d="M 10 50 A 20 20 0 0 1 50 50"/>)~", circle(30, 50, 20, M_PI, M_PI)},
        {"relative large arc", R"~(<path d="M 50 50 a 20 20 0 1 0 0 40"/>)~", circle(50, 70, 20, -M_PI / 2, -M_PI)},
        {"rotated ellipse arc", R"~(<path d="M 0 0 A 20 10 90 0 1 0 40"/>)~",
         [](double t) { double a = M_PI + M_PI * t;
                        // The ellipse's x axis is turned by 90 degrees, so its radius of 20 runs
                        // along y: the point (20 cos a, 10 sin a) becomes (-10 sin a, 20 cos a)
                        // about the centre (0, 20).
                        return GrsPoint{float(-10 * std::sin(a)), float(-(20 + 20 * std::cos(a)))}; }},
        {"circle", R"~(<circle cx="50" cy="50" r="30"/>)~", circle(50, 50, 30, 0, 2 * M_PI)},
        {"ellipse in a group", R"~(<g transform="translate(50 50)"><ellipse rx="40" ry="20"/></g>)~",
         [](double t) { double a = 2 * M_PI * t; return GrsPoint{float(50 + 40 * std::cos(a)), float(-(50 + 20 * std::sin(a)))}; }},
    };
    // A quarter of a pixel for an extent 100 wide: 100 / 375 / 4, about 0.067 units. It has to
    // match the extent that importKept passes.
    const double tolerance = 100.0 / 375 / 4;
    for (const Curve& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = importKept(svgDocument(c.body));
        ASSERT_EQ(run.status, 0) << run.err;
        Picture picture = pictureFile("out.grs");
        ASSERT_EQ(picture.lines.size(), 1u);
        Line line = picture.lines[0];
        // Each vertex lies on the curve, and each point of the curve near a chord.
        Line truth;
        // 20001 samples make the true curve a line fine enough to measure against: on the circle
        // of radius 30 its chords leave the curve by less than 1e-6, far below the 1e-3 allowed.
        for (int i = 0; i <= 20000; i++)
            truth.push_back(c.at(i / 20000.0));
        for (GrsPoint vertex : line)
            EXPECT_LT(distanceToPolyline(vertex, truth), 1e-3) << vertex.x << " " << vertex.y;
        double worst = 0;
        // The other direction: vertices can lie on the curve while the chord between two of them
        // cuts a bend short, so points of the curve are measured to the chords.
        for (int i = 0; i <= 2000; i++)
            worst = std::max(worst, distanceToPolyline(c.at(i / 2000.0), line));
        EXPECT_LE(worst, tolerance * 1.05);
        // Bounds the error from below as well, at about 0.008: a curve cut into far too many
        // chords would be exact and still waste vertices.
        EXPECT_GE(worst, tolerance / 8) << "cut finer than needed: " << line.size() << " points";
        EXPECT_NEAR(line.front().x, c.at(0).x, 1e-4);
        EXPECT_NEAR(line.back().y, c.at(1).y, 1e-4);
    }
}

// Fitted by default, a curve is cut as finely as the drawing's size asks,
// and the size counts each curve's control points as it counts the
// vertices of a line: a curve gives the same chords alone as beside a
// line through its control points, whichever of them spans the drawing.
TEST_F(Import, SvgCurvesAreCutByASizeTheirControlPointsSpan)
{
    struct Case {
        const char* name;
        const char* curve;
        const char* controls;
    };
    // In the first case the second control point lies at x = -2000, but the curve itself goes no
    // further than about -886, since that point's weight is at most 4/9. A size taken from the
    // curve alone would be less than half as wide, the scale greater and the chords finer than
    // with the line beside it.
    const Case cases[] = {
        {"wide by its second control point", "M 0 0 C 0 0 -2000 100 10 0", "M 0 0 L 0 0 -2000 100 10 0"},
        {"tall by its second control point", "M 0 0 C 0 0 100 -2000 0 10", "M 0 0 L 0 0 100 -2000 0 10"},
        {"wide by its first control point", "M 0 0 C -2000 100 0 0 10 0", "M 0 0 L -2000 100 0 0 10 0"},
        {"tall by its first control point", "M 0 0 C 100 -2000 0 0 0 10", "M 0 0 L 100 -2000 0 0 0 10"},
    };
    // The viewBox reaches 3000 units each way and so holds the control points at -2000; the
    // viewport cuts nothing.
    auto drawing = [](const std::string& body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-3000 -3000 6000 6000\" fill=\"none\" "
               "stroke=\"black\">"
               + body + "</svg>";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string curve = std::string("<path d=\"") + c.curve + "\"/>";
        writeFile("drawing.svg", drawing(curve));
        Outcome alone = grs("import drawing.svg -o alone.grs");
        ASSERT_EQ(alone.status, 0) << alone.err;
        writeFile("drawing.svg", drawing(curve + "<path d=\"" + c.controls + "\"/>"));
        Outcome beside = grs("import drawing.svg -o beside.grs");
        ASSERT_EQ(beside.status, 0) << beside.err;
        std::vector<Line> aloneLines = pictureFile("alone.grs").lines, besideLines = pictureFile("beside.grs").lines;
        ASSERT_EQ(aloneLines.size(), 1u);
        ASSERT_EQ(besideLines.size(), 2u);
        // More than eight vertices make sure that there are chords to compare.
        EXPECT_GT(aloneLines[0].size(), 8u);
        EXPECT_EQ(aloneLines[0].size(), besideLines[0].size());
    }
}

TEST_F(Import, SvgFittedByDefaultIsPickable)
{
    // One path goes through lines, cubics, quadratics and an arc; a group turned by 15 degrees
    // adds a rounded rect and a circle, which makes three lines. Without --extent the default fit
    // applies, and each vertex must be pickable in the view the picture starts with.
    writeFile("drawing.svg", svgDocument(
        R"~(<path d="M 10 10 L 20 10 H 30 V 20 C 0 40 40 40 40 0 S 60 -20 60 0 Q 70 30 80 0 T 90 0 A 20 10 30 1 1 50 50 Z"/>)~"
        R"~(<g transform="rotate(15 50 50)"><rect x="20" y="60" width="30" height="20" rx="4"/><circle cx="70" cy="70" r="15"/></g>)~"));
    Outcome run = grs("import drawing.svg -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = pictureFile("out.grs", true);
    EXPECT_EQ(picture.lines.size(), 3u);
    for (const Line& line : picture.lines)
        for (GrsPoint vertex : line)
            EXPECT_TRUE(pickableAtStart(picture.extent, vertex)) << vertex.x << " " << vertex.y;
}

TEST_F(Import, SvgRoundedRectAndCircleAreClosed)
{
    writeFile("drawing.svg", svgDocument(R"~(<rect x="10" y="10" width="40" height="20" rx="5"/><circle cx="70" cy="70" r="10"/>)~"));
    Outcome run = grs("import drawing.svg --extent 0,0,100,-100 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = pictureFile("out.grs");
    ASSERT_EQ(picture.lines.size(), 2u);
    for (const Line& line : picture.lines) {
        // The last vertex has to repeat the first exactly, with no gap left by rounding at the
        // curve's end.
        EXPECT_EQ(line.front().x, line.back().x);
        EXPECT_EQ(line.front().y, line.back().y);
    }
    // The bounds start inverted, so the first vertex sets them. With y negated, the rect from y 10
    // to 30 spans -30 to -10.
    float minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (GrsPoint p : picture.lines[0]) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(minX, 10, 1e-4);
    EXPECT_NEAR(maxX, 50, 1e-4);
    EXPECT_NEAR(minY, -30, 1e-4);
    EXPECT_NEAR(maxY, -10, 1e-4);
    // Corners cut straight across would give eight vertices and the repeated first, nine in all;
    // more means that the quarter circles have vertices of their own.
    EXPECT_GT(picture.lines[0].size(), 9u);  // the corners are rounded
}

// A rect's negative radius is left unset, as a browser leaves it: the
// rect is drawn with the other radius for both, or square.
TEST_F(Import, SvgRectNegativeRadiiAreUnset)
{
    struct Case {
        const char* negative;
        const char* same;
    };
    // A negative radius counts as not given, and a missing radius takes the other one's value: rx
    // -10 with ry 5 is the same as ry 5 alone, which rounds by 5 both ways. With both negative the
    // corners are square. The percentage and the leading space cover other ways of writing a
    // negative number.
    const Case cases[] = {
        {R"~(<rect x="10" y="10" width="80" height="80" rx="-10" ry="5"/>)~", R"~(<rect x="10" y="10" width="80" height="80" ry="5"/>)~"},
        {R"~(<rect x="10" y="10" width="80" height="80" rx="5" ry="-10%"/>)~", R"~(<rect x="10" y="10" width="80" height="80" rx="5"/>)~"},
        {R"~(<rect x="10" y="10" width="80" height="80" rx="-5" ry=" -10"/>)~", R"~(<rect x="10" y="10" width="80" height="80"/>)~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.negative);
        Outcome run = importKept(svgDocument(c.same));
        ASSERT_EQ(run.status, 0) << run.err;
        // Read now, because the next import overwrites out.grs.
        std::vector<Line> expected = pictureFile("out.grs").lines;
        ASSERT_EQ(expected.size(), 1u);
        run = importKept(svgDocument(c.negative));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Both drawings are to reach the same arithmetic with the same radii, so the vertices must
        // agree exactly.
        expectLines(pictureFile("out.grs").lines, expected, 0);
    }
}

TEST_F(Import, SvgTextPathsImagesAndMarkersAreLeftOutWithANote)
{
    writeFile("drawing.svg",
              svgDocument(R"~(<defs><path id="p" d="M 0 0 L 5 5"/></defs><use href="#p"/><use href="#p" x="3"/>)~"
                          R"~(<text x="1" y="1"><textPath href="#p">Label</textPath></text><image href="x.png" width="5" height="5"/>)~"
                          R"~(<defs><text>not drawn, not counted</text></defs>)~"
                          R"~(<line x1="0" y1="0" x2="1" y2="1" marker-end="url(#m)" inkscape:label="a" vector-effect="non-scaling-stroke" xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"/>)~"));
    Outcome run = grs("import drawing.svg -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    // The two uses and the line make the three lines. The notes count what would have been drawn:
    // the text inside defs is not counted, and the marker, whose id the drawing does not define,
    // is told as a shape without its markers.
    EXPECT_EQ(pictureFile("out.grs", true).lines.size(), 3u);
    EXPECT_NE(run.err.find("1 textPath element left out"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 image element left out"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the markers of 1 shape left out"), std::string::npos) << run.err;
}

// What a browser draws of a file: uses and symbols where they are used,
// nothing hidden, one child of a switch; read leniently.
TEST_F(Import, SvgDrawsWhatABrowserDraws)
{
    struct Case {
        const char* name;
        const char* text;        // the whole file
        std::vector<Line> expected;
        const char* note;        // in what grs import says, or null for nothing said
    };
    // Positions add up along a chain of uses: x 10 of one and y 10 of the other put the line at
    // (10, 10). The symbol's 10 units fill a box of 40 at (20, 30), so (10, 10) lands on (60, 70).
    // With preserveAspectRatio none, 200 by 100 over 10 by 10 scales x twice as much as y, and
    // (10, 10) becomes (10, 5). In the path with an error, offset 12 is where the failing L
    // command begins, not where the x stands; the line before it is kept.
    const Case cases[] = {
        {"use from defs", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black" xmlns:xlink="http://www.w3.org/1999/xlink">
<defs><path id="p" d="M 0 0 L 5 5"/></defs><use xlink:href="#p" x="10"/><use href="#p" y="20" transform="translate(1 0)"/></svg>)~",
         flatLines({{10, 0, 15, -5}, {1, -20, 6, -25}}), nullptr},
        {"use of a use", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black"><defs><line id="l" x1="0" y1="0" x2="1" y2="0"/>
<use id="u" href="#l" x="10"/></defs><use href="#u" y="10"/></svg>)~",
         flatLines({{10, -10, 11, -10}}), nullptr},
        {"symbol with a viewBox into a use's box", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<symbol id="s" viewBox="0 0 10 10"><line x1="0" y1="0" x2="10" y2="10"/></symbol>
<use href="#s" x="20" y="30" width="40" height="40"/></svg>)~",
         flatLines({{20, -30, 60, -70}}), nullptr},
        {"nested svg viewport", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black"><svg x="10" y="10" width="20" height="40" viewBox="0 0 10 10" preserveAspectRatio="xMinYMin meet"><line x1="0" y1="0" x2="10" y2="10"/></svg></svg>)~",
         flatLines({{10, -10, 30, -30}}), nullptr},
        {"outermost preserveAspectRatio none stretches", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black" width="200" height="100" viewBox="0 0 10 10" preserveAspectRatio="none"><line x1="0" y1="0" x2="10" y2="10"/></svg>)~",
         flatLines({{0, 0, 10, -5}}), nullptr},
        {"a missing reference", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<use href="#nowhere"/><line x1="0" y1="0" x2="1" y2="1"/></svg>)~",
         flatLines({{0, 0, 1, -1}}), "drawing.svg:2 '#nowhere'"},
        {"a cycle", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<g id="g"><line x1="0" y1="0" x2="1" y2="1"/><use href="#g" x="5"/></g></svg>)~",
         flatLines({{0, 0, 1, -1}}), "1 use element left out"},
        {"display none on a group and in a style", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<g display="none"><line x1="0" y1="0" x2="9" y2="9"/></g><g style="fill:red;display:none"><line x1="0" y1="0" x2="8" y2="8"/></g>
<defs><line id="h" x1="0" y1="0" x2="7" y2="7" style="display: none"/></defs><use href="#h"/>
<line x1="0" y1="0" x2="1" y2="1"/></svg>)~",
         flatLines({{0, 0, 1, -1}}), nullptr},
        {"visibility hidden with a visible child", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<g visibility="hidden"><line x1="0" y1="0" x2="9" y2="9"/><line visibility="visible" x1="0" y1="0" x2="1" y2="1"/></g>
<line style="visibility:collapse" x1="0" y1="0" x2="8" y2="8"/></svg>)~",
         flatLines({{0, 0, 1, -1}}), nullptr},
        {"switch draws its first child whose conditions hold", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black"><switch>
<line requiredExtensions="http://example.org/ext" x1="0" y1="0" x2="9" y2="9"/>
<line systemLanguage="fr, de" x1="0" y1="0" x2="8" y2="8"/>
<g systemLanguage="de, en-GB"><line x1="0" y1="0" x2="1" y2="1"/></g>
<line x1="0" y1="0" x2="7" y2="7"/></switch></svg>)~",
         flatLines({{0, 0, 1, -1}}), nullptr},
        {"a root without namespace", R"~(<svg stroke="black"><g><line x1="0" y1="0" x2="1" y2="1"/></g></svg>)~",
         flatLines({{0, 0, 1, -1}}), nullptr},
        {"unknown attributes and elements", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black" xmlns:e="http://example.org/e" e:version="3">
<frobnicate><line x1="5" y1="5" x2="6" y2="6"/></frobnicate><e:layer><line x1="7" y1="7" x2="8" y2="8"/></e:layer>
<line x1="0" y1="0" x2="1" y2="1" wobble="yes" e:thing="x" paint-order="stroke" rx="auto"/></svg>)~",
         flatLines({{0, 0, 1, -1}}), nullptr},
        {"a path with an error half-way", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">

<path d="M 0 0 L 1 1 L 2 x 3 L 4 4"/></svg>)~",
         flatLines({{0, 0, 1, -1}}), "drawing.svg:3: the path's data is drawn up to its error at offset 12"},
        {"an internal entity", R"~(<?xml version="1.0"?>
<!DOCTYPE svg [<!ENTITY ns_svg "http://www.w3.org/2000/svg"><!ENTITY d "M 0 0 L 1 1">
<!ENTITY shape "<line x1='2' y1='2' x2='3' y2='3'/>">]>
<svg xmlns="&ns_svg;" stroke="black"><path d="&d;"/>&shape;</svg>)~",
         flatLines({{0, 0, 1, -1}, {2, -2, 3, -3}}), nullptr},
        {"a use after shapes, referring to one further on", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<line x1="0" y1="0" x2="1" y2="1"/><use href="#later" x="5"/>
<line id="later" x1="0" y1="0" x2="1" y2="0"/></svg>)~",
         flatLines({{0, 0, 1, -1}, {5, 0, 6, 0}, {0, 0, 1, 0}}), nullptr},
        {"links at the top and inside a group", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<a href="x.html"><line x1="0" y1="0" x2="1" y2="1"/></a><g><a><line x1="2" y1="2" x2="3" y2="3"/></a></g></svg>)~",
         flatLines({{0, 0, 1, -1}, {2, -2, 3, -3}}), nullptr},
        {"comments, text and instructions between the shapes", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<!-- first --><line x1="0" y1="0" x2="1" y2="1"/>stray text<?tool keep?>
<g><!-- inner --><line x1="2" y1="2" x2="3" y2="3"/></g></svg><!-- after -->)~",
         flatLines({{0, 0, 1, -1}, {2, -2, 3, -3}}), nullptr},
        {"an external entity", R"~(<?xml version="1.0"?>
<!DOCTYPE svg [<!ENTITY secret SYSTEM "secret.txt"><!ENTITY far SYSTEM "http://localhost:9/far.xml">]>
<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black"><line x1="0" y1="0" x2="1" y2="1"/><desc>&secret;&far;</desc></svg>)~",
         flatLines({{0, 0, 1, -1}}), "2 external entities left out"},
    };
    // An external entity of the last case names this file. Were it read, its text could turn up in
    // what grs says, which the loop searches for.
    writeFile("secret.txt", "the secret\n");
    // The whole table runs a second time through gzip, so compressed sources are held to the same
    // lines and notes.
    for (bool compressed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? " (svgz)" : ""));
            writeFile("drawing.svg", c.text);
            std::string source = "drawing.svg";
            if (compressed) {
                ASSERT_EQ(std::system("gzip -c drawing.svg > drawing.svgz"), 0);
                source = "drawing.svgz";
            }
            Outcome run = grs("import " + source + " --extent 0,0,100,-100 -o out.grs");
            ASSERT_EQ(run.status, 0) << run.err;
            expectLines(pictureFile("out.grs").lines, c.expected, 1e-5f);
            EXPECT_EQ(run.err.find("the secret"), std::string::npos) << run.err;
            if (c.note == nullptr) {
                EXPECT_EQ(run.err, "");
            } else {
                // The name drawing.svg has 11 characters, so the z goes in right after it:
                // drawing.svg:2 becomes drawing.svgz:2. Notes that do not begin with the file's
                // name stay as they are.
                std::string note = c.note;
                if (compressed && note.rfind("drawing.svg:", 0) == 0)
                    note.insert(11, "z");
                EXPECT_NE(run.err.find(note), std::string::npos) << run.err;
            }
        }
    }
}

// A drawing of the body with SVG's initial paint (fill black, no stroke).
std::string unpaintedSvg(const std::string& body)
{
    // The viewBox is that of svgDocument, but the body has to bring its own paint: a shape that
    // says nothing is filled black and not stroked. Fills drawn this way can hide what lies under
    // them.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-100 -100 300 300\">" + body + "</svg>";
}

// What a browser paints of each shape decides whether it is drawn, a
// fill closes what it fills, and numbers read as SVG's grammar reads them.
TEST_F(Import, SvgDrawsWhatPaints)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<Line> expected;
        const char* note;  // in what grs import says, or null for nothing said
    };
    // A number ends where the grammar lets the next one begin: 0-1 3-4.5e1-5 0 reads as 0, -1, 3,
    // -45, -5, 0. Under translate(0-10)scale(1-1), (1, 1) goes to (1, -1) and then (1, -11), which
    // is (1, 11) with y negated. In the style sheet case the first line has a black stroke from .s
    // but the width 0 from the type rule, so it paints nothing; the id rule, the style attribute
    // and the !important rule give the other three a width.
    const Case cases[] = {
        {"five shapes, one painted",
         R"~(<rect x="0" y="0" width="1" height="1" fill="none"/>
<rect x="0" y="0" width="2" height="2" fill="none" stroke="black" stroke-width="0"/>
<rect x="0" y="0" width="3" height="3" stroke="black" opacity="0"/>
<rect x="0" y="0" width="4" height="4" style="fill-opacity:0"/>
<rect x="0" y="0" width="5" height="5" fill="red"/>)~",
         flatLines({{0, 0, 5, 0, 5, -5, 0, -5, 0, 0}}), "4 unpainted shapes left out"},
        {"group opacities multiply down, and stroke opacity",
         R"~(<g opacity="0.5" fill="none" stroke="black"><g opacity="0"><line x1="0" y1="0" x2="9" y2="9"/></g>
<line x1="0" y1="0" x2="8" y2="8" stroke-opacity="0"/><line x1="0" y1="0" x2="1" y2="1"/></g>)~",
         flatLines({{0, 0, 1, -1}}), "2 unpainted shapes left out"},
        {"a fill of a line covers nothing; its stroke paints",
         R"~(<line x1="0" y1="0" x2="9" y2="9"/><polyline points="0,0 5,5 10,10"/><line x1="0" y1="0" x2="1" y2="1" stroke="#000"/>)~",
         flatLines({{0, 0, 1, -1}}), "2 unpainted shapes left out"},
        {"stroke none in a style hides the attribute, inherited",
         R"~(<g stroke="black" fill="none"><line style="stroke:none" x1="0" y1="0" x2="9" y2="9"/><line x1="0" y1="0" x2="1" y2="1"/></g>)~",
         flatLines({{0, 0, 1, -1}}), "1 unpainted shape left out"},
        {"a fill closes each open subpath; a stroke alone does not",
         R"~(<path d="M 0 0 L 10 0 L 10 10 M 20 0 L 30 0 L 30 10 Z"/>
<polyline points="0,20 10,20 10,30" fill="none" stroke="black"/><polyline points="0,40 10,40 10,50" stroke="black"/>)~",
         flatLines({{0, 0, 10, 0, 10, -10, 0, 0}, {20, 0, 30, 0, 30, -10, 20, 0},
                    {0, -20, 10, -20, 10, -30}, {0, -40, 10, -40, 10, -50, 0, -40}}),
         nullptr},
        {"numbers that their sign separates in transforms and points",
         R"~(<g fill="none" stroke="black"><g transform="translate(0-10)scale(1-1)"><line x1="1" y1="1" x2="2" y2="1"/></g>
<line transform="matrix(1 0 0 1-5-5)" x1="10" y1="10" x2="11" y2="10"/>
<polyline points="0-1 3-4.5e1-5 0"/></g>)~",
         flatLines({{1, 11, 2, 11}, {5, -5, 6, -5}, {0, 1, 3, 45, -5, 0}}), nullptr},
        {"a second decimal point begins the next number",
         R"~(<g fill="none" stroke="black"><polyline points="1.5.5 2.5.5.5 3"/><line transform="translate(.5.5)" x1="0" y1="0" x2="1" y2="0"/></g>)~",
         flatLines({{1.5f, -0.5f, 2.5f, -0.5f, 0.5f, -3}, {0.5f, -0.5f, 1.5f, -0.5f}}), nullptr},
        {"style sheets: a class, a type and an id, by specificity; the style attribute above them, presentation attributes below",
         R"~(<line class="s" x1="0" y1="0" x2="1" y2="1"/><line class="s" id="keep" x1="0" y1="0" x2="2" y2="2"/>
<line class="other s" x1="0" y1="0" x2="3" y2="3" style="stroke-width:1"/><line class="s wide" stroke="none" x1="0" y1="0" x2="4" y2="4"/>
<style type="text/css">/* after what it styles */ .s { stroke: black; fill: none } line { stroke-width: 0 } #keep { stroke-width: 2 }
.wide { stroke-width: 3 !important }
g line, line:first-child { stroke: none } @media print { line { stroke: none } }</style>)~",
         flatLines({{0, 0, 2, -2}, {0, 0, 3, -3}, {0, 0, 4, -4}}), "1 unpainted shape left out"},
        {"transparent is a paint, as a graph's page and its nodes' fills write it",
         R"~(<polygon points="0,0 1,0 1,1" fill="white" stroke="transparent"/>)~",
         flatLines({{0, 0, 1, 0, 1, -1, 0, 0}}), nullptr},
        {"transparent paints nothing, in an attribute and in a style",
         R"~(<g stroke="transparent"><rect width="3" height="3" fill=" Transparent "/></g>
<polyline points="0,0 5,5" fill="none" style="stroke: transparent"/><line x1="0" y1="0" x2="1" y2="1" stroke="black"/>)~",
         flatLines({{0, 0, 1, -1}}), "2 unpainted shapes left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = importKept(unpaintedSvg(c.body));
        ASSERT_EQ(run.status, 0) << run.err;
        expectLines(pictureFile("out.grs").lines, c.expected, 1e-5f);
        // A case without a note asserts silence, so a new message on standard error fails it.
        if (c.note == nullptr)
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    }
}

// What a clip path, a mask or a viewport leaves of the lines, cut exactly
// where they leave it.
TEST_F(Import, SvgClipsAsABrowserClips)
{
    struct Case {
        const char* name;
        const char* text;  // the whole file
        std::vector<Line> expected;
    };
    // The bounding box clip covers -0.25 to 0.5 of a box from x 20 to 60, that is 10 to 40, so the
    // line from 20 is cut at 40. A group's box is that of its children together: 0 to 100, whose
    // half is 50. An inner ring turned the same way brings the nonzero count to 2 and stays
    // inside; turned back it brings it to 0 and makes a hole. In a window of 200 by 100, a viewBox
    // of 100 by 100 leaves 50 units on both sides: -50 to 150.
    const Case cases[] = {
        {"a clip path in user space", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<clipPath id="c"><rect x="10" y="0" width="40" height="100"/></clipPath>
<line x1="0" y1="10" x2="90" y2="10" clip-path="url(#c)"/></svg>)~",
         flatLines({{10, -10, 50, -10}})},
        {"a clip path in the bounding box's units", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<clipPath id="c" clipPathUnits="objectBoundingBox"><rect x="-0.25" y="-1" width="0.75" height="3"/></clipPath>
<polyline points="20,20 60,20 60,40" clip-path="url(#c)"/></svg>)~",
         flatLines({{20, -20, 40, -20}})},
        {"a group's box, its clip path transformed, in its transformed user space",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<clipPath id="c" transform="translate(30 0)"><rect x="0" y="-50" width="20" height="100"/></clipPath>
<clipPath id="b" clipPathUnits="objectBoundingBox"><rect x="0" y="-1" width="0.5" height="3"/></clipPath>
<g transform="translate(0 5)" clip-path="url(#c)"><line x1="0" y1="10" x2="100" y2="10"/></g>
<g clip-path="url(#b)"><line x1="0" y1="20" x2="100" y2="20"/><line x1="0" y1="30" x2="50" y2="30"/></g></svg>)~",
         flatLines({{30, -15, 50, -15}, {0, -20, 50, -20}, {0, -30, 50, -30}})},
        {"evenodd makes a hole; nonzero one where the inner ring turns back",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<clipPath id="e" clip-rule="evenodd"><path d="M 0 0 H 100 V 100 H 0 Z M 40 0 H 60 V 100 H 40 Z"/></clipPath>
<clipPath id="same"><path d="M 0 0 H 100 V 100 H 0 Z M 40 10 H 60 V 90 H 40 Z"/></clipPath>
<clipPath id="back"><path d="M 0 0 H 100 V 100 H 0 Z M 40 10 V 90 H 60 V 10 Z"/></clipPath>
<line x1="-10" y1="50" x2="110" y2="50" clip-path="url(#e)"/>
<line x1="-10" y1="60" x2="110" y2="60" clip-path="url(#same)"/>
<line x1="-10" y1="70" x2="110" y2="70" clip-path="url(#back)"/></svg>)~",
         flatLines({{0, -50, 40, -50}, {60, -50, 100, -50}, {0, -60, 100, -60}, {0, -70, 40, -70},
                    {60, -70, 100, -70}})},
        {"several shapes as their union, a clip path clipped itself",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<clipPath id="u"><rect x="10" y="0" width="20" height="100"/><circle cx="25" cy="50" r="10" display="none"/>
<rect x="20" y="0" width="20" height="100"/><rect x="60" y="0" width="10" height="100"/></clipPath>
<clipPath id="inner"><rect x="35" y="0" width="100" height="100"/></clipPath>
<clipPath id="outer" clip-path="url(#inner)"><rect x="0" y="0" width="50" height="100"/></clipPath>
<line x1="0" y1="10" x2="100" y2="10" clip-path="url(#u)"/>
<line x1="0" y1="20" x2="100" y2="20" clip-path="url(#outer)"/></svg>)~",
         flatLines({{10, -10, 40, -10}, {60, -10, 70, -10}, {35, -20, 50, -20}})},
        {"nested groups clip within each other; a missing clip path clips nothing",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<clipPath id="a"><rect x="10" y="0" width="50" height="100"/></clipPath>
<clipPath id="b"><rect x="30" y="0" width="50" height="100"/></clipPath>
<g clip-path="url(#a)"><g clip-path="url(#b)"><line x1="0" y1="10" x2="100" y2="10"/></g></g>
<line x1="0" y1="20" x2="100" y2="20" clip-path="url(#nowhere)"/></svg>)~",
         flatLines({{30, -10, 60, -10}, {0, -20, 100, -20}})},
        {"the outermost viewport cuts", R"~(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100" fill="none" stroke="black">
<line x1="-50" y1="10" x2="150" y2="10"/><line x1="10" y1="-50" x2="10" y2="150" overflow="visible"/></svg>)~",
         flatLines({{0, -10, 100, -10}, {10, 0, 10, -100}})},
        {"the outermost viewport shows what its aspect adds to the viewBox",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 100 100" fill="none" stroke="black">
<line x1="-100" y1="10" x2="200" y2="10"/></svg>)~",
         flatLines({{-50, -10, 150, -10}})},
        {"a root with a viewBox and no size shows its viewBox",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 100" fill="none" stroke="black">
<line x1="-100" y1="10" x2="200" y2="10"/></svg>)~",
         flatLines({{0, -10, 50, -10}})},
        {"nested svg: overflow hidden cuts, visible does not", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<svg x="10" y="10" width="20" height="20"><line x1="0" y1="5" x2="50" y2="5"/></svg>
<svg x="10" y="40" width="20" height="20" style="overflow:visible"><line x1="0" y1="5" x2="50" y2="5"/></svg>
<svg x="10" y="70" width="20" height="20" viewBox="0 0 10 10"><line x1="-5" y1="5" x2="50" y2="5"/></svg></svg>)~",
         flatLines({{10, -15, 30, -15}, {10, -45, 60, -45}, {10, -80, 30, -80}})},
        {"a mask clips to what its fills paint", R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<mask id="m"><rect x="10" y="0" width="40" height="100" fill="white"/>
<rect x="60" y="0" width="10" height="100" fill="none" stroke="white"/></mask>
<line x1="0" y1="10" x2="100" y2="10" mask="url(#m)"/></svg>)~",
         flatLines({{10, -10, 50, -10}})},
        {"a clipped fill shows up to the clip's edge, where no outline of its own is",
         R"~(<svg xmlns="http://www.w3.org/2000/svg" fill="none" stroke="black">
<clipPath id="c"><rect x="20" y="20" width="60" height="60"/></clipPath>
<rect width="100" height="100" fill="black" clip-path="url(#c)"/>
<rect width="50" height="50" fill="black" stroke="none" clip-path="url(#c)"/>
<rect x="20" y="60" width="60" height="20" fill="black" clip-path="url(#c)"/>
<path d="M 10 10 H 90 V 90 H 10 Z M 30 30 V 70 H 70 V 30 Z" fill="black" fill-rule="evenodd" clip-path="url(#c)"/></svg>)~",
         flatLines({{20, -20, 80, -20, 80, -80, 20, -80, 20, -20},
                    {50, -20, 50, -50, 20, -50}, {20, -20, 50, -20}, {20, -50, 20, -20},
                    {20, -60, 80, -60, 80, -80, 20, -80, 20, -60},
                    {30, -30, 30, -70, 70, -70, 70, -30, 30, -30}, {20, -20, 80, -20, 80, -80, 20, -80, 20, -20}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("drawing.svg", c.text);
        // Clipping alone: what later fills hide is another table's.
        Outcome run = grs("import drawing.svg --extent 0,0,100,-100 --keep-hidden -o out.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        // The import must be silent here, also for the clip path that does not exist: it clips
        // nothing and is not reported.
        EXPECT_EQ(run.err, "");
        expectLines(pictureFile("out.grs").lines, c.expected, 1e-4f);
    }
}

// The outline FreeType gives a glyph of a straight-edged character in
// DejaVu Sans, each contour closed, placed at a pen position in SVG's user
// space (y down) at a size, then mapped into the picture (y up) by a
// matrix; and the glyph's advance at that size.
struct PlacedGlyphs {
    // Closed contours in the picture's space, in the order the font has them.
    std::vector<Line> lines;
    // Stays 0 when the font or the character cannot be loaded, which the text test checks to tell
    // a missing font from a wrong drawing.
    double advance = 0;
};

PlacedGlyphs dejaVuGlyph(char c, double penX, double penY, double size,
                         std::function<GrsPoint(double, double)> toPicture)
{
    PlacedGlyphs placed;
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0)
        return placed;
    if (FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) == 0) {
        // FT_LOAD_NO_SCALE gives the points and the advance in font units and without hinting,
        // which would shift them. They are scaled here: with 2048 units to the em and a size of
        // 20, one unit is 20 / 2048.
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_SCALE) == 0) {
            double scale = size / face->units_per_EM;
            const FT_Outline& outline = face->glyph->outline;
            int start = 0;
            for (int contour = 0; contour < outline.n_contours; contour++) {
                Line line;
                // The points are taken as vertices one for one, off-curve points too, which is
                // right just for characters with straight edges such as H and I. The font's y
                // points up and SVG's down, hence penY minus y.
                for (int j = start; j <= outline.contours[contour]; j++)
                    line.push_back(toPicture(penX + outline.points[j].x * scale, penY - outline.points[j].y * scale));
                line.push_back(line.front());
                placed.lines.push_back(line);
                // The contours array holds the index of a contour's last point, so the next
                // contour starts right after it.
                start = outline.contours[contour] + 1;
            }
            placed.advance = face->glyph->metrics.horiAdvance * scale;
        }
        // The glyph belongs to the face, so its points and advance are copied before the face is
        // closed, and the face is closed before the library.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return placed;
}

// The box of a character's outline in the font fontconfig gives for a
// family at regular weight, upright, at a size, its pen at (x, y) in SVG's
// user space; in the picture, y up.
struct GlyphBox {
    // The box stays at zero and file stays empty when no font is found. The file is also printed
    // with a failed comparison, to tell which font was measured.
    double left = 0, right = 0, bottom = 0, top = 0;
    std::string file;
};

GlyphBox fontconfigGlyphBox(const char* family, char c, double x, double y, double size)
{
    GlyphBox box;
    // A configuration of its own, loaded with the installed fonts and destroyed below, so the
    // query leaves fontconfig's current configuration alone.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return box;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // Weight, slant and scalable outlines are asked for so that a bold, slanted or bitmap font of
    // the family is not preferred for plain text.
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* file = nullptr;
    int index = 0;
    if (found != nullptr && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
        // FcPatternGetString returns a pointer into the pattern, so the name is copied before
        // found is destroyed.
        box.file = reinterpret_cast<const char*>(file);
        // A font file can hold several faces; the index says which one matched and stays 0 if the
        // pattern has none.
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
    }
    if (found != nullptr)
        FcPatternDestroy(found);
    FcConfigDestroy(config);
    FT_Library library;
    FT_Face face;
    // Reached without a font too, as file is then still empty; the box goes back with zeros.
    if (box.file.empty() || FT_Init_FreeType(&library) != 0)
        return box;
    if (FT_New_Face(library, box.file.c_str(), index, &face) == 0) {
        FT_BBox bounds;
        // FT_Outline_Get_BBox finds the true extremes of the curves. A box of the control points
        // could come out too large for round letters, since off-curve points may lie outside the
        // outline.
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_SCALE) == 0
            && FT_Outline_Get_BBox(&face->glyph->outline, &bounds) == 0) {
            double scale = size / face->units_per_EM;
            // The baseline at y in SVG is -y in the picture, and the font's y points up already,
            // so heights are added to -y: with y 50, a letter rising 35 units spans -50 to -15.
            box.left = x + bounds.xMin * scale, box.right = x + bounds.xMax * scale;
            box.bottom = bounds.yMin * scale - y, box.top = bounds.yMax * scale - y;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return box;
}

// Text in a family that fontconfig stands another font in for (Times,
// Courier, Helvetica, as plots and graphs name them) is drawn in that
// font, as a browser draws it, without a note where fontconfig gives it
// another font than it gives for no family.
TEST_F(Import, SvgTextIsDrawnInTheFontFontconfigGivesItsFamily)
{
    struct Case {
        const char* family;  // the font-family list
        const char* first;   // its first family, which fontconfig matches
        bool quiet;          // whatever fonts are installed, fontconfig has a class for it
    };
    const Case cases[] = {
        {"Times", "Times", true}, {"Courier", "Courier", true}, {"Times,serif", "Times", true},
        {"Helvetica", "Helvetica", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        // The pen position (10, 50) and the size 50 have to stay the same as in the text element
        // below.
        GlyphBox expected = fontconfigGlyphBox(c.first, 'H', 10, 50, 50);
        ASSERT_FALSE(expected.file.empty()) << "fontconfig gives no font";
        Outcome run = importKept(svgDocument(std::string("<text x=\"10\" y=\"50\" font-family=\"") + c.family
                                             + "\" font-size=\"50\">H</text>"));
        ASSERT_EQ(run.status, 0) << run.err;
        if (c.quiet) {
            EXPECT_EQ(run.err, "");
        }
        // Starts inverted, so the vertices set it; if nothing is drawn it stays at 1e9 and the
        // comparisons fail.
        GlyphBox drawn{1e9, -1e9, 1e9, -1e9, ""};
        for (const Line& line : pictureFile("out.grs").lines)
            for (GrsPoint p : line) {
                drawn.left = std::min(drawn.left, double(p.x)), drawn.right = std::max(drawn.right, double(p.x));
                drawn.bottom = std::min(drawn.bottom, double(p.y)), drawn.top = std::max(drawn.top, double(p.y));
            }
        // Within the flattening's tolerance where a curve's extreme falls
        // between two vertices.
        EXPECT_NEAR(drawn.left, expected.left, 0.1) << expected.file;
        EXPECT_NEAR(drawn.right, expected.right, 0.1) << expected.file;
        EXPECT_NEAR(drawn.bottom, expected.bottom, 0.1) << expected.file;
        EXPECT_NEAR(drawn.top, expected.top, 0.1) << expected.file;
    }
}

// Where DejaVu Sans's own tables put the top of its underline (post) and
// of its strikeout (OS/2), and their thickness, in ems below the baseline.
struct DecorationLines {
    double underline = 0, underlineThickness = 0, lineThrough = 0, lineThroughThickness = 0;
};

DecorationLines dejaVuLines()
{
    DecorationLines lines;
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0)
        return lines;
    if (FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) == 0) {
        // Turns font units into ems, for the caller to multiply by the font size.
        double em = 1.0 / face->units_per_EM;
        // FreeType returns null for a table the font lacks, and the result then stays 0. The
        // tables belong to the face, so their values are read before it is closed.
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (post != nullptr && os2 != nullptr) {
            // The tables measure upward from the baseline, so the sign is turned to get distances
            // downward: an underline below the baseline comes out positive, a strikeout above it
            // negative.
            lines.underline = -post->underlinePosition * em;
            lines.underlineThickness = post->underlineThickness * em;
            lines.lineThrough = -os2->yStrikeoutPosition * em;
            lines.lineThroughThickness = os2->yStrikeoutSize * em;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return lines;
}

// Text is drawn as the outlines of its glyphs, vertex for vertex where
// FreeType puts them, laid out by its positions and anchor, under its
// transforms.
TEST_F(Import, SvgTextIsDrawnAsItsGlyphsOutlines)
{
    auto flipped = [](double x, double y) { return GrsPoint{float(x), float(-y)}; };
    // The same mapping as translate(5 0) scale(2) followed by the flip of y, for the case that
    // draws under that transform.
    auto scaled = [](double x, double y) { return GrsPoint{float(5 + 2 * x), float(-(2 * y))}; };
    // Advances are taken at size 20, the size in which the cases draw, so they can be added to pen
    // positions directly.
    double advanceH = dejaVuGlyph('H', 0, 0, 20, flipped).advance;
    double advanceI = dejaVuGlyph('I', 0, 0, 20, flipped).advance;
    // Without the font the helper returns no outlines and the cases would compare against empty
    // lines; this stops the test and names the package to install.
    ASSERT_GT(advanceH, 0) << "fonts-dejavu-core is needed";
    // The contours of the H come before those of the I, as the text is drawn. Pen positions are in
    // SVG's user space; map takes them to the picture.
    auto twoGlyphs = [&](double penH, double penI, double y, std::function<GrsPoint(double, double)> map) {
        std::vector<Line> lines = dejaVuGlyph('H', penH, y, 20, map).lines;
        for (const Line& line : dejaVuGlyph('I', penI, y, 20, map).lines)
            lines.push_back(line);
        return lines;
    };
    // Text anchored at its middle starts half of this before x, text anchored at its end the whole
    // of it.
    double width = advanceH + advanceI;
    struct Case {
        const char* name;
        const char* body;
        std::vector<Line> expected;
    };
    // The expected outlines come from the same font through FreeType, so the cases test the
    // layout: pen positions, baselines and what is inherited. The sizes of 40 in the shorthand
    // cases are there to be overridden by 20; a wrong order of precedence would draw the letters
    // twice as large.
    const Case cases[] = {
        {"at its position", R"~(<text x="10" y="50" font-family="DejaVu Sans" font-size="20">HI</text>)~",
         twoGlyphs(10, 10 + advanceH, 50, flipped)},
        {"anchored in the middle", R"~(<text x="10" y="50" font-family="DejaVu Sans" font-size="20" text-anchor="middle">HI</text>)~",
         twoGlyphs(10 - width / 2, 10 - width / 2 + advanceH, 50, flipped)},
        {"anchored at its end, inherited from a group, under its transform",
         R"~(<g text-anchor="end" font-family="DejaVu Sans" transform="translate(5 0) scale(2)"><text x="10" y="50" style="font-size:20px">HI</text></g>)~",
         twoGlyphs(10 - width, 10 - width + advanceH, 50, scaled)},
        {"each character where its x and dy put it; spaces collapse",
         R"~(<text x="10 40" y="50" font-family="DejaVu Sans" font-size="20">
  H <tspan dy="5">I</tspan></text>)~",
         [&] {
             std::vector<Line> lines = dejaVuGlyph('H', 10, 50, 20, flipped).lines;
             // The space between them goes to the I's chunk, at x 40.
             double space = 40 + 20 * 0.31787109375;
             for (const Line& line : dejaVuGlyph('I', space, 55, 20, flipped).lines)
                 lines.push_back(line);
             return lines;
         }()},
        {"letter-spacing after each character", R"~(<text x="10" y="50" font-family="DejaVu Sans" font-size="20" letter-spacing="3">HI</text>)~",
         twoGlyphs(10, 13 + advanceH, 50, flipped)},
        {"super raises a tspan 0.4 em, as rsvg-convert does, and the text after it is not raised",
         R"~(<text x="10" y="50" font-family="DejaVu Sans" font-size="20">H<tspan baseline-shift="super">I</tspan></text>)~",
         [&] {
             // 0.4 em of 20 is 8, so the I's baseline rises from 50 to 42.
             std::vector<Line> lines = dejaVuGlyph('H', 10, 50, 20, flipped).lines;
             for (const Line& line : dejaVuGlyph('I', 10 + advanceH, 42, 20, flipped).lines)
                 lines.push_back(line);
             return lines;
         }()},
        {"sub lowers 0.2 em; a length raises by itself, carried into a tspan within",
         R"~(<text x="10" y="50" font-family="DejaVu Sans" font-size="20"><tspan baseline-shift="sub">H</tspan><tspan baseline-shift="5"><tspan>I</tspan></tspan></text>)~",
         [&] {
             std::vector<Line> lines = dejaVuGlyph('H', 10, 54, 20, flipped).lines;
             for (const Line& line : dejaVuGlyph('I', 10 + advanceH, 45, 20, flipped).lines)
                 lines.push_back(line);
             return lines;
         }()},
        {"underline and line-through as bars along each run, on through a tspan that says none",
         R"~(<text x="10" y="50" font-family="DejaVu Sans" font-size="20" text-decoration="underline line-through">H<tspan text-decoration="none">I</tspan></text>)~",
         [&] {
             DecorationLines font = dejaVuLines();
             // A bar is a closed rectangle from x0 to x1, starting at its top left corner and
             // going along the top.
             auto bars = [&](double x0, double x1) {
                 std::vector<Line> lines;
                 for (auto [top, thickness] : {std::pair{font.underline, font.underlineThickness},
                                               std::pair{font.lineThrough, font.lineThroughThickness}}) {
                     // The offsets are in ems below the baseline, so they are multiplied by the
                     // size 20 and added to the baseline at 50; the minus in front flips y.
                     float y0 = float(-(50 + 20 * top)), y1 = float(-(50 + 20 * (top + thickness)));
                     lines.push_back({{float(x0), y0}, {float(x1), y0}, {float(x1), y1}, {float(x0), y1}, {float(x0), y0}});
                 }
                 return lines;
             };
             std::vector<Line> lines = dejaVuGlyph('H', 10, 50, 20, flipped).lines;
             for (const Line& line : bars(10, 10 + advanceH))
                 lines.push_back(line);
             for (const Line& line : dejaVuGlyph('I', 10 + advanceH, 50, 20, flipped).lines)
                 lines.push_back(line);
             for (const Line& line : bars(10 + advanceH, 10 + width))
                 lines.push_back(line);
             return lines;
         }()},
        {"an em is the font size; a space before a tspan ends the chunk before it",
         R"~(<text x="10" y="50" font-family="DejaVu Sans" font-size="20">H <tspan x="10" dy="1em">I</tspan></text>)~",
         [&] {
             // The tspan has an x of its own, so it starts a new chunk at 10, and 1em down is 20,
             // to the baseline 70. The space stays with the chunk of the H and moves nothing.
             std::vector<Line> lines = dejaVuGlyph('H', 10, 50, 20, flipped).lines;
             for (const Line& line : dejaVuGlyph('I', 10, 70, 20, flipped).lines)
                 lines.push_back(line);
             return lines;
         }()},
        {"spaces on both sides of a tspan's start collapse to one",
         R"~(<text x="10" y="50" font-family="DejaVu Sans" font-size="20">H <tspan> I</tspan></text>)~",
         twoGlyphs(10, 10 + advanceH + 20 * 0.31787109375, 50, flipped)},
        {"the font shorthand in a style, as plots write it",
         R"~(<text x="10" y="50" font-size="40" style="font: 20px 'DejaVu Sans', 'Bitstream Vera Sans', sans-serif; text-anchor: middle">HI</text>)~",
         twoGlyphs(10 - width / 2, 10 - width / 2 + advanceH, 50, flipped)},
        {"a declaration after the shorthand overrides it; a line height sets nothing",
         R"~(<text x="10" y="50" style="font:normal 40px / 2 'DejaVu Sans';font-size:20px">HI</text>)~",
         twoGlyphs(10, 10 + advanceH, 50, flipped)},
        {"the font shorthand as an attribute, a group's, inherited",
         R"~(<g font="italic bold 40px serif"><text x="10" y="50" font="20px DejaVu Sans">HI</text></g>)~",
         twoGlyphs(10, 10 + advanceH, 50, flipped)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = importKept(svgDocument(c.body));
        ASSERT_EQ(run.status, 0) << run.err;
        // DejaVu Sans is there, so no fallback may be reported, nor may the later families of a
        // list be complained about.
        EXPECT_EQ(run.err, "");
        expectLines(pictureFile("out.grs").lines, c.expected, 1e-4f);
    }
}

// Text in a family no font has is drawn in DejaVu Sans, with a note that
// names the family; text clips as its glyphs cover.
TEST_F(Import, SvgTextFallsBackAndClips)
{
    auto flipped = [](double x, double y) { return GrsPoint{float(x), float(-y)}; };
    writeFile("drawing.svg", svgDocument(R"~(<text x="10" y="50" font-family="'No Such Face', Nonesuch" font-size="20">H</text>
<clipPath id="c"><text x="0" y="80" font-family="DejaVu Sans" font-size="20">I</text></clipPath>
<line x1="0" y1="75" x2="100" y2="75" clip-path="url(#c)"/>)~"));
    Outcome run = grs("import drawing.svg --extent 0,0,100,-100 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    // The note quotes the font-family list as the attribute has it, inner quotes included, which
    // is why two quotation marks stand side by side.
    EXPECT_NE(run.err.find("text in font-family ''No Such Face', Nonesuch' drawn in DejaVu Sans"), std::string::npos)
        << run.err;
    std::vector<Line> lines = pictureFile("out.grs").lines;
    ASSERT_EQ(lines.size(), 2u);
    expectLines({lines[0]}, dejaVuGlyph('H', 10, 50, 20, flipped).lines, 1e-4f);
    // The I is a box: the line is cut at its sides.
    float left = 1e9, right = -1e9;
    // The line lies at y 75, which is 5 units above the I's baseline of 80, so it crosses the
    // upright letter and is left between its two sides.
    for (const Line& line : dejaVuGlyph('I', 0, 80, 20, flipped).lines)
        for (GrsPoint p : line)
            left = std::min(left, p.x), right = std::max(right, p.x);
    expectLines({lines[1]}, flatLines({{left, -75, right, -75}}), 1e-4f);
}

// Markers are drawn at the vertices they are set on, turned by orient,
// scaled by markerUnits, their viewBox fitted into their size; their
// content takes its paint from the marker, not from the shape.
TEST_F(Import, SvgMarkersAreDrawnAtTheirVertices)
{
    struct Case {
        const char* name;
        const char* body;
        std::vector<Line> expected;
    };
    // These markers are put in front of each case's body. The one named a is held at the middle of
    // its back, tip at its point, and back turns round at the start of a line. The one named
    // turned has a fixed angle of 90 and no markerUnits, so it is scaled by the stroke width;
    // fitted has a viewBox of another shape than its size. Their own fill and stroke matter, since
    // they do not take their paint from the shape.
    const char* arrow = R"~(<marker fill="none" stroke="black" id="a" markerWidth="10" markerHeight="10" refX="0" refY="5" orient="auto" markerUnits="userSpaceOnUse"><path d="M 0 0 L 10 5 L 0 10"/></marker>
<marker fill="none" stroke="black" id="tip" markerWidth="10" markerHeight="10" refX="10" refY="5" orient="auto" markerUnits="userSpaceOnUse"><path d="M 0 0 L 10 5 L 0 10"/></marker>
<marker fill="none" stroke="black" id="back" markerWidth="10" markerHeight="10" refX="0" refY="5" orient="auto-start-reverse" markerUnits="userSpaceOnUse"><path d="M 0 0 L 10 5 L 0 10"/></marker>
<marker fill="none" stroke="black" id="turned" markerWidth="5" markerHeight="5" orient="90"><line x1="0" y1="0" x2="2" y2="0"/></marker>
<marker fill="none" stroke="black" id="fitted" markerWidth="20" markerHeight="10" refX="5" viewBox="0 0 10 10" markerUnits="userSpaceOnUse"><line x1="0" y1="0" x2="10" y2="10"/></marker>)~";
    const Case cases[] = {
        {"at each end of a line, along it", R"~(<line x1="10" y1="10" x2="50" y2="10" marker-start="url(#a)" marker-end="url(#a)"/>)~",
         flatLines({{10, -10, 50, -10}, {10, -5, 20, -10, 10, -15}, {50, -5, 60, -10, 50, -15}})},
        {"turned with a line going up, its tip at the end", R"~(<line x1="10" y1="50" x2="10" y2="10" marker-end="url(#tip)"/>)~",
         flatLines({{10, -50, 10, -10}, {5, -20, 10, -10, 15, -20}})},
        {"the start's turned back", R"~(<line x1="10" y1="10" x2="50" y2="10" marker-start="url(#back)"/>)~",
         flatLines({{10, -10, 50, -10}, {10, -15, 0, -10, 10, -5}})},
        {"at a middle vertex, at an angle, in stroke widths", R"~(<polyline points="0,0 10,0 10,10" stroke-width="2" marker-mid="url(#turned)"/>)~",
         flatLines({{0, 0, 10, 0, 10, -10}, {10, 0, 10, -4}})},
        {"a viewBox fitted into the marker's size", R"~(<line x1="40" y1="50" x2="50" y2="50" marker-end="url(#fitted)"/>)~",
         flatLines({{40, -50, 50, -50}, {45, -50, 55, -60}})},
        {"the marker property at every vertex", R"~(<polyline points="0,0 10,0 10,10" stroke-width="2" style="marker:url(#turned)"/>)~",
         flatLines({{0, 0, 10, 0, 10, -10}, {0, 0, 0, -4}, {10, 0, 10, -4}, {10, -10, 10, -14}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("drawing.svg", svgDocument(std::string(arrow) + c.body));
        Outcome run = grs("import drawing.svg --extent 0,0,100,-100 -o out.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        expectLines(pictureFile("out.grs").lines, c.expected, 1e-4f);
    }
}

// A pattern fill draws the pattern's tiles over the shape, each tile's
// content cut to the tile and to the shape.
TEST_F(Import, SvgPatternFillsDrawTheirTiles)
{
    // The first pattern's tiles are 10 by 10 in user space, four of them on a rect of 20 by 20,
    // and each gives its own piece: lines at y 5 and 15, both in two pieces that meet at x 10. The
    // second pattern is sized by the shape's box, half of 20, and starts at the box's corner (0,
    // 30); shifted by 5, its tiles meet at x 5 and 15, and the outer ones are cut by the shape.
    writeFile("drawing.svg", unpaintedSvg(R"~(<pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse"><line x1="0" y1="5" x2="10" y2="5" stroke="black"/></pattern>
<pattern id="q" width="0.5" height="0.5" patternTransform="translate(5 0)"><line x1="0" y1="5" x2="10" y2="5" stroke="black"/></pattern>
<rect x="0" y="0" width="20" height="20" fill="url(#p)"/><rect x="0" y="30" width="20" height="20" fill="url(#q)"/>)~"));
    Outcome run = grs("import drawing.svg --extent 0,0,100,-100 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // In the picture a shape's outline comes first and its tiles follow.
    expectLines(pictureFile("out.grs").lines,
                flatLines({{0, 0, 20, 0, 20, -20, 0, -20, 0, 0}, {0, -5, 10, -5}, {10, -5, 20, -5}, {0, -15, 10, -15},
                           {10, -15, 20, -15}, {0, -30, 20, -30, 20, -50, 0, -50, 0, -30}, {0, -35, 5, -35},
                           {5, -35, 15, -35}, {15, -35, 20, -35}, {0, -45, 5, -45}, {5, -45, 15, -45},
                           {15, -45, 20, -45}}),
                1e-4f);
}

// Where a later shape's opaque fill paints over an earlier outline, the part
// it covers is cut away, exactly at the fill's edges, as a browser shows it.
TEST_F(Import, SvgOutlinesUnderLaterOpaqueFillsAreCut)
{
    struct Case {
        const char* name;
        const char* body;
        const char* options;
        std::vector<Line> expected;
        const char* note;  // in what grs import says, or null for nothing said
    };
    // The line that the later shapes cover. It stands ahead of them in the drawing, since a fill
    // hides just what was drawn before it.
    const char* across = R"~(<line x1="0" y1="10" x2="100" y2="10" stroke="black"/>)~";
    // The stops of g are opaque and one stop of t has the opacity 0.5; h and th take their stops
    // from these two through href. They are defined ahead of the shapes that name them; one case
    // covers a gradient that comes after.
    const char* gradients = R"~(<linearGradient id="g"><stop offset="0" stop-color="red"/>
<stop offset="1" style="stop-color:blue;stop-opacity:1"/></linearGradient>
<linearGradient id="t"><stop offset="0" stop-color="red"/><stop offset="1" style="stop-color:blue; stop-opacity : 0.5"/></linearGradient>
<linearGradient id="h" xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="#g"/><linearGradient id="th" href="#t"/>)~";
    // The note counts outlines that lose something, not pieces: a line with two gaps is one
    // outline cut. Of two rects that share the edge at x 50, the earlier loses it; of two equal
    // rects the earlier goes entirely, which makes two outlines cut. The square marker at (50, 10)
    // reaches 10 units each way and covers y 0 to 20, so its own line ends at 20 and the line
    // across is cut from 40 to 60. Where the paint is not known to be opaque, nothing is cut.
    const Case cases[] = {
        {"half covered by a later opaque rect, cut at its edge",
         R"~(<rect x="50" y="0" width="100" height="50" fill="red"/>)~", "",
         flatLines({{0, -10, 50, -10}, {50, 0, 150, 0, 150, -50, 50, -50, 50, 0}}), "1 outline cut"},
        {"--keep-hidden keeps every outline whole", R"~(<rect x="50" y="0" width="100" height="50" fill="red"/>)~",
         "--keep-hidden", flatLines({{0, -10, 100, -10}, {50, 0, 150, 0, 150, -50, 50, -50, 50, 0}}), nullptr},
        {"fills below opacity 1 hide nothing: fill-opacity, opacity, a translucent stop, through href",
         R"~(<rect x="10" y="0" width="10" height="50" fill-opacity="0.5"/><rect x="30" y="0" width="10" height="50" opacity="0.99"/>
<rect x="50" y="0" width="10" height="50" fill="url(#t)"/><rect x="70" y="0" width="10" height="50" fill="url(#th)"/>)~",
         "", flatLines({{0, -10, 100, -10}, {10, 0, 20, 0, 20, -50, 10, -50, 10, 0}, {30, 0, 40, 0, 40, -50, 30, -50, 30, 0}, {50, 0, 60, 0, 60, -50, 50, -50, 50, 0}, {70, 0, 80, 0, 80, -50, 70, -50, 70, 0}}), nullptr},
        {"a group's opacity and fill-opacity pass down; a shape's own fill-opacity holds over its group's",
         R"~(<g opacity="0.5"><g><rect x="10" y="0" width="10" height="50"/></g></g>
<g style="fill-opacity:0.5"><rect x="30" y="0" width="10" height="50"/></g>
<g fill-opacity="0.5"><rect x="60" y="0" width="10" height="50" fill-opacity="1"/></g>)~",
         "", flatLines({{0, -10, 60, -10}, {70, -10, 100, -10}, {10, 0, 20, 0, 20, -50, 10, -50, 10, 0}, {30, 0, 40, 0, 40, -50, 30, -50, 30, 0}, {60, 0, 70, 0, 70, -50, 60, -50, 60, 0}}),
         "1 outline cut"},
        {"a gradient of opaque stops hides, its own or through href; a missing paint server hides nothing",
         R"~(<rect x="10" y="0" width="10" height="50" fill="url(#g)"/><rect x="30" y="0" width="10" height="50" style="fill:url(#h)"/>
<rect x="60" y="0" width="10" height="50" fill="url(#missing)"/>)~",
         "", flatLines({{0, -10, 10, -10}, {20, -10, 30, -10}, {40, -10, 100, -10}, {10, 0, 20, 0, 20, -50, 10, -50, 10, 0}, {30, 0, 40, 0, 40, -50, 30, -50, 30, 0}, {60, 0, 70, 0, 70, -50, 60, -50, 60, 0}}),
         "1 outline cut"},
        {"in a drawing read whole (it has a use) a gradient may come after the fill that names it",
         R"~(<rect id="r" x="10" y="0" width="10" height="50" fill="url(#later)"/><use href="#r" x="50"/>
<linearGradient id="later"><stop offset="0" stop-color="red"/></linearGradient>)~",
         "", flatLines({{0, -10, 10, -10}, {20, -10, 60, -10}, {70, -10, 100, -10}, {10, 0, 20, 0, 20, -50, 10, -50, 10, 0},
                        {60, 0, 70, 0, 70, -50, 60, -50, 60, 0}}),
         "1 outline cut"},
        {"a clipped fill hides only where it shows",
         R"~(<clipPath id="c"><rect x="50" y="0" width="20" height="100"/></clipPath>
<rect x="40" y="0" width="100" height="50" fill="red" clip-path="url(#c)"/>)~",
         "", flatLines({{0, -10, 50, -10}, {70, -10, 100, -10}, {50, 0, 70, 0}, {70, -50, 50, -50}, {70, 0, 70, -50}, {50, -50, 50, 0}}),
         "1 outline cut"},
        {"a line along a clipped fill's clip edge is cut there, where the fill draws that edge",
         R"~(<clipPath id="c"><rect x="0" y="10" width="200" height="100"/></clipPath>
<rect x="50" y="0" width="100" height="50" fill="red" clip-path="url(#c)"/>)~",
         "", flatLines({{0, -10, 50, -10}, {150, -10, 150, -50, 50, -50, 50, -10}, {50, -10, 150, -10}}), "1 outline cut"},
        {"a filtered fill hides nothing: the filter may soften or replace it",
         R"~(<filter id="f"><feGaussianBlur stdDeviation="5"/></filter>
<g filter="url(#f)"><rect x="50" y="0" width="100" height="50" fill="red"/></g>)~",
         "", flatLines({{0, -10, 100, -10}, {50, 0, 150, 0, 150, -50, 50, -50, 50, 0}}), nullptr},
        {"a fill a style sheet gives hides as any other",
         R"~(<style>.a { fill: blue }</style><rect class="a" x="50" y="0" width="100" height="50"/>)~",
         "", flatLines({{0, -10, 50, -10}, {50, 0, 150, 0, 150, -50, 50, -50, 50, 0}}), "1 outline cut"},
        {"no fill hides in a drawing with style rules import passes over, whose paint is not known",
         R"~(<style>g rect { fill: none }</style><rect x="50" y="0" width="100" height="50"/>)~",
         "", flatLines({{0, -10, 100, -10}, {50, 0, 150, 0, 150, -50, 50, -50, 50, 0}}), nullptr},
        {"nor in one with a sheet in another language",
         R"~(<style type="text/other">rect { fill: none }</style><rect x="50" y="0" width="100" height="50"/>)~",
         "", flatLines({{0, -10, 100, -10}, {50, 0, 150, 0, 150, -50, 50, -50, 50, 0}}), nullptr},
        {"a masked fill hides nothing: the mask's luminance may let the outline show",
         R"~(<mask id="m"><rect x="0" y="0" width="200" height="200" fill="white"/></mask>
<rect x="50" y="0" width="100" height="50" mask="url(#m)"/>)~",
         "", flatLines({{0, -10, 100, -10}, {50, 0, 150, 0, 150, -50, 50, -50, 50, 0}}), nullptr},
        {"an edge shared with a later fill is drawn once, by the later shape; a shape drawn twice once",
         R"~(<rect x="0" y="20" width="50" height="30" fill="red"/><rect x="50" y="20" width="50" height="30" fill="blue"/>
<rect x="0" y="60" width="10" height="10"/><rect x="0" y="60" width="10" height="10"/>)~",
         "", flatLines({{0, -10, 100, -10}, {50, -50, 0, -50, 0, -20, 50, -20}, {50, -20, 100, -20, 100, -50, 50, -50, 50, -20},
                        {0, -60, 10, -60, 10, -70, 0, -70, 0, -60}}),
         "2 outlines cut"},
        {"an evenodd hole in the later fill, or a ring turned back under nonzero, shows what lies in it",
         R"~(<path fill-rule="evenodd" d="M -10 0 H 30 V 50 H -10 Z M 10 0 H 20 V 50 H 10 Z"/>
<path d="M 60 0 H 110 V 50 H 60 Z M 70 5 V 45 H 80 V 5 Z"/>)~",
         "", flatLines({{10, -10, 20, -10}, {30, -10, 60, -10}, {70, -10, 80, -10},
                        {-10, 0, 30, 0, 30, -50, -10, -50, -10, 0}, {10, 0, 20, 0, 20, -50, 10, -50, 10, 0},
                        {60, 0, 110, 0, 110, -50, 60, -50, 60, 0}, {70, -5, 70, -45, 80, -45, 80, -5, 70, -5}}),
         "1 outline cut"},
        {"a shape's own fill does not hide its own outline", R"~(<path d="M 0 20 H 50 V 50 H 0 Z M 25 30 H 75 V 60 H 25 Z"/>)~",
         "", flatLines({{0, -10, 100, -10}, {0, -20, 50, -20, 50, -50, 0, -50, 0, -20}, {25, -30, 75, -30, 75, -60, 25, -60, 25, -30}}),
         nullptr},
        {"text under a later fill is hidden with its glyphs",
         R"~(<text x="10" y="40" font-family="DejaVu Sans" font-size="20">Hi</text><rect x="0" y="20" width="60" height="30" fill="red"/>)~",
         "", flatLines({{0, -10, 100, -10}, {0, -20, 60, -20, 60, -50, 0, -50, 0, -20}}), "1 outline cut"},
        {"a pattern's opaque content hides what lies under the shape, not the shape's own outline",
         R"~(<pattern id="p" width="50" height="50" patternUnits="userSpaceOnUse"><rect width="50" height="50" fill="green"/></pattern>
<rect x="50" y="0" width="100" height="50" fill="url(#p)"/>)~",
         "", flatLines({{0, -10, 50, -10}, {50, 0, 150, 0, 150, -50, 50, -50, 50, 0}, {100, -50, 50, -50, 50, 0, 100, 0}, {100, 0, 150, 0, 150, -50, 100, -50, 100, 0}}),
         "2 outlines cut"},
        {"a marker paints over its own line and what lies under it",
         R"~(<marker id="m" markerWidth="20" markerHeight="20" markerUnits="userSpaceOnUse" overflow="visible"><rect x="-10" y="-10" width="20" height="20"/></marker>
<line x1="50" y1="40" x2="50" y2="10" stroke="black" marker-end="url(#m)"/>)~",
         "", flatLines({{0, -10, 40, -10}, {60, -10, 100, -10}, {50, -40, 50, -20}, {40, 0, 60, 0, 60, -20, 40, -20, 40, 0}}),
         "2 outlines cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("drawing.svg", unpaintedSvg(std::string(gradients) + across + c.body));
        Outcome run = grs(std::string("import drawing.svg --extent 0,0,100,-100 -o out.grs ") + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        expectLines(pictureFile("out.grs").lines, c.expected, 1e-4f);
        if (c.note == nullptr)
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    }
}

// A fill of many vertices over many outlines cuts them as a small one does:
// exactly where they cross its edges, wholly where they lie inside.
TEST_F(Import, SvgOutlinesUnderALargeFillAreCutAtItsEdges)
{
    // A 400-gon of radius 40 around (50, 50), over 30 lines across it, one
    // inside it and one outside.
    const int sides = 400;
    // The corners are kept as doubles to compute the crossings from. The drawing gets them through
    // to_string, which writes six decimals; the tolerance of 1e-3 below more than covers that.
    std::vector<double> px, py;
    std::string points;
    for (int k = 0; k < sides; k++) {
        double angle = 2 * M_PI * k / sides;
        px.push_back(50 + 40 * std::cos(angle));
        py.push_back(50 + 40 * std::sin(angle));
        points += std::to_string(px.back()) + "," + std::to_string(py.back()) + " ";
    }
    std::string body;
    // These lines lie at y 15 to 87.5 in steps of 2.5, within the polygon's 10 to 90, so they all
    // enter and leave it.
    for (int i = 0; i < 30; i++)
        body += "<line x1=\"-10\" y1=\"" + std::to_string(15 + 2.5 * i) + "\" x2=\"110\" y2=\""
                + std::to_string(15 + 2.5 * i) + "\" stroke=\"black\"/>";
    // The first of these lies inside the polygon, from x 40 to 60, and must vanish; the second
    // lies outside it at y 95 and must come through whole.
    body += R"~(<line x1="40" y1="50" x2="60" y2="50" stroke="black"/><line x1="-10" y1="95" x2="110" y2="95" stroke="black"/>)~";
    writeFile("drawing.svg", unpaintedSvg(body + "<polygon points=\"" + points + "\"/>"));
    Outcome run = grs("import drawing.svg --extent 0,0,100,-100 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    // The 30 lines cut in two and the one that is hidden altogether.
    EXPECT_NE(run.err.find("31 outlines cut"), std::string::npos) << run.err;
    std::vector<Line> lines = pictureFile("out.grs").lines;
    // Two pieces of each crossing line, the line outside and the polygon itself.
    ASSERT_EQ(lines.size(), 30u * 2 + 2);
    for (int i = 0; i < 30; i++) {
        SCOPED_TRACE(i);
        // Where the line crosses the polygon's edges, left and right.
        double y = 15 + 2.5 * i, left = 1e9, right = -1e9;
        for (int k = 0; k < sides; k++) {
            double ax = px[k], ay = py[k], bx = px[(k + 1) % sides], by = py[(k + 1) % sides];
            // Edges wholly above or below y are passed over. A product of 0 means that a corner
            // lies on y, which counts as a crossing: for i = 14, y is 50 and the line runs through
            // the corner at (90, 50). Horizontal edges are left out because they would divide by
            // zero.
            if ((ay - y) * (by - y) > 0 || ay == by)
                continue;
            double x = ax + (y - ay) * (bx - ax) / (by - ay);
            // The polygon is convex, so a line crosses its outline at two places, and the least
            // and the greatest x are where the line goes in and comes out.
            left = std::min(left, x);
            right = std::max(right, x);
        }
        // The pieces of line i stand side by side in the picture, left before right, both running
        // in the line's own direction.
        expectLines({lines[2 * i], lines[2 * i + 1]},
                    {{{-10, float(-y)}, {float(left), float(-y)}}, {{float(right), float(-y)}, {110, float(-y)}}},
                    1e-3f);
    }
    expectLines({lines[60]}, flatLines({{-10, -95, 110, -95}}), 0);
    // One corner for each side and the first again to close it: 401.
    EXPECT_EQ(lines[61].size(), std::size_t(sides + 1));
}

// An arc's negative radii are taken as their absolute values, however the
// numbers are written.
TEST_F(Import, SvgArcsTakeTheAbsoluteValuesOfTheirRadii)
{
    const char* positive = R"~(<path fill="none" stroke="black" d="M 10 50 A 20 10 30 0 1 50 50 a 5 5 0 1 0 10 0"/>)~";
    writeFile("drawing.svg", unpaintedSvg(positive));
    ASSERT_EQ(grs("import drawing.svg --extent 0,0,100,-100 -o positive.grs").status, 0);
    std::vector<Line> expected = pictureFile("positive.grs").lines;
    ASSERT_EQ(expected.size(), 1u);
    // More than 10 vertices make sure that the reference is curved and not reduced to a few
    // chords.
    ASSERT_GT(expected[0].size(), 10u);
    // The flags of an arc are one character long, so they need no separator: in 1010 0 the flags
    // are 1 and 0 and the end point is (10, 0), and 01 is a 0 and a 1. The minus sign of a radius
    // separates it from the number before, as in A-20-10.
    const char* negatives[] = {
        R"~(<path fill="none" stroke="black" d="M 10 50 A -20 -10 30 0 1 50 50 a -5 -5 0 1 0 10 0"/>)~",
        R"~(<path fill="none" stroke="black" d="M10,50A-20-10,30,0,1,50,50a-5,5 0 1010 0"/>)~",
        R"~(<path fill="none" stroke="black" d="M10 50A20-10 30 01 50 50a-5-5 0 1 0 10 0"/>)~",
    };
    for (const char* body : negatives) {
        SCOPED_TRACE(body);
        writeFile("drawing.svg", unpaintedSvg(body));
        Outcome run = grs("import drawing.svg --extent 0,0,100,-100 -o out.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        expectLines(pictureFile("out.grs").lines, expected, 0);
    }
}

// Uses nest 64 deep at most: a chain of 70, each level a line and a use of
// the next, draws the first 64 levels and says that the rest is left out.
TEST_F(Import, SvgUsesNestSixtyFourDeep)
{
    // g70 holds a line at x 70 and a use of g69, and so on down to the empty g0. The use at the
    // end of the drawing is the first level.
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" fill=\"none\" stroke=\"black\"><defs><g id=\"g0\"/>";
    for (int i = 1; i <= 70; i++)
        text += "<g id=\"g" + std::to_string(i) + "\"><line x1=\"" + std::to_string(i) + "\" y1=\"0\" x2=\""
                + std::to_string(i) + "\" y2=\"1\"/><use href=\"#g" + std::to_string(i - 1) + "\"/></g>";
    writeFile("deep.svg", text + "</defs><use href=\"#g70\"/></svg>");
    Outcome run = grs("import deep.svg --extent 0,0,100,-100 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture = pictureFile("out.grs");
    // Level 1 draws the line at x 70 and level 64 the one at 70 - 63 = 7. The use inside g7 would
    // be level 65 and is the one left out.
    ASSERT_EQ(picture.lines.size(), 64u);
    EXPECT_EQ(picture.lines.front().front().x, 70);
    EXPECT_EQ(picture.lines.back().front().x, 7);
    EXPECT_NE(run.err.find("1 use element left out; uses nest more than 64 deep"), std::string::npos) << run.err;
}

// A gzip-compressed SVG is known by its content, whatever its name.
TEST_F(Import, CompressedSvgIsKnownByItsContent)
{
    writeFile("drawing.svg", svgDocument(R"~(<line x1="0" y1="0" x2="1" y2="1"/>)~"));
    // The new name ends in neither svg nor svgz, so it gives nothing away about the format.
    ASSERT_EQ(std::system("gzip -c drawing.svg > drawing.blob"), 0);
    Outcome run = grs("import drawing.blob --extent 0,0,100,-100 -o out.grs");
    ASSERT_EQ(run.status, 0) << run.err;
    expectLines(pictureFile("out.grs").lines, flatLines({{0, 0, 1, -1}}), 1e-5f);
}

std::string laughs(const char* use)
{
    // a10 expands to ten times a9, and so on down to the 17 characters of a0: 10^10 copies, about
    // 170 GB, from a document of about a kilobyte. The use parameter is the markup that refers to
    // it, in text or in an attribute. The line makes the drawing importable otherwise, so that a
    // failure comes from the entities.
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY a0 \"laugh laugh laugh\">\n";
    for (int i = 1; i <= 10; i++) {
        text += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; k++)
            text += "&a" + std::to_string(i - 1) + ";";
        text += "\">\n";
    }
    return text + "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" fill=\"none\" stroke=\"black\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>"
           + use + "</svg>\n";
}

// Nine levels of ten uses each: a billion lines from a few kilobytes.
std::string useBomb()
{
    // The uses nest ten deep here, well within the 64 that are allowed, so it has to be the number
    // of uses that stops the import.
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" fill=\"none\" stroke=\"black\"><defs><path id=\"u0\" d=\"M 0 0 L 1 1\"/>";
    for (int i = 1; i <= 9; i++) {
        text += "<g id=\"u" + std::to_string(i) + "\">";
        for (int k = 0; k < 10; k++)
            text += "<use href=\"#u" + std::to_string(i - 1) + "\" x=\"" + std::to_string(k) + "\"/>";
        text += "</g>";
    }
    return text + "</defs><use href=\"#u9\"/></svg>";
}

TEST_F(Import, BadSvgSourcesFailCleanly)
{
    // A secret beside the file, named by an external entity: never read.
    writeFile("secret.txt", "the secret\n");
    // A null text marks a document that is built in the loop below. An external entity in an
    // attribute value breaks XML's own rules, so the file is refused, unlike one in text, which is
    // left out with a note. Path data has to begin with a move, so L 1 1 Q fails at its first
    // command and draws nothing, and a drawing without a single line is an error.
    const BadSource cases[] = {
        {"broken xml", "broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" fill=\"none\" stroke=\"black\"><path d=\"M 0 0 L 1 1\">", "broken.svg"},
        {"empty svg file", "empty.svg", "", "empty.svg"},
        {"nothing drawable", "blank.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" fill=\"none\" stroke=\"black\"><text><textPath href=\"#g\">hi</textPath></text><g id=\"g\"/></svg>",
         "blank.svg"},
        {"not svg in an svg file", "html.svg", "<html><body>hello</body></html>", "html.svg"},
        {"external entity in an attribute", "external.svg",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY secret SYSTEM \"secret.txt\">]>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" fill=\"none\" stroke=\"black\"><path d=\"&secret;\"/></svg>", "external.svg"},
        {"root in another namespace", "other.svg",
         "<svg xmlns=\"http://example.org/not-svg\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/></svg>",
         "other.svg"},
        {"uses past the bound", "bomb.svg", nullptr, "bomb.svg"},
        {"an entity repeated past libxml2's bound", "quadratic.svg", nullptr, "quadratic.svg"},
        {"entities without bound in text", "laughs.svg", nullptr, "laughs.svg"},
        {"entities without bound in an attribute", "laughs2.svg", nullptr, "laughs2.svg"},
        {"path data that draws nothing", "badpath.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" fill=\"none\" stroke=\"black\"><path d=\"L 1 1 Q\"/></svg>",
         "badpath.svg"},
    };
    const std::string old = "old picture\n*\n0 1 1 0\n0\n";
    for (const BadSource& c : cases) {
        SCOPED_TRACE(c.name);
        // The names are compared as std::string, since == on the char pointers would compare
        // addresses. quadratic.svg repeats an entity of 50000 characters 50000 times: 2.5 GB from
        // about 200 KB, without nesting.
        if (std::string(c.file) == "laughs.svg")
            writeFile(c.file, laughs("<desc>&a10;</desc>"));
        else if (std::string(c.file) == "laughs2.svg")
            writeFile(c.file, laughs("<g class=\"&a10;\"/>"));
        else if (std::string(c.file) == "bomb.svg")
            writeFile(c.file, useBomb());
        else if (std::string(c.file) == "quadratic.svg")
            writeFile(c.file, "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY a \"" + std::string(50000, 'x')
                                  + "\">]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" fill=\"none\" stroke=\"black\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/><desc>"
                                  + [] { std::string refs; for (int i = 0; i < 50000; i++) refs += "&a;"; return refs; }()
                                  + "</desc></svg>\n");
        else
            writeFile(c.file, c.text);
        // Written anew for each case, so that no case is judged by what an earlier one left.
        writeFile("out.grs", old);
        Outcome run = grs(std::string("import ") + c.argument + " -o out.grs");
        EXPECT_EQ(run.status, 1) << run.err;
        // The message has to begin with the program and the file; rfind from position 0 matches
        // just there.
        EXPECT_EQ(run.err.rfind("grs import: " + std::string(c.argument) + ": ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find("the secret"), std::string::npos) << run.err;
        EXPECT_EQ(readWhole("out.grs"), old);
    }
}

}  // namespace
