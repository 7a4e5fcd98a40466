// Long runs: thousands of redraws over good, missing, bad and folder pictures
// leave the open descriptors and the heap in use exactly where they were.
#include <dirent.h>
#include <malloc.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define VANTREL_HEAP_FROM_ASAN
#endif
#elif defined(__SANITIZE_ADDRESS__)
#include <sanitizer/allocator_interface.h>
#define VANTREL_HEAP_FROM_ASAN
#endif

#include "app/app.h"
#include "view/draw.h"
#include "support/gl_recorder.h"
#include "support/scratch.h"
#include "support/quiet_stdout.h"
#include "view/view.h"

namespace {

int openDescriptors()
{
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    while (readdir(folder))
        count++;
    closedir(folder);
    return count;
}

// Bytes handed out by malloc and not yet freed. Under AddressSanitizer malloc
// is its own, and glibc's counters stand still, so ask it instead.
std::size_t heapInUse()
{
#ifdef VANTREL_HEAP_FROM_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A good picture with one polyline longer than the main view's usual 1000
// points, so its point buffer has to grow in every call.
std::string goodPicture()
{
    std::string text = "leak test picture\n*\n0 10 10 0\n3\n3 1 1 5 9 9 1\n1500\n";
    for (int i = 0; i < 1500; i++)
        text += std::to_string(i % 10) + " " + std::to_string((i * 7) % 10) + "\n";
    return text + "2 2 5 8 5\n";
}

class LongRun : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        windowWidth = 500;
        windowHeight = 500;
        // The four slots: a good picture, a missing one, one that ends inside
        // a point, and a folder.
        writeFile(pictureFiles[0], goodPicture());
        writeFile(pictureFiles[2], "*\n0 10 10 0\n2\n3 1 1 2 2 3\n");
        std::filesystem::create_directory(pictureFiles[3]);
    }
};

struct Scenario {
    const char* what;
    std::function<void(int)> redraw;
};

TEST_F(LongRun, RedrawsLeaveDescriptorsAndHeapAsTheyWere)
{
    const Scenario scenarios[] = {
        {"display pass over every slot",
         [](int i) {
             currentIcon = i % 4;
             mouseState = i % 3 == 0 ? 0 : 1;
             mouseDownX = 125 + i % 375;
             mouseDownY = i % 500;
             mouseMotionY = i % 500;
             mouseMotionX = i % 2 == 0 ? 10 : 10000;
             display();
         }},
        {"thumbnail routine", [](int i) { drawGRSFile(pictureFiles[i % pictureCount]); }},
        {"main view routine", [](int i) { drawGRSFileV2(pictureFiles[i % pictureCount]); }},
    };
    const int warmUp = 40;
    const int redraws = 2000;
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.what);
        QuietStdout quiet = quietStdoutBegin();
        // The first calls set up what lives for the whole process (the
        // stream library's state, the recorder's capacity): measure after.
        for (int i = 0; i < warmUp; i++) {
            scenario.redraw(i);
            glRecorderReset();
        }
        int descriptorsBefore = openDescriptors();
        std::size_t heapBefore = heapInUse();
        for (int i = 0; i < redraws; i++) {
            scenario.redraw(i);
            glRecorderReset();
        }
        int descriptorsAfter = openDescriptors();
        std::size_t heapAfter = heapInUse();
        quietStdoutEnd(quiet);
        EXPECT_EQ(descriptorsAfter, descriptorsBefore);
        EXPECT_EQ(heapAfter, heapBefore);
    }
}

}  // namespace
