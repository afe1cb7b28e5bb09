// BenchPlacement: the bench that the simulated ports lie on: where it is, the rate it is made at, and
// the one at its path taken up in its place when the bench mapped is lost under the program.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "driver/sim/MappedBench.h"
#include "sim/SimBench.h"

// One line of this library's on standard error.
void sayOnStandardError(const std::string& line);

class BenchPlacement {
public:
    // The crystal error for a bench that this program makes or power-cycles, before the environment's.
    void askPpm(double ppm) { chosenPpm_ = ppm; }
    // That rate, else the environment's CrystalClock::PpmVariable, else none.
    std::optional<double> askedPpm();

    // At the first need of a bench: the one that BenchPlace names, made there at the asked rate
    // (default 0) when there is none. Where none can be had, problem() says why, and so does a line.
    void find();
    // Once a second, at an access outside any bracket: a bench whose file is removed, replaced, damaged
    // or broken under this program is given up for the one at the path now, so that no two programs
    // count on two benches; a program without a bench tries the path again, so that a bench that can be
    // had there is taken up. True when the bench changed.
    bool follow() { return follow(MappedBench::checkClockNs()); }
    // The same at `nowNs` on MappedBench::checkClockNs.
    bool follow(std::int64_t nowNs)
    {
        if (mapped_)
            return mapped_->checkDue(nowNs) && takeUpIfLost(nowNs);
        return placed_ && !own_ && nowNs >= nextTryNs_ && tryAgain(nowNs);
    }
    // A bench of the caller's in place of any other, for tests: no file, no lock.
    void useOwn(std::unique_ptr<SimBench> bench);

    SimBench* bench() const { return mapped_ ? &mapped_->bench() : own_.get(); }
    MappedBench* mapped() const { return mapped_.get(); }
    bool own() const { return own_ != nullptr; }
    // The bench for the lines on standard error: its path, or "of this program alone".
    const std::string& where() const { return where_; }
    // Why there is no bench, empty while there is one.
    const std::string& problem() const { return problem_; }
    // How the bench before this one was lost under this program, empty while none was.
    const std::string& lostBench() const { return lostBench_; }

    // Whether the rate asked for is yet to be held to the rate of the bench found, at the first use of the
    // bus; a power-cycle, which gives the bench the rate asked for, settles it too.
    bool rateUnchecked() const { return rateUnchecked_; }
    void rateChecked() { rateUnchecked_ = false; }

private:
    [[gnu::cold]] bool takeUpIfLost(std::int64_t now);
    [[gnu::cold]] bool tryAgain(std::int64_t now);
    // The bench at the place now, made anew there where it is `condemned`'s file; else none, and why
    // in problem_. `note` says what was done to a file there.
    std::unique_ptr<MappedBench> mapPlace(std::string& note, const BenchFile* condemned = nullptr);
    // Where the bench is missing: a line now, and a try of the path a second on.
    void sayNone(std::int64_t now);

    bool environmentRead_ = false;
    std::optional<double> fromEnvironment_;
    std::optional<double> chosenPpm_;
    bool placed_ = false;
    std::unique_ptr<MappedBench> mapped_;
    std::unique_ptr<SimBench> own_;
    std::string where_;
    std::string problem_;
    std::string lostBench_;
    std::int64_t nextTryNs_ = 0; // while there is no bench
    bool rateUnchecked_ = false;
};
