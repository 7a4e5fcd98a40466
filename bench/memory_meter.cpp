// Counts the heap by replacing the global operator new and delete (malloc's
// usable size tells what each block costs), and reads the resident set from
// /proc/self/status.
#include "memory_meter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>

// Keeps a running heap total and its high mark, shared by all threads: the replaced operator new
// adds each block and raises the mark, operator delete subtracts. Memory taken by calling malloc
// directly is not counted. The resident-set figures come from the kernel at each call instead. A
// caller resets a mark, does its work, then reads the mark.
static std::atomic<std::size_t> heapNow{0};
static std::atomic<std::size_t> heapHigh{0};

static void* countedAlloc(std::size_t size)
{
    // A new of zero bytes must still give a non-null pointer, which malloc(0) need not.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        return nullptr;
    std::size_t now = heapNow += malloc_usable_size(block);
    std::size_t high = heapHigh.load(std::memory_order_relaxed);
    // A failed exchange reloads high: with now 500 and high 300, another thread storing 600 ends
    // the loop.
    while (now > high && !heapHigh.compare_exchange_weak(high, now))
        ;
    return block;
}

static void countedFree(void* block)
{
    if (!block)
        return;
    // The size must be read before the block is freed.
    heapNow -= malloc_usable_size(block);
    std::free(block);
}

void* operator new(std::size_t size)
{
    void* block = countedAlloc(size);
    if (!block)
        std::abort();
    return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void operator delete(void* block) noexcept { countedFree(block); }
void operator delete[](void* block) noexcept { countedFree(block); }
void operator delete(void* block, std::size_t) noexcept { countedFree(block); }
void operator delete[](void* block, std::size_t) noexcept { countedFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { countedFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { countedFree(block); }

std::size_t heapInUse() { return heapNow; }
std::size_t heapPeak() { return heapHigh; }
void heapResetPeak() { heapHigh = heapNow.load(); }

static std::size_t statusField(const char* name)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    std::size_t kib = 0;
    std::size_t length = std::strlen(name);
    // The colon test makes the whole field name match; strtoull skips the padding and stops before
    // the unit.
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
            kib = std::strtoull(line + length + 1, nullptr, 10);
    std::fclose(status);
    return kib * 1024;
}

std::size_t rssNow() { return statusField("VmRSS"); }
std::size_t rssPeak() { return statusField("VmHWM"); }

bool rssResetPeak()
{
    std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    bool ok = std::fputs("5", refs) >= 0;
    // The write is buffered, so a refusal may show only at fclose, which therefore runs first.
    return std::fclose(refs) == 0 && ok;
}
