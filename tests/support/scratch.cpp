// Scratch folders for tests that read picture files from the working folder.
#include "support/scratch.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "support/gl_recorder.h"

void ScratchTest::SetUp()
{
    previous = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    std::filesystem::current_path(folder);
    glRecorderReset();
}

void ScratchTest::TearDown()
{
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void writeFile(const std::string& name, const std::string& text)
{
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file << text;
}
