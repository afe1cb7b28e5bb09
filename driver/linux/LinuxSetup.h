// LinuxSetup: what the kernel and the system say of the setup that one printer port rests on, step by step.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/linux/KernelCalls.h"
#include "driver/linux/LptPort.h"
#include "port/SetupSteps.h"

// In the order to check them: the kernel's drivers, the ports it lists and which is bidirectional, which
// port is LPT1 and LPT2 and why, the device file with its group and mode beside this process's groups,
// and who holds the port now. For LPT1 where `legacyBase` is 0x378, else LPT2. It opens the device file
// to learn whether it may, and claims nothing: a port is not touched.
std::vector<SetupStep> linuxSetup(KernelCalls& kernel, const PortPaths& paths, std::uint16_t legacyBase);
