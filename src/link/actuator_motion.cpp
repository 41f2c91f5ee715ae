/*
 * Turns commands, stream changes and timer ticks into events for the motion table and carries out
 * the step it returns. Most commands first end the running stream, then go through feed(), which
 * copies the newest samples, lets the table decide, stores the new state and sends the resulting
 * words. Words leave as requests to the actuator thread or, for some set-points, as frames on the
 * fast channel. While the table watches the joint, a timer keeps feeding it ticks. The stream
 * order is shared by all joints through one mutex, one counter and one map of newest tickets.
 */
#include "link/actuator_motion.h"

#include "link/actuator_thread.h"
#include "protocol/settings_flags.h"

#include <QDebug>
#include <QHash>
#include <QReadLocker>

namespace {

// The newest ticket per actuator address; one counter for all, so a ticket
// is never reused. Under order_mutex.
QMutex order_mutex;
QHash<QString, qint64> newest_tickets;
qint64 ticket_counter = 0;

// How often the table looks at a joint it watches.
constexpr int watch_step_ms = 20;

// The samples the table judges by: the newest second of each quantity is
// more than any of its rules looks back.
constexpr long long samples_window_ns = 1000000000LL;

bool position_request(QString const& name)
{
    return name == QLatin1String("set_position_control") || name == QLatin1String("rmaio_set_pffvffc")
           || name == QLatin1String("rmaio_set_pvfft") || name == QLatin1String("rmaio_set_pffvfft");
}

// Appends the samples of the finest copied level that are newer than `from`, oldest first. The
// search walks back from the end, so it relies on times rising through the level and costs only as
// much as the window holds. A sample exactly at `from` is left out.
void copy_newest(ActuatorControlData::chart_data_t& chart, long long from, std::vector<joint::Point>& into)
{
    // Held until the copy is done, since `level` is a reference into the chart and not a copy of
    // it.
    QReadLocker lock(&chart.lock);
    QVector<ActuatorControlData::TimeData> const& level = chart.levels[0];
    int first = level.size();
    while (first > 0 && level.at(first - 1).time > from)
        --first;
    into.reserve(std::size_t(level.size() - first));
    for (int i = first; i < level.size(); ++i)
        into.push_back(joint::Point{level.at(i).time, level.at(i).value});
}

// The mode (2, 3, 6, 7) whose value a set-point of that name carries, or 0.
int moving_mode_of(int protocol_version, QString const& name)
{
    // The names come from the generation itself, asked with dummy zero values, so they need no
    // second list here. Should two modes share a name, the lower mode is returned.
    for (int mode : {2, 3, 6, 7}) {
        QString const request = ActuatorGeneration::set_point_request(protocol_version, mode, 0.0f, 0.0f, 0.0f).name;
        if (!request.isEmpty() && request == name)
            return mode;
    }
    return 0;
}

// The mode (1 to 7) a mode word of that name and data switches to, or 0.
int mode_word_of(int protocol_version, QString const& name, ActuatorProtocol::ActuatorTxData const& data)
{
    for (int mode = 1; mode <= 7; ++mode) {
        ActuatorGeneration::request_t const word = ActuatorGeneration::mode_request(protocol_version, mode);
        // The name alone may not tell the modes apart, so both mode fields of the data must match
        // too.
        if (!word.name.isEmpty() && word.name == name && word.data.rmaio_ctrl_mode == data.rmaio_ctrl_mode
            && word.data.mode_of_operation == data.mode_of_operation)
            return mode;
    }
    return 0;
}

float value_of(int mode, ActuatorProtocol::ActuatorTxData const& data)
{
    switch (mode) {
    case 2:
    case 6:
        return data.velocity;
    case 3:
        return data.current;
    case 7:
        return data.torque;
    default:
        return 0.0f;
    }
}

// A frame carries the value alone; feed-forwards go as words.
bool frame_carries(int mode, ActuatorProtocol::ActuatorTxData const& data)
{
    // For example, mode 2 with a velocity of 1.5 and both feed-forwards 0 can go as a frame; with
    // a current_ff of 0.2 it cannot. Modes 6 and 7 always go as words.
    switch (mode) {
    case 2:
        return data.current_ff == 0.0f && data.torque_ff == 0.0f;
    case 3:
        return true;
    default:
        return false;
    }
}

} // namespace

