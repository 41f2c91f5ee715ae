// A Stop lands however the network treats it: a Stop sent while the link is
// down, or while the actuator has stopped reading, still brings the joint
// to rest once the actuator hears again; a Stop, and the tool letting go of
// the joint, act even where the tool believes the joint already rests. The
// faults are the simulator's own (sim/README.md): SIGUSR1 and SIGUSR2 drop
// and restore its link, SIGSTOP and SIGCONT stall the whole actuator, so its
// socket queue fills as a real one's does. Everything is judged by the
// joint's measured travel, second and third generation, with the fast
// channel off and on; each row turns the joint first (the control).
// Simulator on loopback, 127.0.66.x (discovery 127.0.66.250).
#include "joint_stand.h"
#include "lateness_probe.h"
#include "protocol/actuator_generation.h"
#include "test_shares.h"

#include <QFile>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <chrono>
#include <thread>

#include <signal.h>

namespace {

QString const net = QStringLiteral("127.0.66");
int const http_base = 28660;

// A fault of the simulator for as long as it lives: `on` starts it, `off`
// ends it; ended at the latest when the guard goes, so a failed check never
// leaves a stopped or deaf simulator behind.
class SimFault
{
public:
    SimFault(SimProcess& sim, int on, int off)
        : pid(pid_t(sim.process.processId()))
        , on(on)
        , off(off)
    {
    }
    ~SimFault() { end(); }
    SimFault(SimFault const&) = delete;
    SimFault& operator=(SimFault const&) = delete;

    bool begin()
    {
        active = pid > 0 && ::kill(pid, on) == 0;
        return active;
    }
    void end()
    {
        if (active)
            ::kill(pid, off);
        active = false;
    }

private:
    pid_t const pid;
    int const on;
    int const off;
    bool active = false;
};

// Datagrams the kernel dropped so far because the queue of the UDP socket
// bound to `ip`:`port` was full (the "drops" column of /proc/net/udp, which
// shows the sockets of this process's network namespace); -1 when there is
// no such socket.
long long queue_drops(QString const& ip, quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    quint32 const address = QHostAddress(ip).toIPv4Address();
    // The address as the kernel prints it: its bytes in memory order, read
    // as a little-endian word.
    QString const local = QStringLiteral("%1:%2")
                              .arg(qToBigEndian(address), 8, 16, QLatin1Char('0'))
                              .arg(port, 4, 16, QLatin1Char('0'))
                              .toUpper();
    for (QByteArray const& line : table.readAll().split('\n')) {
        QList<QByteArray> const fields = line.simplified().split(' ');
        if (fields.size() >= 13 && QString::fromLatin1(fields.at(1)) == local)
            return fields.last().toLongLong();
    }
    return -1;
}

// The stand's joint enabled and turning at 60 deg/s from the motion page.
bool turning(Stand& s)
{
    if (!s.start() || !s.enable())
        return false;
    s.velocity("60");
    travel_t const t = s.follows();
    if (t.range <= 20.0)
        qWarning() << "the joint does not follow:" << t.text();
    return t.range > 20.0;
}

// The link drops for 0.8 s and "停止发送" is pressed 0.4 s into it; the
// stand's time when the link was given back, -1 when it could not drop.
qint64 stop_while_the_link_is_down(Stand& s)
{
    SimFault link(s.sim, SIGUSR1, SIGUSR2);
    QElapsedTimer down;
    if (!link.begin())
        return -1;
    down.start();
    wait_until(down, 400);
    s.ui().set_stop_simple->click();
    wait_until(down, 800);
    qint64 const back = s.clock.nsecsElapsed();
    link.end();
    return back;
}

} // namespace

