// ScpiSystem: the error queue's queries, each answering from the asking client's own queue.
#include "scpi/ScpiSystem.h"

#include "scpi/ScpiCall.h"
#include "scpi/ScpiNode.h"
#include "scpi/ScpiSession.h"

ScpiNode& addScpiSystemNodes(ScpiNode& root)
{
    ScpiNode& system = root.add("SYSTem");
    ScpiNode& error = system.add("ERRor");
    error.add("NEXT", true).onQuery(
        withoutParameters([](ScpiCall& call) { call.respond(call.session().errors().next()); }));
    error.add("COUNt").onQuery(
        withoutParameters([](ScpiCall& call) { call.respond(std::to_string(call.session().errors().count())); }));
    error.add("ALL").onQuery(withoutParameters([](ScpiCall& call) { call.respond(call.session().errors().all()); }));
    system.add("VERSion").onQuery(withoutParameters([](ScpiCall& call) { call.respond(ScpiVersion); }));
    return system;
}
