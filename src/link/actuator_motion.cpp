#include "link/actuator_motion.h"

#include "link/actuator_thread.h"
#include "protocol/actuator_generation.h"
#include "protocol/settings_flags.h"

#include <QDebug>
#include <QHash>

namespace {

// The newest ticket per actuator address; one counter for all, so a ticket
// is never reused. Under order_mutex.
QMutex order_mutex;
QHash<QString, qint64> newest_tickets;
qint64 ticket_counter = 0;

// A sample older than this does not tell where the joint stands.
constexpr qint64 fresh_ns = 500000000LL;

// How often a joint brought to rest is looked at (RestWatch decides when
// its rest set-points are due again).
constexpr int watch_step_ms = 20;

bool position_mode(int mode)
{
    return mode == 1 || mode == 4 || mode == 5;
}

// The modes whose set-point keeps the joint turning while it is other than
// 0: velocity, current, torque-velocity, torque.
constexpr int moving_modes[] = {2, 3, 6, 7};

// The mode a joint is brought to rest in when it is seen turning while the
// owner knows of no motion (a copy of the tool before this one, another
// program, a word lost on the way): velocity mode, its word and a velocity
// of 0. The joint's own loop then holds it still against its load, where a
// current or torque of 0 would leave it limp (a hanging limb falls), and
// the word undoes whatever mode it was moving in, since the actuator
// follows the targets of its present mode only.
constexpr int unknown_rest_mode = 2;

bool position_request(QString const& name)
{
    return name == QLatin1String("set_position_control") || name == QLatin1String("rmaio_set_pffvffc")
           || name == QLatin1String("rmaio_set_pvfft") || name == QLatin1String("rmaio_set_pffvfft");
}

} // namespace

ActuatorMotion::ActuatorMotion(Joint joint)
    : entry(std::move(joint))
{
    watch_timer.setInterval(watch_step_ms);
    QObject::connect(&watch_timer, &QTimer::timeout, [this] { watch_rest(); });
}

int ActuatorMotion::streaming() const
{
    if (entry.thread == nullptr)
        return 0;
    int const mode = entry.thread->control_data.output_mode.load();
    return mode >= 1 && mode <= 7 ? mode : 0;
}

bool ActuatorMotion::told_to_move() const
{
    return streaming() != 0 || (entry.thread != nullptr && (in_force != 0 || watch.watching()));
}

