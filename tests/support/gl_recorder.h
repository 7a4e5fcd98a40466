// A recording stand-in for the GL, GLU and GLUT calls the drawing code makes.
// Tests link it in place of the real libraries; a call it lacks fails the link.
#pragma once

#include <string>
#include <vector>

// Each call as text, "glVertex2f(0.3, 0.3)": floats in shortest round-trip
// form, enums by name.
extern std::vector<std::string> glCalls;

// The drawing as primitives: each glBegin .. glEnd with the colour in force
// at its glBegin.
struct RecordedColor {
    float r, g, b;
};
struct RecordedVertex {
    double x, y;
};
struct RecordedPrimitive {
    std::string mode;  // "GL_LINE_STRIP", "GL_LINES", "GL_LINE_LOOP"
    RecordedColor color;
    std::vector<RecordedVertex> vertices;
    bool ended;
};
extern std::vector<RecordedPrimitive> glPrimitives;

// Forgets everything recorded; the colour goes back to GL's initial white.
void glRecorderReset();

// The calls whose names begin with the prefix, e.g. "gluOrtho2D".
std::vector<std::string> glCallsNamed(const std::string& prefix);

bool operator==(const RecordedColor& a, const RecordedColor& b);
bool operator==(const RecordedVertex& a, const RecordedVertex& b);
