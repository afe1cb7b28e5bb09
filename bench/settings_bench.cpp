// Loading and saving large settings files: the time, and the peak heap they take for each byte of the file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "TempDir.h"
#include "settings/Settings.h"

namespace {

// The benchmark runs on one thread; every allocation of the program passes here.
std::size_t liveBytes = 0;
// Each measured call first resets this to liveBytes, so peakBytes less the live bytes before the
// call is the most heap that call held at once.
std::size_t peakBytes = 0;

constexpr std::size_t Header = 16; // keeps the size and the alignment of new

std::string blankLinesThenSettings(std::size_t megabytes)
{
    // The argument counts mebibytes of newlines: 100 gives 104 857 600 blank lines that the loader
    // must get through before the three setting lines.
    return std::string(megabytes << 20, '\n') + "[Setup]\nPort=LPT2\nAddress=4\n";
}

void measurePeak(benchmark::State& state, std::size_t fileSize, std::size_t peak)
{
    // Peak heap over file size: a 2 MiB peak on a 1 MiB file reports 2.
    state.counters["heap_per_file_byte"] = static_cast<double>(peak) / static_cast<double>(fileSize);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
}

void LoadBlankLines(benchmark::State& state)
{
    TempDir dir;
    const std::string path = settingsFilePath(dir.directory());
    // Only the size outlives this lambda; the file's text is freed once written.
    const std::size_t size = [&] {
        const std::string text = blankLinesThenSettings(static_cast<std::size_t>(state.range(0)));
        writeFile(path, text);
        return text.size();
    }();
    std::size_t peak = 0;
    for (auto _ : state) {
        peakBytes = liveBytes;
        const std::size_t before = liveBytes;
        std::string port;
        std::uint8_t address = 0;
        loadSettings(path, port, address);
        benchmark::DoNotOptimize(address);
        peak = std::max(peak, peakBytes - before);
    }
    measurePeak(state, size, peak);
}

void SaveBlankLines(benchmark::State& state)
{
    TempDir dir;
    const std::string path = settingsFilePath(dir.directory());
    const std::string text = blankLinesThenSettings(static_cast<std::size_t>(state.range(0)));
    std::size_t peak = 0;
    for (auto _ : state) {
        // The file is rewritten before each save, outside the timing, so every save starts from
        // the same large file.
        state.PauseTiming();
        writeFile(path, text);
        state.ResumeTiming();
        peakBytes = liveBytes;
        const std::size_t before = liveBytes;
        saveSettings(path, "LPT1", 7);
        peak = std::max(peak, peakBytes - before);
    }
    measurePeak(state, text.size(), peak);
}

} // namespace

void* operator new(std::size_t size)
{
    // The block is the asked size plus Header; its first word records the size so that delete can
    // take the same amount off liveBytes.
    auto* block = static_cast<char*>(std::malloc(size + Header));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    liveBytes += size;
    peakBytes = std::max(peakBytes, liveBytes);
    return block + Header;
}

void operator delete(void* memory) noexcept
{
    if (!memory)
        return;
    char* block = static_cast<char*>(memory) - Header;
    // The size that new stored in front of the block.
    liveBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

// The sized form goes through the same path, so every release subtracts the stored size.
void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }

// Each benchmark runs once on a 1 MiB file and once on a 100 MiB file.
BENCHMARK(LoadBlankLines)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveBlankLines)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
