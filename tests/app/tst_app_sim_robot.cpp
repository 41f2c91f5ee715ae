// The simulated robot of "scripts/run --sim" (sim/robot/robot.conf): its
// actuators sit at the addresses of the series page's first humanoid layout,
// and its file server, named as the cloud server in the settings that
// scripts/run writes, serves the data files. Inside the namespace test bed,
// started as scripts/run starts it, the tool's own updater fetches the data
// files, a restart loads them, the series page's batch commands reach every
// actuator and the self-check passes on both robot models.
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "list_rig.h"
#include "netns_testbed.h"
#include "protocol/actuator_protocol.h"
#include "series/series_layout.h"
#include "series/robot_check.h"
#include "series/series_page.h"
#include "upgrade/upgrade_confirmation.h"
#include "app/settings_window.h"
#include "settings/app_settings.h"
#include "widgets/kit_resources.h"
#include "widgets/notify_manager.h"
#include "app/data_file_updater.h"
#include "ui_robot_check.h"
#include "ui_upgrade_confirmation.h"
#include "ui_series_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

QString robot_dir()
{
    return QStringLiteral(ORX_SOURCE_DIR "/sim/robot");
}

struct robot_t
{
    QStringList addresses; // in the file's order
    QMap<QString, int> generation;
    QString file_server;
};

// sim/robot/robot.conf as the bed reads it.
robot_t read_robot()
{
    robot_t robot;
    QFile file(robot_dir() + QStringLiteral("/robot.conf"));
    if (!file.open(QIODevice::ReadOnly))
        return robot;
    for (QString const& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() == 3 && fields.at(0) == QLatin1String("actuator")) {
            robot.addresses << fields.at(1);
            robot.generation.insert(fields.at(1), fields.at(2).toInt());
        } else if (fields.size() == 2 && fields.at(0) == QLatin1String("file_server")) {
            robot.file_server = fields.at(1);
        }
    }
    return robot;
}

// The address boxes of the series page's first humanoid layout.
QStringList layout_addresses()
{
    QStringList out;
    for (series_layout::group_t const& group : series_layout::layouts().at(0).groups)
        for (int octet : group.octets)
            if (octet != 0)
                out << QStringLiteral("192.168.137.%1").arg(octet);
    return out;
}

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

