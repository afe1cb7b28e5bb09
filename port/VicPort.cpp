// TVicPort: a thin layer over the driver library that only remembers whether its own open succeeded.
#include "port/VicPort.h"

#include "port/PortLib.h"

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

void TVicPort::BeginSequence(std::uint16_t portAddress)
{
    if (PortSequenceBegin)
        PortSequenceBegin(portAddress);
}

void TVicPort::EndSequence(std::uint16_t portAddress)
{
    if (PortSequenceEnd)
        PortSequenceEnd(portAddress);
}

bool TVicPort::PortReachedNow(std::uint16_t portAddress) { return !PortReached || PortReached(portAddress) != 0; }

std::string TVicPort::PortStatusText(std::uint16_t portAddress)
{
    if (!PortStatus)
        return {};
    char text[256];
    const std::int32_t length = PortStatus(portAddress, text, sizeof text);
    return length > 0 ? std::string(text) : std::string();
}
