// PpdevPort: the port's registers as ppdev ioctls, each action's sequences under a claim of their own.
#include "driver/linux/PpdevPort.h"

#include <algorithm>
#include <cerrno>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include "driver/linux/ParportMap.h"
#include "driver/linux/PortCauses.h"
#include "port/qx580_bus.h"

namespace {

// A call that signals keep interrupting counts as failed after this many tries.
constexpr int InterruptedTries = 16;

template <class Call> int retried(Call call)
{
    int result = call();
    for (int tries = 1; result == -EINTR && tries < InterruptedTries; ++tries)
        result = call();
    return result;
}

} // namespace

PpdevPort::Opened PpdevPort::open(KernelCalls& kernel, const std::string& device, Listing listing, PortTeller& teller)
{
    const int fd = retried([&] { return kernel.openDevice(device.c_str()); });
    if (fd < 0) {
        const int error = -fd;
        const bool noNode = error == ENOENT || error == ENODEV || error == ENXIO;
        if (noNode && !listing.procRoot.empty() && !isListed(listing.procRoot, listing.name))
            return {nullptr, PortCauses::vanished(device), false};
        return {nullptr, PortCauses::cannotOpen(kernel, device, error), noNode};
    }
    unsigned int modes = 0;
    const int asked = retried([&] { return kernel.ioctl(fd, PPGETMODES, &modes); });
    if (asked < 0 || (modes & PARPORT_MODE_TRISTATE) == 0) {
        kernel.closeDevice(fd);
        if (asked == -ENODEV)
            return {nullptr, PortCauses::vanished(device), false};
        return {nullptr, asked < 0 ? PortCauses::modesUnknown(device, -asked) : PortCauses::notBidirectional(device), false};
    }
    return {std::unique_ptr<PpdevPort>(new PpdevPort(kernel, device, std::move(listing), teller, fd)), {}, false};
}

PpdevPort::PpdevPort(KernelCalls& kernel, std::string device, Listing listing, PortTeller& teller, int fd)
    : kernel_(kernel), device_(std::move(device)), listing_(std::move(listing)), teller_(teller), fd_(fd)
{
}

PpdevPort::~PpdevPort() { close(); }

void PpdevPort::mark()
{
    mark_ = retried([&] { return kernel_.openDevice(device_.c_str()); });
    if (mark_ >= 0 && kernel_.markOurs(mark_) != 0) {
        kernel_.closeDevice(mark_);
        mark_ = -1; // the other programs of this library take this one for a foreign program
    }
}

bool PpdevPort::reopen()
{
    const int fd = retried([&] { return kernel_.openDevice(device_.c_str()); });
    if (fd == -ENOENT) { // devtmpfs takes the file away with the port
        goneNow();
        return false;
    }
    if (fd < 0) {
        failed(PPCLAIM, PortCauses::cannotOpen(kernel_, device_, -fd));
        return false;
    }
    fd_ = fd;
    // a new registration starts from the kernel's own idea of the lines
    dataInput_.reset();
    return true;
}

void PpdevPort::dropDescriptor()
{
    kernel_.closeDevice(fd_);
    fd_ = -1;
    claimed_ = registered_ = false;
    // the mark goes after the device that it stands for
    if (mark_ >= 0)
        kernel_.closeDevice(mark_);
    mark_ = -1;
}

bool PpdevPort::besideForeignUser()
{
    if (kernel_.foreignPpdevUsers(fd_, registered_ ? 1 : 0, mark_ >= 0 ? 1 : 0) <= 0)
        return false; // where the kernel does not say, the port is claimed as it always was
    // A file that another program keeps open keeps a removed port's devices too: no claim shows the removal.
    if (!isListed(listing_.procRoot, listing_.name))
        goneNow();
    else
        failed(PPCLAIM, PortCauses::openThroughPpdev(device_));
    return true;
}

bool PpdevPort::claim(PortWait wait)
{
    if (gone_)
        return false;
    // A claim that another signal interrupts is made again, on the rest of the same waits.
    const PortPatience patience = patienceOf(wait);
    const auto deadline = kernel_.now() + patience.lock + patience.claim;
    for (int tries = 0; tries < InterruptedTries; ++tries) {
        if (fd_ < 0 && !reopen())
            return false;
        if (besideForeignUser())
            return false;
        if (mark_ < 0)
            mark();
        const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - kernel_.now()),
                                   std::chrono::milliseconds(0));
        const int result = kernel_.claim(fd_, std::min(patience.lock, left), std::min(patience.claim, left));
        registered_ = true;
        if (result == 0) {
            claimed_ = true;
            probed_ = false;
            worked(PPCLAIM);
            return true;
        }
        // A claim given up still waits in the kernel, which would hand the port to it later: only
        // closing the file takes it back.
        if (result == -EINTR || result == -ETIMEDOUT)
            dropDescriptor();
        if (result == -EINTR)
            continue;
        if (result == -ENXIO && !isListed(listing_.procRoot, listing_.name)) {
            goneNow(); // the port went between the open and the claim
            return false;
        }
        if (result == -ETIMEDOUT || result == -ENXIO) {
            // ENXIO on a port still listed: a device registered for the port alone refuses all others.
            failed(PPCLAIM, PortCauses::heldBy(device_, activeDevice(listing_.procRoot, listing_.name)));
            return false;
        }
        failed(PPCLAIM, PortCauses::failing(device_, -result));
        return false;
    }
    return false;
}

