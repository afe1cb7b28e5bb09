// The demo program's simulated driver: its bench answers as wired and keeps no record, however long it polls.
#include <gtest/gtest.h>

#include "SteppedClock.h"
#include "driver/sim/SimDriver.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"

TEST(SimDriver, TheDemoBenchAnswersAtItsThreeModulesAndKeepsNoRecord)
{
    SteppedClock clock;
    SimDriver::replaceBench(SimDriver::demoBench(clock));
    TVicPort driver;
    ASSERT_TRUE(driver.OpenDriver());
    TStopwatch stopwatch;
    std::string portName = "LPT1";
    PrinterPortBus bus(driver, portName);
    clock.advance(std::chrono::microseconds(10) * 123456);
    EXPECT_EQ(pollCounter(bus, 132, stopwatch, clock).countText, "123456");
    EXPECT_EQ(searchModules(bus, portName), "QX-580: printer port: LPT1, address: 132 ");
    portName = "LPT2";
    EXPECT_EQ(searchModules(bus, portName), "QX-580: printer port: LPT2, address: 0 4 ");

    for (VirtualPort* port : {&SimDriver::bench().lpt1(), &SimDriver::bench().lpt2()}) {
        EXPECT_TRUE(port->record().empty()) << std::hex << port->base();
        EXPECT_EQ(port->contentionFaults(), 0) << std::hex << port->base();
    }
}
