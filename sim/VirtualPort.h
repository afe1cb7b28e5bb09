// VirtualPort: a simulated PC printer port with the modules on its bus, recording every access.
// The bus itself is the C line model that the kernel driver compiles too.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/PortLines.h"
#include "sim/Qx580Module.h"

struct PortAccess {
    enum class Kind { Write, Read };
    std::uint16_t address;
    std::uint8_t value;
    Kind kind;

    friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

class VirtualPort {
public:
    // Data register at `base`, status at base + 1, control at base + 2. The bus's state lies in `bus`,
    // which may be shared with other processes; the clock is this process's. Both must outlive the port.
    VirtualPort(std::uint16_t base, qx580_bus& bus, const SimClock& clock);
    VirtualPort(const VirtualPort&) = delete;
    VirtualPort& operator=(const VirtualPort&) = delete;

    std::uint16_t base() const { return base_; }
    bool serves(std::uint16_t address) const { return address >= base_ && address < base_ + QX580_PORT_REGISTERS; }

    // A bus whose state is damaged (qx580_bus_fault) takes no access: reads give undriven lines, writes
    // go nowhere, and the port's owner is told at once.
    void write(std::uint16_t address, std::uint8_t value);
    std::uint8_t read(std::uint16_t address);
    // Called at each access that meets a damaged bus.
    void whenDamaged(std::function<void()> tell) { tellOfDamage_ = std::move(tell); }

    // Wires a module at `baseAddress` to the bus, powered on now; a bus holds QX580_BUS_MODULES at most.
    Qx580Module attach(std::uint8_t baseAddress);
    // The modules on the bus, in the order they were wired.
    std::vector<Qx580Module> modules() const;
    // Powers the port and its modules off and on: control 0, every module running from 0 now, the
    // wiring and the fault counts kept.
    void powerCycle();

    PortLines lines() const { return PortLines::of(bus_.lines); }
    // What stands on D0-D7 now: the PC's latch while it drives, else the modules' bytes; undriven lines read 1.
    std::uint8_t dataLines() const { return qx580_bus_data_lines(&bus_, &clock_); }

    const std::vector<PortAccess>& record() const { return record_; }
    void clearRecord() { record_.clear(); }
    // Long runs switch the record off so that it does not grow without end.
    void setRecording(bool on) { recording_ = on; }
    // Register accesses that reached the bus, from every process that shares it.
    unsigned long accesses() const { return bus_.accesses; }
    // Moments at which the PC and a module, or two modules, drove the data lines at once.
    int contentionFaults() const { return static_cast<int>(bus_.contention_faults); }
    // Strobes that were neither a read nor a write, and addresses offered while the PC did not drive.
    int rejectedSequences() const { return static_cast<int>(bus_.rejected_sequences); }

private:
    bool damaged()
    {
        if (qx580_bus_fault(&bus_) == QX580_BUS_SOUND) [[likely]]
            return false;
        if (tellOfDamage_)
            tellOfDamage_();
        return true;
    }

    std::uint16_t base_;
    qx580_bus& bus_;
    const SimClock& simClock_;
    qx580_clock clock_; // simClock_ as the line model takes it
    std::vector<PortAccess> record_;
    bool recording_ = true;
    std::function<void()> tellOfDamage_;
};
