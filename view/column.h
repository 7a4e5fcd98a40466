// Inside view/: the two parts of the display pass.
#pragma once

void drawColumn(int height);
void drawMainView(int width, int height);
