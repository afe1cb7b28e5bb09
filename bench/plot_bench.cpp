// The time and peak memory of qx580ctl-plot on records of 10 000, 100 000 and 864 000 rows (a day at
// 100 ms), into a PNG and an SVG, and the SVG's size: the plot's cost must follow the image, not the record.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"

namespace {

// Rows 0.1 s apart of a module 50 ppm fast, with a little scatter, as watch writes them.
void writeRecord(const std::string& path, int rows)
{
    std::ofstream out(path, std::ios::binary);
    out << "utc,count,ticks,module_s,pc_s,offset_ms,note\n";
    char line[160];
    for (int i = 0; i < rows; ++i) {
        const auto ticks = static_cast<unsigned long long>(i * 10'000.0 * (1 + 50e-6)) + (i % 3);
        const double pc = i * 0.1;
        std::snprintf(line, sizeof line, "2026-12-16T00:00:00.000Z,%llu,%llu,%llu.%05llu,%.6f,%.3f,\n",
                      ticks % (1ull << 32), ticks, ticks / 100'000, ticks % 100'000, pc,
                      (static_cast<double>(ticks) / 1e5 - pc) * 1000);
        out << line;
    }
}

struct Run {
    double seconds;
    double peakMegabytes;
    int status;
};

Run plot(const std::string& record, const std::string& image)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(QX580CTL_PLOT, QX580CTL_PLOT, record.c_str(), image.c_str(), "1000", "600", "qx580ctl", nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), static_cast<double>(usage.ru_maxrss) / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace

int main()
{
    TempDir dir;
    std::printf("| rows | PNG time | PNG peak memory | SVG time | SVG peak memory | SVG size |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|\n");
    for (const int rows : {10'000, 100'000, 864'000}) {
        const std::string record = dir.file("record.csv");
        writeRecord(record, rows);
        const Run png = plot(record, dir.file("plot.png"));
        const Run svg = plot(record, dir.file("plot.svg"));
        if (png.status != 0 || svg.status != 0) {
            std::fprintf(stderr, "qx580ctl-plot failed on %d rows\n", rows);
            return 1;
        }
        std::printf("| %d | %.2f s | %.0f MB | %.2f s | %.0f MB | %.0f kB |\n", rows, png.seconds, png.peakMegabytes,
                    svg.seconds, svg.peakMegabytes,
                    static_cast<double>(std::filesystem::file_size(dir.file("plot.svg"))) / 1024.0);
    }
    return 0;
}
