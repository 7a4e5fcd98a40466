// The interaction state that the drawing reads: the window's size, the
// pointer's positions and button state, and the picture the main view shows.
// The application shell defines it (app/state.cpp) and its callbacks write it.
#pragma once

extern int windowWidth;
extern int windowHeight;
extern int mouseState;
extern int mouseClickX;
extern int mouseClickY;
extern int mouseDownX;
extern int mouseDownY;
extern int mouseMotionX;
extern int mouseMotionY;
extern int currentIcon;
