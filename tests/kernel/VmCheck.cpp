// qx580-vm-check: the driver library as built, run inside the test VM against the kernel's own ppdev.
#include <fcntl.h>
#include <linux/lp.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "SimKernel.h"
#include "StderrCapture.h"
#include "VmChecks.h"
#include "VmServeClient.h"
#include "driver/linux/LinuxPorts.h"
#include "driver/linux/PpdevUsers.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleProtocol.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "measure/WallClock.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"
#include "port/qx580_bus.h"
#include "sim/SimBench.h"

namespace {

using Seconds = std::chrono::duration<double>;
constexpr std::uint8_t Counted = 132; // the module whose count the checks follow
constexpr double CountsPerSecond = QX580_COUNTS_PER_SECOND;
const char* const CountersFile = "/sys/kernel/debug/qx580/counters";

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
    void send(ModuleCommand command) { sendModuleCommand(command, bus, Counted); }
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

void checkModelPort()
{
    Session lpt2("LPT2");
    std::string errors, status;
    {
        const StderrCapture capture;
        lpt2.driver.OpenDriver();
        status = lpt2.driver.PortStatusText(0x278); // the port's first use
        std::cerr.flush();
        errors = capture.text();
    }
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
    const unsigned reversed = lpt1.bus.ReadPort(Counted);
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

// One cause that leaves the port unreached: its one line at the port's first use, then reads of 0xFF and a
// search that says the port could not be reached and why. Direct I/O reaches the port's I/O space, where
// nothing answers: the search there finds no module.
void checkUnreachable(const std::string& name, const std::string& port, const std::string& cure)
{
    Session session(port);
    StderrCapture capture;
    session.driver.OpenDriver();
    const std::uint16_t data = printerPortRegisters(port).data;
    const unsigned plain = session.driver.ReadByte(data);
    const unsigned sequence = session.bus.ReadPort(Counted);
    const std::string found = searchModules(session.bus, port);
    std::cerr.flush();
    const std::string errors = capture.text();
    const auto lines = linesWith(errors, port + ":");
    check(name + "-line", lines.size() == 1 && lines[0].find(cure) != std::string::npos,
          lines.size() == 1 ? lines[0] : "standard error \"" + errors + "\"");
    const bool direct = cure.find("direct I/O") != std::string::npos;
    const bool reported = direct ? found == "QX-580: module not found"
                                 : found.rfind("QX-580: module not found, the port could not be reached: " + port + ": ", 0) == 0;
    check(name + "-reads", plain == 0xFF && sequence == 0xFF && reported,
          "data register " + hexByte(plain) + ", count register " + hexByte(sequence) + ", search \"" + found + "\"");
}

// A descriptor of `device` with the mark by which the programs of this library know each other's ppdev
// files, so that a check's own file stands for a program of ours; -1 where it could not be made.
int markAsOurs(const std::string& device)
{
    const int mark = ::open(device.c_str(), O_RDWR);
    if (mark >= 0 && PpdevUsers::mark(mark) != 0) {
        ::close(mark);
        return -1;
    }
    return mark;
}

// A ppdev file that holds its port while the port is pulled out and put back: ppdev registers its device
// on the port at the first claim, and the device holds the port until the file is closed. The file has
// the mark of this library's programs, which share the port with it. Says "holding"
// once it holds, then waits for a line on standard input. The removed port's calls go to the parport
// core's dummy operations, which succeed and read 0; only PPGETMODES looks the port up by number again.
void checkHeldFile(const std::string& device)
{
    const int mark = markAsOurs(device);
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
    if (mark >= 0)
        ::close(mark);
}

// A record of qx580ctl watch, by its header's column names.
struct Record {
    std::vector<std::map<std::string, std::string>> rows;
};

Record readRecord(const std::string& path)
{
    Record record;
    std::ifstream file(path);
    std::string line;
    std::vector<std::string> columns;
    const auto fields = [](const std::string& text) {
        std::vector<std::string> parts;
        std::stringstream in(text);
        for (std::string part; std::getline(in, part, ',');)
            parts.push_back(part);
        if (!text.empty() && text.back() == ',')
            parts.emplace_back();
        return parts;
    };
    if (std::getline(file, line))
        columns = fields(line);
    while (std::getline(file, line)) {
        const std::vector<std::string> values = fields(line);
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i)
            row[columns[i]] = values[i];
        record.rows.push_back(std::move(row));
    }
    return record;
}

double number(const std::map<std::string, std::string>& row, const std::string& column)
{
    const auto found = row.find(column);
    return found == row.end() || found->second.empty() ? NAN : std::stod(found->second);
}

bool answered(const std::map<std::string, std::string>& row) { return !std::isnan(number(row, "ticks")); }

// Records taken while other programs used the port too: every row answered, untorn and without a note,
// and the module counting 100 000 a second of the guest's time within 1%.
void checkRecords(const std::string& name, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        const Record record = readRecord(path);
        long noted = 0;
        for (const auto& row : record.rows)
            noted += !answered(row) || !row.at("note").empty() ? 1 : 0;
        const bool enough = record.rows.size() >= 100;
        const double rate = enough ? (number(record.rows.back(), "ticks") - number(record.rows.front(), "ticks")) /
                                         (number(record.rows.back(), "pc_s") - number(record.rows.front(), "pc_s"))
                                   : 0.0;
        check(name, enough && noted == 0 && std::abs(rate / CountsPerSecond - 1) < 0.01,
              path + ": " + std::to_string(record.rows.size()) + " rows, " + std::to_string(noted) +
                  " unanswered, torn or noted, " + std::to_string(std::lround(rate)) + " counts a second");
    }
}

