#include "series/series_page.h"

#include <QCheckBox>
#include <QHostAddress>
#include <QLineEdit>

#include <cmath>

#include "common/typed_number.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "series/robot_check.h"
#include "widgets/notify_manager.h"
#include "ui_series_page.h"

namespace {
// The velocity box's text: 0 for an empty box or a text that is no number
// at all; a number only when a float holds it. A number too large to read
// at all (1e400) reads as infinite, not as no number, and is refused too.
bool stop_or_typed_float(QString const& text, double& out)
{
    bool number = false;
    double const value = text.toDouble(&number);
    if (!number && std::isfinite(value)) {
        out = 0.0;
        return true;
    }
    return typed_float(text, out);
}

} // namespace

// ---- batch commands ----

void SeriesPage::enable_slot(bool enable)
{
    for (QCheckBox* box : ticked_boxes()) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text()));
        if (entry == nullptr)
            continue;
        // The owner ends any stream of the motion page with the word.
        if (enable)
            entry->motion.enable();
        else
            entry->motion.disable();
    }
}

void SeriesPage::open_robot_check()
{
    // The wizard is application-modal and drives only the joint it checks:
    // while it is open no page's Stop can be clicked. A joint left turning
    // or streaming behind it would turn on out of the operator's reach, so
    // each is stopped first, as the motion page's Stop does, and the
    // operator is told which.
    QStringList stopped;
    for (auto const& entry : dev_list_manager.get_item_manager_vect()) {
        if (entry->motion.told_to_move() && entry->motion.stop())
            stopped << entry->ip_str;
    }
    if (!stopped.isEmpty() && notify_manager != nullptr)
        notify_manager->notify(tr("警告"), tr("自检前已停止执行器%1的运动").arg(stopped.join(QStringLiteral(", "))),
                               {});
    robot_check_window->notify_manager = notify_manager;
    robot_check_window->show();
}

void SeriesPage::set_velocity_slot()
{
    // An empty box, or a text that is no number, sends 0: clearing the box
    // and pressing the button is how the joints are stopped. A number a
    // float cannot hold (infinite, NaN, beyond its range) would reach every
    // ticked actuator as infinity or NaN, and is refused.
    double velocity = 0.0;
    if (!stop_or_typed_float(ui->set_velocity_lineedit->text(), velocity)) {
        if (notify_manager != nullptr)
            notify_manager->notify(tr("警告"), tr("请输入有效的数字"), {});
        ui->set_velocity_lineedit->setFocus();
        return;
    }
    for (QCheckBox* box : ticked_boxes()) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text()));
        if (entry == nullptr) {
            warn_missing(box->text());
            continue;
        }
        // Velocity mode (2), then the velocity in it.
        for (ActuatorGeneration::request_t const& request :
             {ActuatorGeneration::mode_request(entry->protocol_version, 2),
              ActuatorGeneration::set_point_request(entry->protocol_version, 2, static_cast<float>(velocity), 0.0f,
                                                    0.0f)})
            entry->motion.set_point(request.name, request.data);
    }
}
