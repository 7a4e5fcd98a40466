// SVG drawings read through SVG++ on libxml2: the outlines of the shapes
// and paths that a browser would draw, in the picture's orientation (y up),
// flattened on demand.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/convert.h"

// An affine map of the plane: x' = a x + c y + e, y' = b x + d y + f.
struct SvgMatrix {
    double a, b, c, d, e, f;
};

constexpr SvgMatrix svgIdentity = {1, 0, 0, 1, 0, 0};

// The map that applies n first, then m.
SvgMatrix svgTimes(const SvgMatrix& m, const SvgMatrix& n);
void svgApply(const SvgMatrix& m, double x, double y, double* outX, double* outY);

// One step of an outline in its element's own user space. Arcs keep their
// SVG form (radii, rotation in degrees, flags, end point), so that they are
// flattened against the tolerance where they end up.
struct SvgCommand {
    enum Kind { moveTo, lineTo, cubicTo, arcTo, close } kind;
    double v[7];
};

// How many numbers a step of each kind holds.
constexpr unsigned char svgCommandValues[] = {2, 2, 6, 7, 0};

// An element's outline: its steps from command on, their numbers from value
// on, each element's running up to where the next one's begin.
struct SvgElement {
    std::size_t matrix;   // in SvgDrawing::matrices
    std::size_t command;  // in SvgDrawing::kinds
    std::size_t value;    // in SvgDrawing::values
    bool filled;          // its fill paints: each open subpath closes as its fill does
    // Its fill paints over what lies under it wholly (a colour or a gradient
    // of opaque stops, at opacity 1, no mask), by its fill rule.
    bool hides;
    bool evenOdd;         // its fill-rule is evenodd
    // Drawn as part of the fill of the element before its run of them (a
    // pattern's tile content): it paints under that element's outline.
    bool inFill;
    std::size_t clip;     // in SvgDrawing::clips, plus one; 0 where nothing clips it
};

// A shape of a clip region: its outline's steps in SvgDrawing::clipKinds
// and clipValues, from command and value on up to end.
struct SvgClipShape {
    SvgMatrix matrix;  // its user space to the picture's
    std::size_t command, end, value;
    bool evenOdd;      // its clip-rule (or a mask's fill-rule) is evenodd
};

// A region that clips: the union of what its shapes cover, cut to each of
// the regions it lies within (the clips of the groups and viewports around
// it, a clip path's own clip path).
struct SvgClip {
    std::vector<SvgClipShape> shapes;
    std::vector<std::size_t> within;  // in SvgDrawing::clips
};

// Every element's outline in one run of steps and one of numbers, so that a
// drawing of a million lines holds a few dozen bytes for each.
struct SvgDrawing {
    std::vector<SvgElement> elements;
    std::vector<unsigned char> kinds;   // SvgCommand::Kind of each step
    std::vector<double> values;         // the steps' numbers, one after another
    // a b c d e f: user space to the picture's, y flipped; elements in a
    // row with the same matrix share it.
    std::vector<SvgMatrix> matrices;
    std::vector<SvgClip> clips;
    std::vector<unsigned char> clipKinds;  // the clip shapes' steps, as kinds and values
    std::vector<double> clipValues;
    std::vector<std::string> notes;  // what was left out, and why
    bool emptyViewport = false;      // the outermost svg's viewBox or size is empty
    // It holds style rules the reading passes over (selectors other than
    // type, class and id; at-rules; sheets in another language): the paint
    // they give may not be the paint read.
    bool styleSheet = false;
};

// The steps of element i of a drawing, one after another.
struct SvgSteps {
    const unsigned char* kinds;
    const double* values;
    std::size_t command, end, value;
};
SvgSteps svgSteps(const SvgDrawing& drawing, std::size_t i);
// The next step into command; false after the last.
bool nextSvgStep(SvgSteps* steps, SvgCommand* command);

// The most outline steps and elements a drawing may expand to through its
// uses: nested uses can ask for billions from a few bytes.
constexpr std::size_t svgExpansionBound = 10000000;

// Parses an SVG document from memory; name is what notes and errors call
// it. Internal entities are expanded (within libxml2's limits); external
// entities and DTDs are never read, nor anything from the network. False
// with a message when the text is not SVG that parses, or when its uses
// expand past bound.
bool readSvg(const char* data, std::size_t size, const std::string& name, SvgDrawing* drawing,
             std::string* error, std::size_t bound = svgExpansionBound);

