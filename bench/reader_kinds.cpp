// The reader's speed on each kind of picture, for bench/reader_vs_commit.sh,
// which compiles this one file against the reader of two commits and runs
// the two programs in turn. It uses only the reader's interface that every
// commit has, and reads a vertex the way the viewer of the commit does.
//
//   reader_kinds --write FOLDER   writes the pictures, one of each kind
//   reader_kinds --time N FILE... reads each file N times; prints its name
//                                 and the median milliseconds of a reading
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "grs/pick.h"
#include "grs/reader.h"
#include "picture_gen.h"
#include "support/splitmix.h"

namespace {

// About this many bytes per picture: large enough that a reading takes tens
// of milliseconds, small enough to stay in the page cache.
constexpr std::size_t pictureBytes = 12u << 20;

double uniform(std::uint64_t* state)
{
    return static_cast<double>(splitmix64(state) >> 11) / 9007199254740992.0;
}

// One coordinate of each kind but the mixed one, which bench/picture_gen.cpp
// writes.
int fourDecimals(char* out, std::uint64_t* state)
{
    // As the bundled pictures write them: from 0 to 10, trailing zeros left out.
    int n = std::snprintf(out, 32, "%.4f", uniform(state) * 10);
    while (out[n - 1] == '0')
        --n;
    if (out[n - 1] == '.')
        --n;
    return n;
}

int integers(char* out, std::uint64_t* state)
{
    return std::snprintf(out, 32, "%d", static_cast<int>(uniform(state) * 2000) - 1000);
}

int longFractions(char* out, std::uint64_t* state)
{
    return std::snprintf(out, 32, "%.9f", uniform(state) * 2000 - 1000);
}

int exponents(char* out, std::uint64_t* state)
{
    return std::snprintf(out, 32, "%.5e", uniform(state) * 2000 - 1000);
}

bool writeKind(const std::string& path, int (*coordinate)(char*, std::uint64_t*))
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::uint64_t state = 1;
    std::string body;
    int polylines = 0;
    while (body.size() < pictureBytes) {
        int points = 2 + static_cast<int>(splitmix64(&state) % 999);
        body += std::to_string(points) + "\n";
        for (int i = 0; i < points; i++) {
            char x[32], y[32];
            body.append(x, static_cast<std::size_t>(coordinate(x, &state)));
            body += ' ';
            body.append(y, static_cast<std::size_t>(coordinate(y, &state)));
            body += '\n';
        }
        polylines++;
    }
    std::fprintf(file, "A picture for the reader's benchmark\n*\n-1000 1000 1000 -1000\n%d\n", polylines);
    std::fwrite(body.data(), 1, body.size(), file);
    return std::fclose(file) == 0;
}

// The vertex read as the viewer of this commit reads it: by the batch read
// where the reader has one, else by the point read, else float by float.
template <typename Reader>
bool readPoints(Reader* reader, GrsPoint* points, int count, int* read)
{
    if constexpr (requires { grsReadPoints(reader, points, count, read); }) {
        return grsReadPoints(reader, points, count, read);
    } else {
        *read = 0;
        for (int j = 0; j < count; j++) {
            float x = 0, y = 0;
            bool ok;
            if constexpr (requires { grsReadPoint(reader, &x, &y); })
                ok = grsReadPoint(reader, &x, &y);
            else
                ok = grsReadFloat(reader, &x) && grsReadFloat(reader, &y);
            if (!ok)
                return false;
            points[j] = {x, y};
            ++*read;
        }
        return true;
    }
}

// One reading of the file, its values folded into a checksum.
double readOnce(const char* path)
{
    static GrsReader reader;
    static GrsPoint points[1000];
    int file = open(path, O_RDONLY);
    if (file < 0)
        return -1;
    grsStartDescriptor(&reader, file);
    double sum = 0;
    float extent[4];
    int polylines = 0;
    if (grsSkipHeader(&reader) && grsReadFloat(&reader, &extent[0]) && grsReadFloat(&reader, &extent[1])
        && grsReadFloat(&reader, &extent[2]) && grsReadFloat(&reader, &extent[3])
        && grsReadInt(&reader, &polylines)) {
        for (int i = 0; i < polylines; i++) {
            int count = 0;
            if (!grsReadInt(&reader, &count) || count < 0 || count > 1000)
                break;
            int read = 0;
            bool ok = readPoints(&reader, points, count, &read);
            for (int j = 0; j < read; j++)
                sum += points[j].x + static_cast<double>(points[j].y);
            if (!ok)
                break;
        }
    }
    close(file);
    return sum;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        std::string folder = argv[2];
        bool ok = writeKind(folder + "/four-decimals.grs", fourDecimals)
                  && writePicture(folder + "/mixed.grs", pictureBytes, 15) != 0
                  && writeKind(folder + "/integers.grs", integers)
                  && writeKind(folder + "/long-fractions.grs", longFractions)
                  && writeKind(folder + "/exponents.grs", exponents);
        return ok ? 0 : 1;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--time") == 0) {
        int times = std::atoi(argv[2]);
        for (int f = 3; f < argc; f++) {
            std::vector<double> ms;
            double sum = readOnce(argv[f]);
            for (int t = 0; t < times; t++) {
                auto start = std::chrono::steady_clock::now();
                double again = readOnce(argv[f]);
                std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
                if (again != sum) {
                    std::fprintf(stderr, "reader_kinds: %s read differently\n", argv[f]);
                    return 1;
                }
                ms.push_back(spent.count());
            }
            std::sort(ms.begin(), ms.end());
            std::printf("%s %.3f %.17g\n", argv[f], ms[ms.size() / 2], sum);
        }
        return 0;
    }
    std::fprintf(stderr, "usage: reader_kinds --write FOLDER | --time N FILE...\n");
    return 2;
}
