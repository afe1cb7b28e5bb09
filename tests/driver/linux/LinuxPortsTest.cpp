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
#include "measure/ModuleProtocol.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "port/PortLib.h"
#include "port/PrinterPortRegisters.h"
#include "port/PrinterPortBus.h"

using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace {

// The port's state after one library call: what the module sees, and the byte a read gave.
struct LineState {
    // The lines the module sees after the call, taken from the virtual port that the access went
    // through.
    PortLines lines;
    std::uint8_t dataLines;
    std::optional<std::uint8_t> readByte;

    // Two states are equal exactly when this tuple of fields is equal: the four control lines, the
    // direction flag, the data lines and the optional byte read. For a write, both sides have an
    // empty readByte, so the two still compare equal.
    friend bool operator==(const LineState& a, const LineState& b)
    {
        const auto key = [](const LineState& s) {
            return std::tuple(s.lines.nStrobe, s.lines.nAutoFd, s.lines.nInit, s.lines.nSelectIn,
                              s.lines.pcDrivesData, s.dataLines, s.readByte);
        };
        return key(a) == key(b);
    }
};

// Writes a listing entry under the temporary proc directory that LinuxPorts is given. base-addr
// holds the base and base + 0x400, separated by a tab. For 0x378 that is "888\t1912\n".
// devices/active starts as "none", so no holder is named.
void writeProcEntry(const TempDir& proc, const std::string& device, int base)
{
    std::filesystem::create_directories(proc.path() / device / "devices");
    writeFile((proc.path() / device / "base-addr").string(), std::to_string(base) + "\t" + std::to_string(base + 0x400) + "\n");
    writeFile((proc.path() / device / "devices" / "active").string(), "none\n");
}

// Overwrites the holder name that the listing reports. The failure cases below use "lp", "ppdev0"
// and "plip" to make LinuxPorts pick different messages.
void setHolder(const TempDir& proc, const std::string& device, const std::string& holder)
{
    writeFile((proc.path() / device / "devices" / "active").string(), holder + "\n");
}

// Two benches on one clock. The SimFixture bench is reached through the simulated driver and
// serves as the reference. linuxBench sits behind the fake SimKernel and is reached only through
// LinuxPorts.
class LinuxPortsTest : public SimFixture {
protected:
    // The listing gives parport0 at 0x378 and parport1 at 0x278. The bench is then wired to the
    // matching device files, so each base has both a listing entry and a device.
    LinuxPortsTest()
    {
        writeProcEntry(proc, "parport0", 0x378);
        writeProcEntry(proc, "parport1", 0x278);
        powerOnLinuxBench();
    }

    // A bench of its own behind the fake kernel, its modules powered on now.
    void powerOnLinuxBench()
    {
        // Replacing the bench destroys the old one. The kernel's device entries are therefore
        // pointed at the new bench's ports straight after, before any access can reach them.
        linuxBench = SimBench::demo(clock);
        kernel.devices["/dev/parport0"].port = &linuxBench->lpt1();
        kernel.devices["/dev/parport1"].port = &linuxBench->lpt2();
    }

    // Built lazily, at the first call. Tests can therefore change the kernel's devices or the
    // listing first, and the constructor still sees those changes.
    LinuxPorts& ports()
    {
        if (!linux_)
            linux_ = std::make_unique<LinuxPorts>(kernel, LinuxPorts::Paths{proc.path().string(), "/dev"}, errors);
        return *linux_;
    }

    // The accesses that an operation of the program makes, taken from the simulated driver's record.
    std::vector<PortAccess> accessesOf(const std::string& portName, const std::function<void(PrinterPortBus&)>& operation)
    {
        // Runs the operation through the simulated driver and takes the port's record of accesses.
        // Any name other than "LPT2" selects LPT1. The record is cleared afterwards, so the next
        // call returns only its own accesses.
        PrinterPortBus bus(driver, portName);
        operation(bus);
        VirtualPort& port = portName == "LPT2" ? lpt2() : lpt1();
        std::vector<PortAccess> record = port.record();
        port.clearRecord();
        return record;
    }

    // The same accesses once through the simulated driver's functions and once through the Linux
    // mapping onto ppdev, each sequence bracketed or each access on its own; the port's state after
    // every call must be the same on both.
    void expectSameBus(const std::vector<PortAccess>& accesses, bool second, bool bracketed = true)
    {
        // Both benches are rebuilt from the same clock before the replay. Their modules then start
        // alike, and the counts compared at the end can only differ through the accesses.
        SimDriver::replaceBench(SimBench::demo(clock));
        powerOnLinuxBench();
        OpenTVicPort();
        ASSERT_TRUE(ports().open());
        VirtualPort& reference = second ? SimDriver::bench().lpt2() : SimDriver::bench().lpt1();
        VirtualPort& viaLinux = second ? linuxBench->lpt2() : linuxBench->lpt1();
        bool inSequence = false;
        for (std::size_t i = 0; i < accesses.size(); ++i) {
            const PortAccess& access = accesses[i];
            // When bracketing, a sequence that is already open is ended before the next one
            // begins. Only one bracket is ever open, as in replay.
            if (bracketed && startsSequence(accesses, i)) {
                if (inSequence)
                    ports().endSequence(access.address);
                ports().beginSequence(access.address);
                inSequence = true;
            }
            std::optional<std::uint8_t> simByte, linuxByte;
            // Each access is made on both sides in the same order. ASSERT_EQ stops at the first
            // access after which the two states differ, and names that access by its index.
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
        // The last bracket is closed at the address of the last access. Without this, the
        // claimedDescriptors check below would find LPT1's or LPT2's device still claimed.
        if (inSequence)
            ports().endSequence(accesses.back().address);
        EXPECT_EQ(kernel.claimedDescriptors(), 0) << "every port let go after its sequence";
        EXPECT_EQ(kernel.staleClaims(), 0);
        EXPECT_EQ(viaLinux.contentionFaults(), 0);
        for (std::size_t m = 0; m < reference.modules().size(); ++m) {
            EXPECT_EQ(reference.modules()[m].count(), viaLinux.modules()[m].count());
            EXPECT_EQ(reference.modules()[m].running(), viaLinux.modules()[m].running());
        }
    }

    // A register write or read begins with the address on the data lines and all control lines high.
    static bool startsSequence(const std::vector<PortAccess>& accesses, std::size_t i)
    {
        // Example: a write to 0x278 (low byte 0x78, the data register) followed by an access whose
        // value is ControlValue::AllHigh starts a sequence. A write to 0x27A, or a data write that
        // is the last access, does not.
        return accesses[i].kind == PortAccess::Kind::Write && (accesses[i].address & 0xFF) == 0x78 &&
               i + 1 < accesses.size() && accesses[i + 1].value == ControlValue::AllHigh;
    }

    // Makes the accesses through the Linux mapping, each sequence bracketed, and gives the bytes read.
    std::vector<std::uint8_t> replay(const std::vector<PortAccess>& accesses, LinuxPorts* on = nullptr)
    {
        // A null target means the fixture's own LinuxPorts. Every sequence after the first ends
        // the one before it. The final endSequence uses back(), so accesses must not be empty.
        LinuxPorts& through = on ? *on : ports();
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < accesses.size(); ++i) {
            const PortAccess& access = accesses[i];
            if (startsSequence(accesses, i)) {
                if (i > 0)
                    through.endSequence(access.address);
                through.beginSequence(access.address);
            }
            if (access.kind == PortAccess::Kind::Write)
                through.write(access.address, access.value);
            else
                bytes.push_back(through.read(access.address));
        }
        through.endSequence(accesses.back().address);
        return bytes;
    }

    // The count that a poll's four reads make.
    std::uint32_t replayPoll(const std::vector<PortAccess>& poll, LinuxPorts* on = nullptr)
    {
        // The bytes are put together lowest first: reads of 0x04, 0x03, 0x02 and 0x01 give
        // 0x01020304. Four reads of 0xFF give 0xFFFFFFFF, the value the failure tests expect.
        const std::vector<std::uint8_t> bytes = replay(poll, on);
        std::uint32_t count = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            count |= std::uint32_t{bytes[i]} << (8 * i);
        return count;
    }

    // LPT1 opened and polled once, as it works: the poll's accesses, and the count they read.
    std::pair<std::vector<PortAccess>, std::uint32_t> workingPoll()
    {
        // The poll is recorded through the simulated driver first. The clock then moves one
        // second, and the Linux bench's first module's count is the value the replay must read.
        EXPECT_TRUE(ports().open());
        const auto poll = lpt1Poll();
        clock.advance(std::chrono::seconds(1));
        const std::uint32_t count = linuxBench->lpt1().modules()[0].count();
        EXPECT_EQ(replayPoll(poll), count);
        return {poll, count};
    }

    std::vector<PortAccess> lpt1Poll()
    {
        return accessesOf("LPT1", [&](PrinterPortBus& bus) { pollCounter(bus, 132, stopwatch, clock); });
    }

    // The lines written on the error stream since the last call.
    std::string newLines()
    {
        // Returns everything written since the last call and empties the stream. Each expectation
        // on it therefore sees only the lines that the steps since then produced.
        const std::string text = errors.str();
        errors.str("");
        return text;
    }

    long lineCount() const
    {
        // Counts the newlines in the whole stream without emptying it.
        const std::string text = errors.str();
        return std::count(text.begin(), text.end(), '\n');
    }

    // The temporary directory that stands in for the kernel's listing of printer ports.
    TempDir proc;
    std::unique_ptr<SimBench> linuxBench;
    // The fake kernel behind LinuxPorts. Its devices, clock and fault hooks are set directly by
    // the tests.
    SimKernel kernel;
    std::ostringstream errors;
    // Declared after kernel and errors, so it is destroyed before the two objects it was built
    // with.
    std::unique_ptr<LinuxPorts> linux_;
    TStopwatch stopwatch;
};


// The program's three kinds of bus work, replayed with each sequence bracketed and with each access on
// its own, as a library caller without the bracket makes them.
struct Work {
    // Used by PrintTo only.
    const char* name;
    const char* portName;
    // The bus work to record. It receives the stopwatch and clock that pollCounter needs.
    std::function<void(PrinterPortBus&, TStopwatch&, const WallClock&)> operation;
    // False replays every access with no beginSequence or endSequence around it.
    bool bracketed;
};

// Gives gtest readable parameter names such as "poll, bracketed".
void PrintTo(const Work& work, std::ostream* out) { *out << work.name << (work.bracketed ? ", bracketed" : ", unbracketed"); }

class LinuxPortsWork : public LinuxPortsTest, public ::testing::WithParamInterface<Work> {};

const auto poll = [](PrinterPortBus& bus, TStopwatch& stopwatch, const WallClock& clock) {
    pollCounter(bus, 132, stopwatch, clock);
};
// Three writes-only commands followed by a poll, so a single run mixes write sequences with read
// sequences.
const auto commands = [](PrinterPortBus& bus, TStopwatch& stopwatch, const WallClock& clock) {
    for (ModuleCommand command : {ModuleCommand::Stop, ModuleCommand::Reset, ModuleCommand::Start})
        sendModuleCommand(command, bus, 4);
    pollCounter(bus, 4, stopwatch, clock);
};
const auto search = [](PrinterPortBus& bus, TStopwatch&, const WallClock&) { searchModules(bus, "LPT2"); };

// Each of the three kinds of work is run twice, bracketed and unbracketed, giving six instances.
INSTANTIATE_TEST_SUITE_P(, LinuxPortsWork,
                         ::testing::Values(Work{"poll", "LPT1", poll, true}, Work{"poll", "LPT1", poll, false},
                                           Work{"commands", "LPT2", commands, true},
                                           Work{"commands", "LPT2", commands, false},
                                           Work{"search", "LPT2", search, true}, Work{"search", "LPT2", search, false}));

} // namespace

