#pragma once

#include "link/rest_watch.h"
#include "protocol/actuator_protocol.h"

#include <QMutex>
#include <QString>
#include <QTimer>

#include <functional>

class ActuatorThread;

// The one owner of what an actuator's joint is told to do. Every enable,
// disable, zero, calibration, stop and set-point of every page and of the
// shell goes out through the owner of that actuator (its registry entry's
// `motion`), so that one place knows whether a set-point stream (the output
// mode and the play slots, played by the actuator thread or the fast
// channel) is running and ends it whenever the joint is enabled or
// disabled: a stream must never resume by itself, nor start the moment the
// joint is enabled. It also knows which velocity, current or torque other
// than 0 the joint was told last and still has in force (a one-off
// set-point, or the last of a stream something else cut short): such a
// value keeps the joint turning as a stream does, and everything that
// brings a stream to rest brings it to rest too. A joint brought to rest
// stays "told to move" until the actuator itself reports rest (RestWatch):
// until then the rest set-point goes out again and again, and a joint that
// does not report rest within a few seconds is named to the user (the
// entry's rest_unconfirmed_signal). GUI thread only, except the stream
// order (tickets).
class ActuatorMotion
{
public:
    // What the joint was told last.
    enum class Told {
        nothing,
        enable,
        disable,
        calibrate,
        zero,
        set_point, // one set-point, not a stream
        stream,    // a stream was started (see note_stream)
        stop,      // the stream ended, the joint left at rest
        rest,      // brought to rest as the registry lets go of it
    };

    // What the owner knows of its actuator and the one way it reaches it,
    // handed over by the registry entry that holds the owner: the owner
    // includes nothing of the registry nor of the channels, and nothing
    // below calls back into it.
    struct Joint
    {
        QString const& ip_str;
        int const& protocol_version;
        // The entry's actuator thread: null until it is started.
        ActuatorThread* const& thread;
        // A request to the actuator thread, which sends what it is handed
        // in order.
        std::function<void(QString const& name, ActuatorProtocol::ActuatorTxData const& data)> send;
        std::function<void(QString const& name)> send_name;
        // The joint has gone unconfirmed at rest for long; `disabled`: it
        // was told to go limp (a Disable), not only to stop.
        std::function<void(bool disabled)> unconfirmed;
    };
    // The fast channel, which plays the streams while it is switched on,
    // as the registry wires it: `wait_out_tick` returns once no tick is
    // sending (a set-point in flight has gone), `close` sends the set-point
    // that ends a stream it played behind the stream's last frame (false:
    // it has no frame for that mode, or it is gone).
    struct FastRoad
    {
        std::function<void()> wait_out_tick;
        std::function<bool(int mode, float value)> close;
    };

    explicit ActuatorMotion(Joint joint);
    void set_fast_road(FastRoad road) { fast = std::move(road); }

    Told last_told() const { return told; }
    // Counts every command the joint was given (enable, disable,
    // calibration, zero, a set-point or mode word, a stream, a Stop), from
    // any page or sequence; the repeats of a watch and the rest as the
    // registry lets go are no commands. A sequence that sends over several
    // steps notes the count after each of its own steps, and gives up,
    // sending nothing more, once it finds the count changed before its
    // next: the operator's latest word wins over a sequence begun before.
    quint64 commands_told() const { return commands; }

    // The mode of the stream running (1 to 7), or 0.
    int streaming() const;
    // A stream runs, a velocity, current or torque other than 0 is in
    // force, or the joint was brought to rest and has not yet reported
    // rest: the joint may go on moving with no further word. Whatever lets
    // go of the joint brings it to rest first; a restart waits for it.
    bool told_to_move() const;
    // The rest set-points wait for the actuator to report rest.
    bool watching_rest() const { return watch.watching(); }
    // One step of that wait: ends it when the actuator reports rest, sends
    // the rest set-points again when they are due, and names the joint
    // once when it has gone unconfirmed for long. Runs on a timer while the
    // wait lasts; the registry calls it while it lets go of the joint.
    void watch_rest();
    // Whether the joint was enabled after being sent a position target (a
    // hold): it may take that target in a new frame after a zero set.
    bool holds_a_target() const { return enabled && position_target_told; }

