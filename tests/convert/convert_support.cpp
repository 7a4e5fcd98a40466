// What the tests of grs import and grs export share (see convert_support.h).
#include "convert_support.h"

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

// Runs grs for the import and export tests and turns the pictures it writes into vertices that can
// be compared. pictureFile joins the two ways of judging a picture: readPicture examines the text
// itself, then grs check has to accept the same file. flatLines builds the expected polylines for
// expectLines, and pickableAtStart asks the viewer's own pick functions about one vertex.
Outcome grs(const std::string& arguments)
{
    return runShell(std::string("'") + GRS_COMMAND + "' " + arguments);
}

// Goes through the body twice, once split at blanks and once with the viewer's reader, and
// compares the two. wellFormed turns true only after the last check; before that, problem names
// the first rule broken.
Picture readPicture(const std::string& text)
{
    Picture picture = {};
    picture.wellFormed = false;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            picture.problem = "no header end";
            return picture;
        }
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() > 79) {
            picture.problem = "long header line: " + line;
            return picture;
        }
        if (!line.empty() && line[0] == '*')
            break;
        picture.header.push_back(line);
    }
    std::istringstream body(text.substr(at));
    std::string token;
    std::vector<std::string> tokens;
    while (body >> token)
        tokens.push_back(token);
    GrsReader* reader = new GrsReader;
    grsStartMemory(reader, text.data(), text.size());
    grsSkipHeader(reader);
    GrsExtent& e = picture.extent;
    int count = 0;
    bool ok = grsReadFloat(reader, &e.left) && grsReadFloat(reader, &e.top)
              && grsReadFloat(reader, &e.right) && grsReadFloat(reader, &e.bottom)
              && grsReadInt(reader, &count) && count >= 0;
    // Four extent values and the polyline count. A picture with one polyline of 2 points comes to
    // 5 + 1 + 4 = 10.
    std::size_t numbers = 5;
    for (int i = 0; ok && i < count; i++) {
        int points = 0;
        ok = grsReadInt(reader, &points) && points >= 2 && points <= 1000;
        numbers++;
        Line line;
        for (int j = 0; ok && j < points; j++) {
            GrsPoint p;
            ok = grsReadFloat(reader, &p.x) && grsReadFloat(reader, &p.y);
            line.push_back(p);
            numbers += 2;
        }
        picture.lines.push_back(line);
    }
    delete reader;
    if (!ok || numbers != tokens.size()) {
        picture.problem = "body does not match its counts";
        return picture;
    }
    for (std::size_t i = 0; i < tokens.size(); i++) {
        // A number passes only if writing its float value back gives the same characters: "0.5"
        // does, while ".5" and "0.50" do not.
        float value = std::strtof(tokens[i].c_str(), nullptr);
        char shortest[32];
        std::to_chars_result r = std::to_chars(shortest, shortest + 32, value);
        if (std::string(shortest, r.ptr) != tokens[i]) {
            picture.problem = "not shortest: " + tokens[i];
            return picture;
        }
    }
    picture.wellFormed = true;
    return picture;
}

Picture pictureFile(const std::string& name, bool strict)
{
    Picture picture = readPicture(readWhole(name));
    EXPECT_TRUE(picture.wellFormed) << name << ": " << picture.problem;
    // With --strict a mere warning also makes the status nonzero.
    Outcome check = grs(std::string("check ") + (strict ? "--strict " : "") + name);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    return picture;
}

std::vector<Line> flatLines(std::initializer_list<std::initializer_list<float>> lines)
{
    std::vector<Line> out;
    for (auto& coordinates : lines) {
        Line line;
        // Takes two values a turn, so each inner list needs an even number of them.
        for (auto it = coordinates.begin(); it != coordinates.end(); it += 2)
            line.push_back({*it, *(it + 1)});
        out.push_back(line);
    }
    return out;
}

void expectLines(const std::vector<Line>& actual, const std::vector<Line>& expected,
                 float tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); i++) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << "polyline " << i;
        for (std::size_t j = 0; j < actual[i].size(); j++) {
            EXPECT_NEAR(actual[i][j].x, expected[i][j].x, tolerance) << i << ":" << j;
            EXPECT_NEAR(actual[i][j].y, expected[i][j].y, tolerance) << i << ":" << j;
        }
    }
}

bool pickableAtStart(const GrsExtent& extent, GrsPoint vertex)
{
    double column = 125 + (vertex.x - extent.left) / (extent.right - extent.left) * 375;
    double row = (extent.top - vertex.y) / (extent.top - extent.bottom) * 500;
    // Tries the 5 by 5 pixels around the computed place, so rounding cannot hide the one that
    // picks the vertex. Pixels outside the main view, columns 125 to 499 and rows 0 to 499, do not
    // count.
    for (int x = int(column) - 2; x <= int(column) + 2; x++)
        for (int y = int(row) - 2; y <= int(row) + 2; y++)
            if (x >= 125 && x < 500 && y >= 0 && y < 500
                && grsInPickSquare(vertex, grsWorldPosition(extent, 500, 500, x, y)))
                return true;
    return false;
}

