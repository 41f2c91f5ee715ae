// The self-check wizard: its robot-type tables as the data-file updater
// fills them, its steps and captions, the presence, version and
// configuration results, and the assembly-direction check end to end
// against simulated actuators on loopback (127.0.73.x) named by a fixture
// robot-type file.
#include "protocol/actuator_generation.h"
#include "control_timer.h"
#include "wire_tap.h"
#include "selection_rig.h"
#include "series/robot_check.h"
#include "series_fixture.h"
#include "settings/app_settings.h"
#include "widgets/kit_resources.h"
#include "test_shares.h"
#include "ui_robot_check.h"

#include <QApplication>
#include <QButtonGroup>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QMap>
#include <QTextBrowser>
#include <QToolButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <csignal>
#include <thread>
#include <sys/types.h>

namespace {
QByteArray fixture(char const* name)
{
    QFile f(QStringLiteral(ORX_TEST_DATA_DIR "/series/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A wizard over a registry of unstarted actuator threads.
struct Offline : SeriesRegistry
{
    Offline()
        : wizard(registry, clock, nullptr)
    {
        clock.start();
    }
    ~Offline() override { registry.clear_dev_item(); }

    ActuatorThread* add(QString const& ip, int generation = 2, bool thread = true)
    {
        DevItemManager* entry = add_entry(ip, generation, thread, QStringLiteral("0.3.0.6"), QStringLiteral("1.1"));
        QObject::connect(entry, &DevItemManager::tx_signal, &wizard,
                         [this, ip](QString const& n) { sent << ip + "|" + n; });
        return entry->thread;
    }

    void choose(QToolButton* model) { model->click(); }

    RobotCheck wizard;
    QStringList sent;
};

const QByteArray offline_file = R"({"robot_type": {
    "WQ2-N5": {
        "192.168.137.10": {"name": "Head_neck", "ActuatorType": "ORX-60", "Actuatoredition": "A"},
        "192.168.137.11": {"name": "Encoder_1", "ActuatorType": "ORX-60", "Actuatoredition": "A"},
        "192.168.137.12": {"name": "LeftLeg_1", "ActuatorType": "ORX-60", "Actuatoredition": "A"},
        "192.168.137.13": {"name": "Odd_1", "ActuatorType": "ORX-80", "Actuatoredition": "B"},
        "pid": {}
    },
    "WQ1-N2": {"pid": {}}
}})";
} // namespace

namespace {
using Gains = QStringList; // position kp, velocity kp, velocity ki as 'g' 6 texts

// Three simulated actuators (second, third, second generation) found on
// loopback, and a wizard on them with the fixture robot-type file. Every
// request the wizard sends and every flag or gain reply lands in one
// timeline.
struct Sim
{
    // `generations` gives one actuator per entry; `delay_ms` holds back
    // every reply of the simulator.
    bool up(char const* file = "robot_type_sim.json", QString const& generations = "2,3,2", int delay_ms = 0)
    {
        if (!RobotCheck::robot_type_file_init(fixture(file)))
            return false;
        QStringList arguments{"--count",
                              QString::number(generations.split(',').size()),
                              "--first-address",
                              "127.0.73.1",
                              "--generations",
                              generations,
                              "--discovery-address",
                              "127.0.73.250"};
        if (delay_ms > 0)
            arguments << "--delay-ms" << QString::number(delay_ms);
        if (!process.start(arguments)) {
            qWarning("the simulator did not start");
            return false;
        }
        // One clock for the whole program, so only the first test waits out
        // the comm channel's 1.3 s start-up guard.
        static QElapsedTimer const program_clock = [] {
            QElapsedTimer c;
            c.start();
            return c;
        }();
        clock = program_clock;
        wait_clock(clock, 1300);
        rig = std::make_unique<SelectionRig>(clock, QHostAddress(QStringLiteral("127.0.73.250")));
        if (!rig->search()) {
            qWarning("the search did not end");
            return false;
        }
        int const found = int(rig->registry.get_item_manager_vect().size());
        int const expected = int(generations.split(',').size());
        if (found != expected) {
            qWarning("the search found %d actuators of %d", found, expected);
            return false;
        }
        if (!new_wizard()) {
            qWarning("the wizard did not show");
            return false;
        }
        return true;
    }

    // A wizard of its own for the next case on the same actuators.
    bool new_wizard()
    {
        if (wizard) {
            wizard->close();
            wizard->restore_timer.stop();
        }
        timeline.clear();
        hold_joint.clear();
        leave_on.clear();
        left = restore_at_leave = false;
        wizard = std::make_unique<RobotCheck>(rig->registry, clock, nullptr);
        for (auto const& entry : rig->registry.get_item_manager_vect()) {
            DevItemManager* e = entry.get();
            QObject::connect(e, &DevItemManager::tx_signal, wizard.get(),
                             [this, e](QString const& n) { note(e->ip_str + "|" + n); });
            QObject::connect(e, &DevItemManager::tx_data_signal, wizard.get(),
                             [this, e](QString const& n, ActuatorProtocol::ActuatorTxData const& d) {
                                 QString line = e->ip_str + "|" + n;
                                 if (n == "set_control_word")
                                     line += "|" + QString::number(d.control_word);
                                 if (n == "rmaio_set_ctrl_word")
                                     line += "|0x" + QString::number(d.rmaio_ctrl_word, 16);
                                 note(line);
                                 const bool enable = (n == "set_control_word" && d.control_word == 15)
                                                     || (n == "rmaio_set_ctrl_word" && d.rmaio_ctrl_word == 0xF002);
                                 if (enable && e->ip_str == hold_joint) {
                                     ActuatorProtocol::ActuatorTxData off;
                                     off.control_word = 6;
                                     off.rmaio_ctrl_word = 0xF001;
                                     emit e->tx_data_signal(
                                         e->protocol_version == 3 ? "rmaio_set_ctrl_word" : "set_control_word", off);
                                 }
                             });
            QObject::connect(e->thread, &ActuatorThread::update_info_signal, wizard.get(),
                             [this](QString const& str, QString const&, QString const& ip) {
                                 if (str == "get_flag_of_operation")
                                     timeline << ip + "|reply flags";
                             });
            QObject::connect(e->thread, &ActuatorThread::update_run_signal, wizard.get(),
                             [this](QString const& str, QString const&, QString const& ip) {
                                 if (str == "get_pid_param_imm")
                                     timeline << ip + "|reply gains";
                             });
        }
        wizard->show();
        return QTest::qWaitForWindowExposed(wizard.get());
    }

    ~Sim()
    {
        if (wizard) {
            wizard->close();
            wizard->restore_timer.stop();
        }
        wizard.reset();
        if (rig)
            rig->shut_down();
    }

    ActuatorThread* thread(QString const& ip) { return rig->entry(ip)->thread; }

    void note(QString const& line)
    {
        timeline << line;
        if (leave_on.isEmpty() || !line.startsWith(leave_on))
            return;
        leave_on.clear();
        QTimer::singleShot(0, wizard.get(), [this] {
            restore_at_leave = wizard->restore_timer.isActive();
            leave(leave_how);
            left = true;
        });
    }

    // Leaves the step `how` right after the wizard sends the first request
    // that begins with `line`.
    void leave_after(QString const& line, QString const& how)
    {
        leave_on = line;
        leave_how = how;
    }

    void to_region(int id)
    {
        wizard->ui->toolButton_WQ2N5->click();
        wizard->ui->push_next->click();
        wizard->ui->push_next->click();
        wizard->ui->push_next->click();
        QButtonGroup* regions = wizard->ui->check_head->group();
        last_action = clock.elapsed();
        regions->button(id)->click();
    }

    void click(char const* name)
    {
        last_action = clock.elapsed();
        wizard->findChild<QPushButton*>(QLatin1String(name))->click();
    }

    // A click as the user can make it: only on a button that is shown.
    bool click_shown(char const* name)
    {
        if (!wizard->findChild<QPushButton*>(QLatin1String(name))->isVisible())
            return false;
        click(name);
        return true;
    }

    // Leaves the assembly step the way `how` names.
    void leave(QString const& how)
    {
        last_action = clock.elapsed();
        if (how == "previous")
            wizard->ui->push_return->click();
        else if (how == "return")
            wizard->ui->pushButton_return_check->click();
        else
            wizard->close();
    }

    bool idle() const
    {
        return !wizard->prepare_timer.isActive() && !wizard->motion_timer.isActive()
               && !wizard->restore_timer.isActive();
    }

    // Waits until the check has stopped touching actuators: no worker has
    // run for half a second (longer than a held-back reply takes), and the
    // one-second advances the last click may have planned are due.
    bool settle(int timeout_ms = 30000)
    {
        QElapsedTimer waited;
        waited.start();
        qint64 idle_since = -1;
        while (waited.elapsed() < timeout_ms) {
            if (!idle())
                idle_since = -1;
            else if (idle_since < 0)
                idle_since = clock.elapsed();
            if (idle_since >= 0 && clock.elapsed() - idle_since >= 500 && clock.elapsed() - last_action >= 1200)
                return true;
            QTest::qWait(20);
        }
        qWarning() << "the check is still at work; shows" << text();
        return false;
    }
    QString text() const { return wizard->ui->textBrowser_assembly_results->toPlainText(); }
    QString label_body() const { return wizard->ui->label_body->text(); }

