// A bench whose state lies elsewhere, as in memory that processes share: every view of it works the same
// modules, each with a record of its own; a power-cycle puts every module at 0 and keeps the wiring.
#include <gtest/gtest.h>

#include <cstddef>

#include "SteppedClock.h"
#include "port/qx580_bus.h"
#include "sim/SimBench.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t Data = QX580_LPT2_BASE;
constexpr std::uint16_t Control = QX580_LPT2_BASE + QX580_CONTROL_OFFSET;

// The Stop write of the module at `base`.
void stop(VirtualPort& port, std::uint8_t base)
{
    for (const auto& [address, value] :
         {std::pair{Data, base}, {Control, 0x04}, {Control, 0x0C}, {Data, 0}, {Control, 0x08}, {Control, 0x0C}})
        port.write(address, static_cast<std::uint8_t>(value));
}

TEST(SimBench, TwoViewsOfOneStateWorkTheSameModules)
{
    SteppedClock clock;
    SimBenchState state;
    SimBench::makeEmpty(state);
    SimBench one(state, clock), other(state, clock);
    one.addModule(one.lpt2(), 0);
    one.addModule(one.lpt2(), 4);
    clock.advance(1s);

    stop(other.lpt2(), 4);
    ASSERT_EQ(one.lpt2().modules().size(), 2u);
    EXPECT_TRUE(one.lpt2().modules()[0].running());
    EXPECT_FALSE(one.lpt2().modules()[1].running()) << "stopped through the other view";
    EXPECT_EQ(one.lpt2().modules()[1].count(), 100000u);
    EXPECT_TRUE(one.lpt2().record().empty()) << "each view keeps its own record";
    EXPECT_EQ(other.lpt2().record().size(), 6u);
}

TEST(SimBench, APowerCyclePutsEveryModuleAtZeroAndKeepsTheWiring)
{
    SteppedClock clock;
    SimBench bench(clock);
    bench.addModule(bench.lpt1(), 132);
    bench.addModule(bench.lpt2(), 0);
    bench.addModule(bench.lpt2(), 4);
    clock.advance(5s);
    stop(bench.lpt2(), 4);
    bench.lpt2().write(Control, 0x2E); // left in the middle of a read

    bench.powerCycle();
    EXPECT_EQ(bench.lpt2().lines().nSelectIn, true);
    EXPECT_EQ(bench.lpt2().lines().pcDrivesData, true);
    std::vector<std::uint32_t> counts;
    for (VirtualPort* port : {&bench.lpt1(), &bench.lpt2()})
        for (const Qx580Module& module : port->modules()) {
            EXPECT_TRUE(module.running());
            counts.push_back(module.count());
        }
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{0, 0, 0}));
    clock.advance(1s);
    EXPECT_EQ(bench.lpt2().modules()[1].count(), 100000u);
}

TEST(SimBench, ABusHoldsAModuleAtEveryFourthAddress)
{
    SteppedClock clock;
    SimBench bench(clock);
    for (int base = 0; base < 256; base += 4)
        bench.addModule(bench.lpt1(), static_cast<std::uint8_t>(base));
    EXPECT_EQ(bench.lpt1().modules().size(), 64u);
    EXPECT_THROW(bench.addModule(bench.lpt1(), 1), std::length_error);
}

} // namespace

// State that other processes may damage under this one: a byte other than 0 or 1 where a level or a
// module's state lies is never read as the level it cannot be. The port takes no access then and tells
// its owner at the access.
TEST(SimBench, APortOnADamagedStateTakesNoAccessAndTellsOfIt)
{
    constexpr std::size_t lines = offsetof(SimBenchState, lpt2) + offsetof(qx580_bus, lines);
    constexpr std::size_t module = offsetof(SimBenchState, lpt2) + offsetof(qx580_bus, modules);
    const struct {
        const char* name;
        std::size_t offset; // of the spoiled byte in the state
    } cases[] = {
        {"a line level", lines + offsetof(qx580_lines, ninit)},
        {"a module's drive", module + offsetof(qx580_module, driving)},
        {"a module's run", module + offsetof(qx580_module, running)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SteppedClock clock;
        SimBenchState state;
        SimBench::makeEmpty(state);
        SimBench bench(state, clock);
        bench.addModule(bench.lpt2(), 0);
        int told = 0;
        bench.lpt2().whenDamaged([&] { ++told; });
        EXPECT_EQ(qx580_bus_fault(&state.lpt2), QX580_BUS_SOUND);
        reinterpret_cast<unsigned char*>(&state)[c.offset] = 138;

        EXPECT_EQ(qx580_bus_fault(&state.lpt2), QX580_BUS_BAD_LEVEL);
        const unsigned long accesses = bench.lpt2().accesses();
        stop(bench.lpt2(), 0);
        EXPECT_EQ(bench.lpt2().read(Data), QX580_UNDRIVEN);
        EXPECT_EQ(told, 7) << "at each access";
        EXPECT_EQ(bench.lpt2().accesses(), accesses) << "none reached the bus";
        EXPECT_EQ(bench.lpt2().record().size(), 7u) << "the PC made them all the same";
        EXPECT_EQ(qx580_bus_fault(&state.lpt1), QX580_BUS_SOUND) << "the other port is its own";
    }
}
