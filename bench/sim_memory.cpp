// The demo program's memory over a long run: the window's poll handler on the simulated driver, run at
// full speed, with the resident set size after as many ticks as 30 s, 5 min and 24 h of polling make.
#include <QApplication>
#include <cstdio>
#include <fstream>
#include <string>

#include "DemoWindow.h"

namespace {

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    DemoWindow window;
    window.form.Pause1Click(); // only the ticks made here
    constexpr int TicksPerSecond = 10;
    struct Mark {
        const char* after;
        long ticks;
    };
    long done = 0;
    for (const Mark mark : {Mark{"30 s", 30L * TicksPerSecond}, Mark{"5 min", 300L * TicksPerSecond},
                            Mark{"24 h", 86400L * TicksPerSecond}}) {
        for (; done < mark.ticks; ++done)
            window.form.Timer1Timer();
        std::printf("resident after %-5s of polling (%6ld ticks): %6ld KiB\n", mark.after, mark.ticks, residentKiB());
    }
    return 0;
}
