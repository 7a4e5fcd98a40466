// The kit every grs program (grs, grs-convert, grs-render) is built on: exit
// statuses, how a file's name is shown, usage errors, the picture read as the
// viewer reads it, and JSON. A command takes the arguments that follow its
// name (argv[0] is the command's name) and returns the exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "grs/examine.h"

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

// Where the viewer stops reading a picture, if it does: its first error.
struct ReadStop {
    bool stopped;
    GrsDiagnostic error;
};

// A GrsReport that keeps the first error in the ReadStop it is handed.
void keepError(const GrsDiagnostic* diagnostic, void* stop);

// A count as printf's %llu takes it.
inline unsigned long long llu(std::uint64_t value)
{
    return static_cast<unsigned long long>(value);
}

// JSON output: a string with its escapes (bytes that are not UTF-8 become
// U+FFFD), and numbers as their shortest exact text (null when not finite).
void jsonString(FILE* out, const char* text);
void jsonFloat(FILE* out, float value);
void jsonDouble(FILE* out, double value);
