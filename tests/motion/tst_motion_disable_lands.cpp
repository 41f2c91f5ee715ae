// Every command that ends a motion lands however the network treats it:
// Disable (the motion page's and the series page's, alone and after a
// Stop) brings a turning joint to rest and disabled once the actuator hears
// again; Stop, Disable, series Disable, series velocity 0 and the tool's
// exit hold on a link that loses half of what it carries; and a new copy of
// the tool, which remembers nothing of the joint, stops one it sees
// turning. The faults are the simulator's own (sim/README.md): SIGUSR1 and
// SIGUSR2 drop and restore its link. Everything is judged by the joint's
// measured travel, second and third generation, with the fast channel off
// and on; each run turns the joint first (the control).
// Simulator on loopback, 127.0.84.x (discovery 127.0.84.250).
#include "joint_stand.h"
#include "sim_word_log.h"
#include "owner/joint_table.h"
#include "protocol/actuator_generation.h"
#include "test_shares.h"

#include <QMessageBox>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <signal.h>

namespace {

QString const net = QStringLiteral("127.0.84");
int const http_base = 28840;

// A link that loses what it carries half of the time: down and up in turn,
// each for 5 to 45 ms, from a thread of its own, until end() or the guard
// goes (the link is then left up).
class LossyLink
{
public:
    // Whether the link of `seed` leaves the tool's repeats (100 ms apart
    // from a command given `from_ms` to `to_ms` into it, kept 3 ms clear of
    // a change) a moment to land before `until_ms`. Some patterns happen to
    // be down at every such moment for the whole second (seed 47003 from
    // 206 ms on): a link so lost is down as far as the tool can tell, which
    // other rows judge.
    static bool leaves_repeats_a_moment(quint32 seed, int from_ms, int to_ms, int until_ms)
    {
        QRandomGenerator random(seed);
        QList<QPair<int, int>> ups;
        for (int t = 0; t < until_ms;) {
            t += random.bounded(5, 46);
            int const up = random.bounded(5, 46);
            ups << qMakePair(t, t + up);
            t += up;
        }
        auto const lands = [&ups](int at) {
            for (auto const& up : ups) {
                if (at >= up.first + 3 && at < up.second - 3)
                    return true;
            }
            return false;
        };
        for (int given = from_ms; given <= to_ms; ++given) {
            bool landed = false;
            for (int at = given; at < until_ms && !landed; at += 100)
                landed = lands(at);
            if (!landed)
                return false;
        }
        return true;
    }

    LossyLink(SimProcess& sim, quint32 seed)
        : pid(pid_t(sim.process.processId()))
        , toggler([this, seed] { toggle(seed); })
    {
    }
    ~LossyLink() { end(); }
    LossyLink(LossyLink const&) = delete;
    LossyLink& operator=(LossyLink const&) = delete;
    void end()
    {
        running = false;
        if (toggler.joinable())
            toggler.join();
    }

private:
    void toggle(quint32 seed)
    {
        QRandomGenerator random(seed);
        while (running) {
            ::kill(pid, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(5, 46)));
            ::kill(pid, SIGUSR2);
            if (!running)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(5, 46)));
        }
        ::kill(pid, SIGUSR2);
    }

    pid_t const pid;
    std::atomic<bool> running{true};
    std::thread toggler;
};

// The stand's joint enabled and turning at `velocity` deg/s from the motion
// page.
bool turning(Stand& s, char const* velocity = "60")
{
    if (!s.enable())
        return false;
    s.velocity(velocity);
    travel_t const t = s.follows();
    if (t.range <= 20.0)
        qWarning() << "the joint does not follow:" << t.text();
    return t.range > 20.0;
}

// How a joint is told to end its motion.
enum class End {
    disable,
    series_disable,
    stop_then_disable,
    stop_then_series_disable,
    stop,
    series_velocity_zero,
    exit
};