TEST_P(LinuxPortsWork, ReachesTheModulesAsThroughTheSimulatedDriver)
{
    const Work& work = GetParam();
    // A fixed move of the shared clock before the recording. Both benches built afterwards in
    // expectSameBus see the same time.
    clock.advance(std::chrono::microseconds(10) * 0x01A2B3C4LL);
    const auto accesses = accessesOf(work.portName, [&](PrinterPortBus& bus) { work.operation(bus, stopwatch, clock); });
    // Only LPT2 work is compared on the benches' second ports.
    expectSameBus(accesses, std::string(work.portName) == "LPT2", work.bracketed);
    EXPECT_EQ(errors.str(), "");
}

// The outer bracket here encloses the poll's own brackets made by replayPoll. Only this outermost
// one counts as a claim, and the claim is held until it ends.
TEST_F(LinuxPortsTest, OnlyTheOutermostBracketClaimsAndAPortIsOpenedAtItsFirstUse)
{
    ASSERT_TRUE(ports().open());
    // open() alone opens no device file. The file for LPT1 is opened at the first use below.
    EXPECT_EQ(kernel.openDescriptors(), 0) << "the open touches no device";
    const auto before = kernel.claimsMade();
    clock.advance(1s);
    const auto poll = lpt1Poll();
    EXPECT_TRUE(ports().beginSequence(0x378));
    EXPECT_EQ(replayPoll(poll), linuxBench->lpt1().modules()[0].count());
    EXPECT_EQ(kernel.claimedDescriptors(), 1) << "held until the outermost bracket ends";
    ports().endSequence(0x378);
    EXPECT_EQ(kernel.claimsMade() - before, 1) << "the four reads' own brackets only count";
    EXPECT_EQ(kernel.claimedDescriptors(), 0);
    // The message counts two files opened on parport0: the one claimed through, and the one with
    // the mark.
    EXPECT_EQ(kernel.devices["/dev/parport0"].opens, 2) << "the file claimed through, and the one with the mark";
    EXPECT_EQ(kernel.devices["/dev/parport1"].opens, 0) << "a program on LPT1 leaves LPT2's device alone";
}

