// PortCauses: the lines of every cause, each with what to do about it.
#include "driver/linux/PortCauses.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>

namespace {

// A kernel driver's name as a word that can go into a command; anything else stands for no name.
bool isModuleName(const std::string& name)
{
    // Only lowercase letters, digits, '_' and '-' pass, and an empty name fails, so no other text
    // can end up inside the "sudo rmmod" command that heldBy builds.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

} // namespace

namespace PortCauses {

std::string hexAddress(std::uint16_t value)
{
    // Four characters hold any 16-bit value in hex (0xFFFF is the most). to_chars writes lowercase
    // digits with no leading zeros and no terminator, and the string is built up to the end
    // pointer it returns: 0x378 gives "378", then "0x378".
    char digits[4];
    return "0x" + std::string(digits, std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr);
}

std::string cannotOpen(KernelCalls& kernel, const std::string& device, int error)
{
    // Both errors mean the same to the user, and membership tells which cure applies.
    switch (error) {
    case EACCES:
    case EPERM:
        // Listed in the group but not holding it in this process means the group was granted after
        // the login, so only a new login is needed.
        if (const KernelCalls::Membership lp = kernel.membership(PortGroup); lp.listed && !lp.held)
            return device + ": permission denied; your user was added to the group lp after this login: log out and "
                            "in again (or newgrp lp for one shell)";
        return device + ": permission denied; add your user to the group lp (sudo usermod -aG lp $USER), then log "
                        "out and in again";
    // ENOENT means no device file at all; ENODEV and ENXIO mean a file with no driver behind it.
    case ENOENT:
        return device + " does not exist; load the printer port drivers (sudo modprobe -a parport_pc ppdev)";
    case ENODEV:
    case ENXIO:
        return device + " has no ppdev driver behind it; load it (sudo modprobe ppdev)";
    default:
        // Any other error is passed on in the system's own words.
        return device + ": " + std::strerror(error);
    }
}

std::string notBidirectional(const std::string& device)
{
    return device + " cannot turn its data lines to input (no bidirectional mode); set the port to PS/2, EPP or ECP "
                    "in the BIOS setup";
}

std::string modesUnknown(const std::string& device, int error)
{
    return device + ": the kernel does not say whether the port is bidirectional (" + std::strerror(error) + ")";
}

std::string vanished(const std::string& device)
{
    return device + " vanished before it could be used (card removed or its driver unloaded)";
}

std::string gone(const std::string& device)
{
    return device + ": the port has gone (card removed or adapter unplugged); the program takes it up again when it "
                    "returns";
}

std::string heldBy(const std::string& device, const std::string& holder)
{
    if (holder == "lp")
        return device + " is held by the printer driver lp while it prints; the module is reached again when it "
                        "lets go; keep lp off the module's port (options lp parport=N in /etc/modprobe.d/lp.conf), "
                        "since its reset repeats the module's last command";
    // The rfind at 0 is a prefix test, so "ppdev1" counts as another program. A holder that is not
    // a plain module name, the empty one included, gets the same wording; only a checked name
    // reaches the rmmod advice.
    if (holder.rfind("ppdev", 0) == 0 || !isModuleName(holder))
        return device + " is held by another program; the module is reached again when it lets go";
    return device + " is held by another driver (" + holder + "); unload it (sudo rmmod " + holder + ")";
}

std::string openThroughPpdev(const std::string& device)
{
    return device + " is open in another program through ppdev, and sharing the port with a program that waits "
                    "for it would hang both in the kernel; the module is taken up again when that program lets go "
                    "of the port";
}

std::string failing(const std::string& device, int error)
{
    // ENODEV and ENXIO give exactly the text of gone(). PortTeller keys its causes by their text,
    // so a port reported through both paths is told only once.
    switch (error) {
    case ENODEV:
    case ENXIO:
        return gone(device);
    case EIO:
        return device + ": input/output error (card removed or faulty)";
    default:
        return device + ": " + std::strerror(error);
    }
}

std::string noPort(std::uint16_t legacyBase, const std::optional<std::string>& usbPrinter)
{
    if (usbPrinter)
        return "no printer port; " + *usbPrinter +
               " is a printer-only USB adapter, which cannot drive the module (an on-board, PCI or PCIe printer port "
               "can)";
    // The address is shown in hex, for example "none at 0x378".
    return "no printer port (none at " + hexAddress(legacyBase) + ")";
}

std::string directIo(std::uint16_t base, bool listed)
{
    // `listed` picks which of the two is missing; the address follows either way.
    return std::string(listed ? "no ppdev device" : "no parport driver") + "; direct I/O at " + hexAddress(base);
}

std::string worksAgain(const std::string& device) { return device + " works again"; }

std::string noPortAt(std::uint16_t address) { return "no printer port at " + hexAddress(address); }

} // namespace PortCauses
