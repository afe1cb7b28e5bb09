// SimKernel: ppdev devices and direct I/O as the kernel offers them, on the simulated printer ports.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/linux/KernelCalls.h"
#include "sim/VirtualPort.h"

class SimKernel final : public KernelCalls {
public:
    struct Device {
        VirtualPort* port = nullptr;
        int openError = 0;    // errno that open gives, 0 for none
        unsigned modes = 0x3; // PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE
        int modesError = 0;   // errno that PPGETMODES gives
        // Another device holds the port (lp printing, a program that keeps it): a claim sleeps until it
        // is given up. So does a claim while another file of this device has the port.
        bool held = false;
        // Held by another device until then (a page of a print job): a claim that may wait so long gets
        // the port at that moment.
        std::chrono::steady_clock::time_point heldUntil{};
        // Another device registered for the port alone: a registration of ours is refused with ENXIO.
        bool exclusive = false;
        // Files of other programs, not of this library, whose ppdev devices are registered on the port.
        int foreignFiles = 0;
        // Unplugged: the file is gone, and files still open get the kernel's dummy operations, which
        // succeed and read 0, but for PPGETMODES (ENODEV) and a first claim (ENXIO, nothing to register on).
        bool removed = false;
        // The errno that an ioctl with this request gives now (0 for none): a failing direction switch.
        std::function<int(unsigned long request)> ioctlFault;
        int opens = 0; // how often the file was opened
        // What stat says of the file.
        std::string group = "lp";
        unsigned mode = 020660; // a character device, rw-rw----
        // The port's control register as ppdev leaves it: the four lines, and the direction.
        std::uint8_t lines = 0;
        bool reverse = false;
    };

    // ppdev device files by path, e.g. "/dev/parport0"
    std::map<std::string, Device> devices;
    // ports that direct I/O reaches, by base address, once the process may use it
    std::map<std::uint16_t, VirtualPort*> ioPorts;
    bool ioAllowed = false;
    // A signal that interrupts every call once before it is made.
    bool interruptEveryCall = false;
    // Where the user stands with each group by name (none listed: neither in it nor having it), and the
    // groups the process has.
    std::map<std::string, Membership> memberships;
    std::vector<std::string> groups{"users"};
    // The clock that now() gives; a claim that waits moves it on.
    std::chrono::steady_clock::time_point clock{};

    int openDescriptors() const { return static_cast<int>(open_.size()); }
    int claimedDescriptors() const;
    // Claims made on a file whose earlier claim was given up while it waited: on the real kernel such a
    // file is still on the port's list of waiters, and a second claim corrupts that list.
    int staleClaims() const { return staleClaims_; }
    int claimsMade() const { return claimsMade_; }
    // Claims made while a foreign program's ppdev device was registered on the port: on the real kernel
    // each may leave both programs asleep for good, if that program claims meanwhile.
    int claimsBesideForeign() const { return claimsBesideForeign_; }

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
    std::chrono::steady_clock::time_point now() override { return clock; }
    int statNode(const char* path, Node& node) override;
    Membership membership(const char* group) override { return memberships[group]; }
    std::vector<std::string> processGroups() override { return groups; }

private:
    struct Open {
        Device* device;
        bool registered = false; // ppdev registers with the port at the first claim
        bool claimed = false;
        bool waiting = false;    // a claim was given up while it waited
        bool marked = false;
    };
    static void putControl(Device& device);
    bool interrupted(bool& justInterrupted);
    int deadCall(Open& open, unsigned long request, void* argument);
    VirtualPort* ioPortAt(std::uint16_t address, std::uint16_t& base);

    std::map<int, Open> open_;
    int nextFd_ = 3;
    bool justInterrupted_ = false;
    bool justInterruptedClaim_ = false;
    int staleClaims_ = 0;
    int claimsMade_ = 0;
    int claimsBesideForeign_ = 0;
};
