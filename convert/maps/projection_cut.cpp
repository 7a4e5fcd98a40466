// Where a projection holds, in longitude and latitude, and geometries cut
// to it before they are reprojected: to the target system's area of use, a
// Mercator's latitudes to where its y stays finite in practice, and split
// at the antimeridian of a projection that tears the earth there, so that
// no vertex runs off towards infinity and no line is drawn across the map.
#include "convert/maps/maps.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <cpl_error.h>
#include <ogr_geometry.h>

// The latitude at which a spherical Mercator's y equals its x at 180
// degrees, atan(sinh(pi)): the square world of web maps.
constexpr double mercatorLatitude = 85.051128779806592;

// A hair west of the antimeridian, in degrees (about a centimetre): PROJ
// puts a vertex on the antimeridian itself at the west edge, so the piece
// east of it ends just short.
constexpr double antimeridianGap = 1e-7;

static bool methodHas(const char* method, const char* part)
{
    return method != nullptr && std::strstr(method, part) != nullptr;
}

// Projections that draw the whole sphere in one piece around a centre, or
// follow a meridian (the transverse Mercator's), have no edge at the
// antimeridian: they are not split there.
static bool tearsAtAntimeridian(const char* method)
{
    static const char* const whole[] = {"Azimuthal", "Stereographic", "Orthographic",
                                        "Gnomonic", "Transverse_Mercator", "Oblique",
                                        "Hotine", "Perspective"};
    for (const char* name : whole)
        if (methodHas(method, name))
            return false;
    return true;
}

static double centralMeridian(const OGRSpatialReference& target)
{
    for (const char* parameter : {SRS_PP_CENTRAL_MERIDIAN, SRS_PP_LONGITUDE_OF_CENTER,
                                  SRS_PP_LONGITUDE_OF_ORIGIN}) {
        OGRErr error = OGRERR_NONE;
        double value = target.GetProjParm(parameter, 0, &error);
        if (error == OGRERR_NONE && value != 0)
            return value;
    }
    return 0;
}

static std::string degreesText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

ProjectionWindow projectionWindow(const OGRSpatialReference& target, const std::string& targetName)
{
    ProjectionWindow window;
    if (!target.IsProjected())
        return window;
    const char* method = target.GetAttrValue("PROJECTION");
    double west = -180, south = -90, east = 180, north = 90;
    std::vector<std::string> why;
    double w, s, e, n;
    const char* area = nullptr;
    if (target.GetAreaOfUse(&w, &s, &e, &n, &area) && std::isfinite(w) && std::isfinite(s)
        && std::isfinite(e) && std::isfinite(n) && !(w <= -180 && e >= 180 && s <= -90 && n >= 90)) {
        west = w;
        south = s;
        east = e;
        north = n;
        std::string named = area != nullptr ? area : "";
        while (!named.empty() && named.back() == '.')
            named.pop_back();
        why.push_back(std::string("its area of use") + (named.empty() ? "" : ", " + named)
                      + ": " + degreesText(w) + " to " + degreesText(e) + " east, " + degreesText(s) + " to "
                      + degreesText(n) + " north");
    }
    bool mercator = methodHas(method, "Mercator") && !methodHas(method, "Transverse")
                    && !methodHas(method, "Oblique") && !methodHas(method, "Hotine");
    if (mercator && (south < -mercatorLatitude || north > mercatorLatitude)) {
        south = std::max(south, -mercatorLatitude);
        north = std::min(north, mercatorLatitude);
        why.push_back("a Mercator's latitudes, within 85.0511 degrees of the equator");
    }
    bool split = tearsAtAntimeridian(method);
    double cut = std::remainder(centralMeridian(target) + 180, 360);  // in [-180, 180]
    if (split)
        why.push_back("split at its antimeridian, " + degreesText(std::fabs(cut))
                      + (cut < 0 ? " degrees west" : cut > 0 && cut < 180 ? " degrees east" : " degrees"));
    if (why.empty())
        return window;
    // Longitudes are periodic: the window is laid out over three turns, so
    // that a source in 0 to 360 degrees, or past 180 for a line that crosses
    // it, is cut the same way.
    if (east < west)
        east += 360;
    if (east - west >= 360)
        window.turns.push_back({-540, south, 540, north});
    else
        for (int turn = -2; turn <= 2; turn++)
            if (west + 360 * turn < 540 && east + 360 * turn > -540)
                window.turns.push_back({west + 360 * turn, south, east + 360 * turn, north});
    if (split)
        for (int k = -3; k <= 3; k++)
            if (std::fabs(cut + 360 * k) < 540)
                window.antimeridians.push_back(cut + 360 * k);
    // The boxes a geometry is cut to: each turn less a hair either side of
    // each antimeridian, so that a vertex the cut makes is unambiguously on
    // one side, and the boxes do not touch.
    for (const WindowBox& turn : window.turns) {
        double start = turn.west;
        for (double at : window.antimeridians) {
            if (at <= turn.west || at >= turn.east)
                continue;
            window.boxes.push_back({start, south, at - antimeridianGap, north});
            start = at + antimeridianGap;
        }
        window.boxes.push_back({start, south, turn.east, north});
    }
    window.cuts = true;
    window.what = targetName + " holds (" + why.front();
    for (std::size_t i = 1; i < why.size(); i++)
        window.what += "; " + why[i];
    window.what += ")";
    return window;
}

