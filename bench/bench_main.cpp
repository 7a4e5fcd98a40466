// The benchmarks: reading a generated 15 MB picture, the reader's digit
// scanner alone over its fractions, one whole display pass over the bundled
// pictures, and the memory high-water mark of reading a small and a very
// large picture. Every figure that matters is a ratio against a
// reference measured in the same run, shown as a counter.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "app/app.h"
#include "grs/digits.h"
#include "grs/layout.h"
#include "view/draw.h"
#include "memory_meter.h"
#include "picture_gen.h"
#include "picture_reads.h"
#include "stream_reference.h"
#include "support/quiet_stdout.h"
#include "view/view.h"

namespace fs = std::filesystem;

// A folder made for this run, removed when it ends.
static fs::path scratch;

// Seconds per pass of each reference, as last measured in this run; 0 until
// the reference has run (it is registered before what it is compared with).
static double streamReadSeconds = 0;
static double fromCharsReadSeconds = 0;
static double streamDisplaySeconds = 0;

// Runs the benchmark loop and returns the wall-clock seconds per iteration,
// which the ratio counters compare.
template <typename Pass>
static double timedLoop(benchmark::State& state, Pass pass)
{
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        pass();
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(state.iterations());
}

static const std::string& largePicture()
{
    static std::string path;
    if (path.empty()) {
        path = (scratch / "large.grs").string();
        if (writePicture(path, 15u << 20, 15) == 0)
            path.clear();
    }
    return path;
}

