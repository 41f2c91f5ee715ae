#pragma once

#include "link/actuator_control_data.h"

// Whether a joint told to come to rest has, by what the actuator itself
// measures: a set-point of 0 may be lost on the way (a link that drops, an
// actuator whose queue is full), and until the joint is seen at rest the
// tool must not believe it is. It watches the modes (1 << mode) whose rest
// set-point went out: a velocity mode (2, 6) rests when the measured
// velocity, the current mode (3) when the measured current, the torque
// mode (7) when the measured torque stays within its bound over several
// consecutive samples, all measured after the watch began. It also says
// when the set-point is due again, and when the watch has gone on for so
// long that the user must be told. Decides only; the owner of the joint's
// motion sends. GUI thread.
class RestWatch
{
public:
    // A joint its own loop holds at rest reads within these (encoder and
    // current-sensor noise); one still driven reads tens of degrees per
    // second, or amperes, beyond them.
    static constexpr float velocity_bound = 3.0f; // deg/s
    static constexpr float current_bound = 0.3f;  // A
    static constexpr float torque_bound = 0.3f;   // N*m
    // At least this many samples in a row, spanning at least this long: a
    // joint that only passes through 0 (a swing, an oscillation) does not
    // stay within the bound that long.
    static constexpr int samples_needed = 5;
    static constexpr long long span_needed_ns = 100000000LL;
    // The rest set-point goes out again this often until the joint rests.
    static constexpr long long repeat_ns = 100000000LL;
    // Unconfirmed for this long, the user is told (once); the watch goes on.
    static constexpr long long tell_after_ns = 4000000000LL;

    // Adds `modes` to the watch; a watch that was not running starts at
    // `now` (the first rest set-point's time).
    void begin(unsigned modes, long long now);
    void end();
    bool watching() const { return modes != 0; }
    unsigned watched_modes() const { return modes; }

    // Every watched mode's quantity has stayed within its bound.
    bool confirmed(ActuatorControlData& cd) const;
    // The joint's newest measured velocity, taken at most `fresh_ns` before
    // `now`, is beyond the bound: it turns, whatever it was told.
    static bool seen_turning(ActuatorControlData& cd, long long now);
    static constexpr long long fresh_ns = 500000000LL;
    // The set-points are due again at `now`; `repeated` notes that they went.
    bool repeat_due(long long now) const { return now - last_sent >= repeat_ns; }
    void repeated(long long now) { last_sent = now; }
    // True once per watch, when it has gone unconfirmed for tell_after_ns.
    bool tell_due(long long now);

private:
    bool at_rest(ActuatorControlData::chart_data_t& chart, float bound) const;

    unsigned modes = 0;
    long long since = 0;
    long long last_sent = 0;
    bool told = false;
};
