#include "link/rest_watch.h"

#include <QReadLocker>

#include <cmath>

void RestWatch::begin(unsigned new_modes, long long now)
{
    if (new_modes == 0)
        return;
    if (modes == 0) {
        since = now;
        told = false;
    }
    modes |= new_modes;
    last_sent = now;
}

void RestWatch::end()
{
    modes = 0;
}

bool RestWatch::confirmed(ActuatorControlData& cd) const
{
    if (modes == 0)
        return true;
    if ((modes & (1u << 2 | 1u << 6)) != 0 && !at_rest(cd.velocity, velocity_bound))
        return false;
    if ((modes & 1u << 3) != 0 && !at_rest(cd.current, current_bound))
        return false;
    if ((modes & 1u << 7) != 0 && !at_rest(cd.torque, torque_bound))
        return false;
    return true;
}

bool RestWatch::seen_turning(ActuatorControlData& cd, long long now)
{
    bool ok = false;
    ActuatorControlData::TimeData const newest = cd.get_timedata_back(cd.velocity, ok);
    return ok && now - newest.time < fresh_ns && !(std::fabs(newest.value) <= velocity_bound);
}

bool RestWatch::tell_due(long long now)
{
    if (modes == 0 || told || now - since < tell_after_ns)
        return false;
    told = true;
    return true;
}

bool RestWatch::at_rest(ActuatorControlData::chart_data_t& chart, float bound) const
{
    // The newest samples, back to the watch's start: every one of the run
    // within the bound, or the joint is not (yet) at rest.
    QReadLocker lock(&chart.lock);
    QVector<ActuatorControlData::TimeData> const& level = chart.levels[0];
    int count = 0;
    long long newest = 0;
    for (int i = level.size() - 1; i >= 0; --i) {
        ActuatorControlData::TimeData const& sample = level.at(i);
        if (sample.time <= since)
            return false;
        if (!(std::fabs(sample.value) <= bound))
            return false;
        if (count == 0)
            newest = sample.time;
        ++count;
        if (count >= samples_needed && newest - sample.time >= span_needed_ns)
            return true;
    }
    return false;
}
