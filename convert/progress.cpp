// The count a long import or export shows on a terminal's standard error,
// once it has run for a second, and wipes again at its end.
#include <chrono>
#include <cstdio>

#include <unistd.h>

#include "convert/convert.h"

static double secondsNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void startProgress(Progress* progress)
{
    progress->start = secondsNow();
    progress->lastShown = progress->start;
    progress->terminal = isatty(STDERR_FILENO) == 1;
    progress->shown = false;
}

void showProgress(Progress* progress, const char* what, long long count)
{
    if (!progress->terminal)
        return;
    double now = secondsNow();
    if (now - progress->start < 1 || (progress->shown && now - progress->lastShown < 0.2))
        return;
    std::fprintf(stderr, "\r%lld %s\033[K", count, what);
    progress->lastShown = now;
    progress->shown = true;
}

void endProgress(Progress* progress)
{
    if (progress->shown)
        std::fputs("\r\033[K", stderr);
    progress->shown = false;
}
