// InstrumentClient: the QX-580's tree as a counter's and a totalizer card's: the count under READ?, MEASure
// and [SENSe:]TOTalize:DATA?, Start, Stop and Reset as INITiate, ABORt and [SENSe:]TOTalize:CLEar, the route
// to a module under ROUTe, a reading memory under SAMPle, FETCh?, R? and DATA, and gated queries that
// answer when their gate has run on the server's clock.
#include "serve/InstrumentClient.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scpi/ScpiCall.h"
#include "scpi/ScpiError.h"
#include "scpi/ScpiResponse.h"
#include "scpi/ScpiStatus.h"
#include "scpi/ScpiSystem.h"
#include "measure/ConsistentCount.h"
#include "measure/ModuleProtocol.h"
#include "measure/ModuleSearch.h"
#include "measure/WallClock.h"
#include "port/MonotonicClock.h"
#include "port/PortHold.h"
#include "port/PrinterPortRegisters.h"
#include "port/qx580_bus.h"

namespace {

// The first of the four comma-separated fields that identity() answers *IDN? with.
constexpr const char* Maker = "The Timer QX-580 developers";
// CONFigure? as counters answer it: the function without its leading colon.
constexpr std::string_view Configuration = "TOT:CONT";
// ROUTe:PORT's choices. The index that choice() returns is used to pick the name handed to
// routeTo, so the order here is the order of the accepted words.
const std::initializer_list<std::string_view> PortNames{Lpt1Registers.name, Lpt2Registers.name};

// The module's seconds with a digit for each tick, and UTC seconds with milliseconds.
std::string moduleSeconds(std::uint32_t count)
{
    // The count is widened to double before the division, so fractions of a second survive rather
    // than being cut off by integer division.
    return ScpiResponse::decimal(static_cast<double>(count) / QX580_COUNTS_PER_SECOND, 5);
}

// duration_cast truncates to whole milliseconds before the division, so 1.2345678 s past the epoch
// comes out as 1.234.
double utcValue(std::chrono::system_clock::time_point utc)
{
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(utc.time_since_epoch()).count()) / 1000.0;
}

// Three places, the same as the milliseconds kept by utcValue, so no digit of the value is rounded
// away.
std::string utcText(double seconds) { return ScpiResponse::decimal(seconds, 3); }

std::string utcSeconds(const TimedReading& reading) { return utcText(utcValue(reading.utc)); }

// The exact comparison holds because answerReadings writes this very constant for a reading with
// no count; any other value is printed as a whole number.
std::string countText(double count)
{
    return count == ScpiResponse::NotANumberValue ? std::string(ScpiResponse::NotANumber)
                                                   : ScpiResponse::decimal(count, 0);
}

// A failed reading still takes its slot in the memory, with no count and the wall time of now. A
// good one keeps the time it was taken.
ReadingMemory::Reading memoryReading(const std::optional<TimedReading>& got, const WallClock& wall)
{
    if (!got)
        return {std::nullopt, wall.now()};
    return {got->count, got->utc};
}

} // namespace

// Members are initialized in declaration order, not in the order written here. bus_ reads
// portName_ and session_ takes root_, so those two must be declared ahead of them.
InstrumentClient::InstrumentClient(const InstrumentSetup& setup, std::shared_ptr<HeldPorts> held)
    : setup_(setup), held_(std::move(held)), portName_(setup.portName), address_(setup.address),
      bus_(setup.driver, portName_),
      session_(root_, *this)
{
    // The session holds only a reference to root_ and looks nodes up when a message runs, so
    // filling the tree after it is built is enough.
    buildTree();
}

// With no gate open, the response goes back at once. If a unit opened a gate, the answers are
// parked in it and an empty string is returned; runDue hands back the whole response once the gate
// has closed.
std::string InstrumentClient::message(std::string_view line)
{
    // Per-message budgets: bus actions spent, readings put into answers, and whether the port was
    // refused. The refusal makes the later units of the same message fail at once instead of each
    // waiting again.
    spent_ = 0;
    answered_ = 0;
    refused_ = false;
    std::vector<std::string> answers = session_.run(line);
    if (!gate_)
        return ScpiSession::response(answers);
    // The unit that opened the gate already holds an empty placeholder at gate_->unit.
    gate_->answers = std::move(answers);
    return {};
}

