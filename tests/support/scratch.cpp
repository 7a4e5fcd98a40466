// Scratch folders for tests that read picture files from the working folder.
#include "support/scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "support/gl_recorder.h"

void ScratchTest::SetUp()
{
    // Recorded before anything can fail, since TearDown returns here even when the assertion below
    // ends SetUp early.
    previous = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern holds the real folder name only after
    // this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    std::filesystem::current_path(folder);
    glRecorderReset();
}

void ScratchTest::TearDown()
{
    // Leaves the folder before deleting it, so the process never sits in a removed directory.
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void writeFile(const std::string& name, const std::string& text)
{
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file << text;
}

std::string readWhole(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

Outcome runShell(const std::string& line, bool ownOutput)
{
    // The parentheses make the redirections cover the whole line: with "a; b", both commands write
    // to run.out.
    std::string command = "( " + line + " )" + (ownOutput ? "" : " >run.out") + " 2>run.err </dev/null";
    int raw = std::system(command.c_str());
    Outcome run;
    // Signal 9 ending the shell gives 128 + 9 = 137, the status a shell itself reports for a
    // command killed that way.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    run.out = ownOutput ? "" : readWhole("run.out");
    run.err = readWhole("run.err");
    std::filesystem::remove("run.out");
    std::filesystem::remove("run.err");
    return run;
}
