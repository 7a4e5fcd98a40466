// No-op GL, GLU and GLUT calls for the benchmarks: the drawing code runs in
// full, but nothing is drawn or recorded, so only reading is timed.
#include <GL/glut.h>

void glClear(GLbitfield) {}
void glMatrixMode(GLenum) {}
void glLoadIdentity() {}
void gluOrtho2D(GLdouble, GLdouble, GLdouble, GLdouble) {}
void glViewport(GLint, GLint, GLsizei, GLsizei) {}
void glColor3f(GLfloat, GLfloat, GLfloat) {}
void glBegin(GLenum) {}
void glEnd() {}
void glVertex2f(GLfloat, GLfloat) {}
void glVertex2i(GLint, GLint) {}
void glFlush() {}
void glFinish() {}
void glutSwapBuffers() {}
