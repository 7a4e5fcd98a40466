// The grs command's subcommands. Each takes the arguments that follow its
// name (argv[0] is the subcommand's name) and returns the exit status.
#pragma once

int checkCommand(int argc, char** argv);
int infoCommand(int argc, char** argv);
int importCommand(int argc, char** argv);
int exportCommand(int argc, char** argv);
