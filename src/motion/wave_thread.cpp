#include "motion/wave_thread.h"

#include <QDebug>

WaveThread::WaveThread(DevListManager& dev_list_manager, QElapsedTimer& clock)
    : dev_list_manager(dev_list_manager)
    , clock(clock)
{
}

WaveThread::~WaveThread() = default;

void WaveThread::run()
{
    qDebug() << "wave ThreadID: " << QThread::currentThreadId();
    exec();
    qDebug() << "run end";
}

void WaveThread::wave_generate_slot(QString dev_ip_str, QString wave_type, bool is_period, double start_time,
                                    double amplitude, double phase, double vertical, double frequency,
                                    double time_sum, double start_frequency, double end_frequency,
                                    double chenge_frequency, double change_time, double change_cycle)
{
    Q_UNUSED(is_period)
    Q_UNUSED(start_time)
    Q_UNUSED(amplitude)
    Q_UNUSED(phase)
    Q_UNUSED(vertical)
    Q_UNUSED(frequency)
    Q_UNUSED(time_sum)
    Q_UNUSED(start_frequency)
    Q_UNUSED(end_frequency)
    Q_UNUSED(chenge_frequency)
    Q_UNUSED(change_time)
    Q_UNUSED(change_cycle)
    qDebug() << "wave generation not available yet:" << dev_ip_str << wave_type;
}

void WaveThread::wave_copy_slot(QString dev_ip_str, QString type, float torque_ff, float velocity_ff)
{
    Q_UNUSED(torque_ff)
    Q_UNUSED(velocity_ff)
    qDebug() << "wave copy not available yet:" << dev_ip_str << type;
}
