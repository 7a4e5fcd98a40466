// The files the commands are given, each read through the viewer's reader
// without ever blocking on something that is not a file, and how their names
// and the commands' usage errors are shown.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "command/command.h"
#include "grs/open.h"

const char* shownName(const char* argument)
{
    return std::strcmp(argument, "-") == 0 ? "<stdin>" : argument;
}

std::string visibleText(const std::string& text)
{
    std::string shown;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        }
    }
    return shown;
}

int openFileToRead(const char* name, const char** why)
{
    int descriptor = grsOpenPicture(name);
    if (descriptor >= 0)
        return descriptor;
    int openError = errno;
    // Why it was refused, for the message only: a regular file that does
    // not open says why the open failed (no permission, most often).
    struct stat status;
    if (stat(name, &status) != 0)
        *why = std::strerror(errno);
    else if (S_ISDIR(status.st_mode))
        *why = "is a folder, not a picture file";
    else if (S_ISREG(status.st_mode))
        *why = std::strerror(openError);
    else
        *why = "not a regular file";
    return -1;
}

// A named file opens as the viewer opens it: only a regular file. Standard
// input may also be a pipe or a terminal, which the user means to be read,
// but not a folder. Neither is read before it is judged, so nothing blocks.
static int openPicture(const char* argument)
{
    if (std::strcmp(argument, "-") != 0) {
        const char* why = "";
        int descriptor = openFileToRead(argument, &why);
        if (descriptor < 0)
            std::fprintf(stderr, "grs: %s: %s\n", visibleText(argument).c_str(), why);
        return descriptor;
    }
    struct stat status;
    if (fstat(STDIN_FILENO, &status) != 0) {
        std::fprintf(stderr, "grs: %s: %s\n", shownName(argument), std::strerror(errno));
        return -1;
    }
    if (S_ISDIR(status.st_mode)) {
        std::fprintf(stderr, "grs: %s: is a folder, not a picture file\n", shownName(argument));
        return -1;
    }
    return STDIN_FILENO;
}

bool examineFile(const char* argument, GrsReport* report, void* context, bool toEnd,
                 GrsExamination* examination, const GrsDrawing* drawing)
{
    int descriptor = openPicture(argument);
    if (descriptor < 0)
        return false;
    // 64 KB of buffer: kept off the stack.
    static GrsReader reader;
    grsStartDescriptor(&reader, descriptor);
    grsExamine(&reader, report, context, examination, drawing);
    if (toEnd)
        examination->bytes = grsReadToEnd(&reader);
    if (descriptor != STDIN_FILENO)
        close(descriptor);
    return true;
}

int usageError(const char* command, const char* usage, const std::string& problem)
{
    std::fprintf(stderr, "grs %s: %s\n%sTry 'grs %s --help' for more.\n", command, visibleText(problem).c_str(), usage, command);
    return exitTrouble;
}

int checkedExit(int status)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    std::fprintf(stderr, "grs: standard output: %s\n", errno ? std::strerror(errno) : "write failed");
    return exitTrouble;
}

void keepError(const GrsDiagnostic* diagnostic, void* context)
{
    ReadStop* stop = static_cast<ReadStop*>(context);
    if (diagnostic->severity == grsError) {
        stop->stopped = true;
        stop->error = *diagnostic;
    }
}
