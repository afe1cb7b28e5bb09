// InstrumentClient: the QX-580's tree as a counter's and a totalizer card's: the count under READ?, MEASure
// and [SENSe:]TOTalize:DATA?, Start, Stop and Reset as INITiate, ABORt and [SENSe:]TOTalize:CLEar, the route
// to a module under ROUTe.
#include "serve/InstrumentClient.h"

#include <limits>

#include "scpi/ScpiCall.h"
#include "scpi/ScpiError.h"
#include "scpi/ScpiResponse.h"
#include "scpi/ScpiStatus.h"
#include "scpi/ScpiSystem.h"
#include "measure/ConsistentCount.h"
#include "measure/ModuleProtocol.h"
#include "measure/ModuleSearch.h"
#include "port/MonotonicClock.h"
#include "port/PortHold.h"
#include "port/PrinterPortRegisters.h"
#include "port/qx580_bus.h"

namespace {

constexpr const char* Maker = "The Timer QX-580 developers";
// CONFigure? as counters answer it: the function without its leading colon.
constexpr std::string_view Configuration = "TOT:CONT";
const std::initializer_list<std::string_view> PortNames{Lpt1Registers.name, Lpt2Registers.name};

// The module's seconds with a digit for each tick, and UTC seconds with milliseconds.
std::string moduleSeconds(std::uint32_t count)
{
    return ScpiResponse::decimal(static_cast<double>(count) / QX580_COUNTS_PER_SECOND, 5);
}

std::string utcSeconds(const TimedReading& reading)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(reading.utc.time_since_epoch()).count();
    return ScpiResponse::decimal(static_cast<double>(ms) / 1000.0, 3);
}

} // namespace

InstrumentClient::InstrumentClient(const InstrumentSetup& setup, std::shared_ptr<HeldPorts> held)
    : setup_(setup), held_(std::move(held)), portName_(setup.portName), address_(setup.address),
      bus_(setup.driver, portName_),
      session_(root_, *this)
{
    buildTree();
}

std::string InstrumentClient::message(std::string_view line)
{
    spent_ = 0;
    refused_ = false;
    return session_.execute(line);
}

bool InstrumentClient::spend(ScpiCall& call, int cost)
{
    if (spent_ + cost > ActionsPerMessage) {
        call.fail(ScpiError::TooMuchData, "more than one message's share of the bus: " +
                                              std::to_string(ActionsPerMessage) + " readings or one search");
        return false;
    }
    spent_ += cost;
    if (refused_ || portHeld()) {
        portBusy(call);
        return false;
    }
    return true;
}

bool InstrumentClient::portHeld() const
{
    return held_->held(std::string(printerPortRegisters(portName_).name), setup_.monotonic.sinceOrigin());
}

void InstrumentClient::refusedSince(std::chrono::nanoseconds asked)
{
    held_->refused(std::string(printerPortRegisters(portName_).name), asked, setup_.monotonic.sinceOrigin());
}

