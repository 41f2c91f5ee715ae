#include "motion/wave_thread.h"

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "motion/wave.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <cmath>

namespace {

// The eight wave types, in the order their names are matched.
enum WaveType
{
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
    QT_TRANSLATE_NOOP("WaveThread", "方波"),
    QT_TRANSLATE_NOOP("WaveThread", "三角波"),
    QT_TRANSLATE_NOOP("WaveThread", "正弦"),
    QT_TRANSLATE_NOOP("WaveThread", "线性变频正弦"),
    QT_TRANSLATE_NOOP("WaveThread", "时间变频正弦"),
    QT_TRANSLATE_NOOP("WaveThread", "周期变频正弦"),
    QT_TRANSLATE_NOOP("WaveThread", "梯形波"),
    QT_TRANSLATE_NOOP("WaveThread", "锯齿波"),
};

// A generation in the waveform thread and one made by a set-point button in
// the GUI thread may target the same actuator; each replaces the wave and its
// preview whole, one after the other.
QMutex generation_mutex;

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
                            double end_frequency, double chenge_frequency, double change_time, double change_cycle)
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
        if (!finite({start_frequency, end_frequency, chenge_frequency}))
            return not_a_number;
        if (type == SteppedByTime && !finite({change_time}))
            return not_a_number;
        if (type == SteppedByCycle && (!finite({change_cycle}) || std::fabs(change_cycle) > 2.0e9))
            return not_a_number;
        if (chenge_frequency == 0.0 && start_frequency != end_frequency)
            return tr("初始频率与结束频率不同时，变频幅度不能为0");
        double const k = (end_frequency - start_frequency) / chenge_frequency;
        if (k >= 0.0) {
            if (k >= static_cast<double>(wave::max_samples))
                return too_long;
            // Segment frequencies run monotonically from the first to the last.
            double const last = start_frequency + std::floor(k) * chenge_frequency;
            if (!in_rate(start_frequency) || !in_rate(last))
                return tr("每段的频率必须大于0且不超过10000Hz");
        }
        qint64 const count = type == SteppedByTime
            ? wave::sin_change_time_count(start_frequency, chenge_frequency, end_frequency, change_time)
            : wave::sin_change_cycle_count(start_frequency, chenge_frequency, end_frequency,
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
                                    double amplitude, double phase, double vertical, double frequency,
                                    double time_sum, double start_frequency, double end_frequency,
                                    double chenge_frequency, double change_time, double change_cycle)
{
    qDebug() << "wave_generate_slot";
    qDebug() << "wave ThreadID: " << QThread::currentThreadId();

    int const type = wave_type_index(wave_type);
    if (type < 0)
        return;
    QString const refused = refusal(wave_type, start_time, amplitude, phase, vertical, frequency, time_sum,
                                    start_frequency, end_frequency, chenge_frequency, change_time, change_cycle);
    if (!refused.isEmpty()) {
        qDebug() << "wave_generate_slot: request refused:" << refused;
        return;
    }

    int const rate = wave::sample_rate;
    QVector<wave_data> generated;
    switch (type) {
    case Square:
        generated = wave::square_generate(amplitude, phase, vertical, frequency, time_sum, rate);
        break;
    case Triangle:
        generated = wave::triangle_generate(amplitude, phase, vertical, frequency, time_sum, rate);
        break;
    case Sine:
        generated = wave::sin_generate(amplitude, phase, vertical, frequency, time_sum, rate);
        break;
    case Chirp:
        generated = wave::sin_change_frequency_generate(amplitude, phase, vertical, start_frequency, end_frequency,
                                                        time_sum, rate);
        break;
    case SteppedByTime:
        generated = wave::sin_change_time_generate(amplitude, phase, vertical, start_frequency, chenge_frequency,
                                                   end_frequency, change_time, rate);
        break;
    case SteppedByCycle:
        generated = wave::sin_change_cycle_generate(amplitude, phase, vertical, start_frequency,
                                                    chenge_frequency, end_frequency,
                                                    static_cast<int>(change_cycle), rate);
        break;
    case Trapezoid:
        generated = wave::trapezoid_generate(amplitude, phase, vertical, frequency, time_sum, rate);
        break;
    case Sawtooth:
        generated = wave::sawtooth_generate(amplitude, phase, vertical, frequency, time_sum, rate);
        break;
    default:
        return;
    }

    // The whole wave is built before any lock is taken, then replaces the
    // buffer in one step: streaming never sees half a wave, and the
    // registry's writers wait only for the exchange and the preview.
    QVector<ActuatorThread::TimeData> samples;
    samples.reserve(generated.size());
    for (wave_data const& w : generated) {
        ActuatorThread::TimeData d;
        d.time = w.time;
        d.value = static_cast<float>(w.value);
        samples.append(d);
    }
    generated = QVector<wave_data>();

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
    ActuatorThread::ActuatorControlData& cd = entry->thread->control_data;
    ActuatorThread::ActuatorControlData::set_data_t& gen = cd.gen_wave_set;

    cd.clear_timedata(gen.chart);
    {
        QWriteLocker lock(&gen.lock);
        gen.is_period = is_period;
        gen.start_time = static_cast<qint64>(1000000000.0 * start_time);
        gen.period = static_cast<qint64>(1000000000.0 * time_sum);
        gen.samples.swap(samples);
    }

    // The preview shows each sample where it will play on the shared clock.
    QVector<ActuatorThread::TimeData> preview;
    {
        QReadLocker lock(&gen.lock);
        preview = gen.samples; // shares the block; nothing is copied
    }
    double const offset = 1000000000.0 * start_time;
    double t0 = static_cast<double>(clock.nsecsElapsed());
    for (ActuatorThread::TimeData const& d : qAsConst(preview)) {
        cd.add_timedata_rt(d.value, static_cast<qint64>(static_cast<double>(d.time) + offset), gen.chart);
        if (static_cast<double>(clock.nsecsElapsed()) > t0 + 1000000000.0) {
            QThread::msleep(50);
            t0 = static_cast<double>(clock.nsecsElapsed());
        }
    }
}

