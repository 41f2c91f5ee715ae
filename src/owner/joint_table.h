#pragma once

#include "owner/joint_sight.h"

#include <cstdint>
#include <vector>

// What one joint is told, decided as one table: the operator's commands
// (from any page or sequence), the registry letting go, the upgrade's hand
// over and the watch's ticks come in, with the joint's newest samples and
// the time; the next state and the words to send (and on which road) come
// out. Nothing here sends, waits or reads a socket: the motion owner of each
// actuator (link/actuator_motion) feeds it and sends what it returns. The
// same cells, as a table, are in docs/ARCHITECTURE.md ("The motion table").
//
// Modes: 1 position, 4 PD, 5 position (third generation) keep a target;
// 2 velocity, 3 current, 6 torque-velocity, 7 torque keep the joint turning
// while their value is other than 0 ("moving modes").
namespace joint {

// What the joint was told last, for the pages and the tests.
enum class Told { nothing, enable, disable, calibrate, zero, set_point, stream, stop, rest };

// Whether the joint is believed enabled: only the words say so, the
// samples cannot tell a limp joint from one held still.
enum class Power { unknown, enabled, disabled };

// The end of a motion under way: a Stop's rest set-points, a Disable's
// word, a look at a joint that could not be seen, each until the samples
// confirm it.
struct End
{
    unsigned rest_modes = 0;     // (1 << mode) whose rest set-point awaits rest
    long long since = 0;         // the watch's first word
    long long disable_since = 0; // a Disable awaits the joint seen limp; 0: none
    long long disable_heard = 0; // its first word the joint answered through; 0: none yet
    long long look_since = 0;    // a Stop given to a joint not seen; 0: none
    bool mode_word_due = false;  // the joint turned in a mode not known: its word goes too
    long long last_sent = 0;     // the last repeat
    bool named = false;          // the operator was told it is not confirmed
    bool lost = false;           // named, and the joint does not answer
    // A later word given while the end is under way: it stands once the
    // joint is seen to have heard it; until then the end stays in force.
    // Where the joint did not answer through it, a later mode word and
    // set-point are repeated behind the end's words (the latest word wins
    // once it can land); a later calibration is dropped, and the joint
    // comes to the end. `later_mode`: the mode word (0 none);
    // `later_set_mode`: the set-point's mode (0 none).
    int later_mode = 0;
    int later_set_mode = 0;
    float later_value = 0.0f;
    bool later_calibrate = false;
    long long later_since = 0;
    long long later_heard = 0; // its first repeat the joint answered through; 0: none yet
};

enum class Upgrade { none, waiting, handed_over };

struct State
{
    Told last = Told::nothing;
    std::uint64_t commands = 0;
    Power power = Power::unknown;
    bool target_held = false;   // a position target sent since the last enable or disable
    int moving = 0;             // the moving mode told last (a value, a stream, a word); 0 none
    bool position_mode = false; // a position mode was told last
    bool calibrating = false;   // the calibration was told last: the joint swings of itself
    unsigned in_force = 0;      // moving modes whose value other than 0 is in force
    // The motion told before, kept through its end until the joint is seen
    // at rest or limp: what a joint "still doing it" is judged against
    // (NaN: a stream's last value, not known).
    unsigned old_modes = 0;
    float old_values[8] = {};
    // Modes whose stream was closed by a frame on a fast port of its own
    // since the last enable word: that frame may be read after a word sent
    // later on the control port.
    unsigned frames_behind = 0;
    End end;
    Upgrade upgrade = Upgrade::none;
    long long upgrade_since = 0;
};

// What the glue tells the table of a command.
struct Command
{
    enum class Kind {
        enable,
        disable,             // the operator's, a page's or the shell's
        disable_in_sequence, // the calibration's, repeated at its own steps
        calibrate,
        zero,
        set_point,       // a value of a moving mode
        mode_word,       // the word that switches to `mode`
        position_target, // a target of a position mode
        other,           // any other request through the owner
        stream,          // a stream of `mode` was asked for
        stop,
        rest,    // the registry lets go of the joint (exit, restart, clearing)
        upgrade, // an upgrade's request, held back until its Disable lands
    };
    Kind kind = Kind::stop;
    int mode = 0;
    float value = 0.0f;
    bool frame = false; // a fast frame carries this set-point whole
    // The stream that ran until this command (the glue ended it), 0: none.
    int streamed = 0;
    // The fast channel plays the streams: a set-point that ends one goes
    // behind its last frame. `frame_own_port`: that set-point of the mode
    // `streamed` goes as a frame on a port the actuator reads apart from the
    // words (the second generation's), where it may be read after them.
    bool fast = false;
    bool frame_own_port = false;
};

struct Event
{
    enum class Kind { command, tick };
    Kind kind = Kind::tick;
    Command command;
    long long now = 0;
};

// One word to the joint.
struct Word
{
    enum class Kind {
        own, // the command's own request, as the page gave it
        enable,
        disable,
        calibrate,
        zero,
        mode,      // the mode word of `mode`
        set_point, // `value` in `mode`
        hold,      // the position the joint measures now, as a target of `mode`
        upgrade,   // the upgrade's request
    };
    enum class Road {
        control, // through the actuator thread, in order with every word
        closing, // behind a stream's last frame, where the fast channel played it
        // the control port, and a frame behind an earlier closing frame of
        // the same mode, which it would otherwise undo if read later
        control_and_frame,
    };
    Kind kind = Kind::own;
    int mode = 0;
    float value = 0.0f;
    Road road = Road::control;
    bool operator==(Word const& other) const
    {
        return kind == other.kind && mode == other.mode && value == other.value && road == other.road;
    }
};

struct Step
{
    State next;
    std::vector<Word> words;
    bool refused = false;         // a zero refused: nothing sent
    bool named = false;           // tell the operator the end is not confirmed
    bool named_disable = false;   // ... of a Disable
    bool upgrade_refused = false; // the upgrade's Disable did not land: no request went
};

// The watch's timing.
constexpr long long repeat_ns = 100000000LL;
constexpr long long tell_after_ns = 4000000000LL;
// A Disable has landed once the joint has answered this long without a
// break after its word, the word repeated meanwhile, and does not do the
// motion told before.
constexpr long long disable_seen_ns = 300000000LL;
// A later word has landed once the joint has answered this long without
// a break from a word of it sent while it answered.
constexpr long long later_seen_ns = 100000000LL;
// The upgrade waits this long for its Disable to land.
constexpr long long upgrade_wait_ns = 4000000000LL;

constexpr bool position_mode(int mode)
{
    return mode == 1 || mode == 4 || mode == 5;
}
constexpr bool moving_mode(int mode)
{
    return mode == 2 || mode == 3 || mode == 6 || mode == 7;
}

// The table.
Step step(State const& state, Event const& event, Samples const& samples);

// Questions of the state that the pages and the registry ask.
bool watching(State const& state);
// Told to move: a value other than 0 in force, or an end not yet confirmed
// on a joint that answers (a stream is the glue's to know).
bool told_to_move(State const& state);
bool holds_a_target(State const& state);
// What a new entry of the same address takes over when the registry let go
// of this one with its end not confirmed: the end, and what it is judged
// against; nothing of the road or the upgrade.
State carried(State const& state);

} // namespace joint
