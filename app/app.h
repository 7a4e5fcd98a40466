// The interaction state that the callbacks share, and the callbacks of the
// window and the pointer.
#pragma once

#include "view/interaction.h"

void reshape(int width, int height);
void entry(int state);
void mouse(int button, int state, int x, int y);
void motion(int x, int y);
void passiveMotion(int x, int y);
