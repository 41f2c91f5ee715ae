#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QVariant>

#include "shell/mywidget.h"

class DevListManager;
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

    NotifyManager* notify_manager = nullptr;          // not owned
    QMap<QString, QVariant>* notify_data = nullptr;  // not owned

public slots:
    void update_info_slot(QString const& str, QString const& state, QString const& ip_str);
    void redraw_ui_slots();
};
