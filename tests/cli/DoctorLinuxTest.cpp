// qx580ctl doctor on the Linux driver library over the fake kernel: a table of setups, each broken in
// one way, and the step that fails with its cure.
#include <gmock/gmock.h>

#include <cerrno>
#include <functional>
#include <sstream>

#include "CapturedOutput.h"
#include "SimKernel.h"
#include "SimKernelDriver.h"
#include "SteppedClock.h"
#include "SteppedPace.h"
#include "TempDir.h"
#include "cli/Ctl.h"
#include "driver/linux/LinuxPorts.h"
#include "measure/ModuleProtocol.h"
#include "port/PrinterPortRegisters.h"
#include "port/PrinterPortBus.h"
#include "port/VicPort.h"
#include "sim/SimBench.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A machine as the kernel shows it: its drivers, its ports in /proc, and the device files.
struct Machine {
    // This directory stands for /proc. list() and hold() write each port's files under it.
    TempDir proc;
    // This directory stands for the loaded kernel modules: a driver counts as loaded while a
    // directory with its name exists here.
    TempDir modules;
    SimKernel kernel;
    VirtualPort* empty = nullptr; // a port with no module on it

    void load(const std::string& driver) { std::filesystem::create_directories(modules.path() / driver); }
    void unload(const std::string& driver) { std::filesystem::remove_all(modules.path() / driver); }
    void list(const std::string& name, int base, const std::string& modes)
    {
        std::filesystem::create_directories(proc.path() / name / "devices");
        // The base-addr file holds the base and the base plus 0x400, separated by a tab; 0x378
        // gives 888 and 1912.
        writeFile(proc.file(name + "/base-addr"), std::to_string(base) + "\t" + std::to_string(base + 0x400) + "\n");
        writeFile(proc.file(name + "/modes"), modes + "\n");
        // "none" in devices/active means no driver holds the port; hold() replaces it with the
        // holder's name.
        writeFile(proc.file(name + "/devices/active"), "none\n");
    }
    void hold(const std::string& name, const std::string& holder)
    {
        writeFile(proc.file(name + "/devices/active"), holder + "\n");
    }
};

struct Case {
    const char* name;
    // This mutates the fully set-up good machine before doctor runs, so each case breaks exactly
    // one thing.
    std::function<void(Machine&)> breakIt;
    // The step's line that fails, in part; none for a good setup.
    const char* failing;
    // A fragment that the same first FAIL line must also contain.
    const char* cure;
    bool stopped = false; // the module stopped first
};

void PrintTo(const Case& setup, std::ostream* out) { *out << setup.name; }

class DoctorLinux : public ::testing::TestWithParam<Case> {
protected:
    // The good setup: four drivers loaded, a bidirectional parport0 at 0x378 holding the module at
    // 132, and parport1 at 0x278 with no module. The process is also in the group lp.
    DoctorLinux()
    {
        for (const char* driver : {"parport", "parport_pc", "ppdev", "lp"})
            machine.load(driver);
        machine.list("parport0", 0x378, "PCSPP,TRISTATE,COMPAT,EPP,ECP");
        machine.list("parport1", 0x278, "PCSPP,TRISTATE");
        bench.addModule(bench.lpt1(), 132);
        machine.kernel.devices["/dev/parport0"].port = &bench.lpt1();
        machine.kernel.devices["/dev/parport1"].port = &bench.lpt2();
        machine.empty = &bench.lpt2();
        // With {true, false} and lp missing from groups, the "added to lp after this login" case
        // gets its report. The good setup has {true, true} and lp among the groups.
        machine.kernel.memberships["lp"] = {true, true};
        machine.kernel.groups = {"operator", "lp", "users"};
        // This installs this fixture's LinuxPorts as the driver's backend. The destructor clears
        // it so no later test sees a pointer into a destroyed fixture.
        SimKernelDriver::use(&ports);
    }
    ~DoctorLinux() override { SimKernelDriver::use(nullptr); }

    int doctor(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "doctor");
        return ctl(arguments);
    }

    int ctl(const std::vector<std::string>& arguments)
    {
        // Output from an earlier call in the same test is dropped, so each call's text stands
        // alone.
        out.clear();
        err.str("");
        // The clock serves as both clocks, and waits go through a SteppedPace on it, so doctor's
        // timed count check runs without real delay. The plot callback only returns 0.
        const CtlProcess process{directory.directory(), clock, clock,
                                 [this] { return std::make_unique<SteppedPace>(clock); },
                                 [](const CtlOptions&) { return 0; }};
        return runCtl(arguments, {"qx580ctl", out.stream, err}, process);
    }

    void stopModule()
    {
        TVicPort driver;
        driver.OpenDriver();
        const std::string port = "LPT1";
        PrinterPortBus bus(driver, port);
        // The module at 132 on LPT1 is stopped before doctor runs. Doctor's counting step then
        // sees the count stay the same.
        sendModuleCommand(ModuleCommand::Stop, bus, 132);
    }

    Machine machine;
    SteppedClock clock;
    // bench is built from clock, and ports from machine and errors. Members are initialised in
    // declaration order, so these must stay declared after what they use.
    SimBench bench{clock};
    std::ostringstream errors;
    // The paths given are the fake /proc root, /dev, and the fake modules directory. Driver
    // messages go to errors, not to the command's standard error.
    LinuxPorts ports{machine.kernel, {machine.proc.path().string(), "/dev", machine.modules.path().string()}, errors};
    TempDir directory;
    CapturedOutput out;
    std::ostringstream err;
};

