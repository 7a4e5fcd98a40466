// What the viewer makes of a picture file: one reading with the viewer's own
// reader, in the viewer's order, that says where the drawing stops, what gets
// drawn, and what gets drawn but probably not as the author meant, each at
// its line and column. The grs command reports it; nothing here prints.
#pragma once

#include <cstdint>

#include "grs/pick.h"
#include "grs/reader.h"

// Warnings of one kind shown in a file before the rest are only counted.
constexpr std::uint64_t grsWarningsShown = 20;

enum GrsSeverity { grsError, grsWarning, grsNote };

struct GrsDiagnostic {
    GrsSeverity severity;
    const char* code;      // stable name of the kind: "missing-number", "unpickable", ...
    std::uint64_t line;    // from 1
    std::uint64_t column;  // from 1, in bytes
    char message[384];
};

// The figures of one reading, as far as the viewer reads.
struct GrsExamination {
    std::uint64_t headerLines;      // the header end line included
    std::uint64_t longestHeaderLine; // bytes before its line end
    bool headerEnded;
    bool extentRead;
    GrsExtent extent;
    bool countRead;
    int polylineCount;              // as the file gives it
    std::uint64_t polylines;        // polylines the viewer begins to draw
    std::uint64_t points;           // vertices it draws
    std::uint64_t largestPoints;   // points of the largest polyline
    std::uint64_t largestPolyline; // its number, from 1; 0 when there is none
    GrsExtent bounds;               // of the vertices; left > right when there is none
    std::uint64_t pickable;         // vertices some pixel of the start window picks
    std::uint64_t bytes;            // bytes read
    std::uint64_t errors, warnings, notes; // warnings counts those past the cap too
};

// Receives each diagnostic as it is found, in file order, at most one error,
// and after it nothing but the closing notes.
typedef void GrsReport(const GrsDiagnostic* diagnostic, void* context);

// Receives the polylines as the viewer draws them: each vertex once both its
// numbers are read, and the end of every polyline begun, one cut short by a
// failed read included.
struct GrsDrawing {
    void (*vertex)(GrsPoint vertex, void* context);
    void (*polylineEnd)(void* context);
    void* context;
};

// Reads the picture to where the viewer stops reading (the end of the last
// polyline, or the first read that fails), then looks past it only for
// anything but white space. The drawing, when not null, is handed the
// polylines read.
void grsExamine(GrsReader* reader, GrsReport* report, void* context, GrsExamination* result,
                const GrsDrawing* drawing);