int ActuatorMotion::end_stream()
{
    int was = 0;
    {
        QMutexLocker order(&order_mutex);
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

void ActuatorMotion::send(QString const& name, ActuatorProtocol::ActuatorTxData const& data)
{
    entry.send(name, data);
}

void ActuatorMotion::send_word(bool enable_word)
{
    ActuatorGeneration::request_t const word = ActuatorGeneration::enable_request(entry.protocol_version, enable_word);
    send(word.name, word.data);
}

bool ActuatorMotion::come_to_rest(int was)
{
    if (was == 0 || position_mode(was))
        return false;
    in_force &= ~(1u << was);
    return send_rests(1u << was, was);
}

bool ActuatorMotion::send_rests(unsigned modes, int closing)
{
    bool sent = false;
    for (int mode : moving_modes) {
        if ((modes & (1u << mode)) == 0)
            continue;
        ActuatorGeneration::request_t const rest = ActuatorGeneration::set_point_request(entry.protocol_version, mode,
                                                                                         0.0f, 0.0f, 0.0f);
        if (rest.name.isEmpty())
            continue;
        send_set_point(mode, 0.0f, rest.name, rest.data, mode == closing);
        sent = true;
    }
    return sent;
}

unsigned ActuatorMotion::rests_due(int was) const
{
    unsigned due = in_force | watch.watched_modes();
    if (was != 0 && !position_mode(was))
        due |= 1u << was;
    if (last_moving != 0)
        due |= 1u << last_moving;
    return due;
}

RestWatch::Sight ActuatorMotion::sight(long long since) const
{
    ActuatorThread* const thread = entry.thread;
    if (thread == nullptr || thread->clock == nullptr)
        return RestWatch::Sight::unseen;
    return RestWatch::sight(thread->control_data, thread->clock->nsecsElapsed(), since);
}

bool ActuatorMotion::seen_turning() const
{
    return sight() == RestWatch::Sight::turning;
}

bool ActuatorMotion::mode_unknown() const
{
    return !position_mode_told && !calibration_told;
}

void ActuatorMotion::rest_unknown()
{
    qDebug() << "ActuatorMotion" << entry.ip_str << ": turning with no motion on record; velocity 0";
    send_mode_word(unknown_rest_mode);
    send_rests(1u << unknown_rest_mode, 0);
    watch_modes(1u << unknown_rest_mode);
    mode_word_due = watch.watching();
}

bool ActuatorMotion::bring_to_rest(int was, bool seen_too)
{
    unsigned const due = rests_due(was);
    in_force = 0;
    if (seen_too && due == 0 && was == 0 && mode_unknown() && seen_turning()) {
        rest_unknown();
        return true;
    }
    if (mode_word_due)
        send_mode_word(unknown_rest_mode);
    bool const sent = send_rests(due, was);
    watch_modes(due);
    mode_word_due = mode_word_due && watch.watching();
    return sent;
}

void ActuatorMotion::send_mode_word(int mode)
{
    ActuatorGeneration::request_t const word = ActuatorGeneration::mode_request(entry.protocol_version, mode);
    if (!word.name.isEmpty())
        send(word.name, word.data);
}

void ActuatorMotion::send_disable_again()
{
    ActuatorGeneration::request_t const word = ActuatorGeneration::enable_request(entry.protocol_version, false);
    send(word.name, word.data);
}

void ActuatorMotion::send_rests_again()
{
    if (mode_word_due)
        send_mode_word(unknown_rest_mode);
    send_rests(watch.watched_modes(), 0);
    if (watch.disabling())
        send_disable_again();
}

long long ActuatorMotion::watch_time() const
{
    ActuatorThread* const thread = entry.thread;
    return thread != nullptr && thread->clock != nullptr ? thread->clock->nsecsElapsed() : -1;
}

void ActuatorMotion::watch_modes(unsigned modes)
{
    long long const now = watch_time();
    if (modes == 0 || now < 0)
        return;
    watch.begin(modes, now);
    keep_watching();
}

void ActuatorMotion::watch_disable()
{
    long long const now = watch_time();
    if (now < 0)
        return;
    watch.begin_disable(now);
    keep_watching();
}

void ActuatorMotion::look_for_motion()
{
    long long const now = watch_time();
    if (now < 0)
        return;
    watch.begin_look(now);
    keep_watching();
}

void ActuatorMotion::keep_watching()
{
    // The joint is polled while it is watched, whether or not a page
    // charts it.
    entry.thread->control_data.rest_watch_flag.store(true);
    if (!watch_timer.isActive())
        watch_timer.start();
}

void ActuatorMotion::end_watch()
{
    watch.end();
    mode_word_due = false;
    watch_timer.stop();
    if (entry.thread != nullptr)
        entry.thread->control_data.rest_watch_flag.store(false);
}

void ActuatorMotion::watch_rest()
{
    ActuatorThread* const thread = entry.thread;
    if (!watch.watching() || thread == nullptr || thread->clock == nullptr) {
        end_watch();
        return;
    }
    // A joint that could not be seen when it was told to stop, or that is
    // told to go limp, is brought to rest as at Stop once it is seen
    // turning with no motion on record: a copy of the tool before this
    // one, or a word lost on the way, left it so.
    bool const unseen_before = watch.looking();
    RestWatch::Sight const seen = unseen_before       ? sight(watch.look_began())
                                  : watch.disabling() ? sight(watch.disabled_at())
                                                      : RestWatch::Sight::unseen;
    if (seen != RestWatch::Sight::unseen)
        watch.end_look();
    if (seen == RestWatch::Sight::turning && watch.watched_modes() == 0 && mode_unknown())
        rest_unknown();
    if (watch.confirmed(thread->control_data)) {
        end_watch();
        return;
    }
    long long const now = thread->clock->nsecsElapsed();
    if (watch.repeat_due(now)) {
        send_rests_again();
        watch.repeated(now);
    }
    if (watch.tell_due(now)) {
        qDebug() << "ActuatorMotion" << entry.ip_str << ": no rest reported" << RestWatch::tell_after_ns / 1000000
                 << "ms after" << (watch.disabling() ? "the disable word" : "the rest set-point") << "; still watching";
        entry.unconfirmed(watch.disabling());
    }
}

int ActuatorMotion::moving_mode_of(QString const& name) const
{
    for (int mode : moving_modes) {
        QString const request =
            ActuatorGeneration::set_point_request(entry.protocol_version, mode, 0.0f, 0.0f, 0.0f).name;
        if (!request.isEmpty() && request == name)
            return mode;
    }
    return 0;
}

int ActuatorMotion::mode_word_of(QString const& name, ActuatorProtocol::ActuatorTxData const& data) const
{
    for (int mode = 1; mode <= 7; ++mode) {
        ActuatorGeneration::request_t const word = ActuatorGeneration::mode_request(entry.protocol_version, mode);
        if (!word.name.isEmpty() && word.name == name && word.data.rmaio_ctrl_mode == data.rmaio_ctrl_mode
            && word.data.mode_of_operation == data.mode_of_operation)
            return mode;
    }
    return 0;
}

float ActuatorMotion::value_of(int mode, ActuatorProtocol::ActuatorTxData const& data)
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

bool ActuatorMotion::fast_channel_streams() const
{
    return SettingsFlags::open_fast && bool(fast.close);
}

void ActuatorMotion::send_set_point(int mode, float value, QString const& name,
                                    ActuatorProtocol::ActuatorTxData const& data, bool closing)
{
    if (fast_channel_streams() && (closing || frames_lead) && fast.close(mode, value)) {
        // The actuator reads the frames on a port of their own: whatever
        // set-point follows goes the same way, behind this one.
        if (!ActuatorGeneration::takes_register_port(entry.protocol_version))
            frames_lead = true;
        return;
    }
    send(name, data);
}

bool ActuatorMotion::frame_carries(int mode, ActuatorProtocol::ActuatorTxData const& data)
{
    // A frame carries the value alone; feed-forwards go as words.
    switch (mode) {
    case 2:
        return data.current_ff == 0.0f && data.torque_ff == 0.0f;
    case 3:
        return true;
    default:
        return false;
    }
}

void ActuatorMotion::enable()
{
    ++commands;
    bring_to_rest(end_stream(), false);
    // The joint holds where it stands from the word on: a Disable before
    // it is undone, and it is seen as it stands.
    watch.end_disable();
    watch.end_look();
    if (!watch.watching())
        end_watch();
    calibration_told = false;
    send_word(true);
    // Set-points older than the word are done with.
    frames_lead = false;
    enabled = true;
    told = Told::enable;
}

void ActuatorMotion::disable(Repeats repeats)
{
    // The joint is brought to rest as at Stop, and the word goes out again
    // with every repeat until the joint has been seen still for a second
    // of its own samples after it, however it stood before: a disable word
    // lost on the way leaves a joint enabled, turning at whatever it was
    // told last or holding a load the operator believes let go of. A joint
    // the tool does not poll is polled meanwhile, and brought to rest as
    // at Stop once it is seen turning. A watch begun before (a Stop's)
    // goes on with it. A joint told to calibrate swings of itself and is
    // left to it: its words go once (calibrate() ended any watch).
    ++commands;
    bool const calibrating = calibration_told && !told_to_move();
    bring_to_rest(end_stream(), true);
    send_word(false);
    if (repeats == Repeats::by_sequence) {
        // The sequence repeats the word itself; a repeat of the owner's,
        // due on the same 100 ms beat, fell now and then between its steps
        // (a disable word inside the calibration word's window).
        watch.end_disable();
        if (!watch.watching())
            end_watch();
    } else if (!calibrating) {
        watch_disable();
    }
    // A disabled joint is limp, and holds where it stands once enabled.
    last_moving = 0;
    enabled = false;
    position_target_told = false;
    told = Told::disable;
}

void ActuatorMotion::calibrate()
{
    ++commands;
    bring_to_rest(end_stream(), false);
    ActuatorGeneration::request_t const word = ActuatorGeneration::calibrate_request(entry.protocol_version);
    send(word.name, word.data);
    end_watch();
    last_moving = 0;
    calibration_told = true;
    // The actuator calibrates disabled, and stays so afterwards.
    enabled = false;
    position_target_told = false;
    told = Told::calibrate;
}

bool ActuatorMotion::zero()
{
    if (zero_refused()) {
        qDebug() << "ActuatorMotion" << entry.ip_str << ": zero refused, the joint streams or holds a target";
        return false;
    }
    ++commands;
    ActuatorGeneration::request_t const zero = ActuatorGeneration::zero_request(entry.protocol_version);
    if (zero.has_data)
        send(zero.name, zero.data);
    else
        entry.send_name(zero.name);
    told = Told::zero;
    return true;
}

void ActuatorMotion::set_point(QString const& name, ActuatorProtocol::ActuatorTxData const& data)
{
    // A set-point given elsewhere (the series page, the self-check) replaces
    // the stream: left running, the stream's next set-point would undo it
    // at once. One of the stream's own kind replaces its value; any other
    // leaves that value in force unless it is brought to 0 first. A stream
    // of the fast channel is closed on that channel first whatever follows:
    // a frame taken after this set-point would replace it, while the
    // closing one leaves the joint at rest at worst.
    // A set-point of 0 in the mode the joint moves in is a rest set-point
    // like Stop's, watched until the joint reports rest (one in another
    // mode only prepares a target, as the enable sequence does); a value
    // other than 0 is a new motion, and replaces the watch. A mode word
    // leaves the watch over its own mode only: the actuator no longer
    // follows the targets of the others.
    ++commands;
    int const was = end_stream();
    int const mode = moving_mode_of(name);
    calibration_told = false;
    bool const rested = (was != mode || fast_channel_streams()) && come_to_rest(was);
    unsigned const rested_mode = rested ? 1u << was : 0u;
    unsigned const moving_before = in_force | watch.watched_modes() | (last_moving != 0 ? 1u << last_moving : 0u)
                                   | rested_mode;
    if (position_request(name)) {
        position_target_told = true;
        position_mode_told = true;
    }
    if (mode != 0 && frame_carries(mode, data))
        send_set_point(mode, value_of(mode, data), name, data, false);
    else
        send(name, data);
    int const word = mode_word_of(name, data);
    if (mode != 0) {
        if (value_of(mode, data) != 0.0f) {
            in_force |= 1u << mode;
            last_moving = mode;
            position_mode_told = false;
            end_watch();
        } else {
            in_force &= ~(1u << mode);
            watch_modes((moving_before & 1u << mode) | rested_mode);
        }
    } else if (word != 0) {
        bool const moving_word = !position_mode(word);
        last_moving = moving_word ? word : 0;
        position_mode_told = !moving_word;
        // A Disable not yet confirmed, or a look at a joint not seen, is not
        // undone by a mode word.
        watch.keep_modes(moving_word ? 1u << word : 0u);
        mode_word_due = false;
        watch_modes(rested_mode & (moving_word ? 1u << word : 0u));
        if (!watch.watching())
            end_watch();
    } else {
        watch_modes(rested_mode);
    }
    told = Told::set_point;
}

void ActuatorMotion::note_stream(int mode)
{
    ++commands;
    if (position_mode(mode)) {
        position_target_told = true;
        last_moving = 0;
    } else if (mode >= 1 && mode <= 7) {
        last_moving = mode;
    }
    position_mode_told = position_mode(mode);
    calibration_told = false;
    // The new stream replaces whatever rest was awaited.
    end_watch();
    told = Told::stream;
}

bool ActuatorMotion::stop()
{
    ++commands;
    bool const moving = streaming() != 0 || (entry.thread != nullptr && in_force != 0);
    bring_to_rest(end_stream(), true);
    // A joint the tool cannot see (not polled, or its link down) may be
    // turning by what a copy of the tool before this one told it: it is
    // looked at until it is seen again, and brought to rest if it turns.
    if (!watch.watching() && mode_unknown() && sight() == RestWatch::Sight::unseen)
        look_for_motion();
    told = Told::stop;
    return moving;
}

bool ActuatorMotion::rest()
{
    int const was = end_stream();
    bool sent = bring_to_rest(was, false);
    // A Disable not yet confirmed is one more word the joint must hear.
    if (watch.disabling()) {
        send_disable_again();
        sent = true;
    }
    if (was != 0 || sent)
        told = Told::rest;
    if (!position_mode(was))
        return sent;
    ActuatorThread* const thread = entry.thread;
    bool ok = false;
    ActuatorThread::TimeData sample;
    if (thread != nullptr)
        sample = thread->control_data.get_timedata_back(thread->control_data.position, ok);
    if (!ok || thread->clock == nullptr || thread->clock->nsecsElapsed() - sample.time >= fresh_ns) {
        qDebug() << "ActuatorMotion" << entry.ip_str << ": no recent position, the last target stays";
        return sent;
    }
    ActuatorGeneration::request_t const hold = ActuatorGeneration::set_point_request(entry.protocol_version, was,
                                                                                     sample.value, 0.0f, 0.0f);
    if (hold.name.isEmpty())
        return sent;
    send_set_point(was, sample.value, hold.name, hold.data, true);
    return true;
}

void ActuatorMotion::hand_over()
{
    end_watch();
}

qint64 ActuatorMotion::take_ticket(QString const& ip_str)
{
    QMutexLocker order(&order_mutex);
    return next_ticket_locked(ip_str);
}

QMutex& ActuatorMotion::order_lock()
{
    return order_mutex;
}

qint64 ActuatorMotion::next_ticket_locked(QString const& ip_str)
{
    ++ticket_counter;
    newest_tickets.insert(ip_str, ticket_counter);
    return ticket_counter;
}

qint64 ActuatorMotion::newest_ticket_locked(QString const& ip_str)
{
    return newest_tickets.value(ip_str, 0);
}
