// Commands that take switches, then files (check, info): their command line
// read from their option table, and their help made from it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "command/command.h"
#include "command/options.h"

// The help: the usage line, what the command does, its options in a column
// two spaces right of the longest, and its exit status.
static void printSwitchesHelp(const SwitchesHelp& help, const CommandOption* options, int count)
{
    std::size_t width = 0;
    for (int i = 0; i < count; i++)
        width = std::max(width, std::strlen(options[i].name));
    std::string about = std::string("\n") + help.about + "\nOptions:\n";
    printCommandHelp(help.usage, about.c_str(), options, count, int(width) + 6, help.exitStatus);
}

int readSwitchesThenFiles(int argc, char** argv, const char* command, const SwitchesHelp& help,
                           const CommandOption* options, int count, bool* flags)
{
    const std::vector<option> table = longOptionsOf(options, count);
    opterr = 0;
    optind = 1;
    for (int c; (c = getopt_long(argc, argv, "+h", table.data(), nullptr)) != -1;) {
        if (c == 'h') {
            printSwitchesHelp(help, options, count);
            return exitClean;
        }
        int given = 0;
        while (given < count && options[given].key != c)
            given++;
        if (given == count)
            return usageError(command, help.usage, optionProblem(c, argv, options, count));
        flags[given] = true;
    }
    if (optind == argc)
        return usageError(command, help.usage, "no picture file given");
    return -1;
}
