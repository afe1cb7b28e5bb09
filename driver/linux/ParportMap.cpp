// ParportMap: base addresses from /proc/sys/dev/parport/parportN/base-addr, holders from devices/active.
#include "driver/linux/ParportMap.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "port/qx580_bus.h"

namespace {

using Listing = std::map<std::string, std::optional<std::uint16_t>>; // by name, ordered

// A port's own entries, base-addr among them, go as it is removed; its folder stays while the first
// device registered on it (devices/NAME) does, such as another program's open ppdev file.
bool hasPortEntries(const std::filesystem::path& device)
{
    std::error_code error;
    return std::filesystem::exists(device / "base-addr", error);
}

std::optional<std::uint16_t> baseAddress(const std::filesystem::path& device)
{
    std::ifstream in(device / "base-addr");
    unsigned long base = 0;
    if (in >> base && base <= 0xFFFF)
        return static_cast<std::uint16_t>(base);
    return std::nullopt;
}

// Only the calls that take an error_code: this runs inside the driver's calls, which may not throw. A
// listing that breaks off keeps the devices read so far. Nullopt where the directory is not there.
std::optional<Listing> listing(const std::string& procRoot)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(procRoot, error);
    if (error)
        return std::nullopt;
    Listing listed;
    for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code unknownType;
        if (name.rfind("parport", 0) == 0 && entries->is_directory(unknownType) && hasPortEntries(entries->path()))
            listed[name] = baseAddress(entries->path());
    }
    return listed;
}

std::optional<ParportDevice> atBase(const Listing& listed, std::uint16_t base, const std::string& besides)
{
    for (const auto& [name, at] : listed)
        if (at == base && name != besides)
            return ParportDevice{name, at};
    return std::nullopt;
}

} // namespace

ParportMap mapParports(const std::string& procRoot)
{
    ParportMap map;
    const std::optional<Listing> found = listing(procRoot);
    map.procListed = found.has_value();
    const Listing listed = found.value_or(Listing{});

    // Where the kernel lists its ports, a name it does not list is no port; elsewhere the name is tried.
    const auto byName = [&](const std::string& name) -> std::optional<ParportDevice> {
        const auto entry = listed.find(name);
        if (entry != listed.end())
            return ParportDevice{name, entry->second};
        if (map.procListed)
            return std::nullopt;
        return ParportDevice{name, std::nullopt};
    };

    map.lpt1 = atBase(listed, QX580_LPT1_BASE, "");
    map.lpt2 = atBase(listed, QX580_LPT2_BASE, "");
    if (!map.lpt1 && !(map.lpt2 && map.lpt2->name == "parport0"))
        map.lpt1 = byName("parport0");
    if (!map.lpt2 && !(map.lpt1 && map.lpt1->name == "parport1"))
        map.lpt2 = byName("parport1");
    return map;
}

std::optional<ParportDevice> listedAtBase(const std::string& procRoot, std::uint16_t base, const std::string& besides)
{
    const std::optional<Listing> listed = listing(procRoot);
    return listed ? atBase(*listed, base, besides) : std::nullopt;
}

bool ListedPort::bidirectional() const
{
    // the kernel's word for data lines that can be turned to input
    std::istringstream words(modes);
    for (std::string mode; std::getline(words, mode, ',');)
        if (mode == "TRISTATE")
            return true;
    return false;
}

std::vector<ListedPort> listedPorts(const std::string& procRoot)
{
    std::vector<ListedPort> ports;
    for (const auto& [name, base] : listing(procRoot).value_or(Listing{})) {
        std::ifstream in(std::filesystem::path(procRoot) / name / "modes");
        std::string modes;
        std::getline(in, modes);
        ports.push_back({{name, base}, modes});
    }
    return ports;
}

bool isListed(const std::string& procRoot, const std::string& name)
{
    return hasPortEntries(std::filesystem::path(procRoot) / name);
}

std::string activeDevice(const std::string& procRoot, const std::string& name)
{
    std::ifstream in(std::filesystem::path(procRoot) / name / "devices" / "active");
    std::string holder;
    if (!(in >> holder) || holder == "none")
        return {};
    return holder;
}

std::optional<std::string> usbPrinterDevice(const std::string& deviceDir)
{
    std::error_code error;
    const std::filesystem::path usb = std::filesystem::path(deviceDir) / "usb";
    std::optional<std::string> first;
    for (std::filesystem::directory_iterator entries(usb, error), end; !error && entries != end;
         entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (name.rfind("lp", 0) == 0 && (!first || entries->path().string() < *first))
            first = entries->path().string();
    }
    return first;
}
