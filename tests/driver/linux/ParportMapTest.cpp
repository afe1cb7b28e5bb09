// Which parport device serves as LPT1 and LPT2, on fixture trees of /proc/sys/dev/parport.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "driver/linux/ParportMap.h"

namespace {

// The device names a fixture tree should map to LPT1 and LPT2, compared through nameOf, so an
// empty string here means no device for that slot.
struct Expected {
    const char* lpt1; // device name, or "" for none
    const char* lpt2;
};

// Turns an absent device into an empty string, so one EXPECT_EQ checks both whether a device was
// mapped and its name.
std::string nameOf(const std::optional<ParportDevice>& device) { return device ? device->name : ""; }

// Builds one fixture entry: a folder named after the device under the temporary root, holding a
// base-addr file with the given text verbatim, so empty or malformed contents can be tried as
// well.
void entry(const TempDir& proc, const char* device, const char* baseAddr)
{
    std::filesystem::create_directories(proc.path() / device);
    writeFile((proc.path() / device / "base-addr").string(), baseAddr);
}

} // namespace

TEST(ParportMap, LegacyPortsByTheirBaseWhateverTheirNumbers)
{
    TempDir proc;
    // base-addr holds tab-separated decimal numbers, and only the first decides: 632 is 0x278 and
    // 888 is 0x378, so parport1 takes LPT1 and parport0 takes LPT2 though its number is lower.
    entry(proc, "parport0", "632\t1656\n");
    entry(proc, "parport1", "888\t1912\n");
    // A default folder sits beside the parportN entries and must not be taken for a device.
    std::filesystem::create_directories(proc.path() / "default");
    const ParportMap map = mapParports(proc.path().string());
    EXPECT_EQ(nameOf(map.lpt1), "parport1");
    // The base comes from the first field only: 888 in decimal is 0x378.
    EXPECT_EQ(map.lpt1->base, 0x378);
    EXPECT_EQ(nameOf(map.lpt2), "parport0");
}

