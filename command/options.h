// A command's options as one table, from which both the reading of its
// command line (getopt_long) and its help's list of options are made; every
// grs command's options are read from such a table.
#pragma once

#include <string>
#include <vector>

#include <getopt.h>

struct CommandOption {
    const char* name;   // the long name: "output"
    char letter;        // the short name the help shows ('o'), or 0
    int key;            // what getopt_long gives for it: a letter, or a number of the command's own
    const char* value;  // the value's name in the help ("OUT"), or null for a switch
    const char* help;   // the help's text; each line break continues it under the first line
};

// The getopt_long table of the options and of --help (key 'h'), which every
// command has, listed in its help or not; closed by the all-zero entry.
std::vector<option> longOptionsOf(const CommandOption* options, int count);

// What was wrong with the option getopt_long has just refused (status ':'
// for a missing value, with ':' leading its option string, '?' otherwise),
// in the words every command uses, the option named as it was given:
// "unknown option '--frob=1'", "unknown option '-x'" (a letter of "-xv"
// too), "'--size' needs a value", "'--win' takes no value", "'--f' is
// ambiguous: --fit, --from-srs".
std::string optionProblem(int status, char** argv, const CommandOption* options, int count);

// The help's line for each option, "  -o, --output OUT" ("-o, " for one
// with a letter) and its text from the given column on.
void printOptionLines(const CommandOption* options, int count, int column);

// A command's help on standard output: its usage line, what it does (ending
// where the options begin), the options in a column, then a blank line and
// its exit status.
void printCommandHelp(const char* usage, const char* about, const CommandOption* options, int count,
                      int column, const char* exitStatus);

// What the help of a command that takes switches, then files, says around
// its options: the usage line, what the command does, and its exit status.
struct SwitchesHelp {
    const char* usage;
    const char* about;
    const char* exitStatus;
};

// Reads the switches (options without a value) before the files, leaving
// optind at the first file; flags[i] is set when options[i] is given, and
// --help (key 'h', one of every command's) prints the help. -1 when the
// files follow; else the exit status, after the help, or after a usage error
// (an unknown option, no file) said in one line with how to get help.
int readSwitchesThenFiles(int argc, char** argv, const char* command, const SwitchesHelp& help,
                          const CommandOption* options, int count, bool* flags);
