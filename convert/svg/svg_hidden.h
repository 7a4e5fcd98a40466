// An SVG drawing's outlines as a browser shows them: each element's outline
// cut to its clips, and the parts that later opaque fills paint over cut
// away.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include <libxml/tree.h>

#include "convert/svg/svg_source.h"

struct SvgVisible;

// Starts handing out the drawing's elements at one flattening tolerance;
// keepHidden keeps each outline whole where later fills cover it.
std::shared_ptr<SvgVisible> startVisibleSvg(const SvgDrawing& drawing, double tolerance, bool keepHidden);

// The next element's outline, in the drawing's order, added to lines; false
// after the last. Outlines that a later fill may still cover are held until
// the last such fill has been met.
bool nextVisibleSvgElement(SvgVisible* visible, Polylines* lines);

// Once every element is out, a note of how many outlines lost a part to
// later fills; empty when none did.
std::string svgOutlinesCutNote(const SvgVisible& visible);

// A gradient as far as hiding goes: what its own stops say, and the
// gradient its href names, whose stops it takes when it has none.
struct SvgGradient {
    enum Stops { none, opaque, translucent } stops;
    std::string href;  // the id after '#', or empty
};

// The gradient element's stops and href; false when it is no gradient.
bool svgGradientOf(const xmlNode* node, SvgGradient* gradient);

// Whether the gradient of the id paints wholly: it has stops, its own or
// those of the gradients it refers to, each of stop-opacity 1.
bool svgOpaqueGradient(const std::unordered_map<std::string, SvgGradient>& gradients, const std::string& id);