TEST(ParportMap, FixtureTrees)
{
    // Each case lists (device, base-addr text) pairs to create and the names expected;
    // SCOPED_TRACE tags any failure with the case's name.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> entries;
        Expected expected;
    };
    // 53248 is 0xD000, neither legacy address: alone it takes LPT1, beside a 0x378 port it moves
    // to LPT2. A lone 0x278 port keeps LPT2 and leaves LPT1 empty, and bases that do not parse
    // leave the device numbers to decide.
    const Case cases[] = {
        {"PCI card alone serves as LPT1", {{"parport0", "53248\t53256\n"}}, {"parport0", ""}},
        {"PCI card beside the legacy LPT1", {{"parport0", "888\n"}, {"parport1", "53248\n"}}, {"parport0", "parport1"}},
        {"only 0x278: one device is never both", {{"parport0", "632\n"}}, {"", "parport0"}},
        {"none listed", {}, {"", ""}},
        {"unreadable base falls back to the numbers", {{"parport0", "junk"}, {"parport1", ""}}, {"parport0", "parport1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir proc;
        for (const auto& [device, base] : c.entries)
            entry(proc, device, base);
        const ParportMap map = mapParports(proc.path().string());
        // procListed holds whenever the folder exists, even with nothing in it, as the "none
        // listed" case shows.
        EXPECT_TRUE(map.procListed);
        EXPECT_EQ(nameOf(map.lpt1), c.expected.lpt1);
        EXPECT_EQ(nameOf(map.lpt2), c.expected.lpt2);
    }
}

TEST(ParportMap, NoParportDirectoryTriesTheFirstTwoDevices)
{
    // With no folder to read, the map falls back to parport0 and parport1 by number, marked by
    // procListed being false.
    const ParportMap map = mapParports("/nonexistent/parport");
    EXPECT_FALSE(map.procListed);
    EXPECT_EQ(nameOf(map.lpt1), "parport0");
    EXPECT_EQ(nameOf(map.lpt2), "parport1");
    // A device chosen by number has no base read for it, so base tests false.
    EXPECT_FALSE(map.lpt1->base);
}

TEST(ParportMap, AnEntryThatCannotBeExaminedIsPassedOverWithoutAThrow)
{
    TempDir proc;
    entry(proc, "parport1", "632\n");
    // Examining parport0 fails, so the map must pass over it: parport1 at 0x278 takes LPT2 and
    // LPT1 stays empty.
    std::filesystem::create_symlink("parport0", proc.path() / "parport0"); // a loop: stat gives ELOOP
    ParportMap map;
    ASSERT_NO_THROW(map = mapParports(proc.path().string()));
    EXPECT_TRUE(map.procListed);
    EXPECT_EQ(nameOf(map.lpt1), "");
    EXPECT_EQ(nameOf(map.lpt2), "parport1");
}

TEST(ParportMap, AReturnedPortIsFoundByItsBaseUnderAnyNumberButTheSiblings)
{
    TempDir proc;
    entry(proc, "parport1", "632\n");
    entry(proc, "parport3", "0\n");
    entry(proc, "parport4", "0\n");
    // listedAtBase finds the listed device whose base-addr starts with the given base, passing
    // over the device named by the last argument; an empty name passes over none.
    EXPECT_EQ(nameOf(listedAtBase(proc.path().string(), 0x278, "")), "parport1");
    EXPECT_EQ(nameOf(listedAtBase(proc.path().string(), 0x378, "")), "");
    // parport3 and parport4 both read base 0; with parport3 passed over, parport4 is the one
    // found.
    EXPECT_EQ(nameOf(listedAtBase(proc.path().string(), 0, "parport3")), "parport4")
        << "two USB adapters: the one the other port has is not taken";
    // A root that does not exist gives no device rather than a throw.
    EXPECT_EQ(nameOf(listedAtBase("/nonexistent/parport", 0x278, "")), "");
    EXPECT_TRUE(isListed(proc.path().string(), "parport3"));
    EXPECT_FALSE(isListed(proc.path().string(), "parport0"));
}

TEST(ParportMap, ARemovedPortsFolderThatADeviceKeepsIsNoPort)
{
    TempDir proc;
    entry(proc, "parport0", "888\n");
    // parport1 was removed while the first device registered on it, another program's ppdev file, is open
    std::filesystem::create_directories(proc.path() / "parport1" / "devices" / "ppdev1");
    const ParportMap map = mapParports(proc.path().string());
    EXPECT_EQ(nameOf(map.lpt1), "parport0");
    EXPECT_EQ(nameOf(map.lpt2), "");
    EXPECT_FALSE(isListed(proc.path().string(), "parport1"));
}

TEST(ParportMap, TheHolderAsTheKernelNamesIt)
{
    TempDir proc;
    entry(proc, "parport0", "888\n");
    // activeDevice reads devices/active and gives its line without the newline, with "none" giving
    // an empty name, as the loop below checks.
    EXPECT_EQ(activeDevice(proc.path().string(), "parport0"), "") << "no devices folder";
    std::filesystem::create_directories(proc.path() / "parport0" / "devices");
    for (const auto& [active, holder] : {std::pair{"none\n", ""}, std::pair{"lp\n", "lp"}, std::pair{"ppdev0\n", "ppdev0"}}) {
        writeFile((proc.path() / "parport0" / "devices" / "active").string(), active);
        EXPECT_EQ(activeDevice(proc.path().string(), "parport0"), holder) << active;
    }
}

TEST(ParportMap, APrinterOnlyUsbAdapterByItsDevice)
{
    TempDir dev;
    // usbPrinterDevice looks for an lpN node under usb; an empty dev tree and a hiddev0 node both
    // give nothing.
    EXPECT_FALSE(usbPrinterDevice(dev.path().string()));
    std::filesystem::create_directories(dev.path() / "usb");
    writeFile(dev.file("usb/hiddev0"), "");
    EXPECT_FALSE(usbPrinterDevice(dev.path().string()));
    writeFile(dev.file("usb/lp1"), "");
    writeFile(dev.file("usb/lp0"), "");
    // lp0 is returned although lp1 was written first.
    EXPECT_EQ(usbPrinterDevice(dev.path().string()), dev.file("usb/lp0"));
}
