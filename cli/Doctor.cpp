// Doctor: the driver library's steps, then two readings a moment apart through the module bus.
#include "cli/Doctor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "cli/ModuleTarget.h"
#include "cli/Pace.h"
#include "record/RowStream.h"
#include "measure/ConsistentCount.h"
#include "measure/PortState.h"
#include "measure/ModuleProtocol.h"
#include "port/PrinterPortBus.h"
#include "port/PrinterPortRegisters.h"
#include "port/SetupSteps.h"
#include "port/VicPort.h"
#include "port/qx580_bus.h"

namespace {

// Long enough for the count to move by 20 000, far beyond what the time of one reading blurs.
constexpr auto Moment = std::chrono::milliseconds(200);
// A module's crystal is off by tens of ppm; a count this far off the rate is no working module's.
constexpr double RateTolerance = 0.05;

// "100,000"
std::string grouped(long long value)
{
    // Digits are grouped from the right: a comma comes before each digit whose count of digits
    // still to come is a multiple of three. For example, 100000 has six digits, and at index 3
    // three remain, giving "100,000". The sign is written before the grouped digits.
    const std::string digits = std::to_string(std::llabs(value));
    std::string text = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

// A module that does not answer gets no counting step at all, so a silent module adds one FAIL
// line, not two.
struct ModuleSteps {
    SetupStep answers;
    std::optional<SetupStep> counts; // only where it answers
};

// `setupOk` where every step of the port's setup was ok: only then is a silent bus the module's fault.
ModuleSteps moduleSteps(PrinterPortBus& bus, const ModuleTarget& target, const WallClock& clock, Pace& pace,
                        const std::string& program, bool setupOk)
{
    const std::string lpt(target.lpt());
    const std::string at = "address " + std::to_string(target.address) + " on " + lpt;
    const std::string command = " --port " + lpt + " --address " + std::to_string(target.address);
    ConsistentCount reader(bus, target.address);
    // The first reading decides among four cases: no answer after a failed setup (blamed on the
    // setup), no answer on a sound setup (blamed on the module), a torn reading, or an answer.
    const TimedReading first = reader.readTimed(clock, pace);
    if (first.count == ModuleRegisters::UnansweredCount && first.consistent && !setupOk)
        return {{false, std::string("module: ") + NoModuleAnswers + " at " + at +
                            ", as a step above fails: mend that first, then run " + program + " doctor again"},
                std::nullopt};
    if (first.count == ModuleRegisters::UnansweredCount && first.consistent)
        return {{false, std::string("module: ") + NoModuleAnswers + " at " + at +
                            ": check the module's power, its cable and its address switches; " + program +
                            " find --port " + lpt + " searches the port (it stops and resets every module on it)"},
                std::nullopt};
    if (!first.consistent)
        return {{false, "module: every reading at " + at + " was torn; check the cable"}, std::nullopt};
    const SetupStep answers{true, "module: answers at " + at + ", count " + std::to_string(first.count)};
    // The second reading is taken `Moment` past the pace's present time, so the two readings are
    // about 200 ms apart in the pace's time.
    pace.waitUntil(pace.sinceOrigin() + Moment);
    const TimedReading second = reader.readTimed(clock, pace);
    // The module has already answered once, so its answer step stays ok. Only the counting step
    // fails, naming whether the count was torn or silent.
    if (!second.consistent || second.count == ModuleRegisters::UnansweredCount)
        return {answers, SetupStep{false, "counting: the second reading at " + at +
                                              (second.consistent ? " got no answer" : " was torn") +
                                              "; check the cable and the module's power"}};
    // The unsigned subtraction is taken modulo 2^32. A count going from 4294967290 to 10 gives 16
    // ticks, not a negative number.
    const std::uint32_t ticks = second.count - first.count; // across a wrap too
    // The rate uses the monotonic times of the two readings rather than `Moment`, so any delay in
    // the wait does not skew it.
    const double seconds = std::chrono::duration<double>(second.monotonic - first.monotonic).count();
    const long long rate = std::llround(ticks / seconds);
    const std::string moved = "from " + std::to_string(first.count) + " to " + std::to_string(second.count) +
                              " in " + std::to_string(std::lround(seconds * 1000)) + " ms";
    if (ticks == 0)
        return {answers, SetupStep{false, "counting: the module is stopped (" + moved + "); start it: " +
                                              program + " start" + command}};
    // The measured rate must lie within 5% of `QX580_COUNTS_PER_SECOND`. A rate at 1.06 times the
    // nominal fails, because 0.06 exceeds `RateTolerance`.
    if (std::abs(rate / double(QX580_COUNTS_PER_SECOND) - 1) > RateTolerance)
        return {answers, SetupStep{false, "counting: " + grouped(rate) + " a second (" + moved + "), not about " +
                                              grouped(QX580_COUNTS_PER_SECOND) +
                                              ": a module whose clock is off, or two modules at one address"}};
    return {answers, SetupStep{true, "counting: " + grouped(rate) + " a second (" + moved + ")"}};
}

} // namespace

// The header line shows the target and where it came from: `target.origin` when set, otherwise a
// note that it came from the command line.
int runDoctor(TVicPort& driver, PrinterPortBus& bus, const ModuleTarget& target, const WallClock& clock, Pace& pace,
              const CtlContext& context)
{
    context.out << context.program << " doctor: " << target.lpt() << ", address " << int(target.address)
                << (target.origin.empty() ? " (from --port and --address)" : target.origin) << "\n";
    std::vector<SetupStep> steps =
        SetupStepLines::parse(driver.SetupStepsText(printerPortRegisters(target.portName).data));
    // A single failing port step marks the setup as not ok, which turns a silent module into a
    // pointer back at that step.
    const bool setupOk = std::ranges::all_of(steps, &SetupStep::ok);
    const ModuleSteps module = moduleSteps(bus, target, clock, pace, context.program, setupOk);
    steps.push_back(module.answers);
    if (module.counts)
        steps.push_back(*module.counts);
    // The module's steps are printed after the port's steps in one list, and each FAIL adds one to
    // `failed`.
    int failed = 0;
    for (const SetupStep& step : steps) {
        context.out << (step.ok ? "ok    " : "FAIL  ") << step.text << "\n";
        failed += step.ok ? 0 : 1;
    }
    if (failed == 0)
        context.out << context.program << " doctor: every step is ok\n";
    else
        context.out << context.program << " doctor: " << failed << (failed == 1 ? " step fails" : " steps fail")
                    << "\n";
    // The exit status is 1 for any failed step, whichever step it was.
    return failed == 0 ? 0 : 1;
}
