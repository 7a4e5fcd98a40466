// The map-making steps of grs import between reading a source and fitting
// it into a picture: reprojecting its geometries, and turning polygons into
// the network of their borders, each shared border once.
#pragma once

#include <memory>
#include <string>

#include <ogr_spatialref.h>

#include "convert/sources/ogr_source.h"

struct OgrSrsReleaser {
    void operator()(OGRSpatialReference* srs) const { srs->Release(); }
};
using OgrSrsPtr = std::unique_ptr<OGRSpatialReference, OgrSrsReleaser>;

// What --from-srs and --to-srs asked for, parsed; either may be empty.
struct Reprojection {
    OgrSrsPtr from;     // what the source is in, over what it names itself
    OgrSrsPtr to;       // what the picture is drawn in
    std::string toText; // --to-srs as given, for the notes
};

// Turns PROJ's network access off for the whole run, whatever the
// environment says: grids are never fetched.
void keepProjOffline();

// Parses --from-srs and --to-srs (null when not given) as OGR's
// SetFromUserInput reads them, from local definitions only. False, with
// the message, when one is not an SRS OGR knows.
bool parseReprojection(const char* from, const char* to, Reprojection* reprojection,
                       std::string* error);

// Reprojects every geometry of the source to the --to-srs, from --from-srs
// or what the source names. A point that does not transform is dropped and
// its line split there; the notes count them. Without --to-srs only a note,
// for a source in longitude and latitude. False (a usage error, in error)
// when a geometry has no SRS to reproject from.
bool reprojectShapes(SourceShapes* shapes, const Reprojection& reprojection,
                     const std::string& sourceName, std::string* error);

// Replaces the polygons among the geometries by their borders: every edge
// that rings share is kept once, and the edges are chained into lines that
// run on until three or more borders meet. All of them form one geometry,
// so simplifying it moves a shared border once, for both sides alike.
void bordersOnce(SourceShapes* shapes);
