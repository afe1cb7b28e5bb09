// The simulated driver: its demo bench answers as wired and keeps no record, however long it polls; and
// the bench that programs share keeps its modules, its rate and its bus whole across them.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ChildProgram.h"
#include "PortLibTableText.h"
#include "SteppedClock.h"
#include "TempDir.h"
#include "driver/sim/BenchClock.h"
#include "driver/sim/BenchFile.h"
#include "driver/sim/BenchPlace.h"
#include "driver/sim/SimDriver.h"
#include "sim/CrystalClock.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"

TEST(SimDriver, TheTableIsTheSimulatedBenchsWithEveryFunction)
{
    EXPECT_EQ(portLibTableText(*PortLibrary()), "qx580port-sim simulated: status reached setupSteps sequenceBegin "
                                                "sequenceEnd benchCrystalPpm benchPowerCycle");
    EXPECT_TRUE(simulatedDriverLibrary());
}

TEST(SimDriver, TheDemoBenchAnswersAtItsThreeModulesAndKeepsNoRecord)
{
    SteppedClock clock;
    SimDriver::replaceBench(SimBench::demo(clock));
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

namespace {

using namespace std::chrono_literals;

// The bench of a test's own, shared by the peer programs it starts (SimBenchPeer.cpp), as the window
// and qx580ctl-sim share the user's.
class SharedBench : public ::testing::Test {
protected:
    SharedBench()
    {
        setenv(BenchPlace::Variable, benchFile.c_str(), 1);
        unsetenv(CrystalClock::PpmVariable);
    }
    ~SharedBench() override { setenv(BenchPlace::Variable, BenchPlace::PrivateBench, 1); }

    // Runs a peer to its end: its lines of output, its standard error in `errors`.
    std::vector<std::string> run(const std::vector<std::string>& steps)
    {
        ChildProgram peer(SIM_BENCH_PEER, steps, dir.file("err"));
        std::vector<std::string> lines;
        while (const auto line = peer.line())
            lines.push_back(*line);
        EXPECT_EQ(peer.wait(), 0) << readFile(dir.file("err"));
        errors = readFile(dir.file("err"));
        return lines;
    }
    std::uint32_t count() { return static_cast<std::uint32_t>(std::stoul(run({"read"}).at(0))); }

    // A running module's count, read by a peer, lies between the bench's time since its power-on just
    // before and just after, as the bench's crystal counts it.
    void expectCountFromPowerOn()
    {
        const auto ticks = [this] {
            const auto since = std::chrono::nanoseconds(BenchClock::monotonicNs() - layout().powerOnNs);
            return CrystalClock::through(since, layout().ppm).count() / QX580_COUNT_PERIOD_NS;
        };
        const auto before = ticks();
        const std::uint32_t read = count();
        EXPECT_GE(read, before);
        EXPECT_LE(read, ticks());
    }

    // The bench as the file holds it, mapped into this process.
    BenchLayout& layout()
    {
        if (!mapped)
            mapped = BenchFile::open(benchFile, [](BenchLayout&) { ADD_FAILURE() << "no bench was there"; }).file;
        return mapped->layout();
    }

    TempDir dir;
    const std::string benchFile = dir.file("bench");
    std::string errors;
    std::unique_ptr<BenchFile> mapped;
};

} // namespace

TEST_F(SharedBench, ModulesCountFromTheBenchsPowerOnAndACommandReachesEveryProgram)
{
    run({"read"}); // the first program makes the bench
    layout().powerOnNs -= std::chrono::nanoseconds(100s).count();
    expectCountFromPowerOn(); // a later program finds it 100 s on

    run({"stop"});
    const std::uint32_t held = count();
    EXPECT_EQ(count(), held) << "stopped by another program";
    run({"reset"});
    EXPECT_EQ(count(), 0u);
    run({"start"});
    EXPECT_GT(count(), 0u) << "started by another program";
    EXPECT_TRUE(errors.empty()) << errors;
}

TEST_F(SharedBench, APowerCycleStartsEveryModuleAtZeroAtTheAskedRate)
{
    run({"stop"});
    layout().powerOnNs -= std::chrono::nanoseconds(100s).count();
    EXPECT_EQ(run({"ppm", "500", "power-cycle"}), (std::vector<std::string>{"1"}));
    EXPECT_EQ(layout().ppm, 500.0);
    EXPECT_TRUE(errors.empty()) << errors;
    expectCountFromPowerOn(); // running again, from 0 at the cycle

    layout().powerOnNs -= std::chrono::nanoseconds(1000s).count();
    expectCountFromPowerOn(); // 1000.5 s of counts for a power-on 1000 s ago
    EXPECT_EQ(run({"power-cycle"}).at(0), "1");
    EXPECT_EQ(layout().ppm, 500.0) << "a power-cycle without a rate keeps the bench's";
}

TEST_F(SharedBench, AProgramThatAsksAnotherRateIsToldAndTheRateStays)
{
    run({"ppm", "50", "read"});
    ASSERT_EQ(layout().ppm, 50.0);
    const std::string told = "qx580 simulated driver: the bench " + benchFile +
                             " runs at 50 ppm already and keeps it, not 20 ppm: a bench takes its rate when it is "
                             "made or power-cycled (qx580ctl-sim power-cycle --sim-ppm 20)\n";
    const struct {
        const char* name;
        const char* variable; // QX580_SIM_PPM, or null
        std::vector<std::string> steps;
        std::string errors;
    } cases[] = {
        {"the option's rate", nullptr, {"ppm", "20", "read"}, told},
        {"the variable's rate", "20", {"read"}, told},
        {"the option before the variable", "50", {"ppm", "20", "read"}, told},
        {"the bench's own rate", "50", {"read"}, ""},
        {"no rate asked", nullptr, {"read"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable)
            setenv(CrystalClock::PpmVariable, c.variable, 1);
        else
            unsetenv(CrystalClock::PpmVariable);
        run(c.steps);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(layout().ppm, 50.0);
    }
}

TEST_F(SharedBench, ABenchOfAnotherVersionIsMadeAnewAndOneOfAnotherUserIsRefused)
{
    run({"read"});
    layout().version = BenchFile::Version + 1;
    mapped.reset();
    EXPECT_EQ(run({"read", "status"}).at(1), "Simulated printer ports");
    EXPECT_EQ(errors, "qx580 simulated driver: " + benchFile + " was of version " +
                          std::to_string(BenchFile::Version + 1) + ", not " + std::to_string(BenchFile::Version) +
                          "; a new bench is made there\n");
    EXPECT_EQ(layout().version, BenchFile::Version);

    if (::chown(benchFile.c_str(), 12345, 12345) != 0)
        GTEST_SKIP() << "only root can give the bench away";
    EXPECT_EQ(run({"read", "status"}),
              (std::vector<std::string>{"4294967295", "Simulated printer ports: no bench (" + benchFile +
                                                          " belongs to user 12345)"}));
    EXPECT_EQ(errors, "qx580 simulated driver: no bench: " + benchFile +
                          " belongs to user 12345; the simulated ports are unreachable\n");
}

// Both programs read the count and send Start as fast as they can, each sequence in its bracket.
TEST_F(SharedBench, TwoProgramsHammeringOneModuleNeverInterleaveTheirSequences)
{
    constexpr int Rounds = 20000;
    run({"read"});
    const std::string before = run({"counters"}).at(0);
    ChildProgram first(SIM_BENCH_PEER, {"hammer", std::to_string(Rounds)}, dir.file("err1"));
    ChildProgram second(SIM_BENCH_PEER, {"hammer", std::to_string(Rounds)}, dir.file("err2"));
    ASSERT_EQ(first.line(), "ready");
    ASSERT_EQ(second.line(), "ready");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(first.send() && second.send()) << "both start at once";
    EXPECT_EQ(first.line(120s), "done");
    EXPECT_EQ(second.line(120s), "done");
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // a count read is 4 sequences of 7 accesses, a Start one of 6
    const unsigned long accesses = std::stoul(before.substr(std::strlen("accesses "))) + 2UL * Rounds * (4 * 7 + 6);
    const std::string counters = run({"counters"}).at(0);
    std::printf("2 programs of %d count reads and Starts each in %.2f s: %s\n", Rounds, seconds, counters.c_str());
    EXPECT_EQ(counters, "accesses " + std::to_string(accesses) + " rejected 0 contention 0");
}

// A holder is killed with the port held after 0 to 6 accesses of a read sequence, while the other asks
// for a reading; the other must get the count each time, its sequences whole. A reading of 0xFF in every
// byte is one that waited the holder out (the bounded wait for a stopped holder): the count must follow
// within the patience, or the bench is as good as hung, as it is when the dead holder's lock stays held.
TEST_F(SharedBench, AProgramKilledInMidSequenceNeverHangsTheOther)
{
    constexpr int Kills = 1000;
    const std::string undriven = std::to_string(0xFFFFFFFFu);
    ChildProgram survivor(SIM_BENCH_PEER, {"serve"}, dir.file("err1"));
    ASSERT_TRUE(survivor.send());
    ASSERT_TRUE(survivor.line()) << "the survivor reads once before the first kill";
    const auto start = std::chrono::steady_clock::now();
    int kills = 0;
    int hung = 0;
    int waitedOut = 0;
    for (; kills < Kills && hung == 0; ++kills) {
        ChildProgram holder(SIM_BENCH_PEER, {"hold", std::to_string(kills % 7)}, dir.file("err2"));
        ASSERT_EQ(holder.line(), "held") << "kill " << kills;
        ASSERT_TRUE(survivor.send());
        EXPECT_EQ(holder.end(SIGKILL), 128 + SIGKILL);
        std::optional<std::string> reading = survivor.line(10s);
        waitedOut += reading == undriven;
        const auto patience = std::chrono::steady_clock::now() + 10s;
        while (reading == undriven && std::chrono::steady_clock::now() < patience && survivor.send())
            reading = survivor.line(10s);
        hung += !reading || reading == undriven;
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string counters = run({"counters"}).at(0);
    std::printf("%d holders killed in mid-sequence in %.1f s: %d hangs of the survivor, %d first readings after a "
                "kill that waited the holder out; %s\n",
                kills, seconds, hung, waitedOut, counters.c_str());
    ASSERT_EQ(hung, 0) << "the survivor stopped answering or never read the count again";
    survivor.closeInput();
    EXPECT_EQ(survivor.wait(), 0);
    EXPECT_NE(counters.find(" rejected 0 contention 0"), std::string::npos) << counters;
}

// A program stopped with the bench held (Ctrl+Z, a debugger) holds the others up for a moment only: they
// read 0xFF and say so, as a real program says a port is held; once it is gone they read the count.
TEST_F(SharedBench, AProgramStoppedInMidSequenceHoldsTheOthersUpForAMomentOnly)
{
    count(); // the bench is made
    ChildProgram holder(SIM_BENCH_PEER, {"hold", "3"}, dir.file("err2"));
    ASSERT_EQ(holder.line(), "held");
    EXPECT_EQ(run({"read", "status"}),
              (std::vector<std::string>{"4294967295", "Simulated printer ports: held by another simulated program"}));
    EXPECT_NE(errors.find("is held by another simulated program, stopped in the middle of a bus sequence"),
              std::string::npos)
        << errors;
    ChildProgram reader(SIM_BENCH_PEER, {"serve"}, dir.file("err3"));
    ASSERT_TRUE(reader.send());
    EXPECT_EQ(reader.line(), "4294967295");
    EXPECT_EQ(holder.end(SIGKILL), 128 + SIGKILL);
    ASSERT_TRUE(reader.send());
    EXPECT_NE(reader.line(), "4294967295") << "the first reading after the holder let go has the count";
    reader.closeInput();
    EXPECT_EQ(reader.wait(), 0);
    EXPECT_NE(count(), 0xFFFFFFFFu) << "the dead holder's lock is taken over";
}

// A search holds the bench from its first probe to its last and waits for a holder at its start longer
// than a tick: beside a program that works the bus all the while it gives the whole list every time, and
// beside one stopped with the bench held it says that it did not complete and why, as qx580ctl find does.
TEST_F(SharedBench, ASearchBesideAHolderGivesTheWholeListOrSaysItDidNotComplete)
{
    const std::string wholeList = "QX-580: printer port: LPT1, address: 132 ";
    constexpr int Searches = 200;
    count(); // the bench is made
    ChildProgram hammer(SIM_BENCH_PEER, {"hammer", "1000000"}, dir.file("err1"));
    ASSERT_EQ(hammer.line(), "ready");
    ASSERT_TRUE(hammer.send());
    ChildProgram searcher(SIM_BENCH_PEER, {"search", std::to_string(Searches)}, dir.file("err2"));
    int whole = 0;
    for (int n = 0; n < Searches; ++n)
        whole += searcher.line(10s) == wholeList;
    EXPECT_EQ(whole, Searches) << "every search beside a program that works the bus";
    EXPECT_EQ(searcher.wait(), 0);
    EXPECT_EQ(hammer.end(SIGKILL), 128 + SIGKILL);

    ChildProgram holder(SIM_BENCH_PEER, {"hold", "3"}, dir.file("err3"));
    ASSERT_EQ(holder.line(), "held");
    const std::string held = "Simulated printer ports: held by another simulated program";
    EXPECT_EQ(run({"search", "1"}),
              std::vector<std::string>{"QX-580: the search did not complete, the port could not be had: " + held});
    ChildProgram find(QX580CTL_SIM, {"find", "--port", "LPT1"}, dir.file("err4"));
    EXPECT_EQ(find.line(), std::nullopt) << "no address";
    EXPECT_EQ(find.wait(), 1);
    EXPECT_NE(readFile(dir.file("err4")).find("qx580ctl-sim: the search on simulated LPT1 did not complete, the port "
                                              "could not be had: " + held + "\n"),
              std::string::npos)
        << readFile(dir.file("err4"));

    EXPECT_EQ(holder.end(SIGKILL), 128 + SIGKILL);
    EXPECT_EQ(run({"search", "1"}), std::vector<std::string>{wholeList}) << "the dead holder's lock is taken over";
}

namespace {

// Variables of the test's own for the peers it starts, as they were again when the object goes.
class PeerEnvironment {
public:
    explicit PeerEnvironment(const std::vector<std::pair<std::string, std::string>>& variables)
    {
        for (const auto& [name, value] : variables) {
            const char* before = std::getenv(name.c_str());
            before_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~PeerEnvironment()
    {
        for (const auto& [name, value] : before_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    PeerEnvironment(const PeerEnvironment&) = delete;
    PeerEnvironment& operator=(const PeerEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

// Reads through a running `peer` until its standard error in `errorFile` holds `line`, for at most
// 10 s: the peer checks its bench once a second.
bool readsUntilItSays(ChildProgram& peer, const std::string& errorFile, const std::string& line)
{
    const auto patience = std::chrono::steady_clock::now() + 10s;
    while (readFile(errorFile).find(line) == std::string::npos) {
        if (std::chrono::steady_clock::now() > patience || !peer.send() || !peer.line())
            return false;
    }
    return true;
}

} // namespace

// A typo in QX580_SIM_BENCH must not wipe the file it names.
TEST_F(SharedBench, AFileThatIsNoBenchIsRefusedInOneLineAndLeftAsItWas)
{
    const std::string record = "utc,count\n2026-12-17T10:00:00.000Z,1\n";
    writeFile(benchFile, record);
    EXPECT_EQ(run({"read", "status"}),
              (std::vector<std::string>{"4294967295", "Simulated printer ports: no bench (" + benchFile +
                                                          " is not a simulated bench and is left as it is)"}));
    EXPECT_EQ(errors, "qx580 simulated driver: no bench: " + benchFile +
                          " is not a simulated bench and is left as it is; the simulated ports are unreachable\n");
    EXPECT_EQ(readFile(benchFile), record);
}

// A full runtime folder (a full tmpfs, which gives a file a size but no room) stands in the fault shim.
TEST_F(SharedBench, AFolderWithoutRoomGivesOneLineAndLeavesNothingBehind)
{
    std::vector<std::string> lines;
    {
        // the sanitizer runtime of the asan build refuses a library loaded before it
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string asanOptions = (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
        const PeerEnvironment shim(
            {{"LD_PRELOAD", FAULT_SHIM}, {"QX_FAULT_FULL_DIR", dir.path().string()}, {"ASAN_OPTIONS", asanOptions}});
        lines = run({"read", "status"});
    }
    const std::string cause = "cannot make a bench at " + benchFile + ": No space left on device";
    EXPECT_EQ(lines, (std::vector<std::string>{"4294967295", "Simulated printer ports: no bench (" + cause + ")"}));
    EXPECT_EQ(errors, "qx580 simulated driver: no bench: " + cause + "; the simulated ports are unreachable\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename() != "err")
            left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "no bench, whole or half made";
}

TEST_F(SharedBench, ABenchWithAModuleCountBeyondAPortsIsMadeAnew)
{
    run({"read"});
    layout().bench.lpt1.module_count = 1000000;
    mapped.reset();
    const std::vector<std::string> lines = run({"read", "status"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0], "4294967295") << "the module at 132 of the new bench answers";
    EXPECT_EQ(lines[1], "Simulated printer ports");
    EXPECT_EQ(errors, "qx580 simulated driver: " + benchFile +
                          " was damaged (LPT1 holds 1000000 modules, more than a port's 64); a new bench is made "
                          "there\n");
    EXPECT_EQ(BenchFile::damage(layout()), "");
}

// Damage under a running program, in the content or a cut of the file that takes the pages it maps
// away, neither ends it nor goes unseen: within a second it makes the bench anew.
TEST_F(SharedBench, ABenchSpoiledUnderARunningProgramIsMadeAnewByIt)
{
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::string lost;
    } cases[] = {
        {"a module count beyond a port's", [this] { layout().bench.lpt1.module_count = 1000000; },
         "was damaged (LPT1 holds 1000000 modules, more than a port's 64)"},
        {"cut short", [this] { ::truncate(benchFile.c_str(), 0); }, "was cut short to 0 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProgram peer(SIM_BENCH_PEER, {"serve"}, dir.file("err1"));
        ASSERT_TRUE(peer.send());
        ASSERT_TRUE(peer.line());
        c.spoil();
        EXPECT_TRUE(readsUntilItSays(peer, dir.file("err1"),
                                     "qx580 simulated driver: the bench " + benchFile + " " + c.lost +
                                         " under this program; a new bench is made there\n"))
            << readFile(dir.file("err1"));
        mapped.reset();
        EXPECT_EQ(BenchFile::damage(layout()), "");
        mapped.reset();
        ASSERT_TRUE(peer.send());
        EXPECT_NE(peer.line(), "4294967295");
        peer.closeInput();
        EXPECT_EQ(peer.wait(), 0);
    }
}

// Two programs never count on two benches: a bench removed under a running program is given up for the
// one at the path now, which another program made, and the change is told once, and in the status.
TEST_F(SharedBench, ABenchRemovedUnderARunningProgramIsGivenUpForTheOneThereNow)
{
    ChildProgram peer(SIM_BENCH_PEER, {"serve"}, dir.file("err1"));
    ASSERT_TRUE(peer.send());
    ASSERT_TRUE(peer.line());
    std::filesystem::remove(benchFile);
    run({"stop"}); // makes a new bench, its module stopped
    const std::string stopped = run({"read"}).at(0);
    const std::string told = "qx580 simulated driver: the bench " + benchFile +
                             " was removed or replaced under this program; it takes up the bench there now\n";
    EXPECT_TRUE(readsUntilItSays(peer, dir.file("err1"), told)) << readFile(dir.file("err1"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(peer.send());
        EXPECT_EQ(peer.line(), stopped) << "the other program's Stop reached it";
    }
    ASSERT_TRUE(peer.send('s'));
    EXPECT_EQ(peer.line(), "Simulated printer ports: bench changed; " + benchFile +
                               " was removed or replaced under this program");
    peer.closeInput();
    EXPECT_EQ(peer.wait(), 0);
    EXPECT_EQ(readFile(dir.file("err1")), told) << "told once";
}

// A copy of the bench taken while a program held it keeps that program's thread in its lock; put back
// once the program is gone, its lock is held by no one who will ever let go. Each program that meets it
// waits the longest wait once and makes the bench anew, in one line, and its action goes on.
TEST_F(SharedBench, ABenchPutBackFromACopyTakenWhileHeldIsMadeAnewAndServes)
{
    count(); // the bench is made
    const std::string copy = dir.file("copy");
    std::string thread;
    {
        ChildProgram holder(SIM_BENCH_PEER, {"hold", "3"}, dir.file("err2"));
        ASSERT_EQ(holder.line(), "held");
        std::filesystem::copy_file(benchFile, copy);
        thread = std::to_string(layout().lock.__data.__owner);
        EXPECT_EQ(holder.end(SIGKILL), 128 + SIGKILL);
    }
    const std::string madeAnew = "qx580 simulated driver: " + benchFile + " was damaged (its lock is held by thread " +
                                 thread + ", which no longer exists); a new bench is made there\n";
    const struct {
        const char* step;
        std::function<void(const std::string&)> expect;
    } cases[] = {
        {"read", [](const std::string& line) { EXPECT_NE(line, "4294967295"); }},
        {"power-cycle", [](const std::string& line) { EXPECT_EQ(line, "1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        mapped.reset();
        std::filesystem::copy_file(copy, benchFile, std::filesystem::copy_options::overwrite_existing);
        const std::vector<std::string> lines = run({c.step});
        ASSERT_EQ(lines.size(), 1u);
        c.expect(lines[0]);
        EXPECT_EQ(errors, madeAnew);
        EXPECT_NE(count(), 0xFFFFFFFFu);
        EXPECT_EQ(errors, "") << "the bench made anew serves the next program as it is";
    }
}

// A bench replaced by a text file under a running program leaves it without a bench; once another
// program makes a bench at the path, the running one takes it up within a second, said once.
TEST_F(SharedBench, AProgramLeftWithoutABenchTakesUpTheOneMadeAtItsPathLater)
{
    ChildProgram peer(SIM_BENCH_PEER, {"serve"}, dir.file("err1"));
    ASSERT_TRUE(peer.send());
    ASSERT_TRUE(peer.line());
    writeFile(dir.file("text"), "utc,count\n");
    ASSERT_EQ(std::rename(dir.file("text").c_str(), benchFile.c_str()), 0);
    const std::string lost = "qx580 simulated driver: the bench " + benchFile +
                             " was removed or replaced under this program\nqx580 simulated driver: no bench: " +
                             benchFile +
                             " is not a simulated bench and is left as it is; the simulated ports are unreachable\n";
    ASSERT_TRUE(readsUntilItSays(peer, dir.file("err1"), lost)) << readFile(dir.file("err1"));
    ASSERT_TRUE(peer.send());
    EXPECT_EQ(peer.line(), "4294967295");

    std::filesystem::remove(benchFile);
    run({"stop"}); // a bench at the path, its module stopped, whichever of the two made it
    const std::string stopped = run({"read"}).at(0);
    const std::string back =
        "qx580 simulated driver: the bench " + benchFile + " can be had now; the simulated ports reach it\n";
    EXPECT_TRUE(readsUntilItSays(peer, dir.file("err1"), back)) << readFile(dir.file("err1"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(peer.send());
        EXPECT_EQ(peer.line(), stopped) << "the other program's Stop reached it";
    }
    peer.closeInput();
    EXPECT_EQ(peer.wait(), 0);
    EXPECT_EQ(readFile(dir.file("err1")), lost + back) << "told once";
}

// doctor asks for the bench in its bench step: a held one fails there, naming its holder and the cure,
// and the module step then blames the step above rather than the module's power.
TEST_F(SharedBench, DoctorNamesAHeldBenchInItsBenchStep)
{
    count(); // the bench is made
    ChildProgram holder(SIM_BENCH_PEER, {"hold", "3"}, dir.file("err2"));
    ASSERT_EQ(holder.line(), "held");
    const std::string thread = std::to_string(layout().lock.__data.__owner);
    ChildProgram doctor(QX580CTL_SIM, {"doctor", "--port", "LPT1", "--address", "132"}, dir.file("err3"));
    std::vector<std::string> lines;
    while (const auto line = doctor.line())
        lines.push_back(*line);
    EXPECT_EQ(doctor.wait(), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "qx580ctl-sim doctor: LPT1, address 132 (from --port and --address)",
                         "FAIL  simulated printer ports: the bench " + benchFile +
                             " is held by another simulated program (thread " + thread + " of process " + thread +
                             ", sim_bench_peer), stopped in the middle of a bus sequence; end that program, or "
                             "remove " +
                             benchFile + " and every simulated program takes up a new bench there",
                         "FAIL  module: no module answers at address 132 on LPT1, as a step above fails: mend that "
                         "first, then run qx580ctl-sim doctor again",
                         "qx580ctl-sim doctor: 2 steps fail"}));
}