// A record of the module that others started, stopped and reset meanwhile: every row answered and
// untorn, and the others' commands seen in its notes.
void checkSharedRecord(const std::string& name, const std::string& path)
{
    const Record record = readRecord(path);
    long unanswered = 0, torn = 0, commands = 0;
    for (const auto& row : record.rows) {
        const std::string& note = row.count("note") ? row.at("note") : "";
        const bool tornRow = note.find("torn reading") != std::string::npos;
        torn += tornRow ? 1 : 0;
        unanswered += answered(row) || tornRow ? 0 : 1;
        for (const char* command : {"module stopped", "module started", "module reset"})
            commands += note.find(command) != std::string::npos ? 1 : 0;
    }
    check(name, record.rows.size() >= 100 && unanswered == 0 && torn == 0 && commands > 0,
          path + ": " + std::to_string(record.rows.size()) + " rows, " + std::to_string(unanswered) + " unanswered, " +
              std::to_string(torn) + " torn, " + std::to_string(commands) + " notes of a Stop, Start or Reset");
}

// A record across the port's removal: answered, then unanswered while it was gone (never a reading of
// zeros), then answered again with the module's count gone on.
void checkGapRecord(const std::string& name, const std::string& path)
{
    const Record record = readRecord(path);
    std::size_t i = 0;
    const std::size_t n = record.rows.size();
    while (i < n && answered(record.rows[i]))
        ++i;
    const std::size_t gapStart = i;
    while (i < n && !answered(record.rows[i]))
        ++i;
    const std::size_t gapEnd = i;
    std::size_t after = 0;
    while (i < n && answered(record.rows[i])) {
        ++i;
        ++after;
    }
    const bool shape = gapStart > 10 && gapEnd > gapStart && after > 10 && i == n;
    const bool onwards = shape && number(record.rows[gapEnd], "count") > number(record.rows[gapStart - 1], "count");
    check(name + "-record", shape && onwards,
          path + ": " + std::to_string(gapStart) + " rows answered, " + std::to_string(gapEnd - gapStart) +
              " unanswered while the port was gone, " + std::to_string(after) + " answered after" +
              (i == n ? "" : ", then unanswered again") + (onwards ? ", counting on" : ", the count not on"));
}

