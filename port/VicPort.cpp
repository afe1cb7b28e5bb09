// TVicPort: a thin layer over the driver library that only remembers whether its own open succeeded.
#include "port/VicPort.h"

#include <algorithm>

#include "port/PortLib.h"

namespace {
const PortLibTable& library() { return *PortLibrary(); }

// A line of the library's, however long: asked once more with room for the whole of it. Empty where the
// library has no such query.
std::string libraryText(decltype(PortLibTable::status) query, std::uint16_t portAddress)
{
    if (!query)
        return {};
    char text[256];
    const std::int32_t length = query(portAddress, text, sizeof text);
    if (length <= 0)
        return {};
    if (static_cast<std::size_t>(length) < sizeof text)
        return std::string(text, static_cast<std::size_t>(length));
    std::string whole(static_cast<std::size_t>(length) + 1, '\0');
    const std::int32_t again = query(portAddress, whole.data(), static_cast<std::int32_t>(whole.size()));
    whole.resize(static_cast<std::size_t>(std::clamp(again, 0, length)));
    return whole;
}

} // namespace

bool simulatedDriverLibrary() { return library().simulated; }

TVicPort::~TVicPort() { CloseTVicPort(); }

bool TVicPort::OpenDriver()
{
    if (!Opened)
        Opened = OpenTVicPort() != 0;
    return Opened;
}

void TVicPort::CloseDriver()
{
    if (!Opened)
        return;
    CloseTVicPort();
    Opened = false;
}

std::uint8_t TVicPort::ReadByte(std::uint16_t portAddress)
{
    return static_cast<std::uint8_t>(ReadPort(portAddress) & 0xFFu);
}

void TVicPort::WriteByte(std::uint16_t portAddress, std::uint8_t value) { WritePort(portAddress, value); }

bool TVicPort::BeginSequence(std::uint16_t portAddress, PortWait wait)
{
    const auto begin = library().sequenceBegin;
    return !begin || begin(portAddress, patientFlagOf(wait)) != 0;
}

void TVicPort::EndSequence(std::uint16_t portAddress)
{
    if (const auto end = library().sequenceEnd)
        end(portAddress);
}

bool TVicPort::PortReachedNow(std::uint16_t portAddress)
{
    const auto reached = library().reached;
    return !reached || reached(portAddress) != 0;
}

std::string TVicPort::PortStatusText(std::uint16_t portAddress)
{
    return libraryText(library().status, portAddress);
}

std::string TVicPort::SetupStepsText(std::uint16_t portAddress)
{
    return libraryText(library().setupSteps, portAddress);
}
