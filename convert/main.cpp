// grs-convert: grs import and grs export, which grs runs here so that its
// other commands load none of the conversion libraries. Its arguments are
// grs's own, from the command's name on. What needs GDAL (maps, CAD files,
// export) is in a module it loads when first needed.
#include <cstdio>
#include <cstring>
#include <string>

#include "command/command.h"
#include "convert/convert.h"
#include "convert/gdal_module.h"

static int runExport(int argc, char** argv)
{
    std::string error;
    const GdalModule* module = gdalModule(&error);
    if (module == nullptr) {
        std::fprintf(stderr, "grs export: %s\n", visibleText(error).c_str());
        return exitTrouble;
    }
    return module->exportCommand(argc, argv);
}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "import") == 0)
        return checkedExit(importCommand(argc - 1, argv + 1));
    if (argc >= 2 && std::strcmp(argv[1], "export") == 0)
        return checkedExit(runExport(argc - 1, argv + 1));
    std::fputs("grs-convert: runs grs import and grs export for grs; use those\n", stderr);
    return exitTrouble;
}
