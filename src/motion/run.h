#pragma once

#include <QString>

#include "shell/mywidget.h"

// The motion-control page. For now it only receives the actuator threads'
// motion events.
class Run : public MyWidget
{
    Q_OBJECT

public:
    explicit Run(QWidget* parent = nullptr);
    ~Run() override;

public slots:
    void update_run_slot(QString const& str, QString const& state, QString const& ip_str);
};