QStringList lines_of(QTextBrowser* view)
{
    return view->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestSeriesSimRobot : public QObject
{
    Q_OBJECT

private slots:
    // Every actuator of the robot is an address box of the first humanoid
    // layout, and every box names one of them.
    void robot_fills_the_first_layout()
    {
        const robot_t robot = read_robot();
        QCOMPARE(sorted(robot.addresses), sorted(layout_addresses()));
        QCOMPARE(QSet<QString>(robot.addresses.begin(), robot.addresses.end()).size(), robot.addresses.size());
        QVERIFY(QList<int>(robot.generation.values()).contains(2));
        QVERIFY(QList<int>(robot.generation.values()).contains(3));
        QVERIFY(!robot.file_server.isEmpty());
        QVERIFY(!robot.addresses.contains(robot.file_server));
    }

    void robot_in_testbed() { ORX_RERUN_IN_TESTBED((QStringList{"--robot", robot_dir()}), 280000); }

    // tests/screenshots.sh: the same run, which grabs the pages as it goes.
    void screenshots()
    {
        if (qEnvironmentVariable("ORX_SCREENSHOT_DIR").isEmpty())
            QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
        ORX_RERUN_IN_TESTBED((QStringList{"--robot", robot_dir()}), 280000);
    }
};

// Inside the bed, as the tool runs there after scripts/run --sim.
class TestSeriesSimRobotTestbed : public QObject
{
    Q_OBJECT

private slots:
    void whole_robot();
    // Also after a failed check: nothing of the rig may outlive the bed.
    void cleanup();

private:
    void fetch_data_files();
    void batch_commands_reach_every_actuator();
    void upgrade_both_generations();
    void tick_only(QStringList const& ips);
    bool reports(QStringList const& ips, bool driver, QString const& version);
    void self_check(QString const& model);
    QStringList joint_states();
    void shoot(QWidget* widget, QString const& name);

    robot_t robot;
    QTemporaryDir workdir;
    QElapsedTimer clock;
    std::unique_ptr<ListRig> rig;
    NotifyManager notes;
    std::unique_ptr<SeriesPage> page;
    QString language = QStringLiteral("zh");
};

void TestSeriesSimRobotTestbed::whole_robot()
{
    QString why;
    if (!inside_testbed(why))
        QFAIL(qPrintable(QStringLiteral("refusing to broadcast: ") + why));
    qRegisterMetaType<QHostAddress>("QHostAddress");
    init_shell_resources();
    robot = read_robot();
    QVERIFY(!robot.addresses.isEmpty());
    clock.start();

    fetch_data_files();
    if (QTest::currentTestFailed())
        return;

    wait_clock(clock, 1300);
    rig = std::make_unique<ListRig>(clock, QHostAddress());
    rig->start_http();
    QVERIFY(rig->search());
    QCOMPARE(sorted(rig->registry.get_all_dev_ip().toList()), sorted(robot.addresses));
    // More actuators than the registry starts at once: the rest start in
    // later turns of the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(rig->registry.get_item_manager_vect().begin(),
                                         rig->registry.get_item_manager_vect().end(),
                                         [](auto const& entry) { return entry->thread != nullptr; }),
                             5000);
    notes.setMaxCount(100);
    notes.setAnimateTime(0);
    page = std::make_unique<SeriesPage>(rig->registry, clock, nullptr);
    page->notify_manager = &notes;

    batch_commands_reach_every_actuator();
    if (QTest::currentTestFailed())
        return;
    self_check(QStringLiteral("WQ1-N2"));
    if (QTest::currentTestFailed())
        return;
    self_check(QStringLiteral("WQ2-N5"));
    if (QTest::currentTestFailed())
        return;

    if (!qEnvironmentVariable("ORX_SCREENSHOT_DIR").isEmpty()) {
        QTranslator english;
        QVERIFY(english.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&english);
        language = QStringLiteral("en");
        page->redraw_ui_slots();
        batch_commands_reach_every_actuator();
        self_check(QStringLiteral("WQ1-N2"));
        QCoreApplication::removeTranslator(&english);
        language = QStringLiteral("zh");
        page->redraw_ui_slots();
    }
    // Last: the versions it changes are no longer those the checks expect.
    upgrade_both_generations();
}

void TestSeriesSimRobotTestbed::cleanup()
{
    if (page) {
        page->robot_check_window->close();
        delete page->robot_check_window;
        page.reset();
    }
    if (rig)
        QVERIFY(rig->shut_down());
    rig.reset();
    QDir::setCurrent(QCoreApplication::applicationDirPath());
}

// The settings as scripts/run --sim writes them, the tool's own updater
// against the robot's file server, and the restart that loads what it saved.
void TestSeriesSimRobotTestbed::fetch_data_files()
{
    QVERIFY(workdir.isValid());
    QProcess prepare;
    prepare.setProcessChannelMode(QProcess::ForwardedChannels);
    prepare.start(QStringLiteral("bash"),
                  {QStringLiteral("-c"), QStringLiteral("source \"$0/scripts/common.sh\" && orx_sim_workdir \"$1\""),
                   QStringLiteral(ORX_SOURCE_DIR), workdir.path()});
    QVERIFY(prepare.waitForFinished(30000));
    QCOMPARE(prepare.exitCode(), 0);
    QVERIFY(QDir::setCurrent(workdir.path()));

    SettingsWindow::open_url_seam = [](QUrl const&) { return true; };
    SettingsWindow::exec_box_seam = [](QMessageBox&) {};
    {
        SettingsWindow settings(nullptr);
        QCOMPARE(AppSettings::cloud_server, QStringLiteral("http://") + robot.file_server);
    }
    DataFileUpdater::robot_type_reader = &RobotCheck::robot_type_file_init;
    bool restart = false;
    DataFileUpdater::restart_seam = [&restart] { restart = true; };
    {
        DataFileUpdater first;
        first.start();
        QTRY_VERIFY_WITH_TIMEOUT(restart, 60000);
    }
    for (char const* name : {"ORX_Assistant_version", "orx_ctrl_param", "robot_type_config", "error_code_parsing"})
        QVERIFY2(QFile::exists(QStringLiteral("temp/%1.json").arg(QLatin1String(name))), name);
    // The third-generation preset the parameter file names, from the same server.
    QFile preset(QStringLiteral("v3_config/sim_v3_factory.bin"));
    QVERIFY(preset.open(QIODevice::ReadOnly));
    QVERIFY(ActuatorProtocol::check_config_image(preset.readAll()));

    // The restart: a fresh start loads the cache into the readers.
    RobotCheck::robot_type_config_json = QJsonObject();
    RobotCheck::robot_type_ip.clear();
    DataFileUpdater after_restart;
    QCOMPARE(RobotCheck::robot_type_config_json.keys(), (QStringList{"WQ1-N2", "WQ2-N5"}));
    QVERIFY(ActuatorProtocol::actuator_type_json.get().contains(QStringLiteral("SIM-14")));
    QCOMPARE(AppSettings::orx_version_json.size(), 2);
    DataFileUpdater::restart_seam = nullptr;
}

