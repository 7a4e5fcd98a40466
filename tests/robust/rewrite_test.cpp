// A picture rewritten while it is drawn, as an editor saves it: redraws keep
// running, end every strip and draw only values that one of the versions holds.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "view/draw.h"
#include "support/quiet_stdout.h"
#include "support/gl_recorder.h"
#include "support/scratch.h"

namespace {

using Strip = std::vector<RecordedVertex>;

struct Version {
    std::vector<int> numbers; // the body: extent, counts and coordinates
    std::array<double, 4> ortho; // the gluOrtho2D arguments of its extent
    std::vector<Strip> strips;
};

// Both versions put every number in a field of five bytes after the two-byte
// header, so a read that meets one version's bytes up to a field boundary
// and the other's after it still sees whole numbers of one or the other.
// The files stay below one page, so no read sees half of a field.
std::string gridText(const std::vector<int>& numbers)
{
    std::string text = "*\n";
    char field[8];
    for (int number : numbers) {
        std::snprintf(field, sizeof field, "%4d ", number);
        text += field;
    }
    return text;
}

const Version versionA = {
    {0, 100, 100, 0, 2, 3, 11, 12, 13, 14, 15, 16, 2, 17, 18, 19, 20},
    {0, 100, 0, 100},
    {{{11, 12}, {13, 14}, {15, 16}}, {{17, 18}, {19, 20}}},
};
const Version versionB = {
    {0, 200, 200, 0, 3, 2, 31, 32, 33, 34, 4, 35, 36, 37, 38, 39, 40, 41, 42, 1, 43, 44},
    {0, 200, 0, 200},
    {{{31, 32}, {33, 34}}, {{35, 36}, {37, 38}, {39, 40}, {41, 42}}, {{43, 44}}},
};

const char* const pictureName = "picture.grs";

void writeAll(int descriptor, const std::string& text, std::size_t from, std::size_t to)
{
    while (from < to) {
        ssize_t wrote = write(descriptor, text.data() + from, to - from);
        if (wrote <= 0)
            return;
        from += static_cast<std::size_t>(wrote);
    }
}

// Truncates the file and writes it again in two writes, split at a field,
// so readers can meet it empty, half written or whole.
void truncateAndWrite(const std::string& text)
{
    int descriptor = open(pictureName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0)
        return;
    std::size_t half = 2 + 5 * ((text.size() - 2) / 10);
    writeAll(descriptor, text, 0, half);
    writeAll(descriptor, text, half, text.size());
    close(descriptor);
}

// Writes the new version beside the file and renames it over the old one, so
// every open meets one whole version.
void writeBesideAndRename(const std::string& text)
{
    int descriptor = open("picture.new", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0)
        return;
    writeAll(descriptor, text, 0, text.size());
    close(descriptor);
    std::rename("picture.new", pictureName);
}

struct SaveStyle {
    const char* what;
    void (*save)(const std::string& text);
    bool wholeVersions; // every redraw must show one version complete
};

class RewrittenPicture : public ScratchTest {};

TEST_F(RewrittenPicture, RedrawsShowOnlyWhatAVersionHolds)
{
    const SaveStyle styles[] = {
        {"truncated and written again", truncateAndWrite, false},
        {"written beside and renamed over", writeBesideAndRename, true},
    };
    std::set<double> heldValues;
    for (const Version* version : {&versionA, &versionB})
        heldValues.insert(version->numbers.begin(), version->numbers.end());
    const std::string texts[] = {gridText(versionA.numbers), gridText(versionB.numbers)};
    mouseState = 1;
    windowWidth = 500;
    windowHeight = 500;

    for (const SaveStyle& style : styles) {
        SCOPED_TRACE(style.what);
        style.save(texts[0]);
        std::atomic<bool> stop = false;
        std::atomic<int> saves = 0;
        std::thread writer([&] {
            for (int i = 0; !stop; i++) {
                style.save(texts[i % 2]);
                saves++;
            }
        });

        // Checked after the run, so no assertion allocates inside it.
        int unended = 0, foreignValues = 0, unflushed = 0, mixedDrawings = 0;
        QuietStdout quiet = quietStdoutBegin();
        for (int i = 0; i < 2000 || saves < 400; i++) {
            glRecorderReset();
            if (i % 2 == 0)
                drawGRSFile(pictureName);
            else
                drawGRSFileV2(pictureName);
            if (glCalls.empty() || glCalls.back() != RecordedCall{"glFlush", {}})
                unflushed++;
            std::vector<Strip> strips;
            for (const RecordedPrimitive& primitive : glPrimitives) {
                unended += primitive.ended ? 0 : 1;
                if (primitive.mode != GL_LINE_STRIP)
                    continue;
                strips.push_back(primitive.vertices);
                for (const RecordedVertex& vertex : primitive.vertices)
                    foreignValues += heldValues.count(vertex.x) && heldValues.count(vertex.y) ? 0 : 1;
            }
            std::vector<RecordedCall> ortho = glCallsNamed("gluOrtho2D");
            for (const RecordedCall& call : ortho)
                for (double value : call.args)
                    foreignValues += heldValues.count(value) ? 0 : 1;
            if (style.wholeVersions) {
                bool isA = ortho == std::vector<RecordedCall>{{"gluOrtho2D", versionA.ortho}} && strips == versionA.strips;
                bool isB = ortho == std::vector<RecordedCall>{{"gluOrtho2D", versionB.ortho}} && strips == versionB.strips;
                mixedDrawings += isA || isB ? 0 : 1;
            }
        }
        quietStdoutEnd(quiet);
        stop = true;
        writer.join();

        EXPECT_EQ(unended, 0);
        EXPECT_EQ(foreignValues, 0);
        EXPECT_EQ(unflushed, 0);
        EXPECT_EQ(mixedDrawings, 0);
    }
}

}  // namespace
