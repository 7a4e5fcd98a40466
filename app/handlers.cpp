// The window and pointer callbacks. Each stores its event in the interaction
// state and writes its event line last; the pointer handlers redraw in
// between, by a direct call, so the redraw's output comes before their line.
#include <cstdio>

#include <GL/glut.h>

#include "app/app.h"
#include "view/view.h"

void reshape(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
    std::printf("We got a \"reshape(%d, %d)\" event\n", width, height);
}

void entry(int state)
{
    std::printf("We got a \"entry(%d)\" event\n", state);
}

// A release selects by the band it lands on. Unlike the hover test the bands
// include their first row, and a release left of or above the window counts.
static void clickTest(int x, int y)
{
    ColumnBands bands = columnBands(windowHeight);
    if (x >= bands.bound[0])
        return;
    for (int slot = 0; slot < pictureCount; slot++) {
        if (y < bands.bound[slot]) {
            currentIcon = slot;
            return;
        }
    }
}

void mouse(int button, int state, int x, int y)
{
    mouseState = state;
    if (state == GLUT_UP) {
        mouseClickX = x;
        mouseClickY = y;
        clickTest(mouseClickX, mouseClickY);
    }
    display();
    std::printf("We got a \"mouse(%d, %d, %d, %d)\" event\n", button, state, x, y);
}

void motion(int x, int y)
{
    mouseDownX = x;
    mouseDownY = y;
    display();
    std::printf("We got a \"motion(%d, %d)\" event\n", x, y);
}

void passiveMotion(int x, int y)
{
    mouseMotionX = x;
    mouseMotionY = y;
    display();
    std::printf("We got a \"passiveMotion(%d, %d)\" event\n", x, y);
}