// Another program that keeps the port: once a line comes on standard input if `onCue`, claims it, says
// "holding", keeps it `milliseconds`, and lets go.
void holdPort(const std::string& device, int milliseconds, bool onCue)
{
    std::string cue;
    if (onCue && !std::getline(std::cin, cue))
        return; // no cue came
    const int file = ::open(device.c_str(), O_RDWR);
    const bool held = file >= 0 && ioctl(file, PPCLAIM) == 0;
    std::cout << (held ? "holding " : "cannot hold ") << device << std::endl;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    if (held)
        ioctl(file, PPRELEASE);
    if (file >= 0)
        ::close(file);
}

// Microseconds per call of `first` and of `second`, each the fastest of many short batches, the two
// taking turns: the VM shares the host's cores with other work.
template <typename First, typename Second> std::pair<double, double> microsecondsEach(First first, Second second, int calls)
{
    constexpr int Batches = 40;
    const auto batch = [calls](auto& work) {
        const auto start = std::chrono::steady_clock::now();
        for (int call = 0; call < calls; ++call)
            work();
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        return spent.count() / calls;
    };
    std::pair<double, double> fastest{1e12, 1e12};
    for (int round = 0; round < Batches; ++round) {
        fastest.first = std::min(fastest.first, batch(first));
        fastest.second = std::min(fastest.second, batch(second));
    }
    return fastest;
}

// What the probe for a removed port costs, which every read makes, beside an ioctl that ppdev refuses
// at once; and one access through ppdev beside one through the fake kernel, for how much the emulation
// slows.
void measureAccessCost()
{
    Session lpt2("LPT2");
    lpt2.driver.OpenDriver();
    const int file = ::open("/dev/parport1", O_RDWR);
    unsigned int modes = 0;
    unsigned char data = 0;
    const auto [probe, access] = microsecondsEach([&] { ioctl(file, PPGETMODES, &modes); },
                                                  [&] { ioctl(file, PPRDATA, &data); }, 100);
    ::close(file);
    std::cout << "FIGURE probe-cost: one removal probe " << probe << " us, " << probe / access
              << " times an ioctl that ppdev refuses at once" << std::endl;

    SteadySimClock clock;
    SimBench bench(clock);
    bench.lpt2().setRecording(false);
    SimKernel kernel;
    kernel.devices["/dev/parport1"].port = &bench.lpt2();
    std::ostringstream quiet;
    LinuxPorts fake(kernel, {"/nonexistent", "/dev"}, quiet);
    fake.open();
    lpt2.driver.BeginSequence(0x278);
    fake.beginSequence(0x278);
    std::uint8_t value = 0;
    const auto [real, simulated] =
        microsecondsEach([&] { lpt2.driver.WriteByte(0x278, ++value), lpt2.driver.ReadByte(0x278); },
                         [&] { fake.write(0x278, ++value), fake.read(0x278); }, 250);
    fake.endSequence(0x278);
    lpt2.driver.EndSequence(0x278);
    std::cout << "FIGURE access-cost: one access " << real / 2 << " us through ppdev, " << simulated / 2
              << " us through the fake kernel, ratio " << real / simulated << std::endl;
}


// --- The printer driver lp's own calls on the module's port, and what the modules make of them ---

struct TakenCommands {
    unsigned long stops = 0, starts = 0, resets = 0;

    static TakenCommands now()
    {
        const auto counters = modelCounters();
        const auto get = [&](const char* name) { return counters.count(name) ? counters.at(name) : 0; };
        return {get("stops_taken"), get("starts_taken"), get("resets_taken")};
    }
    TakenCommands since(const TakenCommands& before) const
    {
        return {stops - before.stops, starts - before.starts, resets - before.resets};
    }
    unsigned long total() const { return stops + starts + resets; }
    std::string text() const
    {
        return std::to_string(stops) + " Stop, " + std::to_string(starts) + " Start, " + std::to_string(resets) +
               " Reset";
    }
};

