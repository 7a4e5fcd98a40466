// The interaction state: written by the event handlers, read by the drawing.
// Positions are window pixels from the top-left corner, y growing downwards,
// stored exactly as the toolkit reports them.
#include "app/app.h"

int windowWidth = 0;     // from reshape
int windowHeight = 0;    // from reshape; its quarter is the thumbnail column's width
int mouseState = 1;      // state of the latest button event: 0 pressed, 1 released
int mouseClickX = 0;     // where the latest button was released
int mouseClickY = 0;
int mouseDownX = 0;      // drag position: the latest motion with a button held
int mouseDownY = 0;
int mouseMotionX = 10000; // hover position; starts right of any thumbnail column
int mouseMotionY = 0;
int currentIcon = 0;     // slot of the picture in the main view, 0 to 3