// Checks the message's bus budget first, then the port. A search spends SearchCost in one go, and
// a reading spends 1.
bool InstrumentClient::spend(ScpiCall& call, int cost)
{
    // A unit that would go over spends nothing, so a cheaper unit later in the same message may
    // still fit.
    if (spent_ + cost > ActionsPerMessage) {
        call.fail(ScpiError::TooMuchData, "more than one message's share of the bus: " +
                                              std::to_string(ActionsPerMessage) + " readings or one search");
        return false;
    }
    spent_ += cost;
    // Past this point the cost stays counted even when the port turns out to be busy.
    if (refused_ || portHeld()) {
        portBusy(call.session());
        return false;
    }
    return true;
}

// The key is the register set's name rather than the text in portName_, so every spelling that
// maps to the same registers shares one entry.
bool InstrumentClient::portHeld() const
{
    return held_->held(std::string(printerPortRegisters(portName_).name), setup_.monotonic.sinceOrigin());
}

// `asked` is taken before the hold was tried, so the held window equals the wait just spent.
void InstrumentClient::refusedSince(std::chrono::nanoseconds asked)
{
    held_->refused(std::string(printerPortRegisters(portName_).name), asked, setup_.monotonic.sinceOrigin());
}

void InstrumentClient::buildTree()
{
    using Seconds = std::chrono::duration<double>;
    // Minimum, maximum and default in seconds, in the doubles that ScpiRange takes, shared by
    // RATE:INTerval and SAMPle:TIMer.
    const ScpiRange intervals{Seconds(setup_.shortestInterval).count(), Seconds(setup_.longestInterval).count(),
                              Seconds(DefaultInterval).count()};
    const ScpiRange gates{Seconds(ShortestGate).count(), Seconds(LongestGate).count(), Seconds(DefaultGate).count()};
    // One handler serves READ?, MEASure:COUNt? and TOTalize:DATA? alike.
    const ScpiHandler count = withoutParameters([this](ScpiCall& call) {
        answerReading(call, 1, [](const TimedReading& got) { return std::to_string(got.count); });
    });
    const ScpiCommand commands[] = {
        {"READ?", count, ReachesDevice},
        {"READ:ALL?", withoutParameters([this](ScpiCall& call) {
             // Three fields, matching the three NotANumber values that answerReading sends when
             // the reading fails.
             answerReading(call, 3, [](const TimedReading& got) {
                 return std::to_string(got.count) + "," + moduleSeconds(got.count) + "," + utcSeconds(got);
             });
         }),
         ReachesDevice},
        {"MEASure:COUNt?", count, ReachesDevice},
        {"MEASure:TIME?", withoutParameters([this](ScpiCall& call) {
             answerReading(call, 1, [](const TimedReading& got) { return moduleSeconds(got.count); });
         }),
         ReachesDevice},
        {"[SENSe:]TOTalize:DATA?", count, ReachesDevice},
        {"MEASure:FREQuency?", [this, gates](ScpiCall& call) { openGate(call, gates, true); }, ReachesDevice},
        {"MEASure:TOTalize:TIMed?", [this, gates](ScpiCall& call) { openGate(call, gates, false); }, ReachesDevice},
        // The module has no other function to choose: it totalizes from Start to Stop, so the setup of a
        // counter's script is taken as it is written, and changes nothing.
        {"CONFigure:TOTalize:CONTinuous", withoutParameters([](ScpiCall&) {})},
        {"CONFigure?", withoutParameters([](ScpiCall& call) { call.respond(ScpiResponse::quoted(Configuration)); })},
        {"INITiate[:IMMediate]", withoutParameters([this](ScpiCall& call) { initiate(call); }), ReachesDevice},
        {"ABORt", withoutParameters([this](ScpiCall& call) {
             // The run is stopped and the Measuring bit lowered before the bus is touched, so
             // ABORt ends the run even when the port is refused.
             memory_.stop();
             showMeasuring();
             command(call, ModuleCommand::Stop);
         }),
         ReachesDevice},
        {"[SENSe:]TOTalize:CLEar[:IMMediate]",
         withoutParameters([this](ScpiCall& call) { command(call, ModuleCommand::Reset); }), ReachesDevice},
        {"ROUTe:PORT",
         [this](ScpiCall& call) {
             // An unknown word leaves chosen empty, so the route stays unchanged.
             if (const auto chosen = call.expect(1, 1) ? call.choice(0, PortNames) : std::nullopt)
                 routeTo(std::string(PortNames.begin()[*chosen]));
         }},
        {"ROUTe:PORT?", withoutParameters([this](ScpiCall& call) {
             // The register set's name rather than portName_ as written, so the answer is the same
             // whichever accepted spelling set it.
             call.respond(std::string(printerPortRegisters(portName_).name));
         })},
        {"ROUTe:PORT:STATus?",
         withoutParameters([this](ScpiCall& call) { call.respond(ScpiResponse::quoted(bus_.PortLine())); }),
         ReachesDevice},
        {"ROUTe:ADDRess",
         [this](ScpiCall& call) {
             // The range 0..255 keeps the narrowing cast lossless. The fallback is the setup's
             // address.
             if (const auto value = call.expect(1, 1) ? call.integer(0, {0, 255, double(setup_.address)}) : std::nullopt)
                 address_ = static_cast<std::uint8_t>(*value);
         }},
        {"ROUTe:ADDRess?", withoutParameters([this](ScpiCall& call) { call.respond(std::to_string(address_)); })},
        {"ROUTe:FIND?", withoutParameters([this](ScpiCall& call) { find(call); }), ReachesDevice},
        {"CALCulate:RATE:STATe",
         [this](ScpiCall& call) {
             // A missing or malformed parameter leaves on empty, and then nothing changes. Every
             // ON builds a fresh watch from the current port, address and interval, so ON while
             // already on starts over.
             const auto on = call.expect(1, 1) ? call.boolean(0) : std::nullopt;
             if (on && *on)
                 watch_ = std::make_unique<ServerWatch>(setup_.driver, portName_, address_, interval_, setup_.wall,
                                                        setup_.monotonic);
             // OFF keeps watch_, so RATE[:DATA]? still answers from the last watch.
             if (on)
                 watching_ = *on;
             showMeasuring();
         }},
        {"CALCulate:RATE:STATe?", withoutParameters([this](ScpiCall& call) { call.respond(watching_ ? "1" : "0"); })},
        {"CALCulate:RATE:INTerval",
         [this, intervals](ScpiCall& call) {
             // Units scale the value into seconds ("500 MS" gives 0.5), and the result is then
             // rounded to whole nanoseconds.
             if (const auto value = call.expect(1, 1) ? call.number(0, intervals, {{"S", 1}, {"MS", 1e-3}}) : std::nullopt)
                 interval_ = std::chrono::round<std::chrono::nanoseconds>(Seconds(*value));
         }},
        {"CALCulate:RATE:INTerval?", withoutParameters([this](ScpiCall& call) {
             call.respond(ScpiResponse::real(Seconds(interval_).count()));
         })},
        {"CALCulate:RATE[:DATA]?", withoutParameters([this](ScpiCall& call) { answerRate(call); })},
    };
    // The reading memory, which INITiate fills, and the form of its answers.
    const ScpiRange samples{1, double(MostSamples), 1};
    // R? and DATA:REMove? take between 1 and ReadingsPerAnswer readings; R? with no parameter
    // takes the most.
    const ScpiRange answerSize{1, double(ReadingsPerAnswer), double(ReadingsPerAnswer)};
    const ScpiCommand memoryCommands[] = {
        {"SAMPle:COUNt",
         [this, samples](ScpiCall& call) {
             // The count is kept for the next INITiate, which arms the memory with it.
             if (const auto value = call.expect(1, 1) ? call.integer(0, samples) : std::nullopt)
                 samples_ = *value;
         }},
        {"SAMPle:COUNt?", withoutParameters([this](ScpiCall& call) { call.respond(std::to_string(samples_)); })},
        {"SAMPle:TIMer",
         [this, intervals](ScpiCall& call) {
             if (const auto value = call.expect(1, 1) ? call.number(0, intervals, {{"S", 1}, {"MS", 1e-3}}) : std::nullopt)
                 sampleTimer_ = std::chrono::round<std::chrono::nanoseconds>(Seconds(*value));
         }},
        {"SAMPle:TIMer?", withoutParameters([this](ScpiCall& call) {
             call.respond(ScpiResponse::real(Seconds(sampleTimer_).count()));
         })},
        {"FETCh?", withoutParameters([this](ScpiCall& call) { fetch(call, false); })},
        {"FETCh:TIMe?", withoutParameters([this](ScpiCall& call) { fetch(call, true); })},
        {"DATA:POINts?", withoutParameters([this](ScpiCall& call) { call.respond(std::to_string(memory_.size())); })},
        {"R?",
         [this, answerSize](ScpiCall& call) {
             // If the parameter count is bad, or the parameter is out of range, `most` is empty
             // and nothing is answered; with no parameter, the most one answer may hold is used.
             const auto most = !call.expect(0, 1)   ? std::nullopt
                               : call.parameters() ? call.integer(0, answerSize)
                                                   : std::optional<long long>(ReadingsPerAnswer);
             // Clipped to what the memory holds, so R? on an empty memory answers an empty unit,
             // which still keeps its place in the response.
             const std::size_t count = most ? std::min(static_cast<std::size_t>(*most), memory_.size()) : 0;
             // The budget is checked before take(), so refused readings stay in the memory.
             if (most && affordReadings(call, count))
                 answerReadings(call, memory_.take(count), false);
         }},
        {"DATA:REMove?", [this, answerSize](ScpiCall& call) { remove(call, answerSize); }},
        {"FORMat[:DATA]", [this](ScpiCall& call) { format(call); }},
        {"FORMat[:DATA]?", withoutParameters([this](ScpiCall& call) { call.respond(real_ ? "REAL,64" : "ASC"); })},
        {"FORMat:BORDer",
         [this](ScpiCall& call) {
             if (const auto order = call.expect(1, 1) ? call.choice(0, {"NORMal", "SWAPped"}) : std::nullopt)
                 swapped_ = *order == 1;
         }},
        {"FORMat:BORDer?", withoutParameters([this](ScpiCall& call) { call.respond(swapped_ ? "SWAP" : "NORM"); })},
    };
    // All four tables go into one tree, and each session message is looked up in it.
    root_.define(scpiSystemCommands());
    root_.define(scpiStatusCommands());
    root_.define(commands);
    root_.define(memoryCommands);
}

