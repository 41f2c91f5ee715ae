#pragma once

#include "link/actuator_control_data.h"

// Whether a joint told to come to rest, or to go limp, has, by what the
// actuator itself measures: a set-point of 0 or a disable word may be lost
// on the way (a link that drops, an actuator whose queue is full), and
// until the joint is seen at rest the tool must not believe it is. A watch
// has up to three parts, each ending on its own:
// - the modes (1 << mode) whose rest set-point went out: a velocity mode
//   (2, 6) rests when the measured velocity, the current mode (3) when the
//   measured current, the torque mode (7) when the measured torque stays
//   within its bound over several consecutive samples, all measured after
//   the watch began (a velocity mode's, and so a joint that creeps, also
//   by what those samples add up to);
// - a Disable: the joint still over at least a second of its own samples
//   after the word, which outlasts a short drop of the link;
// - a look at a joint that could not be seen when it was told to stop (no
//   recent samples): it ends once the joint is seen, turning or still.
// It also says when the words are due again, and when the watch has gone
// on for so long that the user must be told. Decides only; the owner of
// the joint's motion sends. GUI thread.
class RestWatch
{
public:
    // A joint its own loop holds at rest reads within these (encoder and
    // current-sensor noise); one still driven reads tens of degrees per
    // second, or amperes, beyond them.
    static constexpr float velocity_bound = 3.0f; // deg/s
    static constexpr float current_bound = 0.3f;  // A
    static constexpr float torque_bound = 0.3f;   // N*m
    // A joint that creeps stays within velocity_bound in every sample; over
    // several samples its mean velocity and its travel show it, where the
    // noise of a joint held still averages out and its position wanders
    // by less than the encoder's noise.
    static constexpr float creep_bound = 0.5f;   // deg/s, mean over the samples
    static constexpr float travel_noise = 0.05f; // deg
    // At least this many samples in a row, spanning at least this long: a
    // joint that only passes through 0 (a swing, an oscillation) does not
    // stay within the bound that long.
    static constexpr int samples_needed = 5;
    static constexpr long long span_needed_ns = 100000000LL;
    // After a Disable, the joint still for this long of its own samples.
    static constexpr long long still_after_disable_ns = 1000000000LL;
    // The words go out again this often until the joint rests.
    static constexpr long long repeat_ns = 100000000LL;
    // Unconfirmed for this long, the user is told (once); the watch goes on.
    static constexpr long long tell_after_ns = 4000000000LL;
    // Samples older than this do not tell what the joint does now.
    static constexpr long long fresh_ns = 500000000LL;

    // What the joint's samples taken after `since` and at most fresh_ns
    // before `now` show: too few to tell (unseen), a joint held still, or
    // one that turns (its newest samples beyond velocity_bound, or its mean
    // velocity and its travel beyond those of a joint held still).
    enum class Sight { unseen, still, turning };
    static Sight sight(ActuatorControlData& cd, long long now, long long since = 0);
    static bool seen_turning(ActuatorControlData& cd, long long now) { return sight(cd, now) == Sight::turning; }

    // Adds `modes` to the watch; a watch that was not running starts at
    // `now` (the first word's time).
    void begin(unsigned modes, long long now);
    // Adds the Disable's part, or the look at a joint not seen.
    void begin_disable(long long now);
    void begin_look(long long now);
    // Keeps of the modes only `kept`, and the other parts.
    void keep_modes(unsigned kept) { modes &= kept; }
    void end_disable() { disable_since = 0; }
    void end_look() { look_since = 0; }
    void end();
    bool watching() const { return modes != 0 || disable_since != 0 || look_since != 0; }
    unsigned watched_modes() const { return modes; }
    bool disabling() const { return disable_since != 0; }
    bool looking() const { return look_since != 0; }
    long long disabled_at() const { return disable_since; }
    long long look_began() const { return look_since; }

    // Every part of the watch has ended by what the joint measured.
    bool confirmed(ActuatorControlData& cd) const;
    // The words are due again at `now`; `repeated` notes that they went.
    bool repeat_due(long long now) const { return now - last_sent >= repeat_ns; }
    void repeated(long long now) { last_sent = now; }
    // True once per watch, when it has gone unconfirmed for tell_after_ns.
    bool tell_due(long long now);

private:
    void started(long long now);
    // The newest run of samples, all after `after` and within `bound`,
    // spans `span` with at least samples_needed of them; with `creep` (the
    // velocity's chart) the run's mean velocity and the position's travel
    // over it stay within those of a joint held still.
    static bool still_over(ActuatorControlData& cd, ActuatorControlData::chart_data_t& chart, float bound,
                           long long after, long long span, bool creep);

    unsigned modes = 0;
    long long since = 0;
    long long disable_since = 0;
    long long look_since = 0;
    long long last_sent = 0;
    bool told = false;
};