    // Each ends any stream first, as stop() does, so the word goes out
    // after its last set-point and no set-point follows it. Disable brings
    // the joint to rest as stop() does and repeats its word, with the rest
    // set-points, until the joint has been seen still for a second of its
    // own samples after it (polled for that time); a joint it sees turning
    // with no motion on record is brought to rest as at Stop.
    void enable();
    // Who repeats the disable word until the joint is seen still: the
    // owner (every Disable of the operator's, of a page or of the shell),
    // or a sequence that sends it at each of its own steps (the
    // calibration's), between whose steps no repeat of the owner's may
    // fall: the calibration word must follow the sequence's rhythm.
    enum class Repeats { by_owner, by_sequence };
    void disable(Repeats repeats = Repeats::by_owner);
    // The word that starts the calibration of a disabled joint.
    void calibrate();
    // The absolute zero. Refused while the joint streams or holds a
    // position target sent before: the target would be taken in the new
    // frame, a jump by the old position. zero() then sends nothing and
    // returns false; the page says why.
    bool zero_refused() const { return streaming() != 0 || holds_a_target(); }
    bool zero();
    // One set-point (or the mode word before it), by request name; any
    // stream ends first. A velocity, current or torque stream cut short by
    // a set-point of another kind ends with a set-point of 0 of its own, as
    // at Stop: left at whatever value it had reached, it would keep the
    // joint turning under a word that does not undo it.
    void set_point(QString const& name, ActuatorProtocol::ActuatorTxData const& data);
    // Stop: ends the stream and sends a set-point of 0 in the joint's last
    // moving mode (velocity, current or torque, streamed or given once),
    // and in any other such mode whose value is in force, whether or not
    // the joint is believed at rest already: a Stop lost on the way must
    // not make the next one a no-op. A position stream leaves the last
    // target in force. A joint seen turning when the owner knows of no
    // motion and no position mode (a copy of the tool before this one left
    // it so) is brought to rest in velocity mode; one the owner cannot
    // see then (no recent samples: not polled, or its link down) is polled
    // and looked at until it is seen, and brought to rest so if it turns.
    // True when a stream ran or a value other than 0 was in force.
    bool stop();
    // Called as the registry lets go of the actuator (exit, restart,
    // clearing the list): the joint is brought to rest as at stop(), and a
    // streamed position target is held where it stands (when the tool
    // measured it lately; otherwise the last target stays). It is not
    // disabled: a limp joint can drop a standing robot. True when words
    // went out; the caller waits for them to leave, and for the joint to
    // report rest (watching_rest, watch_rest).
    bool rest();
    // A stream of `mode` was asked for (the waveform side switches it on
    // through the tickets below); a position stream leaves its last target
    // in force when it ends.
    void note_stream(int mode);
    // The actuator is taken over by something to which nothing more of the
    // owner's may go (an upgrade, after its disable word and its request):
    // the watch ends, and with it every repeat.
    void hand_over();

