// What grs render draws, with the viewer's own code: the main view through
// its drawing routine, or the whole window through its event handlers and
// display pass, fed the pointer events a real pointer would give. The
// drawing's console output (the pick line, the event lines, "can't open GRS
// file!") is the viewer's trace, not the command's: it goes nowhere.
//
// By design, this is the one place where a grs program reaches into the
// viewer's app/ and view/: what is drawn is the viewer's own drawing, not a
// copy of it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <GL/gl.h>
#include <fcntl.h>
#include <unistd.h>

#include "app/app.h"
#include "command/whole_file.h"
#include "grs/layout.h"
#include "render/render.h"
#include "view/draw.h"
#include "view/view.h"

// The viewer's drawing writes its trace to standard output, through both
// the stream and stdio. While it draws, descriptor 1 is /dev/null; what was
// there before comes back afterwards (nothing, if it was closed).
static int silenceStandardOutput()
{
    std::cout.flush();
    std::fflush(stdout);
    int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0 && null != STDOUT_FILENO) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    return saved;
}

static void restoreStandardOutput(int saved)
{
    std::cout.flush();
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    } else {
        close(STDOUT_FILENO);
    }
}

// A pointer move, reported as the toolkit reports it: a drag's while a
// button is held.
static void movePointer(bool held, int x, int y)
{
    if (held)
        motion(x, y);
    else
        passiveMotion(x, y);
}

// The viewer's start and then the actions, event by event, as
// tools/screenshot.sh drives the real viewer: the pointer starts outside the
// window, each action first moves it to where it acts (releasing a drag
// still held), a click presses and releases, and a drag presses and moves in
// 8 steps with the button held. Every event redraws through the viewer's own
// handlers; the last redraw is the picture.
static void replayWindow(const RenderScene& scene)
{
    reshape(grsStartWidth, grsStartHeight);
    display();
    bool held = false;
    int x = -1, y = -1;
    for (int i = 0; i < scene.actionCount; i++) {
        const RenderAction& action = scene.actions[i];
        if (held) {
            mouse(0, 1, x, y);
            held = false;
        }
        if (action.x != x || action.y != y)
            movePointer(held, action.x, action.y);
        x = action.x;
        y = action.y;
        if (action.kind == RenderAction::hover)
            continue;
        mouse(0, 0, x, y);
        if (action.kind == RenderAction::click) {
            mouse(0, 1, x, y);
            continue;
        }
        held = true;
        constexpr int steps = 8;
        for (int step = 1; step <= steps; step++) {
            int nx = action.x + (action.toX - action.x) * step / steps;
            int ny = action.y + (action.toY - action.y) * step / steps;
            if (nx != x || ny != y)
                movePointer(held, nx, ny);
            x = nx;
            y = ny;
        }
    }
}

// The main view of a window whose main view is width x height, with no
// button held (as after a click). It is drawn where the viewer draws it,
// right of the column's place, which stays empty: GL's viewport transform
// rounds a line's ends a little differently at another offset, and one
// pixel in some thousands would move.
static void drawPictureView(const char* picture, int width, int height)
{
    reshape(width + grsColumnWidth(height), height);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(grsColumnWidth(height), 0, width, height);
    drawGRSFileV2(picture);
    glFinish();
}

bool drawScene(const RenderScene& scene, std::vector<unsigned char>* rgb, std::string* error)
{
    // The window's thumbnails are read from the picture's folder, by the
    // names the viewer uses; the caller's names stay those of the folder the
    // command was started in.
    int home = -1;
    if (scene.window) {
        home = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        std::string folder = folderOf(scene.picture);
        if (home < 0 || chdir(folder.c_str()) != 0) {
            *error = folder + ": " + std::strerror(errno);
            if (home >= 0)
                close(home);
            return false;
        }
    }
    int saved = silenceStandardOutput();
    // The window is drawn whole; a main view beside its column's place.
    int left = scene.window ? 0 : grsColumnWidth(scene.height);
    bool ok = startOffscreen(left + scene.width, scene.height, error);
    if (ok) {
        glClearColor(1.0, 1.0, 1.0, 1.0);
        if (scene.window)
            replayWindow(scene);
        else
            drawPictureView(scene.picture, scene.width, scene.height);
        *rgb = readOffscreen(left, scene.width, scene.height);
    }
    stopOffscreen();
    restoreStandardOutput(saved);
    if (home >= 0) {
        if (fchdir(home) != 0 && ok) {
            *error = std::string("cannot return to the starting folder: ") + std::strerror(errno);
            ok = false;
        }
        close(home);
    }
    return ok;
}
