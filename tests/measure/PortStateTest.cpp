// The status line: the driver's line as it comes, and "no module answers" only while the poll reads all 0xFF.
#include <gtest/gtest.h>

#include <optional>

#include "measure/PortState.h"

TEST(PortState, NoModuleAnswersOnlyWhileEveryCountByteReadsFF)
{
    struct Case {
        std::optional<std::uint32_t> polled;
        bool forgotten;
        const char* driverLine;
        const char* shown;
    };
    const Case cases[] = {
        {std::nullopt, false, "LPT1: /dev/parport0", "LPT1: /dev/parport0"},
        {0xFFFFFFFFu, false, "LPT1: /dev/parport0", "LPT1: /dev/parport0; no module answers"},
        {0xFFFFFFFFu, false, "Simulated printer ports", "Simulated printer ports; no module answers"},
        {0xFFFFFFFFu, false, "", "no module answers"},
        {0xFFFFFFFFu, true, "LPT2: /dev/parport1", "LPT2: /dev/parport1"},
        {0xFFFFFFFEu, false, "LPT1: /dev/parport0", "LPT1: /dev/parport0"},
        {0x00FFFFFFu, false, "LPT1: /dev/parport0", "LPT1: /dev/parport0"},
        {0u, false, "", ""},
    };
    for (const Case& c : cases) {
        PortState state;
        state.polled(0xFFFFFFFFu); // what a previous port said must not linger
        state.polled(0);
        if (c.polled)
            state.polled(*c.polled);
        if (c.forgotten)
            state.forget();
        EXPECT_EQ(state.text(c.driverLine), c.shown) << c.driverLine << " after " << c.polled.value_or(0);
    }
}
