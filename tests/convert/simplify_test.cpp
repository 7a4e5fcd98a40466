// Simplifying keeps a drawing's topology, for an SVG as for a map: however
// large the tolerance, a closed outline stays a ring of at least three
// sides, and a line keeps its two ends.
#include <string>

#include <gtest/gtest.h>

#include "convert_support.h"

TEST_F(Import, SimplifyingKeepsRingsAndEnds)
{
    writeFile("a.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100' stroke='black' fill='none'>"
                       "<path d='M10 10 L50 11 L90 10 L90 90 L50 89 L10 90 Z'/>"
                       "<path d='M10 95 L50 96 L90 95'/></svg>");
    writeFile("a.geojson", R"({"type": "GeometryCollection", "geometries": [)"
                           R"({"type": "Polygon", "coordinates": [[[10, 10], [50, 11], [90, 10], [90, 90],)"
                           R"( [50, 89], [10, 90], [10, 10]]]}, {"type": "LineString",)"
                           R"( "coordinates": [[10, 95], [50, 96], [90, 95]]}]})");
    for (const char* source : {"a.svg", "a.geojson"}) {
        SCOPED_TRACE(source);
        Outcome run = grs(std::string("import ") + source + " -o out.grs --simplify 100");
        ASSERT_EQ(run.status, 0) << run.err;
        Picture picture = pictureFile("out.grs");
        ASSERT_EQ(picture.lines.size(), 2u);
        const Line& ring = picture.lines[0];
        ASSERT_GE(ring.size(), 4u);
        EXPECT_EQ(ring.front().x, ring.back().x);
        EXPECT_EQ(ring.front().y, ring.back().y);
        EXPECT_EQ(picture.lines[1].size(), 2u);
    }
}
