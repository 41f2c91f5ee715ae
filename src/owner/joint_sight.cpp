/*
 * Judges from a joint's recent samples whether it turns, rests, answers or still follows a
 * command. Each judgement walks from the newest sample back, so the vectors must be in time order,
 * and no state is kept between calls. Velocity samples also serve as the sign of life, and the
 * position's travel backs up the mean velocity where a slow creep would hide in single readings.
 */
#include "owner/joint_sight.h"

#include <algorithm>
#include <cmath>

namespace joint {

namespace {

bool beyond(float value, float bound)
{
    // Written as a negation so that NaN counts as beyond; a value exactly at the bound does not.
    return !(std::fabs(value) <= bound);
}

// How far the joint's measured position went from the sample at `from` to
// the one at `to`; 0 when either is missing.
double travel_between(Samples const& samples, long long from, long long to)
{
    double first = 0.0, last = 0.0;
    bool have_first = false, have_last = false;
    // With positions 10, 12, 15 at times 1, 2, 3 and the range 1 to 2, `last` becomes 12, `first`
    // ends at 10 and the travel is 2.
    for (auto i = samples.position.rbegin(); i != samples.position.rend(); ++i) {
        if (i->time < from)
            break;
        if (!have_last && i->time <= to) {
            last = double(i->value);
            have_last = true;
        }
        first = double(i->value);
        have_first = true;
    }
    return have_first && have_last ? last - first : 0.0;
}

std::vector<Point> const* quantity_of(Samples const& samples, int mode)
{
    switch (mode) {
    case 2:
    case 6:
        return &samples.velocity;
    case 3:
        return &samples.current;
    case 7:
        return &samples.torque;
    default:
        return nullptr;
    }
}

} // namespace

Sight sight(Samples const& samples, long long now, long long since)
{
    long long const from = std::max(since, now - fresh_ns);
    int count = 0;
    int beyond_in_a_row = 0;
    int sign_in_a_row = 0;
    bool run_unbroken = true;
    double sum = 0.0;
    long long newest = 0, oldest = 0;
    for (auto i = samples.velocity.rbegin(); i != samples.velocity.rend(); ++i) {
        if (i->time <= from)
            break;
        if (count == 0)
            newest = i->time;
        oldest = i->time;
        ++count;
        sum += double(i->value);
        // The newest samples, each beyond the bound the same way.
        int const sign = i->value > 0.0f ? 1 : -1;
        // Once broken, the run stays broken: 5, 4, 6 deg/s count three, but 5, -4, 6 only one.
        if (run_unbroken && beyond(i->value, velocity_bound) && (sign_in_a_row == 0 || sign == sign_in_a_row)) {
            sign_in_a_row = sign;
            ++beyond_in_a_row;
        } else {
            run_unbroken = false;
        }
    }
    // Decided before the sample minimum, so three fast readings suffice.
    if (beyond_in_a_row >= 3)
        return Sight::turning;
    // Also keeps the division below from a count of 0.
    if (count < samples_needed || newest - oldest < span_needed_ns)
        return Sight::unseen;
    double const mean = sum / count;
    double const travel = travel_between(samples, oldest, newest);
    // The travel must agree in direction with the mean. At 1 deg/s over 0.2 s it is 0.2 deg, above
    // the noise; missing positions give 0 and so no creep.
    if (std::fabs(mean) > creep_bound && std::fabs(travel) > travel_noise && travel * mean > 0.0)
        return Sight::turning;
    return Sight::still;
}

bool still_over(Samples const& samples, std::vector<Point> const& quantity, float bound, long long after,
                long long span, bool creep)
{
    // The newest samples, back to `after`: every one of the run within the
    // bound, or the joint is not (yet) at rest.
    int count = 0;
    double sum = 0.0;
    long long newest = 0;
    long long oldest = 0;
    bool long_enough = false;
    // Stops as soon as the run is long enough, so older readings do not matter. Samples 15 ms
    // apart need eight for a 100 ms span, not five.
    for (auto i = quantity.rbegin(); i != quantity.rend() && !long_enough; ++i) {
        if (i->time <= after || beyond(i->value, bound))
            return false;
        if (count == 0)
            newest = i->time;
        oldest = i->time;
        sum += double(i->value);
        ++count;
        long_enough = count >= samples_needed && newest - oldest >= span;
    }
    if (!long_enough)
        return false;
    if (!creep)
        return true;
    double const seconds = double(newest - oldest) / 1e9;
    // The allowed travel grows with the run: over 0.1 s it is 0.5 * 0.1 + 0.05 = 0.1 deg.
    return std::fabs(sum / count) <= creep_bound
           && std::fabs(travel_between(samples, oldest, newest)) <= creep_bound * seconds + travel_noise;
}

bool alive(Samples const& samples, long long now)
{
    return !samples.velocity.empty() && now - samples.velocity.back().time < alive_ns;
}

long long seen_for(Samples const& samples, long long now, long long after)
{
    if (!alive(samples, now))
        return 0;
    long long const newest = samples.velocity.back().time;
    long long oldest = newest;
    for (auto i = samples.velocity.rbegin(); i != samples.velocity.rend(); ++i) {
        // The gap is measured between neighbours: samples at 10, 300, 350 and 400 ms give a run of
        // 100 ms.
        if (i->time <= after || oldest - i->time > gap_ns)
            break;
        oldest = i->time;
    }
    return newest > after ? newest - oldest : 0;
}

bool doing(Samples const& samples, int mode, float value)
{
    std::vector<Point> const* const quantity = quantity_of(samples, mode);
    if (quantity == nullptr || value == 0.0f)
        return false;
    // A stream's last value is not known: any drive of that quantity, one
    // way, counts.
    bool const any = std::isnan(value);
    float const bound = quantity == &samples.velocity  ? velocity_bound
                        : quantity == &samples.current ? current_bound
                                                       : torque_bound;
    float const floor = quantity == &samples.velocity ? doing_velocity_floor : bound;
    // For velocity, 10 deg/s allows 5 either way (the floor), 100 allows 25.
    float const near = std::isnan(value) ? 0.0f : std::max(doing_share * std::fabs(value), floor);
    int in_a_row = 0;
    int sign = 0;
    for (auto i = quantity->rbegin(); i != quantity->rend() && in_a_row < 3; ++i) {
        int const this_sign = i->value > 0.0f ? 1 : -1;
        // Both tests apply: told 6 deg/s, a reading of 2 is near enough but within the rest bound,
        // so it fails.
        if (!beyond(i->value, bound) || (any ? sign != 0 && this_sign != sign : !(std::fabs(i->value - value) <= near)))
            return false;
        sign = this_sign;
        ++in_a_row;
    }
    // Fewer than three samples give false. Their age is not looked at here; alive tells that.
    return in_a_row == 3;
}

} // namespace joint
