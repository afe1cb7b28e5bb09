// ScpiStatus: each STATus node reads or sets one part of one of the session's two registers.
#include "scpi/ScpiStatus.h"

#include <string>

#include "scpi/ScpiCall.h"
#include "scpi/ScpiSession.h"
#include "scpi/ScpiStatusRegister.h"

namespace {

using Register = ScpiStatusRegister& (ScpiSession::*)();

ScpiHandler events(Register which)
{
    return withoutParameters(
        [which](ScpiCall& call) { call.respond(std::to_string((call.session().*which)().takeEvents())); });
}

ScpiHandler condition(Register which)
{
    return withoutParameters(
        [which](ScpiCall& call) { call.respond(std::to_string((call.session().*which)().condition())); });
}

// The whole 16 bits are taken, as scripts that enable everything send 65535; bit 15 is dropped.
ScpiHandler setEnable(Register which)
{
    return [which](ScpiCall& call) {
        if (const auto mask = call.expect(1, 1) ? call.integer(0, {0, 65535, 0}) : std::nullopt)
            (call.session().*which)().setEnable(static_cast<std::uint16_t>(*mask));
    };
}

ScpiHandler enable(Register which)
{
    return withoutParameters(
        [which](ScpiCall& call) { call.respond(std::to_string((call.session().*which)().enable())); });
}

} // namespace

std::span<const ScpiCommand> scpiStatusCommands()
{
    static const ScpiCommand commands[] = {
        {"STATus:OPERation[:EVENt]?", events(&ScpiSession::operation)},
        {"STATus:OPERation:CONDition?", condition(&ScpiSession::operation)},
        {"STATus:OPERation:ENABle", setEnable(&ScpiSession::operation)},
        {"STATus:OPERation:ENABle?", enable(&ScpiSession::operation)},
        {"STATus:QUEStionable[:EVENt]?", events(&ScpiSession::questionable)},
        {"STATus:QUEStionable:CONDition?", condition(&ScpiSession::questionable)},
        {"STATus:QUEStionable:ENABle", setEnable(&ScpiSession::questionable)},
        {"STATus:QUEStionable:ENABle?", enable(&ScpiSession::questionable)},
        // the events stay, as the standard has it: only what reaches the status byte is preset
        {"STATus:PRESet", withoutParameters([](ScpiCall& call) {
             call.session().operation().setEnable(0);
             call.session().questionable().setEnable(0);
         })},
    };
    return commands;
}
