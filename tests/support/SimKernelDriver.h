// SimKernelDriver: the driver library's functions on a test's own LinuxPorts, which runs on a fake kernel.
#pragma once

class LinuxPorts;

namespace SimKernelDriver {
// The ports that the library functions reach from now on; null reaches nothing.
void use(LinuxPorts* ports);
} // namespace SimKernelDriver
