#pragma once

#include <QString>

#include "shell/mywidget.h"

// The device-information page. For now it only receives the actuator
// threads' information events.
class Info : public MyWidget
{
    Q_OBJECT

public:
    explicit Info(QWidget* parent = nullptr);
    ~Info() override;

public slots:
    void update_info_slot(QString const& str, QString const& state, QString const& ip_str);
};
