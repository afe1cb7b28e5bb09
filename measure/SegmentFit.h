// SegmentFit: a record's readings fitted segment by segment, with the one rule for a module that stops.
#pragma once

#include <optional>

#include "measure/ClockRateFit.h"

// The watch and the record's reader feed it the same readings in the same order, so that both come to
// the same figure. A Stop shows only at the first reading that finds the module standing; where that
// reading stands at the count of the last one fitted, the module already stood there, for a part of the
// time too short to show as a step, and that reading leaves the fit.
class SegmentFit {
public:
    // A reading of a running module. True where it begins a segment: its offsets start again from 0.
    bool add(double pcSeconds, double moduleSeconds);
    // The next reading begins a new segment: after a step of either clock.
    void breakSegment()
    {
        fit_.breakSegment();
        open_ = false;
    }
    // A reading that finds the module standing at `moduleSeconds`. True where the last reading fitted
    // held that count and has left the fit; a segment that it began then begins at the next reading.
    bool stood(double moduleSeconds);
    // Nothing after this tells about the last reading fitted any more (a row that could not be read):
    // it stays in the fit.
    void keepLast() { last_.reset(); }
    ClockRate rate() const { return fit_.rate(); }

private:
    ClockRateFit fit_;
    // The module time of the last reading fitted, while a stopped reading may still take it back.
    std::optional<double> last_;
    bool open_ = false, lastBegan_ = false;
};
