// grs export's SVG writer.
#pragma once

#include <string>

#include "convert/convert.h"
#include "grs/pick.h"

// The picture's polylines as an SVG document with y pointing down, drawn at
// the size of the viewer's main view in the start window.
std::string svgText(const GrsExtent& picture, const Polylines& lines);
