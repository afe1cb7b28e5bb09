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

// `lost` says how the bench that this program mapped before was lost, when it is taken up anew.
std::unique_ptr<BenchFile> BenchPlacement::open(const std::string& lost)
{
    const BenchPlace place = BenchPlace::of(std::getenv(BenchPlace::Variable), std::getenv("XDG_RUNTIME_DIR"), "/tmp");
    const double ppm = askedPpm().value_or(0.0);
    const auto powerOn = [ppm](BenchLayout& layout) { MappedBench::powerOn(layout, ppm); };
    if (place.kind == BenchPlace::Kind::Private) {
        where_ = "of this program alone";
        return BenchFile::makePrivate(powerOn);
    }
    where_ = place.path;
    problem_ = place.problem;
    if (place.kind == BenchPlace::Kind::None)
        return nullptr;
    BenchFile::Opened opened = BenchFile::open(place.path, powerOn);
    if (!lost.empty() && opened.file)
        sayOnStandardError("the bench " + lost + " under this program; " +
                           (opened.note.empty() ? "it takes up the bench there now" : "a new bench is made there"));
    else if (!lost.empty())
        sayOnStandardError("the bench " + lost + " under this program"); // and why there is none now
    else if (!opened.note.empty())
        sayOnStandardError(opened.note);
    problem_ = opened.problem;
    return std::move(opened.file);
}

void BenchPlacement::place(const std::string& lost)
{
    if (std::exchange(placed_, true))
        return;
    try {
        if (std::unique_ptr<BenchFile> file = open(lost))
            mapped_ = std::make_unique<MappedBench>(std::move(file));
    } catch (const std::exception& error) {
        problem_ = error.what();
    }
    if (!bench())
        sayOnStandardError("no bench: " + problem_ + "; the simulated ports are unreachable");
    rateUnchecked_ = mapped_ != nullptr;
}

void BenchPlacement::find() { place({}); }

bool BenchPlacement::takeUpIfLost(std::int64_t now)
{
    const std::string lost = mapped_->lost(now);
    if (lost.empty())
        return false;
    lostBench_ = where_ + " " + lost;
    mapped_.reset();
    placed_ = false;
    place(lostBench_);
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
