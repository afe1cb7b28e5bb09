// PortTeller: the one line a printer port has for the user, on the error stream and in the status.
#pragma once

#include <ostream>
#include <set>
#include <string>

class PortTeller {
public:
    PortTeller(const char* lptName, std::ostream& errors) : lptName_(lptName), errors_(errors) {}

    // "LPT1: /dev/parport0", or the cause of the moment.
    std::string status() const { return std::string(lptName_) + ": " + state_; }

    // The state without a line: the port is reached, as expected.
    void quietly(const std::string& state) { state_ = state; }
    // A state that the user must hear of, told at once.
    void tell(const std::string& state);
    // A cause of failure of a port that was reached: told once until the port works again, though the
    // status follows every cause.
    void failing(const std::string& cause);
    // The port works again after failing: told once, and every cause may be told again.
    void worksAgain(const std::string& device);
    // No cause of failure told since the port last worked.
    bool working() const { return told_.empty(); }
    // Back to the state before the port was first used.
    void reset();

private:
    const char* lptName_;
    std::ostream& errors_;
    std::string state_ = "driver not open";
    std::set<std::string> told_; // the causes told since the port last worked
};
