#include "owner/joint_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace joint {

namespace {

constexpr int moving_modes[] = {2, 3, 6, 7};

// The mode a joint is brought to rest in when it is seen turning while
// nothing says what it turns in (a copy of the tool before this one,
// another program, a word lost on the way): velocity mode, its word and a
// velocity of 0. The joint's own loop then holds it still against its
// load, where a current or torque of 0 would leave it limp (a hanging limb
// falls), and the word undoes whatever mode it was moving in, since the
// actuator follows the targets of its present mode only.
constexpr int unknown_rest_mode = 2;

constexpr unsigned bit(int mode)
{
    return mode > 0 ? 1u << mode : 0u;
}

// 0 stands for "none" in the end's times.
long long mark(long long now)
{
    return std::max(now, 1LL);
}

// One step under way: the state as it becomes, and what goes out.
struct Out
{
    Step step;
    State& s;
    Samples const& samples;
    long long now;
    Out(State const& state, Samples const& seen, long long at)
        : step{state, {}, false, false, false, false}
        , s(step.next)
        , samples(seen)
        , now(at)
    {
    }
    void send(Word::Kind kind, int mode = 0, float value = 0.0f, Word::Road road = Word::Road::control)
    {
        step.words.push_back(Word{kind, mode, value, road});
    }
};

bool end_running(End const& end)
{
    return end.rest_modes != 0 || end.disable_since != 0 || end.look_since != 0 || end.later_since != 0;
}

bool mode_unknown(State const& s)
{
    return !s.position_mode && !s.calibrating;
}

// How long the joint has answered without a break from the word `heard`
// on; -1 when it has not (no such word, or a break since).
long long heard_run(Out const& o, long long heard)
{
    if (heard == 0)
        return -1;
    long long const run = seen_for(o.samples, o.now, heard);
    return run > 0 && o.samples.velocity.back().time - run <= heard + gap_ns ? run : -1;
}

// A word heard: sent while the joint answered, and answered through
// without a break since. A word sent into a drop counts for nothing, so
// that once the joint answers again the next repeat is the one: however
// long the tool was held up meanwhile, the joint's answers alone never
// stand for a word it took. `heard` keeps the first such word of the
// joint's unbroken answers (0: none yet).
void note_heard(Out const& o, long long& heard)
{
    if (alive(o.samples, o.now) && heard_run(o, heard) < 0)
        heard = mark(o.now);
}

// A disable word: a joint seen again after a drop still turning by what an
// earlier copy told it is not a limp joint turned by hand.
void disable_sent(Out& o)
{
    o.send(Word::Kind::disable);
    if (o.s.end.disable_since != 0)
        note_heard(o, o.s.end.disable_heard);
}

void forget_later(End& end)
{
    end.later_mode = 0;
    end.later_set_mode = 0;
    end.later_value = 0.0f;
    end.later_calibrate = false;
    end.later_since = 0;
    end.later_heard = 0;
}

// A later word given while an end is under way. Its words went out; it
// stands once the joint is seen to have heard it (later()). Until then the
// end stays in force: a joint whose link dropped as the word went (still
// counted as answering for alive_ns) heard neither, and must not go on
// with the old motion. Where it did not answer through the word, the end's
// words and the later set-point's are repeated, in that order, so that
// once it answers again it does the latest word.
void later_word(Out& o)
{
    o.s.end.later_since = mark(o.now);
    o.s.end.later_heard = 0;
    note_heard(o, o.s.end.later_heard);
    o.s.end.last_sent = o.now;
}

// The end is over: by what the joint was seen doing (`confirmed`), the
// motion told before is done with too.
void end_over(Out& o, bool confirmed)
{
    o.s.end = End{};
    if (confirmed)
        o.s.old_modes = 0;
}

void begin_watch(Out& o)
{
    if (!end_running(o.s.end)) {
        o.s.end.since = o.now;
        o.s.end.named = false;
        o.s.end.lost = false;
    }
    o.s.end.last_sent = o.now;
}

void watch_modes(Out& o, unsigned modes)
{
    if (modes == 0)
        return;
    begin_watch(o);
    o.s.end.rest_modes |= modes;
}

// One set-point of 0 in each mode of `modes`. The one of the stream that
// just ended (`closing`) goes behind the stream's last frame where the fast
// channel played it; a frame read late on a port of its own may then undo a
// later word of that mode (frames_behind).
void send_rests(Out& o, unsigned modes, int closing, Command const& c)
{
    for (int mode : moving_modes) {
        if ((modes & bit(mode)) == 0)
            continue;
        bool const behind_frames = mode == closing && c.fast;
        o.send(Word::Kind::set_point, mode, 0.0f, behind_frames ? Word::Road::closing : Word::Road::control);
        if (behind_frames && c.frame_own_port)
            o.s.frames_behind |= bit(mode);
    }
}

// A joint seen turning in a mode not known: the velocity mode word and a
// velocity of 0, watched; at a Stop the word goes with every repeat.
void rest_unknown(Out& o, bool word_repeated)
{
    o.send(Word::Kind::mode, unknown_rest_mode);
    o.send(Word::Kind::set_point, unknown_rest_mode, 0.0f);
    watch_modes(o, bit(unknown_rest_mode));
    o.s.end.mode_word_due = word_repeated;
}

enum class Ending { quietly, stop, disable };

// After the stream of mode `was` ended: a set-point of 0 in each mode that
// may keep the joint turning, then the watch over them. A Stop also rests
// the last moving mode (a Stop lost on the way must not make the next one a
// no-op), and, seen turning with nothing on record, the velocity mode.
void bring_to_rest(Out& o, Command const& c, Ending ending)
{
    int const was = c.streamed;
    unsigned due = o.s.in_force | o.s.end.rest_modes | (moving_mode(was) ? bit(was) : 0u);
    if (ending != Ending::disable)
        due |= bit(o.s.moving);
    o.s.in_force = 0;
    if (ending != Ending::quietly && due == 0 && was == 0 && mode_unknown(o.s) && o.s.power != Power::disabled
        && sight(o.samples, o.now) == Sight::turning) {
        rest_unknown(o, ending == Ending::stop);
        return;
    }
    if (o.s.end.mode_word_due)
        o.send(Word::Kind::mode, unknown_rest_mode);
    send_rests(o, due, was, c);
    watch_modes(o, due);
}

// A stream of another kind ends with a set-point of 0 of its own before a
// set-point or a mode word (left at whatever value it had reached, it would
// keep the joint turning under a word that does not undo it); one of the
// fast channel ends so whatever follows. Returns the mode rested.
unsigned close_stream_before(Out& o, Command const& c, int mode)
{
    int const was = c.streamed;
    if (!moving_mode(was) || (was == mode && !c.fast))
        return 0;
    o.s.in_force &= ~bit(was);
    send_rests(o, bit(was), was, c);
    return bit(was);
}

// ---- commands ----

void enable(Out& o, Command const& c)
{
    bool const keep_end = end_running(o.s.end) && !alive(o.samples, o.now);
    bring_to_rest(o, c, Ending::quietly);
    // The joint holds where it stands from the word on: a Disable before it
    // is undone whatever the samples show (answers held up by a busy
    // machine are no lost link; repeated, the Disable would override the
    // operator's latest word). The rests stay watched, so a joint that
    // heard neither word comes to rest. A joint that does not answer may
    // not hear the word: a look or a later word before it stays.
    o.s.end.disable_since = 0;
    if (!keep_end) {
        o.s.end.look_since = 0;
        forget_later(o.s.end);
        o.s.old_modes = 0;
    }
    if (!end_running(o.s.end))
        end_over(o, false);
    o.send(Word::Kind::enable);
    // Set-points older than the word are done with.
    o.s.frames_behind = 0;
    o.s.power = Power::enabled;
    o.s.calibrating = false;
    o.s.last = Told::enable;
}

void disable(Out& o, Command const& c)
{
    // A joint told to calibrate swings of itself and is left to it.
    bool const calibrating = o.s.calibrating && !told_to_move(o.s);
    bool const answering = alive(o.samples, o.now);
    bring_to_rest(o, c, Ending::disable);
    forget_later(o.s.end);
    if (c.kind == Command::Kind::disable_in_sequence) {
        // The sequence repeats its word at its own steps; a repeat of the
        // owner's between them could fall inside the calibration word's
        // window. A joint that does not answer hears neither: a Disable
        // awaited before stays.
        if (answering)
            o.s.end.disable_since = 0;
    } else if (!calibrating) {
        begin_watch(o);
        o.s.end.disable_since = mark(o.now);
        o.s.end.disable_heard = 0;
    }
    disable_sent(o);
    if (!end_running(o.s.end))
        end_over(o, false);
    o.s.moving = 0;
    o.s.power = Power::disabled;
    o.s.target_held = false;
    o.s.last = Told::disable;
}

void calibrate(Out& o, Command const& c)
{
    bring_to_rest(o, c, Ending::quietly);
    o.send(Word::Kind::calibrate);
    // The calibration swings the joint of itself: no rest set-point of ours
    // may break into it once the joint took the word. Until it is seen to
    // have, the end before (or the rest just sent) stays in force.
    if (end_running(o.s.end)) {
        forget_later(o.s.end);
        o.s.end.later_calibrate = true;
        later_word(o);
    }
    o.s.moving = 0;
    o.s.calibrating = true;
    o.s.power = Power::disabled;
    o.s.target_held = false;
    o.s.last = Told::calibrate;
}

// The target would be taken in the new frame: a jump by the old position.
bool zero_refused(State const& s, Command const& c)
{
    return c.streamed != 0 || holds_a_target(s);
}

void zero(Out& o)
{
    o.send(Word::Kind::zero);
    o.s.last = Told::zero;
}

void set_point(Out& o, Command const& c)
{
    int const mode = c.mode;
    o.s.calibrating = false;
    unsigned const rested = close_stream_before(o, c, mode);
    unsigned const moving_before = o.s.in_force | o.s.end.rest_modes | bit(o.s.moving) | rested;
    bool const behind = c.frame && (o.s.frames_behind & bit(mode)) != 0;
    o.send(Word::Kind::own, mode, c.value, behind ? Word::Road::control_and_frame : Word::Road::control);
    o.s.last = Told::set_point;
    if (c.value == 0.0f) {
        // A rest set-point like Stop's, watched; in another mode it only
        // prepares a target.
        o.s.in_force &= ~bit(mode);
        watch_modes(o, (moving_before & bit(mode)) | rested);
        return;
    }
    o.s.in_force |= bit(mode);
    o.s.moving = mode;
    o.s.position_mode = false;
    o.s.old_modes |= bit(mode);
    o.s.old_values[mode] = c.value;
    // A limp joint takes no set-point: a Disable stays until it is seen to
    // have landed.
    if (end_running(o.s.end) && o.s.end.disable_since == 0) {
        o.s.end.later_set_mode = mode;
        o.s.end.later_value = c.value;
        o.s.end.later_calibrate = false;
        later_word(o);
    }
}

void mode_word(Out& o, Command const& c)
{
    int const mode = c.mode;
    o.s.calibrating = false;
    unsigned const rested = close_stream_before(o, c, mode);
    o.send(Word::Kind::own, mode);
    bool const moving_word = !position_mode(mode);
    o.s.moving = moving_word ? mode : 0;
    o.s.position_mode = !moving_word;
    o.s.last = Told::set_point;
    if (end_running(o.s.end) && o.s.end.disable_since == 0) {
        o.s.end.later_mode = mode;
        o.s.end.later_calibrate = false;
        later_word(o);
        return;
    }
    // The actuator no longer follows the targets of the other modes; a
    // Disable not yet confirmed, or a look at a joint not seen, stays.
    unsigned const own = moving_word ? bit(mode) : 0u;
    o.s.end.rest_modes &= own;
    o.s.end.mode_word_due = false;
    watch_modes(o, rested & own);
    if (!end_running(o.s.end))
        end_over(o, false);
}

void other_request(Out& o, Command const& c)
{
    o.s.calibrating = false;
    unsigned const rested = close_stream_before(o, c, 0);
    if (c.kind == Command::Kind::position_target) {
        o.s.target_held = true;
        o.s.position_mode = true;
    }
    o.send(Word::Kind::own);
    watch_modes(o, rested);
    o.s.last = Told::set_point;
}

void stream(Out& o, Command const& c)
{
    int const mode = c.mode;
    if (position_mode(mode)) {
        o.s.target_held = true;
        o.s.moving = 0;
    } else if (moving_mode(mode)) {
        o.s.moving = mode;
        o.s.old_modes |= bit(mode);
        o.s.old_values[mode] = std::numeric_limits<float>::quiet_NaN();
    }
    o.s.position_mode = position_mode(mode);
    o.s.calibrating = false;
    // The stream plays on by itself, so it is heard once the joint answers:
    // it replaces whatever rest was awaited, but not a Disable.
    if (o.s.end.disable_since == 0)
        end_over(o, false);
    o.s.last = Told::stream;
}

void stop(Out& o, Command const& c)
{
    bring_to_rest(o, c, Ending::stop);
    forget_later(o.s.end);
    // A joint the tool cannot see (not polled, or its link down) may be
    // turning by what a copy of the tool before this one told it: it is
    // looked at until it is seen, and brought to rest if it turns.
    if (!end_running(o.s.end) && mode_unknown(o.s) && o.s.power != Power::disabled
        && sight(o.samples, o.now) == Sight::unseen) {
        begin_watch(o);
        o.s.end.look_since = mark(o.now);
    }
    o.s.last = Told::stop;
}

void let_go(Out& o, Command const& c)
{
    bring_to_rest(o, c, Ending::quietly);
    // A Disable not yet confirmed is one more word the joint must hear.
    if (o.s.end.disable_since != 0)
        disable_sent(o);
    // A streamed position target is held where the joint stands.
    if (position_mode(c.streamed))
        o.send(Word::Kind::hold, c.streamed, 0.0f, Word::Road::closing);
    if (c.streamed != 0 || !o.step.words.empty())
        o.s.last = Told::rest;
}

void command(Out& o, Command const& c)
{
    using K = Command::Kind;
    if (c.kind == K::upgrade) {
        o.s.upgrade = Upgrade::waiting;
        o.s.upgrade_since = o.now;
        return;
    }
    if (c.kind == K::zero && zero_refused(o.s, c)) {
        o.step.refused = true;
        return;
    }
    if (c.kind != K::rest) {
        ++o.s.commands;
        // The operator's latest word wins over an upgrade not yet sent.
        if (o.s.upgrade == Upgrade::waiting)
            o.step.upgrade_refused = true;
        o.s.upgrade = Upgrade::none;
    }
    switch (c.kind) {
    case K::enable:
        return enable(o, c);
    case K::disable:
    case K::disable_in_sequence:
        return disable(o, c);
    case K::calibrate:
        return calibrate(o, c);
    case K::zero:
        return zero(o);
    case K::set_point:
        return set_point(o, c);
    case K::mode_word:
        return mode_word(o, c);
    case K::position_target:
    case K::other:
        return other_request(o, c);
    case K::stream:
        return stream(o, c);
    case K::stop:
        return stop(o, c);
    case K::rest:
        return let_go(o, c);
    case K::upgrade:
        return;
    }
}

// ---- the watch's tick ----

// A joint not seen when it was told to stop, seen turning with nothing on
// record, is brought to rest as at Stop.
void look(Out& o)
{
    if (o.s.end.look_since == 0)
        return;
    Sight const seen = sight(o.samples, o.now, o.s.end.look_since);
    if (seen == Sight::unseen)
        return;
    o.s.end.look_since = 0;
    if (seen == Sight::turning && o.s.end.rest_modes == 0 && mode_unknown(o.s) && o.s.power != Power::disabled)
        rest_unknown(o, true);
}

// A later word has been heard once the joint has answered through a word
// of it: it stands, and the end before it is over.
void later(Out& o)
{
    if (o.s.end.later_since != 0 && heard_run(o, o.s.end.later_heard) >= later_seen_ns)
        end_over(o, false);
}

std::vector<Point> const& quantity(Samples const& samples, int mode)
{
    return mode == 3 ? samples.current : mode == 7 ? samples.torque : samples.velocity;
}

void rests_confirmed(Out& o)
{
    for (int mode : moving_modes) {
        if ((o.s.end.rest_modes & bit(mode)) == 0)
            continue;
        float const bound = mode == 3 ? current_bound : mode == 7 ? torque_bound : velocity_bound;
        bool const velocity = mode == 2 || mode == 6;
        if (still_over(o.samples, quantity(o.samples, mode), bound, o.s.end.since, span_needed_ns, velocity))
            o.s.end.rest_modes &= ~bit(mode);
    }
}

// The modes of the motion told before that the joint still does.
unsigned still_doing(State const& s, Samples const& samples)
{
    unsigned doing_modes = 0;
    for (int mode : moving_modes) {
        if ((s.old_modes & bit(mode)) != 0 && doing(samples, mode, s.old_values[mode]))
            doing_modes |= bit(mode);
    }
    return doing_modes;
}

// A Disable has landed once the joint has answered for disable_seen_ns
// without a break from a word of it that it could hear, and does not do
// the motion told before: limp, nothing more is sent, whatever a hand does
// with it. One still doing that motion is brought to rest as at Stop.
void disable_confirmed(Out& o)
{
    if (o.s.end.disable_since == 0)
        return;
    unsigned const doing_modes = still_doing(o.s, o.samples);
    if (doing_modes != 0) {
        o.s.end.rest_modes |= doing_modes;
        return;
    }
    if (heard_run(o, o.s.end.disable_heard) < disable_seen_ns)
        return;
    // Limp; a later word (the calibration) not yet seen heard stays.
    if (o.s.end.later_since == 0) {
        end_over(o, true);
    } else {
        o.s.end.disable_since = 0;
        o.s.end.rest_modes = 0;
        o.s.old_modes = 0;
    }
}

// The upgrade's request goes once its Disable has landed and the joint is
// seen still; not within upgrade_wait_ns, it does not go at all.
void upgrade(Out& o)
{
    if (o.s.upgrade != Upgrade::waiting)
        return;
    if (!end_running(o.s.end) && sight(o.samples, o.now) == Sight::still) {
        o.send(Word::Kind::upgrade);
        o.s.upgrade = Upgrade::handed_over;
    } else if (o.now - o.s.upgrade_since >= upgrade_wait_ns) {
        o.s.upgrade = Upgrade::none;
        o.step.upgrade_refused = true;
    }
}

void repeat(Out& o)
{
    End& end = o.s.end;
    if (o.now - end.last_sent < repeat_ns)
        return;
    if (end.later_since != 0) {
        // A later word the joint answers through needs no repeat, and the
        // end's words before it would undo it for a moment (or break into
        // a calibration).
        if (heard_run(o, end.later_heard) >= 0)
            return;
        // A calibration is a sequence of the joint's own, not begun again
        // by a repeat: the joint comes to the earlier end instead.
        if (end.later_calibrate)
            forget_later(end);
    }
    if (end.mode_word_due)
        o.send(Word::Kind::mode, unknown_rest_mode);
    for (int mode : moving_modes) {
        if ((end.rest_modes & bit(mode)) != 0)
            o.send(Word::Kind::set_point, mode, 0.0f);
    }
    if (end.disable_since != 0)
        disable_sent(o);
    if (end.later_since != 0 && end.later_mode != 0)
        o.send(Word::Kind::mode, end.later_mode);
    if (end.later_since != 0 && end.later_set_mode != 0)
        o.send(Word::Kind::set_point, end.later_set_mode, end.later_value);
    if (end.later_since != 0)
        note_heard(o, end.later_heard);
    end.last_sent = o.now;
}

void tell(Out& o)
{
    End& end = o.s.end;
    if (!end.named && o.now - end.since >= tell_after_ns) {
        end.named = true;
        o.step.named = true;
        o.step.named_disable = end.disable_since != 0;
    }
    // Named, and still not answering: no longer counted as told to move
    // (an exit, a restart or the self-check does not wait on it), though
    // its words go on for when it answers again.
    end.lost = end.named && !alive(o.samples, o.now);
}

void tick(Out& o)
{
    if (o.s.upgrade == Upgrade::handed_over) {
        end_over(o, false);
        return;
    }
    look(o);
    later(o);
    rests_confirmed(o);
    disable_confirmed(o);
    if (!end_running(o.s.end))
        end_over(o, true);
    upgrade(o);
    if (!end_running(o.s.end))
        return;
    repeat(o);
    tell(o);
}

} // namespace

Step step(State const& state, Event const& event, Samples const& samples)
{
    Out o(state, samples, event.now);
    if (event.kind == Event::Kind::tick)
        tick(o);
    else
        command(o, event.command);
    return std::move(o.step);
}

bool watching(State const& state)
{
    return end_running(state.end) || state.upgrade == Upgrade::waiting;
}

bool told_to_move(State const& state)
{
    return state.in_force != 0 || (end_running(state.end) && !state.end.lost);
}

bool holds_a_target(State const& state)
{
    return state.power == Power::enabled && state.target_held;
}

State carried(State const& state)
{
    State kept = state;
    kept.frames_behind = 0;
    kept.upgrade = Upgrade::none;
    kept.end.last_sent = 0;
    // The operator was told of it as the registry let go.
    kept.end.named = true;
    return kept;
}

} // namespace joint
