// Simulated joints on a stand: an actuator simulator on loopback, found by a
// transport rig with the selection rows, and the motion page selecting the
// first actuator; how far a joint went is read from the measured samples'
// own time stamps (joint_travel.h). The motion tests, the signal test and
// the benchmark of ending streams share it. Each program gives its stands
// an address block of its own (the simulator's addresses, discovery at
// .250) and a range of HTTP ports.
#pragma once

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "joint_travel.h"
#include "lateness_probe.h"
#include "selection_rig.h"
#include "motion/run.h"
#include "protocol/settings_flags.h"
#include "series/series_page.h"
#include "sim_process.h"
#include "test_helpers.h"
#include "ui_run.h"
#include "ui_series_page.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QReadLocker>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include <signal.h>

// The fast channel switched on for as long as it lives (a stand's rig reads
// the setting when it is made, as the main window does).
struct FastChannel
{
    explicit FastChannel(bool on) { SettingsFlags::open_fast = on; }
    ~FastChannel() { SettingsFlags::open_fast = false; }
    FastChannel(FastChannel const&) = delete;
    FastChannel& operator=(FastChannel const&) = delete;
};

// Simulated actuators (`count`, from the block's address 10 + `index` on),
// found by a transport rig, with the motion page selecting the first. With
// `fast` set before start(), the program has the fast channel switched on
// (the rig then runs it); `fast_lag_ms` makes the simulator read its fast
// port that late (sim/README.md).
class Stand
{
public:
    Stand(int generation, int index, QString const& block = QStringLiteral("127.0.37"), int http_base = 28370,
          int count = 1)
        : generation(generation)
        , count(count)
        , discovery(block + QStringLiteral(".250"))
        , ip(QStringLiteral("%1.%2").arg(block).arg(10 + index))
        , http_port(QString::number(http_base + index))
    {
    }
    ~Stand()
    {
        run.reset();
        rig.reset();
        for (NotifyWindow* w : notify.shownToasts())
            delete w;
        if (fast)
            SettingsFlags::open_fast = false;
    }

    bool start() { return start_sim() && attach(); }

    // The simulator, with the stand's clock, for a tool that is yet to come
    // (attach) or that runs in another process.
    bool start_sim()
    {
        QStringList arguments{"--count",
                              QString::number(count),
                              "--first-address",
                              ip,
                              "--generations",
                              QString::number(generation),
                              "--discovery-address",
                              discovery.toString(),
                              "--http-port",
                              http_port};
        if (fast_lag_ms > 0)
            arguments << "--fast-lag-ms" << QString::number(fast_lag_ms);
        arguments << sim_options;
        if (!sim.start(arguments))
            return false;
        // As the settings window sets it, before any actuator thread exists.
        if (fast)
            SettingsFlags::open_fast = true;
        clock.start();
        notify.setMaxCount(1000);
        notify.setDisplayTime(600000);
        return true;
    }

    // A rig and a motion page of their own (a new copy of the tool).
    bool attach()
    {
        run.reset();
        rig = std::make_unique<SelectionRig>(clock, discovery);
        run = std::make_unique<Run>(rig->registry, clock, nullptr);
        run->notify_manager = &notify;
        run->ask_calibration = [] { return QMessageBox::Yes; };
        // Searches closer than 1.3 s to the clock's start are ignored.
        wait_clock(clock, 1400);
        if (!rig->search())
            return false;
        DevItemManager* found = rig->entry(ip);
        if (found == nullptr || found->thread == nullptr)
            return false;
        run->show();
        select(ip);
        bool ok = false;
        return QTest::qWaitFor([&] { return (cd().get_timedata_back(cd().position, ok), ok); }, 5000);
    }

    // As a click on that actuator's row.
    void select(QString const& address)
    {
        QListWidgetItem* const item = rig->rows.list_item(rig->entry(address));
        if (item == nullptr) {
            qWarning() << "no row of" << address;
            return;
        }
        rig->list.setCurrentItem(item);
        emit rig->list.itemClicked(item);
    }

    DevItemManager* entry() { return rig->entry(ip); }
    ActuatorThread::ActuatorControlData& cd() { return entry()->thread->control_data; }
    Ui_Run& ui() { return *run->ui; }

