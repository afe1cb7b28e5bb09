// ModuleSearch: 63 probes of two writes and four reads each, then one message.
#include "measure/ModuleSearch.h"

#include "measure/CounterPoll.h"
#include "port/ModuleRegisters.h"
#include "port/PortHold.h"
#include "port/PrinterPortBus.h"

namespace {
constexpr int CandidateStep = 4;
constexpr int CandidateEnd = 252; // a module above 248 would reach past register 255

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

// Cuts UTF-8 text after `limit` characters, never inside one, whatever the port name holds.
std::string firstCharacters(std::string text, std::size_t limit)
{
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < limit; ++characters) {
        ++end;
        while (end < text.size() && continuesCharacter(text[end]))
            ++end;
    }
    text.resize(end);
    return text;
}
} // namespace

bool answersAt(PrinterPortBus& bus, std::uint8_t base)
{
    bus.WriteRegister(ModuleRegisters::registerAddress(base, ModuleRegisters::StopOffset), ModuleRegisters::CommandValue);
    bus.WriteRegister(ModuleRegisters::registerAddress(base, ModuleRegisters::ResetOffset), ModuleRegisters::CommandValue);
    return readCount(bus, base) == 0;
}

ModuleSearchResult findModuleAddresses(PrinterPortBus& bus)
{
    // One claim for all the candidates: a print job then waits once, for the whole search, rather than
    // between every two candidates, and the search either runs whole or not at all.
    const PortHold hold(bus, PortWait::Patient);
    if (!hold.got())
        return {{}, false};
    std::vector<std::uint8_t> found;
    for (int candidate = 0; candidate < CandidateEnd; candidate += CandidateStep) {
        const auto base = static_cast<std::uint8_t>(candidate);
        if (answersAt(bus, base))
            found.push_back(base);
    }
    // asked after the probes: a driver opens a port's device at its first use
    return {found, true, !found.empty() || bus.PortReached()};
}

std::string searchModules(PrinterPortBus& bus, const std::string& portName)
{
    const ModuleSearchResult result = findModuleAddresses(bus);
    if (!result.completed || !result.reached) {
        const std::string line = bus.PortLine();
        return std::string("QX-580: the search did not complete, the port could not be ") +
               (result.completed ? "reached" : "had") + (line.empty() ? "" : ": " + line);
    }
    std::string found;
    for (const std::uint8_t base : result.found)
        found += std::to_string(base) + " ";
    std::string message = found.empty() ? "QX-580: module not found"
                                        : "QX-580: printer port: " + portName + ", address: " + found;
    return firstCharacters(message, ModuleSearch::MessageLimit);
}
