// The module model is strict: only the exact sequences give a register's byte or take a command.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "SteppedClock.h"
#include "sim/SimBench.h"

namespace {

// These are the data and control registers used for the lpt1 accesses below, where the fixture's
// module is attached.
constexpr std::uint16_t Data = 0x378;
constexpr std::uint16_t Control = 0x37A;
// The module at Base answers registers Base to Base+3; Base+4 belongs to no module.
constexpr std::uint8_t Base = 132;

// One port access; `value` is unused for a read.
struct Step {
    bool isRead;
    std::uint16_t address;
    std::uint8_t value;
};

// The register number goes out on the data lines, the control steps must follow in exactly this
// order before the one data read, and the final 0x0C brings the port back to rest.
std::vector<Step> readSequence(std::uint8_t reg)
{
    return {{false, Data, reg},        {false, Control, 0x04}, {false, Control, 0x0C}, {false, Control, 0x2E},
            {false, Control, 0x2A},    {true, Data, 0},        {false, Control, 0x0C}};
}

// For a write, the value follows the register on the data lines, and 0x08 then 0x0C complete the
// cycle; only a value of 0 is taken as a command.
std::vector<Step> writeSequence(std::uint8_t reg, std::uint8_t value)
{
    return {{false, Data, reg}, {false, Control, 0x04}, {false, Control, 0x0C},
            {false, Data, value}, {false, Control, 0x08}, {false, Control, 0x0C}};
}

// The byte of the sequence's read, if it has one.
std::optional<std::uint8_t> run(VirtualPort& port, const std::vector<Step>& steps)
{
    // A sequence without a read gives nullopt; if it had several reads, the last one's byte would
    // be kept.
    std::optional<std::uint8_t> byte;
    for (const Step& step : steps) {
        if (step.isRead)
            byte = port.read(step.address);
        else
            port.write(step.address, step.value);
    }
    return byte;
}

std::vector<Step> without(std::vector<Step> steps, std::size_t index)
{
    // The vector is a copy, so the good sequence stays intact; index must lie within it, and for
    // swapped so must index+1.
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(index));
    return steps;
}

std::vector<Step> swapped(std::vector<Step> steps, std::size_t index)
{
    std::swap(steps[index], steps[index + 1]);
    return steps;
}

class ModuleModelTest : public ::testing::Test {
protected:
    ModuleModelTest()
    {
        // At 10 µs per count the module reaches 0x44332211, so its count bytes, lowest first, are
        // 0x11, 0x22, 0x33 and 0x44.
        clock.advance(std::chrono::microseconds(10) * 0x44332211LL); // every count byte differs
        // a previous access elsewhere on the bus leaves the port at rest with another address latched
        run(port, writeSequence(200, 0));
        run(port, readSequence(201));
    }

    SteppedClock clock;
    // bench uses clock, and port comes from bench, so these members must stay in this order.
    SimBench bench{clock};
    VirtualPort& port = bench.lpt1();
    Qx580Module module = port.attach(Base);
};

} // namespace

TEST_F(ModuleModelTest, CountsAHundredThousandASecondAndWraps)
{
    const std::uint32_t before = module.count();
    // One second at 100000 counts a second.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(module.count() - before, 100000u);
    // Worked: 0x44332211 + 100000 + (0x100000000 − 0x44332211 − 100000) = 0x100000000, which wraps
    // the 32-bit count to 0.
    clock.advance(std::chrono::microseconds(10) * (0x100000000LL - 0x44332211LL - 100000));
    EXPECT_EQ(module.count(), 0u);
}

TEST_F(ModuleModelTest, ExactReadSequenceGivesEachCountByte)
{
    // Register Base+0 holds the lowest count byte.
    EXPECT_EQ(run(port, readSequence(Base + 0)), 0x11);
    EXPECT_EQ(run(port, readSequence(Base + 1)), 0x22);
    EXPECT_EQ(run(port, readSequence(Base + 2)), 0x33);
    EXPECT_EQ(run(port, readSequence(Base + 3)), 0x44);
    EXPECT_EQ(run(port, readSequence(Base + 4)), 0xFF); // not the module's: nobody drives
    EXPECT_EQ(port.contentionFaults(), 0);
}