void InstrumentClient::answerRate(ScpiCall& call) const
{
    const ClockRate rate = watch_ ? watch_->rate() : ClockRate{};
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    call.respond(ScpiResponse::real(rate.valid ? rate.ppm : unknown) + "," +
                 ScpiResponse::real(rate.valid ? rate.uncertaintyPpm : unknown) + "," + std::to_string(rate.readings) +
                 "," + ScpiResponse::real(rate.spanSeconds));
}

std::optional<std::chrono::nanoseconds> InstrumentClient::due() const
{
    // watch_ is dereferenced only while watching_, which is set true only after an ON has built a
    // watch; reset clears both together.
    const auto watch = watching_ ? std::optional(watch_->due()) : std::nullopt;
    std::optional<std::chrono::nanoseconds> soonest = gate_ ? std::optional(gate_->end) : std::nullopt;
    // Whichever is soonest of the watch's next read, the memory's next sample and the gate's end;
    // empty when none is pending.
    for (const auto& next : {watch, memory_.due()})
        if (next && (!soonest || *next < *soonest))
            soonest = next;
    return soonest;
}

// A reading that fits the message's budget; otherwise the failure is already reported.
std::optional<TimedReading> InstrumentClient::reading(ScpiCall& call)
{
    return spend(call, 1) ? heldReading(call.session()) : std::nullopt;
}

