// grs import --borders-once: the polygons of a map turned into the network
// of their borders. An edge that two rings share (the same two vertices, in
// either direction) is kept once, and the edges are chained into lines that
// stop where three or more borders meet.
#include "convert/maps/maps.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

struct PointKey {
    std::uint64_t x, y;
    bool operator==(const PointKey& other) const { return x == other.x && y == other.y; }
};

struct PointKeyHash {
    std::size_t operator()(const PointKey& key) const
    {
        std::uint64_t h = key.x * 0x9E3779B97F4A7C15ull;
        h ^= key.y + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        return std::size_t(h ^ (h >> 31));
    }
};

// The rings of every polygon as vertex numbers, each vertex once for its
// place, and the edges between them.
struct Network {
    std::vector<double> x, y;
    std::unordered_map<PointKey, std::uint32_t, PointKeyHash> vertexOf;
    // The rings one after another, closing vertex not repeated; ring r
    // holds ringVertices[ringStart[r]] to ringVertices[ringStart[r + 1]].
    std::vector<std::uint32_t> ringVertices;
    std::vector<std::size_t> ringStart = {0};
    std::vector<std::uint32_t> ringEdges;  // beside each vertex: the edge from it to the next
    std::unordered_map<std::uint64_t, std::uint32_t> edgeOf;
    std::vector<std::uint32_t> edgeA, edgeB;
    std::vector<std::uint32_t> firstEdge;  // per vertex, into incident; one past the end last
    std::vector<std::uint32_t> incident;
};

}  // namespace