static void streamReadsLargePicture(benchmark::State& state)
{
    const std::string& path = largePicture();
    if (path.empty()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    streamReadSeconds = timedLoop(state, [&] { benchmark::DoNotOptimize(readWithStream(path.c_str())); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}
BENCHMARK(streamReadsLargePicture)->Unit(benchmark::kMillisecond);

static void fromCharsReadsLargePicture(benchmark::State& state)
{
    const std::string& path = largePicture();
    std::string bytes = path.empty() ? std::string() : readWholeFile(path);
    if (bytes.empty()) {
        state.SkipWithError("cannot read the picture");
        return;
    }
    fromCharsReadSeconds = timedLoop(state, [&] { benchmark::DoNotOptimize(readWithFromChars(bytes)); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(fromCharsReadsLargePicture)->Unit(benchmark::kMillisecond);

// speedup_vs_stream: how many times faster than >>; vs_from_chars: how many
// times the time of the bare from_chars loop (1 is the ceiling).
static void readerReadsLargePicture(benchmark::State& state)
{
    const std::string& path = largePicture();
    if (path.empty()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    double expected = readWithStream(path.c_str());
    if (readWithReader(path.c_str()) != expected || readWithFromChars(readWholeFile(path)) != expected) {
        state.SkipWithError("the three reads disagree");
        return;
    }
    double seconds = timedLoop(state, [&] { benchmark::DoNotOptimize(readWithReader(path.c_str())); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
    if (streamReadSeconds > 0)
        state.counters["speedup_vs_stream"] = streamReadSeconds / seconds;
    if (fromCharsReadSeconds > 0)
        state.counters["vs_from_chars"] = seconds / fromCharsReadSeconds;
}
BENCHMARK(readerReadsLargePicture)->Unit(benchmark::kMillisecond);

// The digit scanner alone, over the fractions of the large picture's
// numbers in memory (the runs of digits after each point), against the byte
// loop the reader used before: vs_byte_loop is how many times faster.
static double byteLoopScanSeconds = 0;

static std::string fractionText()
{
    const std::string& path = largePicture();
    std::string bytes = path.empty() ? std::string() : readWholeFile(path);
    bytes.append(8, '\0');  // what the reader's buffer holds behind its sentinel
    return bytes;
}

template <typename Scan>
static std::uint64_t scanFractions(const std::string& bytes, Scan scan)
{
    std::uint64_t sum = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size() - 8;
    while ((p = static_cast<const char*>(std::memchr(p, '.', static_cast<std::size_t>(end - p)))) != nullptr) {
        std::uint64_t digits = 0;
        p = scan(p + 1, &digits);
        sum += digits;
    }
    return sum;
}

static const char* byteLoop(const char* p, std::uint64_t* digits)
{
    while (*p >= '0' && *p <= '9')
        *digits = *digits * 10 + static_cast<unsigned>(*p++ - '0');
    return p;
}

static void byteLoopScansFractions(benchmark::State& state)
{
    std::string bytes = fractionText();
    byteLoopScanSeconds = timedLoop(state, [&] { benchmark::DoNotOptimize(scanFractions(bytes, byteLoop)); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(byteLoopScansFractions)->Unit(benchmark::kMillisecond);

static void scannerScansFractions(benchmark::State& state)
{
    std::string bytes = fractionText();
    if (scanFractions(bytes, grsScanDigits) != scanFractions(bytes, byteLoop)) {
        state.SkipWithError("the two scans disagree");
        return;
    }
    double seconds = timedLoop(state, [&] { benchmark::DoNotOptimize(scanFractions(bytes, grsScanDigits)); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    if (byteLoopScanSeconds > 0)
        state.counters["vs_byte_loop"] = byteLoopScanSeconds / seconds;
}
BENCHMARK(scannerScansFractions)->Unit(benchmark::kMillisecond);

// What `grs check` does with a file, with the diagnostics counted rather than
// printed. vs_reader: how many times the time of the viewer's reader on the
// same file (the aim is at most 1.1). Each pass of the check is followed by a
// pass of the reader, untimed by the benchmark, so that the two see the
// machine alike however its speed drifts.
static void checkLargePicture(benchmark::State& state)
{
    const std::string& path = largePicture();
    if (path.empty()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::uint64_t diagnostics = 0;
    Clock::duration checking{}, reading{};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(checkPicture(path.c_str(), &diagnostics));
        Clock::time_point checked = Clock::now();
        state.PauseTiming();
        Clock::time_point read = Clock::now();
        benchmark::DoNotOptimize(readWithReader(path.c_str()));
        reading += Clock::now() - read;
        checking += checked - start;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
    state.counters["diagnostics"] = static_cast<double>(diagnostics);
    state.counters["vs_reader"] = std::chrono::duration<double>(checking) / std::chrono::duration<double>(reading);
}
BENCHMARK(checkLargePicture)->Unit(benchmark::kMillisecond);

// The display pass reads the pictures of the picture table from the working
// folder: a folder of this run's own holds copies of the bundled ones, and a
// generated stand-in for any that pictures/ lacks. Returns how many are
// copies.
static int displayFolder(fs::path* folder)
{
    static int bundled = -1;
    *folder = scratch / "display";
    if (bundled >= 0)
        return bundled;
    bundled = 0;
    fs::create_directories(*folder);
    for (int slot = 0; slot < pictureCount; slot++) {
        fs::path source = fs::path(VANTREL_PICTURE_DIR) / pictureFiles[slot];
        fs::path target = *folder / pictureFiles[slot];
        std::error_code failed;
        if (fs::copy_file(source, target, fs::copy_options::overwrite_existing, failed))
            bundled++;
        else
            writePicture(target.string(), 25u << 10, 100 + static_cast<std::uint64_t>(slot));
    }
    return bundled;
}

// A drag over the main view with the pointer hovering over the first
// thumbnail: every routine reads and picks, in the initial window size.
static void setDragState()
{
    windowWidth = grsStartWidth;
    windowHeight = grsStartHeight;
    mouseState = 0;
    mouseDownX = 300;
    mouseDownY = 250;
    mouseMotionX = 10;
    mouseMotionY = 10;
    currentIcon = 3;
}

template <typename Pass>
static double quietDisplayLoop(benchmark::State& state, Pass pass)
{
    fs::path folder;
    int bundled = displayFolder(&folder);
    state.SetLabel(std::to_string(bundled) + " of " + std::to_string(pictureCount) + " pictures bundled");
    fs::path previous = fs::current_path();
    fs::current_path(folder);
    setDragState();
    QuietStdout quiet = quietStdoutBegin();
    double seconds = timedLoop(state, pass);
    quietStdoutEnd(quiet);
    fs::current_path(previous);
    return seconds;
}

static void streamDisplayPass(benchmark::State& state)
{
    streamDisplaySeconds = quietDisplayLoop(state, streamDisplay);
}
BENCHMARK(streamDisplayPass)->Unit(benchmark::kMicrosecond);

static void displayPass(benchmark::State& state)
{
    double seconds = quietDisplayLoop(state, display);
    if (streamDisplaySeconds > 0)
        state.counters["speedup_vs_stream"] = streamDisplaySeconds / seconds;
}
BENCHMARK(displayPass)->Unit(benchmark::kMicrosecond);

// The high-water marks of one drawing of a generated picture of range(0)
// bytes, by drawGRSFile (range(1) 0) or drawGRSFileV2 (1), or of one check
// of it as `grs check` does it (2), which gives a warning for nearly every
// polyline of these pictures: heap_peak is the
// most the heap grew by during the drawing, rss_peak the process's resident
// set high-water mark over it. For the large picture, *_vs_small divide them
// by those of the small one: 1 means the size of the file costs no memory.
static double smallHeapPeak[3];
static double smallRssPeak[3];

static void pictureMemory(benchmark::State& state)
{
    std::size_t bytes = static_cast<std::size_t>(state.range(0));
    int routine = static_cast<int>(state.range(1));
    fs::path path = scratch / ("memory-" + std::to_string(bytes) + ".grs");
    if (!fs::exists(path) && writePicture(path.string(), bytes, 7) == 0) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    std::string name = path.string();
    std::size_t heapGrowth = 0;
    std::size_t rssHigh = 0;
    bool rssReset = true;
    QuietStdout quiet = quietStdoutBegin();
    for (auto _ : state) {
        std::size_t heapBefore = heapInUse();
        heapResetPeak();
        rssReset = rssResetPeak() && rssReset;
        std::uint64_t diagnostics = 0;
        if (routine == 0)
            drawGRSFile(name.c_str());
        else if (routine == 1)
            drawGRSFileV2(name.c_str());
        else
            checkPicture(name.c_str(), &diagnostics);
        heapGrowth = std::max(heapGrowth, heapPeak() - heapBefore);
        rssHigh = std::max(rssHigh, rssPeak());
    }
    quietStdoutEnd(quiet);
    static const char* const routines[] = {"drawGRSFile", "drawGRSFileV2", "grs check"};
    state.SetLabel(std::string(routines[routine])
                   + (rssReset ? "" : ", rss mark not resettable: process-wide"));
    double heap = static_cast<double>(heapGrowth);
    double rss = static_cast<double>(rssHigh);
    state.counters["heap_peak"] = benchmark::Counter(heap, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["rss_peak"] = benchmark::Counter(rss, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    if (bytes <= 1024) {
        smallHeapPeak[routine] = heap;
        smallRssPeak[routine] = rss;
    } else {
        if (smallHeapPeak[routine] > 0)
            state.counters["heap_vs_small"] = heap / smallHeapPeak[routine];
        if (smallRssPeak[routine] > 0)
            state.counters["rss_vs_small"] = rss / smallRssPeak[routine];
    }
}
BENCHMARK(pictureMemory)
    ->ArgsProduct({{1 << 10, 100 << 20}, {0, 1, 2}})
    ->ArgNames({"bytes", "routine"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::string pattern = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    scratch = pattern;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
