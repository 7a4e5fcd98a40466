// grs view: the viewer on the files named, GRS pictures or anything grs
// import reads, through a private folder that stands for its current folder.
#pragma once

// Takes the arguments that follow the command's name (argv[0] is "view")
// and returns the viewer's exit status, or ends by the signal that ended it.
int viewCommand(int argc, char** argv);
