// The interaction state that the callbacks share, the callbacks of the window
// and the pointer, and the reading of the viewer's own arguments.
#pragma once

#include "view/interaction.h"

void reshape(int width, int height);
void entry(int state);
void mouse(int button, int state, int x, int y);
void motion(int x, int y);
void passiveMotion(int x, int y);

// The viewer's own arguments, read from what the toolkit's glutInit left of
// the command line: -1 to go on, the names given (at most pictureCount) now
// in the first slots of the picture table; else the exit status, 0 after the
// help or the version, 2 after a usage error said on standard error.
int readArguments(int argc, char** argv);
// The same, before the toolkit has seen the command line, for a first
// argument of --help or --version, which need no display; -1 for any other.
int answerAtOnce(int argc, char** argv);
