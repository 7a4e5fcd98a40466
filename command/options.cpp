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
