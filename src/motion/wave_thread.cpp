/*
 * Answers waveform requests by building sample buffers and loading them into an actuator's play
 * slots. A generation request passes refusal, then one of the wave generators, is narrowed to
 * float samples and goes to publish, which swaps in the new buffer and starts the preview. Copy
 * and play requests meet in copy_wave, which loads the generated wave into the slot chosen by
 * destination_of. Previews are drawn in short turns from the event loop, so requests queued
 * meanwhile get their chance between turns. The stopping flag ties it together: once set it stays
 * set, ending generation and drawing.
 */
#include "motion/wave_thread.h"

#include "link/actuator_motion.h"
#include "motion/wave.h"

#include <QCoreApplication>
#include <QHash>
#include <QDebug>
#include <QTimer>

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

// Entry i names enumerator i of WaveType: wave_type_index returns the array index and the switches
// below read it as the enumerator, so both lists must be reordered together.
char const* const wave_type_names[] = {
    QT_TRANSLATE_NOOP("WaveThread", "方波"),         QT_TRANSLATE_NOOP("WaveThread", "三角波"),
    QT_TRANSLATE_NOOP("WaveThread", "正弦"),         QT_TRANSLATE_NOOP("WaveThread", "线性变频正弦"),
    QT_TRANSLATE_NOOP("WaveThread", "时间变频正弦"), QT_TRANSLATE_NOOP("WaveThread", "周期变频正弦"),
    QT_TRANSLATE_NOOP("WaveThread", "梯形波"),       QT_TRANSLATE_NOOP("WaveThread", "锯齿波"),
};

// A play slot by copy type, and which feed-forwards a copy sets there.
bool destination_of(QString const& type, float torque_ff, float velocity_ff, WaveSlots::load_t& out)
{
    using Slot = WaveSlots::Slot;
    // An unknown type leaves `out` untouched, so callers must test the result before using it.
    // Both feed-forward values are stored for every known type, even where the flags are false.
    if (type == QLatin1String("position"))
        out = {Slot::position, true, true, torque_ff, velocity_ff};
    else if (type == QLatin1String("velocity"))
        out = {Slot::velocity, true, false, torque_ff, velocity_ff};
    else if (type == QLatin1String("current"))
        out = {Slot::current, false, false, torque_ff, velocity_ff};
    else if (type == QLatin1String("PD"))
        out = {Slot::pd, true, true, torque_ff, velocity_ff};
    else if (type == QLatin1String("torque"))
        out = {Slot::torque, false, false, torque_ff, velocity_ff};
    else
        return false;
    return true;
}

// A start time beyond this (about 31 years) cannot be a time on the shared
// clock and would not fit the nanosecond counter.
constexpr double start_time_limit = 1.0e9;

bool in_rate(double f)
{
    // NaN fails both comparisons and is rejected; 0 is rejected too, while the sample rate itself
    // passes.
    return f > 0.0 && f <= static_cast<double>(wave::sample_rate);
}

} // namespace

// Both references are kept, so the manager and the clock must outlive this object. A QThread
// belongs to the thread that created it until it is moved, and its queued slots run there.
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
    // The event loop delivers queued slots and the preview timer. stop_generations does not end
    // it; quit does.
    exec();
    qDebug() << "run end" << QThread::currentThreadId();
}

