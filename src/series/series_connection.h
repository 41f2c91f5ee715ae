#pragma once

#include <QElapsedTimer>

#include "shell/mywidget.h"

class DevListManager;
class NotifyManager;

// The series page (batch operations over a whole robot and its self-check).
// For now it only carries what the main window hands it.
class SeriesConnection : public MyWidget
{
    Q_OBJECT

public:
    SeriesConnection(DevListManager& dev_list_manager, QElapsedTimer& clock, QWidget* parent);
    ~SeriesConnection() override;

    NotifyManager* notify_manager = nullptr;  // not owned

public slots:
    void redraw_ui_slots();

private:
    DevListManager& dev_list_manager;
    QElapsedTimer& clock;
};
