// The self-check wizard over a stand's actuator (joint_stand.h): a model
// whose left arm is that one actuator, with usable temporary gains. The
// motion tests that watch the check's motion against the simulator share
// it.
#pragma once

#include "joint_stand.h"
#include "series/robot_check.h"
#include "ui_robot_check.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

// The words the check's motion sends, as they leave the joint's owner.
inline bool enable_word(QString const& name, ActuatorProtocol::ActuatorTxData const& data)
{
    return (name == QLatin1String("set_control_word") && data.control_word == 15)
           || (name == QLatin1String("rmaio_set_ctrl_word") && data.rmaio_ctrl_word == 0xF002);
}

inline bool position_set_point(QString const& name)
{
    return name == QLatin1String("set_position_control") || name == QLatin1String("rmaio_set_pffvffc");
}

// The wizard, shown, and led to the preparation of its assembly-direction
// check.
struct Check
{
    explicit Check(Stand& s)
        : wizard(s.rig->registry, s.clock, nullptr)
    {
        wizard.notify_manager = &s.notify;
        model_read = RobotCheck::robot_type_file_init(QStringLiteral(R"({"robot_type": {"WQ2-N5": {
            "%1": {"name": "LeftHand_shoulder", "ActuatorType": "ORX-60", "Actuatoredition": "A",
                   "pid": {"control_position_kp": 9, "control_velocity_kp": 0.5, "control_velocity_ki": 0.0125}},
            "pid": {}}}})")
                                                          .arg(s.ip)
                                                          .toUtf8());
        wizard.show();
    }
    ~Check() { wizard.close(); }

    // Model, presence, versions, configuration, then the left arm: the
    // preparation runs until the check asks to continue.
    bool prepared(QString const& ip)
    {
        if (!model_read)
            return false;
        wizard.ui->toolButton_WQ2N5->click();
        wizard.ui->push_next->click();
        wizard.ui->push_next->click();
        wizard.ui->push_next->click();
        wizard.ui->check_head->group()->button(2)->click();
        QString const ready = QStringLiteral("ip为%1的执行器的装配准确性检查的准备工作已完成").arg(ip);
        bool const came = QTest::qWaitFor([&] { return text().contains(ready); }, 20000);
        if (!came)
            qWarning() << "the preparation shows" << text();
        return came;
    }
    QString text() const { return wizard.ui->textBrowser_assembly_results->toPlainText(); }

    RobotCheck wizard;
    bool model_read = false;
};
