// InstrumentClient: one client's QX-580 instrument: its route to a module, its command tree and its session.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scpi/ScpiNode.h"
#include "scpi/ScpiSession.h"
#include "serve/HeldPorts.h"
#include "serve/ReadingMemory.h"
#include "serve/ServerClient.h"
#include "serve/ServerWatch.h"
#include "measure/ConsistentCount.h"
#include "measure/ModuleProtocol.h"
#include "port/PrinterPortBus.h"

class MonotonicClock;
class TVicPort;
class WallClock;
struct ScpiRange;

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
    // The watch's interval until CALCulate:RATE:INTerval sets another, as qx580ctl watch's, and the
    // reading memory's until SAMPle:TIMer does.
    static constexpr std::chrono::milliseconds DefaultInterval{100};
    // Readings that one answer of FETCh?, R? or DATA:REMove? holds at most: 800 kB as REAL,64, under
    // 2 MB as ASCII, so that a client that drains a full memory holds the server's memory for its
    // answers to a few of these at a time rather than to one of 16 MB.
    static constexpr std::size_t ReadingsPerAnswer = 100'000;
    // A run's readings at most (SAMPle:COUNt), as meters' that are drained while they fill.
    static constexpr long long MostSamples = 1'000'000'000;
    // The gate of MEASure:FREQuency? and MEASure:TOTalize:TIMed? unless one is given, and the longest, a
    // few seconds as counters' gates: the client's later messages wait out its gate.
    static constexpr std::chrono::seconds DefaultGate{1};
    static constexpr std::chrono::seconds LongestGate{10};
    // The shortest gate: a few ticks of the count would give a frequency of a few digits only.
    static constexpr std::chrono::milliseconds ShortestGate{1};

    std::string message(std::string_view line) override;
    bool reachesDevice(std::string_view line) const override { return session_.reachesDevice(line); }
    // The next reading of its watch or its memory, or the end of its gate, whichever comes first.
    std::optional<std::chrono::nanoseconds> due() const override;
    std::string runDue() override;
    // While a gated query's answer waits for its gate's end.
    bool holding() const override { return gate_.has_value(); }
    // While the reading memory takes the readings that INITiate asked for.
    bool filling() const { return memory_.filling(); }

    // The tree, the same for every client.
    const ScpiNode& tree() const { return root_; }

private:
    // STATus:QUEStionable's bits of the instrument's own, in the range that SCPI leaves to it.
    static constexpr std::uint16_t PortHeldBit = 1 << 9, PortNotReachedBit = 1 << 10;
    // What the client's last action found wrong with its port.
    enum class PortTrouble { None, Held, NotReached };
    // A gated query under way: its first reading, and its message's answers held until the gate ends.
    struct Gate {
        TimedReading first;
        std::chrono::nanoseconds end;
        bool frequency;
        // The gated query's place among the answers.
        std::size_t unit;
        std::vector<std::string> answers{};
    };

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
    // The same without the message's share, after `before` where one is given, under the same hold.
    std::optional<TimedReading> heldReading(ScpiSession& session, std::optional<ModuleCommand> before = std::nullopt);
    // A query's answer from one reading, or 9.91E37 for each of its `fields` where there is none.
    void answerReading(ScpiCall& call, std::size_t fields, const std::function<std::string(const TimedReading&)>& answer);
    void command(ScpiCall& call, ModuleCommand command);
    void find(ScpiCall& call);
    // INITiate: Start, the run's first reading in the same hold, and the run armed.
    void initiate(ScpiCall& call);
    // The run's next reading into the memory, -350 where the memory's oldest went for it.
    void sample();
    // MEASure:FREQuency? and MEASure:TOTalize:TIMed?: the gate's first reading, and its answer held.
    void openGate(ScpiCall& call, const ScpiRange& gates, bool frequency);
    // The gate's last reading: the message's answers with the gated one in its place.
    std::string closeGate();
    static std::string gatedValue(const Gate& gate, const TimedReading& last);
    // The readings' counts (or their times) as FORMat asks; 9.91E37 for a count that could not be had.
    void answerReadings(ScpiCall& call, const std::vector<ReadingMemory::Reading>& readings, bool times) const;
    // FETCh? and FETCh:TIMe?: every reading in the memory, which stays.
    // False, after -223, where `count` more readings would take the message's answers past one answer's.
    bool affordReadings(ScpiCall& call, std::size_t count);
    void fetch(ScpiCall& call, bool times);
    // DATA:REMove? n: the oldest n readings, taken off the memory; none where fewer are in it.
    void remove(ScpiCall& call, const ScpiRange& counts);
    // FORMat[:DATA] ASCii|REAL[,64]
    void format(ScpiCall& call);
    // CALCulate:RATE[:DATA]?: the last watch's rate, its uncertainty, its readings and its span.
    void answerRate(ScpiCall& call) const;
    // -241 where the port answers and no module does, else -240 with the driver's line on the port.
    void noAnswer(ScpiSession& session);
    // -240 with the driver's line, which names the port's holder; the rest of the message then leaves
    // the port alone.
    void portBusy(ScpiSession& session);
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
    // The readings that the message's answers hold so far: at most one answer's, however many
    // FETCh? a line repeats, so that one line cannot make the server build hundreds of megabytes.
    std::size_t answered_ = 0;
    // The port was refused to this message: one wait a message, not one an action, so that a line of
    // many readings while another program holds the port keeps the other clients waiting no longer.
    bool refused_ = false;
    // The last watch, kept with its figures when it is stopped; `watching` while it runs.
    std::unique_ptr<ServerWatch> watch_;
    bool watching_ = false;
    std::chrono::nanoseconds interval_ = DefaultInterval;
    ReadingMemory memory_;
    long long samples_ = 1;
    std::chrono::nanoseconds sampleTimer_ = DefaultInterval;
    std::optional<Gate> gate_;
    // FORMat REAL,64 and FORMat:BORDer SWAPped
    bool real_ = false;
    bool swapped_ = false;
};
