// The off-screen surface grs render draws into: a pbuffer on EGL's
// surfaceless Mesa platform, which needs no X server, no window and no GPU.
// Software rendering is forced so that the pixels are those of llvmpipe, the
// renderer the viewer gets under Xvfb, on every machine. It also holds the
// stand-in for the toolkit's buffer swap (glutSwapBuffers, below), the one
// GLUT call the viewer's display pass makes: grs-render links no GLUT.
#include "render/render.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <EGL/egl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <EGL/eglext.h>
#include <GL/glut.h>

static EGLDisplay eglScreen = EGL_NO_DISPLAY;
static EGLSurface eglTarget = EGL_NO_SURFACE;
static EGLContext eglGl = EGL_NO_CONTEXT;

// The stand-in for the toolkit's buffer swap, with which the display pass
// ends. A pbuffer has one
// colour buffer, read back once the pass is over, so the swap has only to
// let the drawing finish.
void glutSwapBuffers()
{
    glFinish();
}

// A config of exactly 8 bits of red, green and blue, as the viewer's window
// visual under Xvfb has: EGL would rank deeper ones first, and those round
// the grey of the column frame differently.
static bool chooseConfig(EGLConfig* chosen)
{
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig configs[256];
    EGLint count = 0;
    if (!eglChooseConfig(eglScreen, wanted, configs, 256, &count))
        return false;
    for (EGLint i = 0; i < count; i++) {
        EGLint red = 0, green = 0, blue = 0;
        eglGetConfigAttrib(eglScreen, configs[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(eglScreen, configs[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(eglScreen, configs[i], EGL_BLUE_SIZE, &blue);
        if (red == 8 && green == 8 && blue == 8) {
            *chosen = configs[i];
            return true;
        }
    }
    return false;
}

static bool fail(std::string* error, const char* what)
{
    char code[32];
    std::snprintf(code, sizeof code, " (EGL error 0x%04x)", unsigned(eglGetError()));
    *error = std::string(what) + code;
    stopOffscreen();
    return false;
}

// The rasterising threads llvmpipe starts beside the calling one: one per
// CPU unless told. A picture of a few hundred pixels gains nothing from
// more than a few, and each costs address space (a stack, and a malloc
// arena of its own), which a thumbnailer run under a limit lacks: under one
// of less than a gigabyte, Mesa draws on the calling thread alone.
constexpr unsigned threadsMost = 4;
constexpr rlim_t spaceForThreads = rlim_t(1) << 30;

static void boundThreads()
{
    unsigned threads = threadsMost;
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    if (cpus > 0 && unsigned(cpus) < threads)
        threads = unsigned(cpus);
    rlimit space;
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY && space.rlim_cur < spaceForThreads)
        threads = 0;
    const char* asked = std::getenv("LP_NUM_THREADS");
    char* end = nullptr;
    unsigned long given = asked != nullptr ? std::strtoul(asked, &end, 10) : 0;
    if (asked != nullptr && end != asked && *end == '\0' && given < threads)
        threads = unsigned(given);
    char text[16];
    std::snprintf(text, sizeof text, "%u", threads);
    setenv("LP_NUM_THREADS", text, 1);
    // Every thread shares the one arena, rather than reserving 64 MB of
    // its own.
    mallopt(M_ARENA_MAX, 1);
}

// What a failure to start the renderer says, with the address-space limit
// when there is one, the likelier cause.
static std::string withLimit(const char* what)
{
    rlimit space;
    if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY)
        return what;
    char text[96];
    std::snprintf(text, sizeof text, "; or the address-space limit of %llu MB (ulimit -v) is too small for it",
                  static_cast<unsigned long long>(space.rlim_cur >> 20));
    return what + std::string(text);
}

bool startOffscreen(int width, int height, std::string* error)
{
    // Read by Mesa when it loads its driver, below.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    boundThreads();
    const char* platforms = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (platforms == nullptr || std::strstr(platforms, "EGL_MESA_platform_surfaceless") == nullptr
        || getPlatformDisplay == nullptr) {
        *error = "EGL offers no surfaceless Mesa platform (install libegl-mesa0 and libgl1-mesa-dri)";
        return false;
    }
    eglScreen = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (eglScreen == EGL_NO_DISPLAY || !eglInitialize(eglScreen, &major, &minor))
        return fail(error, withLimit("Mesa's software renderer did not start (install libgl1-mesa-dri)").c_str());
    EGLConfig config;
    if (!eglBindAPI(EGL_OPENGL_API) || !chooseConfig(&config))
        return fail(error, "no 24-bit RGB OpenGL pbuffer config");
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    eglTarget = eglCreatePbufferSurface(eglScreen, config, size);
    if (eglTarget == EGL_NO_SURFACE)
        return fail(error, "cannot make an off-screen surface of that size");
    eglGl = eglCreateContext(eglScreen, config, EGL_NO_CONTEXT, nullptr);
    if (eglGl == EGL_NO_CONTEXT || !eglMakeCurrent(eglScreen, eglTarget, eglTarget, eglGl))
        return fail(error, "cannot make an OpenGL context");
    return true;
}

std::vector<unsigned char> readOffscreen(int x, int width, int height)
{
    std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// The display itself stays initialised until the process ends, which is
// soon: Mesa's eglTerminate unloads its driver with a few allocations of its
// own unfreed, which a leak checker then reports against no module.
void stopOffscreen()
{
    if (eglScreen == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(eglScreen, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (eglGl != EGL_NO_CONTEXT)
        eglDestroyContext(eglScreen, eglGl);
    if (eglTarget != EGL_NO_SURFACE)
        eglDestroySurface(eglScreen, eglTarget);
    eglGl = EGL_NO_CONTEXT;
    eglTarget = EGL_NO_SURFACE;
    eglScreen = EGL_NO_DISPLAY;
}
