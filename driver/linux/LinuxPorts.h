// LinuxPorts: the two printer ports reached through ppdev or direct I/O, addressed as 0x378-0x37A and 0x278-0x27A.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "driver/linux/KernelCalls.h"
#include "driver/linux/ParportMap.h"
#include "port/qx580_bus.h"

class LinuxPorts {
public:
    struct Paths {
        std::string procRoot = "/proc/sys/dev/parport";
        std::string deviceDir = "/dev";
    };

    // Unreachable ports are told about on `errors`, one line each; so is a port that starts failing after
    // a good open (once per cause) and once more when it works again.
    LinuxPorts(KernelCalls& kernel, Paths paths, std::ostream& errors);
    ~LinuxPorts();
    LinuxPorts(const LinuxPorts&) = delete;
    LinuxPorts& operator=(const LinuxPorts&) = delete;

    // True when at least one of the two ports is reached; harmless to repeat.
    bool open();
    // Data lines back to output, then release; harmless when nothing is open and when repeated.
    void close();

    // Addresses that no reached port serves read 0xFF and ignore writes.
    std::uint8_t read(std::uint16_t address);
    void write(std::uint16_t address, std::uint8_t value);
    // One short line on the port that the address belongs to: its device, or why it is not reached or
    // fails now, as the last line on `errors` told it.
    std::string status(std::uint16_t address) const;

private:
    struct Port {
        Port(const char* name, std::uint16_t legacy) : lptName(name), legacyBase(legacy) {}
        const char* lptName;
        std::uint16_t legacyBase;
        enum class Means { None, Ppdev, DirectIo } means = Means::None;
        int fd = -1;
        std::uint16_t ioBase = 0;                // where direct I/O reaches the port
        std::string device;                      // the ppdev device file, once open
        std::optional<bool> dataInput;           // what the data lines were last set to
        std::uint8_t control = 0;                // the last control value asked for
        std::string state = "driver not open";   // for status(), without the port's name
        std::map<unsigned long, int> failing;    // ioctl request -> errno, for calls that failed last time
        std::set<int> toldCauses;                // the errnos told since the port last worked
    };

    Port* portFor(std::uint16_t address);
    const Port* servingPort(std::uint16_t address) const;
    void reach(Port& port, const std::optional<ParportDevice>& device, bool procListed);
    std::optional<std::string> openPpdev(Port& port, const std::string& device);
    bool openDirect(Port& port, std::uint16_t base);
    void writeControl(Port& port, std::uint8_t value);
    bool setDirection(Port& port, bool input);
    void release(Port& port);
    // One ioctl on an open port, retried when a signal interrupts it; failures and recovery are told.
    int portCall(Port& port, unsigned long request, void* argument);
    void tell(Port& port, const std::string& state);

    KernelCalls& kernel_;
    Paths paths_;
    std::ostream& errors_;
    Port lpt1_{"LPT1", QX580_LPT1_BASE};
    Port lpt2_{"LPT2", QX580_LPT2_BASE};
};
