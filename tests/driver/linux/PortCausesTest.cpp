// PortCauses: each way a port fails gives its own line, with what to do.
#include <gmock/gmock.h>

#include <cerrno>

#include "SimKernel.h"
#include "driver/linux/PortCauses.h"

using ::testing::HasSubstr;

namespace {

// One expected message: the line PortCauses built, a fragment it must contain, and a name for the
// case.
struct Cause {
    const char* name;
    std::string line;
    const char* says;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const Cause& cause, std::ostream* out) { *out << cause.name; }

class PortCausesLine : public ::testing::TestWithParam<Cause> {};

// Every line in the parameter table must start with this path, which NamesTheDeviceAndTheCure
// checks.
const std::string Device = "/dev/parport1";

// The user as the group database and this process's groups have it.
SimKernel& userWhoIs(bool listed, bool held)
{
    // One static SimKernel for each pair of flags, so the returned references stay valid during
    // instantiation and cases do not share memberships.
    static SimKernel kernels[2][2];
    SimKernel& kernel = kernels[listed][held];
    // The pair holds whether the group database lists the user in lp and whether this process
    // holds the group.
    kernel.memberships["lp"] = {listed, held};
    return kernel;
}
// For causes whose text does not depend on group membership.
SimKernel& anyUser = userWhoIs(false, false);

// The EACCES and EPERM cases show cannotOpen choosing its advice from the lp membership: not
// listed asks for usermod, listed but not held asks to log in again, held gives the short hint.
// EBUSY falls back to the system's error text. heldBy names lp, another program for ppdevN or no
// name, and any other holder with an rmmod line, except a name with characters such as ";" or
// spaces, which gets the generic line.
INSTANTIATE_TEST_SUITE_P(
    , PortCausesLine,
    ::testing::Values(
        Cause{"permission, not in lp", PortCauses::cannotOpen(userWhoIs(false, false), Device, EACCES),
              ": permission denied; add your user to the group lp (sudo usermod -aG lp $USER), then log out and in"},
        Cause{"permission, added to lp after this login", PortCauses::cannotOpen(userWhoIs(true, false), Device, EACCES),
              ": permission denied; your user was added to the group lp after this login: log out and in again (or "
              "newgrp lp for one shell)"},
        // the group is not what keeps the file closed (an ACL, a mode without the group's rights)
        Cause{"permission, in lp", PortCauses::cannotOpen(userWhoIs(true, true), Device, EPERM),
              ": permission denied; add your user to the group lp"},
        Cause{"no file", PortCauses::cannotOpen(anyUser, Device, ENOENT), " does not exist; load the printer port drivers"},
        Cause{"no ppdev", PortCauses::cannotOpen(anyUser, Device, ENXIO),
              " has no ppdev driver behind it; load it (sudo modprobe ppdev)"},
        Cause{"other open error", PortCauses::cannotOpen(anyUser, Device, EBUSY), ": Device or resource busy"},
        Cause{"not bidirectional", PortCauses::notBidirectional(Device), " cannot turn its data lines to input"},
        Cause{"modes unknown", PortCauses::modesUnknown(Device, EIO),
              ": the kernel does not say whether the port is bidirectional (Input/output error)"},
        Cause{"vanished", PortCauses::vanished(Device), " vanished before it could be used"},
        Cause{"gone", PortCauses::gone(Device), ": the port has gone (card removed or adapter unplugged)"},
        Cause{"gone as a failing call", PortCauses::failing(Device, ENODEV), ": the port has gone"},
        Cause{"input/output error", PortCauses::failing(Device, EIO), ": input/output error (card removed or faulty)"},
        Cause{"lp", PortCauses::heldBy(Device, "lp"), " is held by the printer driver lp while it prints"},
        Cause{"a ppdev program", PortCauses::heldBy(Device, "ppdev1"), " is held by another program"},
        Cause{"no holder named", PortCauses::heldBy(Device, ""), " is held by another program"},
        Cause{"another driver", PortCauses::heldBy(Device, "plip"),
              " is held by another driver (plip); unload it (sudo rmmod plip)"},
        Cause{"a name that is no command", PortCauses::heldBy(Device, "x; rm -rf"), " is held by another program"},
        Cause{"works again", PortCauses::worksAgain(Device), " works again"}));

} // namespace

TEST_P(PortCausesLine, NamesTheDeviceAndTheCure)
{
    // rfind from position 0 can only match at the start, so this checks that the line begins with
    // the device path.
    EXPECT_EQ(GetParam().line.rfind(Device, 0), 0u) << GetParam().line;
    EXPECT_THAT(GetParam().line, HasSubstr(GetParam().says));
}

TEST(PortCauses, LinesWithoutADevice)
{
    // These lines are compared whole; addresses print in lowercase hex, so 0xD000 appears as
    // 0xd000.
    EXPECT_EQ(PortCauses::noPort(0x378, std::nullopt), "no printer port (none at 0x378)");
    EXPECT_EQ(PortCauses::noPort(0x278, "/dev/usb/lp0"),
              "no printer port; /dev/usb/lp0 is a printer-only USB adapter, which cannot drive the module (an "
              "on-board, PCI or PCIe printer port can)");
    // The flag picks the missing layer the line names: true gives no ppdev device, false no
    // parport driver.
    EXPECT_EQ(PortCauses::directIo(0xD000, true), "no ppdev device; direct I/O at 0xd000");
    EXPECT_EQ(PortCauses::directIo(0x378, false), "no parport driver; direct I/O at 0x378");
    EXPECT_EQ(PortCauses::noPortAt(0x300), "no printer port at 0x300");
}