// The joint state each actuator reports in its log line, all asked at once
// and waited for together.
QStringList TestSeriesSimRobotTestbed::joint_states()
{
    int const from = rig->events.size();
    for (QString const& ip : robot.addresses)
        emit rig->entry(ip)->tx_signal(QStringLiteral("udp_log"));
    QMap<QString, QString> state;
    QElapsedTimer waited;
    waited.start();
    int seen = from;
    while (state.size() < robot.addresses.size() && waited.elapsed() < 3000) {
        QTest::qWait(10);
        for (; seen < rig->events.size(); ++seen) {
            RigEvent const& ev = rig->events.at(seen);
            if (ev.str == QLatin1String("udp_log") && !state.contains(ev.ip))
                state.insert(ev.ip, QRegularExpression(QStringLiteral("\\b(enabled|disabled|calibrating)\\b"))
                                        .match(ev.state)
                                        .captured(1));
        }
    }
    QStringList states;
    for (QString const& ip : robot.addresses)
        states << ip + QLatin1Char(' ') + state.value(ip, QStringLiteral("silent"));
    return states;
}

// The first humanoid layout as the page opens: its all box ticks every
// actuator; enable and disable reach each one, and the version check
// colours each by its own answer.
void TestSeriesSimRobotTestbed::batch_commands_reach_every_actuator()
{
    auto all = [this](QString const& state) {
        QStringList out;
        for (QString const& ip : robot.addresses)
            out << ip + QLatin1Char(' ') + state;
        return out;
    };
    QCOMPARE(page->ui->robot_tabs->currentIndex(), 0);
    QCOMPARE(page->ui->tabWidget_people->currentIndex(), 0);
    QCOMPARE(joint_states(), all(QStringLiteral("disabled")));
    QCheckBox* all_box = page->findChild<QCheckBox*>(QStringLiteral("checkBox_body_p1"));
    if (!all_box->isChecked())
        all_box->click();
    page->ui->pushButton_enable->click();
    QTRY_COMPARE_WITH_TIMEOUT(joint_states(), all(QStringLiteral("enabled")), 10000);
    page->ui->pushButton_disable->click();
    QTRY_COMPARE_WITH_TIMEOUT(joint_states(), all(QStringLiteral("disabled")), 10000);

    // Checked against the second generation's firmware pair, picked from
    // the version file's list: the second generation green, the third red,
    // none missing (yellow).
    if (!page->ui->comm_combobox_choose->isChecked())
        page->ui->comm_combobox_choose->click();
    int const listed = page->ui->comm_combobox_edit->findText(QStringLiteral("0.3.0.6"));
    QVERIFY(listed > 0);
    page->ui->comm_combobox_edit->setCurrentIndex(listed);
    QCOMPARE(page->ui->drv_combobox_edit->currentText(), QStringLiteral("0.3.0.5"));
    page->ui->pushButton_check_version->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->verify_timer.isActive(), 5000);
    QStringList colours, expected;
    for (QCheckBox* box : page->findChildren<QCheckBox*>()) {
        if (!robot.generation.contains(box->text()) || !box->objectName().contains(QLatin1String("_p1_")))
            continue;
        colours << box->text() + QLatin1Char(' ') + box->styleSheet();
        expected << box->text() + QLatin1Char(' ')
                        + (robot.generation.value(box->text()) == 3 ? QStringLiteral("color:rgb(255,0,0)")
                                                                    : QStringLiteral("color:rgb(0,255,0)"));
    }
    QCOMPARE(colours.size(), robot.addresses.size());
    QCOMPARE(colours, expected);
    for (QSize const size : {QSize(1366, 768), QSize(1920, 1080)}) {
        page->resize(size);
        shoot(page.get(), QStringLiteral("series_sim_robot_%1x%2").arg(size.width()).arg(size.height()));
    }
}

