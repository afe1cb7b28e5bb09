// TStopwatch: start-up, tick and command rules of the internal time.
#include "measure/Stopwatch.h"

void TStopwatch::begin(double now)
{
    StartTime = now;
    InternalTime = 0.0;
    Counting = true;
}

double TStopwatch::runningValue(double now) const { return (now - StartTime) + HeldTime; }

void TStopwatch::tick(double now)
{
    if (Counting)
        InternalTime = runningValue(now); // a held stopwatch keeps its value whatever the caller does
}

void TStopwatch::start(double now)
{
    if (Counting)
        HeldTime = runningValue(now);
    StartTime = now;
    Counting = true;
}

void TStopwatch::stop(double now)
{
    if (Counting)
        InternalTime = runningValue(now);
    StartTime = now;
    HeldTime = InternalTime;
    Counting = false;
}

void TStopwatch::reset(double now)
{
    StartTime = now;
    InternalTime = 0.0;
    HeldTime = 0.0;
}
