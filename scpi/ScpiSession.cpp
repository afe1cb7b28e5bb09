// ScpiSession: SCPI's tree rules for compound messages, and the common commands on the status registers.
#include "scpi/ScpiSession.h"

#include <utility>

#include "scpi/ScpiCall.h"
#include "scpi/ScpiError.h"
#include "scpi/ScpiMessage.h"
#include "scpi/ScpiNode.h"
#include "scpi/ScpiResponse.h"

void ScpiSession::error(int code, std::string_view detail)
{
    errors_.push(code, detail);
    if (code <= -100 && code > -200)
        eventStatus_ |= CommandError;
    else if (code <= -200 && code > -300)
        eventStatus_ |= ExecutionError;
    else if (code <= -300 && code > -400)
        eventStatus_ |= DeviceError;
    else if (code <= -400 && code > -500)
        eventStatus_ |= QueryError;
}

// Every message starts at the root; each header after a ";" starts where the one before it ended, unless
// it begins with ":"; common commands leave the path alone. `each` takes each unit with what its header
// names (nullptr for nothing) and says whether the message goes on; a header that names nothing ends it,
// after `each` saw it.
template <class Each> bool ScpiSession::walk(const ScpiMessage& parsed, Each each) const
{
    const ScpiNode* path = &root_;
    for (const ScpiUnit& unit : parsed.units) {
        const auto found = unit.header.common
                               ? common(unit.header)
                               : (unit.header.rooted ? root_ : *path).find(unit.header.mnemonics, unit.header.query);
        if (!each(unit, found ? &*found : nullptr) || !found)
            return false;
        if (!unit.header.common)
            path = found->path;
    }
    return true;
}

std::vector<std::string> ScpiSession::run(std::string_view message)
{
    const ScpiMessage parsed = parseScpiMessage(message);
    responses_.clear();
    const bool whole = walk(parsed, [this](const ScpiUnit& unit, const ScpiNode::Found* found) {
        if (!found) {
            error(ScpiError::UndefinedHeader, unit.header.text());
            return false;
        }
        ScpiCall call(*this, unit);
        (*found->handler)(call);
        return true;
    });
    if (parsed.error && whole)
        error(parsed.error->code, parsed.error->detail);
    return std::exchange(responses_, {});
}

std::string ScpiSession::response(const std::vector<std::string>& units)
{
    if (units.empty())
        return {};
    // by the units, not by the text so far: an empty answer (no readings) keeps its place
    std::string response = units.front();
    for (std::size_t i = 1; i < units.size(); ++i)
        response += ";" + units[i];
    return response + "\n";
}

bool ScpiSession::reachesDevice(std::string_view message) const
{
    bool reaches = false;
    walk(parseScpiMessage(message), [&reaches](const ScpiUnit&, const ScpiNode::Found* found) {
        reaches = found && found->reachesDevice;
        return !reaches;
    });
    return reaches;
}

// MAV: in a server of lines, the answers of earlier messages have gone to the client ahead of this one,
// so what is pending is what this message's earlier queries queued.
std::uint8_t ScpiSession::statusByte() const
{
    std::uint8_t status = 0;
    if (errors_.count())
        status |= ErrorAvailable;
    if (questionable_.summary())
        status |= QuestionableSummary;
    if (!responses_.empty())
        status |= MessageAvailable;
    if (eventStatus_ & eventEnable_)
        status |= EventSummary;
    if (operation_.summary())
        status |= OperationSummary;
    if (status & serviceEnable_ & ~ServiceRequest)
        status |= ServiceRequest;
    return status;
}

std::optional<ScpiNode::Found> ScpiSession::common(const ScpiHeader& header)
{
    for (const ScpiCommand& row : commonCommands()) {
        std::string_view name = row.header.substr(1);
        const bool query = name.ends_with('?');
        if (query)
            name.remove_suffix(1);
        if (query == header.query && scpiMnemonicMatches(name, header.mnemonics.front()))
            return ScpiNode::Found{&row.handler, nullptr, row.reachesDevice};
    }
    return std::nullopt;
}

ScpiHandler ScpiSession::setsByte(std::uint8_t ScpiSession::*field, std::uint8_t unused)
{
    return [field, unused](ScpiCall& call) {
        if (const auto value = call.expect(1, 1) ? call.integer(0, {0, 255, 0}) : std::nullopt)
            call.session().*field = static_cast<std::uint8_t>(*value & ~unused);
    };
}

ScpiHandler ScpiSession::answersByte(std::uint8_t ScpiSession::*field)
{
    return withoutParameters([field](ScpiCall& call) { call.respond(std::to_string(call.session().*field)); });
}

std::span<const ScpiCommand> ScpiSession::commonCommands()
{
    static const ScpiCommand commands[] = {
        {"*CLS", withoutParameters([](ScpiCall& call) {
             ScpiSession& session = call.session();
             session.errors_.clear();
             session.eventStatus_ = 0;
             session.operation_.clearEvents();
             session.questionable_.clearEvents();
         })},
        {"*ESE", setsByte(&ScpiSession::eventEnable_, 0)},
        {"*ESE?", answersByte(&ScpiSession::eventEnable_)},
        {"*ESR?", withoutParameters([](ScpiCall& call) {
             call.respond(std::to_string(std::exchange(call.session().eventStatus_, std::uint8_t{0})));
         })},
        {"*IDN?", withoutParameters([](ScpiCall& call) { call.respond(call.session().device_.identity()); })},
        // every operation here is complete when its command returns, and the messages of a client run
        // in order, so there is never anything to wait for
        {"*OPC", withoutParameters([](ScpiCall& call) { call.session().eventStatus_ |= OperationComplete; })},
        {"*OPC?", withoutParameters([](ScpiCall& call) { call.respond("1"); })},
        {"*WAI", withoutParameters([](ScpiCall&) {})},
        {"*OPT?", withoutParameters([](ScpiCall& call) { call.respond("0"); })},
        {"*RST", withoutParameters([](ScpiCall& call) { call.session().device_.reset(); })},
        {"*SRE", setsByte(&ScpiSession::serviceEnable_, ServiceRequest)},
        {"*SRE?", answersByte(&ScpiSession::serviceEnable_)},
        {"*STB?", withoutParameters([](ScpiCall& call) { call.respond(std::to_string(call.session().statusByte())); })},
        // nothing waits for a trigger: a reading is taken when it is asked for; the header is known, so
        // that a script learns why its trigger did nothing
        {"*TRG", withoutParameters([](ScpiCall& call) {
             call.fail(ScpiError::TriggerIgnored, "nothing waits for a trigger");
         })},
        // of the common commands, the self-test alone asks the device more than its name
        {"*TST?", withoutParameters([](ScpiCall& call) {
             const auto result = call.session().device_.selfTest(call);
             call.respond(result ? std::to_string(*result) : std::string(ScpiResponse::NotANumber));
         }),
         ReachesDevice},
    };
    return commands;
}