// Ticks the boxes of these actuators in the layout on screen, and no other.
void TestSeriesSimRobotTestbed::tick_only(QStringList const& ips)
{
    for (auto const& slot : page->slot_checkboxes)
        for (QCheckBox* box : slot)
            box->setChecked(ips.contains(box->text()));
}

// Asks the actuators for their versions once, and says whether each
// reports `version` as its communication (or driver) firmware.
bool TestSeriesSimRobotTestbed::reports(QStringList const& ips, bool driver, QString const& version)
{
    for (QString const& ip : ips)
        emit rig->entry(ip)->tx_signal(QStringLiteral("get_comm"));
    QTest::qWait(200);
    for (QString const& ip : ips) {
        auto& info = rig->entry(ip)->thread->info_data;
        if ((driver ? info.driver_version.get() : info.firmware_version.get()) != version)
            return false;
    }
    return true;
}

// Firmware upgrades as a user makes them on this page, one of each
// generation, each ending with the actuators reporting the version the
// confirmation showed: two second-generation actuators to the development
// channel's communication firmware, which they take from their release
// channel; two third-generation ones to the last version the version file
// offers, which the tool downloads from the cloud server's host over HTTPS
// (the robot's file server) and hands to each actuator from its own
// firmware server.
void TestSeriesSimRobotTestbed::upgrade_both_generations()
{
    QVERIFY2(!qEnvironmentVariable("SSL_CERT_FILE").isEmpty(),
             "the bed gave the file server no certificate (is openssl installed?)");
    QStringList second, third;
    for (QString const& ip : robot.addresses)
        (robot.generation.value(ip) == 3 ? third : second) << ip;
    second = second.mid(0, 2);
    third = third.mid(0, 2);
    UpgradeConfirmation& dialog = page->upgrade_dialog;

    tick_only(second);
    page->ui->comm_devel_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isVisible(), 10000);
    // The development channel's versions in the robot's ota_config.json.
    QCOMPARE(dialog.ui->label_comm_Version->text(), QStringLiteral("0.3.0.8"));
    QVERIFY(dialog.ui->pushButton_upgrade_comm->isEnabled());
    dialog.ui->pushButton_upgrade_comm->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(QTest::qWaitFor([&] { return reports(second, false, QStringLiteral("0.3.0.8")); }, 20000));

    QVERIFY(!AppSettings::v3_orx_version_json.isEmpty());
    const QString version = AppSettings::v3_orx_version_json.last().toString();
    QVERIFY(!reports(third, true, version));
    tick_only(third);
    if (page->ui->comm_combobox_choose->isChecked())
        page->ui->comm_combobox_choose->click();
    page->ui->comm_custom_edit->setText(version);
    page->ui->comm_custom_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isVisible(), 10000);
    QCOMPARE(dialog.ui->label_drv_Version->text(), version);
    rig->http_toasts.clear();
    dialog.ui->pushButton_upgrade_drv->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY2(QTest::qWaitFor([&] { return reports(third, true, version); }, 60000),
             qPrintable(rig->http_toasts.join(QStringLiteral(" | "))));
    QVERIFY2(rig->http_toasts.contains(QStringLiteral("/") + QCoreApplication::translate("HttpThread", "获取固件成功")),
             qPrintable(rig->http_toasts.join(QStringLiteral(" | "))));
    // Back to choosing from the lists, as the page opens.
    page->ui->comm_combobox_choose->click();
}

