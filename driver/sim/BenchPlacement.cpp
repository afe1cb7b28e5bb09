// BenchPlacement: the variable's bench, else the user's, made there at the asked rate when there is none.
#include "driver/sim/BenchPlacement.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "driver/sim/BenchPlace.h"
#include "port/SimBenchLib.h"
#include "sim/CrystalClock.h"

// stdio rather than iostreams: their start-up alone kept a quarter megabyte of the C++ library resident in
// every program on this library
void sayOnStandardError(const std::string& line)
{
    std::fputs(("qx580 simulated driver: " + line + "\n").c_str(), stderr);
}

namespace {

// The crystal error that the environment asks for; none when unset or not a number.
std::optional<double> environmentPpm()
{
    const char* text = std::getenv(CrystalClock::PpmVariable);
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    const double ppm = std::strtod(text, &end);
    if (*end != '\0' || !(ppm >= -SimBenchMaxPpm && ppm <= SimBenchMaxPpm)) {
        sayOnStandardError(std::string(CrystalClock::PpmVariable) + "=" + text +
                           " is not a rate error of -10000 to 10000 ppm; it is not taken");
        return std::nullopt;
    }
    return ppm;
}

} // namespace

std::optional<double> BenchPlacement::askedPpm()
{
    if (!std::exchange(environmentRead_, true))
        fromEnvironment_ = environmentPpm();
    return chosenPpm_ ? chosenPpm_ : fromEnvironment_;
}

std::unique_ptr<MappedBench> BenchPlacement::mapPlace(std::string& note, const BenchFile* condemned)
{
    const BenchPlace place = BenchPlace::of(std::getenv(BenchPlace::Variable), std::getenv("XDG_RUNTIME_DIR"), "/tmp");
    const double ppm = askedPpm().value_or(0.0);
    const auto powerOn = [ppm](BenchLayout& layout) { MappedBench::powerOn(layout, ppm); };
    try {
        if (place.kind == BenchPlace::Kind::Private) {
            where_ = "of this program alone";
            return std::make_unique<MappedBench>(BenchFile::makePrivate(powerOn));
        }
        where_ = place.path;
        problem_ = place.problem;
        if (place.kind == BenchPlace::Kind::None)
            return nullptr;
        BenchFile::Opened opened = BenchFile::open(place.path, powerOn, condemned);
        note = std::move(opened.note);
        problem_ = std::move(opened.problem);
        if (opened.file)
            return std::make_unique<MappedBench>(std::move(opened.file));
    } catch (const std::exception& error) {
        problem_ = error.what();
    }
    return nullptr;
}

void BenchPlacement::sayNone(std::int64_t now)
{
    sayOnStandardError("no bench: " + problem_ + "; the simulated ports are unreachable");
    nextTryNs_ = now + MappedBench::CheckPeriodNs;
}

void BenchPlacement::find()
{
    if (std::exchange(placed_, true))
        return;
    std::string note;
    mapped_ = mapPlace(note);
    if (!note.empty())
        sayOnStandardError(note);
    if (!mapped_)
        sayNone(MappedBench::checkClockNs());
    rateUnchecked_ = mapped_ != nullptr;
}

bool BenchPlacement::takeUpIfLost(std::int64_t now)
{
    const std::string lost = mapped_->lost(now);
    if (lost.empty())
        return false;
    lostBench_ = where_ + " " + lost;
    // kept until the path is opened, so that a condemned file there is made anew
    const std::unique_ptr<MappedBench> before = std::move(mapped_);
    std::string note;
    mapped_ = mapPlace(note, &before->file());
    if (mapped_ && !note.empty() && !before->file().condemned().empty())
        sayOnStandardError(note); // as a program that starts on it says: the bench itself was found beyond use
    else if (mapped_)
        sayOnStandardError("the bench " + lostBench_ + " under this program; " +
                           (note.empty() ? "it takes up the bench there now" : "a new bench is made there"));
    else
        sayOnStandardError("the bench " + lostBench_ + " under this program");
    if (!mapped_)
        sayNone(now);
    rateUnchecked_ = mapped_ != nullptr;
    return true;
}

bool BenchPlacement::tryAgain(std::int64_t now)
{
    nextTryNs_ = now + MappedBench::CheckPeriodNs;
    std::string note;
    mapped_ = mapPlace(note); // where there is none still, problem_ has the cause now, said once before
    if (!mapped_)
        return false;
    sayOnStandardError((note.empty() ? "the bench " + where_ + " can be had now" : note) +
                       "; the simulated ports reach it");
    rateUnchecked_ = true;
    return true;
}

void BenchPlacement::useOwn(std::unique_ptr<SimBench> bench)
{
    mapped_.reset();
    own_ = std::move(bench);
    placed_ = true;
    rateUnchecked_ = false;
    problem_.clear();
}
