// The recording stand-in: every call is logged with its arguments and folded
// into the list of primitives.
#include "support/gl_recorder.h"

#include <ostream>

#include <GL/glut.h>

// Link-time replacements for the drawing calls append each call to one flat log, and the ones that
// set colour, projection or viewport also update file-level current state. glBegin copies that
// state into a new primitive, which then collects vertices until glEnd marks it ended. Tests
// reset, draw, then read both lists. Nothing here is locked, so drawing and reading belong on one
// thread.
std::vector<RecordedCall> glCalls;
std::vector<RecordedPrimitive> glPrimitives;

// These starting values match the ones glRecorderReset restores, so a first drawing without a
// reset records the same state as later ones.
static RecordedColor currentColor = {1, 1, 1};
static RecordedViewport currentViewport = {0, 0, 0, 0};
static RecordedProjection currentProjection = identityProjection;
static bool inPrimitive = false;

void glRecorderReset()
{
    // clear() keeps the capacity of both lists, so repeated drawings of the same size stop growing
    // them; each primitive's own vertex storage is freed.
    glCalls.clear();
    glPrimitives.clear();
    currentColor = {1, 1, 1};
    currentViewport = {0, 0, 0, 0};
    currentProjection = identityProjection;
    // Without this, a glBegin left open before the reset would let the next vertex call back() on
    // an empty list.
    inPrimitive = false;
}

std::vector<RecordedCall> glCallsNamed(const std::string& name)
{
    std::vector<RecordedCall> named;
    for (const RecordedCall& call : glCalls)
        if (call.name == name)
            named.push_back(call);
    return named;
}

bool operator==(const RecordedColor& a, const RecordedColor& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

bool operator==(const RecordedVertex& a, const RecordedVertex& b)
{
    return a.x == b.x && a.y == b.y;
}

// How many arguments each call takes.
static std::size_t arity(const std::string& name)
{
    // args always holds four values, padded with zeros, so printing needs the real count. A name
    // not listed here prints with empty parentheses.
    if (name == "gluOrtho2D" || name == "glViewport")
        return 4;
    if (name == "glColor3f")
        return 3;
    if (name.starts_with("glVertex2"))
        return 2;
    if (name == "glClear" || name == "glMatrixMode" || name == "glBegin")
        return 1;
    return 0;
}

void PrintTo(const RecordedPrimitive& p, std::ostream* out)
{
    const char* mode = p.mode == GL_LINE_STRIP ? "GL_LINE_STRIP" : p.mode == GL_LINES ? "GL_LINES" : "GL_LINE_LOOP";
    *out << mode << " (" << p.color.r << ", " << p.color.g << ", " << p.color.b << ") viewport (" << p.viewport[0]
         << ", " << p.viewport[1] << ", " << p.viewport[2] << ", " << p.viewport[3] << ") projection ("
         << p.projection[0] << ", " << p.projection[1] << ", " << p.projection[2] << ", " << p.projection[3]
         << ")" << (p.ended ? "" : " never ended") << ":";
    for (const RecordedVertex& v : p.vertices)
        *out << " (" << v.x << ", " << v.y << ")";
}

void PrintTo(const RecordedCall& call, std::ostream* out)
{
    *out << call.name << "(";
    for (std::size_t i = 0; i < arity(call.name); i++)
        *out << (i ? ", " : "") << call.args[i];
    *out << ")";
}

static void addVertex(double x, double y)
{
    // A vertex outside glBegin and glEnd stays in the call log but joins no primitive.
    if (inPrimitive)
        glPrimitives.back().vertices.push_back({x, y});
}

void glClear(GLbitfield mask) { glCalls.push_back({"glClear", {double(mask)}}); }

void glMatrixMode(GLenum mode) { glCalls.push_back({"glMatrixMode", {double(mode)}}); }

void glLoadIdentity()
{
    glCalls.push_back({"glLoadIdentity", {}});
    currentProjection = identityProjection;
}

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top)
{
    // Logged even when the box is refused: (0, 0, 0, 10) appears in the log while the projection
    // stays as it was.
    glCalls.push_back({"gluOrtho2D", {left, right, bottom, top}});
    // The drawing code loads the identity first, so the result is this box.
    if (left != right && bottom != top)
        currentProjection = {left, right, bottom, top};
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    glCalls.push_back({"glViewport", {double(x), double(y), double(width), double(height)}});
    // GL refuses a negative size and keeps the viewport it had.
    if (width >= 0 && height >= 0)
        currentViewport = {double(x), double(y), double(width), double(height)};
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    glCalls.push_back({"glColor3f", {r, g, b}});
    currentColor = {r, g, b};
}

void glBegin(GLenum mode)
{
    glCalls.push_back({"glBegin", {double(mode)}});
    // The state is copied here, so a later glColor3f affects only the next primitive. A second
    // glBegin without glEnd leaves the earlier primitive with ended false.
    glPrimitives.push_back({mode, currentColor, {}, false, currentViewport, currentProjection});
    inPrimitive = true;
}

void glEnd()
{
    glCalls.push_back({"glEnd", {}});
    if (inPrimitive)
        glPrimitives.back().ended = true;
    inPrimitive = false;
}

void glVertex2f(GLfloat x, GLfloat y)
{
    glCalls.push_back({"glVertex2f", {x, y}});
    addVertex(x, y);
}

void glVertex2i(GLint x, GLint y)
{
    // The casts are required, since int to double inside braces is a narrowing conversion; float
    // arguments widen without one.
    glCalls.push_back({"glVertex2i", {double(x), double(y)}});
    addVertex(x, y);
}

void glFlush() { glCalls.push_back({"glFlush", {}}); }

void glFinish() { glCalls.push_back({"glFinish", {}}); }

void glutSwapBuffers() { glCalls.push_back({"glutSwapBuffers", {}}); }
