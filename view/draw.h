// Drawing GRS picture files: plain, in the current colour (the thumbnails), and
// with the polylines near the drag position picked out in red (the main view).
#pragma once

void drawGRSFile(const char* name);
void drawGRSFileV2(const char* name);
