// What every test of the information page stands on: the page over a
// registry of loopback entries whose actuator threads exist but do not run
// (every request the page sends is recorded instead), the catalogues it
// reads, its toasts, and the program's one clock.
#pragma once

#include "test_helpers.h"
#include "settings/app_settings.h"
#include "info/detailed_config.h"
#include "info/info.h"
#include "info/log_view.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_log.h"
#include "http_stand_in.h"
#include "gzip_answer.h"
#include "link_sim.h"
#include "protocol/actuator_protocol.h"
#include "protocol/settings_flags.h"
#include "selection_rows.h"
#include "widgets/caption_elider.h"
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "ui_detailed_config.h"
#include "ui_info.h"
#include "ui_upgrade_confirmation.h"
#include "control_timer.h"
#include "test_shares.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTranslator>
#include <QTreeWidgetItem>
#include <QReadLocker>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include <httplib.h>
#include <unistd.h>
#include <memory>

inline void load_catalogues()
{
    QVERIFY(
        ActuatorProtocol::datafile_init(read_file(QStringLiteral(ORX_TEST_DATA_DIR "/catalog_orx_ctrl_param.json"))));
    QVERIFY(ActuatorProtocol::error_code_init(
        read_file(QStringLiteral(ORX_TEST_DATA_DIR "/catalog_error_code_parsing.json"))));
}

// One request as it left the page: name, record and time on the test clock.
struct Sent
{
    QString name;
    bool with_data = false;
    ActuatorProtocol::ActuatorTxData data;
    qint64 ms = 0;
    QString ip;
};

// Configuration images the HTTP thread dropped, told by its debug line,
// counted from whichever thread writes it.
inline std::atomic<int> dropped_images{0};
inline QtMessageHandler earlier_handler = nullptr;

inline void count_dropped_images(QtMsgType type, QMessageLogContext const& context, QString const& text)
{
    if (text.startsWith(QLatin1String("param_list dropped")))
        ++dropped_images;
    if (earlier_handler != nullptr)
        earlier_handler(type, context, text);
}

// One clock for every bench of the run, started with the test program. The
// comm channel takes a search only once its clock is past its hold-off,
// which this clock is after the first bench.
inline QElapsedTimer const& program_clock()
{
    static QElapsedTimer const clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock;
}

// The page over a registry of loopback entries whose actuator threads exist
// but do not run: every request the page sends is recorded instead.
struct Page
{
    // Tests that do not time the fetch sequence run it at a fast pace.
    explicit Page(bool real_timing = false, QVector<int> const& generations = {2, 3, 1})
    {
        clock.start();
        rows.init(&list);
        registry.clock = &clock;
        for (int i = 0; i < generations.size(); ++i) {
            const QString ip = QStringLiteral("127.0.9.%1").arg(10 + i);
            registry.add_dev_item(QHostAddress(ip), QStringLiteral("orx"), QStringLiteral("0.2.0.%1").arg(i),
                                  QStringLiteral("0.3.0.%1").arg(i), QStringLiteral("00:00:00:00:00:%1").arg(i),
                                  generations.at(i));
        }
        rows.show_dev_item(list);
        for (auto const& entry : registry.get_item_manager_vect()) {
            entry->thread = new ActuatorThread(entry->address, entry->ip_str, entry->firmware_version,
                                               entry->driver_version, clock, entry->protocol_version);
            DevItemManager* e = entry.get();
            QObject::connect(e, &DevItemManager::tx_signal, &list, [this, e](QString const& name) {
                sent << Sent{name, false, {}, timer.elapsed(), e->ip_str};
            });
            QObject::connect(e, &DevItemManager::tx_data_signal, &list,
                             [this, e](QString const& name, ActuatorProtocol::ActuatorTxData const& data) {
                                 sent << Sent{name, true, data, timer.elapsed(), e->ip_str};
                             });
        }
        notify.setMaxCount(100);
        notify.setShowQueueCount(false);
        notify_data.insert(QStringLiteral("icon"), QStringLiteral(":img/ok.svg"));
        page = std::make_unique<Info>(registry, clock, nullptr);
        page->notify_manager = &notify;
        page->notify_data = &notify_data;
        page->resize(1200, 780);
        if (!real_timing)
            page->fetch_timer.setInterval(5);
        timer.start();
    }

