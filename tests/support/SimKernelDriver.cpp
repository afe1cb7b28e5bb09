// SimKernelDriver: the library's door onto the LinuxPorts that a test set up, as the Linux build's door is
// onto the ports of the real kernel.
#include "SimKernelDriver.h"

#include "driver/linux/LinuxDriver.h"

namespace {
LinuxPorts* testPorts = nullptr;
}

void SimKernelDriver::use(LinuxPorts* linuxPorts) { testPorts = linuxPorts; }

LinuxPorts* LinuxDriver::ports() { return testPorts; }