char const* end_name(End how)
{
    switch (how) {
    case End::disable:
        return "Disable";
    case End::series_disable:
        return "series Disable";
    case End::stop_then_disable:
        return "Stop, then Disable";
    case End::stop_then_series_disable:
        return "Stop, then series Disable";
    case End::stop:
        return "Stop";
    case End::series_velocity_zero:
        return "series velocity 0";
    case End::exit:
        return "exit";
    }
    return "?";
}

// Presses what `how` names (a Stop 300 ms before the Disable where it says
// so); `series` has the stand's actuator ticked. The exit is the tool's
// own end; a new copy attaches once the link holds again (attach_after).
bool press(Stand& s, End how, SeriesPage& series)
{
    if (how == End::stop_then_disable || how == End::stop_then_series_disable) {
        QElapsedTimer since;
        since.start();
        s.ui().set_stop_simple->click();
        wait_until(since, 300);
    }
    switch (how) {
    case End::disable:
    case End::stop_then_disable:
        s.ui().disable->click();
        return true;
    case End::series_disable:
    case End::stop_then_series_disable:
        series.ui->pushButton_disable->click();
        return true;
    case End::stop:
        s.ui().set_stop_simple->click();
        return true;
    case End::series_velocity_zero:
        series.ui->set_velocity_lineedit->setText(QStringLiteral("0"));
        series.ui->pushButton_start->click();
        return true;
    case End::exit:
        return s.rig->shut_down();
    }
    return false;
}

// Rows of each way to end a motion, both generations, fast channel off and
// on, each with an actuator of its own from `first` on.
void ends_data(std::initializer_list<End> ends, int first)
{
    QTest::addColumn<int>("generation");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("index");
    int index = first;
    for (End how : ends) {
        for (int generation : {2, 3}) {
            for (bool fast : {false, true}) {
                QTest::addRow("%s, %s%s", end_name(how), generation == 2 ? "json" : "register",
                              fast ? ", fast channel" : "")
                    << generation << fast << int(how) << index++;
            }
        }
    }
}

} // namespace

class TestMotionDisableLands : public QObject
{
    Q_OBJECT

private slots:
    // The joint turns at 60 deg/s, the link drops, Disable is pressed, and
    // the link comes back 300 ms later: from 0.3 s to 1.3 s after (later
    // while a busy machine holds the GUI thread up: once_repeated), the joint
    // holds, and the simulator has it disabled. Until then the tool counts
    // the joint as one that may move (an exit or restart waits for it).
    void a_disable_lost_with_the_link_lands_data() { ends_data({End::disable, End::series_disable}, 0); }
    void a_disable_lost_with_the_link_lands() { lost_with_the_link(); }
    // The same, a Stop 300 ms before the Disable.
    void a_disable_after_a_stop_lost_with_the_link_lands_data()
    {
        ends_data({End::stop_then_disable, End::stop_then_series_disable}, 8);
    }
    void a_disable_after_a_stop_lost_with_the_link_lands() { lost_with_the_link(); }

