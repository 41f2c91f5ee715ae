#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>

#include "link/wave_slots.h"

class DevListManager;

// The waveform thread: fills an actuator's generated-wave buffer and copies
// it into a play buffer on request, away from the GUI thread. It never talks
// to an actuator; its results are visible only in the buffers.
class WaveThread : public QThread
{
    Q_OBJECT

public:
    WaveThread(DevListManager& dev_list_manager, QElapsedTimer& clock);
    ~WaveThread() override;

    // Why a waveform request cannot be generated, in the user's language;
    // empty when it can (or when the type is none of the eight, which the
    // generation ignores without a word). The page shows the text; the
    // generation refuses the same requests with a debug line.
    static QString refusal(QString const& wave_type, double start_time, double amplitude, double phase, double vertical,
                           double frequency, double time_sum, double start_frequency, double end_frequency,
                           double change_frequency, double change_time, double change_cycle);

    // Index of a wave type in the table of the eight names (the translated
    // text, as the page's combo shows it); -1 for any other text.
    static int wave_type_index(QString const& wave_type);

    // What an actuator streams follows the order in which the user asked
    // for it. Every request that changes it takes the actuator's next
    // ticket; a play request (queued behind generations) only takes effect
    // while its ticket is still the actuator's newest, so a Stop, a later
    // set-point or a later mode always wins over a play asked for before it.
    static qint64 take_ticket(QString const& dev_ip_str);
    // GUI thread: a constant set-point, made here and loaded into the play
    // slot of `type` and played with `output_mode`, all at once. The
    // generated wave and its preview stay as generated (the next advanced
    // play plays them), and nothing waits for a generation or a preview.
    // False when the actuator or the type is unknown (nothing changes then).
    static bool play_constant(DevListManager& dev_list_manager, QElapsedTimer& clock, QString const& dev_ip_str,
                              QString const& type, double value, float torque_ff, float velocity_ff, int output_mode);

    // Any thread: ends the generation under way at its next look (within a
    // millisecond or so) and makes every later request a no-op, so that
    // the thread can be told to quit and waited for at once.
    void stop_generations();

public slots:
    void wave_generate_slot(QString dev_ip_str, QString wave_type, bool is_period, double start_time, double amplitude,
                            double phase, double vertical, double frequency, double time_sum, double start_frequency,
                            double end_frequency, double change_frequency, double change_time, double change_cycle);
    void wave_copy_slot(QString dev_ip_str, QString type, float torque_ff, float velocity_ff);
    // A copy followed by the switch of the actuator's output mode, in this
    // order, so that streaming never turns to a play slot that does not yet
    // hold its new wave. The mode stays as it was when the copy fails.
    // A play takes effect only while `ticket` (from take_ticket) is still
    // the actuator's newest; 0 plays unconditionally (direct calls).
    void wave_play_slot(QString dev_ip_str, QString type, float torque_ff, float velocity_ff, int output_mode,
                        qint64 ticket = 0);

protected:
    void run() override;

private:
    bool copy_wave(QString const& dev_ip_str, QString const& type, float torque_ff, float velocity_ff, int output_mode,
                   qint64 ticket);
    // Replaces the generated wave and draws its preview; see the .cpp.
    void publish(QString const& dev_ip_str, bool is_period, double start_time, double time_sum,
                 QVector<WaveSlots::TimeData> samples);

    // One slice of a preview; false once it is complete or abandoned.
    bool draw_slice(WaveSlots::preview_t& job);
    // Waveform thread: draws slices for a few milliseconds, then lets the
    // queued requests run and comes back.
    void continue_previews();

    QList<WaveSlots::preview_t> previews; // waveform thread only
    bool previews_scheduled = false;
    qint64 preview_work_ns = 0; // drawing time since the last breather

    DevListManager& dev_list_manager;
    QElapsedTimer& clock;
    std::atomic<bool> stopping{false};
};
