// SimKernel: the ppdev ioctls the driver uses, each one register write or read on the virtual port.
#include "SimKernel.h"

#include <algorithm>
#include <cerrno>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include "port/qx580_bus.h"

// Counts open files whose claim is held, so a file counts once however many claims it made.
int SimKernel::claimedDescriptors() const
{
    int claimed = 0;
    for (const auto& [fd, open] : open_)
        claimed += open.claimed ? 1 : 0;
    return claimed;
}

bool SimKernel::interrupted(bool& justInterrupted)
{
    // With interruptEveryCall set, the flag flips on each call, so every other call reports EINTR.
    // For example, a false flag becomes true and the call is interrupted, then the retry flips it
    // back to false and goes through.
    justInterrupted = interruptEveryCall && !justInterrupted;
    return justInterrupted;
}

int SimKernel::openDevice(const char* path)
{
    if (interrupted(justInterrupted_))
        return -EINTR;
    const auto found = devices.find(path);
    // A removed device looks like a missing file here, before openError is consulted.
    if (found == devices.end() || found->second.removed)
        return -ENOENT;
    if (found->second.openError)
        return -found->second.openError;
    ++found->second.opens;
    open_[nextFd_] = Open{&found->second};
    // Descriptors start at 3 and are never reused, since nextFd_ only grows, even after
    // closeDevice.
    return nextFd_++;
}

void SimKernel::putControl(Device& device)
{
    VirtualPort& port = *device.port;
    // Rebuilds the whole control register from both fields, so setting the lines keeps the
    // direction and the reverse way round.
    port.write(port.base() + QX580_CONTROL_OFFSET,
               static_cast<std::uint8_t>((device.reverse ? QX580_CONTROL_REVERSE : 0) | (device.lines & QX580_CONTROL_LINES)));
}

int SimKernel::claim(int fd, std::chrono::milliseconds lockWait, std::chrono::milliseconds claimWait)
{
    const auto found = open_.find(fd);
    if (found == open_.end())
        return -EBADF;
    Open& open = found->second;
    // The counters are raised before the interruption check, so interrupted claims count as made
    // too.
    ++claimsMade_;
    if (open.device->foreignFiles > 0)
        ++claimsBesideForeign_;
    if (open.waiting)
        ++staleClaims_;
    // the claim that comes after is made on a file opened afresh, so claims take turns by themselves
    if (interrupted(justInterruptedClaim_)) {
        // An interrupted claim leaves the file registered and waiting, so the next claim on the
        // same descriptor counts as stale.
        open.waiting = open.registered = true;
        return -EINTR;
    }
    if (open.claimed)
        return -EINVAL; // "you've already got it"
    const Device& device = *open.device;
    // Only a file's first claim can meet ENXIO; a file already registered skips this even after
    // removal or exclusivity.
    if (!open.registered && (device.removed || device.exclusive))
        return -ENXIO;
    open.registered = true;
    // another file of this device has the port: the lock is waited for, as another program of ours has it
    const bool otherClaim = std::any_of(open_.begin(), open_.end(), [&](const auto& other) {
        return other.first != fd && other.second.device == open.device && other.second.claimed;
    });
    if (otherClaim) {
        clock += lockWait;
        return -ETIMEDOUT;
    }
    if ((device.held || clock < device.heldUntil) && !device.removed) {
        // For example, with clock 0, heldUntil 300 ms and claimWait 500 ms, the clock jumps to 300
        // ms and the claim succeeds. With claimWait 200 ms, the clock moves to 200 ms and the
        // claim times out as waiting.
        if (!device.held && device.heldUntil - clock <= claimWait) {
            clock = device.heldUntil;
        } else {
            clock += claimWait;
            open.waiting = true;
            return -ETIMEDOUT;
        }
    }
    open.claimed = true;
    return 0;
}

// What ppdev does for a file on a removed port: the kernel's dummy operations. The port's modes are
// asked by the file's number, which no port has now; everything else is refused before a claim, as on a
// port that is there.
int SimKernel::deadCall(Open& open, unsigned long request, void* argument)
{
    // PPGETMODES fails whether or not the file is claimed, since it is tested before the claim
    // check.
    if (request == PPGETMODES)
        return -ENODEV;
    if (!open.claimed)
        return -EINVAL;
    switch (request) {
    case PPRELEASE:
        open.claimed = false;
        return 0;
    case PPRDATA:
    case PPRSTATUS:
    case PPRCONTROL:
        *static_cast<unsigned char*>(argument) = 0;
        return 0;
    case PPWDATA:
    case PPWCONTROL:
    case PPDATADIR:
        return 0;
    default:
        return -ENOTTY;
    }
}

