// "清除" while a Stop or Disable has not yet reached its joint (the link
// down): the operator is told at once which joint, the clear does not hold
// the window, and the end stays in force for that address, so that a
// search once the link is back finds the joint brought to rest or limp.
// The real main window against the simulator on loopback (127.0.95.x,
// discovery 127.0.95.250), judged by the simulator's own state line and
// the joint's travel in it; both generations, fast channel off and on, the
// motion page's Stop and Disable and the series page's Disable. The
// control in the same table: the same rows without the clear.
#include "joint_stand.h"
#include "lateness_probe.h"
#include "main_window_fixture.h"
#include "test_shares.h"

#include <QUdpSocket>

#include <cmath>

#include <signal.h>

namespace {

QString const net = QStringLiteral("127.0.95");
int const http_base = 29500;

enum class End { stop, disable, series_disable };

char const* end_name(End how)
{
    switch (how) {
    case End::stop:
        return "Stop";
    case End::disable:
        return "Disable";
    case End::series_disable:
        return "series Disable";
    }
    return "?";
}

// The simulator's own state line of the joint at `ip`, asked for on its
// log port with a socket of the test's own: the tool need not poll it.
// Empty when none came within 5 s.
QString sim_line(QString const& ip)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0))
        return QString();
    QElapsedTimer asking;
    asking.start();
    while (asking.elapsed() < 5000) {
        socket.writeDatagram(QByteArray(1, '\0'), QHostAddress(ip), 6666);
        if (!socket.waitForReadyRead(500))
            continue;
        while (socket.hasPendingDatagrams()) {
            QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(datagram.data(), datagram.size());
            QString const line = QString::fromUtf8(datagram).remove(QChar(0));
            if (line.contains(QLatin1String(" pos=")))
                return line;
        }
    }
    return QString();
}

double line_position(QString const& line)
{
    QRegularExpressionMatch const m = QRegularExpression(QStringLiteral(" pos=(-?[0-9.]+)deg")).match(line);
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

QString line_state(QString const& line)
{
    return QRegularExpression(QStringLiteral("\\b(enabled|disabled|calibrating)\\b")).match(line).captured(1);
}

// The joint's speed over a second, from two of the simulator's state lines.
double sim_speed(QString const& ip)
{
    double const from = line_position(sim_line(ip));
    QElapsedTimer since;
    since.start();
    QTest::qWait(1000);
    double const to = line_position(sim_line(ip));
    return (to - from) * 1000.0 / double(std::max<qint64>(since.elapsed(), 1));
}

// The window's entry of `ip`, selected as a click on its row selects it.
DevItemManager* select(MainWindow& window, QString const& ip)
{
    DevItemManager* entry = window.dev_list_manager.get_dev_manager(QHostAddress(ip));
    QListWidget* list = form(window).dev_list;
    if (entry == nullptr || list->count() == 0)
        return nullptr;
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    return entry;
}

// Whether a sample of the entry's joint newer than `since_ns` (the
// window's clock) came within 10 s.
bool heard_since(DevItemManager* entry, qint64 since_ns)
{
    return QTest::qWaitFor(
        [&] {
            ActuatorThread::ActuatorControlData& cd = entry->thread->control_data;
            bool ok = false;
            ActuatorThread::TimeData const newest = cd.get_timedata_back(cd.position, ok);
            return ok && newest.time > since_ns;
        },
        10000);
}

// The toasts shown now that were not in `before` (an older toast that
// times out meanwhile moves the others down the list).
QStringList toasts_since(NotifyManager const& notify, QList<NotifyWindow*> const& before)
{
    QStringList out;
    for (NotifyWindow* toast : notify.shownToasts())
        if (!before.contains(toast))
            out << toast->data().value(QStringLiteral("body")).toString();
    return out;
}

} // namespace

