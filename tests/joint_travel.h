// How far a simulated joint went, read from the measured samples' own time
// stamps: what every motion-safety test and benchmark judges by.
#pragma once

#include "link/actuator_thread.h"
#include "link_rig.h"

#include <QElapsedTimer>
#include <QReadLocker>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>

// How far the joint went within a window, from the samples measured in it.
struct travel_t
{
    double range = -1.0; // degrees between the lowest and highest sample; -1: no samples
    double seconds = 0.0;
    double peak_speed = 0.0; // degrees per second between samples 10 ms or more apart
    QString text() const
    {
        return QStringLiteral("%1 deg in %2 s, up to %3 deg/s")
            .arg(range, 0, 'f', 1)
            .arg(seconds, 0, 'f', 2)
            .arg(peak_speed, 0, 'f', 0);
    }
};

// The samples measured from `start` to `end` on the tool's clock (ns), with
// the last one before `start`.
inline travel_t travel_between(ActuatorThread::ActuatorControlData& cd, qint64 start, qint64 end)
{
    travel_t t;
    QVector<ActuatorThread::TimeData> window;
    {
        // Held for the copy only: the actuator thread hands samples over
        // under the same lock.
        QReadLocker lock(&cd.position.lock);
        auto const& level = cd.position.levels[0];
        for (int i = 0; i < level.size(); ++i) {
            ActuatorThread::TimeData const& s = level.at(i);
            bool const last_before = s.time < start && i + 1 < level.size() && level.at(i + 1).time >= start;
            if (last_before || (s.time >= start && s.time <= end))
                window.append(s);
        }
    }
    if (window.isEmpty())
        return t;
    double low = window.first().value, high = low;
    ActuatorThread::TimeData previous = window.first();
    for (ActuatorThread::TimeData const& s : window) {
        low = std::min(low, double(s.value));
        high = std::max(high, double(s.value));
        if (s.time - previous.time >= 10000000) {
            double const speed = std::fabs(double(s.value - previous.value)) / ((s.time - previous.time) / 1e9);
            t.peak_speed = std::max(t.peak_speed, speed);
            previous = s;
        }
    }
    t.range = high - low;
    t.seconds = (window.last().time - window.first().time) / 1e9;
    return t;
}

// The samples measured from `from_ms` to `to_ms` after now, with the last
// one before: a busy machine may hold the replies up for a while, and the
// window's ends are then still known.
inline travel_t travel(ActuatorThread::ActuatorControlData& cd, QElapsedTimer const& clock, int from_ms, int to_ms)
{
    qint64 const start = clock.nsecsElapsed() + qint64(from_ms) * 1000000;
    ActuatorThread::TimeData const last = position_after(cd, clock, to_ms);
    if (last.time < 0)
        return travel_t{};
    return travel_between(cd, start, last.time);
}

// Still within this, the joint held; the faults turned it by tens of degrees.
constexpr double held_deg = 3.0;