ActuatorMotion::ActuatorMotion(Joint joint)
    : entry(std::move(joint))
{
    watch_timer.setInterval(watch_step_ms);
    // The lambda holds `this` without a context object; the timer is a member, so the connection
    // ends with the owner.
    QObject::connect(&watch_timer, &QTimer::timeout, [this] { watch_rest(); });
}

int ActuatorMotion::streaming() const
{
    if (entry.thread == nullptr)
        return 0;
    int const mode = entry.thread->control_data.output_mode.load();
    // An ended stream is stored as 8, which falls outside 1 to 7 and so reads as 0.
    return mode >= 1 && mode <= 7 ? mode : 0;
}

bool ActuatorMotion::told_to_move() const
{
    return streaming() != 0 || (entry.thread != nullptr && joint::told_to_move(state));
}

bool ActuatorMotion::fast_channel_streams() const
{
    // An unwired fast road holds empty functions, and calling an empty std::function throws, so
    // callers test this before they use `close`.
    return SettingsFlags::open_fast && bool(fast.close);
}

int ActuatorMotion::end_stream()
{
    int was = 0;
    {
        QMutexLocker order(&order_mutex);
        // Taken even when nothing streams or no thread exists, so that a play still queued with an
        // older ticket loses. Ticket and mode change under one lock, so no checker of tickets sees
        // one without the other.
        next_ticket_locked(entry.ip_str);
        if (entry.thread != nullptr)
            was = entry.thread->control_data.output_mode.exchange(8);
    }
    // The actuator thread sends its set-points in the order of its queue,
    // so every word sent from here on follows its last one. The fast
    // channel sends from its own thread while it holds the registry for
    // reading: once that is over, it has seen the end of the stream.
    if (SettingsFlags::open_fast && fast.wait_out_tick && was >= 1 && was <= 7)
        fast.wait_out_tick();
    return was >= 1 && was <= 7 ? was : 0;
}

long long ActuatorMotion::now() const
{
    ActuatorThread* const thread = entry.thread;
    // 0 stands for no clock yet; callers that depend on real time check the thread and clock
    // themselves.
    return thread != nullptr && thread->clock != nullptr ? thread->clock->nsecsElapsed() : 0;
}

joint::Samples ActuatorMotion::samples() const
{
    joint::Samples seen;
    ActuatorThread* const thread = entry.thread;
    if (thread == nullptr || thread->clock == nullptr)
        return seen;
    // At 5.0 s on the clock this is 4.0 s. During the first second it is negative, which takes in
    // all samples from time 0 on.
    long long const from = now() - samples_window_ns;
    ActuatorControlData& cd = thread->control_data;
    // Each quantity is copied under its own lock, so the four sets need not end at the same
    // instant.
    copy_newest(cd.position, from, seen.position);
    copy_newest(cd.velocity, from, seen.velocity);
    copy_newest(cd.current, from, seen.current);
    copy_newest(cd.torque, from, seen.torque);
    return seen;
}

joint::Command ActuatorMotion::command(joint::Command::Kind kind, int streamed) const
{
    joint::Command c;
    c.kind = kind;
    c.streamed = streamed;
    c.fast = fast_channel_streams();
    // Only the fast channel's own modes have a frame; the third generation
    // takes frames and words on one port, in order.
    c.frame_own_port = c.fast && streamed >= 1 && streamed <= 4
                       && !ActuatorGeneration::takes_register_port(entry.protocol_version);
    return c;
}

joint::Step ActuatorMotion::feed(joint::Event const& event)
{
    joint::Step const step = joint::step(state, event, samples());
    run(step);
    return step;
}

void ActuatorMotion::run(joint::Step const& step)
{
    // Stored before anything is sent or called back, so a callback that asks this owner already
    // sees the state after the step.
    state = step.next;
    for (joint::Word const& word : step.words)
        send_word(word);
    if (step.named) {
        qDebug() << "ActuatorMotion" << entry.ip_str << ": not confirmed" << joint::tell_after_ns / 1000000
                 << "ms after" << (step.named_disable ? "the disable word" : "the rest set-point")
                 << "; still watching";
        if (entry.unconfirmed)
            entry.unconfirmed(step.named_disable);
    }
    if (step.upgrade_refused) {
        qDebug() << "ActuatorMotion" << entry.ip_str << ": the upgrade's disable did not land, no request sent";
        // Dropped before the callback, so the refused request cannot go out later and a new one
        // given from within the callback is kept.
        upgrade_request = nullptr;
        if (entry.upgrade_refused)
            entry.upgrade_refused();
    }
    keep_watching();
}

