// Inside view/: the thumbnail column, one part of the display pass.
#pragma once

void drawColumn(int height);