TEST_F(LinuxPortsTest, CloseTurnsTheDataLinesBackAndIsHarmlessRepeated)
{
    // Closing before any open must do nothing.
    ports().close(); // nothing open yet
    ASSERT_TRUE(ports().open());
    EXPECT_TRUE(ports().open()) << "a second open changes nothing";
    // 0x2E written to LPT1's control register has bit 5 set, which turns the data lines to input.
    // The next expectation checks that the PC no longer drives them.
    ports().write(0x37A, 0x2E);
    EXPECT_FALSE(linuxBench->lpt1().lines().pcDrivesData);
    EXPECT_EQ(kernel.openDescriptors(), 2) << "the file claimed through, and the one with the mark";
    // The second close must change nothing. After the first, the PC drives the data lines again
    // and no descriptor stays open.
    ports().close();
    ports().close();
    EXPECT_TRUE(linuxBench->lpt1().lines().pcDrivesData);
    EXPECT_EQ(kernel.openDescriptors(), 0);
    EXPECT_EQ(ports().read(0x378), 0xFF) << "closed: nothing is reached";
}

TEST_F(LinuxPortsTest, AddressesNoPortServesReadUndrivenAndIgnoreWrites)
{
    // parport1 stays listed at 0x278 but has no device file. Recording on LPT2 shows that neither
    // the write nor the read reaches it.
    kernel.devices.erase("/dev/parport1");
    linuxBench->lpt2().setRecording(true);
    ASSERT_TRUE(ports().open());
    const std::size_t before = linuxBench->lpt2().record().size();
    ports().write(0x278, 5);
    EXPECT_EQ(ports().read(0x278), 0xFF);
    // 0x300 matches no listed base, so it reads 0xFF and its status names the address.
    EXPECT_EQ(ports().read(0x300), 0xFF);
    EXPECT_EQ(ports().status(0x300), "no printer port at 0x300");
    EXPECT_EQ(linuxBench->lpt2().record().size(), before);
}

