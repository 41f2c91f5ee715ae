#pragma once

// Where a stream of set-points stands in its wave. A set-point is the
// wave's sample at the wave's own time, which normally is the shared
// clock's: the wave plays from its start time on the shared clock. A
// stream that a busy machine held up (a timer that fires 80 ms late, a
// channel thread that hands on the set-points of several ticks at once)
// would then resume at the sample of the moment it runs again, one step
// across all the wave did meanwhile, and the joint takes such a step at
// several times the wave's own speed (a 30 degree 1 Hz sine, 188 deg/s at
// most, after an 80 ms hold: about 270 deg/s). So the wave moves on
// between two set-points by at most the time between them, and by no more
// than the stream's longest step, nor than the time since the previous
// set-point left the tool (give or take its usual hand-over): two
// set-points never reach the joint closer in time than their places in
// the wave are apart. What a hold takes, the wave runs behind the shared
// clock from then on: the joint waits with the stream and goes on along
// the wave's own path. Before the wave's start nothing is held back.
class StreamClock
{
public:
    struct state_t
    {
        long long previous = -1; // shared-clock ns the previous set-point was taken; -1: none since the wave was loaded
        long long behind = 0;    // ns the wave runs behind the shared clock
    };

    // A set-point handed on to the network within this of being taken
    // left on time: a channel's ordinary hand-over holds nothing back.
    static constexpr long long hand_over_ns = 2000000;

    // The state after a set-point taken at `now` (shared-clock ns) of a
    // wave that starts at `start`; its sample is the wave's at
    // now - result.behind. `left`: when the previous set-point left the
    // tool, where that is known and later than it was taken (-1: not).
    static state_t next(state_t const& state, long long now, long long start, long long longest_step,
                        long long left = -1);
};
