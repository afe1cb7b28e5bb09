// Start, Stop and Reset: the register each writes, and the window's stopwatch step after it, on the simulated bus.
#include <gmock/gmock.h>

#include <random>

#include "ButtonPress.h"
#include "SimFixture.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleProtocol.h"
#include "measure/Stopwatch.h"
#include "port/PrinterPortBus.h"

using namespace std::chrono_literals;

namespace {

class ModuleCommandsTest : public SimFixture {
protected:
    // The register that the command's write latched: the first byte written to the data register.
    int registerWritten(ModuleCommand command, std::uint8_t base)
    {
        lpt1().clearRecord();
        sendModuleCommand(command, bus, base);
        EXPECT_EQ(lpt1().record().size(), 6u);
        EXPECT_EQ(lpt1().record()[3].value, 0); // the value, always 0
        return lpt1().record()[0].value;
    }

    void send(ModuleCommand command) { pressButton(command, bus, 132, stopwatch, clock); }
    double tick()
    {
        pollCounter(bus, 132, stopwatch, clock);
        return stopwatch.InternalTime;
    }

    std::string portName = "LPT1";
    PrinterPortBus bus{driver, portName};
    TStopwatch stopwatch;
};

} // namespace

TEST_F(ModuleCommandsTest, EachCommandWritesItsRegisterAlsoAtTheTopOfTheBus)
{
    struct Case {
        ModuleCommand command;
        std::uint8_t base;
        int reg;
    };
    const Case cases[] = {
        {ModuleCommand::Start, 132, 133}, {ModuleCommand::Stop, 132, 132}, {ModuleCommand::Reset, 132, 134},
        {ModuleCommand::Start, 255, 0},   {ModuleCommand::Stop, 255, 255}, {ModuleCommand::Reset, 255, 1},
        {ModuleCommand::Start, 254, 255}, {ModuleCommand::Stop, 254, 254}, {ModuleCommand::Reset, 254, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registerWritten(c.command, c.base), c.reg) << int(c.base);
}

// The state table, row by row; T is the clock at the click, the fields are read right after it.
TEST_F(ModuleCommandsTest, StateTableRowByRow)
{
    const double t0 = clockSeconds(clock);
    stopwatch.begin(t0);
    clock.advance(2s);
    tick(); // I = 2
    clock.advance(500ms);

    // counting, Start: the time up to the click is kept, nothing counted is dropped
    send(ModuleCommand::Start);
    EXPECT_NEAR(stopwatch.HeldTime, 2.5, 1e-6);
    EXPECT_NEAR(stopwatch.StartTime, t0 + 2.5, 1e-6);
    EXPECT_NEAR(stopwatch.InternalTime, 2.0, 1e-6); // not changed until the next tick
    EXPECT_TRUE(stopwatch.Counting);
    clock.advance(1s);
    EXPECT_NEAR(tick(), 3.5, 1e-6);

    // counting, Stop: holds the value at the click, not that of the last tick
    clock.advance(300ms);
    send(ModuleCommand::Stop);
    EXPECT_NEAR(stopwatch.InternalTime, 3.8, 1e-6);
    EXPECT_NEAR(stopwatch.HeldTime, 3.8, 1e-6);
    EXPECT_FALSE(stopwatch.Counting);

    // held, Stop: no change but StartTime
    clock.advance(4s);
    send(ModuleCommand::Stop);
    EXPECT_NEAR(stopwatch.HeldTime, 3.8, 1e-6);
    EXPECT_NEAR(tick(), 3.8, 1e-6);

    // held, Start: counts on from the held value; the time held is not counted
    send(ModuleCommand::Start);
    clock.advance(1200ms);
    EXPECT_NEAR(tick(), 5.0, 1e-6);

    // counting, Reset: restarts from 0 and counts on
    send(ModuleCommand::Reset);
    EXPECT_EQ(stopwatch.InternalTime, 0.0);
    EXPECT_EQ(stopwatch.HeldTime, 0.0);
    EXPECT_TRUE(stopwatch.Counting);
    clock.advance(100ms);
    EXPECT_NEAR(tick(), 0.1, 1e-6);

    // held, Reset: 0.0 held until a Start
    send(ModuleCommand::Stop);
    send(ModuleCommand::Reset);
    clock.advance(3s);
    EXPECT_EQ(tick(), 0.0);
    EXPECT_FALSE(stopwatch.Counting);
    send(ModuleCommand::Start);
    clock.advance(2s);
    EXPECT_NEAR(tick(), 2.0, 1e-6);
}

// Pausing the display stops the ticks, not the stopwatch: commands meanwhile act on the clock.
TEST_F(ModuleCommandsTest, StopAndResetWhileThePollIsPaused)
{
    stopwatch.begin(clockSeconds(clock));
    clock.advance(1s);
    tick();
    clock.advance(6s); // paused: no ticks
    send(ModuleCommand::Stop);
    EXPECT_NEAR(stopwatch.InternalTime, 7.0, 1e-6);
    send(ModuleCommand::Start);
    clock.advance(1s);
    send(ModuleCommand::Reset);
    EXPECT_EQ(stopwatch.InternalTime, 0.0);
    clock.advance(2s);
    EXPECT_NEAR(tick(), 2.0, 1e-6);
}

// After any sequence of commands the module's count, as seconds, and the internal time agree.
TEST_F(ModuleCommandsTest, InternalTimeKeepsStepWithTheModuleCount)
{
    const Qx580Module module = bench().addModule(lpt1(), 132);
    stopwatch.begin(clockSeconds(clock));
    send(ModuleCommand::Reset); // from here both count from 0 together
    std::mt19937 random(580);
    std::uniform_int_distribution<int> pick(0, 2);
    std::uniform_int_distribution<int> waitMs(0, 3000);
    for (int step = 0; step < 2000; ++step) {
        clock.advance(std::chrono::milliseconds(waitMs(random)));
        send(static_cast<ModuleCommand>(pick(random)));
        const double internal = tick();
        EXPECT_NEAR(module.count() / 100000.0, internal, 0.1) << "after step " << step;
    }
}

TEST_F(ModuleCommandsTest, CommandsWithTheDriverClosedStillMoveTheStopwatch)
{
    driver.CloseDriver();
    stopwatch.begin(clockSeconds(clock));
    clock.advance(1s);
    send(ModuleCommand::Stop);
    EXPECT_FALSE(stopwatch.Counting);
    EXPECT_NEAR(stopwatch.InternalTime, 1.0, 1e-6);
    EXPECT_TRUE(lpt1().record().empty());
}
