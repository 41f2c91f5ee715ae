// SIGINT (Ctrl+C in the terminal), SIGTERM and SIGHUP end the tool as
// closing its main window does: the joint a page drives is brought to rest
// before the process ends; a second signal within a few seconds of the
// first ends the process at once. Closing the main window ends the tool so
// too, whatever box of its own is still on screen.
//
// This program stands in for the tool as well: started again by the test
// with ORX_SIGNAL_TOOL_DIR set, it runs the real main window the way the
// program's main does (run_main_window), against the simulator on loopback
// (127.0.63.x, discovery 127.0.63.250), searches, enables the actuator on
// the motion page and streams it a velocity of 60 deg/s. It writes each
// step to the events file of its folder; when the test writes the file
// "hold", it holds its GUI thread for the milliseconds written there (a
// long step of the tool's own), so that signals come while no event loop
// runs; when it writes the file "close", it raises the box named there and
// closes its main window, as a user would. The test sends real signals to that process and judges by the
// joint's travel, measured by a new copy of the tool after the process
// died.
#include "app/dev_list.h"
#include "joint_stand.h"
#include "main_window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <signal.h>

namespace {

char const* const dir_key = "ORX_SIGNAL_TOOL_DIR";
QString const net = QStringLiteral("127.0.63");

QString in_dir(QString const& dir, char const* name)
{
    return QDir(dir).filePath(QString::fromLatin1(name));
}

void append_event(QString const& line)
{
    QFile out(in_dir(qEnvironmentVariable(dir_key), "events"));
    if (out.open(QIODevice::Append))
        out.write(line.toUtf8() + '\n');
}

QStringList read_events(QString const& dir)
{
    QFile file(in_dir(dir, "events"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The boxes the tool raises of itself, not modal, that a user may leave on
// screen while closing the main window.
QString const duplicate_box = QStringLiteral("duplicate address");
QString const fast_port_box = QStringLiteral("fast port");

// The user closes the main window with `box` on screen ("none", or one of
// the above).
void close_window(MainWindow& window, QString const& box)
{
    QMessageBox* shown = nullptr;
    if (box == duplicate_box) {
        // As a search that met a second actuator at one address raises it.
        emit window.dev_list_manager.duplicate_address_signal(net + QStringLiteral(".99"));
        shown = DevList::duplicate_warning();
    } else if (box == fast_port_box) {
        // As an upgrade while the fast channel is on raises it, here for an
        // actuator of its own: the streaming one's polls go on.
        ActuatorThread upgrading(QHostAddress(net + QStringLiteral(".99")), net + QStringLiteral(".99"),
                                 QStringLiteral("0.3.0.6"), QStringLiteral("1.0"), window.clock, 2);
        UpgradeConfirmation::ota_with_fast_port(&upgrading);
        shown = UpgradeConfirmation::fast_port_warning();
    }
    append_event(shown != nullptr && shown->isVisible() ? QStringLiteral("box shown") : QStringLiteral("no box"));
    window.close();
    append_event(QStringLiteral("closed"));
    // A tool that lives on says what its joint did in the 2.5 s after, from
    // the samples it still takes.
    ActuatorThread::ActuatorControlData& cd =
        window.dev_list_manager.get_item_manager_vect().front()->thread->control_data;
    QTimer::singleShot(2500, qApp, [&window, &cd] {
        append_event(QStringLiteral("in the 2.5 s after the close: ") + travel(cd, window.clock, -2500, 0).text());
    });
}

// The tool's steps up to a streaming joint, run from its event loop.
void drive(MainWindow& window)
{
    auto fail = [](QString const& why) {
        append_event(QStringLiteral("failed ") + why);
        QCoreApplication::exit(3);
    };
    if (!search(window) || window.dev_list_manager.get_item_manager_vect().empty())
        return fail(QStringLiteral("search"));
    DevItemManager* entry = window.dev_list_manager.get_item_manager_vect().front().get();
    if (entry->thread == nullptr)
        return fail(QStringLiteral("no thread"));
    QListWidget* list = form(window).dev_list;
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    // The page enables only a joint whose position it has just heard, as a
    // user sees the values first: a sanitizer build on a busy machine may
    // take a while before the first poll of the selected actuator is in.
    if (position_after(entry->thread->control_data, window.clock, 0).time < 0)
        return fail(QStringLiteral("no position"));
    window.run->ui->enable->click();
    if (!QTest::qWaitFor([&] { return !window.run->enable_timer.isActive(); }, 5000))
        return fail(QStringLiteral("enable"));
    window.run->ui->set_velocity->setText(QStringLiteral("60"));
    window.run->ui->set_velocity_simple->click();
    // Its own control: the joint turns. Waited for rather than looked at
    // after a set time: a sanitizer build on a busy machine may take most
    // of a second before the stream has the joint moving.
    ActuatorThread::ActuatorControlData& cd = entry->thread->control_data;
    ActuatorThread::TimeData const from = position_after(cd, window.clock, 0);
    bool const turning = from.time >= 0
                         && QTest::qWaitFor(
                             [&] {
                                 bool ok = false;
                                 ActuatorThread::TimeData const now = cd.get_timedata_back(cd.position, ok);
                                 return ok && std::fabs(double(now.value - from.value)) >= 10.0;
                             },
                             10000);
    if (!turning)
        return fail(QStringLiteral("not turning"));
    append_event(QStringLiteral("turning %1 ms after its first sample")
                     .arg((window.clock.nsecsElapsed() - from.time) / 1000000));
    append_event(QStringLiteral("streaming"));

    auto* watch = new QTimer(&window);
    QObject::connect(watch, &QTimer::timeout, &window, [watch, &window] {
        QFile close(in_dir(qEnvironmentVariable(dir_key), "close"));
        if (close.open(QIODevice::ReadOnly)) {
            watch->stop();
            close_window(window, QString::fromUtf8(close.readAll().trimmed()));
            return;
        }
        QFile hold(in_dir(qEnvironmentVariable(dir_key), "hold"));
        if (!hold.open(QIODevice::ReadOnly))
            return;
        watch->stop();
        unsigned long const ms = hold.readAll().trimmed().toULong();
        append_event(QStringLiteral("holding"));
        QThread::msleep(ms);
        append_event(QStringLiteral("held"));
    });
    watch->start(20);
}

int run_as_tool(int argc, char** argv)
{
    quiet_debug_output();
    QApplication app(argc, argv);
    init_shell_resources();
    DesktopRecorder desktop;
    QString const dir = qEnvironmentVariable(dir_key);
    // The tool keeps its files in its working folder; the settings file
    // says whether the fast channel is on.
    QDir::setCurrent(dir);
    bool const fast = qEnvironmentVariable("ORX_SIGNAL_TOOL_FAST") == QLatin1String("1");
    WorkDir::write(QStringLiteral("temp/software_config.json"),
                   fast ? QByteArray(R"({"open_fast": true})") : QByteArray(R"({"open_fast": false})"));
    auto window = std::make_unique<MainWindow>(loopback_link(QHostAddress(net + QStringLiteral(".250"))));
    append_event(QStringLiteral("pid %1").arg(QCoreApplication::applicationPid()));
    QTimer::singleShot(0, window.get(), [&window] { drive(*window); });
    int const result = run_main_window(*window);
    append_event(QStringLiteral("event loop ended"));
    window.reset();
    return result;
}

// The tool, started and driven to a streaming joint.
class Tool
{
public:
    ~Tool()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    bool start(bool fast)
    {
        if (!dir.isValid())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(dir_key), dir.path());
        env.insert(QStringLiteral("ORX_SIGNAL_TOOL_FAST"), fast ? QStringLiteral("1") : QStringLiteral("0"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {});
        return process.waitForStarted(5000) && wait_for(QStringLiteral("streaming"), 60000);
    }

    // Also when it ended already, seen while the test served its events.
    bool ended(int timeout_ms)
    {
        return process.state() == QProcess::NotRunning || process.waitForFinished(timeout_ms);
    }

    bool wait_for(QString const& event, int timeout_ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeout_ms) {
            QStringList const events = read_events(dir.path());
            if (events.contains(event))
                return true;
            for (QString const& line : events) {
                if (line.startsWith(QLatin1String("failed")))
                    qWarning() << "the tool" << line;
            }
            if (process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(20);
        }
        return false;
    }

    // The main window closed with `box` on screen (see close_window).
    void close_window(QString const& box)
    {
        QSaveFile file(in_dir(dir.path(), "close"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(box.toUtf8());
            file.commit();
        }
    }

    // The file appears whole: the tool looks for it every 20 ms, and one
    // it found still empty would read as a hold of 0 ms.
    void hold(int ms)
    {
        QSaveFile file(in_dir(dir.path(), "hold"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(ms));
            file.commit();
        }
    }

    // Never to pid 0 (the whole process group) once it has ended.
    void signal(int number)
    {
        qint64 const pid = process.processId();
        if (pid > 0 && process.state() == QProcess::Running)
            ::kill(pid_t(pid), number);
    }

    QTemporaryDir dir;
    QProcess process;
};

} // namespace

class TstAppSignals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { init_shell_resources(); }

    // The signal while a joint streams: the process ends as the window's
    // close ends it, and a new copy of the tool finds the joint standing
    // (at rest, still enabled).
    void a_signal_ends_as_closing_the_window_does_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addRow("SIGINT, json") << int(SIGINT) << 2 << false;
        QTest::addRow("SIGINT, register, fast channel") << int(SIGINT) << 3 << true;
        QTest::addRow("SIGTERM, json, fast channel") << int(SIGTERM) << 2 << true;
        QTest::addRow("SIGTERM, register") << int(SIGTERM) << 3 << false;
        QTest::addRow("SIGHUP, json") << int(SIGHUP) << 2 << false;
        QTest::addRow("SIGHUP, register, fast channel") << int(SIGHUP) << 3 << true;
    }

    void a_signal_ends_as_closing_the_window_does()
    {
        QFETCH(int, number);
        QFETCH(int, generation);
        QFETCH(bool, fast);
        Stand s(generation, 0, net);
        QVERIFY(s.start_sim());
        Tool tool;
        QVERIFY(tool.start(fast));
        tool.signal(number);
        QVERIFY(tool.ended(30000));

        // A new copy of the tool.
        QVERIFY(s.attach());
        travel_t const after = s.by_itself();
        qInfo() << "after the process ended:" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        QCOMPARE(s.joint_state(), QStringLiteral("enabled"));
        s.ui().disable->click();
        QCOMPARE(tool.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.process.exitCode(), 0);
    }

    // The main window closed while a joint streams, with a box the tool
    // raised of itself still on screen: the tool ends as the window
    // closes, whatever else is open, and a new copy finds the joint
    // standing (at rest, still enabled), in each of two runs. The control
    // in the same program: the window closed with no box.
    void closing_the_window_ends_the_tool_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("index");
        QTest::addRow("no box, json") << QStringLiteral("none") << 2 << false << 2;
        QTest::addRow("no box, register, fast channel") << QStringLiteral("none") << 3 << true << 3;
        QTest::addRow("duplicate address, json") << duplicate_box << 2 << false << 4;
        QTest::addRow("duplicate address, register, fast channel") << duplicate_box << 3 << true << 5;
        QTest::addRow("fast port, json, fast channel") << fast_port_box << 2 << true << 6;
        QTest::addRow("fast port, register, fast channel") << fast_port_box << 3 << true << 7;
    }

    void closing_the_window_ends_the_tool()
    {
        QFETCH(QString, box);
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        Stand s(generation, index, net);
        QVERIFY(s.start_sim());
        for (int run = 0; run < 2; ++run) {
            Tool tool;
            QVERIFY(tool.start(fast));
            tool.close_window(box);
            QVERIFY(tool.wait_for(QStringLiteral("closed"), 10000));
            QElapsedTimer since;
            since.start();
            bool const ended = tool.ended(10000);
            QStringList const events = read_events(tool.dir.path());
            if (!ended)
                qWarning() << "run" << run << ": the tool still runs" << since.elapsed()
                           << "ms after its main window closed:" << events;
            QVERIFY2(ended, qPrintable(events.join(QLatin1String("; "))));
            QVERIFY2(
                events.contains(box == QLatin1String("none") ? QStringLiteral("no box") : QStringLiteral("box shown")),
                qPrintable(events.join(QLatin1String("; "))));
            QCOMPARE(tool.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(tool.process.exitCode(), 0);
            QVERIFY(s.attach());
            travel_t const after = s.by_itself();
            qInfo() << "run" << run << ":" << box << ": ended" << since.elapsed()
                    << "ms after the close; then the joint:" << after.text();
            QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
            QCOMPARE(s.joint_state(), QStringLiteral("enabled"));
            s.ui().disable->click();
            s.run.reset();
            s.rig.reset();
        }
    }

    // Two signals while the tool's GUI thread is held in a long step: a
    // second within a few seconds of the first ends the process at once,
    // long before the step is over; one later than that leaves the orderly
    // exit to run once the step is over, the joint brought to rest.
    void a_second_signal_data()
    {
        QTest::addColumn<int>("gap_ms");
        QTest::addColumn<bool>("at_once");
        QTest::addRow("within a few seconds") << 200 << true;
        QTest::addRow("after them") << force_exit_ms + 700 << false;
    }

    void a_second_signal()
    {
        QFETCH(int, gap_ms);
        QFETCH(bool, at_once);
        int const hold_ms = gap_ms + 6000;
        Stand s(2, 1, net);
        QVERIFY(s.start_sim());
        Tool tool;
        QVERIFY(tool.start(true));
        tool.hold(hold_ms);
        QVERIFY(tool.wait_for(QStringLiteral("holding"), 10000));
        QElapsedTimer since;
        since.start();
        tool.signal(SIGTERM);
        QTest::qWait(gap_ms);
        tool.signal(SIGTERM);
        QVERIFY(tool.ended(hold_ms + 30000));
        qint64 const ended_ms = since.elapsed();
        QStringList const events = read_events(tool.dir.path());
        qInfo() << "ended" << ended_ms << "ms after the first signal; held" << hold_ms << "ms;" << events;
        if (at_once) {
            QCOMPARE(tool.process.exitStatus(), QProcess::CrashExit);
            QVERIFY2(!events.contains(QStringLiteral("held")), qPrintable(events.join(QLatin1String("; "))));
            QVERIFY2(ended_ms < hold_ms - 2000, qPrintable(QString::number(ended_ms)));
            // Ended before anything could bring it to rest.
            QVERIFY(s.attach());
            qInfo() << "after the process ended:" << s.by_itself().text();
            s.ui().disable->click();
            return;
        }
        QVERIFY(s.attach());
        travel_t const after = s.by_itself();
        qInfo() << "after the process ended:" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        s.ui().disable->click();
        QCOMPARE(tool.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.process.exitCode(), 0);
        QVERIFY(events.contains(QStringLiteral("held")));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(dir_key))
        return run_as_tool(argc, argv);
    QApplication app(argc, argv);
    TstAppSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_signals.moc"