    // The enable sequence run to its word. The page refuses to begin one
    // on a position sample half a second old, which a busy machine's
    // starved actuator thread can leave it: then it is clicked again, as a
    // user would.
    bool enable()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ui().enable->click();
            if (!QTest::qWaitFor([&] { return !run->enable_timer.isActive(); }, 10000))
                return false;
            if (entry()->motion.last_told() == ActuatorMotion::Told::enable)
                return true;
            qInfo() << "the enable of" << ip << "was refused (no fresh position); clicked again";
            bool ok = false;
            if (!QTest::qWaitFor(
                    [&] {
                        ActuatorThread::TimeData const newest = cd().get_timedata_back(cd().position, ok);
                        return ok && clock.nsecsElapsed() - newest.time < 100000000LL;
                    },
                    5000))
                qInfo() << "still no fresh position from" << ip;
        }
        return false;
    }
    void velocity(char const* value)
    {
        ui().set_velocity->setText(QString::fromLatin1(value));
        ui().set_velocity_simple->click();
    }
    // The control: the joint follows a set-point just clicked.
    // What the joint does once told to turn: windows of 0.6 s until it has
    // turned past what a held joint does, for at most 10 s, since a busy
    // machine may hold the stream's first set-points up for longer than one
    // window.
    travel_t follows()
    {
        QElapsedTimer waited;
        waited.start();
        travel_t t = travel(cd(), clock, 0, 600);
        while (t.range <= 20.0 && waited.elapsed() < 10000)
            t = travel(cd(), clock, 0, 600);
        return t;
    }
    // Whether the joint, measured from now, turns past `deg` within 30 s
    // (a busy machine may hold the first set-points up: a sanitizer build's
    // GUI thread beside busy loops was held up for seconds at a time).
    bool turns_past(double deg)
    {
        ActuatorThread::TimeData const from = position_after(cd(), clock, 0);
        if (from.time < 0)
            return false;
        return QTest::qWaitFor(
            [&] {
                bool ok = false;
                ActuatorThread::TimeData const now = cd().get_timedata_back(cd().position, ok);
                return ok && std::fabs(double(now.value - from.value)) > deg;
            },
            30000);
    }
    // What the joint does by itself in the second after now.
    travel_t by_itself(int from_ms = 0, int to_ms = 1000) { return travel(cd(), clock, from_ms, to_ms); }
    // What the joint does once the tool has had time to land a rest or a
    // Disable the actuator missed (a link down, a full queue): the tool
    // sends it again every 0.1 s, from the GUI thread, until the joint
    // reports rest. From 0.3 s to 1.3 s after now when that thread was
    // never held up for 150 ms meanwhile. A busy machine holds it up for
    // seconds at a time (a sanitizer build's, beside busy loops, up to 3.5
    // s), and the repeats with it: the window then moves on to the second
    // after the first one in which the thread was never held up for half
    // of it, for up to 20 s. `window` says which second was judged.
    travel_t once_repeated(QString& window)
    {
        LatenessProbe probe;
        travel_t const first = by_itself(300, 1300);
        double late_ms = probe.take_worst_ms();
        if (late_ms <= 150.0) {
            window = QStringLiteral("0.3 s to 1.3 s after");
            return first;
        }
        window = QStringLiteral("0.3 s to 1.3 s after: %1 while the GUI thread was %2 ms late; ")
                     .arg(first.text())
                     .arg(late_ms, 0, 'f', 0);
        for (int second = 2; second <= 21; ++second) {
            QTest::qWait(1000);
            late_ms = probe.take_worst_ms();
            if (late_ms <= 500.0) {
                window += QStringLiteral("judged: the second from %1 s after").arg(second + 0.3, 0, 'f', 1);
                return by_itself(0, 1000);
            }
        }
        window += QStringLiteral("the GUI thread was held up for half a second in each of 20 seconds");
        return travel_t{};
    }
    // Whether a position stamped after `since_ns` (the stand's clock) came
    // within 10 s. A link the test restores (a signal to the simulator)
    // is back once the joint is heard again, which a simulator starved by
    // a busy machine takes its time over: a window measured from the
    // signal instead would reach back to the last sample before the drop.
    bool heard_since(qint64 since_ns)
    {
        return QTest::qWaitFor(
            [&] {
                bool ok = false;
                ActuatorThread::TimeData const newest = cd().get_timedata_back(cd().position, ok);
                return ok && newest.time > since_ns;
            },
            10000);
    }

    // The simulator's own line on the joint: its state, its control mode,
    // its measured values; "silent" or "no state line" when none came.
    // Asked again while no answer comes, for up to 20 s: a link just back
    // up, or a slow build on a busy machine, may lose or hold up one ask.
    // Again after a second, not three: a row that polls the state through
    // a second and a half (a calibration) still sees it when one is lost.
    QString state_line() { return state_line(ip); }
    QString state_line(QString const& address)
    {
        QElapsedTimer asking;
        asking.start();
        int answers = 0;
        while (answers < 20 && asking.elapsed() < 20000) {
            int const from = rig->events.size();
            emit rig->entry(address)->tx_signal(QStringLiteral("udp_log"));
            RigEvent ev;
            if (!rig->wait_event(QStringLiteral("udp_log"), address, from, 1000, &ev)) {
                qInfo() << "no state line from" << address << "within 1 s; asking again";
                continue;
            }
            ++answers;
            if (ev.state.contains(QLatin1String(" pos=")))
                return ev.state;
        }
        return answers > 0 ? QStringLiteral("no state line") : QStringLiteral("silent");
    }
    // The simulator's own word for the joint's state: enabled, disabled or
    // calibrating.
    QString joint_state() { return joint_state_of(ip); }
    // The control mode the simulator is in: position, velocity, current,
    // pd, torque-position, torque-velocity or torque.
    QString joint_mode()
    {
        QString const line = state_line();
        if (!line.contains(QLatin1String(" pos=")))
            return line;
        return QRegularExpression(QStringLiteral("(\\S+) pos=")).match(line).captured(1);
    }

    // Where the simulator says the joint of `address` (the stand's own by
    // default) stands, in degrees, polled by the tool or not; NaN when no
    // state line came.
    double sim_position(QString const& address = QString())
    {
        return state_number(state_line(address.isEmpty() ? ip : address), QStringLiteral(" pos=(-?[0-9.]+)deg"));
    }
    // How fast the joint of `address` turned over about a second, in
    // degrees per second, from two of the simulator's state lines and the
    // times they carry: how long each took to come back does not count.
    // NaN when no state line came.
    double sim_speed_over_a_second(QString const& address = QString())
    {
        QString const first = state_line(address.isEmpty() ? ip : address);
        QTest::qWait(1000);
        QString const second = state_line(address.isEmpty() ? ip : address);
        double const from = state_number(first, QStringLiteral(" pos=(-?[0-9.]+)deg"));
        double const to = state_number(second, QStringLiteral(" pos=(-?[0-9.]+)deg"));
        double const from_s = state_number(first, QStringLiteral("^\\[([0-9.]+)\\]"));
        double const to_s = state_number(second, QStringLiteral("^\\[([0-9.]+)\\]"));
        if (!(to_s > from_s))
            return std::nan("");
        return (to - from) / (to_s - from_s);
    }
    // How fast the simulator says the joint turns, in degrees per second;
    // NaN when no state line came.
    double sim_velocity() { return state_number(state_line(ip), QStringLiteral(" vel=(-?[0-9.]+)deg/s")); }
    static double state_number(QString const& line, QString const& pattern)
    {
        QRegularExpressionMatch const m = QRegularExpression(pattern).match(line);
        return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
    }
    // The simulator's state word of the joint of `address`.
    QString joint_state_of(QString const& address)
    {
        QString const line = state_line(address);
        if (!line.contains(QLatin1String(" pos=")))
            return line;
        return QRegularExpression(QStringLiteral("\\b(enabled|disabled|calibrating)\\b")).match(line).captured(1);
    }

    QString last_toast() const { return last_toast_body(notify); }

    int const generation;
    int const count;
    QHostAddress const discovery;
    QString const ip;
    QString const http_port;
    bool fast = false;
    int fast_lag_ms = 0;
    // More of the simulator's options (sim/README.md), e.g. "--word-log".
    QStringList sim_options;
    SimProcess sim;
    QElapsedTimer clock;
    NotifyManager notify;
    std::unique_ptr<SelectionRig> rig;
    std::unique_ptr<Run> run;
};

