// ParportMap: which Linux parport device serves as LPT1 and which as LPT2, and what the kernel lists of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ParportDevice {
    std::string name;                  // "parport0"
    std::optional<std::uint16_t> base; // from /proc, when the kernel lists it; 0 for a USB adapter
};

struct ParportMap {
    std::optional<ParportDevice> lpt1;
    std::optional<ParportDevice> lpt2;
    bool procListed = false; // the kernel's parport directory exists
};

// LPT1 is the device at 0x378, else parport0; LPT2 the one at 0x278, else parport1; never one device for
// both. `procRoot` is /proc/sys/dev/parport or a test's fixture tree.
ParportMap mapParports(const std::string& procRoot);

// A port as the kernel lists it, for a report of the setup.
struct ListedPort {
    ParportDevice device;
    std::string modes; // "PCSPP,TRISTATE,EPP", as the kernel writes them
    bool bidirectional() const;
};
// Every port the kernel lists, by name; none where it lists no ports (or has no parport directory).
std::vector<ListedPort> listedPorts(const std::string& procRoot);

// A port the kernel lists at `base`, other than the one named `besides`: where a removed port came back,
// under its old number or a new one.
std::optional<ParportDevice> listedAtBase(const std::string& procRoot, std::uint16_t base, const std::string& besides);

// Whether the kernel still lists the device.
bool isListed(const std::string& procRoot, const std::string& name);

// The device that holds the port now, as the kernel names it ("lp", "ppdev1"); empty for none or unknown.
std::string activeDevice(const std::string& procRoot, const std::string& name);

// The first USB printer-class device ("/dev/usb/lp0") under `deviceDir`: an adapter that offers the
// printer protocol alone, with no parport device.
std::optional<std::string> usbPrinterDevice(const std::string& deviceDir);