std::vector<std::string> linesOf(const std::string& text, const std::string& start)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            lines.push_back(line);
    return lines;
}

} // namespace

TEST_P(DoctorLinux, FailsAtTheStepOfTheCauseWithItsCure)
{
    const Case& setup = GetParam();
    setup.breakIt(machine);
    // The stop is sent after breakIt, so a broken setup would also stop it from being sent. Only
    // the good-machine case uses it.
    if (setup.stopped)
        stopModule();
    const int status = doctor({"--port", "LPT1", "--address", "132"});
    const std::string text = out.str();
    const auto failed = linesOf(text, "FAIL");
    if (!setup.failing) {
        EXPECT_EQ(status, 0) << text;
        EXPECT_THAT(failed, ::testing::IsEmpty()) << text;
        EXPECT_THAT(text, HasSubstr("qx580ctl doctor: every step is ok"));
        return;
    }
    EXPECT_EQ(status, 1) << text;
    ASSERT_FALSE(failed.empty()) << text;
    // Steps run in order, so the earliest FAIL is the one that names the cause.
    EXPECT_THAT(failed.front(), HasSubstr(setup.failing)) << "the first step that fails is the cause's:\n" << text;
    EXPECT_THAT(failed.front(), HasSubstr(setup.cure)) << text;
    if (failed.size() > 1) { // the silent bus follows from the cause: its cure is the cause's, not the module's
        EXPECT_THAT(failed.back(), HasSubstr("as a step above fails: mend that first, then run qx580ctl doctor again"))
            << text;
    }
}

// Without ppdev the port is not reached: the driver library's line says why, and the command adds no
// advice to choose another port or address, which would not cure it.
TEST_F(DoctorLinux, ACommandOnAPortWithoutPpdevGetsTheDriversCauseAlone)
{
    machine.unload("ppdev");
    // Clearing the devices makes /dev/parport0 absent, as it is without ppdev.
    machine.kernel.devices.clear();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"find", "--port", "LPT1"}, {"read", "--port", "LPT1", "--address", "132"}}) {
        SCOPED_TRACE(arguments[0]);
        EXPECT_EQ(ctl(arguments), 1);
        // Neither output stream gets anything; the only message is the driver library's line in
        // errors.
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_THAT(errors.str(), HasSubstr("LPT1: /dev/parport0 does not exist; load the printer port drivers"))
        << "the driver's line";
}

