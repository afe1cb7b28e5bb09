// LptPort: first use, each action's bus sequences under one claim, and a removed port taken up again.
#include "driver/linux/LptPort.h"

#include "driver/linux/DirectIoPort.h"
#include "driver/linux/PortCauses.h"
#include "driver/linux/PpdevPort.h"

namespace {

// How often the kernel's listing is read again for a port that has gone.
constexpr auto LookAgain = std::chrono::milliseconds(200);

} // namespace

LptPort::LptPort(const char* name, std::uint16_t legacyBase, KernelCalls& kernel, const PortPaths& paths,
                 std::ostream& errors)
    : legacyBase_(legacyBase), kernel_(kernel), paths_(paths), teller_(name, errors)
{
}

void LptPort::open(const LptPort& sibling)
{
    sibling_ = &sibling;
    open_ = true;
}

void LptPort::close()
{
    if (backend_)
        backend_->close();
    backend_.reset();
    device_.reset();
    open_ = reached_ = lost_ = taken_ = refused_ = false;
    depth_ = 0;
    teller_.reset();
}

PortBackend* LptPort::usable()
{
    if (!open_)
        return nullptr;
    if (!reached_)
        reach();
    else if (lost_ && kernel_.now() >= nextLook_)
        lookForReturn();
    return backend_.get();
}

void LptPort::reach()
{
    reached_ = true;
    const ParportMap map = mapParports(paths_.procRoot);
    const std::optional<ParportDevice>& device = legacyBase_ == QX580_LPT1_BASE ? map.lpt1 : map.lpt2;
    const std::string cause = device ? takeUp(*device, map.procListed, true)
                                     : PortCauses::noPort(legacyBase_, usbPrinterDevice(paths_.deviceDir));
    if (!cause.empty())
        teller_.tell(cause + PortCauses::Unreached);
}

void LptPort::lookForReturn()
{
    nextLook_ = kernel_.now() + LookAgain;
    const std::optional<ParportDevice> back =
        device_->base ? listedAtBase(paths_.procRoot, *device_->base, sibling_->deviceName())
                      : (isListed(paths_.procRoot, device_->name) ? device_ : std::nullopt);
    if (!back)
        return;
    // ppdev served the port before it went: a device file that is not there yet is udev's delay, no
    // reason for direct I/O on a port that the kernel's drivers have again
    const std::string cause = takeUp(*back, true, false);
    if (cause.empty()) {
        lost_ = false;
        teller_.worksAgain(paths_.deviceDir + "/" + back->name);
    } else {
        teller_.failing(cause); // back, but not usable yet (udev may not have granted the group yet)
    }
}

std::string LptPort::takeUp(const ParportDevice& device, bool procListed, bool directIoAllowed)
{
    const std::string path = paths_.deviceDir + "/" + device.name;
    PpdevPort::Opened opened = PpdevPort::open(kernel_, path, {procListed ? paths_.procRoot : "", device.name}, teller_);
    if (opened.port) {
        backend_ = std::move(opened.port);
        device_ = device;
        teller_.quietly(path);
        return {};
    }
    // Direct I/O only where no ppdev device serves the port, never at a USB adapter's base 0 (such a
    // port is on the USB, not at an I/O address), and only at a base the kernel lists or, where it lists
    // no ports at all, at the legacy one. A base of 0 stands for "none of these".
    const std::uint16_t base = device.base.value_or(procListed ? 0 : legacyBase_);
    if (directIoAllowed && opened.noPpdev && base != 0)
        if (std::unique_ptr<DirectIoPort> direct = DirectIoPort::open(kernel_, base)) {
            backend_ = std::move(direct);
            device_ = device;
            teller_.tell(PortCauses::directIo(base, device.base.has_value()));
            return {};
        }
    return opened.cause;
}

bool LptPort::take(PortWait wait)
{
    PortBackend* backend = usable();
    if (!backend)
        return false;
    if (backend->claim(wait))
        return true;
    forgetIfGone(); // the port may have gone between its open and this claim
    return false;
}

void LptPort::letGo()
{
    backend_->release();
    forgetIfGone();
}

void LptPort::forgetIfGone()
{
    if (!backend_->gone())
        return;
    // The port was removed: nothing reaches it until a port at its base is listed again.
    backend_.reset();
    lost_ = true;
    nextLook_ = kernel_.now();
}

bool LptPort::beginSequence(PortWait wait)
{
    if (depth_++ == 0) {
        taken_ = take(wait);
        refused_ = !taken_ && backend_; // reached, and not gone
    }
    return !refused_;
}

void LptPort::endSequence()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    if (taken_)
        letGo();
    taken_ = false;
}

template <class Access> void LptPort::withPort(Access access)
{
    if (depth_ > 0) {
        if (taken_)
            access(*backend_);
        return;
    }
    if (!take(PortWait::Brief))
        return;
    access(*backend_);
    letGo();
}

std::uint8_t LptPort::read(std::uint16_t address)
{
    std::uint8_t value = QX580_UNDRIVEN;
    withPort([&](PortBackend& backend) { value = backend.read(static_cast<std::uint16_t>(address - legacyBase_)); });
    return value;
}

void LptPort::write(std::uint16_t address, std::uint8_t value)
{
    const auto offset = static_cast<std::uint16_t>(address - legacyBase_);
    if (offset == QX580_STATUS_OFFSET)
        return; // the status register takes no writes
    withPort([&](PortBackend& backend) {
        if (offset == QX580_DATA_OFFSET)
            backend.writeData(value);
        else
            backend.writeControl(value);
    });
}

std::string LptPort::status()
{
    usable();
    return teller_.status();
}
