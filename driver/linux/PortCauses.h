// PortCauses: what each way a printer port can fail means for the user, and its cure, in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "driver/linux/KernelCalls.h"

namespace PortCauses {

// "0x378"
std::string hexAddress(std::uint16_t value);

// Added to every cause that leaves the port unreached.
inline constexpr const char* Unreached = "; reads give 0xFF";

// The group whose members reach the ports: udev gives it the device files.
inline constexpr const char* PortGroup = "lp";

// The device file would not open: not in the group lp, or added to it after this login (the kernel is
// asked which), no such file, no ppdev behind it.
std::string cannotOpen(KernelCalls& kernel, const std::string& device, int error);
std::string notBidirectional(const std::string& device);
// The kernel gave no answer to what modes the port has.
std::string modesUnknown(const std::string& device, int error);
// The kernel listed the port, and it was gone by the time it was opened or claimed.
std::string vanished(const std::string& device);
// The port was removed while the program had it (a card pulled, an adapter unplugged).
std::string gone(const std::string& device);
// Another device holds the port beyond a bus sequence's wait; `holder` is the kernel's name for it
// ("lp", "ppdev1"), or empty where it names none.
std::string heldBy(const std::string& device, const std::string& holder);
// A program that is not of this library has the port's device file open through ppdev.
std::string openThroughPpdev(const std::string& device);
// A call on a port that worked fails now.
std::string failing(const std::string& device, int error);
// No parport device serves the port; a printer-only USB adapter, if there is one, is named.
std::string noPort(std::uint16_t legacyBase, const std::optional<std::string>& usbPrinter);
// Direct port instructions at `base`: `listed` where the kernel lists a port there without a ppdev device.
std::string directIo(std::uint16_t base, bool listed);
std::string worksAgain(const std::string& device);
// An address that neither printer port serves.
std::string noPortAt(std::uint16_t address);

} // namespace PortCauses
