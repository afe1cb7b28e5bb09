// The Linux driver's mapping through its kernel seam: the same bus as the simulated driver, and clear failures.
#include <gmock/gmock.h>

#include <cerrno>
#include <functional>
#include <linux/ppdev.h>
#include <sstream>
#include <sys/ioctl.h>

#include "SimFixture.h"
#include "SimKernel.h"
#include "TempDir.h"
#include "driver/linux/LinuxPorts.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleCommands.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "port/PortLib.h"
#include "port/PrinterPortBus.h"

using ::testing::HasSubstr;

namespace {

// The port's state after one library call: what the module sees, and the byte a read gave.
struct LineState {
    PortLines lines;
    std::uint8_t dataLines;
    std::optional<std::uint8_t> readByte;

    friend bool operator==(const LineState& a, const LineState& b)
    {
        const auto key = [](const LineState& s) {
            return std::tuple(s.lines.nStrobe, s.lines.nAutoFd, s.lines.nInit, s.lines.nSelectIn,
                              s.lines.pcDrivesData, s.dataLines, s.readByte);
        };
        return key(a) == key(b);
    }
};

void writeProcEntry(const TempDir& proc, const std::string& device, int base)
{
    std::filesystem::create_directories(proc.path() / device);
    writeFile((proc.path() / device / "base-addr").string(), std::to_string(base) + "\t" + std::to_string(base + 0x400) + "\n");
}

class LinuxPortsTest : public SimFixture {
protected:
    LinuxPortsTest()
    {
        writeProcEntry(proc, "parport0", 0x378);
        writeProcEntry(proc, "parport1", 0x278);
        powerOnLinuxBench();
    }

    // A bench of its own behind the fake kernel, its modules powered on now.
    void powerOnLinuxBench()
    {
        linuxBench = SimDriver::demoBench(clock);
        kernel.devices["/dev/parport0"].port = &linuxBench->lpt1();
        kernel.devices["/dev/parport1"].port = &linuxBench->lpt2();
    }

    LinuxPorts& ports()
    {
        if (!linux_)
            linux_ = std::make_unique<LinuxPorts>(kernel, LinuxPorts::Paths{proc.path().string(), "/dev"}, errors);
        return *linux_;
    }

    // The accesses that an operation of the program makes, taken from the simulated driver's record.
    std::vector<PortAccess> accessesOf(const std::string& portName, const std::function<void(RegisterBus&)>& operation)
    {
        PrinterPortBus bus(driver, portName);
        operation(bus);
        VirtualPort& port = portName == "LPT2" ? lpt2() : lpt1();
        std::vector<PortAccess> record = port.record();
        port.clearRecord();
        return record;
    }

    // The same accesses once through the simulated driver's functions and once through the Linux
    // mapping onto ppdev; the port's state after every call must be the same on both.
    void expectSameBus(const std::vector<PortAccess>& accesses, bool second)
    {
        SimDriver::replaceBench(SimDriver::demoBench(clock));
        powerOnLinuxBench();
        OpenTVicPort();
        ASSERT_TRUE(ports().open());
        VirtualPort& reference = second ? SimDriver::bench().lpt2() : SimDriver::bench().lpt1();
        VirtualPort& viaLinux = second ? linuxBench->lpt2() : linuxBench->lpt1();
        for (std::size_t i = 0; i < accesses.size(); ++i) {
            const PortAccess& access = accesses[i];
            std::optional<std::uint8_t> simByte, linuxByte;
            if (access.kind == PortAccess::Kind::Read) {
                simByte = static_cast<std::uint8_t>(ReadPort(access.address));
                linuxByte = ports().read(access.address);
            } else {
                WritePort(access.address, access.value);
                ports().write(access.address, access.value);
            }
            ASSERT_EQ((LineState{reference.lines(), reference.dataLines(), simByte}),
                      (LineState{viaLinux.lines(), viaLinux.dataLines(), linuxByte}))
                << "after access " << i;
        }
        EXPECT_EQ(viaLinux.contentionFaults(), 0);
        for (std::size_t m = 0; m < reference.modules().size(); ++m) {
            EXPECT_EQ(reference.modules()[m].count(), viaLinux.modules()[m].count());
            EXPECT_EQ(reference.modules()[m].running(), viaLinux.modules()[m].running());
        }
    }

    // Makes the accesses through the Linux mapping and gives the count that their four reads make.
    std::uint32_t replayPoll(const std::vector<PortAccess>& poll)
    {
        std::uint32_t count = 0;
        int shift = 0;
        for (const PortAccess& access : poll) {
            if (access.kind == PortAccess::Kind::Write) {
                ports().write(access.address, access.value);
            } else {
                count |= std::uint32_t{ports().read(access.address)} << shift;
                shift += 8;
            }
        }
        return count;
    }