// How long one click of "清除" held the window: the worst lateness of a
// 5 ms timer around it, the processor time the GUI thread spent in that
// worst gap (its work; the rest of the gap it waited, or was not given a
// processor), and the click itself.
struct Clearing
{
    double held_ms = 0.0;
    double cpu_ms = 0.0;
    qint64 click_ms = 0;
};

Clearing clear_list(MainWindow& window)
{
    Clearing out;
    LatenessProbe probe;
    QTest::qWait(50);
    probe.reset();
    QElapsedTimer clearing;
    clearing.start();
    form(window).dev_clean_btn->click();
    out.click_ms = clearing.elapsed();
    QTest::qWait(50);
    out.held_ms = probe.worst_ms();
    out.cpu_ms = probe.cpu_of_worst_ms();
    return out;
}

class TestAppClearUnconfirmed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }

    // The joint turns at 30 deg/s; its link drops; the end is given; 300
    // ms later "清除"; the link is back 2 s after the end, and the list
    // searched again: 3 s later the joint is at rest (disabled after a
    // Disable). The clear names the joint in a warning, and holds the
    // window by no wait and little more work than a clear with nothing
    // under way (the control, before the joint is enabled).
    void a_cleared_stop_lands_data() { rows({End::stop}, true); }
    void a_cleared_stop_lands() { row(); }
    void a_cleared_disable_lands_data() { rows({End::disable}, true); }
    void a_cleared_disable_lands() { row(); }
    void a_cleared_series_disable_lands_data() { rows({End::series_disable}, true); }
    void a_cleared_series_disable_lands() { row(); }
    // The control: the same rows, not cleared.
    void an_end_not_cleared_lands_data() { rows({End::stop, End::disable, End::series_disable}, false); }
    void an_end_not_cleared_lands() { row(); }