// Under a single hold it sends the optional command, reads, then sorts a missing module apart from
// a torn reading.
std::optional<TimedReading> InstrumentClient::heldReading(ScpiSession& session, std::optional<ModuleCommand> before)
{
    // Taken before the hold is tried, so a refusal can mark the port as held for as long as this
    // wait lasted.
    const auto asked = setup_.monotonic.sinceOrigin();
    // The hold object lives until return, so the command and the reading both happen within it.
    const PortHold hold(bus_, PortWait::Brief);
    if (!hold.got()) {
        refusedSince(asked);
        portBusy(session);
        return std::nullopt;
    }
    if (before)
        sendModuleCommand(*before, bus_, address_);
    ConsistentCount reader(bus_, address_);
    const TimedReading got = reader.readTimed(setup_.wall, setup_.monotonic);
    // The module did not answer; noAnswer decides whether the port or the module is to blame.
    if (got.count == ModuleRegisters::UnansweredCount) {
        noAnswer(session);
        return std::nullopt;
    }
    // The module answered, so the port trouble bits fall even if the reading then proves torn.
    showPortTrouble(PortTrouble::None);
    if (!got.consistent) {
        session.error(ScpiError::DataStale, "every reading at address " + std::to_string(address_) + " was torn");
        return std::nullopt;
    }
    return got;
}

