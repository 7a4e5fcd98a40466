// The reading loops behind the reading benchmarks. All three walk a picture
// the way drawGRSFile does (header, extent, counts, points) and fold every
// value into a checksum so that no read can be optimised away.
#include "picture_reads.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "grs/examine.h"
#include "grs/open.h"
#include "grs/reader.h"

static double readPicture(GrsReader* reader)
{
    double sum = 0;
    float extent[4];
    int polylines = 0;
    if (!grsSkipHeader(reader))
        return -1;
    for (float& value : extent) {
        grsReadFloat(reader, &value);
        sum += value;
    }
    if (!grsReadInt(reader, &polylines))
        return -1;
    for (int i = 0; i < polylines; i++) {
        int points = 0;
        if (!grsReadInt(reader, &points))
            break;
        sum += points;
        // In batches, as the viewer reads them.
        static GrsPoint batch[1000];
        bool whole = true;
        for (int done = 0; whole && done < points;) {
            int read = 0;
            whole = grsReadPoints(reader, batch, std::min(points - done, 1000), &read);
            for (int k = 0; k < read; k++)
                sum += batch[k].x + static_cast<double>(batch[k].y);
            done += read;
        }
        if (!whole)
            break;
    }
    return sum;
}

// Reads as the viewer does: opened by the open rule, read from the descriptor.
double readWithReader(const char* path)
{
    int file = grsOpenPicture(path);
    if (file < 0)
        return -1;
    GrsReader reader;
    grsStartDescriptor(&reader, file);
    double sum = readPicture(&reader);
    close(file);
    return sum;
}

double readWithStream(const char* path)
{
    std::ifstream file(path);
    if (!file)
        return -1;
    double sum = 0;
    char line[80];
    do {
        if (!file.getline(line, sizeof line))
            return -1;
    } while (line[0] != '*');
    float extent[4];
    int polylines = 0;
    for (float& value : extent) {
        file >> value;
        sum += value;
    }
    if (!(file >> polylines))
        return -1;
    for (int i = 0; i < polylines; i++) {
        int points = 0;
        if (!(file >> points))
            break;
        sum += points;
        for (int j = 0; j < points; j++) {
            float x = 0, y = 0;
            if (!(file >> x >> y))
                break;
            sum += x + static_cast<double>(y);
        }
    }
    return sum;
}

// The ceiling: no refills, no grammar of its own, no stream; only white space
// skipping and std::from_chars. It accepts what from_chars accepts, which is
// enough for the generated pictures.
// The string's closing NUL stops the skip at the end.
static const char* skipSpace(const char* p)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    return p;
}

template <typename T>
static bool fromChars(const char** p, const char* end, T* value)
{
    const char* start = skipSpace(*p);
    std::from_chars_result result = std::from_chars(start, end, *value);
    *p = result.ptr;
    return result.ec == std::errc();
}

double readWithFromChars(const std::string& bytes)
{
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    for (;;) {
        if (p == end)
            return -1;
        bool closing = *p == '*';
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        p = feed ? feed + 1 : end;
        if (closing)
            break;
    }
    double sum = 0;
    float extent[4];
    int polylines = 0;
    for (float& value : extent) {
        fromChars(&p, end, &value);
        sum += value;
    }
    if (!fromChars(&p, end, &polylines))
        return -1;
    for (int i = 0; i < polylines; i++) {
        int points = 0;
        if (!fromChars(&p, end, &points))
            break;
        sum += points;
        for (int j = 0; j < points; j++) {
            float x = 0, y = 0;
            if (!fromChars(&p, end, &x) || !fromChars(&p, end, &y))
                break;
            sum += x + static_cast<double>(y);
        }
    }
    return sum;
}

static void countDiagnostic(const GrsDiagnostic*, void* context)
{
    ++*static_cast<std::uint64_t*>(context);
}

double checkPicture(const char* path, std::uint64_t* diagnostics)
{
    int descriptor = grsOpenPicture(path);
    if (descriptor < 0)
        return -1;
    static GrsReader reader;
    grsStartDescriptor(&reader, descriptor);
    GrsExamination result;
    *diagnostics = 0;
    grsExamine(&reader, countDiagnostic, diagnostics, &result, nullptr);
    close(descriptor);
    return static_cast<double>(result.points);
}
