// 48 simulated hours of polling at ten ticks a second, with commands at random moments and two local
// midnights: after every tick the texts agree with the simulated module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>

#include "ButtonPress.h"
#include "SimFixture.h"
#include "measure/CounterPoll.h"
#include "measure/DisplayTexts.h"
#include "measure/Stopwatch.h"
#include "port/PrinterPortBus.h"

using namespace std::chrono_literals;

TEST(LongRun, FortyEightHoursOfPollingWithCommandsAndTwoMidnights)
{
    // Fixing the zone makes the local midnights fall at known simulated hours. The zone is cleared
    // again at the end.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    SteppedClock clock(localTime(2026, 12, 16, 6, 0, 0)); // local midnights fall at 18 h and 42 h
    SimDriver::replaceBench(std::make_unique<SimBench>(clock));
    const Qx580Module module = SimDriver::bench().addModule(SimDriver::bench().lpt1(), 132);
    // Each poll records 28 accesses, so over 1,728,000 ticks the record is kept off.
    SimDriver::bench().lpt1().setRecording(false);
    TVicPort driver;
    driver.OpenDriver();
    const std::string portName = "LPT1";
    PrinterPortBus bus(driver, portName);
    TStopwatch stopwatch;
    stopwatch.begin(clockSeconds(clock));
    pressButton(ModuleCommand::Reset, bus, 132, stopwatch, clock); // from here both count together

    std::mt19937 random(48);
    // A one in 3000 chance per 100 ms tick gives one command per 300 s on average, about 576 over
    // the whole run.
    std::uniform_int_distribution<int> commandChance(0, 2999); // about one command every five minutes
    std::uniform_int_distribution<int> pick(0, 2);
    std::uniform_int_distribution<int> offsetMs(1, 99);
    const int ticks = 48 * 3600 * 10;
    int commands = 0;
    int failures = 0;
    // Stops after ten mismatches, so a broken run does not report one failure per tick for the
    // rest of the run.
    for (int tick = 0; tick < ticks && failures < 10; ++tick) {
        if (commandChance(random) == 0) {
            const auto offset = std::chrono::milliseconds(offsetMs(random));
            clock.advance(offset); // a click between two ticks
            pressButton(static_cast<ModuleCommand>(pick(random)), bus, 132, stopwatch, clock);
            // The remainder of the interval is added, so ticks stay 100 ms apart whether or not a
            // command fell between them.
            clock.advance(100ms - offset);
            ++commands;
        } else {
            clock.advance(100ms);
        }
        const CounterReadout readout = pollCounter(bus, 132, stopwatch, clock);
        const std::uint32_t count = module.count();
        const double moduleSeconds = count / 100000.0;
        // The stopwatch must be within 1 ms of the module's seconds. Its text, rounded to a tenth,
        // may be off by 0.05 s plus that same 1 ms margin.
        const bool agrees = readout.countText == countText(count) && readout.moduleTimeText == moduleTimeText(count) &&
                            std::abs(stopwatch.InternalTime - moduleSeconds) < 1e-3 &&
                            std::abs(std::stod(readout.internalTimeText) - moduleSeconds) <= 0.05 + 1e-3;
        if (!agrees) {
            ++failures;
            ADD_FAILURE() << "tick " << tick << ": count " << readout.countText << " (module " << count << "), internal "
                          << readout.internalTimeText << " (module " << moduleSeconds << ")";
        }
    }
    // Against the expected rate of about 576 commands, more than 300 shows that commands really
    // were mixed into the run.
    EXPECT_GT(commands, 300);
    EXPECT_EQ(SimDriver::bench().lpt1().contentionFaults(), 0);
    unsetenv("TZ");
    tzset();
}
