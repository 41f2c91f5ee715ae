#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QThread>

class DevListManager;

// The waveform thread: fills an actuator's generated-wave buffer and copies
// it into a play buffer on request, away from the GUI thread. For now it
// only runs its event loop and takes the requests.
class WaveThread : public QThread
{
    Q_OBJECT

public:
    WaveThread(DevListManager& dev_list_manager, QElapsedTimer& clock);
    ~WaveThread() override;

public slots:
    void wave_generate_slot(QString dev_ip_str, QString wave_type, bool is_period, double start_time,
                            double amplitude, double phase, double vertical, double frequency, double time_sum,
                            double start_frequency, double end_frequency, double chenge_frequency,
                            double change_time, double change_cycle);
    void wave_copy_slot(QString dev_ip_str, QString type, float torque_ff, float velocity_ff);

protected:
    void run() override;

private:
    DevListManager& dev_list_manager;
    QElapsedTimer& clock;
};
