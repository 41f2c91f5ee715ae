#include "motion/wave_thread.h"

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "motion/wave.h"

#include <QCoreApplication>
#include <QHash>
#include <QDebug>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QReadLocker>
#include <QTimer>
#include <QWriteLocker>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The eight wave types, in the order their names are matched.
enum WaveType {
    Square,
    Triangle,
    Sine,
    Chirp,
    SteppedByTime,
    SteppedByCycle,
    Trapezoid,
    Sawtooth,
};

char const* const wave_type_names[] = {
    QT_TRANSLATE_NOOP("WaveThread", "方波"),         QT_TRANSLATE_NOOP("WaveThread", "三角波"),
    QT_TRANSLATE_NOOP("WaveThread", "正弦"),         QT_TRANSLATE_NOOP("WaveThread", "线性变频正弦"),
    QT_TRANSLATE_NOOP("WaveThread", "时间变频正弦"), QT_TRANSLATE_NOOP("WaveThread", "周期变频正弦"),
    QT_TRANSLATE_NOOP("WaveThread", "梯形波"),       QT_TRANSLATE_NOOP("WaveThread", "锯齿波"),
};

// A generation in the waveform thread and one made by a set-point button in
// the GUI thread may target the same actuator; each replaces the wave and its
// preview whole, one after the other. Every writer of a generated-wave buffer
// and its preview holds it, so that the preview chart has one producer at a
// time; the waveform thread holds it for one preview slice at a time, never
// for a whole wave.
QMutex generation_mutex;

using Cd = ActuatorThread::ActuatorControlData;

// Samples of a preview drawn under one hold of the locks: well below a
// millisecond of work.
constexpr int preview_slice = 4096;

// Set while the GUI thread waits for generation_mutex. A mutex is not fair:
// the waveform thread, drawing slice after slice, would take it again
// before the woken GUI thread gets to it; it steps aside instead.
std::atomic<int> gui_waiting{0};

// Empties a preview chart for a new wave, staged samples of the wave before
// included; the caller holds generation_mutex, so it is the chart's one
// producer. Returns the chart's clear count that marks this wave's preview.
unsigned long long reset_preview(Cd& cd, Cd::chart_data_t& chart)
{
    cd.clear_timedata(chart);
    chart.staging.clear();
    return chart.clear_count;
}

// The stream's order is the actuator's motion owner's (tickets), so that an
// enable or disable sent from any page wins over a play queued here.
qint64 next_ticket(QString const& dev_ip_str)
{
    return ActuatorMotion::next_ticket_locked(dev_ip_str);
}

qint64 newest_ticket(QString const& dev_ip_str)
{
    return ActuatorMotion::newest_ticket_locked(dev_ip_str);
}

// A play slot by copy type, and which feed-forwards a copy sets there.
struct destination_t
{
    Cd::set_data_t* slot = nullptr;
    bool torque_ff = false;
    bool velocity_ff = false;
};

bool destination_of(Cd& cd, QString const& type, destination_t& out)
{
    if (type == QLatin1String("position"))
        out = {&cd.position_set, true, true};
    else if (type == QLatin1String("velocity"))
        out = {&cd.velocity_set, true, false};
    else if (type == QLatin1String("current"))
        out = {&cd.current_set, false, false};
    else if (type == QLatin1String("PD"))
        out = {&cd.pd_set, true, true};
    else if (type == QLatin1String("torque"))
        out = {&cd.torque_set, false, false};
    else
        return false;
    return true;
}

// A start time beyond this (about 31 years) cannot be a time on the shared
// clock and would not fit the nanosecond counter.
constexpr double start_time_limit = 1.0e9;

bool in_rate(double f)
{
    return f > 0.0 && f <= static_cast<double>(wave::sample_rate);
}

} // namespace

WaveThread::WaveThread(DevListManager& dev_list_manager, QElapsedTimer& clock)
    : QThread(nullptr)
    , dev_list_manager(dev_list_manager)
    , clock(clock)
{
    qDebug() << "wave Thread构造" << QThread::currentThreadId();
}

WaveThread::~WaveThread() = default;

void WaveThread::run()
{
    qDebug() << "wave ThreadID: " << QThread::currentThreadId();
    exec();
    qDebug() << "run end" << QThread::currentThreadId();
}

