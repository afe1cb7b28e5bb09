// Any bytes as one program message, split at line ends as the server splits them, run against a tree
// with every kind of parameter and the status registers: no crash, one line per answered message, a
// queue that stays bounded, no enable that holds bit 15.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scpi/ScpiCall.h"
#include "scpi/ScpiErrorQueue.h"
#include "scpi/ScpiNode.h"
#include "scpi/ScpiResponse.h"
#include "scpi/ScpiSession.h"
#include "scpi/ScpiStatus.h"
#include "scpi/ScpiStatusRegister.h"
#include "scpi/ScpiSystem.h"

namespace {

// Fixed answers keep the device out of what varies with the input.
class FuzzDevice : public ScpiDevice {
public:
    std::string identity() override { return "Fuzz,QX-580,0,0"; }
    void reset() override {}
    std::optional<int> selfTest(ScpiCall&) override { return 0; }
};

const ScpiNode& tree()
{
    // Built once and shared by every input, while each input gets a fresh session over it.
    static ScpiNode root = [] {
        const ScpiCommand commands[] = {
            {"ROUTe:ADDRess",
             [](ScpiCall& call) {
                 // Each handler reads its parameter only when expect accepts the parameter count.
                 if (call.expect(1, 1))
                     call.integer(0, {0, 255, 132});
             }},
            {"ROUTe:PORT",
             [](ScpiCall& call) {
                 if (call.expect(1, 1))
                     call.choice(0, {"LPT1", "LPT2"});
             }},
            {"[SENSe:]RATE[:INTerval]",
             [](ScpiCall& call) {
                 // One or two parameters are accepted, with unit suffixes S and MS scaling by 1
                 // and 1e-3. An answer is sent only for a value the call returned.
                 if (const auto value = call.expect(1, 2) ? call.number(0, {0.01, 100, 0.1}, {{"S", 1}, {"MS", 1e-3}})
                                                          : std::nullopt)
                     call.respond(ScpiResponse::real(*value));
             }},
            {"STATe",
             [](ScpiCall& call) {
                 // Drives the Measuring condition of the operation register, so that status
                 // commands meet a live condition.
                 if (const auto on = call.expect(1, 1) ? call.boolean(0) : std::nullopt)
                     call.session().operation().setCondition(ScpiOperation::Measuring, *on);
             }},
        };
        ScpiNode top;
        // The system and status command sets stand beside the four commands above.
        top.define(scpiSystemCommands());
        top.define(scpiStatusCommands());
        top.define(commands);
        return top;
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzDevice device;
    ScpiSession session(tree(), device);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    // The `<=` runs one last segment after the final '\n'. So "A\nB" runs "A" and "B", "A\n" runs
    // "A" and "", and an empty input runs "" once.
    while (start <= input.size()) {
        // With no '\n' left, find gives npos and min clamps it to the end.
        const std::size_t end = std::min(input.find('\n', start), input.size());
        const std::string response = session.execute(input.substr(start, end - start));
        // A non-empty answer must be exactly one line, its only '\n' at its end.
        if (!response.empty() && (response.back() != '\n' || response.find('\n') != response.size() - 1))
            std::abort();
        start = end + 1;
    }
    if (session.errors().count() > ScpiErrorQueue::Capacity)
        std::abort();
    // Neither enable register may keep a bit outside Used.
    if ((session.operation().enable() | session.questionable().enable()) & ~ScpiStatusRegister::Used)
        std::abort();
    // Draining the queue, every message must fit 255 characters.
    while (session.errors().count())
        if (session.errors().next().size() > 255)
            std::abort();
    return 0;
}