    // The lines written on the error stream since the last call.
    std::string newLines()
    {
        const std::string text = errors.str();
        errors.str("");
        return text;
    }

    long lineCount() const
    {
        const std::string text = errors.str();
        return std::count(text.begin(), text.end(), '\n');
    }

    TempDir proc;
    std::unique_ptr<SimBench> linuxBench;
    SimKernel kernel;
    std::ostringstream errors;
    std::unique_ptr<LinuxPorts> linux_;
    TStopwatch stopwatch;
};

} // namespace

TEST_F(LinuxPortsTest, PollReachesTheModuleAsThroughTheSimulatedDriver)
{
    clock.advance(std::chrono::microseconds(10) * 0x01A2B3C4LL);
    expectSameBus(accessesOf("LPT1", [&](RegisterBus& bus) { pollCounter(bus, 132, stopwatch, clock); }), false);
    EXPECT_EQ(errors.str(), "");
}

TEST_F(LinuxPortsTest, EveryCommandReachesTheModuleAsThroughTheSimulatedDriver)
{
    clock.advance(std::chrono::seconds(3));
    const auto commands = accessesOf("LPT2", [&](RegisterBus& bus) {
        for (ModuleCommand command : {ModuleCommand::Stop, ModuleCommand::Reset, ModuleCommand::Start})
            sendModuleCommand(command, bus, 4, stopwatch, clock);
        pollCounter(bus, 4, stopwatch, clock);
    });
    expectSameBus(commands, true);
}

TEST_F(LinuxPortsTest, ModuleSearchReachesTheModulesAsThroughTheSimulatedDriver)
{
    clock.advance(std::chrono::seconds(5));
    const auto search = accessesOf("LPT2", [](RegisterBus& bus) { searchModules(bus, "LPT2"); });
    ASSERT_EQ(search.size(), 2520u);
    expectSameBus(search, true);
    EXPECT_FALSE(linuxBench->lpt2().modules()[0].running());
    EXPECT_EQ(linuxBench->lpt2().modules()[1].count(), 0u);
}

TEST_F(LinuxPortsTest, CloseTurnsTheDataLinesBackAndIsHarmlessRepeated)
{
    ports().close(); // nothing open yet
    ASSERT_TRUE(ports().open());
    EXPECT_TRUE(ports().open()) << "a second open changes nothing";
    EXPECT_EQ(kernel.openDescriptors(), 2);
    ports().write(0x37A, 0x2E);
    EXPECT_FALSE(linuxBench->lpt1().lines().pcDrivesData);
    ports().close();
    ports().close();
    EXPECT_TRUE(linuxBench->lpt1().lines().pcDrivesData);
    EXPECT_EQ(kernel.openDescriptors(), 0);
    EXPECT_EQ(ports().read(0x378), 0xFF) << "closed: nothing is reached";
}

TEST_F(LinuxPortsTest, AddressesNoPortServesReadUndrivenAndIgnoreWrites)
{
    kernel.devices.erase("/dev/parport1");
    linuxBench->lpt2().setRecording(true);
    ASSERT_TRUE(ports().open());
    const std::size_t before = linuxBench->lpt2().record().size();
    ports().write(0x278, 5);
    EXPECT_EQ(ports().read(0x278), 0xFF);
    EXPECT_EQ(ports().read(0x300), 0xFF);
    EXPECT_EQ(linuxBench->lpt2().record().size(), before);
}

TEST_F(LinuxPortsTest, EachFailureGivesOneClearLine)
{
    struct Case {
        const char* name;
        std::function<void(SimKernel::Device&)> breakIt;
        const char* says;
    };
    const Case cases[] = {
        {"not in group lp", [](SimKernel::Device& d) { d.openError = EACCES; }, "group lp"},
        {"port busy", [](SimKernel::Device& d) { d.claimError = EBUSY; }, "held by another driver"},
        {"registration refused", [](SimKernel::Device& d) { d.claimError = ENXIO; }, "held by another driver"},
        {"not bidirectional", [](SimKernel::Device& d) { d.modes = 0x1; }, "no bidirectional mode"},
    };
    for (const Case& c : cases) {
        errors.str("");
        linux_.reset();
        SimKernel::Device& lpt1 = kernel.devices["/dev/parport0"];
        const SimKernel::Device healthy = lpt1;
        c.breakIt(lpt1);
        EXPECT_TRUE(ports().open()) << c.name << ": LPT2 is still reached";
        EXPECT_THAT(errors.str(), HasSubstr("LPT1: /dev/parport0")) << c.name;
        EXPECT_THAT(errors.str(), HasSubstr(c.says)) << c.name;
        EXPECT_EQ(lineCount(), 1) << c.name;
        EXPECT_THAT(ports().status(0x37A), HasSubstr(c.says)) << c.name << ": the status says the same";
        EXPECT_EQ(ports().status(0x278), "LPT2: /dev/parport1") << c.name;
        EXPECT_EQ(ports().read(0x378), 0xFF) << c.name;
        EXPECT_EQ(kernel.claimedDescriptors(), 1) << c.name << ": only LPT2 stays claimed";
        lpt1 = healthy;
    }
}