// The simulator's link down for as long as it lives, or until up(). The
// simulator takes the signal in a later turn of its event loop: the link
// counts as down once the joint `heard` names (the stand's own, or another
// the tool polls) has gone unheard for `silence_ms` (polled every 10-15 ms,
// a few polls unanswered), so that nothing sent from here on reaches the
// simulator before the link is back, and as back once heard again (back()).
class LinkDown
{
public:
    explicit LinkDown(Stand& s, ActuatorThread::ActuatorControlData* heard = nullptr, int silence_ms = 100)
        : stand(s)
        , judged(heard != nullptr ? *heard : s.cd())
        , pid(pid_t(s.sim.process.processId()))
    {
        signalled = pid > 0 && ::kill(pid, SIGUSR1) == 0;
        down = signalled
               && QTest::qWaitFor(
                   [&] {
                       bool ok = false;
                       ActuatorThread::TimeData const newest = judged.get_timedata_back(judged.position, ok);
                       return ok && s.clock.nsecsElapsed() - newest.time > silence_ms * 1000000LL;
                   },
                   5000);
    }
    // How long ago the judged joint was last heard, in ms.
    double silent_ms() const
    {
        bool ok = false;
        ActuatorThread::TimeData const newest = judged.get_timedata_back(judged.position, ok);
        return ok ? double(stand.clock.nsecsElapsed() - newest.time) / 1e6 : -1.0;
    }
    ~LinkDown() { up(); }
    LinkDown(LinkDown const&) = delete;
    LinkDown& operator=(LinkDown const&) = delete;
    bool is_down() const { return down; }
    void up()
    {
        if (signalled) {
            up_at = stand.clock.nsecsElapsed();
            ::kill(pid, SIGUSR2);
        }
        signalled = false;
        down = false;
    }
    // up(), and whether the judged joint was heard again after it.
    bool back()
    {
        up();
        return up_at >= 0
               && QTest::qWaitFor(
                   [&] {
                       bool ok = false;
                       ActuatorThread::TimeData const newest = judged.get_timedata_back(judged.position, ok);
                       return ok && newest.time > up_at;
                   },
                   10000);
    }

private:
    Stand& stand;
    ActuatorThread::ActuatorControlData& judged;
    qint64 up_at = -1;
    pid_t const pid;
    bool signalled = false;
    bool down = false;
};

