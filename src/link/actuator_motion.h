#pragma once

#include "owner/joint_table.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"

#include <QMutex>
#include <QString>
#include <QTimer>

#include <functional>

class ActuatorThread;

// The one owner of what an actuator's joint is told to do. Every enable,
// disable, zero, calibration, stop and set-point of every page and of the
// shell goes out through the owner of that actuator (its registry entry's
// `motion`). What each command and each look at the joint's samples sends,
// and what the joint is then believed to do, is decided by the motion table
// (owner/joint_table.h, and docs/ARCHITECTURE.md); this is its glue: it
// ends a running stream before a command, copies the joint's newest samples
// in, turns the table's words into requests of the joint's generation and
// sends each on its road, and runs the watch's tick while the table watches.
// GUI thread only, except the stream order (tickets).
class ActuatorMotion
{
public:
    using Told = joint::Told;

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
        // An upgrade's request did not go: its Disable was not seen to land,
        // or the joint was told otherwise meanwhile.
        std::function<void()> upgrade_refused;
    };
    // The fast channel, which plays the streams while it is switched on,
    // as the registry wires it: `wait_out_tick` returns once no tick is
    // sending (a set-point in flight has gone), `close` sends a set-point
    // as a frame behind the stream's last one (false: it has no frame for
    // that mode, or it is gone).
    struct FastRoad
    {
        std::function<void()> wait_out_tick;
        std::function<bool(int mode, float value)> close;
    };

    explicit ActuatorMotion(Joint joint);
    void set_fast_road(FastRoad road) { fast = std::move(road); }

    Told last_told() const { return state.last; }
    // Counts every command the joint was given (enable, disable,
    // calibration, zero, a set-point or mode word, a stream, a Stop), from
    // any page or sequence; the repeats of a watch and the rest as the
    // registry lets go are no commands. A sequence that sends over several
    // steps notes the count after each of its own steps, and gives up,
    // sending nothing more, once it finds the count changed before its
    // next: the operator's latest word wins over a sequence begun before.
    quint64 commands_told() const { return state.commands; }

    // The mode of the stream running (1 to 7), or 0.
    int streaming() const;
    // A stream runs, a velocity, current or torque other than 0 is in
    // force, or an end not yet confirmed on a joint that answers (or that
    // has not yet been named as not answering): the joint may go on moving
    // with no further word. Whatever lets go of the joint brings it to rest
    // first; a restart waits for it.
    bool told_to_move() const;
    // The table watches the joint (an end, or an upgrade waiting for its
    // Disable).
    bool watching_rest() const { return joint::watching(state); }
    // One tick of the watch; runs on a timer while the table watches, and
    // the registry calls it while it lets go of the joint.
    void watch_rest();
    bool holds_a_target() const { return joint::holds_a_target(state); }

    void enable();
    // Who repeats the disable word until the joint is seen limp: the owner
    // (every Disable of the operator's, of a page or of the shell), or a
    // sequence that sends it at each of its own steps (the calibration's).
    enum class Repeats { by_owner, by_sequence };
    void disable(Repeats repeats = Repeats::by_owner);
    void calibrate();
    // The absolute zero; refused (nothing sent, false) while the joint
    // streams or holds a position target sent before.
    bool zero_refused() const;
    bool zero();
    // One set-point (or the mode word before it), by request name.
    void set_point(QString const& name, ActuatorProtocol::ActuatorTxData const& data);
    // True when a stream ran or a value other than 0 was in force.
    bool stop();
    // Called as the registry lets go of the actuator (exit, restart,
    // clearing): brought to rest as at Stop, a streamed position target held
    // where it stands; not disabled (a limp joint can drop a standing
    // robot). True when words went out.
    bool rest();
    // A stream of `mode` was asked for (the waveform side switches it on
    // through the tickets below).
    void note_stream(int mode);
    // An upgrade: its request (`send_request`) goes once the Disable given
    // before it has been seen to land and the joint is still; otherwise it
    // does not go, and the entry says so (upgrade_refused).
    void upgrade_after_disable(std::function<void()> send_request);

    // As the registry lets go of the entry with its end not confirmed, the
    // next entry of the same address takes that end over (adopt) once
    // found again; `unconfirmed_end` says whether there is one.
    bool unconfirmed_end() const { return joint::watching(state) && state.upgrade == joint::Upgrade::none; }
    joint::State carried() const { return joint::carried(state); }
    void adopt(joint::State const& kept);
    // The entry's actuator thread has started: a watch taken over begins.
    void thread_started();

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
    // A command of `kind` after the stream (ended) of mode `streamed`.
    joint::Command command(joint::Command::Kind kind, int streamed) const;
    long long now() const;
    joint::Samples samples() const;
    // Feeds the table one event and carries out its step.
    joint::Step feed(joint::Event const& event);
    void run(joint::Step const& step);
    void keep_watching();
    void send_word(joint::Word const& word);
    void send_set_point(int mode, float value, joint::Word::Road road);
    void send_hold(int mode);
    void send_request(ActuatorGeneration::request_t const& request);
    void send(QString const& name, ActuatorProtocol::ActuatorTxData const& data);
    bool fast_channel_streams() const;

    Joint entry;
    FastRoad fast;
    joint::State state;
    QTimer watch_timer;
    std::function<void()> upgrade_request;
    // The command being fed: its own request goes out as the table's `own`
    // word.
    QString own_name;
    ActuatorProtocol::ActuatorTxData const* own_data = nullptr;
};
