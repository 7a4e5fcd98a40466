// The display pass and the main view. A pass derives everything from the
// interaction state and the files on disk, and keeps nothing for the next.
#include <algorithm>
#include <cstdio>

#include <GL/glut.h>

#include "grs/layout.h"
#include "view/column.h"
#include "view/draw.h"
#include "view/interaction.h"
#include "view/view.h"

// The area right of the thumbnail column, over the full height. A window
// narrower than its column gets an empty main view: a negative width would be
// refused by GL and leave the last thumbnail's viewport in force.
static void drawMainView(int width, int height)
{
    int quarter = grsColumnWidth(height);
    glViewport(quarter, 0, std::max(width - quarter, 0), height);
    if (currentIcon >= 0 && currentIcon < pictureCount)
        drawGRSFileV2(pictureFiles[currentIcon]);
}

void display()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, windowWidth, 0, windowHeight);
    glViewport(0, 0, windowWidth, windowHeight);
    drawColumn(windowHeight);
    drawMainView(windowWidth, windowHeight);
    glutSwapBuffers();
    std::printf("We got a \"display()\" event\n");
}