    ~Page()
    {
        page.reset();
        for (NotifyWindow* wnd : notify.shownToasts())
            delete wnd;
    }

    DevItemManager* entry(int i) const { return registry.get_item_manager_vect().at(size_t(i)).get(); }

    void select(int i)
    {
        list.setCurrentItem(rows.list_item(entry(i)));
        emit list.itemClicked(rows.list_item(entry(i)));
    }

    void deselect() { list.setCurrentItem(nullptr); }

    Ui_Info& ui() { return *page->ui; }

    QStringList names(bool skip_poll = true) const
    {
        QStringList out;
        for (Sent const& s : sent) {
            if (skip_poll && (s.name == QLatin1String("get_comm") || s.name == QLatin1String("udp_log")))
                continue;
            out << s.name;
        }
        return out;
    }

    // Lets a running fetch sequence end, so the next one starts at step 0.
    // Looked at every few milliseconds: the fast sequence ends within a few
    // tens of them, and most tests wait for it.
    void finish_fetch()
    {
        QVERIFY2(QTest::qWaitFor([this] { return !page->fetch_timer.isActive(); }, 3000),
                 "the fetch sequence did not end");
    }

    QElapsedTimer clock;
    QElapsedTimer timer;
    QListWidget list;
    DevListManager registry;
    SelectionRows rows{registry};
    NotifyManager notify;
    QVariantMap notify_data;
    std::unique_ptr<Info> page;
    QList<Sent> sent;
};

// Known contents of a selected actuator's record.
inline void fill_record(ActuatorThread& thread)
{
    auto& info = thread.info_data;
    info.firmware_version.set(QStringLiteral("0.3.1.9"));
    info.driver_version.set(QStringLiteral("0.2.5.1"));
    info.mac_address.set(QStringLiteral("AA:BB:CC:DD:EE:01"));
    info.uid.set(QStringLiteral("UID-0001"));
    info.sn.set(QStringLiteral("ORX0000000000042"));
    info.gearbox_sn.set(QStringLiteral("GB00000042"));
    info.PCBA_sn.set(QStringLiteral("PCBA00000042"));
    info.flag_do_use_store_motor_param.set(1);
    info.flag_do_use_store_pid_param.set(0);
    info.flag_actuator_double_encoder_enable.set(7);
    info.pid_param.set({12.5f, 0.25f, 0.0123456789f, 30.0f, 1.5f});
    ActuatorInfoData::network_t network;
    network.DHCP_enable = true;
    network.static_IP = QStringLiteral("192.168.137.7");
    network.subnet_mask = QStringLiteral("255.255.255.0");
    network.gateway = QStringLiteral("192.168.137.1");
    network.dns_1 = QStringLiteral("192.168.137.2");
    network.dns_2 = QStringLiteral("8.8.4.4");
    info.comm_config.set(network);
    info.actuator_type.set(QStringLiteral("ORX-60"));
    info.sub_version.set(QStringLiteral("V1"));
    info.actuator_direction.set(-1);
    info.actuator_reduction_ratio.set(9.98f);
    info.motor_type.set(1);
    info.motor_hardware_type.set(-1);
    info.motor_direction.set(5);
    info.motor_max_speed.set(3000.0f);
    info.motor_max_acceleration.set(50000.0f);
    info.motor_max_current.set(10.5f);
    info.actuator_comm_hardware_type.set(2);
    info.actuator_double_encoder_enable.set(1);
    auto& control = thread.control_data;
    control.add_timedata_rt(105.0117f, 1, control.armature_temperature);
    control.add_timedata_rt(38.25f, 1, control.mos_temperature);
    control.add_timedata_rt(24.125f, 1, control.vbus);
}

