// Vantrel: opens the window and hands control to the toolkit's event loop.
// The command line is the toolkit's alone: the pictures are the four of the
// current folder, whatever it says (grs view opens other files).
#include <cstdio>

#include <GL/glut.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "app/app.h"
#include "grs/layout.h"
#include "view/view.h"

// Started with standard input, output or error closed, the process would
// hand that number to the next file it opens: the X connection, into which
// every trace line would then be written. Each closed one is opened on
// /dev/null instead, lowest first, so that each open fills the gap it is for.
static void openStandardDescriptors()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", O_RDWR) == -1)
            return;
    }
}

int main(int argc, char** argv)
{
    openStandardDescriptors();
    // The renderer frees and takes back much the same memory on every
    // redraw. Left to itself the allocator would hand the top of the heap
    // back to the system each time and fault it in again; keeping up to
    // 512 MB of freed memory, and growing the heap 64 MB at a time, saves
    // that churn without raising the peak. A web page's memory only grows,
    // so there is nothing to tune.
#ifndef __EMSCRIPTEN__
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
#endif
    // The event trace must reach a pipe as each line is written, not when a
    // block fills up.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(grsStartWidth, grsStartHeight);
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
