// The grs command's subcommands and what they share. Each subcommand takes
// the arguments that follow its name (argv[0] is the subcommand's name) and
// returns the exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string>

#include "grs/examine.h"

int checkCommand(int argc, char** argv);
int infoCommand(int argc, char** argv);
int importCommand(int argc, char** argv);
int exportCommand(int argc, char** argv);
int renderCommand(int argc, char** argv);

// Exit statuses: all well; findings (check), or the work could not be done
// (import, export, render: a source that cannot be read, an OUT that cannot
// be written); trouble (a file check cannot read, a usage error).
constexpr int exitClean = 0;
constexpr int exitFindings = 1;
constexpr int exitFailure = 1;
constexpr int exitTrouble = 2;

// The exit status once what was written to standard output has arrived: it
// is flushed and checked, and a loss (a full disk, a closed pipe) is said on
// standard error and made exitTrouble.
int checkedExit(int status);

// Replaces this process with the helper program at the path helper, relative
// to grs's own folder, on the same arguments (argv[0] is the command's
// name), so that its output, its input and its exit status are the
// command's own. Returns only when the helper cannot be run.
int runHelper(const char* helper, int argc, char** argv);

// A usage error, said as every command says one: the problem in one line,
// then the command's usage lines and how to get help, on standard error.
// Returns the exit status for it.
int usageError(const char* command, const char* usage, const std::string& problem);

// The name a file goes by in the output: "<stdin>" for "-".
const char* shownName(const char* argument);

// The text with its control characters written as escapes ("\n", "\t",
// "\r", "\x1b"), so that a file name in a message keeps the message on one
// line and sends no escape sequence to the terminal.
std::string visibleText(const std::string& text);

// Opens a named file as the viewer opens a picture: only a regular file,
// never blocking. -1 with why set (a folder, not a regular file, or the
// reason the open failed, such as "Permission denied") when it does not.
int openFileToRead(const char* name, const char** why);

// Reads the picture named on the command line ("-" for standard input) as
// the viewer reads it, handing each diagnostic to report. With toEnd, the
// rest of the file is read too, so that the byte count is the file's size.
// False, having said why on standard error, when it is not a file that can
// be read: a file that does not open, or a folder, a FIFO or a device,
// which are refused before any read so that nothing blocks. The drawing,
// when not null, is handed the polylines as the viewer draws them.
bool examineFile(const char* argument, GrsReport* report, void* context, bool toEnd,
                 GrsExamination* examination, const GrsDrawing* drawing);

// One of a command's switches: a long option that sets its flag, and what
// the help says of it.
struct Switch {
    const char* name;
    bool* flag;
    const char* help;
};

// A command that takes switches, then files: its name, its usage line, what
// its help says before the options and after them, and its switches, from
// which both the reading of the command line and the help's list of options
// are made.
struct SwitchCommand {
    const char* name;
    const char* usage;
    const char* about;
    const char* exitStatus;
    const Switch* switches;
    int count;
};

// Reads the switches before the files (--help is one of every command's),
// leaving optind at the first file. -1 when the files follow; else the exit
// status, after the help, or after a usage error (an unknown option, no
// file) said in one line with how to get help.
int readSwitches(int argc, char** argv, const SwitchCommand& command);

// JSON output: a string with its escapes (bytes that are not UTF-8 become
// U+FFFD), and numbers as their shortest exact text (null when not finite).
void jsonString(FILE* out, const char* text);
void jsonFloat(FILE* out, float value);
void jsonDouble(FILE* out, double value);