// The same for a file, which may be gzip-compressed (.svgz).
bool readSvgFile(const std::string& name, SvgDrawing* drawing, std::string* error);

// The first bytes of a file, uncompressed when it is gzip-compressed; empty
// when it cannot be read.
std::string svgFileStart(const std::string& name, std::size_t size);

// Whether the first start tag of the text is an svg element.
bool svgRootInText(const std::string& start);

// The box of every end and control point, in the picture's orientation.
Box svgBounds(const SvgDrawing& drawing);

// Every element's outline as polylines, each curve within tolerance of its
// chords, one Polylines per element.
void flattenSvg(const SvgDrawing& drawing, double tolerance, std::vector<Polylines>* elements);

// Element i's outline added to lines, as flattenSvg makes it, unclipped.
void flattenSvgElement(const SvgDrawing& drawing, std::size_t i, double tolerance, Polylines* lines);

// Steps mapped by a matrix into lines, curves within tolerance of their
// chords; filled closes each open subpath as a fill does.
void flattenSvgSteps(const SvgMatrix& matrix, SvgSteps steps, bool filled, double tolerance,
                     Polylines* lines);

// The flattening of a drawing's elements at one tolerance, with the clip
// regions they lie in, each made once as it is first needed.
struct SvgRegions;
struct SvgFlattening {
    const SvgDrawing* drawing;
    double tolerance;
    std::shared_ptr<SvgRegions> regions;
};
SvgFlattening startSvgFlattening(const SvgDrawing& drawing, double tolerance);

// Element i's outline added to lines, cut to the regions that clip it:
// what lies outside is dropped, each line cut where it leaves.
void flattenClippedSvgElement(SvgFlattening* flattening, std::size_t i, Polylines* lines);

// The same from element i's whole outline (flattenSvgElement's), already
// flattened: for those that need the outline before its clip too.
void clipSvgElement(SvgFlattening* flattening, std::size_t i, const Polylines& whole, Polylines* lines);

// Separates numbers that only their sign or a second decimal point part
// ("0-1" is 0 and -1, "1.5.5" is 1.5 and .5), as SVG's grammar reads a
// number list; false when nothing needed it.
bool svgSplitNumbers(std::string* text);

// Drops the sign of every negative arc radius in path data, in place,
// since SVG draws an arc with the radii's absolute values; false when none
// was negative.
bool svgArcRadiiMadePositive(std::string* data);

// CSS's font shorthand, which SVG++ does not read, as the properties it
// sets: ("font-style", "italic"), ("font-weight", "bold"), ("font-size",
// "14px"), ("font-family", "'DejaVu Sans', sans-serif"), those it leaves
// out at their initial values. False (and nothing) when the value is not
// a font of a size and a family.
bool svgFontLonghands(const std::string& value, std::vector<std::pair<std::string, std::string>>* longhands);

// The same in a style attribute's declarations, each font shorthand
// rewritten in its place as its properties, so that a declaration after
// it still overrides them; false when the style holds none.
bool svgExpandFontShorthands(std::string* style);

// A font as text asks for it: its font-family list as written, its weight
// (100 to 900) and whether it is italic or oblique.
struct SvgFontRequest {
    std::string families;
    int weight;
    bool italic;
};

// One glyph of shaped text: the byte of the text its cluster begins at,
// its advance and offset and its outline, in ems, y down, from its origin.
struct SvgGlyph {
    std::size_t cluster;
    double advance, offsetX, offsetY;
    const std::vector<SvgCommand>* outline;  // held by the fonts
};

// Where the font a request matches draws the lines of text-decoration,
// in ems below the baseline (y down): the top of each and its thickness.
struct SvgFontLines {
    double underline, underlineThickness;
    double lineThrough, lineThroughThickness;
    double overline;  // as thick as the underline
};

// The fonts a reading has opened and the outlines it has taken of them.
struct SvgFonts;
std::shared_ptr<SvgFonts> startSvgFonts();

// Shapes UTF-8 text in the font the request matches, or where none of its
// families is installed in DejaVu Sans, whose families then go to
// unmatched. False when no font can be had at all.
bool shapeSvgText(SvgFonts* fonts, const SvgFontRequest& request, const std::string& text,
                  std::vector<SvgGlyph>* glyphs, std::string* unmatched);

// The decoration lines of the font shapeSvgText shapes the request in;
// false when no font can be had.
bool svgFontLines(SvgFonts* fonts, const SvgFontRequest& request, SvgFontLines* lines);
