// The simulated driver library: the four port functions and the sequence bracket on the user's bench
// of simulated printer ports, which every simulated program maps and holds over each action's bus sequences.
#include "driver/sim/SimDriver.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "driver/sim/BenchPlace.h"
#include "driver/sim/MappedBench.h"
#include "port/PortLib.h"
#include "port/PortWait.h"
#include "port/SetupSteps.h"
#include "port/StatusCopy.h"

namespace {

// stdio rather than iostreams: their start-up alone kept a quarter megabyte of the C++ library resident in
// every program on this library
void say(const std::string& line) { std::fputs(("qx580 simulated driver: " + line + "\n").c_str(), stderr); }

// The crystal error that the environment asks for; none when unset or not a number.
std::optional<double> environmentPpm()
{
    const char* text = std::getenv(CrystalClock::PpmVariable);
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    const double ppm = std::strtod(text, &end);
    if (*end != '\0' || !(ppm >= -SimBenchMaxPpm && ppm <= SimBenchMaxPpm)) {
        say(std::string(CrystalClock::PpmVariable) + "=" + text +
            " is not a rate error of -10000 to 10000 ppm; it is not taken");
        return std::nullopt;
    }
    return ppm;
}

struct DriverState {
    bool environmentRead = false;
    std::optional<double> fromEnvironment;
    std::optional<double> chosenPpm; // SimBenchCrystalPpm's, before the environment's
    bool placed = false;             // the bench has been looked for
    std::string where;               // the bench, for the lines on standard error
    std::unique_ptr<MappedBench> mapped;
    std::unique_ptr<SimBench> own; // a test's
    SimBench* bench = nullptr;     // the one the functions reach
    std::string problem;           // why there is none
    std::string lostBench;         // how the bench before this one was lost under this program
    bool lockReported = false;
    // Another program kept the bench beyond the wait, said once.
    bool held = false;
    bool rateUnchecked = false; // whether the asked rate is yet to be held to the bench's
    bool open = false;
    SimClock::Duration busTime{0};
    std::function<void(SimClock::Duration)> spendBusTime;
};

// Made as the library loads, so that no port access pays for a check of a first use.
DriverState driverState;

DriverState& state() { return driverState; }

// The crystal error of a bench that this program makes or power-cycles, if it asks for one.
std::optional<double> askedPpm(DriverState& driver)
{
    if (!std::exchange(driver.environmentRead, true))
        driver.fromEnvironment = environmentPpm();
    return driver.chosenPpm ? driver.chosenPpm : driver.fromEnvironment;
}

// This thread's open sequence brackets, and whether it holds the mapped bench for them. The programs
// link the library at start, so the cheap model of thread-local storage serves.
__attribute__((tls_model("initial-exec"))) thread_local int openBrackets = 0;
__attribute__((tls_model("initial-exec"))) thread_local bool holding = false;

// Another simulated program holds the bench for one action, microseconds; one that keeps it longer is
// stopped or held up in the middle of one, and is waited for as the Linux library waits for another
// program of its own (PortWait.h), and tried again at the next action.
[[gnu::cold]] void tellOfLockFailure(DriverState& driver, int error)
{
    if (error == ETIMEDOUT) {
        if (!std::exchange(driver.held, true))
            say("the bench " + driver.where +
                " is held by another simulated program, stopped in the middle of a bus sequence; the simulated "
                "ports read 0xFF until it lets go");
    } else if (!std::exchange(driver.lockReported, true)) {
        say("the lock of the bench " + driver.where + " fails (" + std::strerror(error) +
            "); the simulated ports are unreachable until it is made anew");
    }
}

[[gnu::cold]] void tellOfRelease(DriverState& driver)
{
    driver.held = false;
    say("the bench " + driver.where + " works again");
}

// Locks the mapped bench; a lock that fails or waits too long is said once.
bool take(DriverState& driver, PortWait wait)
{
    int error = 0;
    if (driver.mapped->lock(error, patienceOf(wait).lock)) [[likely]] {
        if (driver.held) [[unlikely]]
            tellOfRelease(driver);
        return true;
    }
    tellOfLockFailure(driver, error);
    return false;
}

// Holds the mapped bench over one step, unless this thread's bracket holds it already. Tells whether
// the step may touch the bench: not when its lock failed.
class BenchHold {
public:
    explicit BenchHold(DriverState& driver)
    {
        if (openBrackets > 0 || !driver.mapped) {
            held_ = !driver.mapped || holding;
        } else if ((held_ = take(driver, PortWait::Brief))) {
            taken_ = driver.mapped.get();
        }
    }
    ~BenchHold()
    {
        if (taken_)
            taken_->unlock();
    }
    BenchHold(const BenchHold&) = delete;
    BenchHold& operator=(const BenchHold&) = delete;

