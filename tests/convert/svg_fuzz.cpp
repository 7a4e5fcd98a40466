// Fuzz target of the SVG reading: parsing, the shapes, path data and
// transforms, and the flattening at the tolerance an import into the
// default extent would use, whole and with what later fills cover cut
// away. Any crash, leak or sanitizer finding aborts.
#include <cstdint>
#include <vector>

#include "convert/convert.h"
#include "convert/svg/svg_hidden.h"
#include "convert/svg/svg_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SvgDrawing drawing;
    std::string error;
    // A smaller bound on what uses expand to keeps each run quick.
    if (!readSvg(reinterpret_cast<const char*>(data), size, "fuzz.svg", &drawing, &error, 100000))
        return 0;
    Box box = svgBounds(drawing);
    if (box.empty)
        return 0;
    Placement placement = fitPlacement(box, defaultFitExtent);
    // A quarter of a main-view pixel of the default extent, as import takes it.
    double pixel = (defaultFitExtent.right - defaultFitExtent.left) / grsStartViewWidth;
    double tolerance = placement.scale > 0 ? pixel / 4 / placement.scale : 1;
    std::vector<Polylines> elements;
    flattenSvg(drawing, tolerance, &elements);
    // And as import hands them out, cut where later opaque fills cover them.
    std::shared_ptr<SvgVisible> visible = startVisibleSvg(drawing, tolerance, false);
    Polylines lines;
    while (nextVisibleSvgElement(visible.get(), &lines))
        ;
    svgOutlinesCutNote(*visible);
    return 0;
}
