// grs check: what the viewer will do with each picture, told as compilers
// tell it, one diagnostic a line, or as one JSON document.
#include <cstdio>
#include <cstring>

#include <getopt.h>

#include "cli/cli.h"
#include "command/command.h"
#include "command/options.h"

// Also handed to readSwitchesThenFiles, together with the two texts below.
static const char usage[] = "usage: grs check [--strict] [--json] FILE...\n";

static const char about[] =
    "Says what the viewer will do with each picture file (\"-\" for standard\n"
    "input), and why, one diagnostic a line:\n\n"
    "  FILE:LINE:COLUMN: error|warning|note: MESSAGE [CODE]\n\n"
    "then one summary line per file. An error is where the viewer stops\n"
    "drawing; a warning is drawn, but probably not as meant.\n";

static const char exitStatus[] =
    "Exit status: 0 no file has an error, 1 some file has one (or, with\n"
    "--strict, a warning), 2 a file could not be read or a usage error.\n";

// The order counts: checkCommand takes given[0] as --strict and given[1] as --json, so moving a
// row means changing those indices too.
static const CommandOption checkOptions[] = {
    {"strict", 0, 1, nullptr, "exit 1 on warnings too"},
    {"json", 0, 2, nullptr, "write one JSON document instead"},
    {"help", 0, 'h', nullptr, "show this help and exit"},
};
constexpr int checkOptionCount = sizeof checkOptions / sizeof checkOptions[0];

// Indexed by a diagnostic's severity, so the order has to follow the numbering of that field.
static const char* const severityNames[] = {"error", "warning", "note"};

// Where the diagnostics of the file being read go.
struct Output {
    // Borrowed, so the string must outlive the examination; escaped already for text, raw for
    // JSON.
    const char* name;
    bool first;  // no diagnostic of this file written yet
};

// Called back by examineFile for each diagnostic, with the Output of the current file as its
// context.
static void reportText(const GrsDiagnostic* d, void* context)
{
    const Output* out = static_cast<const Output*>(context);
    std::printf("%s:%llu:%llu: %s: %s [%s]\n", out->name, static_cast<unsigned long long>(d->line),
                static_cast<unsigned long long>(d->column), severityNames[d->severity], d->message, d->code);
}

// The comma goes in front of every diagnostic but the file's first, so the array needs no
// look-ahead and may end after any of them. The code is put between quotes as it is and must need
// no escaping; the message goes through jsonString.
static void reportJson(const GrsDiagnostic* d, void* context)
{
    Output* out = static_cast<Output*>(context);
    std::printf("%s\n      {\"line\": %llu, \"column\": %llu, \"severity\": \"%s\", \"code\": \"%s\", \"message\": ",
                out->first ? "" : ",", static_cast<unsigned long long>(d->line),
                static_cast<unsigned long long>(d->column), severityNames[d->severity], d->code);
    jsonString(stdout, d->message);
    std::fputs("}", stdout);
    out->first = false;
}

// Zero takes the plural, as in "0 errors".
static const char* plural(std::uint64_t n, const char* one, const char* many)
{
    return n == 1 ? one : many;
}

// Notes are not counted here, though the JSON summary gives them.
static void summaryText(const char* name, const GrsExamination& r)
{
    std::printf("%s: %llu %s, %llu %s, %llu %s, %llu %s\n", name, static_cast<unsigned long long>(r.polylines),
                plural(r.polylines, "polyline", "polylines"), static_cast<unsigned long long>(r.points),
                plural(r.points, "point", "points"), static_cast<unsigned long long>(r.errors),
                plural(r.errors, "error", "errors"), static_cast<unsigned long long>(r.warnings),
                plural(r.warnings, "warning", "warnings"));
}

// Closes the diagnostics array that checkCommand opened, then the file's whole object.
static void summaryJson(const GrsExamination& r)
{
    std::printf("\n    ],\n    \"summary\": {\"polylines\": %llu, \"points\": %llu, \"errors\": %llu, "
                "\"warnings\": %llu, \"notes\": %llu}}",
                static_cast<unsigned long long>(r.polylines), static_cast<unsigned long long>(r.points),
                static_cast<unsigned long long>(r.errors), static_cast<unsigned long long>(r.warnings),
                static_cast<unsigned long long>(r.notes));
}

int checkCommand(int argc, char** argv)
{
    bool given[checkOptionCount] = {};
    int status = readSwitchesThenFiles(argc, argv, "check", {usage, about, exitStatus}, checkOptions,
                                       checkOptionCount, given);
    // Zero or more is a final exit status; a negative one means the files, from optind on, are
    // still to be examined.
    if (status >= 0)
        return status;
    bool strict = given[0], json = given[1];

    // Each diagnostic reaches a pipe as soon as it is found, even while a
    // long file is still being read; there are few of them, thanks to the cap.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    bool trouble = false, errors = false, warnings = false;
    if (json)
        std::fputs("{\"files\": [", stdout);
    bool firstFile = true;
    for (int i = optind; i < argc; i++) {
        // Text lines show the name escaped; JSON escapes it itself.
        std::string shown = visibleText(shownName(argv[i]));
        // Made anew for each file, which resets the comma rule of reportJson. It may point into
        // the string above, so that string has to live as long.
        Output out = {json ? shownName(argv[i]) : shown.c_str(), true};
        if (json) {
            std::printf("%s\n  {\"file\": ", firstFile ? "" : ",");
            jsonString(stdout, out.name);
            std::fputs(",\n    \"diagnostics\": [", stdout);
            firstFile = false;
        }
        // The opening of the JSON array ends without a newline, so line buffering alone would hold
        // it back while the file is read.
        std::fflush(stdout);
        GrsExamination result;
        if (!examineFile(argv[i], json ? reportJson : reportText, &out, false, &result, nullptr)) {
            // The object is closed without a summary, after whatever diagnostics were already
            // written, and the remaining files are still examined.
            trouble = true;
            if (json)
                std::fputs("],\n    \"unreadable\": true}", stdout);
            continue;
        }
        if (json)
            summaryJson(result);
        else
            summaryText(out.name, result);
        // Kept across files: one file with an error decides the status however many follow without
        // one.
        errors = errors || result.errors > 0;
        warnings = warnings || result.warnings > 0;
    }
    if (json)
        std::fputs("\n]}\n", stdout);
    // An unreadable file outranks findings: with one such file and another that has errors, the
    // status is exitTrouble.
    if (trouble)
        return exitTrouble;
    return errors || (strict && warnings) ? exitFindings : exitClean;
}