// Model choice, presence, version and configuration, as a user steps through.
void TestSeriesSimRobotTestbed::self_check(QString const& model)
{
    RobotCheck* wizard = page->robot_check_window;
    page->ui->pushButton_robot_check->click();
    QVERIFY(QTest::qWaitForWindowExposed(wizard));
    QToolButton* button = model == QLatin1String("WQ1-N2") ? wizard->ui->toolButton_WQ1N2
                                                           : wizard->ui->toolButton_WQ2N5;
    button->click();
    QCOMPARE(wizard->selected_robot_type, model);
    QCOMPARE(wizard->ui->textBrowser_lack_ip->toPlainText(), RobotCheck::tr("所有执行器均存在，ip自检一切正常。"));
    const QStringList model_ips = RobotCheck::robot_type_config_json.value(model).toObject().keys();
    QCOMPARE(sorted(QStringList(wizard->present_ips.toList())), sorted(model_ips));
    shoot(wizard, model + QStringLiteral("_1_presence"));

    // Versions against the second generation's firmware: only the
    // third-generation actuators differ, and none is lost.
    wizard->ui->push_next->click();
    wizard->ui->lineEdit_comm->setText(QStringLiteral("0.3.0.6"));
    wizard->ui->lineEdit_drv->setText(QStringLiteral("0.3.0.5"));
    wizard->ui->pushButton_edition_check->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wizard->edition_timer.isActive(), 5000);
    QStringList differing;
    for (QString const& line : lines_of(wizard->ui->textBrowser_edition_results)) {
        for (QString const& ip : model_ips)
            if (line.contains(ip + QLatin1Char(',')) || line.contains(ip + QStringLiteral(", ")))
                differing << ip;
    }
    QStringList third;
    for (QString const& ip : model_ips)
        if (robot.generation.value(ip) == 3)
            third << ip;
    QCOMPARE(sorted(differing), sorted(third));
    QCOMPARE(lines_of(wizard->ui->textBrowser_edition_results).size(), third.size());
    shoot(wizard, model + QStringLiteral("_3_versions"));

    // Configuration: every older-generation actuator carries the type and
    // sub-version the robot-type file names; the third generation is not
    // checked, which is no failure.
    wizard->ui->edition_check_return->click();
    wizard->ui->push_next->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wizard->config_timer.isActive(), 6000);
    const QStringList config = lines_of(wizard->ui->textBrowser_config_results);
    QStringList unchecked;
    for (QString const& line : config) {
        if (line.endsWith(RobotCheck::tr("第三代执行器，配置未检查")))
            unchecked << line;
    }
    QCOMPARE(unchecked.size(), third.size());
    for (QString const& ip : third)
        QVERIFY2(!unchecked.filter(ip + QLatin1Char(',')).isEmpty()
                     || !unchecked.filter(ip + QStringLiteral(", ")).isEmpty(),
                 qPrintable(ip));
    int const notes_lines = model == QLatin1String("WQ1-N2") ? 1 : 0;
    QCOMPARE(config.size(), third.size() + notes_lines);
    shoot(wizard, model + QStringLiteral("_4_configuration"));
    wizard->close();
}

void TestSeriesSimRobotTestbed::shoot(QWidget* widget, QString const& name)
{
    const QString out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
    if (out.isEmpty())
        return;
    QVERIFY(QDir().mkpath(out));
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QTest::qWait(200); // laid out and drawn before the grab
    QVERIFY(widget->grab().save(QDir(out).filePath(name + QLatin1Char('_') + language + QStringLiteral(".png"))));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("ORX_TESTBED")) {
        TestSeriesSimRobotTestbed inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestSeriesSimRobot outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_app_sim_robot.moc"
