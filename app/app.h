// The interaction state that the callbacks share, and the callbacks of the
// window and the pointer.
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

void reshape(int width, int height);
void entry(int state);
void mouse(int button, int state, int x, int y);
void motion(int x, int y);
void passiveMotion(int x, int y);