// The memory is armed and given its first entry whether or not Start reached the module.
void InstrumentClient::initiate(ScpiCall& call)
{
    // a run whose Start could not be sent still takes its readings: each says what kept it from the module
    const auto start = setup_.monotonic.sinceOrigin();
    const auto first = spend(call, 1) ? heldReading(call.session(), ModuleCommand::Start) : std::nullopt;
    memory_.arm(samples_, sampleTimer_, start);
    // The first entry is taken now, so a refused reading still gets the time of the attempt.
    memory_.add(memoryReading(first, setup_.wall), setup_.monotonic.sinceOrigin());
    showMeasuring();
}

// Runs outside any message, so no budget is spent. A true result from add() means the memory
// overflowed, and the error goes into this client's own queue.
void InstrumentClient::sample()
{
    const auto got = heldReading(session_);
    if (memory_.add(memoryReading(got, setup_.wall), setup_.monotonic.sinceOrigin()))
        session_.error(ScpiError::QueueOverflow, "the reading memory holds " + std::to_string(ReadingMemory::Capacity) +
                                                     " readings: the oldest go");
}

// The watch, then the memory, then the gate. Only a closing gate yields text to send; otherwise
// the result is empty.
std::string InstrumentClient::runDue()
{
    const auto now = setup_.monotonic.sinceOrigin();
    if (watching_ && watch_->due() <= now)
        watch_->read();
    if (const auto due = memory_.due(); due && *due <= now) {
        sample();
        showMeasuring(); // the run's last reading ends it
    }
    // closeGate resets gate_, so a single call sends the parked response exactly once.
    return gate_ && gate_->end <= now ? closeGate() : std::string();
}