int WaveThread::wave_type_index(QString const& wave_type)
{
    for (int i = 0; i < int(sizeof(wave_type_names) / sizeof(wave_type_names[0])); ++i) {
        if (wave_type == QCoreApplication::translate("WaveThread", wave_type_names[i]))
            return i;
    }
    return -1;
}

QString WaveThread::refusal(QString const& wave_type, double start_time, double amplitude, double phase,
                            double vertical, double frequency, double time_sum, double start_frequency,
                            double end_frequency, double change_frequency, double change_time, double change_cycle)
{
    int const type = wave_type_index(wave_type);
    if (type < 0)
        return QString();
    QString const not_a_number = tr("波形参数不是有效的数字");
    QString const too_long = tr("波形过长，最长%1秒").arg(wave::max_samples / wave::sample_rate);
    auto finite = [](std::initializer_list<double> values) {
        for (double v : values) {
            if (!std::isfinite(v))
                return false;
        }
        return true;
    };
    if (!finite({start_time, amplitude, phase, vertical}) || std::fabs(start_time) > start_time_limit)
        return not_a_number;
    // The samples go out as floats: every one of them, up to the amplitude
    // either side of the offset, must be a finite float.
    if (std::fabs(amplitude) + std::fabs(vertical) > static_cast<double>(FLT_MAX))
        return not_a_number;

    switch (type) {
    case Square:
    case Triangle:
    case Sine:
    case Trapezoid:
    case Sawtooth:
        if (!finite({frequency, time_sum}))
            return not_a_number;
        if (!in_rate(frequency))
            return tr("频率必须大于0且不超过采样率10000Hz");
        if (type == Sawtooth && std::fabs(phase) > 1.0e15)
            return not_a_number;
        if (wave::sample_count(wave::sample_rate, time_sum) < 0)
            return too_long;
        return QString();
    case Chirp:
        if (!finite({start_frequency, end_frequency, time_sum}))
            return not_a_number;
        // A sweep may start or end at standstill, but never leaves the range.
        if (start_frequency < 0.0 || end_frequency < 0.0 || !(start_frequency > 0.0 || end_frequency > 0.0)
            || start_frequency > wave::sample_rate || end_frequency > wave::sample_rate)
            return tr("频率必须大于0且不超过采样率10000Hz");
        if (wave::sample_count(wave::sample_rate, time_sum) < 0)
            return too_long;
        return QString();
    case SteppedByTime:
    case SteppedByCycle: {
        if (!finite({start_frequency, end_frequency, change_frequency}))
            return not_a_number;
        if (type == SteppedByTime && !finite({change_time}))
            return not_a_number;
        if (type == SteppedByCycle && (!finite({change_cycle}) || std::fabs(change_cycle) > 2.0e9))
            return not_a_number;
        if (change_frequency == 0.0 && start_frequency != end_frequency)
            return tr("初始频率与结束频率不同时，变频幅度不能为0");
        double const k = (end_frequency - start_frequency) / change_frequency;
        if (k >= 0.0) {
            if (k >= static_cast<double>(wave::max_samples))
                return too_long;
            // Segment frequencies run monotonically from the first to the last.
            double const last = start_frequency + std::floor(k) * change_frequency;
            if (!in_rate(start_frequency) || !in_rate(last))
                return tr("每段的频率必须大于0且不超过10000Hz");
        }
        qint64 const count = type == SteppedByTime
                                 ? wave::sin_change_time_count(start_frequency, change_frequency, end_frequency,
                                                               change_time)
                                 : wave::sin_change_cycle_count(start_frequency, change_frequency, end_frequency,
                                                                static_cast<int>(change_cycle));
        if (count < 0)
            return too_long;
        return QString();
    }
    default:
        return QString();
    }
}

