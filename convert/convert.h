// What grs import and grs export share: the polylines of a drawing on their
// way to or from a GRS picture, where they are placed, and how a picture is
// written so that a viewer re-reading it never sees half a file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "command/whole_file.h"
#include "grs/layout.h"

struct Placement;

// grs import and grs export, which grs-convert runs for grs. Each takes the
// arguments that follow its verb (argv[0] is the verb) and returns the exit
// status.
int importCommand(int argc, char** argv);
int exportCommand(int argc, char** argv);

// Polylines in one coordinate space: the vertices of all of them one after
// another, and where each ends.
struct Polylines {
    std::vector<double> x, y;
    std::vector<std::size_t> ends;  // one past the last vertex of each polyline
};

void addPolyline(Polylines* lines, const double* x, const double* y, std::size_t count);

// Drops every vertex that is not a finite number, or, with a placement,
// whose place in the picture is not a finite float; a polyline is split
// where one went, and pieces of fewer than two vertices go too. Returns
// how many vertices were dropped.
std::size_t keepFinite(Polylines* lines, const Placement* placement);

struct Box {
    double minX, minY, maxX, maxY;
    bool empty;
};

Box emptyBox();
void growBox(Box* box, double x, double y);

// The four numbers of a GRS extent, in file order.
struct Extent {
    double left, top, right, bottom;
};

// Where drawings are fitted by default: the bundled pictures' extent, 3 : 4
// like the viewer's main view.
constexpr Extent defaultFitExtent = {1, 9, 7, 1};

// Maps source coordinates to picture coordinates about two centres,
// p' = centre + scale * (p - source centre), so that neither a source far
// from the origin nor one spanning most of the doubles loses its shape.
struct Placement {
    double scale;
    double sourceX, sourceY;
    double centreX, centreY;
};

// Where a source vertex lands in the picture.
double placedX(const Placement& placement, double x);
double placedY(const Placement& placement, double y);

// Fits a box of source coordinates, aspect kept and centred, into the
// extent less one pixel of the start window's main view on every side, so
// that every vertex lies where some pixel of that window picks it.
Placement fitPlacement(const Box& source, const Extent& extent);

// The picture text: the comment lines (each cut to the most a header line
// holds, none taken for the header's end), the extent, and the polylines
// with the fewest digits that read back to the same float. A polyline of
// more than 1000 points is split into pieces that share their end vertices.
std::string grsText(const std::vector<std::string>& comments, const Extent& extent,
                    const Polylines& lines, const Placement& placement);

// The same text handed to put in pieces of some 64 KB, for a picture
// written straight to its file; false as soon as put fails.
bool grsWrite(const std::vector<std::string>& comments, const Extent& extent, const Polylines& lines,
              const Placement& placement, bool (*put)(void* sink, const char* bytes, std::size_t count),
              void* sink);

// Appends the fewest digits that read back to the same float. The pictures'
// vertices are floats, so a double handed in is rounded to one first.
void appendShortestFloat(std::string* out, float value);

// The double nearest to the float's fewest digits (6.984, not the float's
// exact 6.98399972915649414...), so that a writer of doubles gives the
// same digits the picture has; it reads back to the same float.
double shortestDouble(float value);

// The points grsText writes for a polyline of count points, splits included.
std::size_t writtenPoints(std::size_t count);

// Shows a count on standard error once an operation has run for a second,
// if standard error is a terminal; silent otherwise.
struct Progress {
    double start;
    double lastShown;
    bool terminal;
    bool shown;
};

void startProgress(Progress* progress);
void showProgress(Progress* progress, const char* what, long long count);
void endProgress(Progress* progress);
