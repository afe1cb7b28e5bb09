// The demo program's bench: its modules answer where the program expects them, and it keeps no record.
#include <gmock/gmock.h>

#include "SteppedClock.h"
#include "driver/sim/SimDriver.h"
#include "port/PrinterPort.h"
#include "port/VicPort.h"

TEST(SimDriverDemoBench, ModulesAt132OnLpt1And0And4OnLpt2WithoutARecordOfAccesses)
{
    SteppedClock clock;
    SimDriver::replaceBench(SimDriver::demoBench(clock));
    TVicPort driver;
    driver.OpenDriver();
    clock.advance(std::chrono::microseconds(10 * 0x0201)); // count 0x0201 on every module
    struct Case {
        const char* port;
        std::uint8_t base;
    };
    for (const Case c : {Case{"LPT1", 132}, Case{"LPT2", 0}, Case{"LPT2", 4}}) {
        EXPECT_EQ(readModuleRegister(driver, c.port, c.base), 0x01) << c.port << " " << int(c.base);
        EXPECT_EQ(readModuleRegister(driver, c.port, c.base + 1), 0x02) << c.port << " " << int(c.base);
    }
    EXPECT_EQ(readModuleRegister(driver, "LPT1", 0), 0xFF) << "no module at 0 on LPT1";
    EXPECT_TRUE(SimDriver::bench().lpt1().record().empty());
    EXPECT_TRUE(SimDriver::bench().lpt2().record().empty());
}