// The empty prefix gives the instances only the suite's name plus each case's name.
INSTANTIATE_TEST_SUITE_P(
    , DoctorLinux,
    ::testing::Values(
        Case{"a good setup", [](Machine&) {}, nullptr, nullptr},
        Case{"ppdev not loaded",
              [](Machine& m) {
                  m.unload("ppdev");
                  // Without ppdev, the kernel also offers no device files.
                  m.kernel.devices.clear();
              },
              "kernel drivers: ppdev is not loaded", "sudo modprobe -a parport_pc ppdev"},
        Case{"parport_pc not loaded",
              [](Machine& m) {
                  m.unload("parport_pc");
                  // Without parport_pc, the kernel lists no ports in /proc and offers no device
                  // files.
                  std::filesystem::remove_all(m.proc.path() / "parport0");
                  std::filesystem::remove_all(m.proc.path() / "parport1");
                  m.kernel.devices.clear();
              },
              "kernel drivers: parport_pc is not loaded", "sudo modprobe -a parport_pc ppdev"},
        Case{"not in the group lp",
              [](Machine& m) {
                  m.kernel.memberships["lp"] = {false, false};
                  m.kernel.groups = {"operator", "users"};
                  // Opening the device fails with EACCES, as it would for a user outside the
                  // group.
                  m.kernel.devices["/dev/parport0"].openError = EACCES;
              },
              "device file: /dev/parport0: permission denied; add your user to the group lp",
              "(sudo usermod -aG lp $USER), then log out and in again (group lp, mode 0660; this process has the "
              "groups operator and users)"},
        Case{"added to lp after this login",
              [](Machine& m) {
                  m.kernel.memberships["lp"] = {true, false};
                  m.kernel.groups = {"operator", "users"};
                  m.kernel.devices["/dev/parport0"].openError = EACCES;
              },
              "device file: /dev/parport0: permission denied; your user was added to the group lp after this login",
              "log out and in again (or newgrp lp for one shell)"},
        Case{"held by lp",
              [](Machine& m) {
                  m.hold("parport0", "lp");
                  // The port is marked held both in /proc and on the device, so both views agree.
                  m.kernel.devices["/dev/parport0"].held = true;
              },
              "holder: /dev/parport0 is held by the printer driver lp while it prints", "reached again when it lets go"},
        Case{"held by another program",
              [](Machine& m) {
                  m.hold("parport0", "ppdev1");
                  m.kernel.devices["/dev/parport0"].held = true;
              },
              "holder: /dev/parport0 is held by another program", "reached again when it lets go"},
        Case{"not bidirectional",
              [](Machine& m) {
                  m.list("parport0", 0x378, "PCSPP,COMPAT");
                  // The device's modes are narrowed to match the /proc listing, which drops
                  // TRISTATE.
                  m.kernel.devices["/dev/parport0"].modes = 0x1;
              },
              "parport0 at 0x378, not bidirectional (PCSPP,COMPAT)", "set the port to PS/2, EPP or ECP in the BIOS setup"},
        Case{"no port at all",
              [](Machine& m) {
                  std::filesystem::remove_all(m.proc.path() / "parport0");
                  std::filesystem::remove_all(m.proc.path() / "parport1");
                  m.kernel.devices.clear();
              },
              "ports: the kernel lists no printer port", "the BIOS setup may have the port off"},
        Case{"no module at the address", [](Machine& m) { m.kernel.devices["/dev/parport0"].port = m.empty; },
              "module: no module answers at address 132 on LPT1", "qx580ctl find --port LPT1"},
        Case{"a stopped module", [](Machine&) {}, "counting: the module is stopped",
              "start it: qx580ctl start --port LPT1 --address 132", true}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = info.param.name;
        // gtest names allow only letters, digits and underscores, so "a good setup" becomes
        // a_good_setup.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(DoctorLinux, EveryStepInOrderWithWhatItFound)
{
    // Moving parport0 from 0x378 to 0xd000 leaves no port at 0x378. LPT1 is then matched by its
    // number, while LPT2 still matches by its base 0x278.
    machine.list("parport0", 0xd000, "PCSPP,TRISTATE"); // a PCI card: LPT1 by its number
    // With no arguments, doctor uses the default port and address.
    ASSERT_EQ(doctor({}), 0) << out.str();
    const auto ok = linesOf(out.str(), "ok");
    // Seven ok lines, one per step, in the order checked below.
    ASSERT_EQ(ok.size(), 7u) << out.str();
    EXPECT_THAT(out.str(), HasSubstr("qx580ctl doctor: LPT1, address 132 (the default; choose another with --port and "
                                     "--address)"));
    EXPECT_THAT(ok[0], HasSubstr("parport, parport_pc and ppdev are loaded"));
    EXPECT_THAT(ok[1], HasSubstr("parport0 at 0xd000, bidirectional (PCSPP,TRISTATE); parport1 at 0x278"));
    EXPECT_THAT(ok[2], HasSubstr("LPT1 is parport0, by its number (no port at 0x378); LPT2 is parport1, by its base "
                                 "address 0x278"));
    EXPECT_THAT(ok[3], HasSubstr("/dev/parport0, group lp, mode 0660; this process has the groups operator, lp and users"));
    EXPECT_THAT(ok[4], HasSubstr("nobody holds parport0 now"));
    EXPECT_THAT(ok[5], HasSubstr("answers at address 132 on LPT1"));
    EXPECT_THAT(ok[6], HasSubstr("counting: 100,000 a second"));
}

TEST_F(DoctorLinux, ChangesNothingOnTheBus)
{
    bench.lpt1().clearRecord();
    ASSERT_EQ(doctor({"--port", "LPT1", "--address", "132"}), 0) << out.str();
    int strobes = 0, reads = 0;
    for (const PortAccess& access : bench.lpt1().record()) {
        // A write strobe on the control register would put a value into a module register, which
        // is what a command does. Read strobes only fetch the count.
        strobes += access.kind == PortAccess::Kind::Write && access.address == Lpt1Registers.control &&
                   access.value == ControlValue::WriteStrobe;
        reads += access.kind == PortAccess::Kind::Write && access.address == Lpt1Registers.control &&
                 access.value == ControlValue::ReadStrobe;
    }
    EXPECT_EQ(strobes, 0) << "a module register written: a command";
    EXPECT_GT(reads, 0) << "the count was read";
}
