// The register write and read sequences, compared whole against the simulated port's record.
#include <gmock/gmock.h>

#include <string>
#include <type_traits>

#include "SimFixture.h"
#include "port/PrinterPortBus.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The bus keeps the port name by reference, to read it afresh at every sequence: a temporary name, gone
// before the first access, is refused when the bus is made.
static_assert(std::is_constructible_v<PrinterPortBus, TVicPort&, const std::string&>);
// Taking the name by value would let a temporary bind, so that form must not compile; 719 likewise
// requires a driver with the name.
static_assert(!std::is_constructible_v<PrinterPortBus, TVicPort&, std::string>);
static_assert(!std::is_constructible_v<PrinterPortBus, const char*>);

class PrinterPortBusTest : public SimFixture {
protected:
    // Members are built in declaration order, so both names must be declared above the buses that
    // keep references to them.
    std::string lpt1Name = "LPT1";
    std::string lpt2Name = "LPT2";
    PrinterPortBus onLpt1{driver, lpt1Name};
    PrinterPortBus onLpt2{driver, lpt2Name};
};

TEST_F(PrinterPortBusTest, WriteOnLpt1IsSixAccessesInOrder)
{
    onLpt1.SetPort(5, 0);
    // A write puts the register number on the data register with one control pair (0x04, 0x0C),
    // then the value with another (0x08, 0x0C), and touches only LPT1's addresses.
    EXPECT_THAT(lpt1().record(), ElementsAre(written(0x378, 5), written(0x37A, 0x04), written(0x37A, 0x0C),
                                             written(0x378, 0), written(0x37A, 0x08), written(0x37A, 0x0C)));
    EXPECT_THAT(lpt2().record(), IsEmpty());
}

TEST_F(PrinterPortBusTest, ReadOnLpt2IsSevenAccessesAndReturnsTheByteRead)
{
    bench().addModule(lpt2(), 4);
    clock.advance(std::chrono::microseconds(10 * 0x1234)); // count 0x1234: register 5 holds 0x12
    const std::uint8_t value = onLpt2.ReadPort(5);
    EXPECT_EQ(value, 0x12);
    // A read sends the register number as a write does, then sets control to 0x2E and 0x2A before
    // reading data, and leaves control back at 0x0C.
    EXPECT_THAT(lpt2().record(),
                ElementsAre(written(0x278, 5), written(0x27A, 0x04), written(0x27A, 0x0C), written(0x27A, 0x2E),
                            written(0x27A, 0x2A), read(0x278, 0x12), written(0x27A, 0x0C)));
    EXPECT_THAT(lpt1().record(), IsEmpty());
    EXPECT_EQ(lpt2().contentionFaults(), 0);
}

TEST_F(PrinterPortBusTest, OnlyExactlyLpt2PicksTheSecondPort)
{
    struct Case {
        const char* portName;
        std::uint16_t data;
    };
    // Only the exact text "LPT2" picks 0x278; lowercase, spaced, padded, longer or empty names all
    // fall back to LPT1 at 0x378, with control always at data + 2.
    for (const Case& c : {Case{"LPT2", 0x278}, Case{"LPT1", 0x378}, Case{"", 0x378}, Case{"lpt2", 0x378},
                          Case{"LPT 2", 0x378}, Case{"LPT2 ", 0x378}, Case{"LPT22", 0x378}}) {
        const PrinterPortRegisters registers = printerPortRegisters(c.portName);
        EXPECT_EQ(registers.data, c.data) << '"' << c.portName << '"';
        EXPECT_EQ(registers.control, c.data + 2) << '"' << c.portName << '"';
        EXPECT_EQ(registers.name, c.data == 0x278 ? "LPT2" : "LPT1") << '"' << c.portName << '"';
    }
}

TEST_F(PrinterPortBusTest, PortRestsWithSelectLowAndLastByteBetweenSequences)
{
    // Between sequences the data lines keep the last byte sent, nSelectIn is low, nInit is high
    // and the PC drives data; after a read of register 17, the PC drives data again with 17 still
    // on the lines.
    onLpt1.SetPort(9, 0x5A);
    EXPECT_EQ(lpt1().dataLines(), 0x5A);
    EXPECT_FALSE(lpt1().lines().nSelectIn);
    EXPECT_TRUE(lpt1().lines().nInit);
    EXPECT_TRUE(lpt1().lines().pcDrivesData);
    onLpt1.ReadPort(17);
    EXPECT_EQ(lpt1().dataLines(), 17);
    EXPECT_FALSE(lpt1().lines().nSelectIn);
    EXPECT_TRUE(lpt1().lines().pcDrivesData);
}
