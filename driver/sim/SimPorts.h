// SimPorts: the two printer ports of the simulated bench as the driver library's functions reach them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "driver/sim/BenchHold.h"
#include "driver/sim/BenchPlacement.h"
#include "port/PortWait.h"
#include "port/qx580_bus.h"
#include "sim/SimBench.h"

class SimPorts {
public:
    // Finds the bench, or says why there is none; the ports are reached from then until close.
    void open();
    void close() { open_ = false; }
    bool isOpen() const { return open_; }

    // Like a real driver, a closed one reaches no port: reads give undriven lines and writes go nowhere.
    std::uint8_t read(std::uint16_t address)
    {
        std::uint8_t value = QX580_UNDRIVEN;
        onPort(address, [&](VirtualPort& port) { value = port.read(address); });
        return value;
    }
    void write(std::uint16_t address, std::uint8_t value)
    {
        onPort(address, [&](VirtualPort& port) { port.write(address, value); });
    }

    // The bracket of one action's bus sequences, which holds the bench from the outermost begin to its
    // end; false when another program keeps it beyond the wait.
    bool beginSequence(PortWait wait);
    void endSequence() { hold_.end(); }

    // One short line on the ports: the bench's trouble, if it has any.
    std::string status() const;
    // The one step of their setup, as SetupStepLines: the bench in place of the kernel's drivers, ports
    // and device files.
    std::string setupSteps();
    // Open, on a bench that this program holds when it needs to.
    bool reached() const { return open_ && placement_.bench() && !hold_.keptByAnother() && !hold_.lockFails(); }

    void askPpm(double ppm) { placement_.askPpm(ppm); }
    // Every module counts from 0 again, the bench at the rate asked for, else at its own; false where
    // there is no bench to reach.
    bool powerCycle();

    // For tests: the bench the ports are on, found at first use; throws where there is none.
    SimBench& bench();
    // A bench of the caller's, with no file and no lock, behind ports that start closed and spend no bus time.
    void useOwn(std::unique_ptr<SimBench> bench);
    // Calls `spend` with `busTime` before each access, so that a stepped clock moves on as a real bus's
    // accesses take time.
    void spendOnEachAccess(SimClock::Duration busTime, std::function<void(SimClock::Duration)> spend);

private:
    // Outside a bracket, the bench followed once a second (BenchPlacement::follow).
    void followBench()
    {
        if (!hold_.inBracket() && placement_.follow()) [[unlikely]]
            hold_.forget(); // of the bench given up
    }
    // Before each access and each bracket: the bench followed, and the asked rate held to it.
    void beforeUse()
    {
        followBench();
        if (placement_.rateUnchecked()) [[unlikely]]
            tellOfOtherRate();
    }
    [[gnu::cold]] void tellOfOtherRate();
    // The road of every port access, kept inline.
    template <class Access> void onPort(std::uint16_t address, Access access)
    {
        if (spendBusTime_)
            spendBusTime_(busTime_);
        beforeUse();
        VirtualPort* port = open_ && placement_.bench() ? placement_.bench()->portAt(address) : nullptr;
        if (!port)
            return;
        if (const BenchHold::Access hold{hold_}; hold)
            access(*port);
    }

    BenchPlacement placement_;
    BenchHold hold_{placement_};
    bool open_ = false;
    SimClock::Duration busTime_{0};
    std::function<void(SimClock::Duration)> spendBusTime_;
};