// Inside when within one turn of the area and across no antimeridian; a
// geometry that only touches one (a country's edge at 180 degrees) is drawn
// as PROJ places it, on that side.
bool insideWindow(const ProjectionWindow& window, const OGREnvelope& envelope)
{
    for (double at : window.antimeridians)
        if (envelope.MinX < at && envelope.MaxX > at)
            return false;
    for (const WindowBox& turn : window.turns)
        if (envelope.MinX >= turn.west && envelope.MaxX <= turn.east && envelope.MinY >= turn.south
            && envelope.MaxY <= turn.north)
            return true;
    return false;
}

static bool isSurface(const OGRGeometry& geometry)
{
    return geometry.getDimension() == 2;
}

// The lines of a geometry's rings and line strings, for a geometry that
// GEOS cannot intersect as a surface.
static OGRGeometryUniquePtr linework(const OGRGeometry& geometry)
{
    if (!isSurface(geometry))
        return OGRGeometryUniquePtr(geometry.clone());
    OGRGeometryUniquePtr boundary(geometry.Boundary());
    return boundary;
}

CutResult cutToWindow(OGRGeometryUniquePtr* geometry, const ProjectionWindow& window)
{
    OGREnvelope envelope;
    (*geometry)->getEnvelope(&envelope);
    if (insideWindow(window, envelope))
        return cutNone;
    auto clip = std::make_unique<OGRMultiPolygon>();
    for (const WindowBox& box : window.boxes) {
        if (box.east < envelope.MinX || box.west > envelope.MaxX || box.north < envelope.MinY
            || box.south > envelope.MaxY)
            continue;
        auto ring = std::make_unique<OGRLinearRing>();
        ring->addPoint(box.west, box.south);
        ring->addPoint(box.east, box.south);
        ring->addPoint(box.east, box.north);
        ring->addPoint(box.west, box.north);
        ring->addPoint(box.west, box.south);
        auto polygon = std::make_unique<OGRPolygon>();
        polygon->addRingDirectly(ring.release());
        clip->addGeometryDirectly(polygon.release());
    }
    OGRSpatialReference* srs = const_cast<OGRSpatialReference*>((*geometry)->getSpatialReference());
    if (clip->IsEmpty()) {
        geometry->reset(new OGRMultiLineString());
        (*geometry)->assignSpatialReference(srs);
        return cutAway;
    }
    // GEOS refuses a surface whose rings cross themselves: mended first,
    // and if that fails too, its rings are cut as lines.
    CPLErrorReset();
    OGRGeometryUniquePtr kept((*geometry)->Intersection(clip.get()));
    if (!kept && isSurface(**geometry)) {
        OGRGeometryUniquePtr valid((*geometry)->MakeValid());
        if (valid)
            kept.reset(valid->Intersection(clip.get()));
        if (!kept) {
            OGRGeometryUniquePtr lines = linework(**geometry);
            if (lines)
                kept.reset(lines->Intersection(clip.get()));
        }
    }
    CPLErrorReset();
    if (!kept)
        return cutNone;  // left as it was: the transformation drops what it cannot draw
    bool away = kept->IsEmpty();
    kept->assignSpatialReference(srs);
    *geometry = std::move(kept);
    return away ? cutAway : cutPart;
}
