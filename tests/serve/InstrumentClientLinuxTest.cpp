// InstrumentClient on the Linux driver library over the fake kernel, whose claims can be counted: a port
// that another program holds costs a message one wait, not one for each of its actions.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "SimKernel.h"
#include "SimKernelDriver.h"
#include "SteppedClock.h"
#include "TempDir.h"
#include "serve/InstrumentClient.h"
#include "driver/linux/LinuxPorts.h"
#include "port/VicPort.h"
#include "sim/SimBench.h"

namespace {

class InstrumentClientLinux : public ::testing::Test {
protected:
    InstrumentClientLinux()
    {
        for (const char* driver : {"parport", "parport_pc", "ppdev"})
            std::filesystem::create_directories(modules.path() / driver);
        std::filesystem::create_directories(proc.path() / "parport0" / "devices");
        // The two figures written to base-addr and the single-mode list are what the fake proc
        // tree offers the LinuxPorts lookup for parport0; "none" under devices/active shows no
        // other driver using the port.
        writeFile(proc.file("parport0/base-addr"), "888\t1912\n");
        writeFile(proc.file("parport0/modes"), "PCSPP,TRISTATE\n");
        writeFile(proc.file("parport0/devices/active"), "none\n");
        bench.addModule(bench.lpt1(), 132);
        kernel.devices["/dev/parport0"].port = &bench.lpt1();
        // The kernel driver must point at this fixture's ports before OpenDriver runs; the
        // destructor sets it back to nullptr so no later test reaches ports after the fixture is
        // gone.
        SimKernelDriver::use(&ports);
        driver.OpenDriver();
    }
    ~InstrumentClientLinux() override { SimKernelDriver::use(nullptr); }

    TempDir proc;
    TempDir modules;
    SimKernel kernel;
    SteppedClock clock;
    SimBench bench{clock};
    std::ostringstream errors;
    // Members are built in declaration order, so proc, modules, kernel and errors already exist
    // when ports is built from them, and ports exists before the constructor body runs.
    LinuxPorts ports{kernel, {proc.path().string(), "/dev", modules.path().string()}, errors};
    TVicPort driver;
    InstrumentSetup setup{driver, clock, clock, "LPT1", 132, "1.0.0", std::chrono::milliseconds(10),
                          std::chrono::hours(1)};
    InstrumentClient client{setup};
};

TEST_F(InstrumentClientLinux, HeldPortIsAskedForOnceAMessage)
{
    // This is the baseline: with the device free, the module at 132 gives a real count rather than
    // the not-a-number value 9.91E37.
    ASSERT_NE(client.message("MEAS:COUN?"), "9.91E37\n") << "the module answers while nobody holds the port";
    kernel.devices["/dev/parport0"].held = true;
    // Claims are counted from this point, so the checks below measure only the claims that the
    // held port caused.
    const int claims = kernel.claimsMade();

    // The five actions each fail, and *TST? answers 2 instead of a count, yet the kernel sees only
    // one claim for the whole message.
    EXPECT_EQ(client.message("READ?;READ:ALL?;:MEAS:COUN?;:INIT;*TST?"), "9.91E37;9.91E37,9.91E37,9.91E37;9.91E37;2\n");
    EXPECT_EQ(kernel.claimsMade(), claims + 1) << "the actions after the first refusal left the port alone";
    // Four of the five actions queue an error that starts with -240; the check reads each error
    // with its own SYST:ERR? message.
    for (int error = 0; error < 4; ++error)
        EXPECT_EQ(client.message("SYST:ERR?").rfind("-240,", 0), 0u) << "each refused action says why";
    // 512 is the questionable condition bit that the client raises while the port is held.
    EXPECT_EQ(client.message("STAT:QUES:COND?"), "512\n") << "questionable: the port is held";

    client.message("MEAS:COUN?");
    EXPECT_EQ(kernel.claimsMade(), claims + 2) << "the next message asks again";
    kernel.devices["/dev/parport0"].held = false;
    EXPECT_NE(client.message("MEAS:COUN?"), "9.91E37\n") << "and has the port once it is let go";
    // The condition falls to 0 once a claim succeeds, but the event register keeps the 512 latched
    // while the port was held until the event is read.
    EXPECT_EQ(client.message("STAT:QUES:COND?;EVEN?"), "0;512\n");
}

} // namespace