static std::uint64_t bitsOf(double value)
{
    if (value == 0)
        value = 0;  // -0 and 0 are one place
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

static std::uint32_t vertexAt(Network* network, double x, double y)
{
    PointKey key = {bitsOf(x), bitsOf(y)};
    auto [at, added] = network->vertexOf.try_emplace(key, std::uint32_t(network->x.size()));
    if (added) {
        network->x.push_back(x);
        network->y.push_back(y);
    }
    return at->second;
}

static std::size_t ringCount(const Network& network)
{
    return network.ringStart.size() - 1;
}

static void addRing(Network* network, const OGRLinearRing& ring)
{
    std::vector<std::uint32_t>& vertices = network->ringVertices;
    std::size_t start = network->ringStart.back();
    for (int i = 0; i < ring.getNumPoints(); i++) {
        std::uint32_t v = vertexAt(network, ring.getX(i), ring.getY(i));
        if (vertices.size() == start || vertices.back() != v)
            vertices.push_back(v);
    }
    while (vertices.size() > start + 1 && vertices.back() == vertices[start])
        vertices.pop_back();
    if (vertices.size() >= start + 2)
        network->ringStart.push_back(vertices.size());
    else
        vertices.resize(start);
}

// Takes the polygon rings of a geometry into the network and copies what
// else it holds into rest. True when it held a polygon.
static bool takePolygons(const OGRGeometry& geometry, Network* network,
                         OGRGeometryCollection* rest)
{
    if (geometry.IsEmpty())
        return false;
    OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
    if (type == wkbPolygon || type == wkbTriangle) {
        for (const OGRLinearRing* ring : *geometry.toPolygon())
            addRing(network, *ring);
        return true;
    }
    if (type == wkbPolyhedralSurface || type == wkbTIN) {
        for (const OGRPolygon* face : *geometry.toPolyhedralSurface())
            takePolygons(*face, network, rest);
        return true;
    }
    if (OGR_GT_IsSubClassOf(type, wkbGeometryCollection)) {
        bool any = false;
        for (const OGRGeometry* part : *geometry.toGeometryCollection())
            any = takePolygons(*part, network, rest) || any;
        return any;
    }
    rest->addGeometryDirectly(geometry.clone());
    return false;
}

static void linkEdges(Network* network)
{
    // Every vertex has its place: the table that found them goes.
    decltype(network->vertexOf)().swap(network->vertexOf);
    network->ringEdges.resize(network->ringVertices.size());
    for (std::size_t r = 0; r < ringCount(*network); r++) {
        const std::uint32_t* ring = &network->ringVertices[network->ringStart[r]];
        std::size_t size = network->ringStart[r + 1] - network->ringStart[r];
        std::uint32_t* edges = &network->ringEdges[network->ringStart[r]];
        for (std::size_t k = 0; k < size; k++) {
            std::uint32_t a = ring[k], b = ring[(k + 1) % size];
            std::uint32_t low = std::min(a, b), high = std::max(a, b);
            auto [at, added] = network->edgeOf.try_emplace(
                (std::uint64_t(low) << 32) | high, std::uint32_t(network->edgeA.size()));
            if (added) {
                network->edgeA.push_back(low);
                network->edgeB.push_back(high);
            }
            edges[k] = at->second;
        }
    }
    decltype(network->edgeOf)().swap(network->edgeOf);
    std::size_t vertices = network->x.size();
    network->firstEdge.assign(vertices + 1, 0);
    for (std::size_t e = 0; e < network->edgeA.size(); e++) {
        network->firstEdge[network->edgeA[e] + 1]++;
        network->firstEdge[network->edgeB[e] + 1]++;
    }
    for (std::size_t v = 0; v < vertices; v++)
        network->firstEdge[v + 1] += network->firstEdge[v];
    network->incident.resize(network->firstEdge[vertices]);
    std::vector<std::uint32_t> filled(network->firstEdge.begin(), network->firstEdge.end() - 1);
    for (std::size_t e = 0; e < network->edgeA.size(); e++) {
        network->incident[filled[network->edgeA[e]]++] = std::uint32_t(e);
        network->incident[filled[network->edgeB[e]]++] = std::uint32_t(e);
    }
}

static std::uint32_t degreeOf(const Network& network, std::uint32_t v)
{
    return network.firstEdge[v + 1] - network.firstEdge[v];
}

// The chain that leaves start by edge, through vertices where only two
// borders meet, up to the next vertex where more (or fewer) do, or back to
// an edge already taken.
static std::vector<std::uint32_t> walkChain(const Network& network, std::uint32_t start,
                                            std::uint32_t edge, std::vector<char>* taken)
{
    std::vector<std::uint32_t> chain = {start};
    std::uint32_t v = start;
    for (;;) {
        (*taken)[edge] = 1;
        v = network.edgeA[edge] == v ? network.edgeB[edge] : network.edgeA[edge];
        chain.push_back(v);
        if (degreeOf(network, v) != 2)
            break;
        const std::uint32_t* two = &network.incident[network.firstEdge[v]];
        std::uint32_t next = two[0] == edge ? two[1] : two[0];
        if ((*taken)[next])
            break;
        edge = next;
    }
    return chain;
}

// The chains, one after another, and where each ends.
struct Chains {
    std::vector<std::uint32_t> vertices;
    std::vector<std::size_t> ends;
};

// A closed chain through no meeting point is a ring of its own (an island,
// or a hole filled by a neighbour): as a polygon's ring it keeps at least a
// triangle when simplified.
static bool isIsland(const Network& network, const std::uint32_t* chain, std::size_t size)
{
    return size > 3 && chain[0] == chain[size - 1] && degreeOf(network, chain[0]) == 2;
}

static void putWord(unsigned char** at, std::uint32_t value)
{
    std::memcpy(*at, &value, sizeof value);
    *at += sizeof value;
}

static void putDouble(unsigned char** at, double value)
{
    std::memcpy(*at, &value, sizeof value);
    *at += sizeof value;
}

// The chains as one geometry collection: line strings, and the islands as
// polygons. It is made from well-known binary, which OGR reads into a
// collection of the right size at once: adding the parts one by one would
// grow its array a slot at a time.
static OGRGeometryUniquePtr collectionOf(const Network& network, const Chains& chains)
{
    const unsigned char order = 1;  // little-endian, as written below
    static_assert(std::endian::native == std::endian::little, "well-known binary is written in the machine's order");
    std::size_t bytes = 9;
    for (std::size_t c = 0, begin = 0; c < chains.ends.size(); begin = chains.ends[c], c++) {
        std::size_t size = chains.ends[c] - begin;
        bytes += 9 + 16 * size + (isIsland(network, &chains.vertices[begin], size) ? 4 : 0);
    }
    std::vector<unsigned char> wkb(bytes);
    unsigned char* at = wkb.data();
    *at++ = order;
    putWord(&at, wkbGeometryCollection);
    putWord(&at, std::uint32_t(chains.ends.size()));
    for (std::size_t c = 0, begin = 0; c < chains.ends.size(); begin = chains.ends[c], c++) {
        const std::uint32_t* chain = &chains.vertices[begin];
        std::size_t size = chains.ends[c] - begin;
        *at++ = order;
        if (isIsland(network, chain, size)) {
            putWord(&at, wkbPolygon);
            putWord(&at, 1);
        } else {
            putWord(&at, wkbLineString);
        }
        putWord(&at, std::uint32_t(size));
        for (std::size_t i = 0; i < size; i++) {
            putDouble(&at, network.x[chain[i]]);
            putDouble(&at, network.y[chain[i]]);
        }
    }
    OGRGeometry* made = nullptr;
    if (OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &made, bytes) != OGRERR_NONE)
        return nullptr;
    return OGRGeometryUniquePtr(made);
}

