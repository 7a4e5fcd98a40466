// The open rule: only a name that leads, through any symlinks, to a regular
// file is a picture that opens; anything else is refused at once, and both
// drawing routines then print their message and draw nothing.
#include "grs/open.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app.h"
#include "view/draw.h"
#include "support/gl_recorder.h"
#include "support/scratch.h"
#include "support/unix_socket.h"

namespace {

using OpenTest = ScratchTest;

// A header that ends at the line starting with a star, the extent, then one polyline of two
// vertices, (1, 1) and (9, 9): 24 bytes in all.
const char* const picture = "*\n0 10 10 0\n1\n2\n1 1 9 9\n";

// A socket bound at a name, kept open while the test runs.
int boundSocket = -1;

bool bindSocket(const char* name)
{
    // Kept in a global because the case table holds plain function pointers, whose lambdas can
    // capture nothing and return only success.
    boundSocket = bindUnixSocket(name);
    return boundSocket >= 0;
}

TEST_F(OpenTest, OnlyRegularFilesOpenAndTheRestAreRefusedAtOnce)
{
    struct Case {
        const char* what;
        bool opens;
        // Makes "picture.grs"; false if it could not.
        bool (*make)();
    };
    const Case cases[] = {
        {"a regular file", true, [] { writeFile("picture.grs", picture); return true; }},
        {"a symlink to a regular file", true,
            [] { writeFile("real.grs", picture); return symlink("real.grs", "picture.grs") == 0; }},
        {"a chain of symlinks to a regular file", true,
            [] {
                writeFile("real.grs", picture);
                return symlink("real.grs", "link.grs") == 0 && symlink("link.grs", "picture.grs") == 0;
            }},
        {"nothing", false, [] { return true; }},
        {"a dangling symlink", false, [] { return symlink("gone.grs", "picture.grs") == 0; }},
        {"a folder", false, [] { return mkdir("picture.grs", 0755) == 0; }},
        {"a symlink to a folder", false, [] { return symlink(".", "picture.grs") == 0; }},
        {"a FIFO with no writer", false, [] { return mkfifo("picture.grs", 0644) == 0; }},
        {"a symlink to an endless device", false, [] { return symlink("/dev/zero", "picture.grs") == 0; }},
        {"a symlink to the null device", false, [] { return symlink("/dev/null", "picture.grs") == 0; }},
        {"a socket", false, [] { return bindSocket("picture.grs"); }},
    };
    windowWidth = 500;
    windowHeight = 500;
    mouseState = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left, since symlink, mkdir and mkfifo fail on a name that
        // exists. Names that are absent just make unlink fail, which is ignored. A symlink is
        // removed itself, never its target.
        for (const char* name : {"picture.grs", "link.grs", "real.grs"})
            unlink(name);
        // unlink does not remove a folder, so the folder case needs this.
        rmdir("picture.grs");
        ASSERT_TRUE(c.make());

        // A plain blocking open of the FIFO would wait here for a writer and hang the test.
        int fd = grsOpenPicture("picture.grs");
        EXPECT_EQ(fd >= 0, c.opens);
        if (fd >= 0) {
            // Zeroed and read one byte short, so the text always ends in a null for the comparison
            // below.
            char text[64] = {};
            EXPECT_EQ(read(fd, text, sizeof text - 1), static_cast<ssize_t>(std::string(picture).size()));
            EXPECT_EQ(std::string(text), picture);
            close(fd);
        }
        for (void (*routine)(const char*) : {drawGRSFile, drawGRSFileV2}) {
            // Drops the calls recorded for the routine or case before, which would otherwise count
            // for this one.
            glRecorderReset();
            std::string console = consoleOf([&] { routine("picture.grs"); });
            if (c.opens) {
                EXPECT_EQ(console.find("can't open GRS file!"), std::string::npos);
                // Must stop the test here, as front() on an empty vector is undefined.
                ASSERT_FALSE(glPrimitives.empty());
                EXPECT_EQ(glPrimitives.front().vertices, (std::vector<RecordedVertex>{{1, 1}, {9, 9}}));
            } else {
                // Compared whole, so a repeated message, a line end or any other output fails too.
                EXPECT_EQ(console, "can't open GRS file!");
                EXPECT_TRUE(glCalls.empty());
            }
        }
    }
    if (boundSocket >= 0)
        close(boundSocket);
}

} // namespace
