// ParportMap: which Linux parport device serves as LPT1 and which as LPT2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ParportDevice {
    std::string name;                 // "parport0"
    std::optional<std::uint16_t> base; // from /proc, when the kernel lists it
};

struct ParportMap {
    std::optional<ParportDevice> lpt1;
    std::optional<ParportDevice> lpt2;
    bool procListed = false; // the kernel's parport directory exists
};

// LPT1 is the device at 0x378, else parport0; LPT2 the one at 0x278, else parport1; never one device for
// both. `procRoot` is /proc/sys/dev/parport or a test's fixture tree.
ParportMap mapParports(const std::string& procRoot);
