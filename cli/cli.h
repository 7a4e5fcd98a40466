// The grs command's own verbs, and the ones it hands to its helper
// programs. Each takes the arguments that follow the verb (argv[0] is the
// verb) and returns the exit status.
#pragma once

int checkCommand(int argc, char** argv);
int infoCommand(int argc, char** argv);

// import and export, run in grs-convert; render, run in grs-render. In a
// build that lacked a helper's libraries, a stand-in says which Debian
// packages to install instead.
int startConverter(int argc, char** argv);
int startRenderer(int argc, char** argv);
