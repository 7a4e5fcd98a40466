// grs import --to-srs and --from-srs: a source's geometries reprojected
// through OGR's coordinate transformation (PROJ), offline, with the points
// that do not transform dropped and their lines split there.
#include "convert/maps/maps.h"
#include "convert/sources/local_source.h"
#include "convert/sources/ogr_walk.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <cpl_error.h>
#include <ogr_srs_api.h>
#include <sys/stat.h>

namespace {

struct TransformDeleter {
    void operator()(OGRCoordinateTransformation* transform) const
    {
        OGRCoordinateTransformation::DestroyCT(transform);
    }
};
using TransformPtr = std::unique_ptr<OGRCoordinateTransformation, TransformDeleter>;

// One transformation per source SRS met (one per layer, as a rule). The
// SRS is held, so that its address stays its own while geometries that
// name it are replaced.
struct CachedTransform {
    OgrSrsPtr from;
    TransformPtr transform;
    // Where the target holds is cut in longitude and latitude: a source in
    // them is cut as it is; another goes there and back (null: it cannot).
    bool inDegrees;
    TransformPtr toDegrees, fromDegrees;
};

// One curve's vertices after transforming, and which of them transformed.
struct MovedCurve {
    std::vector<double> x, y;
    std::vector<int> ok;
    bool closed;
};

}  // namespace

void keepProjOffline()
{
    // The environment variable is what PROJ consults for every context it
    // makes, GDAL's switch what GDAL hands its own.
    setenv("PROJ_NETWORK", "OFF", 1);
    OSRSetPROJEnableNetwork(FALSE);
}

