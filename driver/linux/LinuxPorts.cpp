// LinuxPorts: the port addresses mapped onto ppdev ioctls or direct port instructions.
#include "driver/linux/LinuxPorts.h"

#include <cerrno>
#include <charconv>
#include <iterator>
#include <cstring>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

namespace {

constexpr std::uint16_t DataOffset = QX580_DATA_OFFSET;
constexpr std::uint16_t StatusOffset = QX580_STATUS_OFFSET;
constexpr std::uint16_t ControlOffset = QX580_CONTROL_OFFSET;
constexpr std::uint8_t DataInputBit = QX580_CONTROL_REVERSE;
constexpr std::uint8_t ControlLineBits = QX580_CONTROL_LINES;
constexpr std::uint8_t Undriven = QX580_UNDRIVEN;
// A call that signals keep interrupting counts as failed after this many tries.
constexpr int InterruptedTries = 16;

std::string hex(std::uint16_t value)
{
    char digits[4];
    return "0x" + std::string(digits, std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr);
}

// What a failed open or claim means for the user, and the cure.
std::string openProblem(const std::string& path, int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return path + ": permission denied; add your user to the group lp (sudo usermod -aG lp $USER) and log in again";
    case ENOENT:
        return path + " does not exist; load the printer port drivers (sudo modprobe parport_pc ppdev)";
    case ENODEV:
    case ENXIO:
        return path + ": no printer port behind this device";
    default:
        return path + ": " + std::strerror(error);
    }
}

// What a call on a port that was open and worked means when it fails now.
std::string runProblem(const std::string& path, int error)
{
    switch (error) {
    case ENODEV:
    case ENXIO:
        return path + ": the port has gone (card removed or its driver unloaded)";
    case EIO:
        return path + ": input/output error (card removed or faulty)";
    default:
        return path + ": " + std::strerror(error);
    }
}

// A system call that a signal interrupted (-EINTR) did nothing and is made again.
template <class Call> int retried(Call call)
{
    int result = call();
    for (int tries = 1; result == -EINTR && tries < InterruptedTries; ++tries)
        result = call();
    return result;
}

int ioctlThroughSignals(KernelCalls& kernel, int fd, unsigned long request, void* argument)
{
    return retried([&] { return kernel.ioctl(fd, request, argument); });
}

} // namespace

LinuxPorts::LinuxPorts(KernelCalls& kernel, Paths paths, std::ostream& errors)
    : kernel_(kernel), paths_(std::move(paths)), errors_(errors)
{
}

LinuxPorts::~LinuxPorts() { close(); }

bool LinuxPorts::open()
{
    const auto reached = [](const Port& port) { return port.means != Port::Means::None; };
    if (reached(lpt1_) || reached(lpt2_))
        return true;
    const ParportMap map = mapParports(paths_.procRoot);
    reach(lpt1_, map.lpt1, map.procListed);
    reach(lpt2_, map.lpt2, map.procListed);
    return reached(lpt1_) || reached(lpt2_);
}

void LinuxPorts::reach(Port& port, const std::optional<ParportDevice>& device, bool procListed)
{
    const std::optional<std::uint16_t> procBase = device ? device->base : std::nullopt;
    std::string problem;
    if (device) {
        const auto failure = openPpdev(port, device->name);
        if (!failure) {
            port.state = port.device;
            return;
        }
        problem = *failure;
    } else {
        problem = "no printer port (none at " + hex(port.legacyBase) + ")";
    }
    // Direct I/O only where the process already may, and only at an address the kernel lists or, when
    // it lists nothing, at the legacy one.
    const bool knownBase = procBase || (!procListed && device);
    if (knownBase && openDirect(port, procBase.value_or(port.legacyBase))) {
        port.state = "direct I/O at " + hex(port.ioBase);
        // Without the kernel's listing nothing says that a port sits at the legacy address.
        if (!procListed)
            tell(port, "no parport driver; " + port.state);
        return;
    }
    tell(port, problem + "; reads give 0xFF");
}

void LinuxPorts::tell(Port& port, const std::string& state)
{
    port.state = state;
    errors_ << "qx580 driver: " << port.lptName << ": " << state << std::endl;
}

std::optional<std::string> LinuxPorts::openPpdev(Port& port, const std::string& device)
{
    const std::string path = paths_.deviceDir + "/" + device;
    const int fd = retried([&] { return kernel_.openDevice(path.c_str()); });
    if (fd < 0)
        return openProblem(path, -fd);
    const auto call = [&](unsigned long request, void* argument) {
        return ioctlThroughSignals(kernel_, fd, request, argument);
    };

    // Exclusive, so that a port another driver holds fails at once instead of blocking the program.
    if (const int error = call(PPEXCL, nullptr); error < 0) {
        kernel_.closeDevice(fd);
        return openProblem(path, -error);
    }
    if (const int error = call(PPCLAIM, nullptr); error < 0) {
        kernel_.closeDevice(fd);
        if (error == -EBUSY || error == -ENXIO)
            return path + " is held by another driver; unload it (sudo rmmod lp) or end the program using the port";
        return openProblem(path, -error);
    }
    unsigned int modes = 0;
    if (call(PPGETMODES, &modes) < 0 || (modes & PARPORT_MODE_TRISTATE) == 0) {
        call(PPRELEASE, nullptr);
        kernel_.closeDevice(fd);
        return path + " cannot turn its data lines to input (no bidirectional mode); set the port to PS/2, EPP or "
                      "ECP in the BIOS setup";
    }
    port.means = Port::Means::Ppdev;
    port.fd = fd;
    port.device = path;
    port.dataInput.reset();
    return std::nullopt;
}

