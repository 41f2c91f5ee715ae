#include "series/series_page.h"

#include <QCheckBox>
#include <QHostAddress>
#include <QPushButton>
#include <QThread>

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "widgets/notify_manager.h"

// ---- firmware upgrade ----

void SeriesPage::connect_tx_signal(QPushButton* button, QString& method)
{
    connect(button, &QPushButton::clicked, this, [this, &method] { upgrade_button_slot(method); });
}

void SeriesPage::upgrade_button_slot(QString const& method)
{
    int kind = -1;
    QString custom_comm, custom_drv;
    if (method == QLatin1String("ota_custom") || method == QLatin1String("ota_driver_custom")) {
        kind = UpgradeConfirmation::OtaCustom;
        targets(custom_comm, custom_drv);
    } else if (method == QLatin1String("ota") || method == QLatin1String("ota_driver")) {
        kind = UpgradeConfirmation::OtaFactory;
    } else if (method == QLatin1String("ota_test") || method == QLatin1String("ota_driver_test")) {
        kind = UpgradeConfirmation::OtaTest;
    } else if (method == QLatin1String("ota_devel") || method == QLatin1String("ota_driver_devel")) {
        kind = UpgradeConfirmation::OtaDevel;
    } else if (method == QLatin1String("ota_cloud") || method == QLatin1String("ota_driver_cloud")) {
        kind = UpgradeConfirmation::OtaCloud;
    }
    // Firmware belongs to one generation. A custom third-generation version
    // is one image, upgraded as the information page does for such an
    // actuator (a single firmware); everything else is older-generation
    // firmware. Actuators of the other generation are left out.
    if (kind == UpgradeConfirmation::OtaCustom) {
        bool const driver_row = method == QLatin1String("ota_driver_custom");
        const QString row = driver_row ? custom_drv : custom_comm;
        const QString other = driver_row ? custom_comm : custom_drv;
        if (ActuatorGeneration::third_generation_firmware(row)
            || ActuatorGeneration::third_generation_firmware(other)) {
            kind = UpgradeConfirmation::OtaSingleCustom;
            const QString version = ActuatorGeneration::third_generation_firmware(row) ? row : other;
            custom_comm = version;
            custom_drv = version;
        }
    }

    QVector<QCheckBox*> const boxes = ticked_boxes();
    for (QCheckBox* box : boxes) {
        if (DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text())))
            emit entry->tx_signal(QStringLiteral("get_comm"));
    }
    // Lets the replies reach the actuator threads before the versions are read.
    QThread::msleep(100);
    QVector<QString> comm_versions, drv_versions;
    QStringList other_generation;
    upgrade_ips.clear();
    for (QCheckBox* box : boxes) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text()));
        if (entry == nullptr) {
            warn_missing(box->text());
            continue;
        }
        if (entry->thread == nullptr)
            continue; // still being searched: no versions to check, so no upgrade
        // The custom versions are one generation's now: the third's alike,
        // or neither of them the third's.
        if (kind >= 0 && !ActuatorGeneration::takes_firmware(entry->protocol_version, kind, custom_comm)) {
            other_generation << box->text();
            continue;
        }
        comm_versions << entry->thread->info_data.firmware_version.get();
        drv_versions << entry->thread->info_data.driver_version.get();
        upgrade_ips << box->text();
    }
    if (kind < 0)
        return;
    if (upgrade_ips.isEmpty()) {
        // A window with no actuator behind it would upgrade nothing on its
        // confirmation, and say nothing: none opens, and the warning says
        // why.
        if (notify_manager == nullptr)
            return;
        if (other_generation.isEmpty())
            notify_manager->notify(tr("警告"), tr("没有可升级的执行器"), {});
        else
            notify_manager->notify(
                tr("警告"),
                tr("没有可升级的执行器，所勾选的均与固件代别不符：%1").arg(other_generation.join(QStringLiteral(", "))),
                {});
        return;
    }
    warn_other_generation(other_generation);
    if (!start_upgrade_seam)
        return;
    start_upgrade_seam(comm_versions, drv_versions, kind, custom_comm, custom_drv);
}

void SeriesPage::comm_upgrade_slot(int ota_type, QString const& version)
{
    upgrade(false, ota_type, version);
}

void SeriesPage::drv_upgrade_slot(int ota_type, QString const& version)
{
    upgrade(true, ota_type, version);
}

void SeriesPage::warn_other_generation(QStringList const& ips)
{
    if (!ips.isEmpty() && notify_manager != nullptr)
        notify_manager->notify(tr("警告"),
                               tr("以下执行器与固件代别不符，未升级：%1").arg(ips.join(QStringLiteral(", "))), {});
}

void SeriesPage::upgrade(bool driver, int ota_type, QString const& version)
{
    QStringList other_generation;
    for (QString const& ip : upgrade_ips) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(ip));
        if (entry == nullptr) {
            warn_missing(ip);
            continue;
        }
        if (!UpgradeConfirmation::send_upgrade(*entry, driver, UpgradeConfirmation::OtaType(ota_type), version))
            other_generation << ip;
    }
    warn_other_generation(other_generation);
}