void WaveThread::wave_generate_slot(QString dev_ip_str, QString wave_type, bool is_period, double start_time,
                                    double amplitude, double phase, double vertical, double frequency, double time_sum,
                                    double start_frequency, double end_frequency, double change_frequency,
                                    double change_time, double change_cycle)
{
    qDebug() << "wave_generate_slot";
    qDebug() << "wave ThreadID: " << QThread::currentThreadId();

    int const type = wave_type_index(wave_type);
    if (type < 0)
        return;
    QString const refused = refusal(wave_type, start_time, amplitude, phase, vertical, frequency, time_sum,
                                    start_frequency, end_frequency, change_frequency, change_time, change_cycle);
    if (!refused.isEmpty()) {
        qDebug() << "wave_generate_slot: request refused:" << refused;
        return;
    }

    if (stopping.load())
        return;
    int const rate = wave::sample_rate;
    std::atomic<bool> const* const cancel = &stopping;
    QVector<wave_data> generated;
    switch (type) {
    case Square:
        generated = wave::square_generate(amplitude, phase, vertical, frequency, time_sum, rate, cancel);
        break;
    case Triangle:
        generated = wave::triangle_generate(amplitude, phase, vertical, frequency, time_sum, rate, cancel);
        break;
    case Sine:
        generated = wave::sin_generate(amplitude, phase, vertical, frequency, time_sum, rate, cancel);
        break;
    case Chirp:
        generated = wave::sin_change_frequency_generate(amplitude, phase, vertical, start_frequency, end_frequency,
                                                        time_sum, rate, cancel);
        break;
    case SteppedByTime:
        generated = wave::sin_change_time_generate(amplitude, phase, vertical, start_frequency, change_frequency,
                                                   end_frequency, change_time, rate, cancel);
        break;
    case SteppedByCycle:
        generated = wave::sin_change_cycle_generate(amplitude, phase, vertical, start_frequency, change_frequency,
                                                    end_frequency, static_cast<int>(change_cycle), rate, cancel);
        break;
    case Trapezoid:
        generated = wave::trapezoid_generate(amplitude, phase, vertical, frequency, time_sum, rate, cancel);
        break;
    case Sawtooth:
        generated = wave::sawtooth_generate(amplitude, phase, vertical, frequency, time_sum, rate, cancel);
        break;
    default:
        return;
    }
    if (stopping.load())
        return;

    // The whole wave is built before any lock is taken, then replaces the
    // buffer in one step: streaming never sees half a wave.
    QVector<ActuatorThread::TimeData> samples(generated.size());
    ActuatorThread::TimeData* const to = samples.data();
    wave_data const* const from = generated.constData();
    for (int i = 0; i < generated.size(); ++i) {
        to[i].time = from[i].time;
        to[i].value = static_cast<float>(from[i].value);
    }
    generated = QVector<wave_data>();
    publish(dev_ip_str, is_period, start_time, time_sum, std::move(samples));
}

void WaveThread::publish(QString const& dev_ip_str, bool is_period, double start_time, double time_sum,
                         QVector<ActuatorThread::TimeData> samples)
{
    ActuatorThread* target = nullptr;
    unsigned long long preview_of = 0;
    QVector<ActuatorThread::TimeData> preview;
    {
        QMutexLocker serial(&generation_mutex);
        QReadLocker registry_lock(&dev_list_manager.lock);
        // Devices being added or cleared: drop the request rather than queue
        // behind them with the lock held.
        if (!dev_list_manager.lock.tryLockForRead())
            return;
        DevItemManager* const entry = dev_list_manager.get_dev_manager(QHostAddress(dev_ip_str));
        dev_list_manager.lock.unlock();
        if (entry == nullptr || entry->thread == nullptr)
            return;
        target = entry->thread;
        Cd::set_data_t& gen = target->control_data.gen_wave_set;
        preview_of = reset_preview(target->control_data, gen.chart);
        QWriteLocker lock(&gen.lock);
        gen.is_period = is_period;
        gen.start_time = static_cast<qint64>(1000000000.0 * start_time);
        gen.period = static_cast<qint64>(1000000000.0 * time_sum);
        gen.samples.swap(samples);
        preview = gen.samples; // shares the block; nothing is copied
    }
    // The old wave, possibly millions of samples, goes outside every lock.
    samples = QVector<ActuatorThread::TimeData>();

    preview_job_t job;
    job.dev_ip_str = dev_ip_str;
    job.target = target;
    job.preview_of = preview_of;
    job.samples = preview;
    job.offset = 1000000000.0 * start_time;
    if (QThread::currentThread() != this || !isRunning()) {
        // Called directly, outside a running waveform thread: all at once.
        while (draw_slice(job)) {
        }
        return;
    }
    // The wave can be played from here on; its preview is drawn between the
    // requests queued behind it, so a play waits for the generation only.
    previews.append(job);
    continue_previews();
}

