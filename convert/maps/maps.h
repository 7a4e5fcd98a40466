// The map-making steps of grs import between reading a source and fitting
// it into a picture: reprojecting its geometries, and turning polygons into
// the network of their borders, each shared border once.
#pragma once

#include <memory>
#include <string>
#include <vector>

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

// A box of longitude and latitude, in degrees.
struct WindowBox {
    double west, south, east, north;
};

// Where a target system holds, as geometries in longitude and latitude are
// cut to it: its area of use (laid out over several turns of longitude), a
// Mercator's latitudes to 85.0511 degrees, and the antimeridians where the
// projection tears the earth.
struct ProjectionWindow {
    bool cuts = false;                 // false: the projection holds everywhere
    std::vector<WindowBox> turns;      // the area, once a turn of longitude
    std::vector<double> antimeridians; // longitudes where the map tears
    std::vector<WindowBox> boxes;      // the turns less a hair at each antimeridian
    std::string what;                  // "EPSG:3857's area of use (...) and ..."
};

ProjectionWindow projectionWindow(const OGRSpatialReference& target, const std::string& targetName);

// Whether a geometry's envelope (in degrees) needs no cut.
bool insideWindow(const ProjectionWindow& window, const OGREnvelope& envelope);

enum CutResult { cutNone, cutPart, cutAway };

// Cuts a geometry in longitude and latitude to the window's boxes; what is
// left may be empty (cutAway).
CutResult cutToWindow(OGRGeometryUniquePtr* geometry, const ProjectionWindow& window);

// The SRS as a picture's map line names it: its authority code, or one the
// database matches exactly, else a PROJ string that fits the line; empty
// when none does.
std::string srsForMapLine(const OGRSpatialReference& srs);

// The SRS a map line names, from local definitions only; null when GDAL
// does not know it.
OgrSrsPtr srsOfMapLine(const std::string& text);

// The same, one geometry at a time as a source is read: started once,
// each geometry reprojected in place (false, a usage error in error, as
// above), and the notes said at the end.
struct Reprojecting;
struct ReprojectingDeleter {
    void operator()(Reprojecting* reprojecting) const;
};
using ReprojectingPtr = std::unique_ptr<Reprojecting, ReprojectingDeleter>;
ReprojectingPtr startReprojecting(const Reprojection& reprojection, const std::string& sourceName);
bool reprojectOne(Reprojecting* reprojecting, OGRGeometryUniquePtr* geometry, std::string* error);
void reprojectionNotes(Reprojecting* reprojecting, std::vector<std::string>* notes);

// Replaces the polygons among the geometries by their borders: every edge
// that rings share is kept once, and the edges are chained into lines that
// run on until three or more borders meet. All of them form one geometry,
// so simplifying it moves a shared border once, for both sides alike.
void bordersOnce(SourceShapes* shapes);