int WaveThread::wave_type_index(QString const& wave_type)
{
    // The names are translated at each call, so the match follows the language installed at that
    // moment and needs the exact text.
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
    // An unknown type gives the same empty answer as an acceptable request; a caller that must
    // tell them apart asks wave_type_index first.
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
    // Finiteness comes first, so the comparisons after it never meet a NaN. The start time limit
    // keeps the conversion in publish in range: 1e9 s becomes 1e18 ns, below the qint64 maximum of
    // about 9.2e18.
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
        // A negative count is the signal for a wave over the sample limit; a count of 0 passes.
        if (wave::sample_count(wave::sample_rate, time_sum) < 0)
            return too_long;
        return QString();
    case Chirp:
        // The sweep reads its two end frequencies and not `frequency`. From 0 to 100 Hz passes,
        // from 0 to 0 does not, because one end must be above 0.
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
        // The count is cast to int below, and 2.0e9 stays under the int maximum of 2147483647. The
        // cast drops a fraction: 2.7 cycles become 2.
        if (type == SteppedByCycle && (!finite({change_cycle}) || std::fabs(change_cycle) > 2.0e9))
            return not_a_number;
        if (change_frequency == 0.0 && start_frequency != end_frequency)
            return tr("初始频率与结束频率不同时，变频幅度不能为0");
        // k is the number of steps that fit between the ends. From 10 to 35 Hz by 10, k is 2.5, so
        // the last segment is 10 + 2 * 10 = 30 Hz and 35 is not reached. A step pointing away from
        // the end makes k negative, and the count below decides alone.
        double const k = (end_frequency - start_frequency) / change_frequency;
        if (k >= 0.0) {
            // A tiny step can drive k past the limit, even to infinity, so this is settled before
            // floor(k) is used.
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
    // Tested apart from refusal, whose empty answer would let an unknown type through.
    if (type < 0)
        return;
    QString const refused = refusal(wave_type, start_time, amplitude, phase, vertical, frequency, time_sum,
                                    start_frequency, end_frequency, change_frequency, change_time, change_cycle);
    // A refused request returns before publish, so the previous generated wave stays in place.
    if (!refused.isEmpty()) {
        qDebug() << "wave_generate_slot: request refused:" << refused;
        return;
    }

    if (stopping.load())
        return;
    int const rate = wave::sample_rate;
    // The generators get the flag's address, not its value, so a store from another thread reaches
    // them in the middle of a wave.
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
        // The step goes before the end frequency here, the reverse of this slot's own parameter
        // order. All are doubles, so a swap would compile silently; the cycle variant below has
        // the same order.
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
    // A generator that saw the flag may have cut its wave short. The flag is never cleared, so
    // this test sees it as well and the result is dropped.
    if (stopping.load())
        return;

    // The whole wave is built first, then replaces the buffer in one step:
    // streaming never sees half a wave.
    QVector<WaveSlots::TimeData> samples(generated.size());
    WaveSlots::TimeData* const to = samples.data();
    wave_data const* const from = generated.constData();
    for (int i = 0; i < generated.size(); ++i) {
        to[i].time = from[i].time;
        // The narrowing stays finite because refusal bounded |amplitude| + |vertical| by FLT_MAX.
        to[i].value = static_cast<float>(from[i].value);
    }
    // Frees the double-precision wave before publishing, so that both copies are not held during
    // the replacement.
    generated = QVector<wave_data>();
    publish(dev_ip_str, is_period, start_time, time_sum, std::move(samples));
}

void WaveThread::publish(QString const& dev_ip_str, bool is_period, double start_time, double time_sum,
                         QVector<WaveSlots::TimeData> samples)
{
    WaveSlots::preview_t job;
    if (!WaveSlots::replace_generated(dev_list_manager, dev_ip_str, is_period,
                                      static_cast<qint64>(1000000000.0 * start_time),
                                      static_cast<qint64>(1000000000.0 * time_sum), std::move(samples), job))
        return;
    // The preview shows each sample where it will play on the shared clock.
    job.offset = 1000000000.0 * start_time;
    // The previews list belongs to the waveform thread, so a direct caller draws its own job in a
    // loop and leaves the list alone.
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

// A slice at a time, so that a registry writer waits for one slice at most,
// never for a whole preview.
bool WaveThread::draw_slice(WaveSlots::preview_t& job)
{
    // Checked once per slice, which also ends the direct loop in publish soon after a stop.
    if (stopping.load())
        return false;
    return WaveSlots::draw_preview_slice(dev_list_manager, job);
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
        // No increment in the loop header: removing a job moves the next one to index i, and
        // advancing would skip it. The 10 ms limit is tested between rounds only, so a round once
        // begun gives each job its slice.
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
    // The drawing time adds up over turns; at about 10 ms each, the pause comes after roughly 100
    // of them.
    if (preview_work_ns > 1000000000LL) {
        delay = 50;
        preview_work_ns = 0;
    }
    // publish can come here while a timer is pending; without this test each new wave would start
    // a further chain of turns.
    if (previews_scheduled)
        return; // a turn is already on its way
    previews_scheduled = true;
    // A delay of 0 still goes through the event loop, which lets queued requests in. The flag is
    // cleared before the call so that the next turn can schedule its successor.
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
    // Mode 0 marks a plain copy and ticket 0 asks for no ordering check.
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
    // Tickets are issued by ActuatorMotion per actuator; no counter is kept here.
    return ActuatorMotion::take_ticket(dev_ip_str);
}

bool WaveThread::play_constant(DevListManager& dev_list_manager, QElapsedTimer& clock, QString const& dev_ip_str,
                               QString const& type, double value, float torque_ff, float velocity_ff, int output_mode)
{
    Q_UNUSED(clock)
    WaveSlots::load_t load;
    if (!destination_of(type, torque_ff, velocity_ff, load))
        return false;
    // Ten milliseconds of the constant, looping: the wave a sine of
    // amplitude 0 around the value makes.
    QVector<wave_data> const constant = wave::sin_generate(0, 0, value, 1.0, 0.01, wave::sample_rate);
    QVector<WaveSlots::TimeData> samples;
    samples.reserve(constant.size());
    for (wave_data const& w : constant) {
        WaveSlots::TimeData d;
        d.time = w.time;
        d.value = static_cast<float>(w.value);
        samples.append(d);
    }
    return WaveSlots::play_constant(dev_list_manager, dev_ip_str, samples, 10000000, load, output_mode);
}

bool WaveThread::copy_wave(QString const& dev_ip_str, QString const& type, float torque_ff, float velocity_ff,
                           int output_mode, qint64 ticket)
{
    // The stop flag holds back plays only; a plain copy still goes on to the load.
    if (output_mode != 0 && stopping.load())
        return false;
    WaveSlots::load_t load;
    if (!destination_of(type, torque_ff, velocity_ff, load))
        return false;
    return WaveSlots::load_generated(dev_list_manager, clock, dev_ip_str, load, output_mode, ticket);
}