    explicit operator bool() const { return held_; }

private:
    MappedBench* taken_ = nullptr;
    bool held_ = false;
};

// as a stream writes it by default: six significant digits, whatever the program's locale
std::string numberText(double number)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, number, std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

// A bench keeps the rate it was made or power-cycled at: a program that asks another is told so at
// its first use of the bus, unless it has power-cycled the bench at its rate by then.
void tellOfOtherRate(DriverState& driver)
{
    driver.rateUnchecked = false;
    const std::optional<double> asked = askedPpm(driver);
    const BenchHold hold{driver};
    if (!asked || !driver.mapped || !hold || *asked == driver.mapped->ppm())
        return;
    say("the bench " + driver.where + " runs at " + numberText(driver.mapped->ppm()) +
        " ppm already and keeps it, not " + numberText(*asked) +
        " ppm: a bench takes its rate when it is made or power-cycled (qx580ctl-sim power-cycle --sim-ppm " +
        numberText(*asked) + ")");
}

// `lost` says how the bench that this program mapped before was lost, when it is taken up anew.
std::unique_ptr<BenchFile> benchFile(DriverState& driver, const BenchPlace& place, const std::string& lost)
{
    const double ppm = askedPpm(driver).value_or(0.0);
    const auto powerOn = [ppm](BenchLayout& layout) { MappedBench::powerOn(layout, ppm); };
    if (place.kind == BenchPlace::Kind::Private) {
        driver.where = "of this program alone";
        return BenchFile::makePrivate(powerOn);
    }
    driver.where = place.path;
    driver.problem = place.problem;
    if (place.kind == BenchPlace::Kind::None)
        return nullptr;
    BenchFile::Opened opened = BenchFile::open(place.path, powerOn);
    if (!lost.empty() && opened.file)
        say("the bench " + lost + " under this program; " +
            (opened.note.empty() ? "it takes up the bench there now" : "a new bench is made there"));
    else if (!lost.empty())
        say("the bench " + lost + " under this program"); // and why there is none now
    else if (!opened.note.empty())
        say(opened.note);
    driver.problem = opened.problem;
    return std::move(opened.file);
}

// Looks for the bench at the first need of one, and makes it where there is none.
void place(DriverState& driver, const std::string& lost = {})
{
    if (std::exchange(driver.placed, true))
        return;
    try {
        std::unique_ptr<BenchFile> file = benchFile(
            driver, BenchPlace::of(std::getenv(BenchPlace::Variable), std::getenv("XDG_RUNTIME_DIR"), "/tmp"), lost);
        if (file) {
            driver.mapped = std::make_unique<MappedBench>(std::move(file));
            driver.bench = &driver.mapped->bench();
        }
    } catch (const std::exception& error) {
        driver.problem = error.what();
    }
    if (!driver.bench)
        say("no bench: " + driver.problem + "; the simulated ports are unreachable");
    driver.rateUnchecked = driver.mapped != nullptr;
}

[[gnu::cold]] void takeUpBenchIfLost(DriverState& driver, std::int64_t now)
{
    const std::string lost = driver.mapped->lost(now);
    if (lost.empty())
        return;
    driver.lostBench = driver.where + " " + lost;
    driver.mapped.reset();
    driver.bench = nullptr;
    driver.placed = false;
    driver.held = driver.lockReported = false; // of the bench given up
    place(driver, driver.lostBench);
}

// Once a second, between two holds of the bench: a bench whose file is removed, replaced or damaged
// under this program is given up for the one at the path now, so that no two programs count on two
// benches. Before any port of the bench is looked up, since the ports go with it.
void followBench(DriverState& driver)
{
    if (openBrackets > 0 || !driver.mapped)
        return;
    if (const std::int64_t now = MappedBench::checkClockNs(); driver.mapped->checkDue(now)) [[unlikely]]
        takeUpBenchIfLost(driver, now);
}

// Like a real driver, a closed one reaches no port: reads give undriven lines and writes go nowhere.
template <class Access> void onPort(std::uint16_t address, Access access)
{
    DriverState& driver = state();
    if (driver.spendBusTime)
        driver.spendBusTime(driver.busTime);
    followBench(driver);
    if (driver.rateUnchecked) [[unlikely]]
        tellOfOtherRate(driver);
    VirtualPort* port = driver.open && driver.bench ? driver.bench->portAt(address) : nullptr;
    if (!port)
        return;
    if (const BenchHold hold{driver}; hold)
        access(*port);
}

} // namespace

