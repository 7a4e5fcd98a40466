// Reading a command line and listing a help's options from one table.
#include "command/options.h"

#include <cstdio>
#include <cstring>
#include <string>

std::vector<option> longOptionsOf(const CommandOption* options, int count)
{
    std::vector<option> table;
    bool help = false;
    for (int i = 0; i < count; i++) {
        table.push_back({options[i].name, options[i].value ? required_argument : no_argument, nullptr,
                         options[i].key});
        help = help || std::strcmp(options[i].name, "help") == 0;
    }
    if (!help)
        table.push_back({"help", no_argument, nullptr, 'h'});
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// The long option of a word as given, "--size" of "--size=3".
static std::string longName(const char* word)
{
    const char* equals = std::strchr(word, '=');
    return equals ? std::string(word, equals) : std::string(word);
}

std::string optionProblem(int status, char** argv, const CommandOption* options, int count)
{
    // A long option's word is always behind optind; a short option's
    // letter may stand inside a word that optind has not left yet, so the
    // letter getopt_long gives (optopt) names it.
    const char* word = argv[optind - 1];
    bool isLong = std::strncmp(word, "--", 2) == 0;
    if (status == ':')
        return "'" + (isLong ? longName(word) : std::string("-") + char(optopt)) + "' needs a value";
    if (optopt == 0) {
        // Unknown, or the start of several names.
        std::string given = longName(word).substr(2);
        std::string names;
        int matches = 0;
        for (int i = 0; i < count; i++)
            if (!given.empty() && std::strncmp(options[i].name, given.c_str(), given.size()) == 0) {
                names += std::string(matches++ == 0 ? "" : ", ") + "--" + options[i].name;
            }
        if (matches > 1)
            return "'" + longName(word) + "' is ambiguous: " + names;
        return std::string("unknown option '") + word + "'";
    }
    for (int i = 0; i < count; i++)
        if ((options[i].key == optopt || optopt == 'h') && isLong)
            return "'" + longName(word) + "' takes no value";
    return std::string("unknown option '-") + char(optopt) + "'";
}

void printOptionLines(const CommandOption* options, int count, int column)
{
    for (int i = 0; i < count; i++) {
        const CommandOption& o = options[i];
        std::string label = "  ";
        if (o.letter != 0)
            label += std::string("-") + o.letter + ", ";
        label += std::string("--") + o.name;
        if (o.value)
            label += std::string(" ") + o.value;
        const char* text = o.help;
        for (bool first = true; *text != '\0' || first; first = false) {
            const char* end = std::strchr(text, '\n');
            std::size_t length = end ? std::size_t(end - text) : std::strlen(text);
            std::printf("%-*s%.*s\n", column, first ? label.c_str() : "", int(length), text);
            text += length + (end ? 1 : 0);
        }
    }
}

void printCommandHelp(const char* usage, const char* about, const CommandOption* options, int count,
                      int column, const char* exitStatus)
{
    std::fputs(usage, stdout);
    std::fputs(about, stdout);
    printOptionLines(options, count, column);
    std::printf("\n%s", exitStatus);
}