void InstrumentClient::openGate(ScpiCall& call, const ScpiRange& gates, bool frequency)
{
    // No parameter means the default gate; a bad one leaves `gate` empty, and nothing is answered.
    const auto gate = !call.expect(0, 1)   ? std::nullopt
                      : call.parameters() ? call.number(0, gates, {{"S", 1}, {"MS", 1e-3}})
                                          : std::optional(gates.fallback);
    if (!gate)
        return;
    // gate_ holds the answers of one message only, so while a gate is open any further gate fails.
    if (gate_) {
        call.fail(ScpiError::SettingsConflict, "one gate a message");
        return;
    }
    // The reading that opens the gate. If it fails, the unit answers 9.91E37 and no gate opens.
    const auto first = reading(call);
    if (!first) {
        call.respond(std::string(ScpiResponse::NotANumber));
        return;
    }
    const auto length = std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double>(*gate));
    // responded() is read before respond(), so it is the index of the placeholder pushed next.
    gate_ = Gate{*first, first->monotonic + length, frequency, call.session().responded()};
    call.respond({}); // the answer's place, which the gate's end fills
    showMeasuring();
}

std::string InstrumentClient::closeGate()
{
    // Moved out and reset before the last reading, so the Measuring bit falls and a later gate may
    // open.
    Gate gate = std::move(*gate_);
    gate_.reset();
    showMeasuring();
    const auto last = heldReading(session_);
    // A failed closing reading still fills the placeholder, with 9.91E37.
    gate.answers[gate.unit] = last ? gatedValue(gate, *last) : std::string(ScpiResponse::NotANumber);
    return ScpiSession::response(gate.answers);
}

std::string InstrumentClient::gatedValue(const Gate& gate, const TimedReading& last)
{
    using Seconds = std::chrono::duration<double>;
    // unsigned: a wrap of the count within the gate comes out right
    const std::uint32_t counts = last.count - gate.first.count;
    // Divided by the time actually between the two readings: 1000 counts over 1.02 s gives about
    // 980.39 per second.
    const double frequency = counts / Seconds(last.monotonic - gate.first.monotonic).count();
    // A timed total scales that rate to the gate's own length: a 1 s gate turns 980.39 into 980.
    if (gate.frequency)
        return ScpiResponse::real(frequency);
    // the server may take the last reading a little after the gate's end: the counts of the gate itself
    return std::to_string(std::llround(frequency * Seconds(gate.end - gate.first.monotonic).count()));
}

// Times or counts become doubles, which either go into one binary block or are printed
// comma-separated as ASCII.
void InstrumentClient::answerReadings(ScpiCall& call, const std::vector<ReadingMemory::Reading>& readings,
                                      bool times) const
{
    std::vector<double> values;
    values.reserve(readings.size());
    for (const auto& reading : readings)
        values.push_back(times ? utcValue(reading.utc)
                               : reading.count ? static_cast<double>(*reading.count) : ScpiResponse::NotANumberValue);
    // A single block holds the whole answer, whatever the number of readings.
    if (real_) {
        call.respond(ScpiResponse::realBlock(values, swapped_));
        return;
    }
    std::string answer;
    for (const double value : values) {
        if (!answer.empty())
            answer += ',';
        answer += times ? utcText(value) : countText(value);
    }
    call.respond(answer);
}

// Counts the readings put into the answers of the whole message, across all of its units.
bool InstrumentClient::affordReadings(ScpiCall& call, std::size_t count)
{
    if (answered_ + count > ReadingsPerAnswer) {
        call.fail(ScpiError::TooMuchData, "more than " + std::to_string(ReadingsPerAnswer) +
                                              " readings in the answers of one message");
        return false;
    }
    answered_ += count;
    return true;
}

// FETCh? copies the readings and leaves them in the memory, unlike R? and DATA:REMove?, which take
// them out.
void InstrumentClient::fetch(ScpiCall& call, bool times)
{
    const std::size_t held = memory_.size();
    if (held == 0)
        call.fail(ScpiError::DataStale, "no readings in memory");
    else if (held > ReadingsPerAnswer)
        call.fail(ScpiError::TooMuchData, std::to_string(held) + " readings, more than one answer's " +
                                              std::to_string(ReadingsPerAnswer) + ": R? or DATA:REMove? take them");
    else if (affordReadings(call, held)) {
        // A copy, so the memory keeps every reading it held.
        answerReadings(call, {memory_.readings().begin(), memory_.readings().end()}, times);
        return;
    }
    // in the form asked for, so that a script that reads blocks reads this one too
    if (real_)
        call.respond(ScpiResponse::realBlock(std::vector{ScpiResponse::NotANumberValue}, swapped_));
    else
        call.respond(std::string(ScpiResponse::NotANumber));
}

