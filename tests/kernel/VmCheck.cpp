// qx580-vm-check: the driver library as built, run inside the test VM against the kernel's own ppdev.
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "SimKernel.h"
#include "driver/linux/LinuxPorts.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleCommands.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "measure/WallClock.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"
#include "sim/SimBench.h"

namespace {

using Seconds = std::chrono::duration<double>;
constexpr std::uint8_t Counted = 132; // the module whose count the checks follow
constexpr double CountsPerSecond = 100000.0;
const char* const CountersFile = "/sys/kernel/debug/qx580/counters";

int failures = 0;

void check(const std::string& name, bool ok, const std::string& detail)
{
    std::cout << "CHECK " << name << ": " << (ok ? "ok" : "FAIL") << " - " << detail << std::endl;
    failures += ok ? 0 : 1;
}

std::string hexByte(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

// Standard error goes to a memory file while this lives, so that the driver's lines can be inspected.
class StderrCapture {
public:
    StderrCapture() : file_(memfd_create("stderr", 0)), saved_(dup(STDERR_FILENO)) { dup2(file_, STDERR_FILENO); }
    ~StderrCapture()
    {
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        ::close(file_);
    }
    std::string text() const
    {
        std::string all;
        char buffer[512];
        ssize_t got;
        while ((got = pread(file_, buffer, sizeof buffer, static_cast<off_t>(all.size()))) > 0)
            all.append(buffer, static_cast<std::size_t>(got));
        return all;
    }

private:
    int file_;
    int saved_;
};

std::vector<std::string> linesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

std::map<std::string, unsigned long> modelCounters()
{
    std::map<std::string, unsigned long> counters;
    std::ifstream file(CountersFile);
    std::string name;
    unsigned long value = 0;
    while (file >> name >> value)
        counters[name] = value;
    return counters;
}

double monotonicSeconds()
{
    return std::chrono::duration_cast<Seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The counts that a span of running may give. Each command takes a moment that the VM may stretch, so
// the count lies between what the shortest and the longest span that the two commands allow give.
struct CountRange {
    double fewest = 0;
    double most = 0;

    bool holds(std::uint32_t count) const { return count >= fewest && count <= most; }
    std::string text() const
    {
        return "between " + std::to_string(std::lround(fewest)) + " and " + std::to_string(std::lround(most));
    }
};

struct Session {
    TVicPort driver;
    std::string portName;
    PrinterPortBus bus{driver, portName};
    SystemWallClock wallClock;
    TStopwatch stopwatch;

    explicit Session(std::string port) : portName(std::move(port)) {}
    void send(ModuleCommand command) { sendModuleCommand(command, bus, Counted, stopwatch, wallClock); }
    // Read while stopped, so that no carry can fall between the four byte reads.
    std::uint32_t count() { return readCount(bus, Counted); }
};

// Starts the counted module, runs between, stops it; the counts the span allows, from the times around
// the two commands.
template <typename Between>
CountRange countWhileRunning(Session& session, Between between)
{
    const double beforeStart = monotonicSeconds();
    session.send(ModuleCommand::Start);
    const double afterStart = monotonicSeconds();
    between();
    const double beforeStop = monotonicSeconds();
    session.send(ModuleCommand::Stop);
    const double afterStop = monotonicSeconds();
    return {(beforeStop - afterStart) * CountsPerSecond - 1, (afterStop - beforeStart) * CountsPerSecond + 1};
}

// Opens the library with standard error captured; returns what it wrote there.
std::string openCapturingErrors(TVicPort& driver)
{
    StderrCapture capture;
    driver.OpenDriver();
    std::cerr.flush();
    return capture.text();
}

void checkModelPort()
{
    Session lpt2("LPT2");
    const std::string errors = openCapturingErrors(lpt2.driver);
    const std::string status = lpt2.driver.PortStatusText(0x278);
    check("lpt2-open", linesWith(errors, "LPT2").empty() && status == "LPT2: /dev/parport1",
          "status \"" + status + "\", standard error \"" + errors + "\"");

    const auto before = modelCounters();
    const std::string found = searchModules(lpt2.bus, lpt2.portName);
    check("lpt2-search", found == "QX-580: printer port: LPT2, address: 0 4 132 ", found);

    // The search leaves every module stopped at 0: count about a second between Start and Stop.
    const CountRange second = countWhileRunning(lpt2, [] { std::this_thread::sleep_for(std::chrono::seconds(1)); });
    const std::uint32_t afterSecond = lpt2.count();
    check("lpt2-rate", second.holds(afterSecond),
          std::to_string(afterSecond) + " counts, " + second.text() + " for 100 000 a second of guest time");

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::uint32_t stillStopped = lpt2.count();
    check("lpt2-stop", stillStopped == afterSecond,
          "stopped at " + std::to_string(afterSecond) + ", 100 ms later " + std::to_string(stillStopped));

    CounterReadout poll;
    const CountRange resumed = countWhileRunning(lpt2, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        poll = pollCounter(lpt2.bus, Counted, lpt2.stopwatch, lpt2.wallClock);
    });
    const std::uint32_t restarted = lpt2.count();
    check("lpt2-start", resumed.holds(restarted - afterSecond),
          "Start went on from " + std::to_string(afterSecond) + " to " + std::to_string(restarted) + ", " +
              std::to_string(restarted - afterSecond) + " counts " + resumed.text() + ", the poll between showed " +
              poll.countText);

    lpt2.send(ModuleCommand::Reset);
    const std::uint32_t reset = lpt2.count();
    check("lpt2-reset", reset == 0, "count after Reset while stopped " + std::to_string(reset));

    const auto after = modelCounters();
    const auto delta = [&](const char* name) { return after.at(name) - before.at(name); };
    check("lpt2-bus-clean",
          delta("accesses") > 0 && delta("contention_faults") == 0 && delta("rejected_sequences") == 0,
          std::to_string(delta("accesses")) + " accesses, " + std::to_string(delta("contention_faults")) +
              " contention faults, " + std::to_string(delta("rejected_sequences")) + " rejected sequences");
}

void checkEmulatedPort()
{
    Session lpt1("LPT1");
    StderrCapture capture;
    lpt1.driver.OpenDriver();
    const std::string status = lpt1.driver.PortStatusText(0x378);
    // Driven by the PC the data lines read back its latch; turned to input, nothing drives them.
    lpt1.driver.WriteByte(0x378, 0x5A);
    const unsigned forward = lpt1.driver.ReadByte(0x378);
    const unsigned reversed = readModuleRegister(lpt1.driver, lpt1.portName, Counted);
    lpt1.driver.WriteByte(0x378, 0xA5);
    const unsigned forwardAgain = lpt1.driver.ReadByte(0x378);
    const std::string found = searchModules(lpt1.bus, lpt1.portName);
    std::cerr.flush();
    const std::string errors = capture.text();
    check("lpt1-claim", status == "LPT1: /dev/parport0" && errors.empty(),
          "status \"" + status + "\", standard error \"" + errors + "\"");
    check("lpt1-direction", forward == 0x5A && reversed == 0xFF && forwardAgain == 0xA5,
          "driven " + hexByte(forward) + ", as input " + hexByte(reversed) + ", driven again " + hexByte(forwardAgain));
    check("lpt1-search", found == "QX-580: module not found", found);
}

// One cause that leaves the port unreached: its one line, then reads of 0xFF.
void checkUnreachable(const std::string& name, const std::string& port, const std::string& cure)
{
    Session session(port);
    const std::string errors = openCapturingErrors(session.driver);
    const auto lines = linesWith(errors, port + ":");
    check(name + "-line", lines.size() == 1 && lines[0].find(cure) != std::string::npos,
          lines.size() == 1 ? lines[0] : "standard error \"" + errors + "\"");
    const std::uint16_t data = printerPortRegisters(port).data;
    const unsigned plain = session.driver.ReadByte(data);
    const unsigned sequence = readModuleRegister(session.driver, port, Counted);
    const std::string found = searchModules(session.bus, port);
    check(name + "-reads", plain == 0xFF && sequence == 0xFF && found == "QX-580: module not found",
          "data register " + hexByte(plain) + ", count register " + hexByte(sequence) + ", search \"" + found + "\"");
}

// A ppdev file that holds its port while the port is pulled out and put back: ppdev registers its device
// on the port at the first claim, and the device holds the port until the file is closed. Says "holding"
// once it holds, then waits for a line on standard input. The removed port's calls go to the parport
// core's dummy operations, which succeed and read 0; only PPGETMODES looks the port up by number again.
void checkHeldFile(const std::string& device)
{
    const int file = ::open(device.c_str(), O_RDWR);
    const bool held = file >= 0 && ioctl(file, PPCLAIM) == 0 && ioctl(file, PPRELEASE) == 0;
    std::cout << (held ? "holding " : "cannot hold ") << device << std::endl;
    std::string line;
    std::getline(std::cin, line);

    unsigned char data = 0x5A;
    const bool claimed = ioctl(file, PPCLAIM) == 0;
    const bool read = ioctl(file, PPRDATA, &data) == 0;
    const bool released = ioctl(file, PPRELEASE) == 0;
    int modes = 0;
    const bool modesGone = ioctl(file, PPGETMODES, &modes) == -1 && errno == ENODEV;
    const auto outcome = [](bool ok, const std::string& success) { return ok ? success : std::string("fails"); };
    check("unplug-held-file", held && claimed && read && data == 0 && released && modesGone,
          std::string(held ? "held" : "could not hold") + " before; on the removed port PPCLAIM " +
              outcome(claimed, "succeeds") + ", PPRDATA " + outcome(read, "reads " + hexByte(data)) + ", PPRELEASE " +
              outcome(released, "succeeds") + ", PPGETMODES " + (modesGone ? "gives ENODEV" : "does not give ENODEV"));
    if (file >= 0)
        ::close(file);
}

// Nanoseconds per access in one batch, a write and a read of the data register taking turns.
template <typename Write, typename Read>
double nsPerAccess(Write write, Read read)
{
    constexpr int Rounds = 250;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < Rounds; ++round) {
        write(static_cast<std::uint8_t>(round));
        read();
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / (2 * Rounds);
}

void measureAccessCost()
{
    TVicPort driver;
    driver.OpenDriver();
    SteadySimClock clock;
    SimBench bench(clock);
    bench.lpt2().setRecording(false);
    SimKernel kernel;
    kernel.devices["/dev/parport1"].port = &bench.lpt2();
    std::ostringstream quiet;
    LinuxPorts fake(kernel, {"/nonexistent", "/dev"}, quiet);
    fake.open();

    // The VM shares the host's cores with other work: the two take turns in short batches, and the
    // fastest batch of each stands for the access itself.
    constexpr int Batches = 20;
    double real = 1e12;
    double simulated = 1e12;
    for (int batch = 0; batch < Batches; ++batch) {
        real = std::min(real, nsPerAccess([&](std::uint8_t value) { driver.WriteByte(0x278, value); },
                                          [&] { return driver.ReadByte(0x278); }));
        simulated = std::min(simulated, nsPerAccess([&](std::uint8_t value) { fake.write(0x278, value); },
                                                    [&] { return fake.read(0x278); }));
    }
    std::cout << "FIGURE access-cost: one access " << real / 1000 << " us through ppdev, " << simulated / 1000
              << " us through the fake kernel, ratio " << real / simulated << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "model-port")
        checkModelPort();
    else if (what == "emulated-port")
        checkEmulatedPort();
    else if (what == "unreachable" && argc == 5)
        checkUnreachable(argv[2], argv[3], argv[4]);
    else if (what == "access-cost")
        measureAccessCost();
    else if (what == "held-file" && argc == 3)
        checkHeldFile(argv[2]);
    else {
        std::cerr << "usage: qx580-vm-check model-port | emulated-port | access-cost | held-file DEVICE | unreachable NAME PORT CURE\n";
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
