// TStopwatch: the internal time kept on the PC's clock beside the module's count.
#pragma once

// All times are seconds of the stopwatch clock (clockSeconds); the caller reads the clock.
struct TStopwatch {
    // The clock at the last command, or at start-up.
    double StartTime = 0.0;
    // The internal time as last worked out: what the display shows.
    double InternalTime = 0.0;
    // The value a running stopwatch counts on from.
    double HeldTime = 0.0;
    bool Counting = false;

    // At window creation: counts from 0.
    void begin(double now);
    // At a poll tick while counting: the time is measured on the clock, never by counting ticks.
    void tick(double now);
    // (now - StartTime) + HeldTime, the subtraction first.
    double runningValue(double now) const;

    // The module commands, after their register write. Start and Stop while counting take the time up
    // to the click, so that the internal time keeps step with the module's count.
    void start(double now);
    void stop(double now);
    void reset(double now);
};