// The IEEE 1284 device ID read as a printing stack's probe makes it through the parport layer: a
// negotiation to nibble mode with the device ID flag, the ID's two length bytes, and back to
// compatibility mode. The file takes the lock and the mark of this library's programs, so that a
// watch of ours beside it neither waits on it in the kernel nor takes it for a foreign program.
std::string readDeviceId(const std::string& device)
{
    const int mark = markAsOurs(device);
    const int file = ::open(device.c_str(), O_RDWR);
    std::string outcome = "cannot open " + device;
    if (file >= 0 && ::flock(file, LOCK_EX) == 0 && ioctl(file, PPCLAIM) == 0) {
        int mode = IEEE1284_MODE_NIBBLE | IEEE1284_DEVICEID;
        if (ioctl(file, PPNEGOT, &mode) == 0) {
            unsigned char length[2] = {0, 0};
            const ssize_t got = ::read(file, length, sizeof length);
            outcome = "negotiated, " + std::to_string(got) + " length bytes read";
        } else {
            outcome = std::string("negotiation refused (") + std::strerror(errno) + ")";
        }
        mode = IEEE1284_MODE_COMPAT;
        ioctl(file, PPNEGOT, &mode);
        ioctl(file, PPRELEASE);
    }
    if (file >= 0)
        ::close(file);
    if (mark >= 0)
        ::close(mark);
    return outcome;
}

// One of lp's calls on `lp`: "open" (open and close), "print" (a short job), "reset" (LPRESET),
// "status" (LPGETSTATUS), or "device-id" through ppdev's `parport`. What the call gave.
std::string lpCall(const std::string& call, const std::string& lp, const std::string& parport)
{
    if (call == "device-id")
        return readDeviceId(parport);
    const int file = ::open(lp.c_str(), O_WRONLY);
    if (file < 0)
        return std::string("cannot open ") + lp + " (" + std::strerror(errno) + ")";
    std::string outcome = "opened and closed";
    if (call == "print") {
        const char job[] = "QX-580 VM test page\r\n\f";
        outcome = "printed " + std::to_string(::write(file, job, sizeof job - 1)) + " bytes";
    } else if (call == "reset") {
        outcome = ioctl(file, LPRESET) == 0 ? "reset" : std::string("LPRESET failed: ") + std::strerror(errno);
    } else if (call == "status") {
        int status = 0;
        outcome = ioctl(file, LPGETSTATUS, &status) == 0 ? "status " + hexByte(status)
                                                          : std::string("LPGETSTATUS failed: ") + std::strerror(errno);
    }
    ::close(file);
    return outcome;
}

// Our Start, Stop or Reset of the counted module, then at once one of lp's calls: the commands the
// modules took from each, from the model's counters.
void checkLpAfterCommand(const std::string& commandName, const std::string& call, const std::string& lp,
                         const std::string& parport)
{
    const std::map<std::string, ModuleCommand> commands{
        {"start", ModuleCommand::Start}, {"stop", ModuleCommand::Stop}, {"reset", ModuleCommand::Reset}};
    Session lpt2("LPT2");
    lpt2.driver.OpenDriver();
    const TakenCommands before = TakenCommands::now();
    lpt2.send(commands.at(commandName));
    const TakenCommands ours = TakenCommands::now().since(before);
    const TakenCommands mid = TakenCommands::now();
    const std::string outcome = lpCall(call, lp, parport);
    const TakenCommands fromLp = TakenCommands::now().since(mid);
    check("lp-" + call + "-after-" + commandName, ours.total() == 1,
          "our " + commandName + " took " + ours.text() + "; then " + call + " (" + outcome + ") took " +
              fromLp.text());
    std::cout << "FIGURE lp-traffic: " << call << " right after " << commandName << ": " << fromLp.text()
              << std::endl;
}

