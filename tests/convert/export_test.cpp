// grs export, run as the user runs it: round trips through the formats GDAL
// writes, the digits they carry, and the SVG written here, drawn by
// rsvg-convert and its PNG read back.
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "convert_support.h"

namespace {

const char picture[] =
    "A picture\n*\n0 10 10 0\n3\n"
    "3 1 1 5 9 9 1\n"
    "2 2 5 8 5\n"
    "5 0.5 0.5 9.5 0.5 9.5 9.5 0.5 9.5 0.5 0.5\n";

TEST_F(Export, RoundTripsGiveBackTheVertices)
{
    writeFile("a.grs", picture);
    Picture original = pictureFile("a.grs");
    for (const char* out : {"a.geojson", "a.dxf", "a.shp", "a.gpkg", "a.svg"}) {
        SCOPED_TRACE(out);
        Outcome run = grs(std::string("export a.grs -o ") + out);
        ASSERT_EQ(run.status, 0) << run.err;
        run = grs(std::string("import ") + out + " --extent 0,10,10,0 -o back.grs");
        ASSERT_EQ(run.status, 0) << run.err;
        expectLines(pictureFile("back.grs").lines, original.lines, 0);
    }
}

TEST_F(Export, FormatByName)
{
    writeFile("a.grs", picture);
    Outcome run = grs("export a.grs -o - --format GeoJSON");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"LineString\""), std::string::npos) << run.out;
    EXPECT_EQ(grs("export a.grs -o out.unknownext").status, 2);
    EXPECT_EQ(grs("export a.grs -o out.x --format NoSuchDriver").status, 2);
    EXPECT_EQ(grs("export a.grs -o -").status, 2);
}

