// Stream-reading copies of drawGRSFile, drawGRSFileV2 and display: the same
// GL calls, console lines and failure handling, each number read with >> from
// the file stream and each header line with getline into 80 characters.
#include "stream_reference.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include <GL/glut.h>

#include "app/app.h"
#include "view/view.h"

namespace {

struct Extent {
    float left, top, right, bottom;
};

struct Point {
    float x, y;
};

}  // namespace

static bool streamBeginPicture(std::ifstream& file, Extent* extent)
{
    char line[80];
    do {
        if (!file.getline(line, sizeof line))
            return false;
    } while (line[0] != '*');
    if (!(file >> extent->left >> extent->top >> extent->right >> extent->bottom))
        return false;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(extent->left, extent->right, extent->bottom, extent->top);
    return true;
}

void streamDrawGRSFile(const char* name)
{
    std::ifstream file(name);
    if (!file) {
        std::cout << "can't open GRS file!";
        return;
    }
    Extent extent;
    int polylines = 0;
    if (streamBeginPicture(file, &extent) && file >> polylines) {
        for (int i = 0; i < polylines; i++) {
            int points = 0;
            if (!(file >> points))
                break;
            glBegin(GL_LINE_STRIP);
            for (int j = 0; j < points; j++) {
                float x, y;
                if (!(file >> x >> y))
                    break;
                glVertex2f(x, y);
            }
            glEnd();
            if (!file)
                break;
        }
    }
    glFlush();
    file.close();
}

static Point streamPickPoint(const Extent& extent)
{
    if (mouseState != 0)
        return {extent.left - 1, extent.bottom - 1};
    double q = windowHeight / 4.0;
    double left = extent.left, top = extent.top, right = extent.right, bottom = extent.bottom;
    double x = left + ((mouseDownX - q) / (windowWidth - q)) * (right - left);
    double y = top - (mouseDownY / static_cast<double>(windowHeight)) * (top - bottom);
    return {static_cast<float>(x), static_cast<float>(y)};
}

static bool streamInPickSquare(Point vertex, Point pick)
{
    const double tolerance = 0.01;
    return vertex.x >= pick.x - tolerance && vertex.x <= pick.x + tolerance
        && vertex.y >= pick.y - tolerance && vertex.y <= pick.y + tolerance;
}

void streamDrawGRSFileV2(const char* name)
{
    std::ifstream file(name);
    if (!file) {
        std::cout << "can't open GRS file!";
        return;
    }
    Extent extent;
    int polylines = 0;
    if (streamBeginPicture(file, &extent)) {
        Point pick = streamPickPoint(extent);
        std::cout << "mouseWorldX = " << pick.x << ", mouseWorldY = " << pick.y << "\n";
        std::vector<Point> points;
        points.reserve(1000);
        if (file >> polylines) {
            for (int i = 0; i < polylines; i++) {
                int count = 0;
                if (!(file >> count))
                    break;
                bool hit = false;
                points.clear();
                for (int j = 0; j < count; j++) {
                    Point vertex;
                    if (!(file >> vertex.x >> vertex.y))
                        break;
                    points.push_back(vertex);
                    hit = streamInPickSquare(vertex, pick) || hit;
                }
                if (hit)
                    glColor3f(1, 0, 0);
                else
                    glColor3f(0, 0, 0);
                glBegin(GL_LINE_STRIP);
                for (Point vertex : points)
                    glVertex2f(vertex.x, vertex.y);
                glEnd();
                glColor3f(1, 0, 5);
                glBegin(GL_LINES);
                glVertex2f(0.3f, 0.3f);
                glVertex2f(0.4f, 0.4f);
                glEnd();
                if (!file)
                    break;
            }
        }
    }
    glFlush();
    file.close();
}

static bool streamHoverSlot(int slot, const ColumnBands& bands, int x, int y)
{
    if (x >= bands.bound[0])
        return false;
    if (slot > 0 && y <= bands.bound[slot - 1])
        return false;
    return y < bands.bound[slot];
}

void streamDisplay()
{
    int height = windowHeight;
    int width = windowWidth;
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, width, 0, height);
    glViewport(0, 0, width, height);

    ColumnBands bands = columnBands(height);
    int quarter = bands.bound[0];
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_LINE_LOOP);
    glVertex2i(0, 0);
    glVertex2i(0, height);
    glVertex2i(quarter, height);
    glVertex2i(quarter, 0);
    glEnd();
    glBegin(GL_LINES);
    for (int k = 0; k < pictureCount - 1; k++) {
        glVertex2i(0, bands.bound[k]);
        glVertex2i(quarter, bands.bound[k]);
    }
    glEnd();
    int y = height - quarter;
    for (int slot = 0; slot < pictureCount; slot++) {
        glViewport(0, y, quarter, quarter);
        if (streamHoverSlot(slot, bands, mouseMotionX, mouseMotionY))
            glColor3f(1, 0, 0);
        else
            glColor3f(0, 0, 0);
        streamDrawGRSFile(pictureFiles[slot]);
        y -= quarter;
    }

    glViewport(quarter, 0, width - quarter > 0 ? width - quarter : 0, height);
    if (currentIcon >= 0 && currentIcon < pictureCount)
        streamDrawGRSFileV2(pictureFiles[currentIcon]);
    glutSwapBuffers();
    std::printf("We got a \"display()\" event\n");
}
