// FakeKernelPorts: the Linux driver library's door onto LPT1 and LPT2 as ppdev devices of the fake kernel,
// over the printer ports of a simulated bench with no module yet.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "SimKernel.h"
#include "SimKernelDriver.h"
#include "TempDir.h"
#include "driver/linux/LinuxPorts.h"
#include "sim/SimBench.h"

struct FakeKernelPorts {
    explicit FakeKernelPorts(const SimClock& clock) : bench(clock)
    {
        for (const auto& [device, base] : {std::pair{"parport0", 0x378}, std::pair{"parport1", 0x278}}) {
            std::filesystem::create_directories(proc.path() / device / "devices");
            writeFile((proc.path() / device / "base-addr").string(), std::to_string(base) + "\n");
            setHolder(device, "none");
        }
        kernel.devices["/dev/parport0"].port = &bench.lpt1();
        kernel.devices["/dev/parport1"].port = &bench.lpt2();
        SimKernelDriver::use(&ports);
    }
    ~FakeKernelPorts() { SimKernelDriver::use(nullptr); }
    FakeKernelPorts(const FakeKernelPorts&) = delete;
    FakeKernelPorts& operator=(const FakeKernelPorts&) = delete;

    // The device that the kernel names as the port's holder: "none", "lp", "ppdev0".
    void setHolder(const std::string& device, const std::string& holder)
    {
        writeFile((proc.path() / device / "devices" / "active").string(), holder + "\n");
    }

    TempDir proc;
    SimBench bench;
    SimKernel kernel;
    std::ostringstream errors;
    LinuxPorts ports{kernel, {proc.path().string(), "/dev"}, errors};
};
