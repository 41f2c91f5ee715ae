#pragma once

#include <vector>

// What a joint's own samples show: whether it is held still, turning, or
// not seen at all, whether a rest it was told has been reached, and whether
// it still does a motion it was told before. A set-point of 0 or a disable
// word may be lost on the way (a link that drops, an actuator whose queue is
// full), so the tool believes only what the actuator itself measures. Pure:
// the owner's glue copies the newest samples in, and the motion table asks.
namespace joint {

struct Point
{
    long long time = 0; // nanoseconds on the shared clock
    float value = 0.0f;
};

// The newest samples of each quantity, oldest first. One reply carries the
// position and the velocity (current and torque where polled) with one time
// stamp.
struct Samples
{
    std::vector<Point> position;
    std::vector<Point> velocity;
    std::vector<Point> current;
    std::vector<Point> torque;
};

// A joint its own loop holds at rest reads within these (encoder and
// current-sensor noise); one still driven reads tens of degrees per second,
// or amperes, beyond them.
constexpr float velocity_bound = 3.0f; // deg/s
constexpr float current_bound = 0.3f;  // A
constexpr float torque_bound = 0.3f;   // N*m
// A joint that creeps stays within velocity_bound in every sample; over
// several samples its mean velocity and its travel show it, where the noise
// of a joint held still averages out and its position wanders by less than
// the encoder's noise.
constexpr float creep_bound = 0.5f;   // deg/s, mean over the samples
constexpr float travel_noise = 0.05f; // deg
// At least this many samples in a row, spanning at least this long: a joint
// that only passes through 0 (a swing, an oscillation) does not stay within
// the bound that long.
constexpr int samples_needed = 5;
constexpr long long span_needed_ns = 100000000LL;
// Samples older than this do not tell what the joint does now.
constexpr long long fresh_ns = 500000000LL;
// A joint whose newest sample is older than this is not answering now:
// polled at least every 15 ms while watched, it has missed several polls.
constexpr long long alive_ns = 150000000LL;
// A silence this long breaks a run of samples: the link dropped meanwhile.
constexpr long long gap_ns = 100000000LL;
// A joint "doing" a motion it was told reads within this share of the
// value told (or within the quantity's floor below).
constexpr float doing_share = 0.25f;
constexpr float doing_velocity_floor = 5.0f; // deg/s

enum class Sight { unseen, still, turning };

// What the velocity samples taken after `since` and at most fresh_ns before
// `now` show: too few to tell, a joint held still, or one that turns (its
// three newest samples beyond velocity_bound the same way, or its mean
// velocity and its travel beyond those of a joint held still).
Sight sight(Samples const& samples, long long now, long long since = 0);

// The newest run of samples of `quantity`, all after `after` and within
// `bound`, spans `span` with at least samples_needed of them; with `creep`
// (the velocity) the run's mean and the position's travel over it stay
// within those of a joint held still.
bool still_over(Samples const& samples, std::vector<Point> const& quantity, float bound, long long after,
                long long span, bool creep);

// The joint answers now (its newest sample is within alive_ns of `now`).
bool alive(Samples const& samples, long long now);

// How long the joint has answered without a break since `after`: the span
// of the newest unbroken run of velocity samples after it (0 when it does
// not answer now).
long long seen_for(Samples const& samples, long long now, long long after);

// The joint still does a motion of `mode` (2, 6 velocity; 3 current; 7
// torque) at `value`, told before: its three newest samples of that
// quantity lie near the value, beyond the rest bound (a NaN value, a
// stream's, which is not known: beyond the bound the same way). A joint let go of
// and turned by hand, or coasting, reads otherwise: limp, it draws no
// current, and a hand is not the speed told.
bool doing(Samples const& samples, int mode, float value);

} // namespace joint
