// A recording stand-in for the GL, GLU and GLUT calls the drawing code makes.
// Tests link it in place of the real libraries; a call it lacks fails the link.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include <GL/gl.h>

// Each call by its name and its arguments in order, enums by their value,
// floats as the call received them, 0 past the last: {"glVertex2f", {0.3f,
// 0.3f}}, {"glBegin", {GL_LINE_STRIP}}. Fixed in size, so that recording
// costs the heap nothing once the list has grown.
struct RecordedCall {
    std::string name;
    std::array<double, 4> args;
    bool operator==(const RecordedCall&) const = default;
};
extern std::vector<RecordedCall> glCalls;

// The drawing as primitives: each glBegin .. glEnd with the colour, the
// viewport and the projection in force at its glBegin.
struct RecordedColor {
    float r, g, b;
};
struct RecordedVertex {
    double x, y;
};
// Declared before the primitive's defaulted comparison, which uses them:
// libc++ looks them up where that comparison is declared.
bool operator==(const RecordedColor& a, const RecordedColor& b);
bool operator==(const RecordedVertex& a, const RecordedVertex& b);
// A projection as the gluOrtho2D that set it: left, right, bottom, top. The
// identity is {-1, 1, -1, 1}; an empty one, which GL refuses, leaves the
// projection as it was.
using RecordedProjection = std::array<double, 4>;
constexpr RecordedProjection identityProjection = {-1, 1, -1, 1};
using RecordedViewport = std::array<double, 4>;  // x, y, width, height
struct RecordedPrimitive {
    GLenum mode;  // GL_LINE_STRIP, GL_LINES, GL_LINE_LOOP
    RecordedColor color;
    std::vector<RecordedVertex> vertices;
    bool ended;
    RecordedViewport viewport;
    RecordedProjection projection;
    bool operator==(const RecordedPrimitive&) const = default;
};
extern std::vector<RecordedPrimitive> glPrimitives;

// Forgets everything recorded; the colour goes back to GL's initial white.
void glRecorderReset();

// The calls of the one function, e.g. "gluOrtho2D".
std::vector<RecordedCall> glCallsNamed(const std::string& name);

// Failures show a primitive as "GL_LINE_STRIP (0, 0, 0) viewport (...)
// projection (...): (1, 1) (5, 9)".
void PrintTo(const RecordedPrimitive& primitive, std::ostream* out);

// Failures show a call as "glVertex2f(0.3, 0.3)". The name is the one the
// test framework looks for.
void PrintTo(const RecordedCall& call, std::ostream* out);