class TestMotionStopLands : public QObject
{
    Q_OBJECT

private slots:
    // Once the link is back, the joint comes to rest by itself: from 0.3 s
    // to 1.3 s after (later while a busy machine holds the GUI thread up:
    // once_repeated), it holds.
    void a_stop_lost_with_the_link_lands_data() { generations_and_fast_channel(0); }
    void a_stop_lost_with_the_link_lands()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        QVERIFY(turning(s));
        qint64 const back = stop_while_the_link_is_down(s);
        QVERIFY(back >= 0);
        // Measured from when the joint is heard again: a starved simulator
        // may take its time over the signal.
        QVERIFY(s.heard_since(back));
        QString window;
        travel_t const after = s.once_repeated(window);
        qInfo() << "after the link came back:" << after.text() << window;
        QVERIFY2(after.range >= 0.0 && after.range < held_deg,
                 qPrintable(after.text() + QStringLiteral("; ") + window));
        // The joint reported rest: the tool no longer counts it as moving.
        QVERIFY(QTest::qWaitFor([&] { return !s.entry()->motion.told_to_move(); }, 5000));
        s.ui().disable->click();
    }

    // The tool ends at once after the link is back: a new copy of the tool
    // finds the joint at rest.
    void the_tool_ending_after_a_lost_stop_leaves_the_joint_at_rest_data() { generations_and_fast_channel(0); }
    void the_tool_ending_after_a_lost_stop_leaves_the_joint_at_rest()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        Stand s(generation, 10 + index, net, http_base);
        s.fast = fast;
        QVERIFY(turning(s));
        QVERIFY(stop_while_the_link_is_down(s) >= 0);
        QVERIFY(s.rig->shut_down());
        QVERIFY(s.attach());
        travel_t const after = s.by_itself();
        qInfo() << "after the tool ended:" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        s.ui().disable->click();
    }

    // The tool ends while the actuator has stopped reading, its queue full
    // of the stream's frames, so that the rest set-point sent at exit is
    // lost; the actuator reads again 0.3 s into the exit. The exit repeats
    // the rest set-point until the joint reports rest (at most a second):
    // a new copy of the tool finds the joint at rest.
    void the_tool_ending_during_a_stall_waits_for_rest_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("index");
        QTest::addRow("json, fast channel") << 2 << 50;
        QTest::addRow("register, fast channel") << 3 << 51;
    }
    void the_tool_ending_during_a_stall_waits_for_rest()
    {
        QFETCH(int, generation);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = true;
        QVERIFY(turning(s));
        QElapsedTimer exit_took;
        {
            SimFault stall(s.sim, SIGSTOP, SIGCONT);
            QElapsedTimer stalled;
            QVERIFY(stall.begin());
            stalled.start();
            wait_until(stalled, 1000);
            // The exit holds this thread; the actuator resumes meanwhile.
            std::thread resume([&stall] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                stall.end();
            });
            exit_took.start();
            bool const ended = s.rig->shut_down();
            qint64 const took = exit_took.elapsed();
            resume.join();
            QVERIFY(ended);
            qInfo() << "the exit took" << took << "ms";
            QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        }
        QVERIFY(s.attach());
        travel_t const after = s.by_itself();
        qInfo() << "after the tool ended:" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        s.ui().disable->click();
    }

    // The joint turns though the tool believes it rests (a velocity given
    // behind its back, as another program on the network may): "停止发送",
    // pressed again, brings it to rest all the same, and so does the next.
    void every_stop_sends_data() { generations_and_fast_channel(0); }
    void every_stop_sends()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        Stand s(generation, 20 + index, net, http_base);
        s.fast = fast;
        QVERIFY(turning(s));
        s.ui().set_stop_simple->click();
        travel_t const stopped = s.by_itself(300, 800);
        QVERIFY2(stopped.range >= 0.0 && stopped.range < held_deg, qPrintable(stopped.text()));
        QVERIFY(QTest::qWaitFor([&] { return !s.entry()->motion.told_to_move(); }, 5000));

        QPushButton* const stops[] = {s.ui().set_stop_simple, s.ui().set_stop_simple, s.ui().set_stop_advanced};
        for (QPushButton* stop : stops) {
            ActuatorGeneration::request_t const behind = ActuatorGeneration::set_point_request(generation, 2, 60.0f,
                                                                                               0.0f, 0.0f);
            emit s.entry()->tx_data_signal(behind.name, behind.data);
            QVERIFY2(s.turns_past(10.0), "the velocity given behind the tool's back does not turn the joint");
            stop->click();
            travel_t const after = s.by_itself(300, 800);
            qInfo() << stop->objectName() << "on a joint the tool believed at rest:" << after.text();
            QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        }
        s.ui().disable->click();
    }

    // After Stop, another program keeps the joint turning (a velocity
    // given behind the tool's back every 20 ms): the joint is never taken
    // for at rest meanwhile, and once the other program stops, the rest
    // set-points bring it to rest and the joint reports it.
    void a_joint_still_turning_is_not_taken_for_at_rest_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("index");
        QTest::addRow("json") << 2 << 60;
        QTest::addRow("register") << 3 << 61;
    }
    void a_joint_still_turning_is_not_taken_for_at_rest()
    {
        QFETCH(int, generation);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        QVERIFY(turning(s));
        s.ui().set_stop_simple->click();
        ActuatorGeneration::request_t const behind = ActuatorGeneration::set_point_request(generation, 2, 60.0f, 0.0f,
                                                                                           0.0f);
        QTimer other;
        QObject::connect(&other, &QTimer::timeout, [&] { emit s.entry()->tx_data_signal(behind.name, behind.data); });
        other.start(20);
        // When the tool first counted the joint at rest, on its clock.
        qint64 at_rest_from = -1;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (at_rest_from < 0 && !s.entry()->motion.told_to_move())
                at_rest_from = s.clock.nsecsElapsed();
        });
        look.start(5);
        travel_t const meanwhile = s.by_itself(200, 1700);
        other.stop();
        look.stop();
        qInfo() << "turned behind the tool's back:" << meanwhile.text();
        QVERIFY2(meanwhile.range > 20.0, qPrintable(meanwhile.text()));
        // Counted at rest, the joint must have been: a busy machine may hold
        // the other program's words up long enough for the rest set-points
        // to stop the joint for a while, and the tool is then right.
        if (at_rest_from >= 0) {
            travel_t const before = travel_between(s.cd(), at_rest_from - 150000000, at_rest_from);
            qInfo() << "counted at rest; the 150 ms before:" << before.text();
            QVERIFY2(before.range >= 0.0 && before.range < 1.5,
                     qPrintable(QStringLiteral("counted at rest while it turned: %1").arg(before.text())));
        }
        QVERIFY(QTest::qWaitFor([&] { return !s.entry()->motion.told_to_move(); }, 5000));
        travel_t const after = s.by_itself(0, 500);
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        s.ui().disable->click();
    }

    // The actuator stops reading for a while (its queue fills with what
    // the tool sends meanwhile) and "停止发送" is pressed halfway through:
    // a second after it is heard again, the joint holds.
    void a_stop_during_a_stall_lands_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("stall_ms");
        QTest::addColumn<int>("index");
        int index = 30;
        for (int stall_ms : {1200, 3000}) {
            for (int generation : {2, 3}) {
                for (bool fast : {false, true}) {
                    QTest::addRow("%s%s, stalled %d ms", generation == 2 ? "json" : "register",
                                  fast ? ", fast channel" : "", stall_ms)
                        << generation << fast << stall_ms << index++;
                }
            }
        }
    }
    void a_stop_during_a_stall_lands()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, stall_ms);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        QVERIFY(turning(s));
        {
            SimFault stall(s.sim, SIGSTOP, SIGCONT);
            QElapsedTimer stalled;
            QVERIFY(stall.begin());
            stalled.start();
            wait_until(stalled, stall_ms / 2);
            s.ui().set_stop_simple->click();
            wait_until(stalled, stall_ms);
        }
        // Measured from when the joint is heard again: a simulator starved
        // by a busy machine takes its time over the signal, and its first
        // answers carry the travel of the whole stall, which it works out
        // only then.
        QVERIFY(s.heard_since(s.clock.nsecsElapsed()));
        // With the fast channel the stream's frames fill the stalled
        // actuator's queue, and the Stop's rest set-point is lost with
        // what the kernel turns away: the rest lands by the repeats that
        // follow it every 0.1 s, which the GUI thread sends (the sanitizer
        // build's GUI thread is held up to 0.3 s in the second after the
        // stall, beside busy loops up to 3.5: once_repeated).
        QString window;
        travel_t const after = s.once_repeated(window);
        qInfo() << "after the actuator was heard again:" << after.text() << window;
        QVERIFY2(after.range >= 0.0 && after.range < held_deg,
                 qPrintable(after.text() + QStringLiteral("; ") + window + QStringLiteral("; the simulator then: ")
                            + s.state_line()));
        s.ui().disable->click();
    }

    // The fast channel polls an actuator that has stopped reading so
    // seldom that in 3 s its socket's queue (a few hundred datagrams) never
    // fills: nothing sent to it meanwhile is lost.
    void a_silent_actuator_is_not_flooded_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<quint16>("port");
        QTest::addColumn<int>("index");
        QTest::addRow("json, fast port") << 2 << quint16(2335) << 40;
        QTest::addRow("register") << 3 << quint16(2340) << 41;
    }
    void a_silent_actuator_is_not_flooded()
    {
        QFETCH(int, generation);
        QFETCH(quint16, port);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = true;
        QVERIFY(s.start());
        long long const before = queue_drops(s.ip, port);
        QVERIFY2(before >= 0, "no such socket in /proc/net/udp");
        long long during = 0;
        {
            SimFault stall(s.sim, SIGSTOP, SIGCONT);
            QElapsedTimer stalled;
            QVERIFY(stall.begin());
            stalled.start();
            wait_until(stalled, 3000);
            during = queue_drops(s.ip, port) - before;
        }
        qInfo() << "datagrams dropped from the queue of a stalled actuator in 3 s:" << during;
        QCOMPARE(during, 0LL);
        // Once it answers again, the polls go on at their full rate: a
        // sample every few milliseconds, not one in a tenth of a second.
        ActuatorThread::TimeData const first = position_after(s.cd(), s.clock, 0);
        QVERIFY(first.time >= 0);
        QVERIFY(position_after(s.cd(), s.clock, 500).time >= 0);
        int samples = 0;
        {
            QReadLocker lock(&s.cd().position.lock);
            for (ActuatorThread::TimeData const& sample : s.cd().position.levels[0])
                samples += sample.time > first.time && sample.time <= first.time + 500000000LL ? 1 : 0;
        }
        qInfo() << "samples in the 0.5 s after it answered again:" << samples;
        QVERIFY2(samples > 50, qPrintable(QString::number(samples)));
    }
};

// Four shares at once, each under about a minute.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMotionStopLands test;
    return test_shares::run(test, argc, argv, 4, [](QByteArray const& name, int) {
        if (name == "a_stop_during_a_stall_lands")
            return 0;
        if (name == "a_stop_lost_with_the_link_lands" || name == "the_tool_ending_during_a_stall_waits_for_rest")
            return 1;
        if (name == "every_stop_sends" || name == "a_joint_still_turning_is_not_taken_for_at_rest")
            return 3;
        return 2;
    });
}

#include "tst_motion_stop_lands.moc"
