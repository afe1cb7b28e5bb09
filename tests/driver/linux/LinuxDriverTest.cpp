// The Linux driver library as built: its table, read without a port access, offers the printer ports'
// functions and none of the simulated bench's.
#include <gtest/gtest.h>

#include "PortLibTableText.h"
#include "port/VicPort.h"

TEST(LinuxDriver, TheTableIsThePrinterPortsWithoutTheBench)
{
    EXPECT_EQ(portLibTableText(*PortLibrary()),
              "qx580port-linux not simulated: status reached setupSteps sequenceBegin sequenceEnd");
    EXPECT_FALSE(simulatedDriverLibrary());
}
