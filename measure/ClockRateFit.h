// ClockRateFit: how fast the module's clock runs against the PC's, by least squares over a record.
#pragma once

#include <cstdint>

struct ClockRate {
    double ppm = 0.0;
    // One standard error of ppm.
    double uncertaintyPpm = 0.0;
    // PC seconds covered by the fitted readings, summed over the segments.
    double spanSeconds = 0.0;
    std::int64_t readings = 0;
    // False with fewer than three readings in a segment of two or more: no rate and no spread yet.
    bool valid = false;
};

// Fits module time = a_k + (1 + rate) * PC time, one slope for the whole record and one intercept per
// segment: a jump of the PC clock starts a new segment, so the step itself never enters the slope.
// Sums are kept relative to each segment's first reading, and of the offset (module minus PC), so that
// hours of readings keep their microseconds.
class ClockRateFit {
public:
    void add(double pcSeconds, double moduleSeconds);
    // Takes the last add back, exactly, as if it had never been: for a reading that the next one showed
    // to be no reading of a running clock. Once; nothing before it can be taken back.
    void removeLast();
    // The next reading begins a new segment.
    void breakSegment() { segmentOpen_ = false; }
    ClockRate rate() const;

private:
    struct Sums {
        double n = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0;
    };
    void closeSegment();

    Sums pooled_;   // centred sums of the closed segments: Sxx, Sxy, Syy and their readings
    Sums current_;  // raw sums of the open segment
    double x0_ = 0, y0_ = 0;
    int segments_ = 0;
    bool segmentOpen_ = false;
    double span_ = 0, currentSpan_ = 0;
    // The open segment as it stood before the last add, and whether that add opened it.
    Sums before_;
    double spanBefore_ = 0;
    bool lastOpened_ = false, removable_ = false;
};
