// The recording stand-in: every call is logged as text and folded into the
// list of primitives.
#include "support/gl_recorder.h"

#include <charconv>

#include <GL/glut.h>

std::vector<std::string> glCalls;
std::vector<RecordedPrimitive> glPrimitives;

static RecordedColor currentColor = {1, 1, 1};
static bool inPrimitive = false;

void glRecorderReset()
{
    glCalls.clear();
    glPrimitives.clear();
    currentColor = {1, 1, 1};
    inPrimitive = false;
}

std::vector<std::string> glCallsNamed(const std::string& prefix)
{
    std::vector<std::string> named;
    for (const std::string& call : glCalls)
        if (call.compare(0, prefix.size(), prefix) == 0 && call[prefix.size()] == '(')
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

template <typename T>
static std::string text(T value)
{
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

static std::string modeName(GLenum mode)
{
    switch (mode) {
    case GL_LINE_STRIP: return "GL_LINE_STRIP";
    case GL_LINES: return "GL_LINES";
    case GL_LINE_LOOP: return "GL_LINE_LOOP";
    case GL_PROJECTION: return "GL_PROJECTION";
    case GL_MODELVIEW: return "GL_MODELVIEW";
    case GL_COLOR_BUFFER_BIT: return "GL_COLOR_BUFFER_BIT";
    default: return text(mode);
    }
}

static void addVertex(double x, double y)
{
    if (inPrimitive)
        glPrimitives.back().vertices.push_back({x, y});
}

void glClear(GLbitfield mask) { glCalls.push_back("glClear(" + modeName(mask) + ")"); }

void glMatrixMode(GLenum mode) { glCalls.push_back("glMatrixMode(" + modeName(mode) + ")"); }

void glLoadIdentity() { glCalls.push_back("glLoadIdentity()"); }

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top)
{
    glCalls.push_back("gluOrtho2D(" + text(left) + ", " + text(right) + ", " + text(bottom) + ", "
                      + text(top) + ")");
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    glCalls.push_back("glViewport(" + text(x) + ", " + text(y) + ", " + text(width) + ", "
                      + text(height) + ")");
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    glCalls.push_back("glColor3f(" + text(r) + ", " + text(g) + ", " + text(b) + ")");
    currentColor = {r, g, b};
}

void glBegin(GLenum mode)
{
    glCalls.push_back("glBegin(" + modeName(mode) + ")");
    glPrimitives.push_back({modeName(mode), currentColor, {}, false});
    inPrimitive = true;
}

void glEnd()
{
    glCalls.push_back("glEnd()");
    if (inPrimitive)
        glPrimitives.back().ended = true;
    inPrimitive = false;
}

void glVertex2f(GLfloat x, GLfloat y)
{
    glCalls.push_back("glVertex2f(" + text(x) + ", " + text(y) + ")");
    addVertex(x, y);
}

void glVertex2i(GLint x, GLint y)
{
    glCalls.push_back("glVertex2i(" + text(x) + ", " + text(y) + ")");
    addVertex(x, y);
}

void glFlush() { glCalls.push_back("glFlush()"); }

void glFinish() { glCalls.push_back("glFinish()"); }

void glutSwapBuffers() { glCalls.push_back("glutSwapBuffers()"); }
