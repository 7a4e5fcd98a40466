// The bundled pictures read cleanly: every announced number is there, and
// nothing but white space follows the last polyline.
#include "grs/reader.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "view/view.h"

#ifndef PICTURES_DIR
#error "PICTURES_DIR must name the folder of the bundled pictures"
#endif

namespace {

TEST(BundledPictures, ReadToTheEndWithoutFailure)
{
    for (const char* name : pictureFiles) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(PICTURES_DIR) + "/" + name);
        ASSERT_TRUE(file) << "missing";
        GrsReader reader;
        grsStartStream(&reader, &file);
        // The header must be passed first, since the numbers begin on the line after it. Failures
        // from here on are fatal: once a read fails, the later ones fail too and would only repeat
        // the report.
        ASSERT_TRUE(grsSkipHeader(&reader));
        float value;
        for (int i = 0; i < 4; i++)
            ASSERT_TRUE(grsReadFloat(&reader, &value));
        int polylines = 0;
        ASSERT_TRUE(grsReadInt(&reader, &polylines));
        EXPECT_GT(polylines, 0);
        for (int i = 0; i < polylines; i++) {
            int points = 0;
            ASSERT_TRUE(grsReadInt(&reader, &points));
            EXPECT_GE(points, 2);
            EXPECT_LE(points, 1000);
            // Each point is an x and a y, so a count of 3 takes 6 reads.
            for (int j = 0; j < 2 * points; j++)
                ASSERT_TRUE(grsReadFloat(&reader, &value));
        }
        // The read skips white space before looking for a number, so trailing line ends pass,
        // while a further number would be read and fail the test.
        EXPECT_FALSE(grsReadFloat(&reader, &value)) << "data after the last polyline";
    }
}

}  // namespace
