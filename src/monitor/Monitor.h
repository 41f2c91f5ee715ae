#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QVariant>

#include "shell/mywidget.h"

class DevListManager;
class MyTableWidget;
class NotifyManager;

// The multi-device monitor page. For now: its quantity table, whose rows
// each choose a device, and the refresh of those choices after a search.
class Monitor : public MyWidget
{
    Q_OBJECT

public:
    Monitor(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent);
    ~Monitor() override;

    // Column of a row's device choice (a QComboBox cell widget).
    static constexpr int device_column = 0;

    NotifyManager* notify_manager = nullptr;          // not owned
    QMap<QString, QVariant>* notify_data = nullptr;  // not owned
    QDateTime clock_start_time;                      // wall-clock time of the shared clock's start

    MyTableWidget* table = nullptr;  // child of the page

public slots:
    void updataip_slot();
    void redraw_ui_slots();

private:
    DevListManager& dev_list_manager;
    QElapsedTimer& clock;
};