    // Continue, and wait for `part`. A busy machine may bring the position
    // sample too late for the motion worker; the tool then says so and asks
    // to retry (a further continue would move on to the next actuator, not
    // retry). False when `part` did not come; `retry_asked` says whether the
    // tool asked to retry instead.
    bool continue_until(QString const& part, bool& retry_asked, int timeout_ms = 12000)
    {
        const QString retry = QStringLiteral("获取不到最新的位置数据,请重试");
        click("pushButton_continue");
        QElapsedTimer t;
        t.start();
        while (!text().contains(part) && !text().contains(retry) && t.elapsed() <= timeout_ms)
            QTest::qWait(20);
        if (text().contains(part))
            return true;
        retry_asked = text().contains(retry);
        qWarning() << "waited for" << part << "; shows" << text();
        return false;
    }

    bool wait_text(QString const& part, int timeout_ms = 12000)
    {
        QElapsedTimer t;
        t.start();
        while (!text().contains(part)) {
            if (t.elapsed() > timeout_ms) {
                qWarning() << "waited for" << part << "; shows" << text();
                return false;
            }
            QTest::qWait(20);
        }
        return true;
    }

    // Gains as the actuator reports them now, read through its own thread.
    Gains gains(QString const& ip)
    {
        int const from = rig->events.size();
        emit rig->entry(ip)->tx_signal(rig->entry(ip)->protocol_version == 3 ? "rmaio_get_pidPD_imm"
                                                                             : "get_pid_param_imm");
        if (!rig->wait_event("get_pid_param_imm", ip, from))
            return {"no reply"};
        return gains_now(ip);
    }

    Gains gains_now(QString const& ip)
    {
        const ActuatorInfoData::gains_t held = thread(ip)->info_data.pid_param_imm.get();
        return {QString::number(double(held.control_position_kp), 'g', 6),
                QString::number(double(held.control_velocity_kp), 'g', 6),
                QString::number(double(held.control_velocity_ki), 'g', 6)};
    }

    int pid_flag(QString const& ip)
    {
        int const from = rig->events.size();
        emit rig->entry(ip)->tx_signal("get_flag_of_operation");
        if (!rig->wait_event("get_flag_of_operation", ip, from))
            return -1;
        return thread(ip)->info_data.flag_do_use_store_pid_param.get();
    }

    QString joint(QString const& ip)
    {
        // A reply on the control channel, which carries the control words,
        // shows the actuator has taken every word sent to it before.
        if (gains(ip).value(0) == "no reply")
            return "silent";
        int const from = rig->events.size();
        emit rig->entry(ip)->tx_signal("udp_log");
        RigEvent ev;
        if (!rig->wait_event("udp_log", ip, from, 3000, &ev))
            return "silent";
        return QRegularExpression("\\b(enabled|disabled|calibrating)\\b").match(ev.state).captured(1);
    }

    // The gains of every actuator and the PID-store flag of those that have
    // operation flags (not the third generation), asked of all at once.
    QMap<QString, QString> values()
    {
        QMap<QString, QString> out;
        int const from = rig->events.size();
        auto const& entries = rig->registry.get_item_manager_vect();
        for (auto const& e : entries) {
            emit e->tx_signal(e->protocol_version == 3 ? "rmaio_get_pidPD_imm" : "get_pid_param_imm");
            if (e->protocol_version != 3)
                emit e->tx_signal("get_flag_of_operation");
        }
        for (auto const& e : entries) {
            const QString ip = e->ip_str;
            if (!rig->wait_event("get_pid_param_imm", ip, from, 5000)) {
                out[ip] = "no gains";
                continue;
            }
            out[ip] = gains_now(ip).join(' ');
            if (e->protocol_version == 3)
                continue;
            if (!rig->wait_event("get_flag_of_operation", ip, from, 5000))
                out[ip] += " no flags";
            else
                out[ip] += " flag " + QString::number(thread(ip)->info_data.flag_do_use_store_pid_param.get());
        }
        return out;
    }

    // Clears the PID-store flag (the simulator starts with it set), so that
    // the check's temporary 1 shows. Reads until every flag reads 0: on a
    // busy machine a repeated read's late reply can still show the flag
    // from before the write.
    bool clear_pid_flags()
    {
        auto const& entries = rig->registry.get_item_manager_vect();
        for (int round = 0; round < 6; ++round) {
            int const from = rig->events.size();
            for (auto const& e : entries)
                if (e->protocol_version != 3)
                    emit e->tx_signal("get_flag_of_operation");
            bool all_clear = true;
            for (auto const& e : entries) {
                if (e->protocol_version == 3)
                    continue;
                if (!rig->wait_event("get_flag_of_operation", e->ip_str, from)) {
                    qWarning("%s: no reply to the flags' read", qPrintable(e->ip_str));
                    return false;
                }
                auto& info = thread(e->ip_str)->info_data;
                if (info.flag_do_use_store_pid_param.get() == 0)
                    continue;
                all_clear = false;
                ActuatorProtocol::ActuatorTxData data;
                data.flag_do_use_store_motor_param = info.flag_do_use_store_motor_param.get();
                data.flag_do_use_store_pid_param = 0;
                data.flag_actuator_double_encoder_enable = info.flag_actuator_double_encoder_enable.get();
                emit e->tx_data_signal("set_flag_of_operation", data);
            }
            if (all_clear)
                return true;
        }
        qWarning("the PID-store flags still read 1 after 6 rounds");
        return false;
    }

    // The actuators whose values differ, with both, one per line.
    static QString changed(QMap<QString, QString> const& before, QMap<QString, QString> const& after)
    {
        QString out;
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            if (after.value(it.key()) != it.value())
                out += it.key() + ": " + it.value() + " -> " + after.value(it.key()) + "\n";
        return out;
    }

    bool wrote(QString const& ip) const
    {
        for (QString const& line : timeline)
            if (line.startsWith(ip + "|set_") || line.startsWith(ip + "|rmaio_set_pidPD"))
                return true;
        return false;
    }

    // The first write of flags or gains comes after a read of each and
    // their replies.
    bool first_write_after_reads(QString const& ip) const
    {
        bool flags = rig->entry(ip)->protocol_version == 3, gains = false;
        for (QString const& line : timeline) {
            if (!line.startsWith(ip + "|"))
                continue;
            if (line.endsWith("|reply flags"))
                flags = true;
            if (line.endsWith("|reply gains"))
                gains = true;
            if (line.contains("|set_flag_of_operation") || line.contains("|set_pid_param_imm")
                || line.contains("|rmaio_set_pidPD_imm"))
                return flags && gains;
        }
        return false;
    }

    SimProcess process;
    QElapsedTimer clock;
    std::unique_ptr<SelectionRig> rig;
    std::unique_ptr<RobotCheck> wizard;
    QStringList timeline;
    QString hold_joint;
    qint64 last_action = 0;
    QString leave_on;
    QString leave_how;
    bool restore_at_leave = false;
    bool left = false;
};
} // namespace

// Continue until `part` shows (see Sim::continue_until); a case whose motion
// the tool refused on a busy machine, asking to retry, judges nothing and
// says so.
#define CONTINUE_UNTIL(sim, part)                                                                         \
    do {                                                                                                  \
        bool retry_asked_ = false;                                                                        \
        bool const reached_ = (sim).continue_until(QStringLiteral(part), retry_asked_);                   \
        if (!reached_ && retry_asked_)                                                                    \
            QSKIP("the position sample came too late for a motion on this busy machine: nothing judged"); \
        QVERIFY(reached_);                                                                                \
    } while (false)

class TestSeriesRobotCheck : public QObject
{
    Q_OBJECT

    // The cases on slow actuators share one simulator per reply delay (with
    // the PID-store flags cleared and every actuator's values read once),
    // each with a wizard of its own. A case that does not finish leaves
    // `slow_clean` false, and the next one starts from a new simulator.
    std::unique_ptr<Sim> slow;
    int slow_delay = -1;
    bool slow_clean = false;
    QMap<QString, QString> slow_values;

    Sim* slow_sim(int delay)
    {
        if (!RobotCheck::robot_type_file_init(fixture("robot_type_sim_slow.json")))
            return nullptr;
        if (slow && slow_delay == delay && slow_clean) {
            slow_clean = false;
            return slow->new_wizard() ? slow.get() : nullptr;
        }
        slow.reset();
        slow = std::make_unique<Sim>();
        slow_delay = delay;
        slow_clean = false;
        if (!slow->up("robot_type_sim_slow.json", "2,3,2,2,2,2,3", delay)) {
            qWarning("the slow simulator did not come up (%d ms replies)", delay);
            return nullptr;
        }
        if (!slow->clear_pid_flags())
            return nullptr;
        slow_values = slow->values();
        slow->timeline.clear();
        return slow.get();
    }

    // Every actuator shows the values it had before the case.
    QString slow_changed() { return Sim::changed(slow_values, slow->values()); }

private slots:
    void initTestCase() { init_shell_resources(); }

    void init()
    {
        if (!QByteArray(QTest::currentTestFunction()).startsWith("assembly_slow_"))
            slow.reset();
        RobotCheck::robot_type_config_json = QJsonObject();
        RobotCheck::robot_type_ip.clear();
    }

