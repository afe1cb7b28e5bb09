// The module search on simulated buses: what it finds, what it says, and what it does to the bus.
#include <gmock/gmock.h>

#include "BusDecoder.h"
#include "SimFixture.h"
#include "measure/CounterPoll.h"
#include "measure/ModuleSearch.h"
#include "measure/Stopwatch.h"
#include "port/PrinterPortBus.h"

using namespace std::chrono_literals;

namespace {

// The bus holds a reference to portName, so search() can point it at another port before each
// search.
class ModuleSearchTest : public SimFixture {
protected:
    ModuleSearchTest() { clock.advance(90s); } // modules have counted for a while before the search

    std::string search(const std::string& name)
    {
        portName = name;
        return searchModules(bus, portName);
    }

    std::string portName;
    PrinterPortBus bus{driver, portName};
};

} // namespace

TEST_F(ModuleSearchTest, FindsTheModulesOnTheChosenPort)
{
    bench().addModule(lpt1(), 132);
    bench().addModule(lpt2(), 0);
    bench().addModule(lpt2(), 4);
    const std::string lpt1Message = search("LPT1");
    EXPECT_EQ(lpt1Message, "QX-580: printer port: LPT1, address: 132 ");
    // The prefix "QX-580: printer port: " is 22 characters, "LPT1, address: " adds 15 and "132 "
    // adds 4, making 41. Each address is followed by a space.
    EXPECT_EQ(lpt1Message.size(), 41u);
    const std::string lpt2Message = search("LPT2");
    EXPECT_EQ(lpt2Message, "QX-580: printer port: LPT2, address: 0 4 ");
    EXPECT_EQ(lpt2Message.size(), 41u);
}

TEST_F(ModuleSearchTest, NoModuleIsReported)
{
    EXPECT_EQ(search("LPT1"), "QX-580: module not found");
}

// A port that the driver does not reach answers nothing, whether or not a module is there: the report
// says so, with the driver's line, rather than that no module was found.
TEST_F(ModuleSearchTest, APortNotReachedIsReportedAsSuchNotAsNoModule)
{
    bench().addModule(lpt1(), 132);
    driver.CloseDriver();
    const std::string notReached = "QX-580: module not found, the port could not be reached";
    // With the driver closed, the driver's own line is appended to the report. A bus made without
    // a driver has no line to add.
    EXPECT_EQ(search("LPT1"), notReached + ": Simulated printer ports") << "the driver's line";
    PrinterPortBus withoutDriver{portName};
    EXPECT_EQ(searchModules(withoutDriver, portName), notReached);
}

TEST_F(ModuleSearchTest, OtherPortNamesProbeTheFirstPortAndAreNamedAsTheyAre)
{
    bench().addModule(lpt1(), 8);
    // Names other than LPT2 probe LPT1, as the empty lpt2 record shows, and the name is reported
    // as given, lower case included.
    EXPECT_EQ(search(""), "QX-580: printer port: , address: 8 ");
    EXPECT_EQ(search("lpt2"), "QX-580: printer port: lpt2, address: 8 ");
    const std::string longName(3000, 'P');
    const std::string message = search(longName);
    // The 3000-character name is cut along with the message at 100 characters: 22 for the prefix
    // and 78 for the name, so no address part remains.
    EXPECT_EQ(message, "QX-580: printer port: " + std::string(100 - 22, 'P'));
    EXPECT_TRUE(lpt2().record().empty());
}

TEST_F(ModuleSearchTest, LongMessageIsCutAfterAHundredCharactersNeverInsideOne)
{
    bench().addModule(lpt1(), 0);
    std::string accented;
    for (int i = 0; i < 90; ++i)
        accented += "\u00e9"; // two bytes each
    std::string expected = "QX-580: printer port: ";
    for (int i = 0; i < 78; ++i)
        expected += "\u00e9";
    EXPECT_EQ(search(accented), expected);
}

TEST_F(ModuleSearchTest, ModulesAt252AndAboveAreNeverFound)
{
    // The search reads registers 0 to 251 only, so modules based here go unseen.
    for (int base : {252, 253, 254, 255})
        bench().addModule(lpt1(), static_cast<std::uint8_t>(base));
    EXPECT_EQ(search("LPT1"), "QX-580: module not found");
}

TEST_F(ModuleSearchTest, EveryCandidateAnsweringCutsTheMessageAtAHundred)
{
    for (int base = 0; base < 252; base += 4)
        bench().addModule(lpt1(), static_cast<std::uint8_t>(base));
    const std::string message = search("LPT1");
    // There are 37 characters up to the first address. Then "0 4 8 " adds 6, and the nineteen
    // addresses from 12 to 84 at three characters each add 57, exactly 100.
    EXPECT_EQ(message.size(), 100u);
    EXPECT_EQ(message, "QX-580: printer port: LPT1, address: 0 4 8 12 16 20 24 28 32 36 40 44 48 52 56 60 64 68 "
                       "72 76 80 84 ");
}

TEST_F(ModuleSearchTest, WritesEveryEvenRegisterOnceAndReadsEachOfTheFirst252Once)
{
    search("LPT1");
    // 126 writes to the even registers at 6 accesses each give 756, and 252 reads at 7 each give
    // 1764, making 2520.
    ASSERT_EQ(lpt1().record().size(), 2520u);
    std::vector<int> written;
    // With 256 slots, a read of any register from 252 to 255 would show up as a nonzero count.
    std::vector<int> readCount(256, 0);
    for (const RegisterOp& op : decodeBus(lpt1().record(), 0x378)) {
        ASSERT_NE(op.kind, RegisterOp::Kind::Malformed);
        if (op.kind == RegisterOp::Kind::Write) {
            EXPECT_EQ(op.value, 0);
            written.push_back(op.reg);
        } else {
            ++readCount[static_cast<std::size_t>(op.reg)];
        }
    }
    std::vector<int> evens;
    for (int reg = 0; reg <= 250; reg += 2)
        evens.push_back(reg);
    EXPECT_EQ(written, evens);
    for (int reg = 0; reg < 256; ++reg)
        EXPECT_EQ(readCount[static_cast<std::size_t>(reg)], reg < 252 ? 1 : 0) << reg;
}

TEST_F(ModuleSearchTest, ModuleOnDisplayReadsZeroAfterwardsWhileTheStopwatchCountsOn)
{
    bench().addModule(lpt1(), 132);
    TStopwatch stopwatch;
    stopwatch.begin(clockSeconds(clock));
    clock.advance(5s);
    EXPECT_EQ(pollCounter(bus, 132, stopwatch, clock).countText, "500000"); // 5 s since power-on
    // The writes of 0 reach the module's base and then base+2, its Stop and Reset registers in
    // that order, so its count stays at 0 afterwards.
    search("LPT1");
    const TStopwatch before = stopwatch;
    clock.advance(3s);
    const CounterReadout readout = pollCounter(bus, 132, stopwatch, clock);
    EXPECT_EQ(readout.countText, "0");
    EXPECT_EQ(readout.moduleTimeText, "0.0");
    // The search leaves the stopwatch alone: 5 s before it plus 3 s after it give 8.0.
    EXPECT_EQ(readout.internalTimeText, "8.0");
    EXPECT_EQ(before.StartTime, stopwatch.StartTime);
    EXPECT_TRUE(stopwatch.Counting);
}
