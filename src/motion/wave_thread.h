#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QThread>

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
    static QString refusal(QString const& wave_type, double start_time, double amplitude, double phase,
                           double vertical, double frequency, double time_sum, double start_frequency,
                           double end_frequency, double chenge_frequency, double change_time, double change_cycle);

    // Index of a wave type in the table of the eight names (the translated
    // text, as the page's combo shows it); -1 for any other text.
    static int wave_type_index(QString const& wave_type);

public slots:
    void wave_generate_slot(QString dev_ip_str, QString wave_type, bool is_period, double start_time,
                            double amplitude, double phase, double vertical, double frequency, double time_sum,
                            double start_frequency, double end_frequency, double chenge_frequency,
                            double change_time, double change_cycle);
    void wave_copy_slot(QString dev_ip_str, QString type, float torque_ff, float velocity_ff);
    // A copy followed by the switch of the actuator's output mode, in this
    // order, so that streaming never turns to a play slot that does not yet
    // hold its new wave. The mode stays as it was when the copy fails.
    void wave_play_slot(QString dev_ip_str, QString type, float torque_ff, float velocity_ff, int output_mode);

protected:
    void run() override;

private:
    bool copy_wave(QString const& dev_ip_str, QString const& type, float torque_ff, float velocity_ff,
                   int output_mode);

    DevListManager& dev_list_manager;
    QElapsedTimer& clock;
};