// Every edge once, in the order the rings first reach them: first the
// chains that start where three or more borders meet (or a border ends),
// then the closed rings that meet no other border.
static OGRGeometryUniquePtr chainBorders(const Network& network)
{
    Chains chains;
    std::vector<char> taken(network.edgeA.size(), 0);
    for (int pass = 0; pass < 2; pass++) {
        for (std::size_t r = 0; r < ringCount(network); r++) {
            for (std::size_t k = network.ringStart[r]; k < network.ringStart[r + 1]; k++) {
                std::uint32_t edge = network.ringEdges[k];
                std::uint32_t from = network.ringVertices[k];
                if (taken[edge] || (pass == 0 && degreeOf(network, from) == 2))
                    continue;
                std::vector<std::uint32_t> chain = walkChain(network, from, edge, &taken);
                chains.vertices.insert(chains.vertices.end(), chain.begin(), chain.end());
                chains.ends.push_back(chains.vertices.size());
            }
        }
    }
    return collectionOf(network, chains);
}

void bordersOnce(SourceShapes* shapes)
{
    Network network;
    std::vector<OGRGeometryUniquePtr> kept;
    std::size_t networkAt = std::size_t(-1);
    for (OGRGeometryUniquePtr& geometry : shapes->geometries) {
        if (geometry->hasCurveGeometry(TRUE)) {
            OGRGeometryUniquePtr linear(geometry->getLinearGeometry());
            if (linear)
                geometry = std::move(linear);
        }
        auto rest = std::make_unique<OGRGeometryCollection>();
        if (!takePolygons(*geometry, &network, rest.get())) {
            kept.push_back(std::move(geometry));
            continue;
        }
        // Its rings are in the network: the polygon itself goes now, not
        // once the whole network is made.
        geometry.reset();
        if (networkAt == std::size_t(-1))
            networkAt = kept.size();
        if (!rest->IsEmpty())
            kept.push_back(OGRGeometryUniquePtr(rest.release()));
    }
    if (networkAt == std::size_t(-1)) {
        // Every geometry was moved into kept: they go back as they were.
        shapes->geometries = std::move(kept);
        shapes->notes.push_back("--borders-once found no polygons: the lines are written as "
                                "they are");
        return;
    }
    shapes->geometries = std::vector<OGRGeometryUniquePtr>();
    linkEdges(&network);
    OGRGeometryUniquePtr borders = chainBorders(network);
    if (borders)
        kept.insert(kept.begin() + std::ptrdiff_t(networkAt), std::move(borders));
    shapes->geometries = std::move(kept);
}
