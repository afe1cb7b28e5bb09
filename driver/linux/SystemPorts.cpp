// SystemPorts: the ports of the driver library as built, on the real kernel, telling on standard error.
#include <iostream>

#include "driver/linux/LinuxDriver.h"
#include "driver/linux/LinuxPorts.h"
#include "driver/linux/SystemKernelCalls.h"

LinuxPorts* LinuxDriver::ports()
{
    static SystemKernelCalls kernel;
    static LinuxPorts printerPorts(kernel, {}, std::cerr);
    return &printerPorts;
}
