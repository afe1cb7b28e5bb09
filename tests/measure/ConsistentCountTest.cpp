// ConsistentCount: a timed reading's two clocks, and a reading taken again when either clock's bracket was long.
#include <gtest/gtest.h>

#include "JumpingWallClock.h"
#include "SimFixture.h"
#include "measure/ConsistentCount.h"
#include "port/PrinterPortBus.h"

namespace {

using namespace std::chrono_literals;

class ConsistentCountTest : public SimFixture {
protected:
    ConsistentCountTest() { bench().addModule(lpt1(), 132); }
    const std::string portName = "LPT1";
    PrinterPortBus bus{driver, portName};
    ConsistentCount reader{bus, 132};
};

TEST_F(ConsistentCountTest, BothClocksAtTheMiddleOfTheReading)
{
    SimDriver::spendOnEachAccess(1us, [this](auto busTime) { clock.advance(busTime); });
    JumpingWallClock wall(clock);
    wall.jump = 1h; // the wall clock an hour ahead of the monotonic one
    const auto before = clock.sinceOrigin();
    const TimedReading reading = reader.readTimed(wall, clock);
    // two reads of the four bytes, seven accesses each: 56 us, the middle 28 us in
    EXPECT_EQ(reading.monotonic, before + 28us);
    EXPECT_EQ(reading.utc, clock.now() - 28us + 1h);
    EXPECT_EQ(reading.uncertainty, 28us);
    EXPECT_EQ(reader.retakes(), 0);
}

// The process lost the processor between the wall clock and the monotonic one, or the wall clock was
// set meanwhile: the monotonic bracket alone would not show it.
TEST_F(ConsistentCountTest, ALongWallClockBracketIsTakenAgain)
{
    JumpingWallClock wall(clock);
    int accesses = 0;
    SimDriver::spendOnEachAccess(0us, [&](auto) {
        if (++accesses == 1)
            wall.jump = 1s; // within the first reading's bracket
    });
    const TimedReading reading = reader.readTimed(wall, clock);
    EXPECT_EQ(reader.retakes(), 1);
    EXPECT_EQ(reading.utc, clock.now() + 1s) << "the second reading, with the step behind it";
}

} // namespace
