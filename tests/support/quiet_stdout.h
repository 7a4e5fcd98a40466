// Sends standard output to /dev/null while many redraws run, so their pick
// lines and event lines neither flood a test's log or a benchmark's report
// nor pile up in a capture.
#pragma once

#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

struct QuietStdout {
    int saved;
};

inline QuietStdout quietStdoutBegin()
{
    std::cout.flush();
    std::fflush(stdout);
    QuietStdout quiet = {dup(STDOUT_FILENO)};
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
    return quiet;
}

inline void quietStdoutEnd(QuietStdout quiet)
{
    std::cout.flush();
    std::fflush(stdout);
    dup2(quiet.saved, STDOUT_FILENO);
    close(quiet.saved);
}