// What a claim costs a poll: the four reads of a count each under a claim of its own, as the poll
// was claimed before, beside the four under one claim, and under a claim held across all the polls.
// How long a poll and a search hold the port, and the claims that a poll makes now and made before,
// from the model's count of the port's claims.
void measureClaimCost()
{
    Session lpt2("LPT2");
    lpt2.driver.OpenDriver();
    const auto reads = [&] {
        for (std::uint8_t byte = 0; byte < QX580_COUNT_BYTES; ++byte)
            lpt2.bus.ReadPort(static_cast<std::uint8_t>(Counted + byte));
    };
    const auto fourClaims = [&] {
        for (std::uint8_t byte = 0; byte < QX580_COUNT_BYTES; ++byte) {
            lpt2.driver.BeginSequence(0x278);
            lpt2.bus.ReadPort(static_cast<std::uint8_t>(Counted + byte));
            lpt2.driver.EndSequence(0x278);
        }
    };
    const auto oneClaim = [&] {
        lpt2.driver.BeginSequence(0x278);
        reads();
        lpt2.driver.EndSequence(0x278);
    };
    const auto [four, one] = microsecondsEach(fourClaims, oneClaim, 25);
    lpt2.driver.BeginSequence(0x278);
    const auto [held, heldAgain] = microsecondsEach(reads, reads, 25);
    lpt2.driver.EndSequence(0x278);
    const double unclaimed = std::min(held, heldAgain);
    std::cout << "FIGURE claim-cost: one poll " << four << " us under four claims, " << one << " us under one, "
              << unclaimed << " us under a claim held throughout; the claims cost " << four - unclaimed
              << " us a poll before and " << one - unclaimed << " us now" << std::endl;

    // How long a foreign program's very first claim can fall on a claim of ours and hang both.
    const auto searchStart = std::chrono::steady_clock::now();
    searchModules(lpt2.bus, lpt2.portName);
    const std::chrono::duration<double, std::milli> search = std::chrono::steady_clock::now() - searchStart;
    std::cout << "FIGURE port-held: a poll holds the port " << one << " us, " << one / 1000 << "% of a 100 ms tick and "
              << one / 100 << "% of a 10 ms one; a search " << search.count() << " ms" << std::endl;

    constexpr int Polls = 50;
    const auto claimsPerPoll = [](const auto& poll) {
        const auto before = modelCounters().at("claims");
        for (int n = 0; n < Polls; ++n)
            poll();
        return static_cast<double>(modelCounters().at("claims") - before) / Polls;
    };
    const double perPoll = claimsPerPoll([&] { pollCounter(lpt2.bus, Counted, lpt2.stopwatch, lpt2.wallClock); });
    const double perPollBefore = claimsPerPoll(fourClaims);
    check("claims-per-poll", perPoll == 1,
          std::to_string(perPoll) + " claims of the port a poll, " + std::to_string(perPollBefore) +
              " with a claim per sequence, by the model's count of parport's claims over " + std::to_string(Polls) +
              " polls each");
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
    else if (what == "hold" && (argc == 4 || argc == 5))
        holdPort(argv[2], std::atoi(argv[3]), argc == 5 && std::string(argv[4]) == "on-cue");
    else if (what == "records" && argc >= 4)
        checkRecords(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    else if (what == "gap-record" && argc == 4)
        checkGapRecord(argv[2], argv[3]);
    else if (what == "lp-after" && argc == 6)
        checkLpAfterCommand(argv[2], argv[3], argv[4], argv[5]);
    else if (what == "claim-cost")
        measureClaimCost();
    else if (what == "shared-record" && argc == 4)
        checkSharedRecord(argv[2], argv[3]);
    else if (what == "serve-client" && argc == 6)
        checkServeClient(argv[2], std::atoi(argv[3]), argv[4], std::atof(argv[5]));
    else {
        std::cerr << "usage: qx580-vm-check model-port | emulated-port | access-cost | held-file DEVICE | hold DEVICE MS "
                     "[on-cue] | records NAME FILE... | gap-record NAME FILE | unreachable NAME PORT CURE | lp-after "
                     "start|stop|reset open|print|reset|status|device-id LP PARPORT | claim-cost | shared-record NAME FILE | "
                     "serve-client HOST PORT ROUTE SECONDS\n";
        return 2;
    }
    return VmChecks::failures == 0 ? 0 : 1;
}
