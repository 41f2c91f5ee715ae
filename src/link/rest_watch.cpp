/*
 * Decides from a joint's newest measured samples whether it is at rest, and keeps track of which
 * stop words still await that proof. The begin methods go through started and then set their part;
 * confirmed checks the parts left, mostly through still_over, and the owner clears them. Both
 * sight and still_over walk a level-0 history from its newest entry backwards under the read lock,
 * then let that lock go before travel_between takes the position's, so two chart locks are not
 * held together.
 */
#include "link/rest_watch.h"

#include <QReadLocker>

#include <algorithm>
#include <cmath>

namespace {

// How far the joint's measured position went from the sample at `from` to
// the one at `to` (the replies carry both quantities with one time stamp);
// 0 when either is missing.
double travel_between(ActuatorControlData& cd, long long from, long long to)
{
    // Going backwards, `last` is fixed at the first sample not after `to`, while `first` is
    // overwritten until the samples fall before `from`. With samples at 90, 100, 200, 300 and 310,
    // a span of 100 to 300 compares those at 100 and 300.
    QReadLocker lock(&cd.position.lock);
    QVector<ActuatorControlData::TimeData> const& level = cd.position.levels[0];
    double first = 0.0, last = 0.0;
    bool have_first = false, have_last = false;
    for (int i = level.size() - 1; i >= 0; --i) {
        ActuatorControlData::TimeData const& sample = level.at(i);
        if (sample.time < from)
            break;
        if (!have_last && sample.time <= to) {
            last = double(sample.value);
            have_last = true;
        }
        first = double(sample.value);
        have_first = true;
    }
    return have_first && have_last ? last - first : 0.0;
}

bool beyond(float value, float bound)
{
    // Written as a negated <= so that a NaN counts as beyond the bound; a value exactly on the
    // bound is within it.
    return !(std::fabs(value) <= bound);
}

} // namespace

RestWatch::Sight RestWatch::sight(ActuatorControlData& cd, long long now, long long since)
{
    long long const from = std::max(since, now - fresh_ns);
    int count = 0;
    int beyond_in_a_row = 0;
    int sign_in_a_row = 0;
    bool run_unbroken = true;
    double sum = 0.0;
    long long newest = 0, oldest = 0;
    {
        QReadLocker lock(&cd.velocity.lock);
        QVector<ActuatorControlData::TimeData> const& level = cd.velocity.levels[0];
        for (int i = level.size() - 1; i >= 0; --i) {
            ActuatorControlData::TimeData const& sample = level.at(i);
            if (sample.time <= from)
                break;
            if (count == 0)
                newest = sample.time;
            oldest = sample.time;
            ++count;
            sum += double(sample.value);
            // The newest samples, each beyond the bound the same way.
            int const sign = sample.value > 0.0f ? 1 : -1;
            // Once a sample breaks the run, older ones no longer extend it: 5, 4, -6, 7 from the
            // newest back counts two.
            if (run_unbroken && beyond(sample.value, velocity_bound) && (sign_in_a_row == 0 || sign == sign_in_a_row)) {
                sign_in_a_row = sign;
                ++beyond_in_a_row;
            } else {
                run_unbroken = false;
            }
        }
    }
    // Tested before the sample count, so three fast samples are enough to report turning where
    // five would be needed for still.
    if (beyond_in_a_row >= 3)
        return Sight::turning;
    // Six samples 20 ms apart span 100 ms and pass; five span only 80 ms. This also keeps the
    // division below from a zero count.
    if (count < samples_needed || newest - oldest < span_needed_ns)
        return Sight::unseen;
    double const mean = sum / count;
    double const travel = travel_between(cd, oldest, newest);
    // Mean and travel must both exceed their noise and agree in sign, so a velocity offset without
    // matching movement is not taken for turning.
    if (std::fabs(mean) > creep_bound && std::fabs(travel) > travel_noise && travel * mean > 0.0)
        return Sight::turning;
    return Sight::still;
}

void RestWatch::started(long long now)
{
    // Must run before the caller sets its part: watching() would otherwise already be true, and a
    // new watch would keep the old start time and `told`.
    if (!watching()) {
        since = now;
        told = false;
    }
    last_sent = now;
}

void RestWatch::begin(unsigned new_modes, long long now)
{
    if (new_modes == 0)
        return;
    started(now);
    modes |= new_modes;
}

void RestWatch::begin_disable(long long now)
{
    // A further Disable moves this time up, so the second of still samples starts over, while
    // `since` keeps the start of the watch.
    started(now);
    // 0 stands for no Disable awaited.
    disable_since = std::max(now, 1LL);
}

void RestWatch::begin_look(long long now)
{
    started(now);
    look_since = std::max(now, 1LL);
}

void RestWatch::end()
{
    modes = 0;
    disable_since = 0;
    look_since = 0;
}

bool RestWatch::confirmed(ActuatorControlData& cd) const
{
    // Samples do not end a look here; it blocks confirmation until end_look or end clears it.
    if (look_since != 0)
        return false;
    if ((modes & (1u << 2 | 1u << 6)) != 0 && !still_over(cd, cd.velocity, velocity_bound, since, span_needed_ns, true))
        return false;
    if ((modes & 1u << 3) != 0 && !still_over(cd, cd.current, current_bound, since, span_needed_ns, false))
        return false;
    if ((modes & 1u << 7) != 0 && !still_over(cd, cd.torque, torque_bound, since, span_needed_ns, false))
        return false;
    if (disable_since != 0 && !still_over(cd, cd.velocity, velocity_bound, disable_since, still_after_disable_ns, true))
        return false;
    return true;
}

bool RestWatch::tell_due(long long now)
{
    if (!watching() || told || now - since < tell_after_ns)
        return false;
    told = true;
    return true;
}

bool RestWatch::still_over(ActuatorControlData& cd, ActuatorControlData::chart_data_t& chart, float bound,
                           long long after, long long span, bool creep)
{
    // The newest samples, back to `after`: every one of the run within the
    // bound, or the joint is not (yet) at rest.
    int count = 0;
    double sum = 0.0;
    long long newest = 0;
    long long oldest = 0;
    {
        QReadLocker lock(&chart.lock);
        QVector<ActuatorControlData::TimeData> const& level = chart.levels[0];
        bool long_enough = false;
        for (int i = level.size() - 1; i >= 0 && !long_enough; --i) {
            ActuatorControlData::TimeData const& sample = level.at(i);
            // One sample too old or beyond the bound fails the run, but only until it is long
            // enough; what lies further back is not read. At 50 ms spacing a 100 ms span still
            // takes five samples.
            if (sample.time <= after || beyond(sample.value, bound))
                return false;
            if (count == 0)
                newest = sample.time;
            oldest = sample.time;
            sum += double(sample.value);
            ++count;
            long_enough = count >= samples_needed && newest - oldest >= span;
        }
        if (!long_enough)
            return false;
    }
    if (!creep)
        return true;
    double const seconds = double(newest - oldest) / 1e9;
    // The travel allowance grows with the run: 0.1 deg over 0.1 s, 0.55 deg over 1 s.
    return std::fabs(sum / count) <= creep_bound
           && std::fabs(travel_between(cd, oldest, newest)) <= creep_bound * seconds + travel_noise;
}
