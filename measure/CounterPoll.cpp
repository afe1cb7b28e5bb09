// CounterPoll: the poll tick without widgets.
#include "measure/CounterPoll.h"

#include "measure/DisplayTexts.h"
#include "measure/Stopwatch.h"
#include "measure/WallClock.h"
#include "port/ModuleRegisters.h"
#include "port/PortHold.h"
#include "port/PrinterPortBus.h"

std::uint32_t readCount(PrinterPortBus& bus, std::uint8_t base)
{
    const PortHold hold(bus, PortWait::Brief);
    std::uint32_t count = 0;
    for (int offset = 0; offset < ModuleRegisters::CountBytes; ++offset) {
        const auto address = ModuleRegisters::registerAddress(base, static_cast<std::uint8_t>(offset));
        count |= static_cast<std::uint32_t>(bus.ReadRegister(address)) << (8 * offset);
    }
    return count;
}

CounterReadout pollCounter(PrinterPortBus& bus, std::uint8_t moduleAddress, TStopwatch& stopwatch,
                           const WallClock& clock)
{
    const std::uint32_t count = readCount(bus, moduleAddress);
    if (stopwatch.Counting)
        stopwatch.tick(clockSeconds(clock));
    return {count, countText(count), moduleTimeText(count), secondsText(stopwatch.InternalTime)};
}
