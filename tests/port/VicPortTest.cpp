// The driver object's open state and the library calls it makes, on a recording fake of the library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "PortLibTableText.h"
#include "RecordingDriver.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class VicPortTest : public ::testing::Test {
protected:
    // RecordingDriver keeps its calls and results in static state shared by every object, so each
    // test starts from an empty record.
    void SetUp() override { RecordingDriver::reset(); }
    std::vector<std::string>& calls() { return RecordingDriver::calls(); }
};

TEST_F(VicPortTest, ConstructionCallsNothingAndStartsClosed)
{
    auto driver = std::make_unique<TVicPort>();
    EXPECT_FALSE(driver->Opened);
    EXPECT_THAT(calls(), IsEmpty());
}

TEST_F(VicPortTest, SecondOpenAfterSuccessReturnsTrueWithoutCall)
{
    TVicPort driver;
    // With the library's open returning 7 the first OpenDriver succeeds; the second returns true
    // from Opened alone, so only one "Open" is recorded.
    RecordingDriver::setOpenResult(7);
    EXPECT_TRUE(driver.OpenDriver());
    EXPECT_TRUE(driver.OpenDriver());
    EXPECT_THAT(calls(), ElementsAre("Open"));
}

TEST_F(VicPortTest, OpenAfterFailedOpenCallsLibraryAgain)
{
    TVicPort driver;
    // A failed open leaves Opened false, and that is what makes the next OpenDriver call the
    // library again.
    RecordingDriver::setOpenResult(0);
    EXPECT_FALSE(driver.OpenDriver());
    EXPECT_FALSE(driver.Opened);
    RecordingDriver::setOpenResult(1);
    EXPECT_TRUE(driver.OpenDriver());
    EXPECT_THAT(calls(), ElementsAre("Open", "Open"));
}

TEST_F(VicPortTest, CloseReachesLibraryOnlyWhileOpen)
{
    TVicPort driver;
    // CloseDriver while closed makes no call; after one close the second is skipped too.
    driver.CloseDriver();
    EXPECT_THAT(calls(), IsEmpty());
    driver.OpenDriver();
    driver.CloseDriver();
    driver.CloseDriver();
    EXPECT_FALSE(driver.Opened);
    EXPECT_THAT(calls(), ElementsAre("Open", "Close"));
}

TEST_F(VicPortTest, DestroyingNeverOpenedObjectClosesOnce)
{
    { TVicPort driver; }
    // The destructor makes exactly one library Close in each case shown here, whether the object
    // was never opened, opened and closed, or failed to open.
    EXPECT_THAT(calls(), ElementsAre("Close"));
}

TEST_F(VicPortTest, DestroyingAfterOpenAndCloseClosesASecondTime)
{
    {
        TVicPort driver;
        driver.OpenDriver();
        driver.CloseDriver();
    }
    EXPECT_THAT(calls(), ElementsAre("Open", "Close", "Close"));
}

TEST_F(VicPortTest, DestroyingAfterFailedOpenClosesOnce)
{
    RecordingDriver::setOpenResult(0);
    {
        TVicPort driver;
        driver.OpenDriver();
        driver.CloseDriver();
    }
    EXPECT_THAT(calls(), ElementsAre("Open", "Close"));
}

TEST_F(VicPortTest, ReadAndWriteReachLibraryWhileClosedAndReadKeepsLowByte)
{
    TVicPort driver;
    // Reads and writes reach the library without an open; only the low byte of 0x123456AB is kept,
    // 0xAB. The record prints numbers in decimal: 0x378 is 888, 0x37A is 890 and 0x2E is 46.
    RecordingDriver::setReadResult(0x123456ABu);
    EXPECT_EQ(driver.ReadByte(0x378), 0xAB);
    driver.WriteByte(0x37A, 0x2E);
    EXPECT_THAT(calls(), ElementsAre("Read 888", "Write 890 46"));
}

// The fake's table has no optional function, as a library without the sequence bracket and the status query.
TEST_F(VicPortTest, ALibraryWithoutTheOptionalFunctionsServesTheSequencesAsItsFourCalls)
{
    TVicPort driver;
    driver.OpenDriver();
    RecordingDriver::setReadResult(0x5A);
    const std::string lpt1 = "LPT1", lpt2 = "LPT2";
    EXPECT_EQ(PrinterPortBus(driver, lpt1).ReadPort(5), 0x5A);
    PrinterPortBus(driver, lpt2).SetPort(9, 0x33);
    // Without the optional functions, the status text is empty, BeginSequence reports the port as
    // held and EndSequence records nothing. The record then holds only each sequence's plain
    // accesses, for example LPT2's write of 0x33 to register 9 shows as 632 9 ... 632 51.
    EXPECT_EQ(driver.PortStatusText(0x378), "");
    EXPECT_TRUE(driver.BeginSequence(0x378, PortWait::Patient)) << "an action always has the port";
    driver.EndSequence(0x378);
    EXPECT_THAT(calls(), ElementsAre("Open", "Write 888 5", "Write 890 4", "Write 890 12", "Write 890 46", "Write 890 42",
                                     "Read 888", "Write 890 12", "Write 632 9", "Write 634 4", "Write 634 12",
                                     "Write 632 51", "Write 634 8", "Write 634 12"));
}

TEST_F(VicPortTest, TheRecordingLibrarysTableOffersNothingBesideTheFourAndIsNoBench)
{
    // The recording library's table text ends at the colon with no function listed, and it does
    // not count as the simulated library.
    EXPECT_EQ(portLibTableText(*PortLibrary()), "recording not simulated:");
    EXPECT_FALSE(simulatedDriverLibrary());
}
