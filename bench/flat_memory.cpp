// The window's resident memory after a minute and after an hour of polling, on a stepped clock: an
// hour of ticks runs back to back, each one painted, with the clock moved 100 ms per tick.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "SteppedClock.h"
#include "TempDir.h"
#include "app/Form1.h"
#include "driver/sim/SimDriver.h"

namespace {

long residentKb()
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
    using namespace std::chrono_literals;
    QApplication application(argc, argv);
    SteppedClock clock;
    SimDriver::replaceBench(SimDriver::demoBench(clock)); // the program's own bench, on the stepped clock
    TempDir programDirectory;
    TForm1 form(programDirectory.directory(), clock);
    form.show();
    QApplication::processEvents();

    const int ticksPerMinute = 60 * 10;
    long afterMinute = 0;
    for (int tick = 1; tick <= 60 * ticksPerMinute; ++tick) {
        clock.advance(100ms);
        form.Timer1Timer();
        QApplication::processEvents(); // the repaint that the tick asked for
        if (tick == ticksPerMinute)
            afterMinute = residentKb();
    }
    const long afterHour = residentKb();
    std::printf("RSS after a minute of polling %.1f MB, after an hour %.1f MB: %+ld kB (stepped clock, "
                "36000 painted ticks back to back)\n",
                afterMinute / 1024.0, afterHour / 1024.0, afterHour - afterMinute);
    form.close();
    return 0;
}
