// PpdevPort: a printer port reached through the kernel's ppdev device, claimed for one user action at a
// time and never exclusively, so that the printer driver lp and other programs share it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "driver/linux/KernelCalls.h"
#include "driver/linux/PortBackend.h"
#include "driver/linux/PortTeller.h"

class PpdevPort final : public PortBackend {
public:
    // Where the kernel lists the port: for the name of a device that holds it, and whether it is there.
    struct Listing {
        std::string procRoot;
        std::string name; // "parport1"
    };
    struct Opened {
        std::unique_ptr<PpdevPort> port;
        std::string cause;    // why not, where port is null
        bool noPpdev = false; // no ppdev device serves the port at all
    };

    // Opens the device file and asks whether the port is bidirectional; nothing claims it yet.
    static Opened open(KernelCalls& kernel, const std::string& device, Listing listing, PortTeller& teller);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    bool claim(PortWait wait) override;
    void release() override;
    void writeData(std::uint8_t value) override;
    void writeControl(std::uint8_t value) override;
    std::uint8_t read(std::uint16_t offset) override;
    bool gone() const override { return gone_; }
    void close() override;

private:
    PpdevPort(KernelCalls& kernel, std::string device, Listing listing, PortTeller& teller, int fd);

    // The descriptor of the device file that carries this library's mark, opened just before the first
    // claim through `fd_` registers its device and closed after `fd_`: a program of ours that leaves the
    // port alone beside a foreign one has neither, and so never hides that one from the others.
    void mark();
    bool reopen();
    void dropDescriptor();
    // Whether a program that is not of this library has the port open through ppdev: then the port is
    // not claimed, and the cause is told.
    bool besideForeignUser();
    // Removed ports answer every call with success and zeros; only the question of their modes fails.
    void probe();
    void goneNow();
    bool setDirection(bool input);
    // One ioctl on the open port, made again when a signal interrupts it; failures and recovery are told.
    int portCall(unsigned long request, void* argument);
    template <class Call> int tracked(unsigned long request, Call call);
    void failed(unsigned long request, const std::string& cause);
    void worked(unsigned long request);

    KernelCalls& kernel_;
    const std::string device_; // "/dev/parport1"
    const Listing listing_;
    PortTeller& teller_;
    int fd_;
    int mark_ = -1;
    bool registered_ = false; // ppdev has registered the device of `fd_` with the port (at its first claim)
    bool claimed_ = false;
    bool probed_ = false; // since the claim
    bool gone_ = false;
    std::optional<bool> dataInput_; // what the data lines were last set to
    std::uint8_t control_ = 0;      // the last control value asked for
    std::set<unsigned long> failing_; // the requests that failed last time they were made
};
