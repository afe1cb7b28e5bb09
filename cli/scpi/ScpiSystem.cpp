// ScpiSystem: the error queue's queries, each answering from the asking client's own queue.
#include "cli/scpi/ScpiSystem.h"

#include "cli/scpi/ScpiCall.h"
#include "cli/scpi/ScpiNode.h"
#include "cli/scpi/ScpiSession.h"

namespace {

// A query that takes no parameter and answers `answer(call)`.
template <typename Answer>
ScpiHandler plainQuery(Answer answer)
{
    return [answer](ScpiCall& call) {
        if (call.expect(0, 0))
            call.respond(answer(call));
    };
}

} // namespace

ScpiNode& addScpiSystemNodes(ScpiNode& root)
{
    ScpiNode& system = root.add("SYSTem");
    ScpiNode& error = system.add("ERRor");
    error.add("NEXT", true).onQuery(plainQuery([](ScpiCall& call) { return call.session().errors().next(); }));
    error.add("COUNt").onQuery(
        plainQuery([](ScpiCall& call) { return std::to_string(call.session().errors().count()); }));
    error.add("ALL").onQuery(plainQuery([](ScpiCall& call) { return call.session().errors().all(); }));
    system.add("VERSion").onQuery(plainQuery([](ScpiCall&) { return std::string(ScpiVersion); }));
    return system;
}
