// What the joint ends up doing is the operator's latest word, whatever road
// each word takes and whatever the link lost on the way:
// - a set-point given after a Stop ended a stream of another mode turns
//   the joint as told, every run (the mode word and the value reach the
//   joint in that order);
// - a joint disabled and then turned by hand is left to the hand: no mode
//   word, no set-point, no warning, the Disable's watch over soon;
// - a Stop or Disable lost with the link is not given up for a later word
//   the joint never took (Calibrate, a series velocity): once the link is
//   back, the joint does that later word or the earlier end, never the old
//   motion;
// - an upgrade confirmed while the link is down leaves the joint limp and
//   at rest, its request sent only once the Disable landed, or not at all
//   and the operator told.
// Judged by the simulator's own account: its samples as the tool polls
// them, its state line, and the words it took (its --word-log); second and
// third generation, fast channel off and on; each row with its control in
// the same run. Simulator on loopback, 127.0.94.x (discovery 127.0.94.250).
#include "joint_stand.h"
#include "sim_word_log.h"
#include "series/robot_check.h"
#include "test_shares.h"
#include "upgrade/upgrade_confirmation.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

#include <signal.h>

namespace {

QString const net = QStringLiteral("127.0.94");
int const http_base = 29400;

// The joint's speed from its samples `from_ms` to `to_ms` after now
// (waited out), in deg/s; NaN without samples.
double speed_over(Stand& s, int from_ms, int to_ms)
{
    ActuatorThread::TimeData const from = position_after(s.cd(), s.clock, from_ms);
    ActuatorThread::TimeData const to = position_after(s.cd(), s.clock, to_ms);
    if (from.time < 0 || to.time <= from.time)
        return std::nan("");
    return double(to.value - from.value) * 1e9 / double(to.time - from.time);
}

// Whether the joint, within 10 s, turns the way asked at 20 deg/s or more
// over 200 ms of its samples: the stream has taken, whatever it did before.
bool turning_way(Stand& s, bool forward)
{
    return QTest::qWaitFor(
        [&] {
            double const speed = speed_over(s, 0, 200);
            return forward ? speed > 20.0 : speed < -20.0;
        },
        10000);
}

// The stand's simulator: every limp joint turned by hand at `deg_s` from
// now on, 0 to let go (sim/README.md).
bool hand(Stand& s, int deg_s)
{
    sigval value{};
    value.sival_int = deg_s;
    return ::sigqueue(pid_t(s.sim.process.processId()), SIGRTMIN + 1, value) == 0;
}

// The stand's simulator held up for `ms`, as a busy machine may: it
// answers nothing meanwhile, and what it reads then acts as of when it came
// (sim/README.md).
bool hold_sim(Stand& s, int ms)
{
    sigval value{};
    value.sival_int = ms;
    return ::sigqueue(pid_t(s.sim.process.processId()), SIGRTMIN, value) == 0;
}

// The motion page's streams, and what the operator says after a Stop.
enum class Stream { velocity, current };
enum class Then { series_velocity, motion_velocity, motion_current };

char const* stream_name(Stream how)
{
    return how == Stream::velocity ? "velocity stream" : "current stream";
}

char const* then_name(Then how)
{
    switch (how) {
    case Then::series_velocity:
        return "series velocity";
    case Then::motion_velocity:
        return "motion velocity";
    case Then::motion_current:
        return "motion current";
    }
    return "?";
}

// A current that turns the simulated joint at about 57 deg/s once its
// friction is overcome.
char const* const turning_current = "0.15";
char const* const turning_current_back = "-0.15";

void play(Stand& s, Stream how, bool forward)
{
    if (how == Stream::velocity) {
        s.velocity(forward ? "60" : "-60");
        return;
    }
    s.ui().set_current->setText(QLatin1String(forward ? turning_current : turning_current_back));
    s.ui().set_current_simple->click();
}

// The joint brought to a settled rest by the motion page: enabled, then
// `before` ("velocity", "current") played and stopped, its watch over.
bool at_rest_after(Stand& s, QString const& before)
{
    if (!s.enable())
        return false;
    if (before == QLatin1String("velocity"))
        play(s, Stream::velocity, true);
    else if (before == QLatin1String("current"))
        play(s, Stream::current, true);
    else
        return true;
    if (!s.turns_past(5.0))
        return false;
    s.ui().set_stop_simple->click();
    return QTest::qWaitFor([&] { return !s.entry()->motion.told_to_move(); }, 10000)
           && s.by_itself(0, 500).range < held_deg;
}

} // namespace

