// The Linux driver library through its door, on the fake kernel: one claim for each user action, a search
// that says when it could not have the port, and a held port given back at the first tick after its holder.
#include <gmock/gmock.h>

#include <linux/ppdev.h>
#include <sstream>
#include <sys/ioctl.h>

#include "FakeKernelPorts.h"
#include "SteppedClock.h"
#include "measure/ConsistentCount.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleProtocol.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "port/PortHold.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"

using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace {

const std::string FullList = "QX-580: printer port: LPT1, address: 132 200 ";
const std::string HeldByLp = "LPT1: /dev/parport0 is held by the printer driver lp while it prints; the module is "
                             "reached again when it lets go; keep lp off the module's port (options lp parport=N in "
                             "/etc/modprobe.d/lp.conf), since its reset repeats the module's last command; reads give 0xFF";
const std::string DidNotComplete = "QX-580: the search did not complete, the port could not be had: ";

// Modules at 132 and 200 on LPT1, behind the library's door through the fake kernel's ppdev device.
class LinuxDoorTest : public ::testing::Test {
protected:
    LinuxDoorTest()
    {
        bench.addModule(bench.lpt1(), 132);
        bench.addModule(bench.lpt1(), 200);
        bench.lpt1().setRecording(false);
        driver.OpenDriver();
        clock.advance(1s);
    }

    void setHolder(const std::string& holder) { fake.setHolder("parport0", holder); }
    // Another device takes the port for good from now, as lp does for a long print job.
    void lpPrints()
    {
        lpt1().held = true;
        setHolder("lp");
    }
    SimKernel::Device& lpt1() { return kernel.devices["/dev/parport0"]; }
    std::uint32_t count() { return bench.lpt1().modules()[0].count(); }
    std::uint32_t tick() { return pollCounter(bus, 132, stopwatch, clock).count; }
    std::string newLines()
    {
        const std::string text = errors.str();
        errors.str("");
        return text;
    }

    SteppedClock clock;
    FakeKernelPorts fake{clock};
    SimBench& bench = fake.bench;
    SimKernel& kernel = fake.kernel;
    std::ostringstream& errors = fake.errors;
    TVicPort driver;
    const std::string portName = "LPT1";
    PrinterPortBus bus{driver, portName};
    TStopwatch stopwatch;
};

} // namespace

TEST_F(LinuxDoorTest, EachUserActionHasOneClaim)
{
    const struct {
        const char* action;
        std::function<void()> run;
    } actions[] = {
        {"a poll tick", [&] { EXPECT_EQ(tick(), count()); }},
        {"a command", [&] { sendModuleCommand(ModuleCommand::Stop, bus, 132); }},
        {"an untorn reading", [&] { EXPECT_TRUE(ConsistentCount(bus, 132).read().consistent); }},
        {"a search", [&] { EXPECT_EQ(searchModules(bus, portName), FullList); }},
        {"a command and its reading in an outer bracket", [&] {
             const PortHold hold(bus, PortWait::Brief);
             sendModuleCommand(ModuleCommand::Start, bus, 132);
             readCount(bus, 132);
         }},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.action);
        const int before = kernel.claimsMade();
        action.run();
        EXPECT_EQ(kernel.claimsMade() - before, 1);
        EXPECT_EQ(kernel.claimedDescriptors(), 0) << "let go at the action's end";
    }
    EXPECT_EQ(bench.lpt1().rejectedSequences(), 0);
    EXPECT_EQ(newLines(), "");
}

// A tick waits for a held port as long as a tick may, once for its four reads; the next tick tries
// again, so the count is back at the first tick after the holder has let go.
TEST_F(LinuxDoorTest, EveryTickTriesAHeldPortAgainAndTheFirstAfterItsHolderReadsTheCount)
{
    EXPECT_EQ(tick(), count());
    lpPrints();
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const auto start = kernel.clock;
        const int claims = kernel.claimsMade();
        EXPECT_EQ(tick(), 0xFFFFFFFFu);
        EXPECT_EQ(kernel.clock - start, 20ms) << "one bounded wait for the tick's four reads";
        EXPECT_EQ(kernel.claimsMade() - claims, 1);
    }
    EXPECT_EQ(newLines(), "qx580 driver: " + HeldByLp + "\n") << "told once";
    EXPECT_EQ(driver.PortStatusText(0x378), HeldByLp);

    lpt1().held = false;
    EXPECT_EQ(tick(), count()) << "the first tick after the holder let go, with no time passed";
    EXPECT_EQ(newLines(), "qx580 driver: LPT1: /dev/parport0 works again\n");
    EXPECT_EQ(driver.PortStatusText(0x378), "LPT1: /dev/parport0");
    EXPECT_EQ(kernel.staleClaims(), 0) << "a claim given up is never made again on the same file";
    EXPECT_EQ(kernel.openDescriptors(), 2) << "the file claimed through, and the one with the mark";
}