// Asking for more readings than are held fails, where R? would clip the count.
void InstrumentClient::remove(ScpiCall& call, const ScpiRange& counts)
{
    const auto count = call.expect(1, 1) ? call.integer(0, counts) : std::nullopt;
    if (count && static_cast<std::size_t>(*count) > memory_.size())
        call.fail(ScpiError::DataOutOfRange, "only " + std::to_string(memory_.size()) + " readings in memory");
    else if (count && affordReadings(call, static_cast<std::size_t>(*count)))
        answerReadings(call, memory_.take(static_cast<std::size_t>(*count)), false);
}

void InstrumentClient::format(ScpiCall& call)
{
    // One or two parameters: "REAL,64" or "ASC". Any other word leaves form empty, and nothing
    // changes.
    const auto form = call.expect(1, 2) ? call.choice(0, {"ASCii", "REAL"}) : std::nullopt;
    if (!form)
        return;
    if (call.parameters() == 2 && *form == 0) {
        call.fail(ScpiError::ParameterNotAllowed, "ASCii takes no length");
        return;
    }
    // REAL's length is 64 bits: doubles, which hold every count and every time exactly
    if (call.parameters() == 2 && !call.integer(1, {64, 64, 64}))
        return;
    // Only reached once every check has passed, so a failing FORMat keeps the old form.
    real_ = *form == 1;
}

// `fields` is the number of comma-separated values the answer carries, so a failed reading answers
// that many 9.91E37 values.
void InstrumentClient::answerReading(ScpiCall& call, std::size_t fields,
                                     const std::function<std::string(const TimedReading&)>& answer)
{
    if (const auto got = reading(call)) {
        call.respond(answer(*got));
        return;
    }
    std::string unknown(ScpiResponse::NotANumber);
    for (std::size_t i = 1; i < fields; ++i) {
        unknown += ',';
        unknown += ScpiResponse::NotANumber;
    }
    call.respond(unknown);
}

// The same budget and hold rules as a reading. Success is judged by the reading that follows the
// command.
void InstrumentClient::command(ScpiCall& call, ModuleCommand command)
{
    // one hold for the command and the reading that shows whether a module took it: a command into
    // the void is no success
    if (!spend(call, 1))
        return;
    const auto asked = setup_.monotonic.sinceOrigin();
    const PortHold hold(bus_, PortWait::Brief);
    if (!hold.got()) {
        refusedSince(asked);
        portBusy(call.session());
        return;
    }
    sendModuleCommand(command, bus_, address_);
    // If the reading goes unanswered, the command went to no module, and noAnswer reports it.
    if (readCount(bus_, address_) == ModuleRegisters::UnansweredCount)
        noAnswer(call.session());
    else
        showPortTrouble(PortTrouble::None);
}

// A search costs SearchCost of the message's budget, and it still answers 9.91E37 when it cannot
// run.
void InstrumentClient::find(ScpiCall& call)
{
    if (!spend(call, SearchCost)) {
        call.respond(std::string(ScpiResponse::NotANumber));
        return;
    }
    const auto asked = setup_.monotonic.sinceOrigin();
    const ModuleSearchResult result = findModuleAddresses(bus_);
    // An incomplete search counts as held, a complete one that reached no port as not reached.
    showPortTrouble(troubleOf(result.completed, result.reached));
    if (!result.completed)
        refusedSince(asked);
    if (!result.completed || !result.reached) {
        // Only an incomplete search refuses the rest of the message; an unreached port does not.
        refused_ = refused_ || !result.completed;
        call.fail(ScpiError::Hardware, std::string(result.completed ? "module not found, the port could not be reached: "
                                                                    : "the search did not complete, the port could not be had: ") +
                                           bus_.PortLine());
        call.respond(std::string(ScpiResponse::NotANumber));
        return;
    }
    // The number of modules found, followed by each base address, all separated by commas.
    std::string answer = std::to_string(result.found.size());
    for (const std::uint8_t base : result.found) {
        answer += ',';
        answer += std::to_string(base);
    }
    call.respond(answer);
}

