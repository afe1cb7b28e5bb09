// LinuxDriver: the driver library's C door onto one LinuxPorts, which the library, or a test, provides.
#pragma once

class LinuxPorts;

namespace LinuxDriver {
// The ports the four functions reach; null reaches nothing. Defined by whoever links the door: the
// library on the real kernel, a test on its fake one.
LinuxPorts* ports();
} // namespace LinuxDriver