void PpdevPort::release()
{
    if (!claimed_)
        return;
    if (!probed_)
        probe(); // a sequence of writes alone, so that a removal shows before the next one
    if (claimed_) {
        tracked(PPRELEASE, [&] { return kernel_.release(fd_); });
        claimed_ = false;
    }
}

void PpdevPort::probe()
{
    probed_ = true;
    unsigned int modes = 0;
    if (retried([&] { return kernel_.ioctl(fd_, PPGETMODES, &modes); }) == -ENODEV)
        goneNow();
}

void PpdevPort::goneNow()
{
    if (gone_)
        return;
    gone_ = true;
    teller_.failing(PortCauses::gone(device_));
    if (fd_ >= 0) {
        if (claimed_)
            kernel_.release(fd_);
        dropDescriptor();
    }
}

void PpdevPort::writeData(std::uint8_t value)
{
    unsigned char data = value;
    portCall(PPWDATA, &data);
}

std::uint8_t PpdevPort::read(std::uint16_t offset)
{
    const unsigned long request = offset == QX580_DATA_OFFSET     ? PPRDATA
                                  : offset == QX580_STATUS_OFFSET ? PPRSTATUS
                                                                  : PPRCONTROL;
    unsigned char value = QX580_UNDRIVEN;
    if (portCall(request, &value) < 0)
        return QX580_UNDRIVEN;
    if (request != PPRCONTROL) {
        probe(); // a removed port reads 0, which the search would take for a module
        if (gone_)
            return QX580_UNDRIVEN;
    }
    // Data lines that could not be turned as the control register asks carry no answer of the module.
    const bool inputAsked = (control_ & QX580_CONTROL_REVERSE) != 0;
    return offset == QX580_DATA_OFFSET && dataInput_.value_or(false) != inputAsked ? QX580_UNDRIVEN : value;
}

void PpdevPort::writeControl(std::uint8_t value)
{
    control_ = value;
    const bool input = (value & QX580_CONTROL_REVERSE) != 0;
    // ppdev sets the lines and the direction in two calls. The PC lets go of the data lines before any
    // strobe that makes the module drive them, and takes them back only after the strobe is over, so
    // that the two never drive at once: lines meant for input are not set while the PC still drives, and
    // the PC does not drive again while the lines that end the strobe may not have been set.
    unsigned char lines = value & QX580_CONTROL_LINES;
    if (input && !setDirection(true))
        return;
    if (portCall(PPWCONTROL, &lines) == 0 && !input)
        setDirection(false);
}

bool PpdevPort::setDirection(bool input)
{
    if (dataInput_ == input)
        return true;
    int reverse = input ? 1 : 0;
    if (portCall(PPDATADIR, &reverse) < 0)
        return false; // the lines stay as they were, and the next change tries again
    dataInput_ = input;
    return true;
}

void PpdevPort::close()
{
    if (fd_ < 0)
        return;
    // The data lines are left driven, as the next user of the port expects them.
    const PortPatience patience = patienceOf(PortWait::Brief);
    if (dataInput_.value_or(false) &&
        (claimed_ || (!besideForeignUser() && kernel_.claim(fd_, patience.lock, patience.claim) == 0))) {
        claimed_ = true;
        setDirection(false);
    }
    if (claimed_)
        kernel_.release(fd_);
    dropDescriptor();
}

int PpdevPort::portCall(unsigned long request, void* argument)
{
    return tracked(request, [&] { return kernel_.ioctl(fd_, request, argument); });
}

template <class Call> int PpdevPort::tracked(unsigned long request, Call call)
{
    if (gone_ || fd_ < 0)
        return -ENODEV;
    const int result = retried(call);
    if (result == -ENODEV)
        goneNow();
    else if (result < 0)
        failed(request, PortCauses::failing(device_, -result));
    else
        worked(request);
    return result;
}

void PpdevPort::failed(unsigned long request, const std::string& cause)
{
    failing_.insert(request);
    teller_.failing(cause);
}

void PpdevPort::worked(unsigned long request)
{
    // Every kind of call that failed has worked since: the port is back. (The first test keeps a port
    // that works to one comparison per call.)
    if (!failing_.empty() && failing_.erase(request) && failing_.empty())
        teller_.worksAgain(device_);
}
