// The map lines of a picture's header: which coordinate system a map that
// grs import made was in before it was placed in the picture, and the
// placement, so that grs export can give the map back its own coordinates.
// They are comment lines like any other: the viewer and every reader that
// does not know them pass over them.
#pragma once

#include <string>
#include <vector>

// What a picture's map lines say. x' = a x + b and y' = c y + d take the
// map's coordinates to the picture's.
struct MapLines {
    bool present = false;  // some line begins as a map line does
    bool damaged = false;  // and they do not say one map: see problem
    std::string problem;   // "line 3: ...", when damaged
    std::string srs;       // as GDAL takes it; empty when the map named none
    bool placed = false;
    double a = 1, b = 0, c = 1, d = 0;
};

// The map lines for a map in srs (empty: none, or one that fits no header
// line, which then goes unsaid) placed by x' = a x + b, y' = c y + d; each
// line holds at most the 79 characters of a header line.
std::vector<std::string> mapLinesFor(const std::string& srs, double a, double b, double c, double d);

// Whether an SRS text fits a map line.
bool srsFitsMapLine(const std::string& srs);

// The comment lines of the named picture, up to the header end line, as a
// header line holds them; none for "-" (standard input is read once, by the
// picture's reading) or a file that does not open.
std::vector<std::string> pictureHeader(const char* name);

// The map lines among the comment lines.
MapLines readMapLines(const std::vector<std::string>& header);

// The map in words, for grs info and the notes: "EPSG:32119, x' = ... ".
std::string mapLinesText(const MapLines& map);
