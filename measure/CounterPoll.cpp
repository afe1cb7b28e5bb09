// CounterPoll: the poll tick's texts without widgets.
#include "measure/CounterPoll.h"

#include "measure/DisplayTexts.h"
#include "measure/Stopwatch.h"
#include "measure/WallClock.h"

// The count comes in already read, so the clock is read after it; a held stopwatch shows
// InternalTime as stop last set it.
CounterReadout readoutOf(std::uint32_t count, TStopwatch& stopwatch, const WallClock& clock)
{
    if (stopwatch.Counting)
        stopwatch.tick(clockSeconds(clock));
    return {count, countText(count), moduleTimeText(count), secondsText(stopwatch.InternalTime)};
}