class TestMotionOwnerRows : public QObject
{
    Q_OBJECT

private slots:
    // A stream of the motion page, Stop, then `delay_ms` later another
    // word of a set-point: the joint turns as that word says in each of 6
    // runs (each way in turn, so the joint stays off its limits). The
    // controls in the same table: a velocity stream before a velocity (no
    // mode change), the fast channel off.
    void a_set_point_10_ms_after_a_stopped_stream_data() { set_point_rows(10, 0); }
    void a_set_point_10_ms_after_a_stopped_stream() { set_point_after_a_stopped_stream(); }
    void a_set_point_3_s_after_a_stopped_stream_data() { set_point_rows(3000, 20); }
    void a_set_point_3_s_after_a_stopped_stream() { set_point_after_a_stopped_stream(); }

    // A joint at rest (told a velocity before, a current before, or
    // nothing by this copy of the tool), Disable, then turned by hand at
    // 20 deg/s for 6 s: once the Disable landed, no mode word and no
    // set-point reach the joint, no warning names it, and no disable word
    // comes 2 s or more after the click (the watch is over). The control in
    // the same run: the same joint held still after its Disable (its watch
    // over at about 1 s), which gets no other word either.
    void a_hand_on_a_limp_joint_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("index");
        int index = 30;
        for (char const* before : {"velocity", "current", "nothing"}) {
            for (int generation : {2, 3}) {
                for (bool fast : {false, true}) {
                    QTest::addRow("told %s before, %s%s", before, generation == 2 ? "json" : "register",
                                  fast ? ", fast channel" : "")
                        << generation << fast << QString::fromLatin1(before) << index++;
                }
            }
        }
    }
    void a_hand_on_a_limp_joint()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(QString, before);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        s.sim_options << QStringLiteral("--word-log");
        QVERIFY(s.start());
        WordLog log(s.sim);
        // Held still (the control), then turned by hand.
        struct phase_t
        {
            travel_t moved;
            QList<word_t> disables;
            QList<word_t> others; // after the Disable landed
            int warnings = 0;
            double last_disable_ms = 0.0; // after the click
            QString state;
        } phases[2];
        int const hands[2] = {0, 20};
        for (int k = 0; k < 2; ++k) {
            phase_t& p = phases[k];
            if (before == QLatin1String("nothing")) {
                // An earlier copy enabled the joint; this one told it nothing.
                QVERIFY(s.enable());
                QVERIFY(s.rig->shut_down());
                QVERIFY(s.attach());
            } else {
                QVERIFY(at_rest_after(s, before));
            }
            QSignalSpy named(&s.rig->registry, &DevListManager::rest_unconfirmed_signal);
            double const clicked = word_log_ms();
            s.ui().disable->click();
            QVERIFY(QTest::qWaitFor([&] { return s.joint_state() == QStringLiteral("disabled"); }, 5000));
            double const landed = word_log_ms();
            QVERIFY(hand(s, hands[k]));
            p.moved = s.by_itself(0, 6000);
            QVERIFY(hand(s, 0));
            QTest::qWait(1000);
            for (word_t const& w : log.since(clicked)) {
                if (w.what == QLatin1String("disable"))
                    p.disables << w;
                else if (w.ms >= landed)
                    p.others << w;
            }
            p.last_disable_ms = p.disables.isEmpty() ? 0.0 : p.disables.last().ms - clicked;
            if (p.disables.isEmpty()) {
                // What the simulator took around the click, with when (ms
                // from the click), for the failure below.
                QStringList around;
                for (word_t const& w : log.since(clicked - 3000.0))
                    around << QStringLiteral("%1 ms: %2").arg(w.ms - clicked, 0, 'f', 1).arg(w.text());
                qWarning() << "no disable word after the click; the words from 3 s before it:" << around;
            }
            p.warnings = named.count();
            p.state = s.joint_state();
            qInfo() << (k == 0 ? "held still:" : "turned by hand:") << p.moved.text() << ";" << p.disables.size()
                    << "disable words, the last" << p.last_disable_ms << "ms after the click;" << p.others.size()
                    << "other words once it landed:" << listed(p.others) << ";" << p.warnings << "warnings;" << p.state;
        }
        phase_t const& held = phases[0];
        phase_t const& turned = phases[1];
        QVERIFY2(held.moved.range >= 0.0 && held.moved.range < held_deg, qPrintable(held.moved.text()));
        // The facility's own control: the hand did turn the joint.
        QVERIFY2(turned.moved.range > 80.0, qPrintable(turned.moved.text()));
        for (phase_t const& p : {turned, held}) {
            QVERIFY2(p.others.isEmpty(), qPrintable(listed(p.others)));
            QCOMPARE(p.warnings, 0);
            QVERIFY(!p.disables.isEmpty());
            QCOMPARE(p.state, QStringLiteral("disabled"));
        }
        // Over within 2 s, or within a second of the control's on a machine
        // that held the control up as long.
        double const bound = std::max(2000.0, held.last_disable_ms + 1000.0);
        QVERIFY2(turned.last_disable_ms < bound,
                 qPrintable(QStringLiteral("the last disable word %1 ms after the click; held still: %2 ms")
                                .arg(turned.last_disable_ms, 0, 'f', 0)
                                .arg(held.last_disable_ms, 0, 'f', 0)));
    }

    // A joint turning at 30 deg/s, its link down for `drop_ms`: Stop or
    // Disable at the start of the drop (lost), then `later_ms` later
    // Calibrate (its question answered yes) or a series velocity of 20, or
    // nothing (the control). Once the link is back and the tool has had
    // time to act (4 s): the joint at rest, or turning at 20 where that was
    // the later word; never at the old 30 deg/s.
    void calibrate_after_a_lost_end_data() { lost_end_rows(QStringLiteral("Calibrate"), 50); }
    void calibrate_after_a_lost_end() { later_word_after_a_lost_end(); }
    void a_series_velocity_after_a_lost_end_data() { lost_end_rows(QStringLiteral("series velocity 20"), 62); }
    void a_series_velocity_after_a_lost_end() { later_word_after_a_lost_end(); }
    // The control: no later word.
    void a_lost_end_alone_data() { lost_end_rows(QStringLiteral("nothing"), 74); }
    void a_lost_end_alone() { later_word_after_a_lost_end(); }

    // A joint turning at 30 deg/s; its link drops, and as the tool sees the
    // first polls go unanswered (40 ms of silence, well inside the 150 ms
    // for which it still counts the joint as answering), Stop, then a
    // series velocity of 20 at once: both lost. 2 s later the link is back;
    // 2 s on, the joint turns at 20 or rests, never at the old 30 deg/s. Runs are
    // repeated until three gave both words inside those 150 ms (a busy
    // machine may not); a run outside them is still judged.
    void a_later_word_as_the_link_drops_data() { stand_rows(86); }
    void a_later_word_as_the_link_drops()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        s.sim_options << QStringLiteral("--word-log");
        QVERIFY(s.start());
        WordLog log(s.sim);
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        QVERIFY(s.enable());
        QStringList wrong;
        int inside = 0;
        for (int run = 0; run < 8 && inside < 3; ++run) {
            s.velocity("30");
            QVERIFY2(s.turns_past(5.0), qPrintable(s.state_line()));
            double silent = 0.0;
            double back_ms = 0.0;
            {
                LinkDown link(s, nullptr, 40);
                QVERIFY(link.is_down());
                QElapsedTimer since;
                since.start();
                s.ui().set_stop_simple->click();
                series.ui->set_velocity_lineedit->setText(QStringLiteral("20"));
                series.ui->pushButton_start->click();
                silent = link.silent_ms();
                wait_until(since, 2000);
                back_ms = word_log_ms();
                QVERIFY(link.back());
            }
            QTest::qWait(2000);
            double const speed = s.sim_speed_over_a_second();
            QString const line = s.state_line();
            bool const in_window = silent < 140.0;
            inside += in_window ? 1 : 0;
            qInfo() << "run" << run << ": the words" << silent << "ms into the silence;" << speed << "deg/s once back;"
                    << line;
            if (std::fabs(speed - 20.0) > 5.0)
                qInfo().noquote() << "words once back:" << listed(log.since(back_ms), 40);
            // The later word, or the Stop before it; never the old 30.
            if (std::fabs(speed - 20.0) > 5.0 && std::fabs(speed) >= 1.0)
                wrong << QStringLiteral("run %1 (words %2 ms into the silence): %3 deg/s (%4)")
                             .arg(run)
                             .arg(silent, 0, 'f', 0)
                             .arg(speed, 0, 'f', 1)
                             .arg(line);
        }
        s.ui().disable->click();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        if (inside == 0)
            QSKIP("no run gave its words within 140 ms of the silence's start: the machine was too busy");
    }

    // A joint turning at 30 deg/s; the series page's Disable and at once
    // its Enable, the second time with the simulator held up for 600 ms (a
    // busy machine): the
    // tool has missed its answers for 200 ms, past the 150 ms it counts a
    // joint as answering, while the words still land. Both times the joint
    // ends enabled and at rest, as told last: no disable word reaches it
    // after the Enable.
    void disable_and_enable_while_answers_are_late_data() { stand_rows(90); }
    void disable_and_enable_while_answers_are_late()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        s.sim_options << QStringLiteral("--word-log");
        QVERIFY(s.start());
        WordLog log(s.sim);
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        QStringList wrong;
        for (bool held : {false, true}) {
            QVERIFY(s.enable());
            s.velocity("30");
            QVERIFY2(s.turns_past(5.0), qPrintable(s.state_line()));
            double silent_ms = 0.0;
            if (held) {
                QVERIFY(hold_sim(s, 600));
                bool ok = false;
                QVERIFY(QTest::qWaitFor(
                    [&] {
                        ActuatorThread::TimeData const newest = s.cd().get_timedata_back(s.cd().position, ok);
                        silent_ms = double(s.clock.nsecsElapsed() - newest.time) / 1e6;
                        return ok && silent_ms > 200.0;
                    },
                    5000));
            }
            double const clicked = word_log_ms();
            series.ui->pushButton_disable->click();
            series.ui->pushButton_enable->click();
            QTest::qWait(3000);
            double const speed = s.sim_speed_over_a_second();
            QString const state = s.joint_state();
            // The disable words the simulator took after the enable word.
            int disables = 0;
            bool enabled = false;
            for (word_t const& w : log.since(clicked)) {
                enabled = enabled || w.what == QLatin1String("enable");
                disables += enabled && w.what == QLatin1String("disable") ? 1 : 0;
            }
            qInfo() << (held ? "held up:" : "answering:") << "Enable" << silent_ms << "ms into the silence; then"
                    << state << "at" << speed << "deg/s," << disables << "disable words after the Enable";
            if (state != QLatin1String("enabled") || std::fabs(speed) >= 1.0 || disables != 0)
                wrong << QStringLiteral("%1: %2 at %3 deg/s, %4 disable words after the Enable")
                             .arg(held ? QStringLiteral("held up") : QStringLiteral("answering"), state)
                             .arg(speed, 0, 'f', 1)
                             .arg(disables);
        }
        s.ui().disable->click();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // An upgrade confirmed on the series page for a joint turning at 60
    // deg/s while its link is down for 2 s: afterwards the joint is limp
    // and at rest, and the upgrade request either reached the simulator
    // once it was disabled (its word log shows the joint's state as the
    // request came), or never did and a warning named the joint. The
    // control in the same run: the same upgrade of another joint at rest
    // with the link up reaches it, disabled.
    void an_upgrade_waits_for_its_disable_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("index");
        // The third generation's request goes through the HTTP thread and
        // a file server, which this stand has not.
        QTest::addRow("json") << 2 << false << 100;
        QTest::addRow("json, fast channel") << 2 << true << 102;
    }
    void an_upgrade_waits_for_its_disable()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base, 2);
        s.fast = fast;
        s.sim_options << QStringLiteral("--word-log") << QStringLiteral("--ota-delay-ms") << QStringLiteral("500");
        QVERIFY(s.start());
        WordLog log(s.sim);
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        int const kind = UpgradeConfirmation::OtaFactory;
        QString const version;
        auto const requests = [](QList<word_t> const& words) {
            QList<word_t> out;
            for (word_t const& w : words) {
                if (w.what.startsWith(QLatin1String("upgrade=")))
                    out << w;
            }
            return out;
        };

        // The control: the stand's other joint, at rest (limp since the
        // simulator started), its link up; an upgrade of this one would keep
        // it from the fast channel from then on.
        QString const other = QHostAddress(QHostAddress(s.ip).toIPv4Address() + 1).toString();
        double const at_rest = word_log_ms();
        series.upgrade_ips = {other};
        series.comm_upgrade_slot(kind, version);
        QVERIFY(QTest::qWaitFor([&] { return !requests(log.since(at_rest)).isEmpty(); }, 5000));
        word_t const sent = requests(log.since(at_rest)).first();
        qInfo() << "the other joint at rest: the request came" << sent.text();
        QVERIFY(!sent.enabled);

        // Turning, the link down.
        QVERIFY(s.enable());
        s.velocity("60");
        QVERIFY2(s.turns_past(5.0), qPrintable(s.state_line()));
        // The program names an upgrade not sent (the main window's warning
        // "执行器%1失能未确认，未发送升级请求，请检查连接") from this signal.
        QSignalSpy refused(&s.rig->registry, &DevListManager::upgrade_refused_signal);
        double const confirmed = word_log_ms();
        {
            LinkDown link(s);
            QVERIFY(link.is_down());
            QElapsedTimer since;
            since.start();
            series.upgrade_ips = {s.ip};
            series.comm_upgrade_slot(kind, version);
            wait_until(since, 2000);
            // Judged by the simulator's state lines: an actuator being
            // upgraded gets no more polls of the fast channel.
            link.up();
        }
        QTest::qWait(4000);
        double const speed = s.sim_speed_over_a_second();
        QString const state = s.joint_state();
        QList<word_t> const came = requests(log.since(confirmed));
        QStringList told;
        for (QList<QVariant> const& named : refused)
            told << named.at(0).toString();
        qInfo() << "upgrade confirmed in a drop; 4 s after the link came back:" << speed << "deg/s," << state
                << "; requests that came:" << listed(came) << "; named as not sent:" << told;
        QVERIFY2(std::fabs(speed) < 1.0, qPrintable(QStringLiteral("%1 deg/s").arg(speed, 0, 'f', 1)));
        QCOMPARE(state, QStringLiteral("disabled"));
        if (came.isEmpty()) {
            QVERIFY2(told.contains(s.ip), qPrintable(told.join(QStringLiteral("; "))));
        } else {
            for (word_t const& w : came)
                QVERIFY2(!w.enabled && std::fabs(w.velocity) < 1.0, qPrintable(w.text()));
        }
    }

    // A joint turning at 40 deg/s whose link drops for good, Stop or
    // Disable: once the tool has named it (the warning after about 4 s),
    // opening the self-check sends it no Stop (no "stopped before the
    // check" warning names it), and the registry letting go of it (the
    // exit, a clear) does not wait its 1 s for it: within half a second of
    // the control in the same run, the same joint at rest with its link up.
    void a_joint_never_seen_again_is_let_go_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("disable");
        QTest::addColumn<int>("index");
        QTest::addRow("Stop, json") << 2 << false << 94;
        QTest::addRow("Stop, register") << 3 << false << 95;
        QTest::addRow("Disable, json") << 2 << true << 96;
        QTest::addRow("Disable, register") << 3 << true << 97;
    }
    void a_joint_never_seen_again_is_let_go()
    {
        QFETCH(int, generation);
        QFETCH(bool, disable);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        QVERIFY(s.start());
        // The control: a joint at rest, its link up.
        QVERIFY(s.enable());
        QElapsedTimer control;
        control.start();
        s.rig->registry.clear_dev_item();
        qint64 const control_ms = control.elapsed();
        QVERIFY(s.attach());

        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        auto const drop_wizard = qScopeGuard([&series] {
            if (series.robot_check_window != nullptr)
                series.robot_check_window->close();
            delete series.robot_check_window;
        });
        QVERIFY(s.enable());
        s.velocity("40");
        QVERIFY2(s.turns_past(5.0), qPrintable(s.state_line()));
        QSignalSpy named(&s.rig->registry, &DevListManager::rest_unconfirmed_signal);
        LinkDown link(s);
        QVERIFY(link.is_down());
        if (disable)
            s.ui().disable->click();
        else
            s.ui().set_stop_simple->click();
        QVERIFY(QTest::qWaitFor([&] { return named.count() > 0; }, 10000));
        QCOMPARE(named.first().at(0).toString(), s.ip);

        int const toasts_before = s.notify.shownToasts().size();
        series.ui->pushButton_robot_check->click();
        QTest::qWait(500);
        QStringList toasts;
        QList<NotifyWindow*> const shown = s.notify.shownToasts();
        for (int i = toasts_before; i < shown.size(); ++i)
            toasts << shown.at(i)->data().value(QStringLiteral("body")).toString();
        QString const stopped = QCoreApplication::translate("SeriesPage", "自检前已停止执行器%1的运动").arg(s.ip);
        if (series.robot_check_window != nullptr)
            series.robot_check_window->close();

        QElapsedTimer exit;
        exit.start();
        s.rig->registry.clear_dev_item();
        qint64 const exit_ms = exit.elapsed();
        qInfo() << "named" << s.ip << "; the self-check opened, warnings:" << toasts << "; letting go of it took"
                << exit_ms << "ms, the control" << control_ms << "ms";
        QVERIFY2(!toasts.contains(stopped), qPrintable(toasts.join(QStringLiteral("; "))));
        QVERIFY2(exit_ms < control_ms + 500,
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(exit_ms).arg(control_ms)));
    }

