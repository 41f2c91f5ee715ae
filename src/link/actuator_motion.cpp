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
        if (mode == closing)
            close_stream(mode, 0.0f, rest.name, rest.data);
        else
            send(rest.name, rest.data);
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

bool ActuatorMotion::seen_turning() const
{
    ActuatorThread* const thread = entry.thread;
    return thread != nullptr && thread->clock != nullptr
           && RestWatch::seen_turning(thread->control_data, thread->clock->nsecsElapsed());
}

bool ActuatorMotion::bring_to_rest(int was, bool seen_too)
{
    unsigned due = rests_due(was);
    bool unknown = false;
    if (seen_too && due == 0 && was == 0 && !position_mode_told && !calibration_told && seen_turning()) {
        qDebug() << "ActuatorMotion" << entry.ip_str << ": turning with no motion on record; velocity 0";
        due = 1u << unknown_rest_mode;
        unknown = true;
    }
    in_force = 0;
    if (unknown || mode_word_due)
        send_mode_word(unknown_rest_mode);
    bool const sent = send_rests(due, was);
    watch_modes(due);
    mode_word_due = (mode_word_due || unknown) && watch.watching();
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
    if (disabling)
        send_disable_again();
}

void ActuatorMotion::watch_modes(unsigned modes)
{
    ActuatorThread* const thread = entry.thread;
    if (modes == 0 || thread == nullptr || thread->clock == nullptr)
        return;
    watch.begin(modes, thread->clock->nsecsElapsed());
    thread->control_data.rest_watch_flag.store(true);
    if (!watch_timer.isActive())
        watch_timer.start();
}

void ActuatorMotion::end_watch()
{
    watch.end();
    disabling = false;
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
                 << "ms after the rest set-point; still sending it";
        entry.unconfirmed();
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

void ActuatorMotion::close_stream(int mode, float value, QString const& name,
                                  ActuatorProtocol::ActuatorTxData const& data)
{
    if (fast_channel_streams() && fast.close(mode, value))
        return;
    send(name, data);
}

void ActuatorMotion::enable()
{
    ++commands;
    bring_to_rest(end_stream(), false);
    disabling = false;
    calibration_told = false;
    send_word(true);
    enabled = true;
    told = Told::enable;
}

void ActuatorMotion::disable()
{
    // The joint is brought to rest as at Stop, and the word goes out again
    // with every rest set-point until the joint reports rest: a disable
    // word lost on the way leaves a joint enabled, turning at whatever it
    // was told last. A watch begun before (a Stop's) goes on with it. A
    // joint neither told to move nor seen turning takes its words once: an
    // upgrade, which disables first, must not have them repeated into it,
    // nor be named as a joint that would not stop when it stops answering.
    ++commands;
    bool const may_move = told_to_move() || (!calibration_told && seen_turning());
    bring_to_rest(end_stream(), true);
    send_word(false);
    if (!may_move)
        end_watch();
    disabling = watch.watching();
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
        unsigned const kept = watch.watched_modes() & (moving_word ? 1u << word : 0u);
        bool const still_disabling = disabling;
        end_watch();
        watch_modes(kept | (rested_mode & (moving_word ? 1u << word : 0u)));
        // A Disable not yet confirmed is not undone by a mode word.
        disabling = still_disabling && watch.watching();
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
    told = Told::stop;
    return moving;
}

bool ActuatorMotion::rest()
{
    int const was = end_stream();
    bool sent = bring_to_rest(was, false);
    // A Disable not yet confirmed is one more word the joint must hear.
    if (disabling) {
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
    close_stream(was, sample.value, hold.name, hold.data);
    return true;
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
