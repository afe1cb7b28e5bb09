// ModuleSearch: the one message of a search.
#include "measure/ModuleSearch.h"

namespace {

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

std::string withCause(std::string report, const std::string& portLine)
{
    return portLine.empty() ? report : report + ": " + portLine;
}

} // namespace

std::string searchReport(const ModuleSearchResult& result, const std::string& portName, const std::string& portLine)
{
    if (!result.completed)
        return withCause("QX-580: the search did not complete, the port could not be had", portLine);
    // every probe was made, but none of them reached a module
    if (!result.reached)
        return withCause("QX-580: module not found, the port could not be reached", portLine);
    std::string found;
    for (const std::uint8_t base : result.found)
        found += std::to_string(base) + " ";
    const std::string message = found.empty() ? "QX-580: module not found"
                                              : "QX-580: printer port: " + portName + ", address: " + found;
    return firstCharacters(message, ModuleSearch::MessageLimit);
}