    // What an actuator streams follows the order in which it was asked for.
    // Every change takes the actuator's next ticket; a play queued behind a
    // generation takes effect only while its ticket is still the newest, so
    // any later stop, set-point, enable or disable wins over it. Any thread.
    static qint64 take_ticket(QString const& ip_str);
    // The lock under which a ticket is checked and the stream switched.
    static QMutex& order_lock();
    // Callers hold order_lock().
    static qint64 next_ticket_locked(QString const& ip_str);
    static qint64 newest_ticket_locked(QString const& ip_str);

private:
    // Ends the stream (mode 8 under a new ticket), then waits out a fast
    // channel set-point in flight. Returns the mode that streamed, or 0.
    int end_stream();
    // After a velocity, current or torque stream of mode `was`, or such a
    // value of that mode in force: one set-point of 0; true when it went
    // out. A position stream's last target stays in force.
    bool come_to_rest(int was);
    // The modes (1 << mode) whose rest set-point brings the joint to rest
    // after a stream of mode `was` (0: none) ended: that mode's, those of
    // the values in force, of the last moving mode and of a rest still
    // awaited.
    unsigned rests_due(int was) const;
    // After the stream of mode `was` ended (before a word, at Stop): those
    // rest set-points, then the watch over them. True when any went out.
    // With `seen_too`, a joint seen turning while none is due and no
    // position mode was told is brought to rest in velocity mode (its word,
    // then a velocity of 0) and watched likewise.
    bool bring_to_rest(int was, bool seen_too);
    // What the joint's recent samples (those after `since`) show.
    RestWatch::Sight sight(long long since = 0) const;
    bool seen_turning() const;
    // Nothing says what the joint turns in: no position mode and no
    // calibration on record.
    bool mode_unknown() const;
    // A joint seen turning in a mode not known: the velocity mode word, a
    // velocity of 0, and the watch over them.
    void rest_unknown();
    // One set-point of 0 in each mode of `modes`; true when any went out.
    // The one of mode `closing` (0: none) ends a stream that just ended,
    // behind its last frame (send_set_point); every other goes through the
    // actuator thread and takes no lock, unless frames_lead.
    bool send_rests(unsigned modes, int closing);
    // A repeat of the watch: the mode word where the joint's mode was not
    // known, the rest set-points, and the disable word of a Disable not
    // yet confirmed. Counted as no command (commands_told).
    void send_rests_again();
    void send_mode_word(int mode);
    void send_disable_again();
    // Starts (or widens) the watch over the rest of `modes`, over a
    // Disable, or over a joint not seen at a Stop; the clock time, or -1
    // without a thread.
    void watch_modes(unsigned modes);
    void watch_disable();
    void look_for_motion();
    void keep_watching();
    long long watch_time() const;
    void end_watch();
    // The mode (2, 3, 6, 7) whose value a set-point of that name carries,
    // or 0 for a position set-point or a mode word.
    int moving_mode_of(QString const& name) const;
    // The mode (1 to 7) a mode word of that name and data switches to, or
    // 0 for any other request.
    int mode_word_of(QString const& name, ActuatorProtocol::ActuatorTxData const& data) const;
    static float value_of(int mode, ActuatorProtocol::ActuatorTxData const& data);
    // A set-point of `mode` (`name` and `data` carry `value`). One that
    // ends a stream (`closing`): where the fast channel played the stream
    // and has a frame of that mode, on that channel, right behind the
    // stream's last frame. An actuator of the second generation takes the
    // frames on one port and the words on another, in an order of its own:
    // a frame the actuator reads after the words would undo them. Once a
    // stream was closed so, every later set-point of a mode that channel
    // has a frame for follows it there (until the enable word): sent on the
    // other port, it could be read before that frame, which would undo it
    // (frames_lead). Otherwise through the actuator thread, whose queue
    // carried the stream.
    void send_set_point(int mode, float value, QString const& name, ActuatorProtocol::ActuatorTxData const& data,
                        bool closing);
    // A set-point of `mode` whose data a frame of the fast channel carries
    // whole.
    static bool frame_carries(int mode, ActuatorProtocol::ActuatorTxData const& data);
    bool fast_channel_streams() const;
    void send_word(bool enable_word);
    void send(QString const& name, ActuatorProtocol::ActuatorTxData const& data);

    Joint entry;
    FastRoad fast;
    Told told = Told::nothing;
    quint64 commands = 0;
    bool enabled = false;
    bool position_target_told = false;
    // One bit per mode (1 << mode) whose velocity, current or torque other
    // than 0 is in force.
    unsigned in_force = 0;
    // The velocity, current or torque mode the joint was last told to move
    // in (a stream, a value other than 0, a mode word), until a position
    // stream, a mode word of a position mode or the disable word; 0 for
    // none. Every stop sends its rest set-point.
    int last_moving = 0;
    // The joint was last told a position mode (its word, a target, a
    // stream), disabled since or not: a joint seen turning in it moves to
    // its target or coasts, in a mode known.
    bool position_mode_told = false;
    // The last motion the joint was told is its calibration, which turns
    // the rotor to and fro of itself: a joint seen turning then is doing
    // what it was told, and a mode word or rest set-point of ours would
    // break into it. Until an enable, a set-point, a mode word or a stream.
    bool calibration_told = false;
    // A stream was closed on the fast channel's own port (an actuator that
    // reads the words on another): later set-points go there too.
    bool frames_lead = false;
    // The watch was begun on a joint seen turning in a mode not known: the
    // velocity mode word goes out with every repeat.
    bool mode_word_due = false;
    RestWatch watch;
    QTimer watch_timer;
};