// The series page beside the stand's motion page, with the stand's
// actuator in its first box, ticked.
inline bool tick_in_series(SeriesPage& series, Stand& s)
{
    series.notify_manager = &s.notify;
    auto* box = series.findChild<QCheckBox*>(QStringLiteral("checkBox_lefthand_p1_1"));
    if (box == nullptr)
        return false;
    box->setText(s.ip);
    box->setChecked(true);
    return true;
}

// Rows of both generations with the fast channel off and on, each with an
// actuator of its own from `first` on.
inline void generations_and_fast_channel(int first)
{
    QTest::addColumn<int>("generation");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<int>("index");
    QTest::addRow("json, fast channel off") << 2 << false << first;
    QTest::addRow("json, fast channel on") << 2 << true << first + 1;
    QTest::addRow("register, fast channel off") << 3 << false << first + 2;
    QTest::addRow("register, fast channel on") << 3 << true << first + 3;
}

// Waits until `ms` have passed on `since`, however long that already took.
inline void wait_until(QElapsedTimer const& since, int ms)
{
    qint64 const left = ms - since.elapsed();
    if (left > 0)
        QTest::qWait(int(left));
}

inline void generations()
{
    QTest::addColumn<int>("generation");
    QTest::addRow("json") << 2;
    QTest::addRow("register") << 3;
}

// The sequences that end a velocity stream of the motion page while its
// set-points are on their way: "停止发送", the tool letting go of the joint
// (exit), and Disable then Enable at once on the series page.
enum class StreamEnd { stop, exit, series_disable_enable };

inline char const* stream_end_name(StreamEnd how)
{
    switch (how) {
    case StreamEnd::stop:
        return "Stop";
    case StreamEnd::exit:
        return "exit";
    case StreamEnd::series_disable_enable:
        return "series Disable then Enable";
    }
    return "?";
}

// One run on an enabled joint: a stream of 150 deg/s (backwards when not
// `forward`, so that runs in turn keep the joint off its limits) until the
// joint turns, then the sequence; the joint's travel from 0.3 s to 0.8 s
// after it (a joint still turning goes 75 deg). `series` is needed for the
// series sequence, ticked with the stand's actuator. A range of -1: the run
// could not be made (no turning, no samples, no new copy of the tool).
inline travel_t end_a_stream(Stand& s, StreamEnd how, SeriesPage* series, bool forward)
{
    s.velocity(forward ? "150" : "-150");
    if (!s.turns_past(5.0)) {
        qWarning() << "the stream of" << (forward ? 150 : -150)
                   << "deg/s did not turn the joint within 30 s:" << s.state_line();
        return travel_t{};
    }
    switch (how) {
    case StreamEnd::stop:
        s.ui().set_stop_simple->click();
        break;
    case StreamEnd::exit:
        if (!s.rig->shut_down() || !s.attach()) {
            qWarning() << "no new copy of the tool after the exit";
            return travel_t{};
        }
        break;
    case StreamEnd::series_disable_enable:
        series->ui->pushButton_disable->click();
        series->ui->pushButton_enable->click();
        break;
    }
    return s.by_itself(300, 800);
}

// After a run that left the joint turning: Disable, a moment for the
// words to arrive, then Enable, so the next run starts from rest.
inline bool stop_the_joint(Stand& s)
{
    s.ui().disable->click();
    return position_after(s.cd(), s.clock, 200).time >= 0 && s.enable();
}