// An extension no one means for a map (.txt, .xml) is not handed to
// whichever driver claims it: the usage error lists the ones that work.
TEST_F(Export, ExtensionThatNamesNoFormatIsAUsageError)
{
    writeFile("a.grs", picture);
    for (const char* out : {"out.txt", "out.xml", "out"}) {
        SCOPED_TRACE(out);
        Outcome run = grs(std::string("export a.grs -o ") + out);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(".geojson"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(".shp"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// The numbers of every "coordinates" array of GeoJSON text, as written.
std::vector<std::string> coordinateTokens(const std::string& json)
{
    std::vector<std::string> written;
    for (std::size_t at = json.find("\"coordinates\""); at != std::string::npos;
         at = json.find("\"coordinates\"", at)) {
        for (at = json.find('[', at); at < json.size() && json.compare(at, 2, "]]") != 0; at++) {
            if (std::isdigit(static_cast<unsigned char>(json[at])) || json[at] == '-') {
                std::size_t end = json.find_first_of(", ]", at);
                written.push_back(json.substr(at, end - at));
                at = end - 1;
            }
        }
    }
    return written;
}

// Every number of the exported GeoJSON is the picture's float in its fewest
// digits (6.984, not 6.983999729156494).
TEST_F(Export, GeoJsonCarriesThePicturesDigits)
{
    const std::vector<std::string> numbers = {"0.1", "6.984", "1234.568", "-7.25", "0.333", "2", "0.001", "9.999999"};
    std::string text = "Digits\n*\n-10 10 2000 -10\n1\n4\n";
    for (const std::string& number : numbers)
        text += number + " ";
    writeFile("a.grs", text + "\n");
    Outcome run = grs("export a.grs -o a.geojson");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string json = readWhole("a.geojson");
    std::vector<std::string> written = coordinateTokens(json);
    ASSERT_EQ(written.size(), numbers.size()) << json;
    for (std::size_t i = 0; i < numbers.size(); i++) {
        std::string token = written[i];
        if (token.size() > 2 && token.compare(token.size() - 2, 2, ".0") == 0)
            token.resize(token.size() - 2);
        EXPECT_EQ(std::strtof(token.c_str(), nullptr), std::strtof(numbers[i].c_str(), nullptr)) << token;
        EXPECT_LE(token.size(), numbers[i].size() + 1) << written[i] << " for " << numbers[i];
    }
}

// Each coordinate GeoJSON and GeoJSONSeq write reads back, as a float, to
// the picture's float, bit for bit: the ends of the floats' range, the
// subnormals, negative zero, integers past 2^24, fractions with no binary
// form and digits past the seventh decimal (fifteen decimals would lose the
// small ones, seven the last digits of 0.12345678).
TEST_F(Export, GeoJsonGivesBackEveryFloat)
{
    const std::vector<std::string> numbers = {
        "1e-45", "-1e-45", "1.1754942e-38", "1.17549435e-38", "1e-30", "-1e-30", "3.4e38", "-3.4028235e38",
        "16777217", "16777218", "4294967296", "-0", "0.1", "1e-05", "0.3", "123456.79",
        "1e10", "7e-10", "-0.0", "1.5e-40", "0.12345678", "1.2345678e-9"};
    std::string text = "Awkward floats\n*\n-1 1 1 -1\n1\n" + std::to_string(numbers.size() / 2) + "\n";
    for (const std::string& number : numbers)
        text += number + " ";
    writeFile("a.grs", text + "\n");
    for (const char* format : {"GeoJSON", "GeoJSONSeq"}) {
        SCOPED_TRACE(format);
        Outcome run = grs(std::string("export a.grs -o - --format ") + format);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> written = coordinateTokens(run.out);
        ASSERT_EQ(written.size(), numbers.size()) << run.out;
        for (std::size_t i = 0; i < numbers.size(); i++) {
            float expected = std::strtof(numbers[i].c_str(), nullptr);
            float back = 1;
            const std::string& token = written[i];
            std::from_chars(token.data(), token.data() + token.size(), back);
            EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0) << token << " for " << numbers[i];
        }
    }
}

// librsvg (rsvg-convert, and the viewers built on it) draws the exported
// SVG at the main view's size with lines about a pixel wide: mostly white,
// with about as many dark pixels as the lines are long in pixels.
TEST_F(Export, SvgDrawsThinLinesAtTheMainViewsSize)
{
    writeFile("a.grs", picture);
    ASSERT_EQ(grs("export a.grs -o a.svg").status, 0);
    ASSERT_EQ(std::system("rsvg-convert a.svg -o a.png"), 0);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, "a.png")) << image.message;
    image.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    png_color white = {255, 255, 255};
    ASSERT_TRUE(png_image_finish_read(&image, &white, pixels.data(), 0, nullptr)) << image.message;
    // The extent is square: 375 pixels, the main view's width, a side.
    EXPECT_EQ(image.width, 375u);
    EXPECT_EQ(image.height, 375u);
    // The ink, in pixels of full black, and the pixels left white.
    double ink = 0;
    std::size_t light = 0;
    for (png_byte value : pixels) {
        ink += (255 - value) / 255.0;
        light += value >= 250;
    }
    // The polylines are 60 world units long, 37.5 pixels each: a line one
    // pixel wide has about as much ink as it is long.
    double length = (2 * std::hypot(4.0, 8.0) + 6 + 36) * 37.5;
    EXPECT_GT(double(light), 0.95 * double(pixels.size()));
    EXPECT_GT(ink, 0.5 * length);
    EXPECT_LT(ink, 2 * length);
}

TEST_F(Export, SvgHasOnePolylineEachAndTheExtentAsViewBox)
{
    writeFile("a.grs", picture);
    Outcome run = grs("export a.grs -o a.svg");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string svg = readWhole("a.svg");
    EXPECT_NE(svg.find("viewBox=\"0 -10 10 10\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("points=\"1,-1 5,-9 9,-1\""), std::string::npos) << svg;
    std::size_t polylines = 0;
    for (std::size_t at = svg.find("<polyline"); at != std::string::npos;
         at = svg.find("<polyline", at + 1))
        polylines++;
    EXPECT_EQ(polylines, 3u);
}

TEST_F(Export, TruncatedPictureExportsWhatTheViewerDraws)
{
    // The second polyline announces 4 points and has 2 and a half.
    writeFile("cut.grs", "Cut short\n*\n0 10 10 0\n3\n3 1 1 5 9 9 1\n4 2 5 8 5 3");
    Outcome run = grs("export cut.grs -o cut.geojson");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cut.grs:6:"), std::string::npos) << run.err;
    ASSERT_EQ(grs("import cut.geojson --extent 0,10,10,0 -o back.grs").status, 0);
    expectLines(pictureFile("back.grs").lines, flatLines({{1, 1, 5, 9, 9, 1}, {2, 5, 8, 5}}), 0);

    writeFile("noheader.grs", "0 10 10 0\n1\n2 0 0 1 1\n");
    run = grs("export noheader.grs -o x.geojson");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("noheader.grs"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists("x.geojson"));
}

}  // namespace
