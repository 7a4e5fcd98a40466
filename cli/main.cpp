// grs: checks GRS pictures and converts drawings and maps to and from GRS.
#include <cstdio>
#include <cstring>

#include "cli/cli.h"

namespace {

struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
};

}  // namespace

static const Subcommand subcommands[] = {
    {"check", checkCommand},
    {"info", infoCommand},
    {"import", importCommand},
    {"export", exportCommand},
};

static void usage(FILE* to)
{
    std::fputs("usage: grs {check|info|import|export} [options] FILE...\n", to);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    for (const Subcommand& sub : subcommands)
        if (std::strcmp(argv[1], sub.name) == 0)
            return sub.run(argc - 1, argv + 1);
    std::fprintf(stderr, "grs: unknown subcommand '%s'\n", argv[1]);
    usage(stderr);
    return 2;
}