    // A Disable the actuator never hears is named to the user, as an
    // unconfirmed Stop is.
    void an_unconfirmed_disable_is_named_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("index");
        QTest::addRow("json") << 2 << 20;
        QTest::addRow("register") << 3 << 21;
    }
    void an_unconfirmed_disable_is_named()
    {
        QFETCH(int, generation);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        QVERIFY(s.start());
        QVERIFY(turning(s));
        QSignalSpy named(s.entry(), &DevItemManager::rest_unconfirmed_signal);
        {
            LinkDown link(s);
            QVERIFY(link.is_down());
            s.ui().disable->click();
            QVERIFY(QTest::qWaitFor([&] { return named.count() > 0; }, 8000));
            QVERIFY(link.back());
        }
        QCOMPARE(named.first().first().toString(), s.ip);
        QString window;
        travel_t const after = s.once_repeated(window);
        qInfo() << "after the link came back:" << after.text() << window;
        QVERIFY2(after.range >= 0.0 && after.range < held_deg,
                 qPrintable(after.text() + QStringLiteral("; ") + window));
    }

    // On a link that loses half of what it carries (on_a_lossy_link).
    void disable_lands_on_a_lossy_link_data() { ends_data({End::disable}, 30); }
    void disable_lands_on_a_lossy_link() { on_a_lossy_link(); }
    void series_disable_lands_on_a_lossy_link_data() { ends_data({End::series_disable}, 34); }
    void series_disable_lands_on_a_lossy_link() { on_a_lossy_link(); }
    void stop_lands_on_a_lossy_link_data() { ends_data({End::stop}, 40); }
    void stop_lands_on_a_lossy_link() { on_a_lossy_link(); }
    void exit_lands_on_a_lossy_link_data() { ends_data({End::exit}, 44); }
    void exit_lands_on_a_lossy_link() { on_a_lossy_link(); }
    void series_velocity_zero_lands_on_a_lossy_link_data() { ends_data({End::series_velocity_zero}, 50); }
    void series_velocity_zero_lands_on_a_lossy_link() { on_a_lossy_link(); }

    // The tool ends while the link is down, so its exit cannot bring the
    // joint to rest, and the joint turns on once the link is back. A new
    // copy of the tool, which has told the joint nothing, sees it turning:
    // "停止发送" brings it to rest and watches it until the joint reports
    // rest.
    void a_new_copy_stops_a_joint_it_sees_turning_data() { generations_and_fast_channel(60); }
    void a_new_copy_stops_a_joint_it_sees_turning()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        // Slowly enough that the joint stays off its limits (two turns each
        // way) however long a busy machine takes to attach the new copy.
        QVERIFY(turning(s, "40"));
        {
            LinkDown link(s);
            QVERIFY(link.is_down());
            QVERIFY(s.rig->shut_down());
        }
        QVERIFY(s.attach());
        travel_t const before = s.by_itself(0, 500);
        qInfo() << "the new copy finds the joint:" << before.text() << s.state_line();
        QVERIFY2(before.range > 10.0, qPrintable(before.text()));
        s.ui().set_stop_simple->click();
        travel_t const after = s.by_itself(300, 1300);
        qInfo() << "after the new copy's Stop:" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        QVERIFY(QTest::qWaitFor([&] { return !s.entry()->motion.told_to_move(); }, 5000));
        s.ui().disable->click();
    }

    // A joint the tool knows to be at rest: its Stop was confirmed. A Disable
    // with the link down is repeated all the same: the joint may be holding
    // a load the operator believes let go of. Until it is named, in words
    // that ask for no Disable, the tool counts the joint as one that may
    // move; once the link is back, the joint is disabled. (An
    // upgrade's Disable, which must not be repeated into the actuator, is
    // tst_motion_disable_reach's.)
    void a_disable_at_rest_is_repeated_data() { generations(); }
    void a_disable_at_rest_is_repeated()
    {
        QFETCH(int, generation);
        Stand s(generation, generation == 2 ? 70 : 71, net, http_base);
        QVERIFY(s.start());
        QVERIFY(turning(s));
        s.ui().set_stop_simple->click();
        QVERIFY(QTest::qWaitFor([&] { return !s.entry()->motion.told_to_move(); }, 5000));
        QCOMPARE(s.joint_state(), QStringLiteral("enabled"));
        QSignalSpy named(s.entry(), &DevItemManager::rest_unconfirmed_signal);
        {
            LinkDown link(s);
            QVERIFY(link.is_down());
            s.ui().disable->click();
            QVERIFY2(s.entry()->motion.told_to_move(), "a joint whose Disable went nowhere was counted at rest");
            QVERIFY(QTest::qWaitFor([&] { return named.count() > 0; }, int(joint::tell_after_ns / 1000000) + 4000));
            QVERIFY(link.back());
        }
        QCOMPARE(named.first().at(0).toString(), s.ip);
        QCOMPARE(named.first().at(1).toBool(), true);
        // Named and not answering, it no longer counts as told to move; its
        // words go on until it is seen limp.
        QVERIFY(QTest::qWaitFor([&] { return !s.entry()->motion.watching_rest(); }, 5000));
        QCOMPARE(s.joint_state(), QStringLiteral("disabled"));
        QCOMPARE(named.count(), 1);
    }

    // The calibration turns the rotor to and fro while the sequence's later
    // disable words go out: the tool told it to, so no rest set-point of its
    // own goes with them, and the joint keeps the control mode it had. A
    // window held up past the sequence's calibration steps (a busy machine)
    // still sends the calibration word, late, rather than none.
    void a_calibrating_joint_is_left_to_its_calibration_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("held_ms");
        QTest::addColumn<int>("index");
        QTest::addRow("json, fast channel off") << false << 0 << 72;
        QTest::addRow("json, fast channel on") << true << 0 << 73;
        QTest::addRow("json, fast channel off, window held up") << false << 500 << 74;
        QTest::addRow("json, fast channel on, window held up") << true << 500 << 75;
    }
    void a_calibrating_joint_is_left_to_its_calibration()
    {
        QFETCH(bool, fast);
        QFETCH(int, held_ms);
        QFETCH(int, index);
        Stand s(2, index, net, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        QVERIFY(ActuatorGeneration::calibrates_in_sequence(s.entry()->protocol_version));
        ActuatorGeneration::request_t const current = ActuatorGeneration::mode_request(2, 3);
        s.entry()->motion.set_point(current.name, current.data);
        s.ui().disable->click();
        QVERIFY(QTest::qWaitFor([&] { return s.joint_mode() == QStringLiteral("current"); }, 5000));
        QSignalSpy named(s.entry(), &DevItemManager::rest_unconfirmed_signal);
        s.run->ask_calibration = [] { return QMessageBox::Yes; };
        QElapsedTimer since;
        since.start();
        s.ui().calibrate->click();
        if (held_ms > 0) {
            // The window's thread held from before the calibration word is
            // due (0.3 s) until after its last step (0.6 s).
            wait_until(since, 150);
            QThread::msleep(static_cast<unsigned long>(held_ms));
        }
        // The control: the calibration did swing the joint.
        travel_t const swing = s.by_itself(300, 1300);
        qInfo() << "during the calibration:" << swing.text();
        QVERIFY2(swing.range > 3.0, qPrintable(swing.text()));
        QVERIFY(QTest::qWaitFor([&] { return !s.run->calibrate_timer.isActive(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return s.joint_state() == QStringLiteral("disabled"); }, 5000));
        QCOMPARE(s.joint_mode(), QStringLiteral("current"));
        QVERIFY(!s.entry()->motion.told_to_move());
        QCOMPARE(named.count(), 0);
    }

private:
    // The body of the rows of a Disable lost with the link (above).
    void lost_with_the_link()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, how);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        QVERIFY(turning(s));
        bool counted_moving = false;
        {
            LinkDown link(s);
            QVERIFY(link.is_down());
            QVERIFY(press(s, End(how), series));
            counted_moving = s.entry()->motion.told_to_move();
            QElapsedTimer since;
            since.start();
            wait_until(since, 300);
            QVERIFY(link.back());
        }
        QString window;
        travel_t const after = s.once_repeated(window);
        qInfo() << end_name(End(how)) << "while the link was down; after it came back:" << after.text() << window;
        QVERIFY2(after.range >= 0.0 && after.range < held_deg,
                 qPrintable(after.text() + QStringLiteral("; ") + window));
        QCOMPARE(s.joint_state(), QStringLiteral("disabled"));
        QVERIFY2(counted_moving, "a joint whose Disable went nowhere was counted at rest");
        QVERIFY(QTest::qWaitFor([&] { return !s.entry()->motion.told_to_move(); }, 5000));
    }

    // Half of what the link carries is lost (down and up in turn, 5 to 45
    // ms at a time) while the command is given and for a second after: five
    // runs, and in none does the joint turn from 0.3 s to 1.3 s after the
    // link holds again. The exit's new copy of the tool attaches once the
    // link holds.
    void on_a_lossy_link()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, how);
        QFETCH(int, index);
        int const runs = 5;
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        // A run that leaves the joint turning tells which words it took.
        s.sim_options << QStringLiteral("--word-log");
        QVERIFY(s.start());
        WordLog log(s.sim);
        QStringList turned;
        for (int run = 0; run < runs; ++run) {
            // A series page of this copy of the tool (an exit makes a new one).
            auto series = std::make_unique<SeriesPage>(s.rig->registry, s.clock, nullptr);
            QVERIFY(tick_in_series(*series, s));
            QVERIFY(turning(s, run % 2 == 0 ? "60" : "-60"));
            quint32 seed = quint32(1000 * index + run);
            // The command is given 200 ms into the lossy second, later on a
            // busy machine.
            while (!LossyLink::leaves_repeats_a_moment(seed, 195, 300, 1200)) {
                qInfo() << "seed" << seed << "loses every repeat from some moment; the next is taken";
                seed += 100;
            }
            qint64 restored = 0;
            double pressed = 0.0;
            {
                LossyLink lossy(s.sim, seed);
                QElapsedTimer since;
                since.start();
                wait_until(since, 200);
                pressed = word_log_ms();
                QVERIFY(press(s, End(how), *series));
                wait_until(since, 1200);
                lossy.end();
                restored = s.clock.nsecsElapsed();
            }
            series.reset();
            if (End(how) == End::exit)
                QVERIFY(s.attach());
            QVERIFY(s.heard_since(restored));
            QString window;
            travel_t const after = s.once_repeated(window);
            QList<word_t> const words = log.since(pressed);
            qInfo() << "run" << run << "(seed" << seed << "):" << end_name(End(how)) << after.text() << window
                    << words.size() << "words taken from the press";
            QVERIFY2(after.range >= 0.0, qPrintable(QStringLiteral("no samples; ") + window));
            if (after.range >= held_deg)
                turned << QStringLiteral("run %1 (seed %2): %3; %4; words from the press: %5")
                              .arg(run)
                              .arg(seed)
                              .arg(after.text(), window, listed_after(words, pressed));
            // The next run starts from a joint at rest.
            s.ui().disable->click();
            QVERIFY(position_after(s.cd(), s.clock, 200).time >= 0);
        }
        qInfo() << turned.size() << "of" << runs << "runs left the joint turning";
        QVERIFY2(turned.isEmpty(), qPrintable(turned.join(QStringLiteral("; "))));
    }
};

// Seven shares at once, each of a minute and a half to two minutes in a
// plain build: the lossy-link functions run each row five times.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMotionDisableLands test;
    return test_shares::run(test, argc, argv, 7, [](QByteArray const& name, int) {
        if (name == "a_disable_lost_with_the_link_lands" || name == "a_calibrating_joint_is_left_to_its_calibration"
            || name == "a_disable_at_rest_is_repeated")
            return 0;
        if (name == "a_disable_after_a_stop_lost_with_the_link_lands"
            || name == "a_new_copy_stops_a_joint_it_sees_turning" || name == "an_unconfirmed_disable_is_named")
            return 1;
        if (name == "series_velocity_zero_lands_on_a_lossy_link")
            return 2;
        if (name == "disable_lands_on_a_lossy_link")
            return 3;
        if (name == "series_disable_lands_on_a_lossy_link")
            return 4;
        if (name == "stop_lands_on_a_lossy_link")
            return 5;
        return 6;
    });
}

#include "tst_motion_disable_lands.moc"
