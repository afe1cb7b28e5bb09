// SimFixture: a fresh simulated bench on a stepped clock behind the simulated driver library, opened.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "SteppedClock.h"
#include "driver/sim/SimDriver.h"
#include "port/VicPort.h"

// Each test builds a new bench on its own stepped clock, so port records and module state do not
// carry over from one test to the next.
class SimFixture : public ::testing::Test {
protected:
    SimFixture()
    {
        // The bench is replaced before OpenDriver, so the driver opens onto this test's bench
        // rather than the one before.
        SimDriver::replaceBench(std::make_unique<SimBench>(clock));
        driver.OpenDriver();
    }

    SimBench& bench() { return SimDriver::bench(); }
    VirtualPort& lpt1() { return bench().lpt1(); }
    VirtualPort& lpt2() { return bench().lpt2(); }

    SteppedClock clock;
    TVicPort driver;
};

// These helpers build the expected entries that a test compares with a port's record, and PrintTo
// shows any mismatch in hex.
inline PortAccess written(std::uint16_t address, std::uint8_t value)
{
    return {address, value, PortAccess::Kind::Write};
}
inline PortAccess read(std::uint16_t address, std::uint8_t value) { return {address, value, PortAccess::Kind::Read}; }

inline void PrintTo(const PortAccess& access, std::ostream* os)
{
    *os << (access.kind == PortAccess::Kind::Read ? "read " : "write ") << std::hex << "0x" << access.address
        << " 0x" << int(access.value);
}
