// The coordinate system of a map as its picture's map line names it, and
// back: an authority code where it has one, else a PROJ string that fits
// the line.
#include "convert/maps/maps.h"

#include <cstring>

#include <cpl_conv.h>
#include <cpl_error.h>

#include "command/map_header.h"

std::string srsForMapLine(const OGRSpatialReference& srs)
{
    const char* authority = srs.GetAuthorityName(nullptr);
    const char* code = srs.GetAuthorityCode(nullptr);
    if (authority != nullptr && code != nullptr && *authority != '\0' && *code != '\0')
        return std::string(authority) + ":" + code;
    // A definition read from a file (a Shapefile's .prj) often names no
    // authority; one that the database knows exactly is named by its code.
    int count = 0;
    int* confidence = nullptr;
    OGRSpatialReferenceH* matches = srs.FindMatches(nullptr, &count, &confidence);
    std::string found;
    if (matches != nullptr && count > 0 && confidence[0] == 100) {
        const OGRSpatialReference* best = OGRSpatialReference::FromHandle(matches[0]);
        authority = best->GetAuthorityName(nullptr);
        code = best->GetAuthorityCode(nullptr);
        if (authority != nullptr && code != nullptr && best->IsSame(&srs))
            found = std::string(authority) + ":" + code;
    }
    OSRFreeSRSArray(matches);
    CPLFree(confidence);
    if (!found.empty())
        return found;
    char* proj = nullptr;
    CPLErrorReset();
    if (srs.exportToProj4(&proj) == OGRERR_NONE && proj != nullptr) {
        std::string text = proj;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        // Said by every PROJ string of a system; left out to save room.
        for (const char* implied : {" +no_defs", " +type=crs"})
            if (std::size_t at = text.find(implied); at != std::string::npos)
                text.erase(at, std::strlen(implied));
        found = srsFitsMapLine(text) ? text : "";
    }
    CPLFree(proj);
    CPLErrorReset();
    return found;
}

OgrSrsPtr srsOfMapLine(const std::string& text)
{
    OgrSrsPtr srs(new OGRSpatialReference());
    // Local definitions only, and no file: a picture's line is not a name
    // to open.
    const char* const options[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
    CPLErrorReset();
    if (srs->SetFromUserInput(text.c_str(), options) != OGRERR_NONE) {
        CPLErrorReset();
        return nullptr;
    }
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}