// The preview shows each sample where it will play on the shared clock. Each
// slice is drawn under the generation lock and the registry's read lock for
// only as long as the slice takes: a constant set-point from the GUI thread,
// or a registry writer, waits for one slice at most, never for a whole
// preview. A preview whose wave was replaced meanwhile (its chart cleared
// again) or whose actuator is gone is abandoned.
bool WaveThread::draw_slice(preview_job_t& job)
{
    int const n = job.samples.size();
    if (job.next >= n || stopping.load())
        return false;
    while (gui_waiting.load() > 0)
        QThread::yieldCurrentThread();
    QMutexLocker serial(&generation_mutex);
    QReadLocker registry_lock(&dev_list_manager.lock);
    DevItemManager* const entry = dev_list_manager.get_dev_manager(QHostAddress(job.dev_ip_str));
    if (entry == nullptr || entry->thread != job.target)
        return false;
    Cd& cd = job.target->control_data;
    Cd::chart_data_t& chart = cd.gen_wave_set.chart;
    if (chart.clear_count != job.preview_of)
        return false;
    int const to = std::min(n, job.next + preview_slice);
    for (int i = job.next; i < to; ++i) {
        ActuatorThread::TimeData const& d = job.samples.at(i);
        cd.add_timedata_rt(d.value, static_cast<qint64>(static_cast<double>(d.time) + job.offset), chart);
    }
    job.next = to;
    return to < n;
}

void WaveThread::continue_previews()
{
    if (stopping.load()) {
        previews.clear();
        return;
    }
    QElapsedTimer work;
    work.start();
    // A few milliseconds per turn, round robin over the actuators.
    while (!previews.isEmpty() && work.elapsed() < 10) {
        for (int i = 0; i < previews.size();) {
            if (draw_slice(previews[i]))
                ++i;
            else
                previews.removeAt(i);
        }
    }
    preview_work_ns += work.nsecsElapsed();
    if (previews.isEmpty()) {
        preview_work_ns = 0;
        return;
    }
    // A breather of 50 ms per second of drawing.
    int delay = 0;
    if (preview_work_ns > 1000000000LL) {
        delay = 50;
        preview_work_ns = 0;
    }
    if (previews_scheduled)
        return; // a turn is already on its way
    previews_scheduled = true;
    QTimer::singleShot(delay, this, [this] {
        previews_scheduled = false;
        continue_previews();
    });
}

void WaveThread::stop_generations()
{
    stopping.store(true);
}

void WaveThread::wave_copy_slot(QString dev_ip_str, QString type, float torque_ff, float velocity_ff)
{
    qDebug() << "wave_copy_slot";
    copy_wave(dev_ip_str, type, torque_ff, velocity_ff, 0, 0);
}

void WaveThread::wave_play_slot(QString dev_ip_str, QString type, float torque_ff, float velocity_ff, int output_mode,
                                qint64 ticket)
{
    qDebug() << "wave_play_slot";
    copy_wave(dev_ip_str, type, torque_ff, velocity_ff, output_mode, ticket);
}

qint64 WaveThread::take_ticket(QString const& dev_ip_str)
{
    QMutexLocker order(&ActuatorMotion::order_lock());
    return next_ticket(dev_ip_str);
}

void WaveThread::set_output_mode(DevListManager& dev_list_manager, QString const& dev_ip_str, int output_mode)
{
    // The GUI thread is the registry's only writer; it reads it unlocked.
    DevItemManager* const entry = dev_list_manager.get_dev_manager(QHostAddress(dev_ip_str));
    QMutexLocker order(&ActuatorMotion::order_lock());
    next_ticket(dev_ip_str);
    if (entry != nullptr && entry->thread != nullptr)
        entry->thread->control_data.output_mode.store(output_mode);
}

