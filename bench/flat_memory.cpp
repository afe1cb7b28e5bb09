// The window's resident memory after a minute and after an hour of polling, on a stepped clock: an
// hour of ticks runs back to back, each one painted, with the clock moved 100 ms per tick.
#include <QApplication>
#include <chrono>
#include <cstdio>

#include "ResidentMemory.h"
#include "SteppedClock.h"
#include "TempDir.h"
#include "app/Form1.h"
#include "driver/sim/SimDriver.h"

int main(int argc, char* argv[])
{
    using namespace std::chrono_literals;
    QApplication application(argc, argv);
    SteppedClock clock;
    SimDriver::replaceBench(SimBench::demo(clock)); // the program's own bench, on the stepped clock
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
            afterMinute = residentKiB();
    }
    const long afterHour = residentKiB();
    std::printf("resident after a minute of painted polling %ld KiB, after an hour %ld KiB: %+ld KiB (stepped clock, "
                "36000 painted ticks back to back)\n",
                afterMinute, afterHour, afterHour - afterMinute);
    form.close();
    return 0;
}