void InstrumentClient::buildTree()
{
    using Seconds = std::chrono::duration<double>;
    const ScpiRange intervals{Seconds(setup_.shortestInterval).count(), Seconds(setup_.longestInterval).count(),
                              Seconds(DefaultInterval).count()};
    const ScpiHandler count = withoutParameters([this](ScpiCall& call) {
        answerReading(call, 1, [](const TimedReading& got) { return std::to_string(got.count); });
    });
    const ScpiCommand commands[] = {
        {"READ?", count, ReachesDevice},
        {"READ:ALL?", withoutParameters([this](ScpiCall& call) {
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
        // The module has no other function to choose: it totalizes from Start to Stop, so the setup of a
        // counter's script is taken as it is written, and changes nothing.
        {"CONFigure:TOTalize:CONTinuous", withoutParameters([](ScpiCall&) {})},
        {"CONFigure?", withoutParameters([](ScpiCall& call) { call.respond(ScpiResponse::quoted(Configuration)); })},
        {"INITiate[:IMMediate]", withoutParameters([this](ScpiCall& call) { command(call, ModuleCommand::Start); }),
         ReachesDevice},
        {"ABORt", withoutParameters([this](ScpiCall& call) { command(call, ModuleCommand::Stop); }), ReachesDevice},
        {"[SENSe:]TOTalize:CLEar[:IMMediate]",
         withoutParameters([this](ScpiCall& call) { command(call, ModuleCommand::Reset); }), ReachesDevice},
        {"ROUTe:PORT",
         [this](ScpiCall& call) {
             if (const auto chosen = call.expect(1, 1) ? call.choice(0, PortNames) : std::nullopt)
                 routeTo(std::string(PortNames.begin()[*chosen]));
         }},
        {"ROUTe:PORT?", withoutParameters([this](ScpiCall& call) {
             call.respond(std::string(printerPortRegisters(portName_).name));
         })},
        {"ROUTe:PORT:STATus?",
         withoutParameters([this](ScpiCall& call) { call.respond(ScpiResponse::quoted(bus_.PortLine())); }),
         ReachesDevice},
        {"ROUTe:ADDRess",
         [this](ScpiCall& call) {
             if (const auto value = call.expect(1, 1) ? call.integer(0, {0, 255, double(setup_.address)}) : std::nullopt)
                 address_ = static_cast<std::uint8_t>(*value);
         }},
        {"ROUTe:ADDRess?", withoutParameters([this](ScpiCall& call) { call.respond(std::to_string(address_)); })},
        {"ROUTe:FIND?", withoutParameters([this](ScpiCall& call) { find(call); }), ReachesDevice},
        {"CALCulate:RATE:STATe",
         [this](ScpiCall& call) {
             const auto on = call.expect(1, 1) ? call.boolean(0) : std::nullopt;
             if (on && *on)
                 watch_ = std::make_unique<ServerWatch>(setup_.driver, portName_, address_, interval_, setup_.wall,
                                                        setup_.monotonic);
             if (on)
                 watching_ = *on;
             showMeasuring();
         }},
        {"CALCulate:RATE:STATe?", withoutParameters([this](ScpiCall& call) { call.respond(watching_ ? "1" : "0"); })},
        {"CALCulate:RATE:INTerval",
         [this, intervals](ScpiCall& call) {
             if (const auto value = call.expect(1, 1) ? call.number(0, intervals, {{"S", 1}, {"MS", 1e-3}}) : std::nullopt)
                 interval_ = std::chrono::round<std::chrono::nanoseconds>(Seconds(*value));
         }},
        {"CALCulate:RATE:INTerval?", withoutParameters([this](ScpiCall& call) {
             call.respond(ScpiResponse::real(Seconds(interval_).count()));
         })},
        {"CALCulate:RATE[:DATA]?", withoutParameters([this](ScpiCall& call) { answerRate(call); })},
    };
    root_.define(scpiSystemCommands());
    root_.define(scpiStatusCommands());
    root_.define(commands);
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
    return watching_ ? std::optional(watch_->due()) : std::nullopt;
}

std::optional<TimedReading> InstrumentClient::reading(ScpiCall& call)
{
    if (!spend(call, 1))
        return std::nullopt;
    const auto asked = setup_.monotonic.sinceOrigin();
    const PortHold hold(bus_, PortWait::Brief);
    if (!hold.got()) {
        refusedSince(asked);
        portBusy(call);
        return std::nullopt;
    }
    ConsistentCount reader(bus_, address_);
    const TimedReading got = reader.readTimed(setup_.wall, setup_.monotonic);
    if (got.count == ModuleRegisters::UnansweredCount) {
        noAnswer(call);
        return std::nullopt;
    }
    showPortTrouble(PortTrouble::None);
    if (!got.consistent) {
        call.fail(ScpiError::DataStale, "every reading at address " + std::to_string(address_) + " was torn");
        return std::nullopt;
    }
    return got;
}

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
        portBusy(call);
        return;
    }
    sendModuleCommand(command, bus_, address_);
    if (readCount(bus_, address_) == ModuleRegisters::UnansweredCount)
        noAnswer(call);
    else
        showPortTrouble(PortTrouble::None);
}

void InstrumentClient::find(ScpiCall& call)
{
    if (!spend(call, SearchCost)) {
        call.respond(std::string(ScpiResponse::NotANumber));
        return;
    }
    const auto asked = setup_.monotonic.sinceOrigin();
    const ModuleSearchResult result = findModuleAddresses(bus_);
    showPortTrouble(troubleOf(result.completed, result.reached));
    if (!result.completed)
        refusedSince(asked);
    if (!result.completed || !result.reached) {
        refused_ = refused_ || !result.completed;
        call.fail(ScpiError::Hardware, std::string(result.completed ? "module not found, the port could not be reached: "
                                                                    : "the search did not complete, the port could not be had: ") +
                                           bus_.PortLine());
        call.respond(std::string(ScpiResponse::NotANumber));
        return;
    }
    std::string answer = std::to_string(result.found.size());
    for (const std::uint8_t base : result.found) {
        answer += ',';
        answer += std::to_string(base);
    }
    call.respond(answer);
}

void InstrumentClient::portBusy(ScpiCall& call)
{
    refused_ = true;
    showPortTrouble(PortTrouble::Held);
    call.fail(ScpiError::Hardware, "the port could not be had: " + bus_.PortLine());
}

void InstrumentClient::noAnswer(ScpiCall& call)
{
    // a module missing is no fault of the port's
    const bool reached = bus_.PortReached();
    showPortTrouble(troubleOf(true, reached));
    if (reached)
        call.fail(ScpiError::HardwareMissing, "no module answers at address " + std::to_string(address_) + " on " +
                                                  std::string(printerPortRegisters(portName_).name));
    else
        call.fail(ScpiError::Hardware, bus_.PortLine());
}

InstrumentClient::PortTrouble InstrumentClient::troubleOf(bool had, bool reached)
{
    return !had ? PortTrouble::Held : !reached ? PortTrouble::NotReached : PortTrouble::None;
}

void InstrumentClient::showPortTrouble(PortTrouble trouble)
{
    session_.questionable().setCondition(PortHeldBit, trouble == PortTrouble::Held);
    session_.questionable().setCondition(PortNotReachedBit, trouble == PortTrouble::NotReached);
}

void InstrumentClient::routeTo(const std::string& port)
{
    if (printerPortRegisters(port).name != printerPortRegisters(portName_).name)
        showPortTrouble(PortTrouble::None);
    portName_ = port;
}

void InstrumentClient::showMeasuring() { session_.operation().setCondition(ScpiOperation::Measuring, watching_); }

std::string InstrumentClient::identity()
{
    return std::string(Maker) + ",QX-580," + std::string(printerPortRegisters(portName_).name) + " " + std::to_string(address_) +
           "," + setup_.version;
}

void InstrumentClient::reset()
{
    routeTo(setup_.portName);
    address_ = setup_.address;
    watch_.reset();
    watching_ = false;
    showMeasuring();
    interval_ = DefaultInterval;
}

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
    if ((refused_ = !hold.got()))
        refusedSince(asked);
    const bool reached = !refused_ && bus_.PortReached();
    showPortTrouble(troubleOf(!refused_, reached));
    if (!reached)
        return 2;
    return readCount(bus_, address_) == ModuleRegisters::UnansweredCount ? 1 : 0;
}
