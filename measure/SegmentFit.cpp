// SegmentFit: the fit's own segments, and the last reading held back until the next one tells about it.
#include "measure/SegmentFit.h"

bool SegmentFit::add(double pcSeconds, double moduleSeconds)
{
    fit_.add(pcSeconds, moduleSeconds);
    lastBegan_ = !open_;
    open_ = true;
    last_ = moduleSeconds;
    return lastBegan_;
}

bool SegmentFit::stood(double moduleSeconds)
{
    const bool heldIt = last_ == moduleSeconds;
    if (heldIt) {
        fit_.removeLast();
        open_ = open_ && !lastBegan_;
    }
    last_.reset();
    return heldIt;
}