bool LinuxPorts::openDirect(Port& port, std::uint16_t base)
{
    if (kernel_.ioperm(base, 3, true) < 0)
        return false;
    port.means = Port::Means::DirectIo;
    port.ioBase = base;
    port.dataInput.reset();
    return true;
}

void LinuxPorts::close()
{
    release(lpt1_);
    release(lpt2_);
}

void LinuxPorts::release(Port& port)
{
    switch (port.means) {
    case Port::Means::None:
        return;
    case Port::Means::Ppdev:
        setDirection(port, false);
        ioctlThroughSignals(kernel_, port.fd, PPRELEASE, nullptr);
        kernel_.closeDevice(port.fd);
        break;
    case Port::Means::DirectIo:
        kernel_.outb(static_cast<std::uint8_t>(port.control & ~DataInputBit), port.ioBase + ControlOffset);
        kernel_.ioperm(port.ioBase, 3, false);
        break;
    }
    port = Port{port.lptName, port.legacyBase};
}

const LinuxPorts::Port* LinuxPorts::servingPort(std::uint16_t address) const
{
    for (const Port* port : {&lpt1_, &lpt2_})
        if (address >= port->legacyBase && address <= port->legacyBase + 2)
            return port;
    return nullptr;
}

std::string LinuxPorts::status(std::uint16_t address) const
{
    const Port* port = servingPort(address);
    if (!port)
        return "no printer port at " + hex(address);
    return std::string(port->lptName) + ": " + port->state;
}

LinuxPorts::Port* LinuxPorts::portFor(std::uint16_t address)
{
    auto* port = const_cast<Port*>(servingPort(address));
    return port && port->means != Port::Means::None ? port : nullptr;
}

std::uint8_t LinuxPorts::read(std::uint16_t address)
{
    Port* port = portFor(address);
    if (!port)
        return Undriven;
    const std::uint16_t offset = address - port->legacyBase;
    if (port->means == Port::Means::DirectIo)
        return kernel_.inb(port->ioBase + offset);
    const unsigned long request = offset == DataOffset ? PPRDATA : offset == StatusOffset ? PPRSTATUS : PPRCONTROL;
    unsigned char value = Undriven;
    if (portCall(*port, request, &value) < 0)
        return Undriven;
    // Data lines that could not be turned as the control register asks carry no answer of the module.
    const bool inputAsked = (port->control & DataInputBit) != 0;
    return offset == DataOffset && port->dataInput.value_or(false) != inputAsked ? Undriven : value;
}

void LinuxPorts::write(std::uint16_t address, std::uint8_t value)
{
    Port* port = portFor(address);
    if (!port)
        return;
    const std::uint16_t offset = address - port->legacyBase;
    if (offset == ControlOffset) {
        writeControl(*port, value);
    } else if (offset == DataOffset) {
        if (port->means == Port::Means::DirectIo) {
            kernel_.outb(value, port->ioBase);
        } else {
            unsigned char data = value;
            portCall(*port, PPWDATA, &data);
        }
    } // the status register takes no writes
}

void LinuxPorts::writeControl(Port& port, std::uint8_t value)
{
    port.control = value;
    const bool input = (value & DataInputBit) != 0;
    if (port.means == Port::Means::DirectIo) {
        kernel_.outb(value, port.ioBase + ControlOffset); // the register takes bit 5 itself
        port.dataInput = input;
        return;
    }
    // ppdev sets the lines and the direction in two calls. The PC lets go of the data lines before any
    // strobe that makes the module drive them, and takes them back only after the strobe is over, so
    // that the two never drive at once: lines meant for input are not set while the PC still drives, and
    // the PC does not drive again while the lines that end the strobe may not have been set.
    unsigned char lines = value & ControlLineBits;
    if (input && !setDirection(port, true))
        return;
    if (portCall(port, PPWCONTROL, &lines) == 0 && !input)
        setDirection(port, false);
}

bool LinuxPorts::setDirection(Port& port, bool input)
{
    if (port.dataInput == input)
        return true;
    int reverse = input ? 1 : 0;
    if (portCall(port, PPDATADIR, &reverse) < 0)
        return false; // the lines stay as they were, and the next change tries again
    port.dataInput = input;
    return true;
}

int LinuxPorts::portCall(Port& port, unsigned long request, void* argument)
{
    const int result = ioctlThroughSignals(kernel_, port.fd, request, argument);
    if (result < 0) {
        port.failing[request] = -result;
        const std::string problem = runProblem(port.device, -result) + "; reads give 0xFF";
        if (port.toldCauses.insert(-result).second)
            tell(port, problem);
        else
            port.state = problem; // the status follows the cause of the moment; the stream has it already
    } else if (!port.failing.empty() && port.failing.erase(request) && port.failing.empty()) {
        // Every kind of call that failed has worked since: the port is back. (The first test keeps a port
        // that works to one comparison per call.)
        port.toldCauses.clear();
        tell(port, port.device + " works again");
        port.state = port.device;
    }
    return result;
}
