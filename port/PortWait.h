// PortWait: how long an action waits for a printer port that someone else holds, the one table of those
// waits for every driver library that shares its ports.
#pragma once

#include <chrono>

// A poll tick and a command wait briefly, so that the window never stands still for long; a search,
// which the user started and waits for, waits longer before it says that it could not run.
enum class PortWait { Brief, Patient };

// The wait that the `patient` flag of the library's sequenceBegin asks for, and the flag for a wait.
constexpr PortWait portWaitOf(int patient) { return patient != 0 ? PortWait::Patient : PortWait::Brief; }
constexpr int patientFlagOf(PortWait wait) { return wait == PortWait::Patient ? 1 : 0; }

struct PortPatience {
    // For another program of ours, which holds the port for one action of its own: a busy machine
    // may hold such a program up in the middle of one for a few scheduler slices.
    std::chrono::milliseconds lock;
    // For a foreign holder: another program's bus sequence holds the port for microseconds, so a
    // brief claim that waits longer than this waits for a print job or a program that keeps the port.
    std::chrono::milliseconds claim;
};

// A search waits at most about a second in all, the lock and the claim together.
constexpr PortPatience patienceOf(PortWait wait)
{
    using std::chrono::milliseconds;
    return wait == PortWait::Brief ? PortPatience{milliseconds(100), milliseconds(20)}
                                   : PortPatience{milliseconds(500), milliseconds(500)};
}