    // The assembly page's buttons and the wizard's own show whole, in
    // either language: within the window and every panel around them.
    void assembly_buttons_show_whole_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addRow("zh") << false;
        QTest::addRow("en") << true;
    }

    void assembly_buttons_show_whole()
    {
        QFETCH(bool, english);
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
        Offline o;
        o.wizard.retranslateUi();
        Ui_RobotCheck& ui = *o.wizard.ui;
        ui.steps->setCurrentWidget(ui.page_assembly_results);
        QList<QPushButton*> const buttons = {ui.pushButton_disable,  ui.pushButton_return_check,
                                             ui.pushButton_skip,     ui.pushButton_retry,
                                             ui.pushButton_continue, ui.push_return,
                                             ui.push_next,           ui.push_quit};
        for (QPushButton* b : buttons)
            b->show();
        o.wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&o.wizard));
        auto cut = [&]() -> QString {
            // Each page's panel whole within its page.
            for (QWidget* panel : {ui.assembly_panel, ui.assembly_results_panel}) {
                QWidget* page = panel->parentWidget();
                if (!QRect(QPoint(0, 0), page->size()).contains(panel->geometry()))
                    return QStringLiteral("%1 runs past its page").arg(panel->objectName());
            }
            for (QPushButton* b : buttons) {
                if (b->height() < b->minimumSizeHint().height() || b->width() < b->sizeHint().width())
                    return QStringLiteral("%1 is %2x%3, needs %4x%5")
                        .arg(b->objectName())
                        .arg(b->width())
                        .arg(b->height())
                        .arg(b->sizeHint().width())
                        .arg(b->minimumSizeHint().height());
                for (QWidget* a = b->parentWidget(); a != nullptr; a = a->parentWidget()) {
                    if (!a->rect().contains(QRect(b->mapTo(a, QPoint(0, 0)), b->size())))
                        return QStringLiteral("%1 cut by %2").arg(b->objectName(), a->objectName());
                    if (a == &o.wizard)
                        break;
                }
            }
            return QString();
        };
        QString fault;
        QTRY_VERIFY2((fault = cut()).isEmpty(), qPrintable(fault));
        o.wizard.close();
    }

    void tables_from_the_file()
    {
        const QByteArray file = R"({"version": "1", "robot_type": {
            "WQ2-N5": {
                "192.168.137.11":  {"name": "LeftLeg_hip", "type": "A"},
                "192.168.137.101": {"name": "LeftLeg_knee"},
                "192.168.137.20":  {"name": "Waist"},
                "192.168.137.30":  {"name": "_odd"},
                "192.168.137.31":  {"type": "no name"},
                "pid": {"192.168.137.11": {"control_position_kp": 1.5}}
            },
            "WQ1-N2": {"192.168.137.5": {"name": "Encoder_1"}}
        }})";
        QVERIFY(RobotCheck::robot_type_file_init(file));
        QCOMPARE(RobotCheck::robot_type_config_json.keys(), (QStringList{"WQ1-N2", "WQ2-N5"}));
        QCOMPARE(RobotCheck::robot_type_config_json.value("WQ2-N5")
                     .toObject()
                     .value("192.168.137.11")
                     .toObject()
                     .value("type")
                     .toString(),
                 QStringLiteral("A"));
        QCOMPARE(RobotCheck::robot_type_ip.keys(), (QStringList{"WQ1-N2", "WQ2-N5"}));
        auto const& n5 = RobotCheck::robot_type_ip.value("WQ2-N5");
        // Keys in text order: .101 before .11; "pid" is no address; a name
        // without "_" is its own prefix, an empty or missing one the empty prefix.
        QCOMPARE(n5.keys(), (QStringList{"", "LeftLeg", "Waist"}));
        QCOMPARE(n5.value("LeftLeg"), (QVector<QString>{"192.168.137.101", "192.168.137.11"}));
        QCOMPARE(n5.value("Waist"), QVector<QString>{"192.168.137.20"});
        QCOMPARE(n5.value(""), (QVector<QString>{"192.168.137.30", "192.168.137.31"}));
        QCOMPARE(RobotCheck::robot_type_ip.value("WQ1-N2").value("Encoder"), QVector<QString>{"192.168.137.5"});

        // Loading again gives the same tables, not doubled lists.
        QVERIFY(RobotCheck::robot_type_file_init(file));
        QCOMPARE(RobotCheck::robot_type_ip.value("WQ2-N5").value("LeftLeg").size(), 2);
    }

    void malformed_files_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("empty") << QByteArray() << false;
        QTest::addRow("truncated") << QByteArray(R"({"robot_type": {"WQ2-N5": {)") << false;
        QTest::addRow("not json") << QByteArray("robot_type") << false;
        QTest::addRow("no robot_type") << QByteArray(R"({"other": 1})") << true;
        QTest::addRow("robot_type not an object") << QByteArray(R"({"robot_type": [1, 2]})") << true;
        QTest::addRow("model not an object") << QByteArray(R"({"robot_type": {"WQ2-N5": 3}})") << true;
        QTest::addRow("top level array") << QByteArray("[1, 2]") << true;
    }

    void malformed_files()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, accepted);
        const QByteArray good = R"({"robot_type": {"M": {"192.168.137.1": {"name": "Waist"}}}})";
        QVERIFY(RobotCheck::robot_type_file_init(good));
        if (!accepted)
            QTest::ignoreMessage(QtDebugMsg, "robot_type_file_init json parse error");
        QCOMPARE(RobotCheck::robot_type_file_init(data), accepted);
        if (accepted) {
            // What the file holds replaces the tables: here, nothing usable.
            QVERIFY(RobotCheck::robot_type_ip.value("M").isEmpty());
            QVERIFY(!RobotCheck::robot_type_config_json.contains("M"));
        } else {
            // A file that cannot be read leaves the tables as they were.
            QCOMPARE(RobotCheck::robot_type_ip.value("M").value("Waist"), QVector<QString>{"192.168.137.1"});
            QVERIFY(RobotCheck::robot_type_config_json.contains("M"));
        }
    }

    void pictures_of_both_models()
    {
        for (char const* model : {"WQ1-N2", "WQ2-N5"}) {
            QVERIFY(!QImage(QStringLiteral(":/img/%1.png").arg(QLatin1String(model))).isNull());
            for (char const* region : {"Head", "LeftHand", "RightHand", "Waist", "LeftLeg", "RightLeg"})
                QVERIFY(!QImage(QStringLiteral(":/img/%1_%2.png").arg(QLatin1String(model), QLatin1String(region)))
                             .isNull());
            QVector<int> octets;
            for (int first : {10, 30, 50, 70})
                for (int o = first; o < first + (first < 50 ? 7 : 6); ++o)
                    octets << o;
            octets << (QLatin1String(model) == QLatin1String("WQ1-N2") ? QVector<int>{90, 91, 92, 93, 94, 95}
                                                                       : QVector<int>{90, 93, 95});
            for (int o : octets)
                for (char const* way : {"normal", "reverse"})
                    QVERIFY2(QFile::exists(QStringLiteral(":/img/%1_192.168.137.%2_%3.png")
                                               .arg(QLatin1String(model))
                                               .arg(o)
                                               .arg(QLatin1String(way))),
                             qPrintable(QString::number(o)));
        }
    }

    // The first page and the configuration page show their texts whole in
    // both languages within the fixed 800 x 500 window.
    void texts_fit_their_panels()
    {
        Offline o;
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        for (int english = 0; english < 2; ++english) {
            if (english) {
                QCoreApplication::installTranslator(&translator);
                o.wizard.retranslateUi();
            }
            o.wizard.show();
            QVERIFY(QTest::qWaitForWindowExposed(&o.wizard));
            Ui_RobotCheck* ui = o.wizard.ui;
            QLabel* prompt = ui->model_prompt;
            QVERIFY2(prompt->width() >= prompt->sizeHint().width(), qPrintable(prompt->text()));
            for (QToolButton* model : {ui->toolButton_WQ1N2, ui->toolButton_WQ2N5}) {
                // The caption sits under the drawn picture, inside the button,
                // and the button inside its panel.
                int const picture = model->icon().actualSize(model->iconSize()).height();
                int const caption = model->fontMetrics().height();
                QVERIFY2(picture + 4 + caption <= model->height(), qPrintable(QString::number(model->height())));
                QVERIFY(model->geometry().bottom() < ui->model_panel->height());
                QVERIFY(picture >= 250);
            }
            ui->steps->setCurrentIndex(4);
            QApplication::processEvents();
            // The results keep most of the width beside their caption.
            QVERIFY(ui->textBrowser_config_results->width() > 2 * ui->config_caption->width());
            o.wizard.hide();
        }
        QCoreApplication::removeTranslator(&translator);
        o.wizard.retranslateUi();
    }

    void wizard_steps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("previous"); // empty: hidden
        QTest::addColumn<QString>("next");
        QTest::addRow("model choice") << 0 << 0 << ""
                                      << "";
        QTest::addRow("presence") << 1 << 1 << "上一步(机型选择)"
                                  << "下一步(版本检查)";
        QTest::addRow("version") << 2 << 2 << "上一步(ip检查)"
                                 << "下一步(配置检查)";
        QTest::addRow("configuration") << 3 << 4 << "上一步(版本检查)"
                                       << "下一步(装配准确性检查)";
        QTest::addRow("assembly") << 4 << 5 << "上一步(配置检查)"
                                  << "";
    }

    void wizard_steps()
    {
        QFETCH(int, step);
        QFETCH(int, page);
        QFETCH(QString, previous);
        QFETCH(QString, next);
        Offline o;
        QCOMPARE(o.wizard.ui->steps->currentIndex(), 0);
        QCOMPARE(o.wizard.size(), QSize(800, 500));
        if (step > 0)
            o.choose(o.wizard.ui->toolButton_WQ2N5);
        for (int i = 1; i < step; ++i)
            o.wizard.ui->push_next->click();
        QCOMPARE(o.wizard.step, step);
        QCOMPARE(o.wizard.ui->steps->currentIndex(), page);
        QCOMPARE(o.wizard.ui->push_return->isVisibleTo(&o.wizard), !previous.isEmpty());
        QCOMPARE(o.wizard.ui->push_next->isVisibleTo(&o.wizard), !next.isEmpty());
        if (!previous.isEmpty())
            QCOMPARE(o.wizard.ui->push_return->text(), previous);
        if (!next.isEmpty())
            QCOMPARE(o.wizard.ui->push_next->text(), next);
        QVERIFY(o.wizard.ui->push_quit->isVisibleTo(&o.wizard));
        // A language switch shows the plain captions until the step changes.
        o.wizard.retranslateUi();
        if (step > 0)
            QCOMPARE(o.wizard.ui->push_return->text(), QStringLiteral("上一步"));
        QCOMPARE(o.wizard.ui->label_body->text(), QStringLiteral("TextLabel"));
        // Closing resets to the model choice, from any step.
        o.wizard.show();
        o.wizard.ui->push_quit->click();
        QVERIFY(!o.wizard.isVisible());
        QCOMPARE(o.wizard.step, 0);
        QCOMPARE(o.wizard.ui->steps->currentIndex(), 0);
        QVERIFY(!o.wizard.ui->push_return->isVisibleTo(&o.wizard));
    }

    void previous_and_back()
    {
        QVERIFY(RobotCheck::robot_type_file_init(offline_file));
        Offline o;
        o.add("192.168.137.10");
        o.choose(o.wizard.ui->toolButton_WQ2N5);
        o.wizard.ui->push_next->click();
        o.wizard.ui->lineEdit_comm->setText("0.3.0.6");
        o.wizard.ui->push_next->click(); // configuration: requests sent
        QCOMPARE(o.sent, QStringList{"192.168.137.10|get_ctrl_config"});
        o.wizard.ui->push_return->click();
        QCOMPARE(o.wizard.ui->steps->currentIndex(), 2);
        QCOMPARE(o.wizard.ui->lineEdit_comm->text(), QStringLiteral("0.3.0.6"));
        o.wizard.ui->pushButton_edition_check->click();
        QCOMPARE(o.wizard.ui->steps->currentIndex(), 3);
        QCOMPARE(o.wizard.step, 2);
        o.wizard.ui->edition_check_return->click();
        QCOMPARE(o.wizard.ui->steps->currentIndex(), 2);
        o.wizard.ui->push_return->click();
        o.wizard.ui->push_return->click();
        QCOMPARE(o.wizard.step, 0);
        QVERIFY(!o.wizard.ui->push_next->isVisibleTo(&o.wizard));
    }

    void presence_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("text");
        const QString server = QStringLiteral("http://127.0.0.1:9");
        const QString advice = QStringLiteral(
            "以上ip对应执行器未搜索到，请退出自检后，重新尝试搜索后再进行自检,若仍搜索不到，请检查ip是否配置错误，以及执行器是否正常");
        QTest::addRow("all present") << "WQ2-N5"
                                     << QStringList{"192.168.137.10", "192.168.137.11", "192.168.137.12",
                                                    "192.168.137.13"}
                                     << server << "所有执行器均存在，ip自检一切正常。";
        QTest::addRow("head and encoder missing") << "WQ2-N5" << QStringList{"192.168.137.12", "192.168.137.13"}
                                                  << server << "头部192.168.137.10  编码器192.168.137.11  \n" + advice;
        QTest::addRow("other prefix missing")
            << "WQ2-N5" << QStringList{"192.168.137.10", "192.168.137.11", "192.168.137.12"} << server
            << "Odd192.168.137.13  \n" + advice;
        QTest::addRow("only pid") << "WQ1-N2" << QStringList{} << QString() << "所有执行器均存在，ip自检一切正常。";
        QTest::addRow("not in the file, a server set")
            << "WQ9" << QStringList{} << server
            << "您所选择的机器人类型暂不支持自检，请联网自动更新配置文件,若仍不成功请耐心等待后续支持";
        // Without a server nothing is ever fetched: updating cannot help.
        QTest::addRow("not in the file, no server")
            << "WQ9" << QStringList{} << QString()
            << "您所选择的机器人类型暂不支持自检：没有该机型的数据，且设置中未配置文件服务器，无法更新数据文件";
    }

    void presence()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, present);
        QFETCH(QString, server);
        QFETCH(QString, text);
        QVERIFY(RobotCheck::robot_type_file_init(offline_file));
        AppSettings::cloud_server = server;
        auto no_server = qScopeGuard([] { AppSettings::cloud_server.clear(); });
        Offline o;
        for (QString const& ip : present)
            o.add(ip);
        if (!present.contains("192.168.137.11"))
            o.add("192.168.137.11", 2, false); // found, no thread yet: not present
        o.wizard.selected_robot_type = model;
        o.wizard.ip_check();
        QCOMPARE(o.wizard.ui->textBrowser_lack_ip->toPlainText(), text);
        QCOMPARE(QStringList(o.wizard.present_ips.toList()), present);
    }

    void versions_data()
    {
        QTest::addColumn<QString>("comm");
        QTest::addColumn<QString>("drv");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("silent"); // an actuator that does not answer this check
        QTest::addColumn<bool>("english");
        QTest::addRow("both empty") << ""
                                    << ""
                                    << "注意：驱动版本和通讯版本均未输入，不进行检查" << QString() << false;
        QTest::addRow("both right") << "0.3.0.6"
                                    << "1.1"
                                    << "目前所有存在的执行器,版本均检查通过" << QString() << false;
        QTest::addRow("comm only, right")
            << "0.3.0.6"
            << ""
            << "目前所有存在的执行器,版本均检查通过\n注意：驱动版本未输入，将只检查通讯版本" << QString() << false;
        QTest::addRow("trailing space") << "0.3.0.6 "
                                        << ""
                                        << "头部192.168.137.10,通讯版本未通过检查，其通讯版本为0.3.0.6\n"
                                           "编码器192.168.137.11,通讯版本未通过检查，其通讯版本为0.3.0.6\n"
                                           "注意：驱动版本未输入，将只检查通讯版本"
                                        << QString() << false;
        QTest::addRow("both wrong")
            << "1"
            << "2"
            << "头部192.168.137.10,通讯版本未通过检查，其通讯版本为0.3.0.6,驱动版本未通过检查，其驱动版本为1.1\n"
               "编码器192.168.137.11,通讯版本未通过检查，其通讯版本为0.3.0.6,驱动版本未通过检查，其驱动版本为1.1"
            << QString() << false;
        QTest::addRow("driver only, wrong") << ""
                                            << "2"
                                            << "头部192.168.137.10,驱动版本未通过检查，其驱动版本为1.1\n"
                                               "编码器192.168.137.11,驱动版本未通过检查，其驱动版本为1.1\n"
                                               "注意：通讯版本未输入，将只检查驱动版本"
                                            << QString() << false;
        // The encoder stored the right versions earlier but is silent now.
        QTest::addRow("one silent") << "0.3.0.6"
                                    << "1.1"
                                    << "编码器192.168.137.11丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在"
                                    << "192.168.137.11" << false;
        // In English the area's name, the address and each result stand
        // apart.
        QTest::addRow("both wrong, english")
            << "1"
            << "2"
            << "head 192.168.137.10, communication version check failed: the actuator has 0.3.0.6, driver version "
               "check failed: the actuator has 1.1\n"
               "encoder 192.168.137.11, communication version check failed: the actuator has 0.3.0.6, driver "
               "version check failed: the actuator has 1.1"
            << QString() << true;
    }

    void versions()
    {
        QFETCH(QString, comm);
        QFETCH(QString, drv);
        QFETCH(QString, text);
        QFETCH(QString, silent);
        QFETCH(bool, english);
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        QVERIFY(RobotCheck::robot_type_file_init(offline_file));
        Offline o;
        QMap<QString, ActuatorThread*> threads;
        threads.insert("192.168.137.10", o.add("192.168.137.10"));
        threads.insert("192.168.137.11", o.add("192.168.137.11"));
        o.choose(o.wizard.ui->toolButton_WQ2N5);
        o.wizard.ui->push_next->click();
        o.wizard.ui->lineEdit_comm->setText(comm);
        o.wizard.ui->lineEdit_drv->setText(drv);
        o.wizard.ui->pushButton_edition_check->click();
        QCOMPARE(o.sent, (QStringList{"192.168.137.10|get_comm", "192.168.137.11|get_comm"}));
        QCOMPARE(o.wizard.ui->textBrowser_edition_results->toPlainText(),
                 english ? QStringLiteral("Checking...") : QStringLiteral("检查中..."));
        QCOMPARE(o.wizard.edition_timer.interval(), 1000);
        // The answers of the threads (an unstarted thread reports nothing itself).
        for (auto it = threads.constBegin(); it != threads.constEnd(); ++it) {
            if (it.key() != silent)
                emit it.value()->update_info_signal(QStringLiteral("get_comm"), QString(), it.key());
        }
        QVERIFY(o.wizard.edition_timer.isActive());
        // Every answer is in: the second of waiting is cut short.
        o.wizard.edition_timer.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(!o.wizard.edition_timer.isActive(), 3000);
        QCOMPARE(o.wizard.ui->textBrowser_edition_results->toPlainText(), text);
    }

    void version_of_a_lost_actuator_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("text");
        QTest::addRow("chinese") << false
                                 << QStringLiteral(
                                        "头部192.168.137.10丢失，请退出后重新搜索，若仍丢失请检查执行器是否存在\n"
                                        "注意：驱动版本未输入，将只检查通讯版本");
        // The address stands apart from the area's name.
        QTest::addRow("english") << true
                                 << QStringLiteral("192.168.137.10 (head) is missing. Leave the self-check and search "
                                                   "again; if it is still missing, check that the actuator is "
                                                   "connected\nNote: no driver version entered; only the "
                                                   "communication version is checked");
    }

    void version_of_a_lost_actuator()
    {
        QFETCH(bool, english);
        QFETCH(QString, text);
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        QVERIFY(RobotCheck::robot_type_file_init(offline_file));
        Offline o;
        o.add("192.168.137.10");
        o.choose(o.wizard.ui->toolButton_WQ2N5);
        o.wizard.edition_check("x", "");
        o.registry.clear_dev_item();
        QCOMPARE(o.wizard.edition_timer.interval(), 1000);
        QVERIFY(o.wizard.edition_timer.isActive());
        // No reply can come from an actuator that is gone: the second of
        // waiting is cut short.
        o.wizard.edition_timer.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(!o.wizard.edition_timer.isActive(), 3000);
        QCOMPARE(o.wizard.ui->textBrowser_edition_results->toPlainText(), text);
    }

    void assembly_caption_in_english()
    {
        // The picture's caption keeps the address apart from its words.
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&translator);
        auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        Sim s;
        QVERIFY(s.up());
        s.to_region(2);
        QVERIFY(s.wait_text(QStringLiteral("127.0.73.1 Forward rotation")));
    }

    void no_present_actuator()
    {
        QVERIFY(RobotCheck::robot_type_file_init(offline_file));
        Offline o;
        o.choose(o.wizard.ui->toolButton_WQ1N2);
        o.wizard.edition_check("1", "2");
        QCOMPARE(o.wizard.ui->textBrowser_edition_results->toPlainText(),
                 QStringLiteral("您所选择的机器人类型无任何一个存在的ip,无法进行版本检查"));
        QVERIFY(!o.wizard.edition_timer.isActive());
        o.wizard.config_check();
        QVERIFY(!o.wizard.config_timer.isActive());
        QVERIFY(o.sent.isEmpty());
    }

    void configuration_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("subs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("generation");
        const QString note = QStringLiteral(
            "\n注意:当前检查机型为WQ1-N2,该机型执行器配置检查中,不检查通讯板型号,对于最大电流,与设定值的误差小于1即为该项通过。");
        QTest::addRow("pass") << "WQ2-N5" << QStringList{"ORX-80", "ORX-60"} << QStringList{"A", "A"}
                              << "目前所有存在的执行器,配置均检查通过" << 2;
        QTest::addRow("pass, WQ1-N2 note") << "WQ1-N2" << QStringList{"ORX-60"} << QStringList{"A"}
                                           << "目前所有存在的执行器,配置均检查通过" + note << 2;
        QTest::addRow("nothing matched")
            << "WQ2-N5" << QStringList{} << QStringList{}
            << "头部192.168.137.10,执行器配置错误,正确的配置版本为ORX-60正确的配置子版本为A,"
               "当前的配置型号未知，当前的配置子版本未知，无执行器配置型号为当前配置"
            << 2;
        QTest::addRow("type and sub-version apart")
            << "WQ2-N5" << QStringList{"ORX-60", "ORX-80"} << QStringList{"B", "A"}
            << "头部192.168.137.10,执行器配置错误,正确的配置版本为ORX-60正确的配置子版本为A,当前的配置型号为ORX-60,当前的配置子版本为B"
            << 2;
        // The third generation does not answer the named request: not
        // checked, which is no failure.
        QTest::addRow("third generation")
            << "WQ2-N5" << QStringList{} << QStringList{} << "头部192.168.137.10,第三代执行器，配置未检查" << 3;
    }

    void configuration()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, types);
        QFETCH(QStringList, subs);
        QFETCH(QString, text);
        QFETCH(int, generation);
        QByteArray file = offline_file;
        file.replace("\"WQ1-N2\": {\"pid\": {}}",
                     "\"WQ1-N2\": {\"192.168.137.10\": {\"name\": \"Head_1\", \"ActuatorType\": \"ORX-60\", "
                     "\"Actuatoredition\": \"A\"}, \"192.168.137.11\": {\"name\": \"Encoder\"}}");
        QVERIFY(RobotCheck::robot_type_file_init(file));
        Offline o;
        for (char const* ip : {"192.168.137.10", "192.168.137.11"}) {
            ActuatorThread* t = o.add(QLatin1String(ip), generation);
            t->info_data.actuator_type_list.set(types);
            t->info_data.sub_version_list.set(subs);
        }
        o.choose(model == "WQ1-N2" ? o.wizard.ui->toolButton_WQ1N2 : o.wizard.ui->toolButton_WQ2N5);
        o.wizard.ui->push_next->click();
        o.wizard.ui->push_next->click();
        if (generation == 3)
            QCOMPARE(o.sent, QStringList());
        else
            QCOMPARE(o.sent, (QStringList{"192.168.137.10|get_ctrl_config", "192.168.137.11|get_ctrl_config"}));
        QCOMPARE(o.wizard.config_timer.interval(), 2000);
        QVERIFY(o.wizard.config_timer.isActive());
        QCOMPARE(o.wizard.ui->textBrowser_config_results->toPlainText(), QStringLiteral("检查中..."));
        // No reply can come here: the two seconds of waiting are cut short.
        o.wizard.config_timer.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(!o.wizard.config_timer.isActive(), 4000);
        // The encoder takes no part in the configuration check.
        QCOMPARE(o.wizard.ui->textBrowser_config_results->toPlainText(), text);
    }

    void region_without_present_actuators()
    {
        QVERIFY(RobotCheck::robot_type_file_init(offline_file));
        Offline o;
        o.choose(o.wizard.ui->toolButton_WQ2N5);
        QVERIFY(!o.wizard.assembly_check_prepare(5));
        QCOMPARE(o.wizard.ui->steps->currentIndex(), 6);
        QCOMPARE(o.wizard.ui->label_body->text(), QStringLiteral("左腿区域检查"));
        QCOMPARE(o.wizard.ui->textBrowser_assembly_results->toPlainText(),
                 QStringLiteral("该区域ip均不存在,无法进行装配准确性检查"));
        QVERIFY(!o.wizard.ui->pushButton_continue->isVisibleTo(&o.wizard));
        QVERIFY(o.wizard.ui->pushButton_return_check->isVisibleTo(&o.wizard));
    }

    // ---- assembly direction against the simulator ----

    // Against the simulator: the version check passes while the actuators
    // answer (the control), and reports them lost once their process is
    // stopped, although their versions are still stored.
    // A wizard let go of while an actuator's thread reports to it leaves
    // nothing behind: Qt 5.15 tears a receiver's connections down in a way
    // that loses the slot object of a reply another thread is queuing at
    // that very moment. Many wizards in turn, each listening to a thread
    // that reports all the while; a sanitizer build's leak check tells
    // (elsewhere this only shows that nothing crashes).
    void wizard_let_go_while_its_actuator_reports()
    {
        QString const ip = QStringLiteral("192.168.137.20");
        QVERIFY(RobotCheck::robot_type_file_init(QStringLiteral(R"({"robot_type": {"WQ2-N5": {
            "%1": {"name": "LeftHand_shoulder", "ActuatorType": "ORX-60", "Actuatoredition": "A",
                   "pid": {"control_position_kp": 9, "control_velocity_kp": 0.5, "control_velocity_ki": 0.0125}},
            "pid": {}}}})")
                                                     .arg(ip)
                                                     .toUtf8()));
        Offline o;
        ActuatorThread* const thread = o.add(ip);
        std::atomic<bool> done{false};
        std::thread reporter([&] {
            QString const flags = QStringLiteral("get_flag_of_operation");
            QString const gains = QStringLiteral("get_pid_param_imm");
            QString const state;
            // Paced as a busy actuator's replies come, so that the
            // wizard's thread keeps up with them.
            while (!done) {
                emit thread->update_info_signal(flags, state, ip);
                emit thread->update_run_signal(gains, state, ip);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        int listened = 0;
        for (int i = 0; i < 300; ++i) {
            RobotCheck wizard(o.registry, o.clock, nullptr);
            wizard.selected_robot_type = QStringLiteral("WQ2-N5");
            int const sent = o.sent.size();
            if (wizard.assembly_check_prepare(2)) {
                // The preparation's first step at once: the wizard listens
                // to the thread from there on, and asks for the flags.
                QMetaObject::invokeMethod(&wizard.prepare_timer, "timeout");
                QCoreApplication::processEvents();
                listened += o.sent.size() > sent ? 1 : 0;
            }
        }
        done = true;
        reporter.join();
        QCOMPARE(listened, 300);
    }

    void versions_of_a_stopped_simulator()
    {
        Sim s;
        QVERIFY(s.up());
        s.wizard->ui->toolButton_WQ2N5->click();
        s.wizard->ui->push_next->click();
        s.wizard->edition_check(QStringLiteral("0.3.0.6"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->edition_timer.isActive(), 3000);
        const QString control = s.wizard->ui->textBrowser_edition_results->toPlainText();
        QVERIFY2(!control.contains(QStringLiteral("丢失")), qPrintable(control));
        QVERIFY2(control.contains(QStringLiteral("127.0.73.2,通讯版本未通过检查，其通讯版本为3.0.1.2")),
                 qPrintable(control));
        QCOMPARE(::kill(pid_t(s.process.process.processId()), SIGSTOP), 0);
        s.wizard->edition_check(QStringLiteral("0.3.0.6"), QString());
        QCOMPARE(s.wizard->edition_timer.interval(), 1000);
        QVERIFY(s.wizard->edition_timer.isActive());
        // No reply can come from a stopped simulator: the second of waiting
        // is cut short.
        s.wizard->edition_timer.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->edition_timer.isActive(), 3000);
        const QString stopped = s.wizard->ui->textBrowser_edition_results->toPlainText();
        QCOMPARE(::kill(pid_t(s.process.process.processId()), SIGCONT), 0);
        for (char const* ip : {"127.0.73.1", "127.0.73.2", "127.0.73.3"})
            QVERIFY2(stopped.contains(QLatin1String(ip) + QStringLiteral("丢失")), qPrintable(stopped));
        QVERIFY2(!stopped.contains(QStringLiteral("均检查通过")), qPrintable(stopped));
    }

    void assembly_full_run()
    {
        Sim s;
        QVERIFY(s.up());
        const Gains before1 = s.gains("127.0.73.1"), before2 = s.gains("127.0.73.2");
        int const flag1 = s.pid_flag("127.0.73.1");
        s.to_region(2);
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成"));
        // Read (and answered) before anything was written.
        QVERIFY2(s.first_write_after_reads("127.0.73.1"), qPrintable(s.timeline.join('\n')));
        QCOMPARE(s.gains_now("127.0.73.1"), (Gains{"11.5", "0.25", "1.23457"}));
        CONTINUE_UNTIL(s, "ip为127.0.73.1的执行器正转到位");
        CONTINUE_UNTIL(s, "ip为127.0.73.1的执行器反转到位");
        QVERIFY(s.text().contains("127.0.73.2"));
        s.click("pushButton_continue");
        QVERIFY(s.wait_text("ip为127.0.73.2的执行器的装配准确性检查的准备工作已完成", 10000));
        QVERIFY2(s.first_write_after_reads("127.0.73.2"), qPrintable(s.timeline.join('\n')));
        CONTINUE_UNTIL(s, "ip为127.0.73.2的执行器正转到位");
        CONTINUE_UNTIL(s,
                       "ip为127.0.73.2的执行器反转到位,请人工观察运动方向以及运动电机是否正常,(继续将恢复临时pid参数)");
        s.click("pushButton_continue");
        QVERIFY(s.wait_text("该区域的所有存在的执行器均检查完毕", 10000));
        // Next region: the right arm's only actuator has no usable gains.
        s.click("pushButton_continue");
        QVERIFY(s.wait_text("127.0.73.3"));
        QVERIFY(s.text().contains("control_velocity_kp"));
        QCOMPARE(s.label_body(), QStringLiteral("右臂区域检查"));
        s.click("pushButton_skip");
        QVERIFY(s.wait_text("该区域的所有存在的执行器均检查完毕", 5000));
        s.click("pushButton_continue");
        QVERIFY(s.wait_text("装配准确性检查完成,请退出"));
        QVERIFY(!s.wrote("127.0.73.3"));
        QCOMPARE(s.gains("127.0.73.1"), before1);
        QCOMPARE(s.gains("127.0.73.2"), before2);
        QCOMPARE(s.pid_flag("127.0.73.1"), flag1);
        QCOMPARE(s.joint("127.0.73.1"), QStringLiteral("disabled"));
        QCOMPARE(s.joint("127.0.73.2"), QStringLiteral("disabled"));
        QVERIFY(!s.thread("127.0.73.1")->control_data.position_flag);
    }

    // The operator turned both joints in velocity mode and stopped them
    // before the check: the check's motions, in position mode, get no
    // set-point of a velocity or current mode (it would undo the mode the
    // check chose), and no joint is named as unconfirmed at rest.
    void assembly_after_a_velocity_motion_keeps_to_position_mode()
    {
        Sim s;
        QVERIFY(s.up());
        QStringList const ips = {QStringLiteral("127.0.73.1"), QStringLiteral("127.0.73.2")};
        QList<std::shared_ptr<QSignalSpy>> named;
        for (QString const& ip : ips) {
            DevItemManager* const entry = s.rig->entry(ip);
            entry->thread->control_data.position_flag = true;
            entry->motion.enable();
            for (ActuatorGeneration::request_t const& request :
                 {ActuatorGeneration::mode_request(entry->protocol_version, 2),
                  ActuatorGeneration::set_point_request(entry->protocol_version, 2, 30.0f, 0.0f, 0.0f)})
                entry->motion.set_point(request.name, request.data);
            named << std::make_shared<QSignalSpy>(entry, &DevItemManager::rest_unconfirmed_signal);
        }
        QVERIFY(position_after(s.thread(ips.first())->control_data, s.clock, 300).time >= 0);
        for (QString const& ip : ips) {
            DevItemManager* const entry = s.rig->entry(ip);
            entry->motion.stop();
            QVERIFY(QTest::qWaitFor([&] { return !entry->motion.told_to_move(); }, 5000));
        }
        s.timeline.clear();
        // The JSON joint's requests as they cross the wire.
        WireTap tap(QHostAddress(ips.first()), 1);
        bool const tapped = tap.start();
        s.to_region(2);
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成"));
        CONTINUE_UNTIL(s, "ip为127.0.73.1的执行器正转到位");
        CONTINUE_UNTIL(s, "ip为127.0.73.1的执行器反转到位");
        s.click("pushButton_continue");
        QVERIFY(s.wait_text("ip为127.0.73.2的执行器的装配准确性检查的准备工作已完成", 10000));
        CONTINUE_UNTIL(s, "ip为127.0.73.2的执行器正转到位");
        CONTINUE_UNTIL(s, "ip为127.0.73.2的执行器反转到位");
        // A repeat in another mode comes every 0.1 s while it lasts.
        QVERIFY(wait_past(300));
        for (QString const& ip : ips) {
            int const generation = s.rig->entry(ip)->protocol_version;
            QString const word = ip + "|" + ActuatorGeneration::mode_request(generation, 1).name;
            QStringList other_modes;
            for (int mode : {2, 3})
                other_modes << ip + "|"
                                   + ActuatorGeneration::set_point_request(generation, mode, 0.0f, 0.0f, 0.0f).name;
            int const first_word = s.timeline.indexOf(word);
            QVERIFY2(first_word >= 0, qPrintable(s.timeline.join('\n')));
            QStringList during;
            for (int i = first_word; i < s.timeline.size(); ++i) {
                if (other_modes.contains(s.timeline.at(i)))
                    during << QStringLiteral("%1: %2").arg(i).arg(s.timeline.at(i));
            }
            qInfo() << ip << "set-points of another mode during the check:" << during.size();
            QVERIFY2(during.isEmpty(), qPrintable(during.join(QStringLiteral("; "))));
        }
        for (auto const& spy : named)
            QCOMPARE(spy->count(), 0);
        if (!tapped)
            QSKIP("no packet socket (needs CAP_NET_RAW): the wire was not read");
        QStringList on_wire;
        bool position_mode = false;
        for (WireTap::datagram_t const& d : tap.taken()) {
            QJsonObject const o = QJsonDocument::fromJson(d.payload).object();
            QString const target = o.value(QStringLiteral("reqTarget")).toString();
            if (target == QLatin1String("/mode_of_operation"))
                position_mode = o.value(QStringLiteral("mode_of_operation")).toInt() == 1;
            else if (position_mode
                     && (target == QLatin1String("/velocity_control") || target == QLatin1String("/current_control")))
                on_wire << QString::fromUtf8(d.payload);
        }
        qInfo() << "on the wire, set-points of another mode in position mode:" << on_wire.size();
        QVERIFY2(on_wire.isEmpty(), qPrintable(on_wire.join(QStringLiteral("; "))));
    }

    void assembly_time_out_then_skip_and_close()
    {
        Sim s;
        QVERIFY(s.up());
        const Gains before1 = s.gains("127.0.73.1"), before2 = s.gains("127.0.73.2");
        s.to_region(2);
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成"));
        s.hold_joint = "127.0.73.1"; // the joint is switched off again right after each enable
        // The motion's ticks: four steps to the start, then the time-out
        // with the seventieth tick of waiting, seven seconds of 100 ms.
        int ticks = 0;
        const QMetaObject::Connection counter = connect(&s.wizard->motion_timer, &QTimer::timeout, s.wizard.get(),
                                                        [&ticks] { ++ticks; });
        CONTINUE_UNTIL(s, "ip为127.0.73.1的执行器,正在开始正转");
        QCOMPARE(s.wizard->motion_timer.interval(), 100);
        // The joint cannot arrive: the seven seconds of waiting are cut short.
        s.wizard->motion_timer.start(5);
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器7秒未到位,已失能", 12000));
        disconnect(counter);
        QCOMPARE(ticks, 4 + 70);
        s.hold_joint.clear();
        QCOMPARE(s.joint("127.0.73.1"), QStringLiteral("disabled"));
        s.click("pushButton_skip");
        QVERIFY(s.wait_text("ip为127.0.73.2的执行器的装配准确性检查的准备工作已完成", 10000));
        QCOMPARE(s.gains("127.0.73.1"), before1);
        // Closing with the next actuator prepared gives it its own gains back.
        s.wizard->close();
        QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->restore_timer.isActive(), 5000);
        QCOMPARE(s.gains("127.0.73.2"), before2);
        QCOMPARE(s.joint("127.0.73.2"), QStringLiteral("disabled"));
    }

    // A motion that failed has not passed: "continue" then runs the same
    // motion again instead of the next one, as if the failed one had been
    // seen. The joint's measured travel tells which way it went.
    void assembly_continue_after_a_failed_motion_repeats_it_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addRow("time-out") << "time-out";
        QTest::addRow("no position") << "no position";
    }

    void assembly_continue_after_a_failed_motion_repeats_it()
    {
        QFETCH(QString, failure);
        Sim s;
        QVERIFY(s.up());
        const QString ip = QStringLiteral("127.0.73.1");
        const Gains before = s.gains(ip);
        s.to_region(2);
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成"));
        if (failure == "time-out") {
            s.hold_joint = ip; // switched off again right after each enable
            CONTINUE_UNTIL(s, "ip为127.0.73.1的执行器,正在开始正转");
            s.wizard->motion_timer.start(5); // the seven seconds cut short
            QVERIFY(s.wait_text("ip为127.0.73.1的执行器7秒未到位,已失能"));
            s.hold_joint.clear();
        } else {
            // A stopped simulator measures nothing.
            QCOMPARE(::kill(pid_t(s.process.process.processId()), SIGSTOP), 0);
            s.click("pushButton_continue");
            QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->motion_timer.isActive(), 5000);
            QCOMPARE(::kill(pid_t(s.process.process.processId()), SIGCONT), 0);
            QVERIFY2(s.text().contains("获取不到最新的位置数据") || s.text().contains("获取位置失败"),
                     qPrintable(s.text()));
        }
        QVERIFY(s.wizard->ui->pushButton_continue->isVisible());
        QCOMPARE(s.joint(ip), QStringLiteral("disabled"));

        ActuatorThread::ActuatorControlData& cd = s.thread(ip)->control_data;
        cd.position_flag = true; // measured between the motions too
        const ActuatorThread::TimeData from = position_after(cd, s.clock, 0);
        QVERIFY(from.time >= 0);
        s.click("pushButton_continue");
        const QString retry = QStringLiteral("获取不到最新的位置数据,请重试");
        QElapsedTimer waited;
        waited.start();
        // "正转到位" or "反转到位", whichever way it went.
        while (!s.text().contains("转到位") && !s.text().contains(retry) && waited.elapsed() < 12000)
            QTest::qWait(20);
        if (s.text().contains(retry))
            QSKIP("the position sample came too late for a motion on this busy machine: nothing judged");
        QVERIFY2(s.text().contains("转到位"), qPrintable(s.text()));
        bool ok = false;
        const ActuatorThread::TimeData to = cd.get_timedata_back(cd.position, ok);
        QVERIFY(ok);
        double const travel = double(to.value) - double(from.value);
        qInfo() << "travel after continue:" << travel << "deg; shows" << s.text();
        QVERIFY2(travel > 5.0, qPrintable(QString::number(travel)));
        QVERIFY2(s.text().contains("ip为127.0.73.1的执行器正转到位"), qPrintable(s.text()));

        // Passed now: the next continue turns it back.
        CONTINUE_UNTIL(s, "ip为127.0.73.1的执行器反转到位");
        s.wizard->close();
        QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->restore_timer.isActive(), 5000);
        QCOMPARE(s.gains(ip), before);
        QCOMPARE(s.joint(ip), QStringLiteral("disabled"));
    }

    void assembly_retry_then_close()
    {
        Sim s;
        QVERIFY(s.up());
        const Gains before = s.gains("127.0.73.1");
        s.to_region(2);
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成"));
        CONTINUE_UNTIL(s, "ip为127.0.73.1的执行器正转到位");
        s.click("pushButton_retry");
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器,正在开始正转"));
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器正转到位"));
        QCOMPARE(s.timeline.filter("127.0.73.1|set_control_word|15").size(), 2);
        s.wizard->close();
        QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->restore_timer.isActive(), 5000);
        QCOMPARE(s.gains("127.0.73.1"), before);
        QCOMPARE(s.joint("127.0.73.1"), QStringLiteral("disabled"));
        QCOMPARE(s.wizard->ui->steps->currentIndex(), 0);
    }

    void assembly_close_during_motion()
    {
        Sim s;
        QVERIFY(s.up());
        const Gains before = s.gains("127.0.73.2");
        s.to_region(2);
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成"));
        s.click("pushButton_skip");
        QVERIFY(s.wait_text("ip为127.0.73.2的执行器的装配准确性检查的准备工作已完成", 10000));
        s.hold_joint = "127.0.73.2"; // keeps it from arriving while we close
        CONTINUE_UNTIL(s, "ip为127.0.73.2的执行器,正在开始正转");
        QTRY_VERIFY_WITH_TIMEOUT(s.timeline.filter("127.0.73.2|rmaio_set_ctrl_word|0xf002").size() == 1, 3000);
        s.hold_joint.clear();
        s.wizard->close();
        QVERIFY(!s.wizard->motion_timer.isActive());
        QCOMPARE(s.timeline.filter("127.0.73.2|rmaio_set_ctrl_word").last(),
                 QStringLiteral("127.0.73.2|rmaio_set_ctrl_word|0xf001"));
        QVERIFY(!s.thread("127.0.73.2")->control_data.position_flag);
        QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->restore_timer.isActive(), 5000);
        QCOMPARE(s.gains("127.0.73.2"), before);
        QCOMPARE(s.joint("127.0.73.2"), QStringLiteral("disabled"));
    }

    // Choosing the region again while the restore has not yet run: the
    // second preparation reads the temporary gains, but the values put back
    // at the end are still those read before the first write.
    void assembly_saves_once_per_actuator()
    {
        Sim s;
        QVERIFY(s.up());
        const Gains before = s.gains("127.0.73.1");
        s.to_region(2);
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成"));
        s.click("pushButton_return_check");
        s.wizard->ui->check_lefthand->click();
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成"));
        QCOMPARE(s.wizard->saved_position_kp_imm, before.at(0).toFloat());
        s.wizard->close();
        QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->restore_timer.isActive(), 5000);
        QCOMPARE(s.gains("127.0.73.1"), before);
    }

    // Leaving the step with the previous-step button during a motion.
    void assembly_previous_step_during_motion()
    {
        Sim s;
        QVERIFY(s.up());
        const Gains before = s.gains("127.0.73.1");
        s.to_region(2);
        QVERIFY(s.wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成"));
        s.hold_joint = "127.0.73.1";
        CONTINUE_UNTIL(s, "ip为127.0.73.1的执行器,正在开始正转");
        QTRY_VERIFY_WITH_TIMEOUT(s.timeline.filter("127.0.73.1|set_control_word|15").size() == 1, 3000);
        s.hold_joint.clear();
        s.wizard->ui->push_return->click();
        QCOMPARE(s.wizard->step, 3);
        QVERIFY(!s.wizard->motion_timer.isActive());
        QCOMPARE(s.timeline.filter("127.0.73.1|set_control_word").last(),
                 QStringLiteral("127.0.73.1|set_control_word|6"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->restore_timer.isActive(), 5000);
        QCOMPARE(s.gains("127.0.73.1"), before);
        QCOMPARE(s.joint("127.0.73.1"), QStringLiteral("disabled"));
    }

    // ---- the assembly check leaves every actuator as it found it, with
    // slow replies ----

    // Leaving the step while the first actuator is being prepared: before
    // its reads are answered (nothing saved yet, so nothing to restore) or
    // once its temporary flag is written.
    void assembly_slow_leave_while_preparing_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("after");
        const QString reads = "127.0.73.1|get_pid_param_imm", flag = "127.0.73.1|set_flag_of_operation";
        QTest::addRow("previous before the replies, 150 ms") << 150 << "previous" << reads;
        QTest::addRow("return before the replies, 150 ms") << 150 << "return" << reads;
        QTest::addRow("close before the replies, 150 ms") << 150 << "close" << reads;
        QTest::addRow("previous after the flag write, 150 ms") << 150 << "previous" << flag;
        QTest::addRow("previous before the replies, 300 ms") << 300 << "previous" << reads;
        QTest::addRow("return before the replies, 300 ms") << 300 << "return" << reads;
        QTest::addRow("return after the flag write, 300 ms") << 300 << "return" << flag;
        QTest::addRow("close after the flag write, 300 ms") << 300 << "close" << flag;
    }

    void assembly_slow_leave_while_preparing()
    {
        QFETCH(int, delay);
        QFETCH(QString, leave);
        QFETCH(QString, after);
        Sim* s = slow_sim(delay);
        QVERIFY(s != nullptr);
        s->leave_after(after, leave);
        s->to_region(2);
        QTRY_VERIFY_WITH_TIMEOUT(s->left, 10000);
        QVERIFY(s->settle());
        const QString diff = slow_changed();
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        slow_clean = true;
    }

    // "跳过" clicked twice moves on by one actuator: the next one is
    // prepared and stays the one under check; the one after it is never
    // touched.
    void assembly_slow_skip_twice_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("region");
        QTest::addColumn<int>("gap");
        // The delays alternate from case to case so that neighbouring cases
        // share their simulator.
        QTest::addRow("prepared, at once, 300 ms") << 300 << 2 << 0;
        QTest::addRow("prepared, 0.9 s apart, 300 ms") << 300 << 2 << 900;
        QTest::addRow("no usable gains, 0.5 s apart, 300 ms") << 300 << 4 << 500;
        QTest::addRow("prepared, 0.9 s apart, 150 ms") << 150 << 2 << 900;
        QTest::addRow("no usable gains, 0.5 s apart, 150 ms") << 150 << 4 << 500;
    }

    void assembly_slow_skip_twice()
    {
        QFETCH(int, delay);
        QFETCH(int, region);
        QFETCH(int, gap);
        const QStringList ips = region == 2 ? QStringList{"127.0.73.1", "127.0.73.2", "127.0.73.3"}
                                            : QStringList{"127.0.73.5", "127.0.73.6", "127.0.73.7"};
        Sim* s = slow_sim(delay);
        QVERIFY(s != nullptr);
        s->to_region(region);
        QVERIFY(s->wait_text(region == 2 ? "ip为" + ips[0] + "的执行器的装配准确性检查的准备工作已完成"
                                         : "ip为" + ips[0] + "的执行器缺少有效的临时pid参数",
                             15000));
        QVERIFY(s->click_shown("pushButton_skip"));
        wait_clock(s->clock, s->clock.elapsed() + gap);
        QVERIFY(s->click_shown("pushButton_skip"));
        const QString prepared = "ip为" + ips[1] + "的执行器的装配准确性检查的准备工作已完成";
        QVERIFY(s->wait_text(prepared, 15000));
        QVERIFY(s->settle());
        QCOMPARE(s->wizard->region_ip_index, 1);
        QVERIFY2(s->text().contains(prepared), qPrintable(s->text()));
        QVERIFY2(!s->wrote(ips[2]), qPrintable(s->timeline.join('\n')));
        s->leave("close");
        QVERIFY(s->settle());
        const QString diff = slow_changed();
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        slow_clean = true;
    }

    // Leaving while a slow restore holds back the advance that continue
    // (after the reverse motion) or skip planned: the advance is dropped,
    // no further actuator is prepared. Continue is taken at 150 ms.
    void assembly_slow_leave_with_advance_waiting_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("leave");
        QTest::addRow("continue, then close, 150 ms") << 150 << "continue"
                                                      << "close";
        QTest::addRow("continue, then return, 150 ms") << 150 << "continue"
                                                       << "return";
        QTest::addRow("skip, then close, 150 ms") << 150 << "skip"
                                                  << "close";
        QTest::addRow("skip, then close, 300 ms") << 300 << "skip"
                                                  << "close";
        QTest::addRow("skip, then return, 300 ms") << 300 << "skip"
                                                   << "return";
    }

    void assembly_slow_leave_with_advance_waiting()
    {
        QFETCH(int, delay);
        QFETCH(QString, trigger);
        QFETCH(QString, leave);
        Sim* s = slow_sim(delay);
        QVERIFY(s != nullptr);
        s->to_region(2);
        QVERIFY(s->wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成", 15000));
        if (trigger == "continue") {
            // A motion starts from a position sample younger than 100 ms at
            // the worker's third tick, 200 ms after its first asked for
            // them: a held-back reply leaves a slow build too little of
            // that. The joint is watched here (its samples polled, as the
            // monitor page does) from before each continue, so the motions
            // these cases need do not hang on that.
            auto const watch = [s] {
                ActuatorThread::ActuatorControlData& joint = s->thread(QStringLiteral("127.0.73.1"))->control_data;
                joint.position_flag = true;
                return QTest::qWaitFor(
                    [&] {
                        bool ok = false;
                        ActuatorThread::TimeData const newest = joint.get_timedata_back_try(joint.position, ok);
                        return ok && s->clock.nsecsElapsed() - newest.time < 50000000;
                    },
                    10000);
            };
            QVERIFY(watch());
            CONTINUE_UNTIL(*s, "ip为127.0.73.1的执行器正转到位");
            QVERIFY(watch());
            CONTINUE_UNTIL(*s, "ip为127.0.73.1的执行器反转到位");
        }
        const qint64 clicked = s->clock.elapsed();
        QVERIFY(s->click_shown(trigger == "continue" ? "pushButton_continue" : "pushButton_skip"));
        // The advance comes a second after the click; the restore, slowed by
        // the held-back replies, is still under way then, so the advance
        // waits for it.
        wait_clock(s->clock, clicked + 1150);
        QVERIFY2(s->wizard->restore_timer.isActive(), "the restore ended before the advance was due");
        s->leave(leave);
        QVERIFY(s->settle());
        QVERIFY2(!s->wrote("127.0.73.2"), qPrintable(s->timeline.join('\n')));
        const QString diff = slow_changed();
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        slow_clean = true;
    }

    // A healthy joint whose replies come late (a busy machine, a loaded
    // network) still makes its motions: the check waits a while for the
    // first fresh position rather than failing the joint at once.
    void assembly_slow_joint_makes_its_motion_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addRow("300 ms") << 300;
    }

    void assembly_slow_joint_makes_its_motion()
    {
        QFETCH(int, delay);
        Sim* s = slow_sim(delay);
        QVERIFY(s != nullptr);
        s->to_region(2);
        QVERIFY(s->wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成", 15000));
        bool retry_asked = false;
        bool const reached = s->continue_until(QStringLiteral("ip为127.0.73.1的执行器正转到位"), retry_asked);
        QVERIFY2(reached && !retry_asked, qPrintable(s->text()));
        QVERIFY2(!s->text().contains(QStringLiteral("获取位置失败")), qPrintable(s->text()));
        s->leave("close");
        QVERIFY(s->settle());
        const QString diff = slow_changed();
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        slow_clean = true;
    }

    // Returning to the region page starts the restore of the actuator left
    // there; another region's actuator prepared and left before that
    // restore has ended is restored after it, not instead of it.
    void assembly_slow_restores_in_turn_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("leave");
        QTest::addRow("return, 300 ms") << 300 << "return";
        QTest::addRow("close, 300 ms") << 300 << "close";
        QTest::addRow("return, 150 ms") << 150 << "return";
        QTest::addRow("previous, 150 ms") << 150 << "previous";
    }

    void assembly_slow_restores_in_turn()
    {
        QFETCH(int, delay);
        QFETCH(QString, leave);
        Sim* s = slow_sim(delay);
        QVERIFY(s != nullptr);
        s->to_region(2);
        QVERIFY(s->wait_text("ip为127.0.73.1的执行器的装配准确性检查的准备工作已完成", 15000));
        s->leave("return");
        QVERIFY(s->wizard->restore_timer.isActive());
        s->leave_after("127.0.73.4|set_flag_of_operation", leave);
        s->last_action = s->clock.elapsed();
        s->wizard->ui->check_righthand->click();
        QTRY_VERIFY_WITH_TIMEOUT(s->left, 10000);
        QVERIFY2(s->restore_at_leave, "the first restore ended before the second actuator was left");
        QVERIFY(s->settle());
        const QString diff = slow_changed();
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        slow_clean = true;
    }

    void cleanupTestCase() { slow.reset(); }

    void screenshots()
    {
        const QString out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
        QVERIFY(QDir().mkpath(out));
        Sim s;
        QVERIFY(s.up());
        for (int english = 0; english < 2; ++english) {
            QTranslator translator;
            if (english) {
                QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
                QCoreApplication::installTranslator(&translator);
                s.wizard->retranslateUi();
            }
            const QString lang = english ? QStringLiteral("en") : QStringLiteral("zh");
            auto shot = [&](QString const& name) {
                QTest::qWait(150); // laid out and drawn before the grab
                // The resources picture the models' own addresses; these
                // stand in for the simulated ones.
                for (char const* way : {"normal", "reverse"})
                    s.wizard->ui->textBrowser_assembly_results->document()->addResource(
                        QTextDocument::ImageResource,
                        QUrl(QStringLiteral("qrc:/img/WQ2-N5_127.0.73.1_%1.png").arg(QLatin1String(way))),
                        QImage(QStringLiteral(":/img/WQ2-N5_192.168.137.10_%1.png").arg(QLatin1String(way))));
                QVERIFY(
                    s.wizard->grab().save(QDir(out).filePath(QStringLiteral("self_check_%1_%2.png").arg(name, lang))));
            };
            s.wizard->show();
            QVERIFY(QTest::qWaitForWindowExposed(s.wizard.get()));
            shot("0_model");
            s.wizard->ui->toolButton_WQ2N5->click();
            shot("1_presence");
            s.wizard->ui->push_next->click();
            s.wizard->ui->lineEdit_comm->setText("0.3.0.6");
            s.wizard->ui->lineEdit_drv->setText("1.1");
            shot("2_version_input");
            s.wizard->ui->pushButton_edition_check->click();
            QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->edition_timer.isActive(), 3000);
            shot("3_version_results");
            s.wizard->ui->edition_check_return->click();
            s.wizard->ui->push_next->click();
            QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->config_timer.isActive(), 4000);
            shot("4_configuration");
            s.wizard->ui->push_next->click();
            shot("5_regions");
            s.wizard->ui->check_lefthand->click();
            QVERIFY(s.wait_text("127.0.73.1"));
            shot("6_preparing");
            QTRY_VERIFY_WITH_TIMEOUT(s.wizard->ui->pushButton_continue->isVisible(), 10000);
            shot("6_prepared");
            s.click("pushButton_continue");
            QTRY_VERIFY_WITH_TIMEOUT(s.wizard->ui->pushButton_retry->isVisible(), 12000);
            shot("6_forward_done");
            // The motion again, disabled half way by the operator.
            s.click("pushButton_retry");
            QTRY_VERIFY_WITH_TIMEOUT(s.text().contains("127.0.73.1") && s.wizard->motion_timer.isActive(), 3000);
            s.click("pushButton_disable");
            QTRY_VERIFY_WITH_TIMEOUT(s.wizard->ui->pushButton_retry->isVisible(), 3000);
            shot("6_forward_disabled");
            s.wizard->close();
            QTRY_VERIFY_WITH_TIMEOUT(!s.wizard->restore_timer.isActive(), 5000);
            QCoreApplication::removeTranslator(&translator);
        }
    }
};

// The slow-reply cases take most of this program's time: ctest runs them as
// two shares beside a third with every other function, all three at once.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSeriesRobotCheck test;
    // The slow-reply cases mostly wait for held-back replies: each of their
    // four functions runs in a share of its own beside the rest.
    int slow = 0;
    return test_shares::run(test, argc, argv, 5, [&slow](QByteArray const& name, int) {
        return name.startsWith("assembly_slow_") ? 1 + slow++ % 4 : 0;
    });
}
#include "tst_series_robot_check.moc"
