// ScpiSession: SCPI's tree rules for compound messages, and the common commands on the status registers.
#include "scpi/ScpiSession.h"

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
// names (nullptr for a common command) and says whether the message goes on; a header that names
// nothing ends it, after `each` saw it with nullptr.
template <class Each> bool ScpiSession::walk(const ScpiMessage& parsed, Each each) const
{
    const ScpiNode* path = &root_;
    for (const ScpiUnit& unit : parsed.units) {
        if (unit.header.common) {
            if (!each(unit, nullptr))
                return false;
            continue;
        }
        const auto found = (unit.header.rooted ? root_ : *path).find(unit.header.mnemonics, unit.header.query);
        if (!each(unit, found ? &*found : nullptr) || !found)
            return false;
        path = found->path;
    }
    return true;
}

std::string ScpiSession::execute(std::string_view message)
{
    const ScpiMessage parsed = parseScpiMessage(message);
    responses_.clear();
    const bool whole = walk(parsed, [this](const ScpiUnit& unit, const ScpiNode::Found* found) {
        if (unit.header.common ? !runCommon(unit) : !found) {
            error(ScpiError::UndefinedHeader, unit.header.text());
            return false;
        }
        if (found) {
            ScpiCall call(*this, unit);
            (*found->handler)(call);
        }
        return true;
    });
    if (parsed.error && whole)
        error(parsed.error->code, parsed.error->detail);
    if (responses_.empty())
        return {};
    // by the units, not by the text so far: an empty answer (no readings) keeps its place
    std::string response = responses_.front();
    for (std::size_t i = 1; i < responses_.size(); ++i)
        response += ";" + responses_[i];
    responses_.clear();
    return response + "\n";
}

bool ScpiSession::reachesDevice(std::string_view message) const
{
    bool reaches = false;
    walk(parseScpiMessage(message), [&reaches](const ScpiUnit& unit, const ScpiNode::Found* found) {
        // of the common commands, the self-test alone asks the device more than its name
        const bool selfTest =
            unit.header.common && unit.header.query && scpiMnemonicMatches("TST", unit.header.mnemonics.front());
        reaches = reaches || selfTest || (found && found->reachesDevice);
        return !reaches;
    });
    return reaches;
}

std::uint8_t ScpiSession::statusByte() const
{
    std::uint8_t status = 0;
    if (errors_.count())
        status |= ErrorAvailable;
    if (eventStatus_ & eventEnable_)
        status |= EventSummary;
    if (status & serviceEnable_ & ~ServiceRequest)
        status |= ServiceRequest;
    return status;
}

bool ScpiSession::runCommon(const ScpiUnit& unit)
{
    const std::string& name = unit.header.mnemonics.front();
    const auto is = [&](std::string_view common, bool query) {
        return unit.header.query == query && scpiMnemonicMatches(common, name);
    };
    ScpiCall call(*this, unit);
    const ScpiRange byte{0, 255, 0};
    if (is("CLS", false)) {
        if (call.expect(0, 0)) {
            errors_.clear();
            eventStatus_ = 0;
        }
    } else if (is("ESE", false)) {
        if (const auto value = call.expect(1, 1) ? call.integer(0, byte) : std::nullopt)
            eventEnable_ = static_cast<std::uint8_t>(*value);
    } else if (is("ESE", true)) {
        if (call.expect(0, 0))
            respond(std::to_string(eventEnable_));
    } else if (is("ESR", true)) {
        if (call.expect(0, 0)) {
            respond(std::to_string(eventStatus_));
            eventStatus_ = 0;
        }
    } else if (is("IDN", true)) {
        if (call.expect(0, 0))
            respond(device_.identity());
    } else if (is("OPC", false)) {
        // every operation here is complete when its command returns
        if (call.expect(0, 0))
            eventStatus_ |= OperationComplete;
    } else if (is("OPC", true)) {
        if (call.expect(0, 0))
            respond("1");
    } else if (is("RST", false)) {
        if (call.expect(0, 0))
            device_.reset();
    } else if (is("SRE", false)) {
        if (const auto value = call.expect(1, 1) ? call.integer(0, byte) : std::nullopt)
            serviceEnable_ = static_cast<std::uint8_t>(*value & ~ServiceRequest);
    } else if (is("SRE", true)) {
        if (call.expect(0, 0))
            respond(std::to_string(serviceEnable_));
    } else if (is("STB", true)) {
        if (call.expect(0, 0))
            respond(std::to_string(statusByte()));
    } else if (is("TST", true)) {
        if (call.expect(0, 0)) {
            const auto result = device_.selfTest(call);
            respond(result ? std::to_string(*result) : std::string(ScpiResponse::NotANumber));
        }
    } else if (is("WAI", false)) {
        call.expect(0, 0); // nothing is ever pending
    } else {
        return false;
    }
    return true;
}
