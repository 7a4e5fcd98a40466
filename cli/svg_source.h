// SVG drawings read through SVG++ on libxml2: the outlines of the shapes
// and paths, in the picture's orientation (y up), flattened on demand.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/convert.h"

// One step of an outline in its element's own user space. Arcs keep their
// SVG form (radii, rotation in degrees, flags, end point), so that they are
// flattened against the tolerance where they end up.
struct SvgCommand {
    enum Kind { moveTo, lineTo, cubicTo, arcTo, close } kind;
    double v[7];
};

struct SvgElement {
    double matrix[6];   // a b c d e f: user space to the picture's, y flipped
    std::vector<SvgCommand> commands;
};

struct SvgDrawing {
    std::vector<SvgElement> elements;
    std::vector<std::string> notes;  // what was skipped
};

// Parses an SVG document from memory. Never reads another file or the
// network: external entities and DTDs are not loaded and entities are not
// substituted. False with a message when the text is not SVG that parses.
bool readSvg(const char* data, std::size_t size, SvgDrawing* drawing, std::string* error);

// Whether the first start tag of the text is an svg element.
bool svgRootInText(const std::string& start);

// The box of every end and control point, in the picture's orientation.
Box svgBounds(const SvgDrawing& drawing);

// Every element's outline as polylines, each curve within tolerance of its
// chords, one Polylines per element.
void flattenSvg(const SvgDrawing& drawing, double tolerance, std::vector<Polylines>* elements);