// The first name in an SRS's text that is a file but not a regular one (a
// FIFO, a device, a folder), which reading would wait on: the text itself,
// or a PROJ parameter's value (+init=FILE:ID, +nadgrids=A,@B). Empty when
// none is.
static std::string notRegularFileIn(const std::string& text)
{
    std::vector<std::string> names = {text};
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of(" \t\n", at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        std::size_t equals = word.find('=');
        std::string value = equals == std::string::npos ? word : word.substr(equals + 1);
        for (std::size_t from = 0; from <= value.size();) {
            std::size_t comma = value.find(',', from);
            std::string name = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            from = comma == std::string::npos ? value.size() + 1 : comma + 1;
            if (!name.empty() && name[0] == '@')
                name.erase(0, 1);
            names.push_back(name);
            if (name.find(':') != std::string::npos)
                names.push_back(name.substr(0, name.find(':')));
        }
    }
    for (const std::string& name : names) {
        struct stat status;
        if (!name.empty() && stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            return name;
    }
    return "";
}

static bool parseSrs(const char* option, const char* text, OgrSrsPtr* srs, std::string* error)
{
    if (text == nullptr)
        return true;
    std::string name = text;
    // A definition in a file is read, but never through GDAL's virtual
    // file systems, some of which reach over the network.
    if (namesVirtualFile(name)) {
        *error = std::string(option) + " '" + text + "': refused: an SRS is read from local "
                 "definitions and files only";
        return false;
    }
    // Files are read as every input is: a regular file, or refused at once.
    if (std::string file = notRegularFileIn(name); !file.empty()) {
        *error = std::string(option) + " '" + text + "': refused: " + file
                 + " is not a regular file, so it is never read";
        return false;
    }
    OgrSrsPtr parsed(new OGRSpatialReference());
    const char* const options[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=YES", nullptr};
    CPLErrorReset();
    if (parsed->SetFromUserInput(text, options) != OGRERR_NONE) {
        *error = std::string(option) + " '" + text + "': not an SRS OGR knows: "
                 + gdalMessage("give an authority code (EPSG:5070), a PROJ string or a WKT file");
        return false;
    }
    // x is easting or longitude, y northing or latitude, whatever order the
    // authority gives its axes, as in the sources' own coordinates.
    parsed->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    *srs = std::move(parsed);
    return true;
}

bool parseReprojection(const char* from, const char* to, Reprojection* reprojection,
                       std::string* error)
{
    if (!parseSrs("--from-srs", from, &reprojection->from, error)
        || !parseSrs("--to-srs", to, &reprojection->to, error))
        return false;
    reprojection->toText = to != nullptr ? to : "";
    return true;
}

// The line strings and rings of a geometry, to be transformed in place
// (curves are made lines before this).
static void simpleCurves(OGRGeometry* geometry, std::vector<OGRSimpleCurve*>* curves)
{
    walkLines(*geometry, [curves](OGRSimpleCurve& curve) { curves->push_back(&curve); }, nullptr);
}

static void addRun(OGRMultiLineString* runs, const MovedCurve& moved, const std::vector<int>& run)
{
    if (run.size() < 2)
        return;
    auto line = std::make_unique<OGRLineString>();
    line->setNumPoints(int(run.size()), FALSE);
    for (std::size_t i = 0; i < run.size(); i++)
        line->setPoint(int(i), moved.x[run[i]], moved.y[run[i]]);
    runs->addGeometryDirectly(line.release());
}

// The runs of transformed vertices of one curve: the whole curve when all
// of it transformed. A closed curve is walked round from just after a
// vertex that failed, so that the run across its closing vertex stays one
// line.
static void addRuns(OGRMultiLineString* runs, const MovedCurve& moved)
{
    int count = int(moved.x.size());
    int cycle = moved.closed ? count - 1 : count;
    int start = 0;
    bool whole = true;
    for (int i = 0; i < count && whole; i++)
        whole = moved.ok[i] != 0;
    if (whole) {
        std::vector<int> all(count);
        for (int i = 0; i < count; i++)
            all[i] = i;
        addRun(runs, moved, all);
        return;
    }
    if (moved.closed) {
        while (start < cycle && moved.ok[start])
            start++;
        start++;
    }
    std::vector<int> run;
    for (int k = 0; k < cycle; k++) {
        int i = (start + k) % cycle;
        if (moved.ok[i]) {
            run.push_back(i);
            continue;
        }
        addRun(runs, moved, run);
        run.clear();
    }
    addRun(runs, moved, run);
}

// Transforms one geometry in place, or, when some of its points do not
// transform, replaces it by the runs of those that do. Returns the number
// of points dropped (a closed ring's closing vertex counted once).
static long long transformGeometry(OGRGeometryUniquePtr* geometry,
                                   OGRCoordinateTransformation* transform)
{
    if ((*geometry)->IsEmpty())
        return 0;
    if ((*geometry)->hasCurveGeometry(TRUE)) {
        OGRGeometryUniquePtr linear((*geometry)->getLinearGeometry());
        if (!linear)
            return 0;
        *geometry = std::move(linear);
    }
    std::vector<OGRSimpleCurve*> curves;
    simpleCurves(geometry->get(), &curves);
    std::vector<MovedCurve> moved(curves.size());
    long long dropped = 0;
    for (std::size_t c = 0; c < curves.size(); c++) {
        const OGRSimpleCurve& curve = *curves[c];
        MovedCurve& m = moved[c];
        int count = curve.getNumPoints();
        m.x.resize(count);
        m.y.resize(count);
        m.ok.assign(count, FALSE);
        curve.getPoints(m.x.data(), sizeof(double), m.y.data(), sizeof(double));
        m.closed = count > 2 && m.x.front() == m.x.back() && m.y.front() == m.y.back();
        if (count > 0)
            transform->Transform(count, m.x.data(), m.y.data(), nullptr, m.ok.data());
        for (int i = 0; i < count; i++) {
            if (!std::isfinite(m.x[i]) || !std::isfinite(m.y[i]))
                m.ok[i] = FALSE;
            if (!m.ok[i] && !(m.closed && i == count - 1))
                dropped++;
        }
        if (m.closed)
            m.ok[count - 1] = m.ok[0];
    }
    if (dropped == 0) {
        for (std::size_t c = 0; c < curves.size(); c++)
            curves[c]->setPoints(int(moved[c].x.size()), moved[c].x.data(), moved[c].y.data());
        return 0;
    }
    auto runs = std::make_unique<OGRMultiLineString>();
    for (const MovedCurve& m : moved)
        addRuns(runs.get(), m);
    geometry->reset(runs.release());
    return dropped;
}

static std::string srsName(const OGRSpatialReference& srs)
{
    const char* name = srs.GetName();
    return name != nullptr && *name != '\0' ? name : "unnamed";
}

// Without --to-srs a map in longitude and latitude is drawn as it is, in
// degrees; the note says so and names the option, with a projection that
// suits any map: equal-area, centred on it.
static void noteDegrees(std::vector<std::string>* notes, const OGRSpatialReference* srs,
                        const OGREnvelope& all, const std::string& sourceName)
{
    if (srs == nullptr || !srs->IsGeographic())
        return;
    // Coordinates beyond longitude and latitude mean that the SRS named is
    // not what the coordinates are in: no note then.
    if (!all.IsInit() || all.MinX < -180.5 || all.MaxX > 180.5 || all.MinY < -90.5
        || all.MaxY > 90.5)
        return;
    char centre[96];
    std::snprintf(centre, sizeof centre, "'+proj=laea +lat_0=%.1f +lon_0=%.1f'",
                  (all.MinY + all.MaxY) / 2, (all.MinX + all.MaxX) / 2);
    notes->push_back(baseName(sourceName) + " is in longitude and latitude ("
                     + srsName(*srs) + "), so the map is drawn in degrees: stretched "
                     "east-west, the more the farther from the equator; --to-srs SRS "
                     "reprojects it (for this map, e.g. --to-srs " + centre
                     + ", equal-area and centred on it)");
}

static bool degreeUnits(const OGRSpatialReference& srs)
{
    return std::fabs(srs.GetAngularUnits() - M_PI / 180) < 1e-12;
}

// How a source's geometries reach longitude and latitude to be cut: as they
// are when they are in them, else through the source's own geographic
// system and from there to the target.
static void degreesOf(const OGRSpatialReference* from, const OGRSpatialReference* to,
                      CachedTransform* cached)
{
    if (from->IsGeographic()) {
        cached->inDegrees = degreeUnits(*from);
        return;
    }
    OgrSrsPtr degrees(from->CloneGeogCS());
    if (!degrees || !degreeUnits(*degrees))
        return;
    degrees->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    CPLErrorReset();
    cached->toDegrees.reset(OGRCreateCoordinateTransformation(from, degrees.get()));
    cached->fromDegrees.reset(OGRCreateCoordinateTransformation(degrees.get(), to));
    if (!cached->toDegrees || !cached->fromDegrees) {
        cached->toDegrees.reset();
        cached->fromDegrees.reset();
    }
    CPLErrorReset();
}

// Cuts one geometry to where the target holds, then transforms it; a
// geometry that needs no cut is transformed just as it would be uncut.
static void cutForTarget(OGRGeometryUniquePtr* geometry, const CachedTransform* cached,
                         const ProjectionWindow& window, long long* dropped, long long* cut,
                         long long* away)
{
    CutResult result = cutNone;
    if (cached->inDegrees) {
        result = cutToWindow(geometry, window);
    } else if (cached->toDegrees) {
        OGRGeometryUniquePtr inDegrees((*geometry)->clone());
        transformGeometry(&inDegrees, cached->toDegrees.get());
        result = cutToWindow(&inDegrees, window);
        if (result != cutNone) {
            *geometry = std::move(inDegrees);
            *dropped += transformGeometry(geometry, cached->fromDegrees.get());
            (*cut)++;
            *away += result == cutAway;
            return;
        }
    }
    *cut += result != cutNone;
    *away += result == cutAway;
    *dropped += transformGeometry(geometry, cached->transform.get());
}

// A reprojection on its way through a source, one geometry at a time.
struct Reprojecting {
    const Reprojection& reprojection;
    std::string sourceName;
    std::vector<CachedTransform> transforms;
    ProjectionWindow window;
    long long dropped = 0, cut = 0, away = 0;
    // Without --to-srs, what the note on degrees needs: the SRS of the
    // first geometry and the envelope of all.
    OgrSrsPtr firstSrs;
    bool firstSeen = false;
    OGREnvelope all;
};

void ReprojectingDeleter::operator()(Reprojecting* reprojecting) const
{
    delete reprojecting;
}

ReprojectingPtr startReprojecting(const Reprojection& reprojection, const std::string& sourceName)
{
    ReprojectingPtr reprojecting(new Reprojecting{reprojection, sourceName, {}, {}, 0, 0, 0, {}, false, {}});
    if (reprojection.to)
        reprojecting->window = projectionWindow(*reprojection.to, "'" + reprojection.toText + "'");
    return reprojecting;
}

bool reprojectOne(Reprojecting* run, OGRGeometryUniquePtr* geometry, std::string* error)
{
    const Reprojection& reprojection = run->reprojection;
    if (!reprojection.to) {
        if (!run->firstSeen) {
            run->firstSeen = true;
            const OGRSpatialReference* srs = (*geometry)->getSpatialReference();
            if (srs != nullptr) {
                const_cast<OGRSpatialReference*>(srs)->Reference();
                run->firstSrs.reset(const_cast<OGRSpatialReference*>(srs));
            }
        }
        OGREnvelope one;
        (*geometry)->getEnvelope(&one);
        run->all.Merge(one);
        return true;
    }
    const OGRSpatialReference* from = reprojection.from ? reprojection.from.get()
                                                        : (*geometry)->getSpatialReference();
    if (from == nullptr) {
        *error = run->sourceName + " names no SRS to reproject from; say what it is in with "
                                   "--from-srs SRS";
        return false;
    }
    CachedTransform* cached = nullptr;
    for (CachedTransform& each : run->transforms) {
        if (each.from.get() == from || each.from->IsSame(from)) {
            cached = &each;
            break;
        }
    }
    if (cached == nullptr) {
        CPLErrorReset();
        TransformPtr made(OGRCreateCoordinateTransformation(from, reprojection.to.get()));
        if (!made) {
            *error = "--to-srs '" + reprojection.toText + "': no transformation from "
                     + srsName(*from) + ": " + gdalMessage("PROJ knows none");
            return false;
        }
        OGRSpatialReference* held = const_cast<OGRSpatialReference*>(from);
        held->Reference();
        run->transforms.push_back({OgrSrsPtr(held), std::move(made), false, {}, {}});
        cached = &run->transforms.back();
        if (run->window.cuts)
            degreesOf(from, reprojection.to.get(), cached);
    }
    if (run->window.cuts)
        cutForTarget(geometry, cached, run->window, &run->dropped, &run->cut, &run->away);
    else
        run->dropped += transformGeometry(geometry, cached->transform.get());
    return true;
}

void reprojectionNotes(Reprojecting* run, std::vector<std::string>* notes)
{
    const Reprojection& reprojection = run->reprojection;
    if (!reprojection.to) {
        noteDegrees(notes, reprojection.from ? reprojection.from.get() : run->firstSrs.get(), run->all,
                    run->sourceName);
        return;
    }
    long long cut = run->cut, away = run->away, dropped = run->dropped;
    if (cut > 0)
        notes->push_back(std::to_string(cut) + (cut == 1 ? " feature" : " features") + " cut to where "
                         + run->window.what
                         + (away > 0 ? ", " + std::to_string(away) + " of them wholly outside and left out" : ""));
    if (dropped > 0)
        notes->push_back(std::to_string(dropped) + (dropped == 1 ? " point" : " points")
                         + " outside what --to-srs '" + reprojection.toText
                         + "' can draw dropped; the lines through them are split there");
}

bool reprojectShapes(SourceShapes* shapes, const Reprojection& reprojection,
                     const std::string& sourceName, std::string* error)
{
    ReprojectingPtr run = startReprojecting(reprojection, sourceName);
    for (OGRGeometryUniquePtr& geometry : shapes->geometries)
        if (!reprojectOne(run.get(), &geometry, error))
            return false;
    reprojectionNotes(run.get(), &shapes->notes);
    return true;
}
