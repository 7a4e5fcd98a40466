// The steps of a session, each tied to the viewer's line that confirms it.
#include "e2e/session.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace e2e {

std::string pointerLine(const std::string& name, int x, int y)
{
    return event(name + "(" + std::to_string(x) + ", " + std::to_string(y) + ")");
}

std::string buttonLine(int state, int x, int y)
{
    return event("mouse(0, " + std::to_string(state) + ", " + std::to_string(x) + ", " + std::to_string(y) + ")");
}

std::vector<Viewer::File> standardFiles()
{
    return {{"bronto.grs", barsPicture(0)}, {"rex.grs", barsPicture(1)}, {"dragon.grs", barsPicture(2)},
        {"usa.grs", barsPicture(3)}};
}

Lines lastLines(const Lines& lines, size_t n)
{
    return Lines(lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end());
}

void Session::SetUp()
{
    std::string missing = missingXServer();
    if (missing.empty())
        return;
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true")
        FAIL() << missing << "; under CI the end-to-end tests must run";
    GTEST_SKIP() << missing;
}

Lines Session::start(const std::vector<Viewer::File>& files)
{
    server = std::make_unique<XServer>();
    viewer = std::make_unique<Viewer>(server->name(), files);
    Lines lines = viewer->awaitLine(event("display()"));
    window = server->findWindow("Vantrel");
    // Xvfb starts the pointer mid-screen, over the window.
    server->movePointer(window, -100, -100);
    viewer->awaitLine(event("entry(0)"));
    return lines;
}

Lines Session::hover(int x, int y)
{
    server->movePointer(window, x, y);
    return viewer->awaitLine(pointerLine("passiveMotion", x, y));
}

Lines Session::press(int x, int y)
{
    server->pressButton(true);
    return viewer->awaitLine(buttonLine(0, x, y));
}

Lines Session::release(int x, int y)
{
    server->pressButton(false);
    return viewer->awaitLine(buttonLine(1, x, y));
}

Lines Session::drag(int x, int y)
{
    server->movePointer(window, x, y);
    return viewer->awaitLine(pointerLine("motion", x, y));
}

Lines Session::click(int x, int y)
{
    press(x, y);
    return release(x, y);
}

} // namespace e2e
