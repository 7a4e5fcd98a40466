// Vantrel: opens the window and hands control to the toolkit's event loop.
#include <cstdio>

#include <GL/glut.h>

#include "app/app.h"
#include "view/view.h"

int main(int argc, char** argv)
{
    // The event trace must reach a pipe as each line is written, not when a
    // block fills up.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(500, 500);
    glutInitWindowPosition(200, 200);
    glutCreateWindow("Vantrel");

    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutPassiveMotionFunc(passiveMotion);
    glutEntryFunc(entry);

    glClearColor(1.0, 1.0, 1.0, 1.0);
    glutMainLoop();
    return 0;
}
