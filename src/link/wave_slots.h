#pragma once

#include "link/actuator_thread.h"

#include <QString>
#include <QVector>

class DevListManager;
class QElapsedTimer;

// An actuator's generated wave, its preview chart and its play slots, as the
// waveform side fills them: the page says what it wants done to which
// actuator, by address, and this takes the locks. Every step takes them in
// one order: the generation lock (one writer of a generated wave and its
// preview at a time), the registry's read lock, the generated wave's own
// lock (let go again before the next), the stream's order lock
// (ActuatorMotion's tickets) and last the play slot's lock. The output mode
// is switched only under the order lock, so that ActuatorMotion's end of a
// stream and a play here come one after the other.
class WaveSlots
{
public:
    using TimeData = ActuatorThread::TimeData;

    // The play slots a wave can be loaded into.
    enum class Slot {
        position,
        velocity,
        current,
        pd,
        torque,
    };

    // Where a wave goes and which of the feed-forwards it sets there (the
    // others keep what the slot had).
    struct load_t
    {
        Slot slot = Slot::position;
        bool sets_torque_ff = false;
        bool sets_velocity_ff = false;
        float torque_ff = 0.0f;
        float velocity_ff = 0.0f;
    };

    // A preview on its way into an actuator's generated-wave chart: the
    // samples of the wave that replaced the generated wave and how far they
    // have gone into the chart.
    struct preview_t
    {
        QString ip_str;
        ActuatorThread* target = nullptr;
        unsigned long long preview_of = 0; // the chart's clear count for this wave
        QVector<TimeData> samples;
        double offset = 0.0; // ns from the wave's start to the shared clock
        int next = 0;
    };

    // Samples of a preview drawn under one hold of the locks: well below a
    // millisecond of work.
    static constexpr int preview_slice = 4096;

    // Waveform thread: replaces the actuator's generated wave with `samples`
    // (ns from the wave's start; it starts at `start_time` ns on the shared
    // clock and, when `is_period`, repeats every `period` ns) and empties its
    // preview chart, which `preview` is then drawn into (its offset is the
    // caller's). False, with nothing changed, for an unknown actuator, and
    // while the registry is being changed (a writer waits for it): the
    // request is dropped rather than queue behind the writer with the
    // registry held. The old wave, possibly millions of samples, is freed
    // outside every lock.
    static bool replace_generated(DevListManager& registry, QString const& ip_str, bool is_period, long long start_time,
                                  long long period, QVector<TimeData> samples, preview_t& preview);

    // Waveform thread: draws the next slice of a preview, each sample where
    // it plays on the shared clock. A registry writer waits for one slice at
    // most. False once the
    // preview is complete, or abandoned: its wave was replaced meanwhile (the
    // chart cleared again) or its actuator is gone.
    static bool draw_preview_slice(DevListManager& registry, preview_t& preview);

    // GUI thread: `samples`, repeating every `period` ns from time 0, are
    // loaded as `load` says and played with `output_mode` under a new
    // ticket, all at once. The generated wave and its preview stay the
    // operator's: a later advanced play plays them, not this. Waits for no
    // generation or preview. False for an unknown actuator (nothing changes
    // then).
    static bool play_constant(DevListManager& registry, QString const& ip_str, QVector<TimeData> const& samples,
                              long long period, load_t const& load, int output_mode);

    // Any thread: loads the actuator's generated wave as `load` says and,
    // with an `output_mode` other than 0, plays it with that mode; a wave
    // played after its start time begins with its first sample, now. The
    // check of `ticket` (0: none), the load and the switch are one step
    // against a Stop: a ticket that is no longer the actuator's newest
    // loads nothing. False then, and for an unknown actuator.
    static bool load_generated(DevListManager& registry, QElapsedTimer const& clock, QString const& ip_str,
                               load_t const& load, int output_mode, qint64 ticket);
};