TEST_F(ModuleModelTest, ReadWithAStepMissingOrOutOfOrderDoesNotGiveTheByte)
{
    const auto good = readSequence(Base + 1);
    // The read itself (index 5) stays; the last step only hands the port back after the byte is taken.
    const std::vector<std::pair<const char*, std::vector<Step>>> broken = {
        {"no address", without(good, 0)},    {"no 0x04", without(good, 1)},
        {"no 0x0C", without(good, 2)},       {"no 0x2E", without(good, 3)},
        {"no 0x2A", without(good, 4)},       {"0x0C before 0x04", swapped(good, 1)},
        {"0x2E before 0x0C", swapped(good, 2)}, {"0x2A before 0x2E", swapped(good, 3)},
        {"read before 0x2A", swapped(good, 4)},
    };
    for (const auto& [name, steps] : broken) {
        const auto byte = run(port, steps);
        // Any byte but the right one, or no byte at all, passes; a broken sequence need not give
        // 0xFF.
        EXPECT_NE(byte, std::optional<std::uint8_t>(0x22)) << name;
        run(port, readSequence(201)); // back to a known rest
    }
}

TEST_F(ModuleModelTest, ExactWriteSequenceTakesTheCommands)
{
    // Base+0 stops the count, Base+1 restarts it without clearing, and Base+2 clears it and leaves
    // it running.
    run(port, writeSequence(Base + 0, 0));
    EXPECT_FALSE(module.running());
    const std::uint32_t held = module.count();
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(module.count(), held);
    run(port, writeSequence(Base + 1, 0));
    clock.advance(std::chrono::seconds(1));
    // The count holds through 3 s while stopped, then gains exactly 100000 in the second after the
    // restart.
    EXPECT_EQ(module.count(), held + 100000u);
    run(port, writeSequence(Base + 2, 0));
    EXPECT_EQ(module.count(), 0u);
    EXPECT_TRUE(module.running());
}

TEST_F(ModuleModelTest, WriteWithAStepMissingOrOutOfOrderIsNoCommand)
{
    const auto good = writeSequence(Base + 0, 0); // Stop
    const std::vector<std::pair<const char*, std::vector<Step>>> broken = {
        {"no address", without(good, 0)},       {"no 0x04", without(good, 1)},
        {"no 0x0C", without(good, 2)},          {"no value", without(good, 3)},
        {"no 0x08", without(good, 4)},          {"0x0C before 0x04", swapped(good, 1)},
        {"value before 0x0C", swapped(good, 2)}, {"0x08 before value", swapped(good, 3)},
    };
    for (const auto& [name, steps] : broken) {
        run(port, steps);
        // The module runs from the fixture on, so a module still running means the broken Stop was
        // not taken; the write to register 200 resets the lines between cases.
        EXPECT_TRUE(module.running()) << name;
        run(port, writeSequence(200, 0));
    }
}

TEST_F(ModuleModelTest, NonZeroValueIsNoCommand)
{
    run(port, writeSequence(Base + 0, 1));
    EXPECT_TRUE(module.running());
}

TEST_F(ModuleModelTest, PcDrivingWhileModuleDrivesIsNotedAsContention)
{
    auto steps = readSequence(Base);
    steps.insert(steps.begin() + 5, Step{false, Control, 0x0A}); // data lines back to output, strobes low
    run(port, steps);
    EXPECT_GT(port.contentionFaults(), 0);
}

TEST_F(ModuleModelTest, LineSequencesNoModuleCanTakeAreCountedAsRejected)
{
    const auto read = readSequence(Base + 1);
    const auto write = writeSequence(Base + 0, 0);
    const struct {
        const char* name;
        std::vector<Step> steps;
        int rejected;
    } cases[] = {
        {"whole read", read, 0},
        {"whole write", write, 0},
        {"read without an address step: old address, still a sound sequence", without(read, 0), 0},
        {"read selecting with the data lines already input", without(read, 2), 1},
        {"read strobing as it turns the cycle into a read", without(read, 3), 1},
        {"write selecting and strobing at once", without(write, 2), 1},
    };
    // Only sequences that break the line rules count as rejected; a read with no address step
    // reuses the latched address and is still sound.
    for (const auto& c : cases) {
        const int before = port.rejectedSequences();
        run(port, c.steps);
        EXPECT_EQ(port.rejectedSequences() - before, c.rejected) << c.name;
        run(port, readSequence(201));
    }
}

TEST(ModuleAddressWrap, ModuleAt254AnswersAtRegisters254To1)
{
    SteppedClock clock;
    SimBench bench{clock};
    VirtualPort& port = bench.lpt1();
    port.attach(254);
    // A count of 0x04030201 puts bytes 0x01 to 0x04 at registers 254, 255, 0 and 1, because the
    // module's four registers wrap past 255.
    clock.advance(std::chrono::microseconds(10) * 0x04030201LL);
    EXPECT_EQ(run(port, readSequence(254)), 0x01);
    EXPECT_EQ(run(port, readSequence(255)), 0x02);
    EXPECT_EQ(run(port, readSequence(0)), 0x03);
    EXPECT_EQ(run(port, readSequence(1)), 0x04);
    EXPECT_EQ(run(port, readSequence(2)), 0xFF);
}
