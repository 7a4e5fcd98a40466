// Opening sources as local files only (see local_source.h): the formats a
// source may be read through, and GDAL's network switch.
#include "convert/sources/local_source.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_http.h>

#include "command/command.h"
#include "convert/sources/ogr_source.h"

// Formats whose sources are files: each reads the named file (and, for a
// few, the files that make it up beside it, as a Shapefile's .shx and .dbf)
// and nothing else. Left out: virtual sources that name other files or
// URLs (VRT), web services and databases, and formats that write files of
// their own next to the source or fetch schemas.
static const char* const localDrivers[] = {
    "GeoJSON", "GeoJSONSeq", "ESRIJSON", "TopoJSON", "ESRI Shapefile", "MapInfo File",
    "DXF", "DGN", "CAD", "KML", "LIBKML", "GPX", "GML", "GPKG", "FlatGeobuf",
    "OpenFileGDB", "CSV", "GeoRSS", "JML", "OSM", "S57", "OGR_GMT", "WAsP", "Selafin",
    "EDIGEO", "Idrisi", "AVCBin", "AVCE00", "TIGER", "UK .NTF", "OGR_SDTS", "SXF",
    "MapML", "VDV", "Geoconcept", "LVBAG", "ODS", "XLSX", "XLS", "SVG", nullptr,
};

// Every HTTP request GDAL would make ends here, unsent.
static CPLHTTPResult* refuseFetch(const char* url, CSLConstList, GDALProgressFunc, void*,
                                  CPLHTTPFetchWriteFunc, void*, void*)
{
    auto* result = static_cast<CPLHTTPResult*>(CPLCalloc(1, sizeof(CPLHTTPResult)));
    result->nStatus = 1;
    result->pszErrBuf = CPLStrdup((std::string("not fetched (grs reads local files only): ") + url).c_str());
    CPLError(CE_Warning, CPLE_AppDefined, "%s", result->pszErrBuf);
    return result;
}

void keepGdalLocal()
{
    CPLHTTPSetFetchCallback(refuseFetch, nullptr);
    CPLSetConfigOption("GML_DOWNLOAD_WFS_SCHEMA", "NO");
}

// GML reads a .gfs (its layout) and an .xsd (its schema) beside the file
// it opens, where a stale one makes a good file fail. It opens the source
// through a link in a private folder of its own, where nothing else lies;
// the folder goes when the program ends.
static std::string gmlFolder, gmlLink;

static void removeGmlLink()
{
    if (!gmlLink.empty())
        unlink(gmlLink.c_str());
    if (!gmlFolder.empty())
        rmdir(gmlFolder.c_str());
    gmlLink.clear();
    gmlFolder.clear();
}

// The name GML is to open the source by: a link to it alone in a private
// folder, or the source's own name when none can be made.
static std::string gmlAlone(const std::string& name)
{
    char* real = realpath(name.c_str(), nullptr);
    if (real == nullptr)
        return name;
    std::string source = real;
    std::free(real);
    const char* temporary = std::getenv("TMPDIR");
    std::string folder = std::string(temporary != nullptr && *temporary == '/' ? temporary : "/tmp")
                         + "/grs-gml-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return name;
    removeGmlLink();
    static bool registered = false;
    if (!registered)
        registered = std::atexit(removeGmlLink) == 0;
    gmlFolder = folder;
    std::string base = name.substr(name.find_last_of('/') + 1);
    gmlLink = folder + "/" + base;
    if (symlink(source.c_str(), gmlLink.c_str()) != 0) {
        gmlLink.clear();
        removeGmlLink();
        return name;
    }
    return gmlLink;
}

GDALDatasetUniquePtr openLocalDataset(const std::string& name, std::string* error)
{
    constexpr unsigned flags = GDAL_OF_VECTOR | GDAL_OF_READONLY;
    CPLErrorReset();
    GDALDriverH driver = GDALIdentifyDriverEx(name.c_str(), flags, localDrivers, nullptr);
    // GML keeps its guess at a layout in a .gfs file beside the source
    // unless told not to.
    const char* gmlOptions[] = {"WRITE_GFS=NO", nullptr};
    const char* chosen[] = {driver ? GDALGetDriverShortName(driver) : nullptr, nullptr};
    bool gml = driver != nullptr && std::strcmp(chosen[0], "GML") == 0;
    std::string opened = gml ? gmlAlone(name) : name;
    GDALDatasetUniquePtr dataset(GDALDataset::FromHandle(
        GDALOpenEx(opened.c_str(), flags, driver ? chosen : localDrivers, gml ? gmlOptions : nullptr, nullptr)));
    if (dataset)
        return dataset;
    std::string why = gdalMessage("no vector driver of GDAL recognises it");
    CPLErrorReset();
    GDALDriverH other = GDALIdentifyDriverEx(name.c_str(), flags, nullptr, nullptr);
    if (driver == nullptr && other != nullptr) {
        const char* longName = GDALGetMetadataItem(other, GDAL_DMD_LONGNAME, nullptr);
        *error = name + ": refused: read as " + (longName ? longName : GDALGetDescription(other))
                 + ", it would reach beyond the file named; grs reads local files through file "
                   "formats only";
        return nullptr;
    }
    *error = name + ": not a drawing or map grs can read: " + why;
    return nullptr;
}
