#include "link/wave_slots.h"

#include "link/actuator_motion.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>

namespace {

using Cd = ActuatorControlData;

// Every writer of a generated-wave buffer and its preview holds it, so that
// the preview chart has one producer at a time; the waveform thread holds it
// for one preview slice at a time, never for a whole wave.
QMutex generation_mutex;

// The actuator's buffers, or null; the caller holds the registry's lock.
Cd* control_data_of(DevListManager& registry, QString const& ip_str)
{
    DevItemManager* const entry = registry.get_dev_manager(QHostAddress(ip_str));
    if (entry == nullptr || entry->thread == nullptr)
        return nullptr;
    return &entry->thread->control_data;
}

Cd::set_data_t& slot_of(Cd& cd, WaveSlots::Slot slot)
{
    switch (slot) {
    case WaveSlots::Slot::velocity:
        return cd.velocity_set;
    case WaveSlots::Slot::current:
        return cd.current_set;
    case WaveSlots::Slot::pd:
        return cd.pd_set;
    case WaveSlots::Slot::torque:
        return cd.torque_set;
    case WaveSlots::Slot::position:
        break;
    }
    return cd.position_set;
}

// Empties a preview chart for a new wave, staged samples of the wave before
// included; the caller holds generation_mutex, so it is the chart's one
// producer. Returns the chart's clear count that marks this wave's preview.
unsigned long long reset_preview(Cd& cd, Cd::chart_data_t& chart)
{
    cd.clear_timedata(chart);
    Cd::drop_staged(chart);
    return chart.clear_count;
}

// Fills a play slot; the caller holds the order lock. The slot's old wave
// comes back in `replaced`, to be freed once streaming has the slot back.
void fill_slot(Cd::set_data_t& slot, bool is_period, long long start_time, long long period,
               WaveSlots::load_t const& load, QVector<WaveSlots::TimeData> const& samples,
               QVector<WaveSlots::TimeData>& replaced)
{
    QWriteLocker lock(&slot.lock);
    slot.is_period = is_period;
    slot.start_time = start_time;
    slot.period = period;
    if (load.sets_torque_ff)
        slot.torque_ff = load.torque_ff;
    if (load.sets_velocity_ff)
        slot.velocity_ff = load.velocity_ff;
    replaced.swap(slot.samples);
    slot.samples = samples;
    // A new wave plays from its start on the shared clock, whatever held
    // the one before back.
    slot.streamed_at.store(-1, std::memory_order_relaxed);
    slot.held_back.store(0, std::memory_order_relaxed);
}

} // namespace

bool WaveSlots::replace_generated(DevListManager& registry, QString const& ip_str, bool is_period, long long start_time,
                                  long long period, QVector<TimeData> samples, preview_t& preview)
{
    {
        QMutexLocker serial(&generation_mutex);
        QReadLocker registry_lock(&registry.lock);
        // Devices being added or cleared: drop the request rather than queue
        // behind them with the lock held.
        if (!registry.lock.tryLockForRead())
            return false;
        DevItemManager* const entry = registry.get_dev_manager(QHostAddress(ip_str));
        registry.lock.unlock();
        if (entry == nullptr || entry->thread == nullptr)
            return false;
        preview.ip_str = ip_str;
        preview.target = entry->thread;
        preview.next = 0;
        Cd& cd = entry->thread->control_data;
        Cd::set_data_t& gen = cd.gen_wave_set;
        preview.preview_of = reset_preview(cd, gen.chart);
        QWriteLocker lock(&gen.lock);
        gen.is_period = is_period;
        gen.start_time = start_time;
        gen.period = period;
        gen.samples.swap(samples);
        preview.samples = gen.samples; // shares the block; nothing is copied
    }
    // The old wave goes outside every lock.
    samples = QVector<TimeData>();
    return true;
}

bool WaveSlots::draw_preview_slice(DevListManager& registry, preview_t& preview)
{
    int const n = preview.samples.size();
    if (preview.next >= n)
        return false;
    QMutexLocker serial(&generation_mutex);
    QReadLocker registry_lock(&registry.lock);
    DevItemManager* const entry = registry.get_dev_manager(QHostAddress(preview.ip_str));
    if (entry == nullptr || entry->thread != preview.target)
        return false;
    Cd& cd = preview.target->control_data;
    Cd::chart_data_t& chart = cd.gen_wave_set.chart;
    if (chart.clear_count != preview.preview_of)
        return false;
    int const to = std::min(n, preview.next + preview_slice);
    for (int i = preview.next; i < to; ++i) {
        TimeData const& d = preview.samples.at(i);
        cd.add_timedata_rt(d.value, static_cast<long long>(static_cast<double>(d.time) + preview.offset), chart);
    }
    preview.next = to;
    return to < n;
}

bool WaveSlots::play_constant(DevListManager& registry, QString const& ip_str, QVector<TimeData> const& samples,
                              long long period, load_t const& load, int output_mode)
{
    QVector<TimeData> replaced;
    {
        // The generated wave and its preview stay as the operator made
        // them: this touches the play slot alone, so it needs no generation
        // lock and never waits for a preview being drawn.
        QReadLocker registry_lock(&registry.lock);
        Cd* const cd = control_data_of(registry, ip_str);
        if (cd == nullptr)
            return false;
        QMutexLocker order(&ActuatorMotion::order_lock());
        ActuatorMotion::next_ticket_locked(ip_str);
        fill_slot(slot_of(*cd, load.slot), true, 0, period, load, samples, replaced);
        cd->output_mode.store(output_mode);
    }
    // The slot's old wave, possibly millions of samples, goes outside every
    // lock.
    return true;
}

bool WaveSlots::load_generated(DevListManager& registry, QElapsedTimer const& clock, QString const& ip_str,
                               load_t const& load, int output_mode, qint64 ticket)
{
    QReadLocker registry_lock(&registry.lock);
    Cd* const cd = control_data_of(registry, ip_str);
    if (cd == nullptr)
        return false;

    bool is_period = false;
    long long start_time = 0;
    long long period = 0;
    QVector<TimeData> samples;
    {
        QReadLocker lock(&cd->gen_wave_set.lock);
        is_period = cd->gen_wave_set.is_period;
        start_time = cd->gen_wave_set.start_time;
        period = cd->gen_wave_set.period;
        samples = cd->gen_wave_set.samples; // implicitly shared
    }
    QVector<TimeData> replaced;
    {
        // The check, the load and the switch are one step against the GUI
        // thread's Stop: whichever comes second wins.
        QMutexLocker order(&ActuatorMotion::order_lock());
        if (ticket != 0 && ActuatorMotion::newest_ticket_locked(ip_str) != ticket) {
            qDebug() << "wave_play_slot: a later request for" << ip_str << "overrides this play";
            return false;
        }
        // A wave played after its start time would begin in its middle, as a
        // step of the set-point; it begins with its first sample instead.
        if (output_mode != 0)
            start_time = std::max(start_time, static_cast<long long>(clock.nsecsElapsed()));
        fill_slot(slot_of(*cd, load.slot), is_period, start_time, period, load, samples, replaced);
        if (output_mode != 0)
            cd->output_mode.store(output_mode);
    }
    // `replaced` may hold the last reference to an old wave of millions of
    // samples; it is freed here, after streaming has the slot back.
    return true;
}
