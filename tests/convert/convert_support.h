// What the tests of grs import and grs export share: grs run as the user
// runs it in the scratch folder, and pictures read back with the viewer's
// reader and checked for what grs import promises of every picture.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grs/pick.h"
#include "grs/reader.h"
#include "support/scratch.h"

// Runs grs with the arguments (shell words) in the scratch folder.
Outcome grs(const std::string& arguments);

using Line = std::vector<GrsPoint>;

struct Picture {
    std::vector<std::string> header;  // the comment lines
    GrsExtent extent;
    std::vector<Line> lines;
    bool wellFormed;
    std::string problem;
};

// Reads a picture and checks what grs import promises of every picture:
// short header lines, counts that match, at most 1000 points a polyline,
// every number in its shortest form, nothing after the last polyline.
Picture readPicture(const std::string& text);

// The picture in the file, which grs check finds no error in; strict, no
// warning either (a picture fitted into the default extent has none: every
// vertex inside and pickable).
Picture pictureFile(const std::string& name, bool strict = false);

// Polylines from their coordinates, x and y after each other.
std::vector<Line> flatLines(std::initializer_list<std::initializer_list<float>> lines);

void expectLines(const std::vector<Line>& actual, const std::vector<Line>& expected, float tolerance);

// Is there a pixel of the 500 × 500 start window's main view that picks the
// vertex?
bool pickableAtStart(const GrsExtent& extent, GrsPoint vertex);

// A source that grs import must refuse, as a row of a table.
struct BadSource {
    const char* name;
    const char* file;       // written with text unless null
    const char* text;
    const char* argument;   // the SOURCE argument
};

class Import : public ScratchTest {};
class Export : public ScratchTest {};
