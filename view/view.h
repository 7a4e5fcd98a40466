// Composing the window: the display pass, the thumbnail column and the main
// view.
#pragma once

#include "grs/layout.h"

// The rows that bound the column's four bands for a window of the given
// height: H / 4, H / 2, (3 * H) / 4 and H, in truncating int arithmetic. They
// meet the thumbnail squares, whose side is H / 4, only when H is a multiple
// of 4.
struct ColumnBands {
    int bound[pictureCount];
};
ColumnBands columnBands(int height);

void display();
