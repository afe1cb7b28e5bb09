// TVicPort: a thin layer over the driver library that only remembers whether its own open succeeded.
#include "port/VicPort.h"

#include <algorithm>

#include "port/PortLib.h"
#include "port/SimBenchLib.h"

bool simulatedDriverLibrary() { return SimBenchPowerCycle != nullptr; }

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
    return !PortSequenceBegin || PortSequenceBegin(portAddress, patientFlagOf(wait)) != 0;
}

void TVicPort::EndSequence(std::uint16_t portAddress)
{
    if (PortSequenceEnd)
        PortSequenceEnd(portAddress);
}

namespace {

// A line of the library's, however long: asked once more with room for the whole of it.
template <class Query> std::string libraryText(Query query, std::uint16_t portAddress)
{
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

bool TVicPort::PortReachedNow(std::uint16_t portAddress) { return !PortReached || PortReached(portAddress) != 0; }

std::string TVicPort::PortStatusText(std::uint16_t portAddress)
{
    return PortStatus ? libraryText(PortStatus, portAddress) : std::string();
}

std::string TVicPort::SetupStepsText(std::uint16_t portAddress)
{
    return PortSetupSteps ? libraryText(PortSetupSteps, portAddress) : std::string();
}
