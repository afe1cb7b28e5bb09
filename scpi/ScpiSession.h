// ScpiSession: one client's side of an instrument: its messages run against the tree, its error queue
// and its status registers, with IEEE 488.2's common commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scpi/ScpiCommand.h"
#include "scpi/ScpiDevice.h"
#include "scpi/ScpiErrorQueue.h"
#include "scpi/ScpiNode.h"
#include "scpi/ScpiStatusRegister.h"

struct ScpiHeader;
struct ScpiMessage;

class ScpiSession {
public:
    // Standard event status bits (*ESR?) and status byte bits (*STB?).
    static constexpr std::uint8_t OperationComplete = 0x01, QueryError = 0x04, DeviceError = 0x08,
                                  ExecutionError = 0x10, CommandError = 0x20, PowerOn = 0x80;
    static constexpr std::uint8_t ErrorAvailable = 0x04, QuestionableSummary = 0x08, MessageAvailable = 0x10,
                                  EventSummary = 0x20, ServiceRequest = 0x40, OperationSummary = 0x80;

    // `root` and `device` outlive the session.
    ScpiSession(const ScpiNode& root, ScpiDevice& device) : root_(root), device_(device) {}

    // Runs one program message, the line without its end. Returns the response message: the answers of
    // its queries joined by ";" and a line end, or nothing where it asked nothing. A header that names
    // nothing, or a syntax error, ends the message there; an execution error ends only its own unit.
    std::string execute(std::string_view message) { return response(run(message)); }
    // The same, with the answers of its queries one a unit, so that a device may hold them back and
    // fill one in later.
    std::vector<std::string> run(std::string_view message);
    // The response message of `units`: joined by ";" with a line end, or nothing where there are none.
    static std::string response(const std::vector<std::string>& units);
    // Whether running the message would reach the device (a node marked so, or *TST?) before anything
    // ends it, so that a server may run it where a waiting device holds up no one else.
    bool reachesDevice(std::string_view message) const;

    // Queues the error and sets its class's bit of the standard event status register.
    void error(int code, std::string_view detail = {});
    // One response unit of the message being run.
    void respond(std::string text) { responses_.push_back(std::move(text)); }
    // The response units of the message being run so far: the index of the next one.
    std::size_t responded() const { return responses_.size(); }
    ScpiErrorQueue& errors() { return errors_; }
    // SCPI's two status registers, which the instrument sets conditions in and STATus reads.
    ScpiStatusRegister& operation() { return operation_; }
    ScpiStatusRegister& questionable() { return questionable_; }

private:
    template <class Each> bool walk(const ScpiMessage& parsed, Each each) const;
    // IEEE 488.2's common commands, as rows of the same shape as the tree's ("*ESE?").
    static std::span<const ScpiCommand> commonCommands();
    // The row of the common command that `header` names; nullopt where it names none.
    static std::optional<ScpiNode::Found> common(const ScpiHeader& header);
    // *ESE and *SRE: an 8-bit register, with the bits that `unused` names never set.
    static ScpiHandler setsByte(std::uint8_t ScpiSession::*field, std::uint8_t unused);
    static ScpiHandler answersByte(std::uint8_t ScpiSession::*field);
    std::uint8_t statusByte() const;

    const ScpiNode& root_;
    ScpiDevice& device_;
    ScpiErrorQueue errors_;
    std::vector<std::string> responses_;
    // Power-on is the connection's start.
    std::uint8_t eventStatus_ = PowerOn;
    std::uint8_t eventEnable_ = 0;
    std::uint8_t serviceEnable_ = 0;
    ScpiStatusRegister operation_;
    ScpiStatusRegister questionable_;
};
