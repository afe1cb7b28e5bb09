// SimKernel: ppdev devices and direct I/O as the kernel offers them, on the simulated printer ports.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "driver/linux/KernelCalls.h"
#include "sim/VirtualPort.h"

class SimKernel final : public KernelCalls {
public:
    struct Device {
        VirtualPort* port = nullptr;
        int openError = 0;    // errno that open gives, 0 for none
        int claimError = 0;   // errno that PPCLAIM gives
        unsigned modes = 0x3; // PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE
        // The errno that an ioctl with this request gives now (0 for none): an unplugged card, a
        // failing direction switch.
        std::function<int(unsigned long request)> ioctlFault;
    };

    // ppdev device files by path, e.g. "/dev/parport0"
    std::map<std::string, Device> devices;
    // ports that direct I/O reaches, by base address, once the process may use it
    std::map<std::uint16_t, VirtualPort*> ioPorts;
    bool ioAllowed = false;
    // A signal that interrupts every call once before it is made.
    bool interruptEveryCall = false;
    int openDescriptors() const { return static_cast<int>(open_.size()); }
    int claimedDescriptors() const;

    int openDevice(const char* path) override;
    int ioctl(int fd, unsigned long request, void* argument) override;
    void closeDevice(int fd) override;
    int ioperm(std::uint16_t from, int count, bool on) override;
    std::uint8_t inb(std::uint16_t port) override;
    void outb(std::uint8_t value, std::uint16_t port) override;

private:
    struct Open {
        Device* device;
        bool claimed = false;
        bool reverse = false;
        std::uint8_t lines = 0;
    };
    void putControl(Open& open);
    bool interrupted();
    VirtualPort* ioPortAt(std::uint16_t address, std::uint16_t& base);

    std::map<int, Open> open_;
    int nextFd_ = 3;
    bool justInterrupted_ = false;
};
