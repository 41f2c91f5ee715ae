#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QVariant>

#include "shell/mywidget.h"

class ActuatorThread;
class DevListManager;
class QMessageBox;
class NotifyManager;

// The device-information page. For now it only receives the actuator
// threads' information events and carries what the main window hands it.
class Info : public MyWidget
{
    Q_OBJECT

public:
    explicit Info(QWidget* parent = nullptr);
    Info(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent);
    ~Info() override;

    // Ends the event loop with the restart code; start-up then starts a
    // fresh copy of the tool.
    static void restart();

    // An actuator being upgraded while the fast channel runs must not get
    // set-points from it: holds that actuator back for a year (in practice
    // until the devices are cleared) and shows the one warning box that the
    // information and series pages share. Callers pass a thread and call it
    // only while the fast channel is in use.
    static void ota_with_fast_port(ActuatorThread* thread);
    // The shared box, null before the first call (for tests).
    static QMessageBox* fast_port_warning();
    // Hold-back of an upgrade on the fast channel: 365 days in milliseconds.
    static constexpr long long ota_hold_back_ms = 31536000000LL;

    NotifyManager* notify_manager = nullptr;          // not owned
    QMap<QString, QVariant>* notify_data = nullptr;  // not owned

public slots:
    void update_info_slot(QString const& str, QString const& state, QString const& ip_str);
    void redraw_ui_slots();
};
