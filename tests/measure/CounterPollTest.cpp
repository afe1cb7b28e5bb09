// The poll tick on the simulated bus: four reads lowest first, the count and its texts, and the stopwatch.
#include <gmock/gmock.h>

#include "BusDecoder.h"
#include "SimFixture.h"
#include "measure/CounterPoll.h"
#include "measure/Stopwatch.h"
#include "port/PrinterPortBus.h"

using namespace std::chrono_literals;

namespace {

// The registers the record reads, in order.
std::vector<int> registersRead(const std::vector<PortAccess>& record, std::uint16_t data)
{
    // Decodes the accesses made at data register 0x378 into register operations, and fails the
    // test on any operation that is not a read.
    std::vector<int> registers;
    for (const RegisterOp& op : decodeBus(record, data)) {
        EXPECT_EQ(op.kind, RegisterOp::Kind::Read);
        registers.push_back(op.reg);
    }
    return registers;
}

// Wraps another wall clock and counts its now() calls, so a test can see whether the poll read the
// time at all.
struct CountingClock final : WallClock {
    explicit CountingClock(const WallClock& inner) : inner(inner) {}
    std::chrono::system_clock::time_point now() const override
    {
        ++reads;
        return inner.now();
    }
    const WallClock& inner;
    mutable int reads = 0;
};

class CounterPollTest : public SimFixture {
protected:
    std::string portName = "LPT1";
    PrinterPortBus bus{driver, portName};
    TStopwatch stopwatch;
};

} // namespace

TEST_F(CounterPollTest, ReadsTheFourRegistersOnceLowestFirst)
{
    bench().addModule(lpt1(), 132);
    // At 10 us per count this leaves the module count at 0x01020304, which is 16909060. That is
    // 169.09 s, shown rounded as 169.1.
    clock.advance(10us * 0x01020304LL);
    stopwatch.begin(clockSeconds(clock));
    const CounterReadout readout = pollCounter(bus, 132, stopwatch, clock);
    EXPECT_EQ(readout.countText, "16909060");
    EXPECT_EQ(readout.moduleTimeText, "169.1");
    EXPECT_EQ(readout.internalTimeText, "0.0");
    EXPECT_THAT(registersRead(lpt1().record(), 0x378), ::testing::ElementsAre(132, 133, 134, 135));
    // Four register reads of seven port accesses each.
    EXPECT_EQ(lpt1().record().size(), 28u);
}

// Register numbers are one byte, so from base 255 the next three are 0, 1 and 2. The byte at the
// base is the lowest byte of the count.
TEST_F(CounterPollTest, BaseAddress255WrapsAndItsByteIsLowest)
{
    bench().addModule(lpt1(), 255);
    clock.advance(10us * 0x0A0B0C0DLL);
    EXPECT_EQ(readCount(bus, 255), 0x0A0B0C0Du);
    EXPECT_THAT(registersRead(lpt1().record(), 0x378), ::testing::ElementsAre(255, 0, 1, 2));
    lpt1().clearRecord();
    readCount(bus, 254);
    EXPECT_THAT(registersRead(lpt1().record(), 0x378), ::testing::ElementsAre(254, 255, 0, 1));
}

TEST_F(CounterPollTest, ChangingThePortNameMovesTheNextPoll)
{
    bench().addModule(lpt1(), 4);
    bench().addModule(lpt2(), 4);
    readCount(bus, 4);
    // The bus holds a reference to portName, so the change reaches the very next read, and each
    // port sees one read of 28 accesses.
    portName = "LPT2";
    readCount(bus, 4);
    EXPECT_EQ(lpt1().record().size(), 28u);
    EXPECT_EQ(lpt2().record().size(), 28u);
}

TEST_F(CounterPollTest, NoModuleReadsUndrivenLines)
{
    // With no module the lines read back as all ones, and the four bytes give 0xFFFFFFFF.
    EXPECT_EQ(pollCounter(bus, 40, stopwatch, clock).countText, "4294967295");
}

TEST_F(CounterPollTest, ClockIsReadOnlyWhileTheStopwatchCounts)
{
    CountingClock counting(clock);
    stopwatch.begin(clockSeconds(clock));
    clock.advance(1500ms);
    EXPECT_EQ(pollCounter(bus, 0, stopwatch, counting).internalTimeText, "1.5");
    // The clock is read once while counting. After the stop, the held value is shown and the read
    // count stays at one.
    EXPECT_EQ(counting.reads, 1);
    stopwatch.stop(clockSeconds(clock));
    clock.advance(5s);
    EXPECT_EQ(pollCounter(bus, 0, stopwatch, counting).internalTimeText, "1.5");
    EXPECT_EQ(counting.reads, 1);
}