void ActuatorMotion::keep_watching()
{
    bool const on = joint::watching(state) && entry.thread != nullptr;
    // The joint is polled while it is watched, whether or not a page
    // charts it.
    if (entry.thread != nullptr)
        entry.thread->control_data.rest_watch_flag.store(on);
    // A timer already running is left alone: starting it again would restart its interval, and
    // events arriving faster than every 20 ms would hold off the tick.
    if (on && !watch_timer.isActive())
        watch_timer.start();
    else if (!on)
        watch_timer.stop();
}

void ActuatorMotion::watch_rest()
{
    joint::Event tick;
    tick.kind = joint::Event::Kind::tick;
    tick.now = now();
    // Without a clock the tick's time would be a false 0, so the table is not fed. Without a
    // thread keep_watching() stops the timer; with a thread but no clock it goes on ticking until
    // the clock is there.
    if (entry.thread == nullptr || entry.thread->clock == nullptr) {
        keep_watching();
        return;
    }
    feed(tick);
}

void ActuatorMotion::send(QString const& name, ActuatorProtocol::ActuatorTxData const& data)
{
    entry.send(name, data);
}

void ActuatorMotion::send_request(ActuatorGeneration::request_t const& request)
{
    // An empty name means the generation has no such request, and nothing is sent.
    if (request.name.isEmpty())
        return;
    if (request.has_data)
        send(request.name, request.data);
    else
        entry.send_name(request.name);
}

void ActuatorMotion::send_set_point(int mode, float value, joint::Word::Road road)
{
    using Road = joint::Word::Road;
    ActuatorGeneration::request_t const request = ActuatorGeneration::set_point_request(entry.protocol_version, mode,
                                                                                        value, 0.0f, 0.0f);
    if (request.name.isEmpty())
        return;
    // On the closing road the frame replaces the request, which goes only if the fast channel is
    // off or takes no frame for the mode. On control_and_frame both go, the request first. Any
    // other road sends the request alone.
    if (road == Road::closing && fast_channel_streams() && fast.close(mode, value))
        return;
    send(request.name, request.data);
    if (road == Road::control_and_frame && fast_channel_streams())
        fast.close(mode, value);
}

void ActuatorMotion::send_hold(int mode)
{
    ActuatorThread* const thread = entry.thread;
    bool ok = false;
    ActuatorThread::TimeData sample;
    if (thread != nullptr)
        sample = thread->control_data.get_timedata_back(thread->control_data.position, ok);
    // A stale position could lie far from where the joint now stands, and holding it would move
    // the joint. So nothing is sent when there is no sample or its age has reached fresh_ns.
    if (!ok || now() - sample.time >= joint::fresh_ns) {
        qDebug() << "ActuatorMotion" << entry.ip_str << ": no recent position, the last target stays";
        return;
    }
    send_set_point(mode, sample.value, joint::Word::Road::closing);
}

void ActuatorMotion::send_word(joint::Word const& word)
{
    using Kind = joint::Word::Kind;
    int const version = entry.protocol_version;
    switch (word.kind) {
    case Kind::own:
        // Valid only during the feed() in set_point(), the one place where own_data is set.
        send(own_name, *own_data);
        if (word.road == joint::Word::Road::control_and_frame && fast_channel_streams())
            fast.close(word.mode, word.value);
        return;
    case Kind::enable:
    case Kind::disable:
        return send_request(ActuatorGeneration::enable_request(version, word.kind == Kind::enable));
    case Kind::calibrate:
        return send_request(ActuatorGeneration::calibrate_request(version));
    case Kind::zero:
        return send_request(ActuatorGeneration::zero_request(version));
    case Kind::mode:
        return send_request(ActuatorGeneration::mode_request(version, word.mode));
    case Kind::set_point:
        return send_set_point(word.mode, word.value, word.road);
    case Kind::hold:
        return send_hold(word.mode);
    case Kind::upgrade:
        if (upgrade_request) {
            // Moved out and cleared before the call, so the request runs once and may itself queue
            // another. A moved-from std::function is not sure to be empty, hence the explicit
            // null.
            std::function<void()> const request = std::move(upgrade_request);
            upgrade_request = nullptr;
            request();
        }
        return;
    }
}

void ActuatorMotion::enable()
{
    // Braced initialisers are evaluated left to right: the stream is ended and waited out before
    // now() is read, so the event's time lies after the stream's last set-point. The other
    // commands built this way rely on the same order.
    joint::Event event{joint::Event::Kind::command, command(joint::Command::Kind::enable, end_stream()), now()};
    feed(event);
}