// Setting refused_ makes every later unit of the message fail at once in spend().
void InstrumentClient::portBusy(ScpiSession& session)
{
    refused_ = true;
    showPortTrouble(PortTrouble::Held);
    session.error(ScpiError::Hardware, "the port could not be had: " + bus_.PortLine());
}

void InstrumentClient::noAnswer(ScpiSession& session)
{
    // a module missing is no fault of the port's
    const bool reached = bus_.PortReached();
    showPortTrouble(troubleOf(true, reached));
    if (reached)
        session.error(ScpiError::HardwareMissing, "no module answers at address " + std::to_string(address_) + " on " +
                                                  std::string(printerPortRegisters(portName_).name));
    else
        session.error(ScpiError::Hardware, bus_.PortLine());
}

// Held takes precedence: a port that could not be had is never reported as unreached.
InstrumentClient::PortTrouble InstrumentClient::troubleOf(bool had, bool reached)
{
    return !had ? PortTrouble::Held : !reached ? PortTrouble::NotReached : PortTrouble::None;
}

// Both bits are written every time, so at most one is up. A bit that rises also latches its event.
void InstrumentClient::showPortTrouble(PortTrouble trouble)
{
    session_.questionable().setCondition(PortHeldBit, trouble == PortTrouble::Held);
    session_.questionable().setCondition(PortNotReachedBit, trouble == PortTrouble::NotReached);
}

// The trouble bits describe the old port, so they fall only when the new name maps to other
// registers.
void InstrumentClient::routeTo(const std::string& port)
{
    if (printerPortRegisters(port).name != printerPortRegisters(portName_).name)
        showPortTrouble(PortTrouble::None);
    portName_ = port;
}

// Measuring is up while any of these three is running: a rate watch, a memory run or an open gate.
void InstrumentClient::showMeasuring()
{
    session_.operation().setCondition(ScpiOperation::Measuring, watching_ || memory_.filling() || gate_);
}

// Four comma-separated fields: maker, model, the port name and address separated by a space, and
// version.
std::string InstrumentClient::identity()
{
    return std::string(Maker) + ",QX-580," + std::string(printerPortRegisters(portName_).name) + " " + std::to_string(address_) +
           "," + setup_.version;
}

// Only the route, rate, memory and format settings return to the setup's values. An open gate and
// the status registers are left as they are.
void InstrumentClient::reset()
{
    routeTo(setup_.portName);
    address_ = setup_.address;
    watch_.reset();
    watching_ = false;
    interval_ = DefaultInterval;
    memory_.clear();
    samples_ = 1;
    sampleTimer_ = DefaultInterval;
    real_ = false;
    swapped_ = false;
    showMeasuring();
}

// A known refusal answers 2 without spending the budget or touching the bus.
std::optional<int> InstrumentClient::selfTest(ScpiCall& call)
{
    // a reading, and no command: 0 a module answers, 1 the port answers and no module does, 2 the port
    // cannot be had or reached
    if (refused_ || portHeld()) {
        showPortTrouble(PortTrouble::Held);
        return 2;
    }
    if (!spend(call, 1))
        return std::nullopt;
    const auto asked = setup_.monotonic.sinceOrigin();
    const PortHold hold(bus_, PortWait::Brief);
    // The assignment records the refusal for the rest of the message as well.
    if ((refused_ = !hold.got()))
        refusedSince(asked);
    const bool reached = !refused_ && bus_.PortReached();
    showPortTrouble(troubleOf(!refused_, reached));
    if (!reached)
        return 2;
    // The port was reached, so only the module's answer decides between 0 and 1.
    return readCount(bus_, address_) == ModuleRegisters::UnansweredCount ? 1 : 0;
}
