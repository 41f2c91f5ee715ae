#pragma once

#include <QtGlobal>

#include <ctime>

// CLOCK_MONOTONIC in ns: the clock a test reading the word log compares
// with.
inline qint64 monotonic_now_ns()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + qint64(now.tv_nsec);
}

// Time since start on CLOCK_MONOTONIC, with its reference kept to the
// nanosecond: a time on it converts back to the clock a reader holds
// from one number, never from two readings a busy machine may part.
class SimClock
{
public:
    void start() { start_ns = monotonic_now_ns(); }
    qint64 nsecsElapsed() const { return monotonic_now_ns() - start_ns; }
    qint64 elapsed() const { return nsecsElapsed() / 1000000; }
    qint64 from_monotonic(qint64 monotonic_ns) const { return monotonic_ns - start_ns; }
    double monotonic_ms(qint64 at_ns) const { return double(start_ns + at_ns) / 1e6; }

private:
    qint64 start_ns = 0;
};
