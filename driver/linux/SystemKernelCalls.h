// SystemKernelCalls: the real system calls and x86 port instructions.
#pragma once

#include "driver/linux/KernelCalls.h"

// LinuxDriver::ports makes one function-local static instance and passes it to its LinuxPorts
// along with std::cerr, so it lasts until the program ends and every port of the driver shares it.
class SystemKernelCalls final : public KernelCalls {
public:
    int openDevice(const char* path) override;
    int ioctl(int fd, unsigned long request, void* argument) override;
    int claim(int fd, std::chrono::milliseconds lockWait, std::chrono::milliseconds claimWait) override;
    int release(int fd) override;
    int markOurs(int fd) override;
    int foreignPpdevUsers(int fd, int ownDevices, int ownMarks) override;
    void closeDevice(int fd) override;
    int ioperm(std::uint16_t from, int count, bool on) override;
    std::uint8_t inb(std::uint16_t port) override;
    void outb(std::uint8_t value, std::uint16_t port) override;
    // A steady_clock time point, so it never goes backwards when the wall clock is set.
    std::chrono::steady_clock::time_point now() override;
    int statNode(const char* path, Node& node) override;
    Membership membership(const char* group) override;
    std::vector<std::string> processGroups() override;
};