namespace SimDriver {

void wireDemoBench(SimBench& bench)
{
    bench.addModule(bench.lpt1(), 132);
    bench.addModule(bench.lpt2(), 0);
    bench.addModule(bench.lpt2(), 4);
}

std::unique_ptr<SimBench> demoBench(const SimClock& clock)
{
    auto bench = std::make_unique<SimBench>(clock);
    wireDemoBench(*bench);
    // The program polls for as long as it runs: a record of every access would grow without end.
    bench->lpt1().setRecording(false);
    bench->lpt2().setRecording(false);
    return bench;
}

SimBench& bench()
{
    DriverState& driver = state();
    place(driver);
    if (!driver.bench)
        throw std::runtime_error("no simulated bench: " + driver.problem);
    return *driver.bench;
}

void replaceBench(std::unique_ptr<SimBench> bench)
{
    DriverState& driver = state();
    driver.mapped.reset();
    driver.own = std::move(bench);
    driver.bench = driver.own.get();
    driver.placed = true;
    driver.rateUnchecked = false;
    driver.problem.clear();
    driver.open = false;
    driver.spendBusTime = nullptr;
}

void spendOnEachAccess(SimClock::Duration busTime, std::function<void(SimClock::Duration)> spend)
{
    state().busTime = busTime;
    state().spendBusTime = std::move(spend);
}

bool isOpen() { return state().open; }

} // namespace SimDriver

extern "C" {

std::int32_t OpenTVicPort()
{
    place(state());
    state().open = true;
    return 1;
}

void CloseTVicPort() { state().open = false; }

std::uint32_t ReadPort(std::uint16_t portAddress)
{
    std::uint32_t value = QX580_UNDRIVEN;
    onPort(portAddress, [&](VirtualPort& port) { value = port.read(portAddress); });
    return value;
}

void WritePort(std::uint16_t portAddress, std::uint8_t value)
{
    onPort(portAddress, [&](VirtualPort& port) { port.write(portAddress, value); });
}

std::int32_t PortSequenceBegin(std::uint16_t, std::int32_t patient)
{
    DriverState& driver = state();
    followBench(driver);
    if (driver.rateUnchecked) [[unlikely]]
        tellOfOtherRate(driver);
    if (openBrackets++ == 0 && driver.mapped)
        holding = take(driver, patient != 0 ? PortWait::Patient : PortWait::Brief);
    return !driver.mapped || holding ? 1 : 0;
}

void PortSequenceEnd(std::uint16_t)
{
    if (openBrackets == 0 || --openBrackets > 0)
        return;
    if (std::exchange(holding, false) && state().mapped)
        state().mapped->unlock();
}

std::int32_t PortStatus(std::uint16_t, char* text, std::int32_t size)
{
    const DriverState& driver = state();
    if (driver.held)
        return copyStatus("Simulated printer ports: held by another simulated program", text, size);
    if (!driver.problem.empty())
        return copyStatus("Simulated printer ports: no bench (" + driver.problem + ")", text, size);
    if (!driver.lostBench.empty())
        return copyStatus("Simulated printer ports: bench changed; " + driver.lostBench + " under this program",
                          text, size);
    return copyStatus("Simulated printer ports", text, size);
}

// One step: the bench in place of the kernel's drivers, ports and device files.
std::int32_t PortSetupSteps(std::uint16_t, char* text, std::int32_t size)
{
    DriverState& driver = state();
    place(driver);
    SetupStep bench{true, "simulated printer ports: the bench " + driver.where +
                              ", with a module at 132 on LPT1 and modules at 0 and 4 on LPT2 when it was made"};
    if (!driver.bench)
        bench = {false, "simulated printer ports: no bench (" + driver.problem + "); name a file of your own with " +
                            BenchPlace::Variable + "=/path/to/file"};
    else if (driver.held)
        bench = {false, "simulated printer ports: the bench " + driver.where +
                            " is held by another simulated program, stopped in the middle of a bus sequence; end that "
                            "program"};
    else if (driver.own)
        bench.text = "simulated printer ports: a bench of this process's own";
    return copyStatus(SetupStepLines::of({bench}), text, size);
}

std::int32_t PortReached(std::uint16_t)
{
    const DriverState& driver = state();
    return driver.open && driver.bench && !driver.held && !driver.lockReported ? 1 : 0;
}

void SimBenchCrystalPpm(double ppm) { state().chosenPpm = ppm; }

std::int32_t SimBenchPowerCycle()
{
    DriverState& driver = state();
    place(driver);
    followBench(driver);
    driver.rateUnchecked = false; // the bench takes this program's rate, if it asks one
    const BenchHold hold{driver};
    if (!driver.bench || !hold)
        return 0;
    if (driver.mapped)
        driver.mapped->powerCycle(askedPpm(driver).value_or(driver.mapped->ppm()));
    else
        driver.bench->powerCycle();
    return 1;
}

} // extern "C"
