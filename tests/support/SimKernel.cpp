// SimKernel: the ppdev ioctls the driver uses, each one register write or read on the virtual port.
#include "SimKernel.h"

#include <cerrno>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

int SimKernel::claimedDescriptors() const
{
    int claimed = 0;
    for (const auto& [fd, open] : open_)
        claimed += open.claimed ? 1 : 0;
    return claimed;
}

bool SimKernel::interrupted()
{
    justInterrupted_ = interruptEveryCall && !justInterrupted_;
    return justInterrupted_;
}

int SimKernel::openDevice(const char* path)
{
    if (interrupted())
        return -EINTR;
    const auto found = devices.find(path);
    if (found == devices.end())
        return -ENOENT;
    if (found->second.openError)
        return -found->second.openError;
    open_[nextFd_] = Open{&found->second};
    return nextFd_++;
}

void SimKernel::putControl(Open& open)
{
    // the port's control register as ppdev leaves it: the four lines, and bit 5 for the direction
    VirtualPort& port = *open.device->port;
    port.write(port.base() + QX580_CONTROL_OFFSET,
               static_cast<std::uint8_t>((open.reverse ? QX580_CONTROL_REVERSE : 0) | (open.lines & QX580_CONTROL_LINES)));
}

int SimKernel::ioctl(int fd, unsigned long request, void* argument)
{
    const auto found = open_.find(fd);
    if (found == open_.end())
        return -EBADF;
    Open& open = found->second;
    if (interrupted())
        return -EINTR;
    if (const int error = open.device->ioctlFault ? open.device->ioctlFault(request) : 0)
        return -error;
    VirtualPort& port = *open.device->port;
    auto* byte = static_cast<unsigned char*>(argument);
    switch (request) {
    case PPEXCL:
        return 0;
    case PPCLAIM:
        if (open.device->claimError)
            return -open.device->claimError;
        open.claimed = true;
        return 0;
    case PPRELEASE:
        open.claimed = false;
        return 0;
    case PPGETMODES:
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
        open.lines = *byte & QX580_CONTROL_LINES;
        putControl(open);
        return 0;
    case PPDATADIR:
        open.reverse = *static_cast<int*>(argument) != 0;
        putControl(open);
        return 0;
    default:
        return -ENOTTY;
    }
}

void SimKernel::closeDevice(int fd) { open_.erase(fd); }

int SimKernel::ioperm(std::uint16_t from, int, bool)
{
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
    return port ? port->read(port->base() + (address - base)) : 0xFF;
}

void SimKernel::outb(std::uint8_t value, std::uint16_t address)
{
    std::uint16_t base = 0;
    if (VirtualPort* port = ioPortAt(address, base))
        port->write(port->base() + (address - base), value);
}