private:
    void set_point_rows(int delay_ms, int first)
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("stream");
        QTest::addColumn<int>("then");
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<int>("index");
        struct pair_t
        {
            Stream stream;
            Then then;
        };
        QList<pair_t> pairs = {{Stream::current, Then::series_velocity}, {Stream::velocity, Then::series_velocity}};
        if (delay_ms < 1000)
            pairs += {{Stream::velocity, Then::motion_current}, {Stream::current, Then::motion_velocity}};
        int index = first;
        for (pair_t const& p : pairs) {
            for (int generation : {2, 3}) {
                for (bool fast : {true, false}) {
                    QTest::addRow("%s, Stop, %s, %s%s", stream_name(p.stream), then_name(p.then),
                                  generation == 2 ? "json" : "register", fast ? ", fast channel" : ", fast channel off")
                        << generation << fast << int(p.stream) << int(p.then) << delay_ms << index++;
                }
            }
        }
    }

    // Both generations, the fast channel off and on; stands from `first` on.
    void stand_rows(int first)
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("index");
        int index = first;
        for (int generation : {2, 3})
            for (bool fast : {false, true})
                QTest::addRow("%s%s", generation == 2 ? "json" : "register", fast ? ", fast channel" : "")
                    << generation << fast << index++;
    }

    void lost_end_rows(QString const& later, int first)
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<bool>("disable");
        QTest::addColumn<QString>("later");
        QTest::addColumn<int>("drop_ms");
        QTest::addColumn<int>("later_ms");
        QTest::addColumn<int>("index");
        int index = first;
        for (bool disable : {false, true}) {
            for (int generation : {2, 3}) {
                for (bool fast : {false, true}) {
                    for (int drop_ms : {2000, 4000}) {
                        // The long drop: one road of each generation.
                        if (drop_ms == 4000 && fast)
                            continue;
                        int const later_ms = drop_ms == 2000 ? 600 : 1500;
                        QTest::addRow("%s, %s %d ms later, %d s drop, %s%s", disable ? "Disable" : "Stop",
                                      qPrintable(later), later_ms, drop_ms / 1000,
                                      generation == 2 ? "json" : "register", fast ? ", fast channel" : "")
                            << generation << fast << disable << later << drop_ms << later_ms << index++;
                    }
                }
            }
        }
    }

    void set_point_after_a_stopped_stream()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, stream);
        QFETCH(int, then);
        QFETCH(int, delay_ms);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        QVERIFY(s.enable());
        int const runs = 6;
        QStringList wrong;
        for (int run = 0; run < runs; ++run) {
            bool const forward = run % 2 == 0;
            play(s, Stream(stream), forward);
            QVERIFY2(turning_way(s, forward), qPrintable(s.state_line()));
            QElapsedTimer since;
            since.start();
            s.ui().set_stop_simple->click();
            wait_until(since, delay_ms);
            // The other way: a joint left at rest or turning on as the
            // stream did cannot pass for one that took the word.
            double want = 0.0;
            switch (Then(then)) {
            case Then::series_velocity:
                want = forward ? -60.0 : 60.0;
                series.ui->set_velocity_lineedit->setText(QString::number(want));
                series.ui->pushButton_start->click();
                break;
            case Then::motion_velocity:
                want = forward ? -60.0 : 60.0;
                s.velocity(forward ? "-60" : "60");
                break;
            case Then::motion_current:
                // At least 30 deg/s that way: about 57 once under way.
                want = forward ? -30.0 : 30.0;
                play(s, Stream::current, !forward);
                break;
            }
            double const speed = speed_over(s, 500, 1500);
            QString const line = s.state_line();
            bool const right = Then(then) == Then::motion_current
                                   ? speed * want > 0.0 && std::fabs(speed) >= std::fabs(want)
                                   : std::fabs(speed - want) <= 10.0;
            qInfo() << "run" << run << ": told" << want << "deg/s, turns at" << speed << ";" << line;
            if (!right)
                wrong << QStringLiteral("run %1: told %2, turns at %3 deg/s (%4)")
                             .arg(run)
                             .arg(want)
                             .arg(speed, 0, 'f', 1)
                             .arg(line);
        }
        s.ui().set_stop_simple->click();
        qInfo() << wrong.size() << "of" << runs << "runs did not turn as told last";
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    void later_word_after_a_lost_end()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(bool, disable);
        QFETCH(QString, later);
        QFETCH(int, drop_ms);
        QFETCH(int, later_ms);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        QVERIFY(s.enable());
        s.velocity("30");
        QVERIFY2(s.turns_past(5.0), qPrintable(s.state_line()));
        {
            LinkDown link(s);
            QVERIFY(link.is_down());
            QElapsedTimer since;
            since.start();
            if (disable)
                s.ui().disable->click();
            else
                s.ui().set_stop_simple->click();
            wait_until(since, later_ms);
            if (later == QLatin1String("Calibrate")) {
                s.ui().calibrate->click();
            } else if (later == QLatin1String("series velocity 20")) {
                series.ui->set_velocity_lineedit->setText(QStringLiteral("20"));
                series.ui->pushButton_start->click();
            }
            wait_until(since, drop_ms);
            QVERIFY(link.back());
        }
        // A calibration the tool sends once the link is back swings the
        // joint for a second and a half: judged after it.
        QTest::qWait(4000);
        double const speed = s.sim_speed_over_a_second();
        QString const line = s.state_line();
        qInfo() << (disable ? "Disable," : "Stop,") << later << "later; 4 s after the link came back:" << speed
                << "deg/s;" << line;
        bool const turns_at_20 = later == QLatin1String("series velocity 20") && std::fabs(speed - 20.0) <= 5.0;
        QVERIFY2(std::fabs(speed) < 1.0 || turns_at_20,
                 qPrintable(QStringLiteral("%1 deg/s; %2").arg(speed, 0, 'f', 1).arg(line)));
        if (disable && later == QLatin1String("nothing"))
            QCOMPARE(s.joint_state(), QStringLiteral("disabled"));
        s.ui().disable->click();
    }
};

// Seven shares at once, each of three to four minutes in a plain build.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMotionOwnerRows test;
    return test_shares::run(test, argc, argv, 7, [](QByteArray const& name, int) {
        QList<QByteArray> const shares[] = {
            {"a_set_point_10_ms_after_a_stopped_stream"},
            {"a_set_point_3_s_after_a_stopped_stream"},
            {"calibrate_after_a_lost_end"},
            {"a_series_velocity_after_a_lost_end"},
            {"a_lost_end_alone", "a_later_word_as_the_link_drops"},
            {"a_hand_on_a_limp_joint"},
        };
        for (int share = 0; share < 6; ++share) {
            if (shares[share].contains(name))
                return share;
        }
        return 6;
    });
}

#include "tst_motion_owner_rows.moc"