private:
    void rows(std::initializer_list<End> ends, bool clear)
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<int>("index");
        for (End end : ends) {
            for (int generation : {2, 3}) {
                for (bool fast : {false, true}) {
                    int const index = (clear ? 0 : 20) + 4 * int(end) + (generation - 2) * 2 + (fast ? 1 : 0);
                    QTest::addRow("%s, %s%s", end_name(end), generation == 2 ? "json" : "register",
                                  fast ? ", fast channel" : "")
                        << generation << fast << int(end) << clear << index;
                }
            }
        }
    }
    void row()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, end);
        QFETCH(bool, clear);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        QVERIFY(s.start_sim());
        pid_t const sim = pid_t(s.sim.process.processId());
        DesktopRecorder desktop;
        WorkDir work(fast ? QByteArray(R"({"open_fast": true})") : QByteArray(R"({"open_fast": false})"));
        auto const fast_off = qScopeGuard([] { SettingsFlags::open_fast = false; });
        auto window = std::make_unique<MainWindow>(loopback_link(QHostAddress(net + QStringLiteral(".250"))));
        QCOMPARE(SettingsFlags::open_fast, fast);
        // The searches' own toasts must not queue the clear's warning.
        window->notify_manager.setMaxCount(50);
        QVERIFY(search(*window));
        DevItemManager* entry = select(*window, s.ip);
        QVERIFY(entry != nullptr && entry->thread != nullptr);
        QVERIFY(heard_since(entry, 0));
        // The control: the same clear, the joint answering and nothing
        // under way, and the joint found again.
        Clearing control;
        if (clear) {
            control = clear_list(*window);
            QVERIFY(search(*window));
            entry = select(*window, s.ip);
            QVERIFY(entry != nullptr && entry->thread != nullptr);
            QVERIFY(heard_since(entry, 0));
        }
        QCheckBox* box = window->series_page->findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_1"));
        QVERIFY(box != nullptr);
        box->setText(s.ip);
        box->setChecked(true);

        Ui_Run& run = *window->run->ui;
        run.enable->click();
        QVERIFY(QTest::qWaitFor([&] { return !window->run->enable_timer.isActive(); }, 10000));
        run.set_velocity->setText(QStringLiteral("30"));
        run.set_velocity_simple->click();
        QVERIFY(QTest::qWaitFor([&] { return std::fabs(sim_speed(s.ip) - 30.0) < 5.0; }, 15000));

        // The link down: the joint unheard for 100 ms.
        QVERIFY(::kill(sim, SIGUSR1) == 0);
        auto const link_up = qScopeGuard([sim] { ::kill(sim, SIGUSR2); });
        QVERIFY(QTest::qWaitFor(
            [&] {
                ActuatorThread::ActuatorControlData& cd = entry->thread->control_data;
                bool ok = false;
                ActuatorThread::TimeData const newest = cd.get_timedata_back(cd.position, ok);
                return ok && window->clock.nsecsElapsed() - newest.time > 100000000LL;
            },
            5000));
        QElapsedTimer since;
        since.start();
        switch (End(end)) {
        case End::stop:
            run.set_stop_simple->click();
            break;
        case End::disable:
            run.disable->click();
            break;
        case End::series_disable:
            window->series_page->ui->pushButton_disable->click();
            break;
        }
        Clearing cleared;
        QStringList toasts;
        if (clear) {
            wait_until(since, 300);
            QList<NotifyWindow*> const before = window->notify_manager.shownToasts();
            cleared = clear_list(*window);
            toasts = toasts_since(window->notify_manager, before);
            QCOMPARE(form(*window).dev_list->count(), 0);
        }
        wait_until(since, 2000);
        qint64 const up_at = window->clock.nsecsElapsed();
        QVERIFY(::kill(sim, SIGUSR2) == 0);
        if (clear) {
            QVERIFY(search(*window));
            entry = select(*window, s.ip);
            QVERIFY(entry != nullptr && entry->thread != nullptr);
        }
        QVERIFY(heard_since(entry, up_at));
        QTest::qWait(3000);
        double const speed = sim_speed(s.ip);
        QString const line = sim_line(s.ip);
        QString const named = QStringLiteral("执行器%1尚未确认停止或失能，再次搜索到时将继续").arg(s.ip);
        qInfo() << end_name(End(end)) << (clear ? "cleared 300 ms later" : "not cleared")
                << "; once found again:" << speed << "deg/s," << line << "; the clear took" << cleared.click_ms
                << "ms, the window held up to" << cleared.held_ms << "ms (" << cleared.cpu_ms
                << "ms of work); the control clear took" << control.click_ms << "ms, held" << control.held_ms << "ms ("
                << control.cpu_ms << "ms of work); warnings:" << toasts;
        QVERIFY2(std::fabs(speed) < 1.0, qPrintable(QStringLiteral("%1 deg/s; %2").arg(speed, 0, 'f', 1).arg(line)));
        QCOMPARE(line_state(line), End(end) == End::stop ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        if (clear) {
            QVERIFY2(toasts.contains(named), qPrintable(toasts.join(QStringLiteral("; "))));
            // The clear neither waits on the joint (a wait for the end's
            // repeats held the window for a second) nor does much more
            // work than the control's clear, measured in the same run: a
            // sanitizer build does all of it several times slower.
            double const waited = cleared.held_ms - cleared.cpu_ms;
            QVERIFY2(waited < 100.0 && cleared.cpu_ms < control.cpu_ms + 100.0,
                     qPrintable(QStringLiteral("held %1 ms (%2 ms of work), the click took %3 ms; the control "
                                               "held %4 ms (%5 ms of work)")
                                    .arg(cleared.held_ms)
                                    .arg(cleared.cpu_ms)
                                    .arg(cleared.click_ms)
                                    .arg(control.held_ms)
                                    .arg(control.cpu_ms)));
        }
        run.disable->click();
        window.reset();
    }
};

// Four shares at once: the cleared rows of each end, and the control.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestAppClearUnconfirmed test;
    return test_shares::run(test, argc, argv, 4, [](QByteArray const&, int function) { return function; });
}

#include "tst_app_clear_unconfirmed.moc"
