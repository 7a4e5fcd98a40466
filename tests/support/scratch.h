// A fresh working folder for a test's picture files, and the captured
// console output of the code under test.
#pragma once

#include <string>

#include <gtest/gtest.h>

// Moves into a new empty folder for the duration of one test, and back out
// (removing it) afterwards. The GL recording is reset too.
class ScratchTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string folder;
    std::string previous;
};

void writeFile(const std::string& name, const std::string& text);
std::string readWhole(const std::string& name);

// How a command run as a user runs it ended: its exit status (128 plus the
// signal's number when a signal ended it) and what it wrote.
struct Outcome {
    int status;
    std::string out, err;
};

// Runs a shell command line in the current folder, standard input from
// /dev/null; its standard output is captured unless the line sends it
// elsewhere itself (ownOutput), its standard error always.
Outcome runShell(const std::string& line, bool ownOutput = false);

// Runs the function with standard output captured and returns what it wrote.
template <typename F>
std::string consoleOf(F&& run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}