// One field of an outgoing record, by its name, as text.
inline QString tx_field(ActuatorProtocol::ActuatorTxData const& d, QString const& name)
{
    QMap<QString, std::function<QString()>> const fields = {
        {"flag_do_use_store_motor_param", [&] { return QString::number(d.flag_do_use_store_motor_param); }},
        {"flag_do_use_store_pid_param", [&] { return QString::number(d.flag_do_use_store_pid_param); }},
        {"flag_actuator_double_encoder_enable", [&] { return QString::number(d.flag_actuator_double_encoder_enable); }},
        {"rmaio_ctrl_word", [&] { return QString::number(d.rmaio_ctrl_word); }},
        {"control_word", [&] { return QString::number(d.control_word); }},
        {"control_position_kp", [&] { return QString::number(d.control_position_kp); }},
        {"control_velocity_kp", [&] { return QString::number(d.control_velocity_kp); }},
        {"control_velocity_ki", [&] { return QString::number(d.control_velocity_ki); }},
        {"control_PD_kp", [&] { return QString::number(d.control_PD_kp); }},
        {"control_PD_kd", [&] { return QString::number(d.control_PD_kd); }},
        {"static_IP", [&] { return d.static_IP; }},
        {"DHCP_enable", [&] { return QString::number(d.DHCP_enable ? 1 : 0); }},
        {"subnet_mask", [&] { return d.subnet_mask; }},
        {"gateway", [&] { return d.gateway; }},
        {"dns_1", [&] { return d.dns_1; }},
        {"dns_2", [&] { return d.dns_2; }},
        {"sn", [&] { return d.sn; }},
        {"gearbox_sn", [&] { return d.gearbox_sn; }},
        {"PCBA_sn", [&] { return d.PCBA_sn; }},
        {"actuator_type", [&] { return d.actuator_type; }},
        {"sub_version", [&] { return d.sub_version; }},
        {"actuator_direction", [&] { return QString::number(d.actuator_direction); }},
        {"actuator_reduction_ratio", [&] { return QString::number(d.actuator_reduction_ratio); }},
        {"motor_type", [&] { return QString::number(d.motor_type); }},
        {"motor_hardware_type", [&] { return QString::number(d.motor_hardware_type); }},
        {"motor_direction", [&] { return QString::number(d.motor_direction); }},
        {"motor_max_speed", [&] { return QString::number(d.motor_max_speed); }},
        {"motor_max_acceleration", [&] { return QString::number(d.motor_max_acceleration); }},
        {"motor_max_current", [&] { return QString::number(d.motor_max_current); }},
        {"actuator_comm_hardware_type", [&] { return QString::number(d.actuator_comm_hardware_type); }},
        {"actuator_double_encoder_enable", [&] { return QString::number(d.actuator_double_encoder_enable); }},
        {"ota_version", [&] { return d.ota_version; }},
        {"config_image size", [&] { return QString::number(d.config_image.size()); }},
    };
    auto it = fields.find(name);
    return it == fields.end() ? QStringLiteral("<no field %1>").arg(name) : it.value()();
}

inline void check_fields(Sent const& sent, QStringList const& fields)
{
    for (QString const& pair : fields) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        QCOMPARE(tx_field(sent.data, name), pair.section(QLatin1Char('='), 1));
    }
}

// Every edit of the page holding a valid value.
inline void fill_editors(Ui_Info& ui)
{
    ui.use_cfg_flg->setChecked(true);
    ui.use_pid_flg->setChecked(false);
    ui.use_double_encoder_flg->setChecked(true);
    ui.p_kp->setText(QStringLiteral("1.5"));
    ui.v_kp->setText(QStringLiteral(" 2 "));
    ui.v_ki->setText(QStringLiteral("0.25"));
    ui.pd_kp->setText(QStringLiteral("30"));
    ui.pd_kd->setText(QStringLiteral("1e-3"));
    ui.ip->setText(QStringLiteral("192.168.137.21"));
    ui.subnet->setText(QStringLiteral("255.255.255.0"));
    ui.gateway->setText(QStringLiteral("192.168.137.1"));
    ui.dns1->setText(QStringLiteral("192.168.137.2"));
    ui.dns2->setText(QStringLiteral("0.0.0.0"));
    ui.dhcp->setCurrentIndex(2);
}

// What every program of the page's tests sets up first: the resources, the
// catalogues, the types its queued signals carry, the counter of dropped
// configuration images, and the program's clock.
inline void init_info_tests()
{
    init_shell_resources();
    load_catalogues();
    qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    earlier_handler = qInstallMessageHandler(count_dropped_images);
    program_clock();
}
