/*
 * Carries the wave's lag from one set-point to the next, adding whatever exceeds the permitted
 * step; the lag never shrinks here.
 */
#include "link/stream_clock.h"

#include <algorithm>

StreamClock::state_t StreamClock::next(state_t const& state, long long now, long long start, long long longest_step,
                                       long long left)
{
    state_t out{now, state.behind};
    if (state.previous < 0)
        return out;
    long long step = longest_step;
    if (left > state.previous)
        step = std::min(step, std::max(0LL, now - left + hand_over_ns));
    // Both on the wave's clock; before its start the wave has not moved.
    long long const wave_now = now - state.behind;
    long long const from = std::max(state.previous - state.behind, start);
    // With start, previous and behind 0, now 80 ms and step 4 ms, behind becomes 76 ms.
    if (wave_now - from > step)
        out.behind += wave_now - from - step;
    return out;
}