struct Failure {
    const char* name;
    // Applied after open(), so each breakage acts on the first use of LPT1.
    std::function<void(SimKernel::Device&, const TempDir& proc)> breakIt;
    // A substring that the error line and the status must both contain.
    const char* says;
    bool onceOpened = false; // broken after the device file was opened, before its first claim
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class LinuxPortsFailure : public LinuxPortsTest, public ::testing::WithParamInterface<Failure> {};

// Ten ways for LPT1 to fail, each with the words its line must contain.
INSTANTIATE_TEST_SUITE_P(
    , LinuxPortsFailure,
    ::testing::Values(
        Failure{"not in group lp", [](SimKernel::Device& d, const TempDir&) { d.openError = EACCES; }, "group lp"},
        Failure{"ppdev not loaded", [](SimKernel::Device& d, const TempDir&) { d.openError = ENOENT; },
                "does not exist; load the printer port drivers"},
        Failure{"not bidirectional", [](SimKernel::Device& d, const TempDir&) { d.modes = 0x1; },
                "no bidirectional mode"},
        Failure{"modes unknown", [](SimKernel::Device& d, const TempDir&) { d.modesError = EIO; },
                "the kernel does not say whether the port is bidirectional (Input/output error)"},
        Failure{"vanished before the open", [](SimKernel::Device& d, const TempDir&) { d.modesError = ENODEV; },
                "vanished before it could be used"},
        Failure{"vanished before the claim",
                [](SimKernel::Device& d, const TempDir& proc) {
                    d.exclusive = true; // the registration finds no port
                    std::filesystem::remove_all(proc.path() / "parport0");
                },
                "the port has gone", true},
        Failure{"printing", [](SimKernel::Device& d, const TempDir& proc) { d.held = true, setHolder(proc, "parport0", "lp"); },
                "is held by the printer driver lp while it prints"},
        Failure{"another program", [](SimKernel::Device& d, const TempDir& proc) { d.held = true, setHolder(proc, "parport0", "ppdev0"); },
                "is held by another program"},
        Failure{"a program that wants the port alone", [](SimKernel::Device& d, const TempDir&) { d.exclusive = true; },
                "is held by another program"},
        Failure{"another driver", [](SimKernel::Device& d, const TempDir& proc) { d.held = true, setHolder(proc, "parport0", "plip"); },
                "is held by another driver (plip); unload it (sudo rmmod plip)"}));

TEST_P(LinuxPortsFailure, GivesOneClearLineAndReadsOfUndrivenLines)
{
    ASSERT_TRUE(ports().open());
    // For onceOpened cases, the status is asked for and checked to be the bare device path before
    // the breakage is applied.
    if (GetParam().onceOpened) {
        ASSERT_EQ(ports().status(0x378), "LPT1: /dev/parport0");
    }
    GetParam().breakIt(kernel.devices["/dev/parport0"], proc);
    // Every read of the poll gives 0xFF, so the four bytes make 0xFFFFFFFF.
    EXPECT_EQ(replayPoll(lpt1Poll()), 0xFFFFFFFFu);
    EXPECT_THAT(errors.str(), HasSubstr("qx580 driver: LPT1: /dev/parport0"));
    EXPECT_THAT(errors.str(), HasSubstr(GetParam().says));
    EXPECT_THAT(errors.str(), HasSubstr("; reads give 0xFF\n"));
    // The poll makes several reads, yet only one line is written for them.
    EXPECT_EQ(lineCount(), 1);
    EXPECT_THAT(ports().status(0x37A), HasSubstr(GetParam().says)) << "the status says the same";
    EXPECT_FALSE(ports().reached(0x378));
    // Only LPT1 is used, so LPT2's device must never be opened, whatever broke LPT1.
    EXPECT_EQ(kernel.devices["/dev/parport1"].opens, 0) << "LPT2 is never touched";
    EXPECT_EQ(kernel.claimedDescriptors(), 0);
    EXPECT_EQ(kernel.staleClaims(), 0);
    EXPECT_EQ(linuxBench->lpt1().contentionFaults(), 0);
}

TEST_F(LinuxPortsTest, TwoProgramsSequencesNeverInterleave)
{
    std::ostringstream otherErrors;
    // A second LinuxPorts on the same fake kernel stands in for another program. It writes to its
    // own error stream, so each program's lines can be checked apart.
    LinuxPorts other(kernel, {proc.path().string(), "/dev"}, otherErrors);
    ASSERT_TRUE(ports().open());
    ASSERT_TRUE(other.open());
    const auto poll = lpt1Poll();
    clock.advance(1s);
    const std::uint32_t count = linuxBench->lpt1().modules()[0].count();
    EXPECT_EQ(replayPoll(poll, &other), count);

    // While this program holds its bracket, the other's read waits and then gives up with 0xFF and
    // a "held by another program" line.
    ports().beginSequence(0x378); // this program is in the middle of a sequence
    EXPECT_EQ(other.read(0x378), 0xFF) << "the other one waits, then gives up";
    EXPECT_THAT(otherErrors.str(), HasSubstr("LPT1: /dev/parport0 is held by another program"));
    ports().endSequence(0x378);

    // Once the bracket ends, the other program's next poll reads the true count and reports once
    // that the port works again.
    EXPECT_EQ(replayPoll(poll, &other), count) << "taken at once after the other let go";
    EXPECT_THAT(otherErrors.str(), HasSubstr("LPT1: /dev/parport0 works again"));
    EXPECT_EQ(replayPoll(poll), count);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(linuxBench->lpt1().contentionFaults(), 0);
    EXPECT_EQ(linuxBench->lpt1().rejectedSequences(), 0);
}

// ppdev makes every ioctl under one mutex that a waiting PPCLAIM keeps: a claim of ours beside another
// program's ppdev file may leave both asleep in the kernel, so the port is left alone while one is there.
TEST_F(LinuxPortsTest, APortThatAnotherProgramHasOpenThroughPpdevIsNeverClaimedUntilItLetsGo)
{
    // Reuses the working poll and its count as the expected value for later phases.
    const auto [poll, count] = workingPoll();
    std::ostringstream otherErrors;
    LinuxPorts other(kernel, {proc.path().string(), "/dev"}, otherErrors);
    ASSERT_TRUE(other.open());
    EXPECT_EQ(replayPoll(poll, &other), count) << "another program of this library is no foreign one";
    EXPECT_EQ(replayPoll(poll), count);

    SimKernel::Device& lpt1 = kernel.devices["/dev/parport0"];
    // Makes the kernel report one ppdev file opened on parport0 by a program outside this library.
    lpt1.foreignFiles = 1;
    const int claims = kernel.claimsMade();
    std::ostringstream lateErrors;
    LinuxPorts late(kernel, {proc.path().string(), "/dev"}, lateErrors); // first used beside the foreign one
    ASSERT_TRUE(late.open());
    // The late instance reads 0xFF and names the foreign ppdev file. It makes no claim, so it
    // cannot sleep in the kernel beside that program.
    EXPECT_EQ(replayPoll(poll, &late), 0xFFFFFFFFu);
    EXPECT_THAT(lateErrors.str(), HasSubstr("is open in another program through ppdev"));
    // The fixture's own instance, which worked before, now also leaves the port alone. Each poll
    // reads 0xFFFFFFFF.
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(replayPoll(poll), 0xFFFFFFFFu) << "poll " << n << ": a program of ours that left the port alone "
                                                  "hides the foreign one from no other";
    // A Stop command replayed while the foreign file is open. The next expectation shows it never
    // reached the module.
    replay(accessesOf("LPT1", [&](PrinterPortBus& bus) { sendModuleCommand(ModuleCommand::Stop, bus, 132); }));
    EXPECT_TRUE(linuxBench->lpt1().modules()[0].running()) << "the Stop never reached the module";
    const std::vector<std::uint8_t> found = replay(accessesOf("LPT1", [](PrinterPortBus& bus) { searchModules(bus, "LPT1"); }));
    // Every byte the search reads is 0xFF, so no module is reported.
    EXPECT_EQ(found, std::vector<std::uint8_t>(found.size(), 0xFF));
    EXPECT_EQ(kernel.claimsMade(), claims) << "not one claim, nor a wait";
    EXPECT_EQ(kernel.claimsBesideForeign(), 0);
    // The exact line, written once only, even though the late instance and the fixture's instance
    // each polled.
    const std::string line = "qx580 driver: LPT1: /dev/parport0 is open in another program through ppdev, and sharing "
                             "the port with a program that waits for it would hang both in the kernel; the module is "
                             "taken up again when that program lets go of the port; reads give 0xFF\n";
    EXPECT_EQ(newLines(), line) << "told once";
    // The status is the same line without the "qx580 driver: " prefix and the newline.
    EXPECT_EQ(ports().status(0x378) + "\n", line.substr(std::string("qx580 driver: ").size()));

    // With the foreign file closed, the next poll claims again, reads the live count and says
    // "works again" once.
    lpt1.foreignFiles = 0; // it closed the file
    EXPECT_EQ(replayPoll(poll), linuxBench->lpt1().modules()[0].count());
    EXPECT_EQ(newLines(), "qx580 driver: LPT1: /dev/parport0 works again\n");
    EXPECT_EQ(replayPoll(poll, &other), linuxBench->lpt1().modules()[0].count());

    // The port pulled out while such a file keeps its devices: no claim shows the removal.
    lpt1.foreignFiles = 1;
    // Removal while a foreign file is open. No claim is made, so the removal is found from the
    // listing alone.
    lpt1.removed = true;
    std::filesystem::remove_all(proc.path() / "parport0");
    EXPECT_EQ(replayPoll(poll), 0xFFFFFFFFu);
    EXPECT_THAT(newLines(), HasSubstr("LPT1: /dev/parport0: the port has gone"));
    EXPECT_EQ(kernel.claimsBesideForeign(), 0);
}

TEST_F(LinuxPortsTest, ARemovedPortReadsUndrivenAndIsTakenUpAgainUnderANewNumber)
{
    const auto [poll, count] = workingPoll();

    // Unplugged: ppdev answers the open file with success and zeros, and the kernel lists it no more.
    kernel.devices["/dev/parport0"].removed = true;
    std::filesystem::remove_all(proc.path() / "parport0");
    // The next poll already reads 0xFFFFFFFF and writes the "gone" line.
    EXPECT_EQ(replayPoll(poll), 0xFFFFFFFFu) << "the very next poll";
    const std::string gone = "LPT1: /dev/parport0: the port has gone (card removed or adapter unplugged); the program "
                             "takes it up again when it returns; reads give 0xFF";
    EXPECT_EQ(newLines(), "qx580 driver: " + gone + "\n");
    EXPECT_EQ(ports().status(0x378), gone);
    EXPECT_FALSE(ports().reached(0x378));
    // The file of the removed port is closed.
    EXPECT_EQ(kernel.openDescriptors(), 0) << "the removed port's file is closed";

    // Back under a new number, at the same base.
    kernel.devices["/dev/parport2"].port = &linuxBench->lpt1();
    writeProcEntry(proc, "parport2", 0x378);
    // Three polls with no new line: the listing is not read again yet.
    for (int n = 0; n < 3; ++n)
        replayPoll(poll);
    EXPECT_EQ(newLines(), "") << "taken up only when the listing is read again";
    // 200 ms on the kernel's own clock, not the fixture's, is enough for the next poll to read the
    // listing again and take LPT1 up as parport2.
    kernel.clock += 200ms;
    EXPECT_EQ(replayPoll(poll), count);
    EXPECT_EQ(newLines(), "qx580 driver: LPT1: /dev/parport2 works again\n");
    EXPECT_EQ(ports().status(0x378), "LPT1: /dev/parport2");
    EXPECT_TRUE(ports().reached(0x378));
    // LPT2 keeps its device, parport1.
    EXPECT_EQ(ports().status(0x278), "LPT2: /dev/parport1") << "the other port is where it was";
}

// Root, who may use direct I/O: the port comes back listed before udev has made its device file. ppdev
// served it before, so it is waited for through ppdev, never taken by direct I/O from the kernel's drivers.
TEST_F(LinuxPortsTest, ARemovedPortThatReturnsBeforeItsDeviceFileIsNeverTakenByDirectIo)
{
    const auto [poll, count] = workingPoll();
    // Direct I/O is allowed, and 0x378 is mapped to the same bench port, so taking the port by
    // direct I/O would reach it.
    kernel.ioAllowed = true;
    kernel.ioPorts[0x378] = &linuxBench->lpt1();
    kernel.devices["/dev/parport0"].removed = true;
    std::filesystem::remove_all(proc.path() / "parport0");
    EXPECT_EQ(replayPoll(poll), 0xFFFFFFFFu);
    newLines();

    // The port is listed again under parport2, but no device file exists yet. Recording on the
    // bench port shows whether any access gets through.
    writeProcEntry(proc, "parport2", 0x378); // listed again; /dev/parport2 not there yet
    linuxBench->lpt1().setRecording(true);
    linuxBench->lpt1().clearRecord();
    kernel.clock += 200ms;
    // Still 0xFFFFFFFF, with nothing recorded and no mention of direct I/O: the port is waited for
    // through ppdev only.
    EXPECT_EQ(replayPoll(poll), 0xFFFFFFFFu);
    EXPECT_TRUE(linuxBench->lpt1().record().empty()) << "nothing reached the port";
    EXPECT_THAT(newLines(), ::testing::Not(HasSubstr("direct I/O")));

    // The device file appears. After another 200 ms on the kernel clock the poll reads the count
    // again.
    kernel.devices["/dev/parport2"].port = &linuxBench->lpt1();
    kernel.clock += 200ms;
    EXPECT_EQ(replayPoll(poll), count);
    EXPECT_THAT(newLines(), HasSubstr("LPT1: /dev/parport2 works again"));
    EXPECT_EQ(ports().status(0x378), "LPT1: /dev/parport2");
}

TEST_F(LinuxPortsTest, ASearchOnARemovedPortFindsNothing)
{
    ASSERT_TRUE(ports().open());
    const auto search = accessesOf("LPT2", [](PrinterPortBus& bus) { searchModules(bus, "LPT2"); });
    const std::vector<std::uint8_t> before = replay(search);
    // Eight zero bytes are read before removal: four each for the modules at 0 and 4, per the
    // message.
    ASSERT_EQ(std::count(before.begin(), before.end(), 0), 2 * 4) << "the modules at 0 and 4";
    kernel.devices["/dev/parport1"].removed = true;
    std::filesystem::remove_all(proc.path() / "parport1");
    const std::vector<std::uint8_t> after = replay(search);
    // After removal, every byte is 0xFF. A zero would be taken by the search for a module.
    EXPECT_EQ(after, std::vector<std::uint8_t>(after.size(), 0xFF))
        << "not one zero byte, which the search would take for a module";
}

// Start, Stop and Reset read nothing back: the port's removal shows at the end of such a sequence.
TEST_F(LinuxPortsTest, ARemovalShowsAfterASequenceOfWritesAlone)
{
    workingPoll();
    kernel.devices["/dev/parport0"].removed = true;
    std::filesystem::remove_all(proc.path() / "parport0");
    // A Stop command only writes. The removal must still be found, by the end of its sequence.
    replay(accessesOf("LPT1", [&](PrinterPortBus& bus) { sendModuleCommand(ModuleCommand::Stop, bus, 132); }));
    EXPECT_THAT(newLines(), HasSubstr("qx580 driver: LPT1: /dev/parport0: the port has gone"));
    // The removed port's descriptor is closed, as after a failed poll.
    EXPECT_EQ(kernel.openDescriptors(), 0) << "the removed port's file is closed";
}

TEST_F(LinuxPortsTest, AFailingPortIsToldOncePerCauseAndOnceWhenItWorksAgain)
{
    const auto [poll, count] = workingPoll();

    // The errno that every register call on LPT1's device gives now; shared, as the kernel outlives this body.
    const auto failing = std::make_shared<int>(0);
    // PPGETMODES and PPRELEASE always succeed. Every other request, the claim included, gives the
    // errno that the current phase puts in *failing; 0 means success.
    kernel.devices["/dev/parport0"].ioctlFault = [failing](unsigned long request) {
        return request == PPGETMODES || request == PPRELEASE ? 0 : *failing;
    };
    const std::string ioError = "LPT1: /dev/parport0: input/output error (card removed or faulty); reads give 0xFF";
    const std::string invalid = "LPT1: /dev/parport0: Invalid argument; reads give 0xFF";
    struct Phase {
        int error;
        int polls;
        std::uint32_t reads;
        std::string told; // the one line this phase adds, without the "qx580 driver: " in front
        std::string status;
    };
    // Trace: EIO is told once over 100 polls. EINVAL is a new cause and is told once. EIO again is
    // not told, because it was already told in this failing spell. Success says "works again". A
    // later EIO starts a new spell and is told again.
    const Phase phases[] = {
        {EIO, 100, 0xFFFFFFFF, ioError, ioError},
        {EINVAL, 10, 0xFFFFFFFF, invalid, invalid},
        {EIO, 10, 0xFFFFFFFF, "", ioError},
        {0, 3, count, "LPT1: /dev/parport0 works again", "LPT1: /dev/parport0"},
        {EIO, 5, 0xFFFFFFFF, ioError, ioError},
        {0, 1, count, "LPT1: /dev/parport0 works again", "LPT1: /dev/parport0"},
    };
    for (std::size_t i = 0; i < std::size(phases); ++i) {
        SCOPED_TRACE("phase " + std::to_string(i));
        const Phase& phase = phases[i];
        *failing = phase.error;
        int wrong = 0;
        for (int n = 0; n < phase.polls; ++n)
            wrong += replayPoll(poll) != phase.reads ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "polls that read other than " << phase.reads;
        // Each phase adds at most one line. An empty told means the phase adds nothing.
        EXPECT_EQ(newLines(), phase.told.empty() ? "" : "qx580 driver: " + phase.told + "\n");
        EXPECT_EQ(ports().status(0x378), phase.status);
    }
    EXPECT_EQ(linuxBench->lpt1().contentionFaults(), 0);
    EXPECT_EQ(kernel.devices["/dev/parport1"].opens, 0);
}

TEST_F(LinuxPortsTest, CallsInterruptedBySignalsAreMadeAgain)
{
    // Every kernel call, from the open and the claim to each register access, is first interrupted
    // by a signal. The replay must still match the simulated driver exactly.
    kernel.interruptEveryCall = true; // the open and the claim as well as every register access
    clock.advance(std::chrono::microseconds(10) * 0x00C0FFEE);
    expectSameBus(accessesOf("LPT2", [&](PrinterPortBus& bus) {
                      pollCounter(bus, 4, stopwatch, clock);
                      sendModuleCommand(ModuleCommand::Stop, bus, 0);
                  }),
                  true);
    // Repeated calls after interruptions must write no line, and the status must remain the plain
    // device path.
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(ports().status(0x278), "LPT2: /dev/parport1");
}

TEST_F(LinuxPortsTest, AFailedLineOrDirectionCallNeverLetsTheModuleAndThePcDriveAtOnce)
{
    struct Fault {
        unsigned long request = 0;
        // Decremented only by calls with the chosen request. Failures start once it is used up.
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
    const auto poll = lpt1Poll();
    const auto fault = std::make_shared<Fault>(); // shared, as the kernel outlives this body
    // Captures the shared Fault by value, so the hook still has it after this body ends. Requests
    // other than the chosen one always succeed.
    kernel.devices["/dev/parport0"].ioctlFault = [fault](unsigned long request) {
        if (request != fault->request || fault->spared-- > 0)
            return 0;
        return fault->failures-- > 0 ? EIO : 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(1s);
        replayPoll(poll); // the port rests with its data lines driven
        newLines();
        // If the count's lowest byte is 0xFF, OR-ing 0xFF into it would leave a failed read
        // unseen.
        if ((linuxBench->lpt1().modules()[0].count() & 0xFF) == 0xFF)
            clock.advance(std::chrono::microseconds(10)); // a lowest byte of 0xFF would hide the fault
        const std::uint32_t count = linuxBench->lpt1().modules()[0].count();
        *fault = c.fault;
        for (int n = 0; n < c.faultedPolls; ++n)
            EXPECT_EQ(replayPoll(poll), count | c.readsAsOnes) << "poll " << n;
        *fault = {};
        EXPECT_EQ(replayPoll(poll), count) << "then the port works";
        // Each case gives exactly one error line and one "works again" line, however many polls
        // were faulted.
        EXPECT_EQ(newLines(), "qx580 driver: LPT1: /dev/parport0: input/output error (card removed or faulty); reads "
                              "give 0xFF\nqx580 driver: LPT1: /dev/parport0 works again\n");
        // In no case did the module and the PC drive the data lines at once.
        EXPECT_EQ(linuxBench->lpt1().contentionFaults(), 0);
    }
}

TEST_F(LinuxPortsTest, WithoutPortsEachIsToldAtItsFirstUse)
{
    // With no device files at all, open() still succeeds and writes nothing.
    kernel.devices.clear(); // ppdev not loaded
    ASSERT_TRUE(ports().open());
    EXPECT_EQ(errors.str(), "") << "nothing is touched before the ports are used";
    EXPECT_EQ(ports().read(0x378), 0xFF);
    EXPECT_EQ(newLines(), "qx580 driver: LPT1: /dev/parport0 does not exist; load the printer port drivers (sudo "
                          "modprobe -a parport_pc ppdev); reads give 0xFF\n");
    // LPT2 is told separately, at its own first use, here a control write.
    ports().write(0x27A, 0x04);
    EXPECT_THAT(newLines(), HasSubstr("LPT2: /dev/parport1 does not exist"));

    TempDir emptyProc;
    // An empty listing: neither standard base is listed, so both ports report "no printer port".
    LinuxPorts none(kernel, {emptyProc.path().string(), "/dev"}, errors);
    ASSERT_TRUE(none.open());
    EXPECT_EQ(none.status(0x378), "LPT1: no printer port (none at 0x378); reads give 0xFF");
    EXPECT_FALSE(none.reached(0x378));
    EXPECT_FALSE(none.reached(0x300)) << "no port at all";
    EXPECT_EQ(none.read(0x278), 0xFF);
    EXPECT_THAT(errors.str(), HasSubstr("LPT2: no printer port (none at 0x278)"));
}

TEST_F(LinuxPortsTest, APrinterOnlyUsbAdapterIsNamedForWhatItCannotDo)
{
    TempDir emptyProc;
    TempDir dev;
    std::filesystem::create_directories(dev.path() / "usb");
    // The only device is a printer-only USB adapter file. The status names its full path.
    writeFile(dev.file("usb/lp0"), "");
    LinuxPorts usb(kernel, {emptyProc.path().string(), dev.path().string()}, errors);
    ASSERT_TRUE(usb.open());
    EXPECT_EQ(usb.status(0x378), "LPT1: no printer port; " + dev.file("usb/lp0") +
                                     " is a printer-only USB adapter, which cannot drive the module (an on-board, PCI "
                                     "or PCIe printer port can); reads give 0xFF");
}

TEST_F(LinuxPortsTest, DirectIoWhereNoPpdevDeviceServesAListedPortSoAtAPciCardsBase)
{
    TempDir pciProc;
    // A card listed at 0xD000 with no ppdev device. Direct I/O is allowed and mapped there.
    writeProcEntry(pciProc, "parport0", 0xD000);
    kernel.devices.clear(); // no ppdev
    kernel.ioAllowed = true;
    kernel.ioPorts[0xD000] = &linuxBench->lpt1();
    LinuxPorts direct(kernel, {pciProc.path().string(), "/dev"}, errors);
    ASSERT_TRUE(direct.open());
    // Asked for by the standard LPT1 address 0x378, but served at the card's listed base.
    EXPECT_EQ(direct.status(0x378), "LPT1: no ppdev device; direct I/O at 0xd000");
    EXPECT_TRUE(direct.reached(0x37A));
    EXPECT_EQ(newLines(), "qx580 driver: LPT1: no ppdev device; direct I/O at 0xd000\n") << "always said";
    clock.advance(std::chrono::microseconds(10) * 0x77);
    // A read set-up written through direct I/O. The read is expected to give 0x77, the number of
    // 10 µs steps the clock just moved.
    for (const auto& [address, value] : std::vector<std::pair<std::uint16_t, std::uint8_t>>{
             {0x378, 132}, {0x37A, 0x04}, {0x37A, 0x0C}, {0x37A, 0x2E}, {0x37A, 0x2A}})
        direct.write(address, value);
    EXPECT_EQ(direct.read(0x378), 0x77);
    // As with ppdev, close hands the data lines back to the PC.
    direct.close();
    EXPECT_TRUE(linuxBench->lpt1().lines().pcDrivesData);
}

struct NoDirectIo {
    const char* name;
    int base;                                   // the port the kernel lists as parport0
    // Runs after direct I/O is mapped at both addresses, so any use of direct I/O would reach the
    // recorded port.
    std::function<void(SimKernel&)> setUp;      // with direct I/O allowed at 0x378 and at the base
    const char* says;
};

void PrintTo(const NoDirectIo& row, std::ostream* out) { *out << row.name; }

class LinuxPortsNoDirectIo : public LinuxPortsTest, public ::testing::WithParamInterface<NoDirectIo> {};

INSTANTIATE_TEST_SUITE_P(
    , LinuxPortsNoDirectIo,
    ::testing::Values(
        NoDirectIo{"a USB adapter at base 0", 0, [](SimKernel& k) { k.devices.erase("/dev/parport0"); },
                   "does not exist"},
        NoDirectIo{"a refused claim", 0x378, [](SimKernel& k) { k.devices["/dev/parport0"].held = true; },
                   "is held by another program"},
        NoDirectIo{"a device that would not open", 0x378,
                   [](SimKernel& k) { k.devices["/dev/parport0"].openError = EACCES; }, "permission denied"},
        NoDirectIo{"an address the kernel does not list", 0x3BC, [](SimKernel& k) { k.devices.clear(); },
                   "no printer port (none at 0x378)"}));

TEST_P(LinuxPortsNoDirectIo, IsNeverAReasonForDirectIo)
{
    TempDir listed;
    // A base of 0x3BC is listed as parport1, which leaves 0x378 unlisted. Any other base is listed
    // as parport0.
    writeProcEntry(listed, GetParam().base == 0x3BC ? "parport1" : "parport0", GetParam().base);
    kernel.ioAllowed = true;
    kernel.ioPorts[0x378] = &linuxBench->lpt1();
    kernel.ioPorts[static_cast<std::uint16_t>(GetParam().base)] = &linuxBench->lpt1();
    GetParam().setUp(kernel);
    linuxBench->lpt1().setRecording(true);
    LinuxPorts ports(kernel, {listed.path().string(), "/dev"}, errors);
    ASSERT_TRUE(ports.open());
    ports.beginSequence(0x378);
    ports.write(0x37A, 0x04);
    EXPECT_EQ(ports.read(0x378), 0xFF);
    ports.endSequence(0x378);
    // Whichever way ppdev fails, no access reaches the port by direct I/O.
    EXPECT_TRUE(linuxBench->lpt1().record().empty()) << "nothing reached the port";
    EXPECT_THAT(ports.status(0x378), HasSubstr(GetParam().says));
    EXPECT_THAT(errors.str(), ::testing::Not(HasSubstr("direct I/O")));
}

TEST_F(LinuxPortsTest, DirectIoWithoutTheKernelsListingIsTold)
{
    kernel.devices.clear();
    kernel.ioAllowed = true;
    kernel.ioPorts[0x378] = &linuxBench->lpt1();
    kernel.ioPorts[0x278] = &linuxBench->lpt2();
    // The listing path does not exist, so there is no listing, and no device files exist either.
    // Direct I/O at both standard bases is used.
    LinuxPorts direct(kernel, {"/nonexistent/parport", "/dev"}, errors);
    ASSERT_TRUE(direct.open());
    EXPECT_EQ(direct.status(0x37A), "LPT1: no parport driver; direct I/O at 0x378");
    EXPECT_EQ(direct.status(0x278), "LPT2: no parport driver; direct I/O at 0x278");
    // Both ports are told at open(), LPT1 first. The two lines match their statuses.
    EXPECT_EQ(errors.str(), "qx580 driver: LPT1: no parport driver; direct I/O at 0x378\n"
                            "qx580 driver: LPT2: no parport driver; direct I/O at 0x278\n");
}
