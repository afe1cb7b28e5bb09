// ParportMap: base addresses from /proc/sys/dev/parport/parportN/base-addr.
#include "driver/linux/ParportMap.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "port/qx580_bus.h"

namespace {

std::optional<std::uint16_t> baseAddress(const std::filesystem::path& device)
{
    std::ifstream in(device / "base-addr");
    unsigned long base = 0;
    if (in >> base && base <= 0xFFFF)
        return static_cast<std::uint16_t>(base);
    return std::nullopt;
}

} // namespace

ParportMap mapParports(const std::string& procRoot)
{
    ParportMap map;
    std::map<std::string, std::optional<std::uint16_t>> listed; // ordered by name
    // Only the calls that take an error_code: this runs inside the driver's open, which may not throw.
    // A listing that breaks off keeps the devices read so far.
    std::error_code error;
    std::filesystem::directory_iterator entries(procRoot, error);
    map.procListed = !error;
    for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        std::error_code unknownType;
        if (name.rfind("parport", 0) == 0 && entries->is_directory(unknownType))
            listed[name] = baseAddress(entries->path());
    }

    const auto atBase = [&](std::uint16_t base) -> std::optional<ParportDevice> {
        for (const auto& [name, at] : listed)
            if (at == base)
                return ParportDevice{name, at};
        return std::nullopt;
    };
    // Where the kernel lists its ports, a name it does not list is no port; elsewhere the name is tried.
    const auto byName = [&](const std::string& name) -> std::optional<ParportDevice> {
        const auto found = listed.find(name);
        if (found != listed.end())
            return ParportDevice{name, found->second};
        if (map.procListed)
            return std::nullopt;
        return ParportDevice{name, std::nullopt};
    };

    map.lpt1 = atBase(QX580_LPT1_BASE);
    map.lpt2 = atBase(QX580_LPT2_BASE);
    if (!map.lpt1 && !(map.lpt2 && map.lpt2->name == "parport0"))
        map.lpt1 = byName("parport0");
    if (!map.lpt2 && !(map.lpt1 && map.lpt1->name == "parport1"))
        map.lpt2 = byName("parport1");
    return map;
}
