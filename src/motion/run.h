#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QVariant>

#include "shell/mywidget.h"

class DevListManager;
class NotifyManager;

// The motion-control page. For now it only receives the actuator threads'
// motion events and carries what the main window hands it.
class Run : public MyWidget
{
    Q_OBJECT

public:
    explicit Run(QWidget* parent = nullptr);
    Run(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent);
    ~Run() override;

    NotifyManager* notify_manager = nullptr;          // not owned
    QMap<QString, QVariant>* notify_data = nullptr;  // not owned
    QDateTime clock_start_time;                      // wall-clock time of the shared clock's start

signals:
    void wave_generate_signal(QString dev_ip_str, QString wave_type, bool is_period, double start_time,
                              double amplitude, double phase, double vertical, double frequency, double time_sum,
                              double start_frequency, double end_frequency, double chenge_frequency,
                              double change_time, double change_cycle, double torque_ff, double velocity_ff);
    void wave_copy_signal(QString dev_ip_str, QString type, double torque_ff, double velocity_ff);

public slots:
    void update_run_slot(QString const& str, QString const& state, QString const& ip_str);
    void redraw_ui_slots();
};
