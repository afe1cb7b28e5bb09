// PortTeller: a state told at once, each cause of failure once until the port works again.
#include <gtest/gtest.h>

#include <sstream>

#include "driver/linux/PortTeller.h"

TEST(PortTeller, EachCauseOnceUntilThePortWorksAgain)
{
    std::ostringstream errors;
    PortTeller teller("LPT2", errors);
    // Before quietly names a device, the status says the driver is not open; quietly sets the
    // device without writing to errors.
    EXPECT_EQ(teller.status(), "LPT2: driver not open");
    teller.quietly("/dev/parport1");
    EXPECT_EQ(teller.status(), "LPT2: /dev/parport1");
    teller.worksAgain("/dev/parport1");
    EXPECT_EQ(errors.str(), "") << "a port that never failed is not said to work again";

    // Three identical failures write one line; a new cause is written, but the earlier cause
    // coming back after it is not.
    for (int n = 0; n < 3; ++n)
        teller.failing("/dev/parport1 is held");
    teller.failing("/dev/parport1: input/output error");
    teller.failing("/dev/parport1 is held");
    EXPECT_EQ(errors.str(), "qx580 driver: LPT2: /dev/parport1 is held; reads give 0xFF\n"
                            "qx580 driver: LPT2: /dev/parport1: input/output error; reads give 0xFF\n");
    EXPECT_EQ(teller.status(), "LPT2: /dev/parport1 is held; reads give 0xFF") << "the status follows every cause";

    errors.str("");
    // After a failure, worksAgain writes a line and forgets the causes told, so "is held" is
    // written again.
    teller.worksAgain("/dev/parport1");
    teller.failing("/dev/parport1 is held");
    EXPECT_EQ(errors.str(), "qx580 driver: LPT2: /dev/parport1 works again\n"
                            "qx580 driver: LPT2: /dev/parport1 is held; reads give 0xFF\n")
        << "after the port worked, a cause is told again";

    // reset returns the status to not open.
    teller.reset();
    EXPECT_EQ(teller.status(), "LPT2: driver not open");
}