TEST_F(LinuxPortsTest, PpdevNotLoadedAndNoPortAtAll)
{
    kernel.devices.clear();
    EXPECT_FALSE(ports().open());
    EXPECT_THAT(errors.str(), HasSubstr("modprobe parport_pc ppdev"));
    EXPECT_EQ(lineCount(), 2);

    TempDir emptyProc;
    errors.str("");
    LinuxPorts none(kernel, {emptyProc.path().string(), "/dev"}, errors);
    EXPECT_FALSE(none.open());
    EXPECT_THAT(errors.str(), HasSubstr("LPT1: no printer port"));
    EXPECT_THAT(errors.str(), HasSubstr("LPT2: no printer port"));
    EXPECT_EQ(none.read(0x378), 0xFF);
    none.write(0x37A, 0x04);
}

TEST_F(LinuxPortsTest, DirectIoWhereThePortMayBeReachedSoAtAPciCardsBase)
{
    TempDir pciProc;
    writeProcEntry(pciProc, "parport0", 0xD000);
    kernel.devices.clear(); // no ppdev
    kernel.ioAllowed = true;
    kernel.ioPorts[0xD000] = &linuxBench->lpt1();
    LinuxPorts direct(kernel, {pciProc.path().string(), "/dev"}, errors);
    ASSERT_TRUE(direct.open());
    EXPECT_EQ(direct.status(0x378), "LPT1: direct I/O at 0xd000");
    EXPECT_THAT(errors.str(), HasSubstr("LPT2: no printer port"));
    EXPECT_THAT(errors.str(), ::testing::Not(HasSubstr("LPT1")));
    clock.advance(std::chrono::microseconds(10) * 0x77);
    for (const auto& [address, value] : std::vector<std::pair<std::uint16_t, std::uint8_t>>{
             {0x378, 132}, {0x37A, 0x04}, {0x37A, 0x0C}, {0x37A, 0x2E}, {0x37A, 0x2A}})
        direct.write(address, value);
    EXPECT_EQ(direct.read(0x378), 0x77);
    direct.close();
    EXPECT_TRUE(linuxBench->lpt1().lines().pcDrivesData);
}

TEST_F(LinuxPortsTest, AFailingPortIsToldOncePerCauseAndOnceWhenItWorksAgain)
{
    ASSERT_TRUE(ports().open());
    const auto poll = accessesOf("LPT1", [&](RegisterBus& bus) { pollCounter(bus, 132, stopwatch, clock); });
    clock.advance(std::chrono::seconds(1));
    const std::uint32_t count = linuxBench->lpt1().modules()[0].count();
    ASSERT_EQ(replayPoll(poll), count);

    // The errno that every call on LPT1's device gives now; shared, as the kernel outlives this body.
    const auto unplugged = std::make_shared<int>(0);
    kernel.devices["/dev/parport0"].ioctlFault = [unplugged](unsigned long) { return *unplugged; };
    const std::string gone = "LPT1: /dev/parport0: the port has gone (card removed or its driver unloaded); reads give 0xFF";
    const std::string ioError = "LPT1: /dev/parport0: input/output error (card removed or faulty); reads give 0xFF";
    struct Phase {
        int error;
        int polls;
        std::uint32_t reads;
        std::string told; // the one line this phase adds, without the "qx580 driver: " in front
        std::string status;
    };
    const Phase phases[] = {
        {ENODEV, 100, 0xFFFFFFFF, gone, gone},
        {EIO, 10, 0xFFFFFFFF, ioError, ioError},
        {ENODEV, 10, 0xFFFFFFFF, "", gone},
        {0, 3, count, "LPT1: /dev/parport0 works again", "LPT1: /dev/parport0"},
        {EIO, 5, 0xFFFFFFFF, ioError, ioError},
        {0, 1, count, "LPT1: /dev/parport0 works again", "LPT1: /dev/parport0"},
    };
    for (std::size_t i = 0; i < std::size(phases); ++i) {
        const Phase& phase = phases[i];
        *unplugged = phase.error;
        for (int n = 0; n < phase.polls; ++n)
            ASSERT_EQ(replayPoll(poll), phase.reads) << "phase " << i << ", poll " << n;
        EXPECT_EQ(newLines(), phase.told.empty() ? "" : "qx580 driver: " + phase.told + "\n") << "phase " << i;
        EXPECT_EQ(ports().status(0x378), phase.status) << "phase " << i;
        EXPECT_EQ(ports().status(0x278), "LPT2: /dev/parport1") << "phase " << i;
    }
    EXPECT_EQ(linuxBench->lpt1().contentionFaults(), 0);
}

