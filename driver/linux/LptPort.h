// LptPort: one of the two printer ports, LPT1 or LPT2, reached at its first use and taken up again
// when a removed port returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "driver/linux/KernelCalls.h"
#include "driver/linux/ParportMap.h"
#include "driver/linux/PortBackend.h"
#include "driver/linux/PortTeller.h"
#include "port/PortWait.h"
#include "port/qx580_bus.h"

struct PortPaths {
    std::string procRoot = "/proc/sys/dev/parport";
    std::string deviceDir = "/dev";
    std::string moduleDir = "/sys/module"; // a folder for each kernel driver loaded
};

class LptPort {
public:
    // Addressed as legacyBase to legacyBase + 2, whatever base the port that serves it has.
    LptPort(const char* name, std::uint16_t legacyBase, KernelCalls& kernel, const PortPaths& paths,
            std::ostream& errors);
    LptPort(const LptPort&) = delete;
    LptPort& operator=(const LptPort&) = delete;

    std::uint16_t legacyBase() const { return legacyBase_; }
    bool serves(std::uint16_t address) const
    {
        return address >= legacyBase_ && address < legacyBase_ + QX580_PORT_REGISTERS;
    }
    // From open to close the port may be reached; `sibling` is the other one, which never gets the same device.
    void open(const LptPort& sibling);
    void close();

    // The bracket of one action's bus sequences: the port is taken at the outermost begin and let go at
    // its end. False when a port that is reached could not be taken: the accesses inside reach nothing.
    bool beginSequence(PortWait wait);
    void endSequence();
    // Outside a sequence, an access takes the port for itself alone.
    std::uint8_t read(std::uint16_t address);
    void write(std::uint16_t address, std::uint8_t value);
    // "LPT1: /dev/parport0", or why the port is not reached now.
    std::string status();
    // Open, reached, and no cause of failure since it last worked.
    bool reached() { return usable() && teller_.working(); }

private:
    // The backend once the port is reached at its first use, or null; a removed port is looked for again.
    PortBackend* usable();
    void reach();
    void lookForReturn();
    // The port behind the device, through ppdev, else by direct I/O where `directIoAllowed` and the
    // rules for it allow; the cause where neither serves.
    std::string takeUp(const ParportDevice& device, bool procListed, bool directIoAllowed);
    bool take(PortWait wait);
    void letGo();
    void forgetIfGone();
    template <class Access> void withPort(Access access);
    const std::string& deviceName() const { return device_ ? device_->name : noName_; }

    const std::uint16_t legacyBase_;
    KernelCalls& kernel_;
    const PortPaths& paths_;
    PortTeller teller_;
    const LptPort* sibling_ = nullptr;
    bool open_ = false;
    bool reached_ = false;
    std::unique_ptr<PortBackend> backend_;
    std::optional<ParportDevice> device_; // the parport device that serves the port, or that has gone
    bool lost_ = false;                   // the device has gone: it is looked for again from time to time
    std::chrono::steady_clock::time_point nextLook_{};
    int depth_ = 0;      // brackets begun and not ended
    bool taken_ = false; // the port is taken for the outermost one
    bool refused_ = false; // a reached port could not be taken for it
    const std::string noName_;
};