void WaveThread::wave_copy_slot(QString dev_ip_str, QString type, float torque_ff, float velocity_ff)
{
    qDebug() << "wave_copy_slot";
    copy_wave(dev_ip_str, type, torque_ff, velocity_ff, 0);
}

void WaveThread::wave_play_slot(QString dev_ip_str, QString type, float torque_ff, float velocity_ff,
                                int output_mode)
{
    qDebug() << "wave_play_slot";
    copy_wave(dev_ip_str, type, torque_ff, velocity_ff, output_mode);
}

bool WaveThread::copy_wave(QString const& dev_ip_str, QString const& type, float torque_ff, float velocity_ff,
                           int output_mode)
{
    QReadLocker registry_lock(&dev_list_manager.lock);
    DevItemManager* const entry = dev_list_manager.get_dev_manager(QHostAddress(dev_ip_str));
    if (entry == nullptr || entry->thread == nullptr)
        return false;
    ActuatorThread::ActuatorControlData& cd = entry->thread->control_data;

    using set_data_t = ActuatorThread::ActuatorControlData::set_data_t;
    set_data_t* destination = nullptr;
    bool set_torque_ff = false;
    bool set_velocity_ff = false;
    if (type == QLatin1String("position")) {
        destination = &cd.position_set;
        set_torque_ff = set_velocity_ff = true;
    } else if (type == QLatin1String("velocity")) {
        destination = &cd.velocity_set;
        set_torque_ff = true;
    } else if (type == QLatin1String("current")) {
        destination = &cd.current_set;
    } else if (type == QLatin1String("PD")) {
        destination = &cd.pd_set;
        set_torque_ff = set_velocity_ff = true;
    } else if (type == QLatin1String("torque")) {
        destination = &cd.torque_set;
    } else {
        return false;
    }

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
        QWriteLocker lock(&destination->lock);
        destination->is_period = is_period;
        destination->start_time = start_time;
        destination->period = period;
        if (set_torque_ff)
            destination->torque_ff = torque_ff;
        if (set_velocity_ff)
            destination->velocity_ff = velocity_ff;
        replaced.swap(destination->samples);
        destination->samples = samples;
    }
    // `replaced` may hold the last reference to an old wave of millions of
    // samples; it is freed here, after streaming has the slot back.
    if (output_mode != 0)
        cd.output_mode.store(output_mode);
    return true;
}