TEST_F(LinuxPortsTest, CallsInterruptedBySignalsAreMadeAgain)
{
    kernel.interruptEveryCall = true; // the claim as well as every register access
    clock.advance(std::chrono::microseconds(10) * 0x00C0FFEE);
    expectSameBus(accessesOf("LPT2", [&](RegisterBus& bus) {
                      pollCounter(bus, 4, stopwatch, clock);
                      sendModuleCommand(ModuleCommand::Stop, bus, 0, stopwatch, clock);
                  }),
                  true);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(kernel.claimedDescriptors(), 2);
    EXPECT_EQ(ports().status(0x378), "LPT1: /dev/parport0");
}

TEST_F(LinuxPortsTest, AFailedLineOrDirectionCallNeverLetsTheModuleAndThePcDriveAtOnce)
{
    struct Fault {
        unsigned long request = 0;
        int spared = 0;   // calls with this request that still work first, counted from the poll's start
        int failures = 0; // then fail with EIO
    };
    struct Case {
        const char* name;
        Fault fault;
        int faultedPolls;
        std::uint32_t readsAsOnes; // the bits of the count that these polls read as 1
    };
    // A poll's first read: 0x04, 0x0C, a switch to input, 0x2E, 0x2A, the data read, 0x0C and a switch back.
    const Case cases[] = {
        {"one switch to input fails", {PPDATADIR, 0, 1}, 1, 0xFF}, // that byte reads 0xFF, the next switch works
        {"every switch to input fails", {PPDATADIR, 0, 1000}, 2, 0xFFFFFFFF},
        {"the end of a read strobe fails once", {PPWCONTROL, 4, 1}, 1, 0}, // the PC does not take the lines back
    };
    ASSERT_TRUE(ports().open());
    const auto poll = accessesOf("LPT1", [&](RegisterBus& bus) { pollCounter(bus, 132, stopwatch, clock); });
    const auto fault = std::make_shared<Fault>(); // shared, as the kernel outlives this body
    kernel.devices["/dev/parport0"].ioctlFault = [fault](unsigned long request) {
        if (request != fault->request || fault->spared-- > 0)
            return 0;
        return fault->failures-- > 0 ? EIO : 0;
    };
    for (const Case& c : cases) {
        clock.advance(std::chrono::seconds(1));
        replayPoll(poll); // the port rests with its data lines driven
        newLines();
        const std::uint32_t count = linuxBench->lpt1().modules()[0].count();
        ASSERT_NE(count & 0xFF, 0xFFu);
        *fault = c.fault;
        for (int n = 0; n < c.faultedPolls; ++n)
            EXPECT_EQ(replayPoll(poll), count | c.readsAsOnes) << c.name << ", poll " << n;
        *fault = {};
        EXPECT_EQ(replayPoll(poll), count) << c.name << ": then the port works";
        EXPECT_EQ(newLines(), "qx580 driver: LPT1: /dev/parport0: input/output error (card removed or faulty); reads "
                              "give 0xFF\nqx580 driver: LPT1: /dev/parport0 works again\n")
            << c.name;
        EXPECT_EQ(linuxBench->lpt1().contentionFaults(), 0) << c.name;
    }
}

TEST_F(LinuxPortsTest, DirectIoWithoutTheKernelsListingIsTold)
{
    kernel.devices.clear();
    kernel.ioAllowed = true;
    kernel.ioPorts[0x378] = &linuxBench->lpt1();
    kernel.ioPorts[0x278] = &linuxBench->lpt2();
    LinuxPorts direct(kernel, {"/nonexistent/parport", "/dev"}, errors);
    ASSERT_TRUE(direct.open());
    EXPECT_EQ(errors.str(), "qx580 driver: LPT1: no parport driver; direct I/O at 0x378\n"
                            "qx580 driver: LPT2: no parport driver; direct I/O at 0x278\n");
    EXPECT_EQ(direct.status(0x37A), "LPT1: no parport driver; direct I/O at 0x378");
    EXPECT_EQ(direct.status(0x278), "LPT2: no parport driver; direct I/O at 0x278");
}