// Wherever a holder comes, the search gives the whole list or says that it could not complete: it holds
// the port from its first probe to its last, and waits for a holder at its start longer than a tick.
TEST_F(LinuxDoorTest, AHolderAnywhereGivesTheFullListOrASearchThatDidNotComplete)
{
    const auto holderAtRead = [this](int nth) {
        return [this, nth, reads = 0](unsigned long request) mutable {
            if (request == PPRDATA && ++reads == nth)
                lpPrints(); // it waits in the kernel for the search's release, then keeps the port
            return 0;
        };
    };
    const struct {
        const char* holder;
        std::function<void()> arrange;
        std::string report;
    } cases[] = {
        {"none", [] {}, FullList},
        {"a page of a print job at the first claim, 300 ms", [&] { lpt1().heldUntil = kernel.clock + 300ms; }, FullList},
        {"a print job that keeps the port", [&] { lpPrints(); }, DidNotComplete + HeldByLp},
        {"a tick that could not have the port just before", [&] {
             lpt1().heldUntil = kernel.clock + 30ms;
             EXPECT_EQ(tick(), 0xFFFFFFFFu);
         }, FullList},
        {"in the middle of candidate 132", [&] { lpt1().ioctlFault = holderAtRead(33 * 4 + 2); }, FullList},
        {"at the last read", [&] { lpt1().ioctlFault = holderAtRead(63 * 4); }, FullList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        lpt1().held = false;
        lpt1().ioctlFault = nullptr;
        setHolder("none");
        c.arrange();
        const auto start = kernel.clock;
        EXPECT_EQ(searchModules(bus, portName), c.report);
        EXPECT_LE(kernel.clock - start, 1s) << "about a second at most";
        EXPECT_EQ(kernel.claimedDescriptors(), 0);
    }
    EXPECT_EQ(kernel.staleClaims(), 0);
    EXPECT_EQ(bench.lpt1().rejectedSequences(), 0);
}

TEST_F(LinuxDoorTest, ASearchBesideAnotherProgramOfOursThatKeepsThePortDidNotComplete)
{
    std::ostringstream otherErrors;
    LinuxPorts other(kernel, {fake.proc.path().string(), "/dev"}, otherErrors);
    other.open();
    ASSERT_TRUE(other.beginSequence(0x378)); // stopped in the middle of an action
    const auto start = kernel.clock;
    EXPECT_EQ(searchModules(bus, portName),
              DidNotComplete + "LPT1: /dev/parport0 is held by another program; the module is reached again when it "
                               "lets go; reads give 0xFF");
    EXPECT_EQ(kernel.clock - start, 500ms) << "the search's wait for a program of ours";
    other.endSequence(0x378);
    EXPECT_EQ(searchModules(bus, portName), FullList);
}

// A port that went between its open and its first claim is looked for again, as one that went later.
TEST_F(LinuxDoorTest, APortThatWentBeforeItsFirstClaimIsTakenUpWhenItReturns)
{
    EXPECT_EQ(driver.PortStatusText(0x378), "LPT1: /dev/parport0") << "opened, not claimed yet";
    lpt1().exclusive = true; // the registration finds no port
    std::filesystem::remove_all(fake.proc.path() / "parport0");
    EXPECT_EQ(tick(), 0xFFFFFFFFu);
    EXPECT_THAT(newLines(), HasSubstr("LPT1: /dev/parport0: the port has gone"));

    kernel.devices["/dev/parport2"].port = &bench.lpt1();
    std::filesystem::create_directories(fake.proc.path() / "parport2" / "devices");
    writeFile((fake.proc.path() / "parport2" / "base-addr").string(), "888\n");
    kernel.clock += 200ms; // the listing is read again this often
    EXPECT_EQ(tick(), count());
    EXPECT_EQ(newLines(), "qx580 driver: LPT1: /dev/parport2 works again\n");
}
