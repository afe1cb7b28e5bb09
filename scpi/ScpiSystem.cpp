// ScpiSystem: the error queue's queries, each answering from the asking client's own queue.
#include "scpi/ScpiSystem.h"

#include <string>

#include "scpi/ScpiCall.h"
#include "scpi/ScpiSession.h"

// Returns a table built on the first call and kept for the program's life. Every handler answers
// from the session of the call it is given, so one table serves all clients.
std::span<const ScpiCommand> scpiSystemCommands()
{
    // Static storage is what keeps the returned span valid after the function returns.
    static const ScpiCommand commands[] = {
        {"SYSTem:ERRor[:NEXT]?", withoutParameters([](ScpiCall& call) { call.respond(call.session().errors().next()); })},
        {"SYSTem:ERRor:COUNt?",
         withoutParameters([](ScpiCall& call) { call.respond(std::to_string(call.session().errors().count())); })},
        {"SYSTem:ERRor:ALL?", withoutParameters([](ScpiCall& call) { call.respond(call.session().errors().all()); })},
        {"SYSTem:VERSion?", withoutParameters([](ScpiCall& call) { call.respond(ScpiVersion); })},
    };
    return commands;
}
