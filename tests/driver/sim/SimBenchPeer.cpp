// A simulated program for the tests of the shared bench: it works the module at 132 on LPT1 of the bench
// that QX580_SIM_BENCH names, step by step as its arguments say, and answers on standard output.
//   ppm X         asks the crystal error X before the bench is reached
//   read          prints the count, untorn
//   stop|start|reset   sends the command
//   power-cycle   powers the bench off and on; prints 1 when done
//   status        prints the driver's line on LPT1
//   counters      prints LPT1's accesses, rejected sequences and contention faults
//   hammer N      prints "ready", waits for a byte on standard input, then reads the count and sends
//                 Start N times
//   serve         reads the count for each byte on standard input, or prints the driver's line on LPT1
//                 for an 's', until it ends
//   search N      searches LPT1 for modules N times, printing each report
//   hold K        begins a read sequence, makes its first K accesses, prints "held" and waits for ever
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/sim/SimDriver.h"
#include "measure/ConsistentCount.h"
#include "measure/ModuleProtocol.h"
#include "measure/ModuleSearch.h"
#include "port/PortLib.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"

namespace {

constexpr std::uint8_t Module = 132;

bool byteFromInput(char& byte) { return ::read(STDIN_FILENO, &byte, 1) == 1; }

bool byteFromInput()
{
    char byte;
    return byteFromInput(byte);
}

void answer(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The first `accesses` port accesses of a read of the module's lowest byte, with the port held.
[[noreturn]] void holdMidSequence(TVicPort& driver, int accesses)
{
    const std::uint16_t data = Lpt1Registers.data, control = Lpt1Registers.control;
    const struct {
        std::uint16_t address;
        int value; // -1 for a read
    } steps[] = {{data, Module},  {control, 0x04}, {control, 0x0C}, {control, 0x2E},
                 {control, 0x2A}, {data, -1},      {control, 0x0C}};
    driver.BeginSequence(data);
    for (int i = 0; i < accesses; ++i) {
        if (steps[i].value < 0)
            driver.ReadByte(steps[i].address);
        else
            driver.WriteByte(steps[i].address, static_cast<std::uint8_t>(steps[i].value));
    }
    answer("held");
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char* argv[])
{
    TVicPort driver;
    const std::string portName = "LPT1";
    PrinterPortBus bus(driver, portName);
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const auto number = [&] { return i + 1 < argc ? std::atof(argv[++i]) : 0.0; };
        if (step == "ppm") {
            PortLibrary()->benchCrystalPpm(number());
            continue;
        }
        driver.OpenDriver();
        if (step == "read") {
            answer(std::to_string(ConsistentCount(bus, Module).read().count));
        } else if (step == "stop" || step == "start" || step == "reset") {
            const int offset = step == "stop"    ? QX580_STOP_OFFSET
                               : step == "start" ? QX580_START_OFFSET
                                                 : QX580_RESET_OFFSET;
            bus.SetPort(static_cast<std::uint8_t>(Module + offset), QX580_COMMAND_VALUE);
        } else if (step == "power-cycle") {
            answer(std::to_string(PortLibrary()->benchPowerCycle()));
        } else if (step == "status") {
            answer(driver.PortStatusText(Lpt1Registers.data));
        } else if (step == "counters") {
            VirtualPort& lpt1 = SimDriver::bench().lpt1();
            driver.BeginSequence(Lpt1Registers.data);
            answer("accesses " + std::to_string(lpt1.accesses()) + " rejected " +
                   std::to_string(lpt1.rejectedSequences()) + " contention " + std::to_string(lpt1.contentionFaults()));
            driver.EndSequence(Lpt1Registers.data);
        } else if (step == "hammer") {
            const auto rounds = static_cast<long>(number());
            answer("ready");
            byteFromInput();
            for (long round = 0; round < rounds; ++round) {
                readCount(bus, Module);
                bus.SetPort(Module + QX580_START_OFFSET, QX580_COMMAND_VALUE);
            }
            answer("done");
        } else if (step == "serve") {
            for (char byte; byteFromInput(byte);)
                answer(byte == 's' ? driver.PortStatusText(Lpt1Registers.data)
                                   : std::to_string(readCount(bus, Module)));
        } else if (step == "search") {
            for (long rounds = static_cast<long>(number()); rounds > 0; --rounds)
                answer(searchModules(bus, portName));
        } else if (step == "hold") {
            holdMidSequence(driver, static_cast<int>(number()));
        } else {
            std::fprintf(stderr, "sim_bench_peer: unknown step %s\n", step.c_str());
            return 2;
        }
    }
    return 0;
}