bool WaveThread::play_constant(DevListManager& dev_list_manager, QElapsedTimer& clock, QString const& dev_ip_str,
                               QString const& type, double value, float torque_ff, float velocity_ff, int output_mode)
{
    Q_UNUSED(clock)
    // Ten milliseconds of the constant, looping: the wave a sine of
    // amplitude 0 around the value makes.
    QVector<wave_data> const constant = wave::sin_generate(0, 0, value, 1.0, 0.01, wave::sample_rate);
    QVector<ActuatorThread::TimeData> samples;
    samples.reserve(constant.size());
    for (wave_data const& w : constant) {
        ActuatorThread::TimeData d;
        d.time = w.time;
        d.value = static_cast<float>(w.value);
        samples.append(d);
    }

    // Waits for one preview slice of the waveform thread at most.
    ++gui_waiting;
    QMutexLocker serial(&generation_mutex);
    --gui_waiting;
    QReadLocker registry_lock(&dev_list_manager.lock);
    DevItemManager* const entry = dev_list_manager.get_dev_manager(QHostAddress(dev_ip_str));
    if (entry == nullptr || entry->thread == nullptr)
        return false;
    Cd& cd = entry->thread->control_data;
    destination_t destination;
    if (!destination_of(cd, type, destination))
        return false;

    Cd::set_data_t& gen = cd.gen_wave_set;
    reset_preview(cd, gen.chart);
    {
        QWriteLocker lock(&gen.lock);
        gen.is_period = true;
        gen.start_time = 0;
        gen.period = 10000000;
        gen.samples = samples;
    }
    for (ActuatorThread::TimeData const& d : qAsConst(samples))
        cd.add_timedata_rt(d.value, d.time, gen.chart);

    QVector<ActuatorThread::TimeData> replaced;
    {
        QMutexLocker order(&ActuatorMotion::order_lock());
        next_ticket(dev_ip_str);
        {
            QWriteLocker lock(&destination.slot->lock);
            destination.slot->is_period = true;
            destination.slot->start_time = 0;
            destination.slot->period = 10000000;
            if (destination.torque_ff)
                destination.slot->torque_ff = torque_ff;
            if (destination.velocity_ff)
                destination.slot->velocity_ff = velocity_ff;
            replaced.swap(destination.slot->samples);
            destination.slot->samples = samples;
        }
        cd.output_mode.store(output_mode);
    }
    return true;
}

bool WaveThread::copy_wave(QString const& dev_ip_str, QString const& type, float torque_ff, float velocity_ff,
                           int output_mode, qint64 ticket)
{
    if (output_mode != 0 && stopping.load())
        return false;
    QReadLocker registry_lock(&dev_list_manager.lock);
    DevItemManager* const entry = dev_list_manager.get_dev_manager(QHostAddress(dev_ip_str));
    if (entry == nullptr || entry->thread == nullptr)
        return false;
    Cd& cd = entry->thread->control_data;
    destination_t destination;
    if (!destination_of(cd, type, destination))
        return false;

    bool is_period = false;
    qint64 start_time = 0;
    qint64 period = 0;
    QVector<ActuatorThread::TimeData> samples;
    {
        QReadLocker lock(&cd.gen_wave_set.lock);
        is_period = cd.gen_wave_set.is_period;
        start_time = cd.gen_wave_set.start_time;
        period = cd.gen_wave_set.period;
        samples = cd.gen_wave_set.samples; // implicitly shared
    }
    QVector<ActuatorThread::TimeData> replaced;
    {
        // The check, the copy and the switch are one step against the GUI
        // thread's Stop: whichever comes second wins.
        QMutexLocker order(&ActuatorMotion::order_lock());
        if (ticket != 0 && newest_ticket(dev_ip_str) != ticket) {
            qDebug() << "wave_play_slot: a later request for" << dev_ip_str << "overrides this play";
            return false;
        }
        // A wave played after its start time would begin in its middle, as a
        // step of the set-point; it begins with its first sample instead.
        if (output_mode != 0)
            start_time = std::max(start_time, static_cast<qint64>(clock.nsecsElapsed()));
        {
            QWriteLocker lock(&destination.slot->lock);
            destination.slot->is_period = is_period;
            destination.slot->start_time = start_time;
            destination.slot->period = period;
            if (destination.torque_ff)
                destination.slot->torque_ff = torque_ff;
            if (destination.velocity_ff)
                destination.slot->velocity_ff = velocity_ff;
            replaced.swap(destination.slot->samples);
            destination.slot->samples = samples;
        }
        if (output_mode != 0)
            cd.output_mode.store(output_mode);
    }
    // `replaced` may hold the last reference to an old wave of millions of
    // samples; it is freed here, after streaming has the slot back.
    return true;
}