void ActuatorMotion::disable(Repeats repeats)
{
    auto const kind = repeats == Repeats::by_owner ? joint::Command::Kind::disable
                                                   : joint::Command::Kind::disable_in_sequence;
    feed(joint::Event{joint::Event::Kind::command, command(kind, end_stream()), now()});
}

void ActuatorMotion::calibrate()
{
    feed(joint::Event{joint::Event::Kind::command, command(joint::Command::Kind::calibrate, end_stream()), now()});
}

bool ActuatorMotion::zero_refused() const
{
    return streaming() != 0 || holds_a_target();
}

bool ActuatorMotion::zero()
{
    // Passes streaming() and not end_stream(), so a refused zero leaves the running stream and its
    // ticket untouched.
    joint::Step const step = feed(
        joint::Event{joint::Event::Kind::command, command(joint::Command::Kind::zero, streaming()), now()});
    if (step.refused)
        qDebug() << "ActuatorMotion" << entry.ip_str << ": zero refused, the joint streams or holds a target";
    return !step.refused;
}

void ActuatorMotion::set_point(QString const& name, ActuatorProtocol::ActuatorTxData const& data)
{
    using Kind = joint::Command::Kind;
    int const version = entry.protocol_version;
    // The stream ends before the request is sorted, so even a name that matches nothing below ends
    // it and goes to the table as `other`.
    joint::Command c = command(Kind::other, end_stream());
    if (int const mode = moving_mode_of(version, name)) {
        c.kind = Kind::set_point;
        c.mode = mode;
        c.value = value_of(mode, data);
        c.frame = frame_carries(mode, data);
    } else if (int const word = mode_word_of(version, name, data)) {
        c.kind = Kind::mode_word;
        c.mode = word;
    } else if (position_request(name)) {
        c.kind = Kind::position_target;
    }
    own_name = name;
    // Borrowed, not copied: `data` outlives the feed below, and the pointer is cleared right after
    // it.
    own_data = &data;
    feed(joint::Event{joint::Event::Kind::command, c, now()});
    own_data = nullptr;
}

bool ActuatorMotion::stop()
{
    int const was = end_stream();
    // Must be read before the feed, which replaces the state and with it the value in force.
    bool const moving = was != 0 || (entry.thread != nullptr && state.in_force != 0);
    feed(joint::Event{joint::Event::Kind::command, command(joint::Command::Kind::stop, was), now()});
    return moving;
}

bool ActuatorMotion::rest()
{
    joint::Step const step = feed(
        joint::Event{joint::Event::Kind::command, command(joint::Command::Kind::rest, end_stream()), now()});
    return !step.words.empty();
}

void ActuatorMotion::note_stream(int mode)
{
    // The stream is not ended here: end_stream() would take a newer ticket and so defeat a play
    // that already holds its own.
    joint::Command c = command(joint::Command::Kind::stream, 0);
    c.mode = mode;
    feed(joint::Event{joint::Event::Kind::command, c, now()});
}

void ActuatorMotion::upgrade_after_disable(std::function<void()> send_request)
{
    // Stored before the feed, because that step may already send or refuse the request. A request
    // still waiting is replaced.
    upgrade_request = std::move(send_request);
    feed(joint::Event{joint::Event::Kind::command, command(joint::Command::Kind::upgrade, 0), now()});
}

void ActuatorMotion::adopt(joint::State const& kept)
{
    state = kept;
    // If the thread has not started, this starts no timer; thread_started() calls it again once
    // there is one.
    keep_watching();
}

void ActuatorMotion::thread_started()
{
    keep_watching();
}

qint64 ActuatorMotion::take_ticket(QString const& ip_str)
{
    // The mutex is not recursive, so a caller that already holds order_lock() must use
    // next_ticket_locked() or it deadlocks.
    QMutexLocker order(&order_mutex);
    return next_ticket_locked(ip_str);
}

QMutex& ActuatorMotion::order_lock()
{
    return order_mutex;
}

qint64 ActuatorMotion::next_ticket_locked(QString const& ip_str)
{
    // Raised before use, so the first ticket is 1 and 0 stays free to mean that an address has had
    // none.
    ++ticket_counter;
    newest_tickets.insert(ip_str, ticket_counter);
    return ticket_counter;
}

qint64 ActuatorMotion::newest_ticket_locked(QString const& ip_str)
{
    return newest_tickets.value(ip_str, 0);
}
