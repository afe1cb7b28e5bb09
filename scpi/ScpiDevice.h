// ScpiDevice: what IEEE 488.2's common commands ask of the instrument behind a command tree.
#pragma once

#include <optional>
#include <string>

class ScpiCall;

class ScpiDevice {
public:
    virtual ~ScpiDevice() = default;
    // *IDN?: maker, model, serial number and version, comma-separated.
    virtual std::string identity() = 0;
    // *RST: the instrument's settings for this client back to where they started.
    virtual void reset() = 0;
    // *TST?: 0 when the instrument passes its self-test, else a number that says why not; nullopt, after
    // the error that `call` queued, where the test could not be run.
    virtual std::optional<int> selfTest(ScpiCall& call) = 0;
};
