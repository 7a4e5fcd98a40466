#include "cli/svg_source.h"

bool readSvg(const char*, std::size_t, SvgDrawing*, std::string* error)
{
    *error = "SVG reading is not built yet";
    return false;
}

bool svgRootInText(const std::string&)
{
    return false;
}

Box svgBounds(const SvgDrawing&)
{
    return emptyBox();
}

void flattenSvg(const SvgDrawing&, double, std::vector<Polylines>*)
{
}