int SimKernel::ioctl(int fd, unsigned long request, void* argument)
{
    const auto found = open_.find(fd);
    if (found == open_.end())
        return -EBADF;
    Open& open = found->second;
    // The descriptor is looked up first, so a bad descriptor returns EBADF without using up an
    // interruption.
    if (interrupted(justInterrupted_))
        return -EINTR;
    if (open.device->removed)
        return deadCall(open, request, argument);
    // The fault hook sees every request on a present device, PPRELEASE and PPGETMODES included.
    if (const int error = open.device->ioctlFault ? open.device->ioctlFault(request) : 0)
        return -error;
    VirtualPort& port = *open.device->port;
    auto* byte = static_cast<unsigned char*>(argument);
    switch (request) {
    case PPRELEASE:
        if (!open.claimed)
            return -EINVAL;
        open.claimed = false;
        return 0;
    case PPGETMODES:
        if (open.device->modesError)
            return -open.device->modesError;
        *static_cast<unsigned*>(argument) = open.device->modes;
        return 0;
    }
    if (!open.claimed)
        return -EINVAL; // ppdev refuses register access before a claim
    switch (request) {
    case PPWDATA:
        port.write(port.base(), *byte);
        return 0;
    case PPRDATA:
        *byte = port.read(port.base());
        return 0;
    case PPRSTATUS:
        *byte = port.read(port.base() + QX580_STATUS_OFFSET);
        return 0;
    case PPWCONTROL:
        open.device->lines = *byte & QX580_CONTROL_LINES;
        putControl(*open.device);
        return 0;
    case PPDATADIR:
        // The argument is read as an int here, unlike the byte the other requests use; any nonzero
        // value means reverse.
        open.device->reverse = *static_cast<int*>(argument) != 0;
        putControl(*open.device);
        return 0;
    default:
        return -ENOTTY;
    }
}

// Going through ioctl makes release subject to interruption, the fault hook and dead-port
// behaviour.
int SimKernel::release(int fd) { return ioctl(fd, PPRELEASE, nullptr); }

int SimKernel::markOurs(int fd)
{
    const auto found = open_.find(fd);
    if (found == open_.end())
        return -EBADF;
    found->second.marked = true;
    return 0;
}

int SimKernel::foreignPpdevUsers(int fd, int ownDevices, int ownMarks)
{
    const auto found = open_.find(fd);
    if (found == open_.end())
        return -EBADF;
    const Device* device = found->second.device;
    // Each registered file of this device plus the foreign files, less the marked ones, with the
    // caller's own counts taken off both. For example, with foreignFiles 1, two registered files
    // of which one is marked, ownDevices 1 and ownMarks 1: (3-1)-(1-1) gives 2.
    int devices = device->foreignFiles, marks = 0;
    for (const auto& [other, open] : open_)
        if (open.device == device) {
            devices += open.registered ? 1 : 0;
            marks += open.marked ? 1 : 0;
        }
    return std::max(0, (devices - ownDevices) - (marks - ownMarks));
}

// Erasing the entry also drops any claim it held; an unknown descriptor is ignored.
void SimKernel::closeDevice(int fd) { open_.erase(fd); }

int SimKernel::ioperm(std::uint16_t from, int, bool)
{
    // Only the start address must exactly match a base in ioPorts; the count and on arguments are
    // not checked.
    return ioAllowed && ioPorts.count(from) ? 0 : -EPERM;
}

VirtualPort* SimKernel::ioPortAt(std::uint16_t address, std::uint16_t& base)
{
    for (auto& [at, port] : ioPorts)
        if (address >= at && address < at + QX580_PORT_REGISTERS) {
            base = at;
            return port;
        }
    return nullptr;
}

// Direct I/O reaches the virtual port at its own addresses, whatever base the card has.
std::uint8_t SimKernel::inb(std::uint16_t address)
{
    std::uint16_t base = 0;
    VirtualPort* port = ioPortAt(address, base);
    // Addresses that reach no port read as QX580_UNDRIVEN.
    return port ? port->read(port->base() + (address - base)) : QX580_UNDRIVEN;
}

void SimKernel::outb(std::uint8_t value, std::uint16_t address)
{
    std::uint16_t base = 0;
    if (VirtualPort* port = ioPortAt(address, base))
        port->write(port->base() + (address - base), value);
}

int SimKernel::statNode(const char* path, Node& node)
{
    const auto found = devices.find(path);
    // Mirrors openDevice's missing check but not openError, so stat can succeed on a file that
    // fails to open.
    if (found == devices.end() || found->second.removed)
        return -ENOENT;
    node = {found->second.group, found->second.mode};
    return 0;
}
