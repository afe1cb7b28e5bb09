// ClockRateFit: the pooled within-segment least-squares slope of the offset against PC time.
#include "measure/ClockRateFit.h"

#include <cmath>

namespace {
// Centred second moments of one segment's raw sums.
struct Centred {
    double sxx, sxy, syy;
};
Centred centred(double n, double x, double y, double xx, double xy, double yy)
{
    if (n == 0)
        return {0, 0, 0};
    return {xx - x * x / n, xy - x * y / n, yy - y * y / n};
}
} // namespace

void ClockRateFit::closeSegment()
{
    const Centred c = centred(current_.n, current_.x, current_.y, current_.xx, current_.xy, current_.yy);
    pooled_.n += current_.n;
    pooled_.xx += c.sxx;
    pooled_.xy += c.sxy;
    pooled_.yy += c.syy;
    span_ += currentSpan_;
    current_ = {};
    currentSpan_ = 0;
}

void ClockRateFit::add(double pcSeconds, double moduleSeconds)
{
    lastOpened_ = !segmentOpen_;
    if (lastOpened_) {
        closeSegment();
        x0_ = pcSeconds;
        y0_ = moduleSeconds - pcSeconds;
        ++segments_;
        segmentOpen_ = true;
    }
    before_ = current_;
    spanBefore_ = currentSpan_;
    removable_ = true;
    const double x = pcSeconds - x0_;
    const double y = (moduleSeconds - pcSeconds) - y0_;
    current_.n += 1;
    current_.x += x;
    current_.y += y;
    current_.xx += x * x;
    current_.xy += x * y;
    current_.yy += y * y;
    currentSpan_ = x;
}

void ClockRateFit::removeLast()
{
    if (!removable_)
        return;
    // the copies rather than a subtraction: the sums are bit for bit those that never held the reading
    current_ = before_;
    currentSpan_ = spanBefore_;
    if (lastOpened_) {
        --segments_;
        segmentOpen_ = false;
    }
    removable_ = false;
}

ClockRate ClockRateFit::rate() const
{
    const Centred open = centred(current_.n, current_.x, current_.y, current_.xx, current_.xy, current_.yy);
    const double n = pooled_.n + current_.n;
    const double sxx = pooled_.xx + open.sxx;
    const double sxy = pooled_.xy + open.sxy;
    const double syy = pooled_.yy + open.syy;

    ClockRate result;
    result.readings = static_cast<std::int64_t>(n);
    result.spanSeconds = span_ + currentSpan_;
    const double freedom = n - segments_ - 1; // one intercept per segment and the slope
    if (freedom < 1 || sxx <= 0)
        return result;
    const double slope = sxy / sxx;
    const double residual = std::fmax(syy - slope * sxy, 0.0);
    result.ppm = slope * 1e6;
    result.uncertaintyPpm = std::sqrt(residual / freedom / sxx) * 1e6;
    result.valid = true;
    return result;
}
