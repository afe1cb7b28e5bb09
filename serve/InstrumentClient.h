// InstrumentClient: one client's QX-580 instrument: its route to a module, its command tree and its session.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "scpi/ScpiNode.h"
#include "scpi/ScpiSession.h"
#include "serve/HeldPorts.h"
#include "serve/ServerClient.h"
#include "serve/ServerWatch.h"
#include "measure/ModuleProtocol.h"
#include "port/PrinterPortBus.h"

class MonotonicClock;
class TVicPort;
class WallClock;
struct TimedReading;

// What every client starts from, shared by all of them.
struct InstrumentSetup {
    TVicPort& driver;
    const WallClock& wall;
    const MonotonicClock& monotonic;
    // From the command line, else from qx580.ini, as qx580ctl takes them.
    std::string portName;
    std::uint8_t address;
    // The program's version as *IDN? gives it: "1.0.0", and so on.
    std::string version;
    // The intervals that the clock-rate watches take.
    std::chrono::milliseconds shortestInterval;
    std::chrono::milliseconds longestInterval;
};

// Each client has its own route (ROUTe:PORT, ROUTe:ADDRess), so that no client moves another's
// readings; the modules themselves are shared, as they are with the window and qx580ctl. Every action
// holds the port for itself, so that it never interleaves with another program's.
class InstrumentClient final : public ServerClient, private ScpiDevice {
public:
    // `held` is shared by the clients of one server.
    explicit InstrumentClient(const InstrumentSetup& setup,
                              std::shared_ptr<HeldPorts> held = std::make_shared<HeldPorts>());

    // A message's share of the bus: this many readings, or one search, so that a client that packs one
    // line with actions holds the others up no longer than a few milliseconds.
    static constexpr int ActionsPerMessage = 64;
    static constexpr int SearchCost = ActionsPerMessage;
    // The watch's interval until CALCulate:RATE:INTerval sets another, as qx580ctl watch's.
    static constexpr std::chrono::milliseconds DefaultInterval{100};

    std::string message(std::string_view line) override;
    bool reachesDevice(std::string_view line) const override { return session_.reachesDevice(line); }
    // The next reading of its watch, while one runs.
    std::optional<std::chrono::nanoseconds> due() const override;
    void runDue() override { watch_->read(); }

    // The tree, the same for every client.
    const ScpiNode& tree() const { return root_; }

private:
    // STATus:QUEStionable's bits of the instrument's own, in the range that SCPI leaves to it.
    static constexpr std::uint16_t PortHeldBit = 1 << 9, PortNotReachedBit = 1 << 10;
    // What the client's last action found wrong with its port.
    enum class PortTrouble { None, Held, NotReached };

    std::string identity() override;
    void reset() override;
    std::optional<int> selfTest(ScpiCall& call) override;

    void buildTree();
    // False, after -223, where the message has spent its share of the bus; after -240 where the port was
    // refused to an earlier action of the message, which the rest of it does not wait for again, or is
    // held (HeldPorts).
    bool spend(ScpiCall& call, int cost);
    bool portHeld() const;
    // The port refused to an action that asked for it at `asked`.
    void refusedSince(std::chrono::nanoseconds asked);
    // One untorn reading under the port's hold; nullopt after the error that says why there is none.
    std::optional<TimedReading> reading(ScpiCall& call);
    // A query's answer from one reading, or 9.91E37 for each of its `fields` where there is none.
    void answerReading(ScpiCall& call, std::size_t fields, const std::function<std::string(const TimedReading&)>& answer);
    void command(ScpiCall& call, ModuleCommand command);
    void find(ScpiCall& call);
    // CALCulate:RATE[:DATA]?: the last watch's rate, its uncertainty, its readings and its span.
    void answerRate(ScpiCall& call) const;
    // -241 where the port answers and no module does, else -240 with the driver's line on the port.
    void noAnswer(ScpiCall& call);
    // -240 with the driver's line, which names the port's holder; the rest of the message then leaves
    // the port alone.
    void portBusy(ScpiCall& call);
    // The questionable condition from what an action found of the port, so that a script sees why its
    // readings are 9.91E37 without reading the error queue.
    void showPortTrouble(PortTrouble trouble);
    // An action that could have the port or not, and reached it or not.
    static PortTrouble troubleOf(bool had, bool reached);
    // The client's route to another port, of which nothing is known yet.
    void routeTo(const std::string& port);
    // The one place that OPERation's MEASuring bit is set from: whatever of the client takes readings
    // on its own clock.
    void showMeasuring();

    const InstrumentSetup& setup_;
    const std::shared_ptr<HeldPorts> held_;
    std::string portName_;
    std::uint8_t address_;
    PrinterPortBus bus_;
    ScpiNode root_;
    ScpiSession session_;
    int spent_ = 0;
    // The port was refused to this message: one wait a message, not one an action, so that a line of
    // many readings while another program holds the port keeps the other clients waiting no longer.
    bool refused_ = false;
    // The last watch, kept with its figures when it is stopped; `watching` while it runs.
    std::unique_ptr<ServerWatch> watch_;
    bool watching_ = false;
    std::chrono::nanoseconds interval_ = DefaultInterval;
};
