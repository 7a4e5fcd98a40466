// Generated GRS pictures: coordinates written the way the bundled pictures
// and hand-made files write them, mostly short fixed-point numbers with now
// and then a sign, an exponent or a long fraction.
#include "picture_gen.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/splitmix.h"

static std::uint64_t nextRandom(std::uint64_t* state)
{
    return splitmix64(state);
}

static int randomBelow(std::uint64_t* state, int bound)
{
    return static_cast<int>(nextRandom(state) % static_cast<std::uint64_t>(bound));
}

// One coordinate in [-1000, 1000): 4 decimals in most cases, like the bundled
// pictures, else a plain integer, a long fraction or scientific notation.
static int appendCoordinate(char* out, std::size_t room, std::uint64_t* state)
{
    double value = (static_cast<double>(nextRandom(state) >> 11) / 9007199254740992.0) * 2000.0 - 1000.0;
    int kind = randomBelow(state, 20);
    if (kind < 14)
        return std::snprintf(out, room, "%.4f", value);
    if (kind < 16)
        return std::snprintf(out, room, "%d", static_cast<int>(value));
    if (kind < 18)
        return std::snprintf(out, room, "%.9f", value);
    return std::snprintf(out, room, "%.5e", value);
}

std::size_t writePicture(const std::string& path, std::size_t bytes, std::uint64_t seed)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::uint64_t state = seed;
    std::size_t written = 0;
    written += static_cast<std::size_t>(std::fprintf(file,
        "Generated picture for the benchmarks\nseed %llu, at least %zu bytes\n*\n",
        static_cast<unsigned long long>(seed), bytes));
    written += static_cast<std::size_t>(std::fprintf(file, "-1000 1000 1000 -1000\n"));
    // The polyline count is known only at the end: a blank-padded field is
    // kept for it and filled in last (leading blanks are skipped by readers).
    long countAt = std::ftell(file);
    written += static_cast<std::size_t>(std::fprintf(file, "%12s\n", ""));
    int polylines = 0;
    char line[256];
    while (written < bytes) {
        int points = 2 + randomBelow(&state, 999);
        written += static_cast<std::size_t>(std::fprintf(file, "%d\n", points));
        for (int i = 0; i < points; i++) {
            int n = appendCoordinate(line, sizeof line, &state);
            line[n++] = ' ';
            n += appendCoordinate(line + n, sizeof line - static_cast<std::size_t>(n), &state);
            line[n++] = i % 4 == 3 || i == points - 1 ? '\n' : ' ';
            if (randomBelow(&state, 50) == 0)
                line[n++] = '\t';
            std::fwrite(line, 1, static_cast<std::size_t>(n), file);
            written += static_cast<std::size_t>(n);
        }
        polylines++;
    }
    std::fseek(file, countAt, SEEK_SET);
    std::fprintf(file, "%12d", polylines);
    bool ok = std::fclose(file) == 0;
    return ok ? written : 0;
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
