// LinuxSetup: /sys/module, /proc/sys/dev/parport and the device file, read as the driver reads them.
#include "driver/linux/LinuxSetup.h"

#include <filesystem>
#include <optional>
#include <string>

#include "driver/linux/ParportMap.h"
#include "driver/linux/PortCauses.h"
#include "port/qx580_bus.h"

namespace {

// The folders looked for under moduleDir; a missing one is named in this order.
const char* const Drivers[] = {"parport", "parport_pc", "ppdev"};
const char* const LoadDrivers =
    "; load them: sudo modprobe -a parport_pc ppdev (at every boot: the package's "
    "/usr/lib/modules-load.d/qx580.conf, or after a build from source the lines parport_pc and ppdev in "
    "/etc/modules-load.d/qx580.conf)";

// "a, b and c"
std::string listed(const std::vector<std::string>& words)
{
    std::string text;
    // {"a", "b", "c"} gives "a, b and c", {"a", "b"} gives "a and b", one word stands alone, and
    // an empty list gives an empty string.
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    return text;
}

SetupStep drivers(const PortPaths& paths)
{
    std::vector<std::string> missing;
    for (const char* driver : Drivers) {
        std::error_code error;
        // With an error code, exists does not throw; a check that fails counts as not loaded.
        if (!std::filesystem::exists(std::filesystem::path(paths.moduleDir) / driver, error))
            missing.emplace_back(driver);
    }
    if (missing.empty())
        return {true, "kernel drivers: parport, parport_pc and ppdev are loaded"};
    // One missing driver takes "is" and several take "are", and the loading hint follows.
    return {false, "kernel drivers: " + listed(missing) + (missing.size() == 1 ? " is" : " are") + " not loaded" +
                       LoadDrivers};
}

std::string where(const ParportDevice& device)
{
    // With no base known, only the name is shown; a base of 0 is shown as a port on the USB, not
    // as an address.
    if (!device.base)
        return device.name;
    return device.name + (*device.base == 0 ? " on the USB (base 0)" : " at " + PortCauses::hexAddress(*device.base));
}

SetupStep ports(const std::vector<ListedPort>& listedPorts, const std::optional<ParportDevice>& chosen,
                const std::string& deviceDir)
{
    // An empty list also comes from a missing procRoot, since the listing falls back to nothing.
    if (listedPorts.empty())
        return {false, "ports: the kernel lists no printer port; with its drivers loaded, the BIOS setup may have "
                       "the port off, or the machine has none (a PCI or PCIe card gives one)"};
    std::string text = "ports: ";
    // Starts true, so the step fails only when the chosen device is among the listed ports and
    // lacks TRISTATE; no chosen device, or one that is not listed, passes.
    bool chosenBidirectional = true;
    for (const ListedPort& port : listedPorts) {
        const bool bidirectional = port.bidirectional();
        text += (&port == &listedPorts.front() ? "" : "; ") + where(port.device) + ", " +
                (bidirectional ? "bidirectional" : "not bidirectional") + " (" + port.modes + ")";
        if (chosen && chosen->name == port.device.name)
            chosenBidirectional = bidirectional;
    }
    if (chosenBidirectional)
        return {true, text};
    // chosenBidirectional turns false only after a match with chosen, so chosen holds a device
    // here.
    return {false, text + "; " + PortCauses::notBidirectional(deviceDir + "/" + chosen->name)};
}

// Why the device serves the port: its base address, or its number where no port sits at the address.
std::string why(const char* lpt, std::uint16_t legacyBase, const std::optional<ParportDevice>& device, bool procListed)
{
    const std::string address = PortCauses::hexAddress(legacyBase);
    if (!device)
        return std::string(lpt) + " has no port";
    // A device at the legacy base was found by address; any other came from parport0 or parport1
    // by its number.
    if (device->base == legacyBase)
        return std::string(lpt) + " is " + device->name + ", by its base address " + address;
    return std::string(lpt) + " is " + device->name + ", by its number (" +
           (procListed ? "no port at " + address : std::string("the kernel lists no ports")) + ")";
}

SetupStep mapping(const ParportMap& map, std::uint16_t legacyBase, const PortPaths& paths)
{
    const std::string text = "ports as LPT1 and LPT2: " + why("LPT1", QX580_LPT1_BASE, map.lpt1, map.procListed) +
                             "; " + why("LPT2", QX580_LPT2_BASE, map.lpt2, map.procListed);
    const bool lpt1 = legacyBase == QX580_LPT1_BASE;
    // The step passes when the port asked for has a device, whatever the other port has.
    if (lpt1 ? map.lpt1 : map.lpt2)
        return {true, text};
    return {false, text + "; " + (lpt1 ? "LPT1" : "LPT2") + ": " +
                       PortCauses::noPort(legacyBase, usbPrinterDevice(paths.deviceDir))};
}

std::string modeText(unsigned mode)
{
    std::string octal;
    // Shifts 9, 6, 3 and 0 give four octal digits, so mode 0660 becomes "0660" and 02775 becomes
    // "2775"; the caller masks off the type bits first.
    for (int shift = 9; shift >= 0; shift -= 3)
        octal += static_cast<char>('0' + ((mode >> shift) & 7));
    return octal;
}

// Opened and closed at once: ppdev registers with the port only at a claim, so the port is not touched.
SetupStep node(KernelCalls& kernel, const std::string& path)
{
    KernelCalls::Node status;
    // When stat fails, the facts are empty and a failed open shows no bracket.
    const std::string facts =
        kernel.statNode(path.c_str(), status) == 0
            ? "group " + status.group + ", mode " + modeText(status.mode & 07777) + "; this process has the groups " +
                  listed(kernel.processGroups())
            : std::string();
    const int fd = kernel.openDevice(path.c_str());
    if (fd >= 0) {
        kernel.closeDevice(fd);
        return {true, "device file: " + path + ", " + facts};
    }
    // openDevice returns -errno, so -fd passes the positive error number.
    return {false, "device file: " + PortCauses::cannotOpen(kernel, path, -fd) + (facts.empty() ? "" : " (" + facts + ")")};
}

SetupStep holder(const PortPaths& paths, const std::string& name, const std::string& path)
{
    // activeDevice gives an empty string both when nobody holds the port and when the holder
    // cannot be read.
    const std::string active = activeDevice(paths.procRoot, name);
    if (active.empty())
        return {true, "holder: nobody holds " + name + " now"};
    return {false, "holder: " + PortCauses::heldBy(path, active)};
}

} // namespace

std::vector<SetupStep> linuxSetup(KernelCalls& kernel, const PortPaths& paths, std::uint16_t legacyBase)
{
    // The map is read once, so the chosen device and the mapping step agree.
    const ParportMap map = mapParports(paths.procRoot);
    const std::optional<ParportDevice>& chosen = legacyBase == QX580_LPT1_BASE ? map.lpt1 : map.lpt2;
    std::vector<SetupStep> steps{drivers(paths), ports(listedPorts(paths.procRoot), chosen, paths.deviceDir),
                                 mapping(map, legacyBase, paths)};
    // Without a device for the port, only three steps come back: drivers, ports and mapping.
    if (chosen) {
        const std::string path = paths.deviceDir + "/" + chosen->name;
        steps.push_back(node(kernel, path));
        if (isListed(paths.procRoot, chosen->name)) // a port the kernel does not list has no holder to name
            steps.push_back(holder(paths, chosen->name, path));
    }
    return steps;
}
