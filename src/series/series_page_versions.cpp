/*
 * Checks the versions of the page's actuators and handles the version choice they are checked
 * against. A check runs in two steps: a request goes to the actuators and their answers are
 * collected, then a timer tick colours the address boxes by what came back. Both steps share
 * verify_answers and verify_connections, which each request starts afresh. The wanted versions
 * come from the lists or the edits, whichever the list switch shows.
 */
#include "series/series_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QSet>

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "settings/app_settings.h"
#include "ui_series_page.h"

// ---- version check ----

void SeriesPage::verify_request_slot()
{
    // Only versions that come back after this request are judged: an
    // actuator that stopped answering still holds what it said earlier.
    for (auto const& c : verify_connections)
        disconnect(c);
    verify_connections.clear();
    verify_answers.clear();
    QSet<DevItemManager*> asked;
    for (QCheckBox* box : all_address_boxes()) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text()));
        // Several boxes can lead to one entry; asking it once keeps a second connection and a
        // second request from being made.
        if (entry == nullptr || asked.contains(entry))
            continue;
        asked.insert(entry);
        if (entry->thread != nullptr)
            verify_connections << connect(entry->thread, &ActuatorThread::update_info_signal, this,
                                          [this](QString const& str, QString const&, QString const& ip) {
                                              if (str == QLatin1String("get_comm"))
                                                  verify_answers.insert(ip);
                                          });
        emit entry->tx_signal(QStringLiteral("get_comm"));
    }
    // Starting a timer that is already running restarts it, so a second click gives the new
    // answers the full 1000 ms.
    verify_timer.setInterval(1000);
    verify_timer.start();
}

void SeriesPage::verify_evaluate_slot()
{
    QString comm, drv;
    targets(comm, drv);
    for (QCheckBox* box : all_address_boxes()) {
        DevItemManager* entry = dev_list_manager.get_dev_manager(QHostAddress(box->text()));
        // Yellow means no fresh answer. The address the signal carried is looked up as ip_str, so
        // the two must be spelled alike.
        if (entry == nullptr || entry->thread == nullptr || !verify_answers.contains(entry->ip_str)) {
            box->setStyleSheet(QStringLiteral("color:rgb(255,255,0)"));
            continue;
        }
        const QString have_drv = entry->thread->info_data.driver_version.get();
        const QString have_comm = entry->thread->info_data.firmware_version.get();
        // An empty target is not compared: with only comm set, any driver version passes, and with
        // both empty every box that answered turns green.
        bool const wrong = (!drv.isEmpty() && have_drv != drv) || (!comm.isEmpty() && have_comm != comm);
        box->setStyleSheet(wrong ? QStringLiteral("color:rgb(255,0,0)") : QStringLiteral("color:rgb(0,255,0)"));
    }
    verify_timer.stop();
    for (auto const& c : verify_connections)
        disconnect(c);
    verify_connections.clear();
}

// ---- version choice ----

void SeriesPage::targets(QString& comm, QString& drv) const
{
    // One switch decides for both rows, because choice_slot keeps the two in step.
    if (ui->comm_combobox_choose->isChecked()) {
        comm = ui->comm_combobox_edit->currentText();
        drv = ui->drv_combobox_edit->currentText();
    } else {
        comm = ui->comm_custom_edit->text();
        drv = ui->drv_custom_edit->text();
    }
}

void SeriesPage::init_combobox_edit()
{
    // Entry 0 is blank and stands for no target. Both lists gain one entry per object, so an index
    // names a matching pair, which the linked index handlers rely on.
    ui->comm_combobox_edit->addItem(QString());
    ui->drv_combobox_edit->addItem(QString());
    for (QJsonValue const& v : AppSettings::orx_version_json) {
        const QJsonObject o = v.toObject();
        ui->comm_combobox_edit->addItem(o.value(QStringLiteral("comm_version")).toString());
        ui->drv_combobox_edit->addItem(o.value(QStringLiteral("drv_version")).toString());
    }
}

void SeriesPage::choice_slot(bool checked)
{
    // setChecked does not emit clicked, the signal that leads here, so setting both switches
    // cannot call this again.
    ui->comm_combobox_choose->setChecked(checked);
    ui->drv_combobox_choose->setChecked(checked);
    ui->comm_custom_edit->setVisible(!checked);
    ui->drv_custom_edit->setVisible(!checked);
    ui->comm_combobox_edit->setVisible(checked);
    ui->drv_combobox_edit->setVisible(checked);
}
