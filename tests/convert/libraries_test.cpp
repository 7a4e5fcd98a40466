// Which libraries an import loads: an SVG, simplified or not, none of GDAL;
// a map, or an SVG reprojected, GDAL through grs-convert's module. The
// dynamic loader lists every library it maps (LD_DEBUG=files) into a file
// per process, which the test reads back.
#include <dirent.h>

#include <string>

#include <gtest/gtest.h>

#include "convert_support.h"

// Every library the loader mapped while grs ran the arguments.
static std::string librariesLoaded(const std::string& arguments, Outcome* run)
{
    runShell("rm -rf loads && mkdir loads");
    *run = runShell(std::string("LD_DEBUG=files LD_DEBUG_OUTPUT=loads/ld '") + GRS_COMMAND + "' " + arguments);
    std::string all;
    DIR* folder = opendir("loads");
    if (folder == nullptr)
        return all;
    for (dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder))
        if (entry->d_name[0] != '.')
            all += readWhole(std::string("loads/") + entry->d_name);
    closedir(folder);
    return all;
}

TEST_F(Import, OnlyMapsAndReprojectionLoadGdal)
{
    writeFile("a.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
                       "<path d='M10 10 L50 12 L90 10 L90 90 L10 90 Z' stroke='black' fill='none'/></svg>");
    writeFile("a.geojson", "{\"type\": \"LineString\", \"coordinates\": [[0, 0], [1, 2], [3, 1]]}");
    struct Case {
        const char* arguments;
        bool gdal;
    };
    const Case cases[] = {
        {"import a.svg -o out.grs", false},
        {"import a.svg -o out.grs --simplify 0.1", false},
        {"import a.svg -o out.grs --max-points 5", false},
        {"import a.svg -o out.grs --borders-once", false},
        {"import a.svg -o out.grs --from-srs EPSG:4326 --to-srs EPSG:3857", true},
        {"import a.geojson -o out.grs", true},
        {"import a.geojson -o out.grs --simplify 0.1", true},
        {"export out.grs -o out.svg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome run;
        std::string loads = librariesLoaded(c.arguments, &run);
        EXPECT_EQ(run.status, 0) << run.err;
        // The loader's list names the converter, so the list was made.
        EXPECT_NE(loads.find("grs-convert"), std::string::npos);
        EXPECT_EQ(loads.find("libgdal.so") != std::string::npos, c.gdal);
        EXPECT_EQ(loads.find("grs-convert-gdal.so") != std::string::npos, c.gdal);
    }
}
