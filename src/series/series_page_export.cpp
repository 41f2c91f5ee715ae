#include "series/series_page.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QJsonObject>
#include <QTextStream>

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "settings/app_settings.h"
#include "widgets/file_dialog.h"
#include "widgets/notify_manager.h"

namespace {
QString catalogue_name(QJsonObject const& catalogue, int value)
{
    // Keys in ascending order: the first name whose number matches.
    for (auto it = catalogue.constBegin(); it != catalogue.constEnd(); ++it) {
        if (it.value().toDouble() == double(value))
            return it.key();
    }
    return QStringLiteral("Unknown");
}

QString number(float value)
{
    return QString::number(double(value), 'g', 6);
}

// Values are written as they are; only a text that would break the row (a
// comma, quote or line end in a serial number an actuator reported) is
// quoted, so that it cannot shift the columns of its line or start a new one.
QString csv_field(QString const& value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The reads the export sends every actuator, in order, and the bit each
// answer sets in SeriesPage::export_answers.
struct setup_read_t
{
    char const* name;
    int bit;
};
constexpr int identity_read = 1;
constexpr int flags_read = 2;
constexpr int config_read = 4;
constexpr setup_read_t setup_reads[] = {
    {"get_comm_config", identity_read}, {"get_flag_of_operation", flags_read}, {"get_ctrl_config", config_read}};

// The reads an actuator of this generation answers; the others it leaves
// unanswered however healthy it is, so their silence is no warning.
int expected_answers(int protocol_version)
{
    int bits = 0;
    for (setup_read_t const& read : setup_reads) {
        if (ActuatorGeneration::answers_setup_read(protocol_version, QLatin1String(read.name)))
            bits |= read.bit;
    }
    return bits;
}

} // namespace

// ---- device-data export ----

void SeriesPage::export_request_slot()
{
    QDir().mkpath(QStringLiteral("devices_info"));
    const QString proposed = QStringLiteral("./devices_info/")
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm"))
                             + QStringLiteral(".csv");
    const QString caption = tr("请输入保存文件名(csv)");
    const QString filter = QStringLiteral("csv(*.csv)");
    const QString chosen = save_file_seam ? save_file_seam(this, caption, proposed, filter)
                                          : ask_save_file_name(this, caption, proposed, filter);
    if (chosen.isEmpty())
        return;
    // A CSV file whatever was typed, as the motion page's export is a PDF;
    // the dialog asked about the name as typed, so a file under the name
    // written is replaced only when asked here.
    const QString name = file_name_with_suffix(chosen, QStringLiteral("csv"));
    if (name != chosen && QFileInfo::exists(name)
        && !(replace_file_seam ? replace_file_seam(this, name) : may_replace_file(this, name)))
        return;
    export_file_name = name;
    if (notify_manager != nullptr)
        notify_manager->notify(QString(), tr("开始导出"), {{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}});

    // A second export while one is still asking or waiting starts over, to
    // the new name: the actuators are asked again from the first, and the
    // file is written once, 4 s after the last request.
    export_timer.stop();
    export_pacing.stop();
    for (auto const& c : export_connections)
        disconnect(c);
    export_connections.clear();
    export_answers.clear();
    export_requests.clear();
    for (auto const& entry : dev_list_manager.get_item_manager_vect()) {
        export_answers.insert(entry->ip_str, 0);
        for (setup_read_t const& read : setup_reads)
            export_requests.push_back({entry.get(), QString::fromLatin1(read.name)});
    }
    export_next_request();
}

// The actuators are asked one request at a time, 50 ms apart, as they always
// were; the pause is a timer's, not a sleep of the GUI thread, so that the
// page (its disable and velocity buttons above all) keeps answering while a
// whole robot is asked. The 50 ms count from when the actuator's thread has
// handed the request on to its channel, not from when it was asked to: a
// thread that a busy machine holds up would otherwise gather the requests
// asked of it meanwhile and send them together, and after another
// actuator's.
void SeriesPage::export_next_request()
{
    while (!export_requests.isEmpty()) {
        export_request_t const request = export_requests.takeFirst();
        DevItemManager* const entry = request.entry;
        if (entry == nullptr)
            continue; // the list was cleared meanwhile: nothing to ask, no pause
        // Only replies that come after these requests count as read: an
        // actuator that stays silent must not be exported with stale or
        // initial values.
        if (request.name == QLatin1String("get_comm_config") && entry->thread != nullptr) {
            export_connections << connect(entry->thread, &ActuatorThread::update_info_signal, this,
                                          [this](QString const& str, QString const&, QString const& ip) {
                                              for (setup_read_t const& read : setup_reads) {
                                                  if (str == QLatin1String(read.name) && export_answers.contains(ip))
                                                      export_answers[ip] |= read.bit;
                                              }
                                          });
        }
        emit entry->tx_signal(request.name);
        quint64 const sent = ++export_sent;
        if (entry->thread == nullptr || !entry->thread->isRunning()) {
            export_pacing.start(50); // no thread of its own to wait for
            return;
        }
        export_pacing.start(export_hand_on_wait_ms);
        // A mark queued behind the request in the actuator's thread runs
        // once the request has been handed on; it comes back to the GUI
        // thread by way of the application object, which outlives every
        // page, and is read there only while this page is alive.
        std::weak_ptr<int> const alive = export_alive;
        SeriesPage* const page = this;
        QObject* const gui = QCoreApplication::instance();
        QMetaObject::invokeMethod(
            entry->thread,
            [alive, page, sent, gui] {
                QMetaObject::invokeMethod(
                    gui,
                    [alive, page, sent] {
                        if (alive.lock() && page->export_sent == sent && page->export_pacing.isActive())
                            page->export_pacing.start(50);
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        return;
    }
    export_timer.setInterval(4000);
    export_timer.start();
}

void SeriesPage::export_write_slot()
{
    export_timer.stop();
    for (auto const& c : export_connections)
        disconnect(c);
    export_connections.clear();

    // The lines are made first and written as a whole: a file the user
    // chose to replace stays as it was unless every byte of the new one
    // reached the disk.
    QByteArray bytes;
    QTextStream out(&bytes, QIODevice::WriteOnly | QIODevice::Text);
    const QStringList header{tr("IP"),
                             tr("执行器SN"),
                             tr("减速机SN"),
                             tr("PCBA SN"),
                             tr("通讯版本"),
                             tr("驱动版本"),
                             tr("执行器配置"),
                             tr("执行器子版本"),
                             tr("执行器方向"),
                             tr("相序"),
                             tr("减速比"),
                             tr("电机型号"),
                             tr("驱动板型号"),
                             tr("通讯板型号"),
                             tr("电流限幅"),
                             tr("电机最大速度"),
                             tr("电机最大加速度"),
                             tr("配置参数(0:关闭，1开启）"),
                             tr("pid参数(0:关闭，1开启）"),
                             tr("双编功能(0:关闭，1开启）")};
    out << header.join(QLatin1Char(',')) << "\n";
    QStringList silent;
    for (auto const& entry : dev_list_manager.get_item_manager_vect()) {
        QVector<QString> row(20);
        row[0] = entry->ip_str;
        ActuatorThread* t = entry->thread;
        int const answered = export_answers.value(entry->ip_str, 0);
        if (t != nullptr) {
            auto& d = t->info_data;
            row[4] = d.firmware_version.get();
            row[5] = d.driver_version.get();
            if (answered & identity_read) {
                row[1] = d.sn.get();
                row[2] = d.gearbox_sn.get();
                row[3] = d.PCBA_sn.get();
            }
            if (answered & config_read) {
                row[6] = d.actuator_type.get();
                row[7] = d.sub_version.get();
                row[8] = catalogue_name(ActuatorProtocol::actuator_direction_json, d.actuator_direction.get());
                row[9] = catalogue_name(ActuatorProtocol::motor_direction_json, d.motor_direction.get());
                row[10] = number(d.actuator_reduction_ratio.get());
                row[11] = catalogue_name(ActuatorProtocol::motor_type_json, d.motor_type.get());
                row[12] = catalogue_name(ActuatorProtocol::motor_hardware_type_json, d.motor_hardware_type.get());
                row[13] = catalogue_name(ActuatorProtocol::actuator_comm_hardware_type_json,
                                         d.actuator_comm_hardware_type.get());
                row[14] = number(d.motor_max_current.get());
                row[15] = number(d.motor_max_speed.get());
                row[16] = number(d.motor_max_acceleration.get());
            }
            if (answered & flags_read) {
                row[17] = QString::number(d.flag_do_use_store_motor_param.get());
                row[18] = QString::number(d.flag_do_use_store_pid_param.get());
                row[19] = QString::number(d.flag_actuator_double_encoder_enable.get());
            }
        } else {
            row[4] = entry->firmware_version;
            row[5] = entry->driver_version;
        }
        // Judged by what its own generation answers: a third-generation
        // actuator has no operation flags nor named configuration to read.
        int const expected = expected_answers(entry->protocol_version);
        if ((answered & expected) != expected)
            silent << entry->ip_str;
        for (QString& cell : row)
            cell = csv_field(cell);
        out << QStringList(row.toList()).join(QLatin1Char(',')) << "\n";
    }
    out.flush();
    if (!AppSettings::write_file(export_file_name, bytes)) {
        qDebug() << "export: cannot write" << export_file_name;
        if (notify_manager != nullptr)
            notify_manager->notify(tr("警告"), tr("导出失败"), {});
        return;
    }
    if (notify_manager != nullptr) {
        notify_manager->notify(QString(), tr("导出完成"), {{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}});
        if (!silent.isEmpty())
            notify_manager->notify(
                tr("警告"), tr("以下执行器未全部应答，其未读到的数据留空：%1").arg(silent.join(QStringLiteral(" "))),
                {});
    }
}
