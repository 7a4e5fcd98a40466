// The thumbnail column: its grey frame and the four thumbnails, each drawn
// red while the hover position lies on its band.
#include "view/column.h"

#include <GL/glut.h>

#include "grs/layout.h"
#include "view/draw.h"
#include "view/interaction.h"
#include "view/view.h"

ColumnBands columnBands(int height)
{
    // One band per slot of the picture table, which hover and click share: a
    // table of another size must get bands of its own.
    static_assert(grsColumnShare == pictureCount);
    ColumnBands bands;
    for (int slot = 0; slot < pictureCount; slot++)
        bands.bound[slot] = grsColumnBand(height, slot);
    return bands;
}

// Every bound is strict, so the separator rows and the column's right border
// light no thumbnail; only the top band has no lower bound.
static bool hoverSlot(int slot, const ColumnBands& bands, int x, int y)
{
    if (x >= bands.bound[0])
        return false;
    if (slot > 0 && y <= bands.bound[slot - 1])
        return false;
    return y < bands.bound[slot];
}

void drawColumn(int height)
{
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
        if (hoverSlot(slot, bands, mouseMotionX, mouseMotionY))
            glColor3f(1, 0, 0);
        else
            glColor3f(0, 0, 0);
        drawGRSFile(pictureFiles[slot]);
        y -= quarter;
    }
}
