/*
 * Fills the page's configuration fields from the table of actuator types, in two steps. The first
 * lists the sub-versions of a type, the second copies the values of one sub-version into the
 * fields. Both pick the table by the protocol version of the selected device, or by
 * shown_protocol_version while none is selected.
 */
#include "info/info.h"

#include <QDebug>
#include <QJsonObject>

#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "ui_info.h"

void Info::type_chosen(QString const& text)
{
    ui->sub_version->clear();
    if (text.isEmpty()) {
        ui->sub_version->addItem(QString());
        return;
    }
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    int const generation = entry != nullptr ? entry->protocol_version : shown_protocol_version;
    const QJsonObject types = ActuatorGeneration::actuator_types(generation);
    // An unknown type or a missing "SubVersion" gives an empty object at that step, so the list
    // comes out empty rather than failing.
    const QStringList versions = types.value(text).toObject().value(QStringLiteral("SubVersion")).toObject().keys();
    // A single sub-version leaves nothing to choose and becomes the current entry at once. With
    // two, the list holds three entries, the empty one first, so none is taken without the user's
    // choice.
    if (versions.size() == 1) {
        ui->sub_version->addItem(versions.first());
        return;
    }
    // No sub-version at all: only the empty choice, which writes nothing new.
    ui->sub_version->addItem(QString());
    ui->sub_version->addItems(versions);
}

void Info::sub_version_chosen(QString const& text)
{
    qDebug() << text;
    // This comes before the generation check below, so an empty choice clears the fields for every
    // generation.
    if (text.isEmpty()) {
        for (QComboBox* combo : {ui->set_a_direction, ui->set_m_type, ui->set_m_hardware_type, ui->set_m_direction,
                                 ui->set_a_hardware_type})
            combo->setCurrentText(QString());
        for (QLineEdit* edit : {ui->set_a_reduction_ratio, ui->set_m_max_speed, ui->set_m_max_acc,
                                ui->set_m_max_current, ui->set_a_cfg_abs_flag})
            edit->clear();
        return;
    }
    DevItemManager* entry = dev_list_manager.get_selected_dev_manager();
    int const generation = entry != nullptr ? entry->protocol_version : shown_protocol_version;
    // For these generations the fields keep what they hold.
    if (ActuatorGeneration::has_config_image(generation))
        return;
    // The sub-version is looked up under the type a_type shows now, so that must still be the type
    // whose sub-versions were listed.
    const QJsonObject version = ActuatorGeneration::actuator_types(generation)
                                    .value(ui->a_type->currentText())
                                    .toObject()
                                    .value(QStringLiteral("SubVersion"))
                                    .toObject()
                                    .value(text)
                                    .toObject();
    ui->set_a_direction->setCurrentText(version.value(QStringLiteral("ActuatorDirection")).toString());
    ui->set_m_type->setCurrentText(version.value(QStringLiteral("MotorType")).toString());
    ui->set_m_hardware_type->setCurrentText(version.value(QStringLiteral("MotorHardwareType")).toString());
    ui->set_m_direction->setCurrentText(version.value(QStringLiteral("MotorDirection")).toString());
    ui->set_a_hardware_type->setCurrentText(version.value(QStringLiteral("ActuatorCommHardwareType")).toString());
    // A key the table lacks reads as 0 here, and as an empty text in the combo boxes above.
    ui->set_a_reduction_ratio->setText(number(version.value(QStringLiteral("ActuatorReductionRatio")).toDouble()));
    ui->set_m_max_speed->setText(number(version.value(QStringLiteral("MotorMaxSpeed")).toDouble()));
    ui->set_m_max_acc->setText(number(version.value(QStringLiteral("MotorMaxAcceleration")).toDouble()));
    ui->set_m_max_current->setText(number(version.value(QStringLiteral("MotorMaxCurrent")).toDouble()));
    ui->set_a_cfg_abs_flag->setText(QString::number(version.value(QStringLiteral("ActuatorCfgAbsFlag")).toInt()));
}
