/*
 * Takes an upgrade from the button to the request sent to the actuator. The button handlers note
 * the selected device's address in upgrade_target_ip and open the dialog with its present versions
 * and the wanted ones. upgrade_confirmed then finds the device again by that address, so a
 * selection changed in between does not redirect the upgrade.
 */
#include "info/info.h"

#include <QMessageBox>

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "ui_info.h"

namespace {

// The versions an upgrade starts from: the thread's latest, or what the
// discovery answer said while the entry has no thread yet.
QString driver_version(DevItemManager* entry)
{
    return entry->thread != nullptr ? entry->thread->info_data.driver_version.get() : entry->driver_version;
}

QString firmware_version(DevItemManager* entry)
{
    return entry->thread != nullptr ? entry->thread->info_data.firmware_version.get() : entry->firmware_version;
}

} // namespace

void Info::upgrade_button(UpgradeConfirmation::OtaType kind)
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    upgrade_target_ip = entry->ip_str;
    QString const drv = driver_version(entry);
    QString const comm = firmware_version(entry);
    upgrade_dialog.start(comm, drv, kind, QString(), QString());
}

void Info::custom_upgrade_button(bool driver_row)
{
    DevItemManager* entry = selected_or_warn();
    if (entry == nullptr)
        return;
    upgrade_target_ip = entry->ip_str;
    QString const drv = driver_version(entry);
    QString const comm = firmware_version(entry);
    // The button pressed decides for both versions: with driver_row set and drv_combobox_choose
    // checked, the firmware version also comes from its list, whatever comm_combobox_choose says.
    if (ActuatorGeneration::custom_upgrade_names_both(entry->protocol_version)) {
        bool const lists = driver_row ? ui->drv_combobox_choose->isChecked() : ui->comm_combobox_choose->isChecked();
        const QString custom_comm = lists ? ui->comm_combobox_edit->currentText() : ui->comm_custom_edit->text();
        const QString custom_drv = lists ? ui->drv_combobox_edit->currentText() : ui->drv_custom_edit->text();
        upgrade_dialog.start(comm, drv, UpgradeConfirmation::OtaCustom, custom_comm, custom_drv);
        return;
    }
    QString version;
    if (driver_row)
        version = ui->drv_combobox_choose->isChecked() ? ui->drv_combobox_edit->currentText()
                                                       : ui->drv_custom_edit->text();
    else
        version = ui->comm_combobox_choose->isChecked() ? ui->comm_combobox_edit->currentText()
                                                        : ui->comm_custom_edit->text();
    // One version is wanted here, so the same text fills both places, and only the pressed row's
    // widgets are read.
    upgrade_dialog.start(comm, drv, UpgradeConfirmation::OtaSingleCustom, version, version);
}

void Info::upgrade_confirmed(bool driver, UpgradeConfirmation::OtaType kind, QString const& version)
{
    // The entry is looked up afresh instead of being kept as a pointer since the button was
    // pressed; without a noted address, or when the lookup finds nothing, the upgrade ends with a
    // warning.
    DevItemManager* entry = upgrade_target_ip.isEmpty()
                                ? nullptr
                                : dev_list_manager.get_dev_manager(QHostAddress(upgrade_target_ip));
    if (entry == nullptr) {
        warn(tr("当前未选择设备"));
        return;
    }
    // Only a custom kind has its version text checked; a release channel passes whatever version
    // it was given.
    bool const custom = !ActuatorGeneration::release_channel(kind);
    // A custom version names the image the actuator fetches; an empty or
    // malformed one must not even disable it.
    if (custom && !ActuatorGeneration::is_dotted_version(version)) {
        warn(tr("版本号格式错误，未升级"));
        return;
    }
    // The callback holds its own copy of the address, so it does not need the entry to note the
    // request in awaited.
    QString const ip = entry->ip_str;
    // A false result means the upgrade was not sent, and the user is told which device it
    // concerns.
    if (!UpgradeConfirmation::send_upgrade(*entry, driver, kind, version,
                                           [this, ip](QString const& request) { awaited.asked(ip, request); }))
        warn(tr("固件与执行器代别不符，未升级：%1").arg(entry->ip_str));
}
