// A Stop or a Disable reaches the joint it is given however little the
// tool sees of it at that moment: a joint a copy of the tool before this
// one left turning, one not polled (ticked on the series page, not
// selected), one whose link is down as the command is given, one that
// creeps slower than a single sample shows. The upgrade's Disable, on the
// other hand, is the word once: nothing of the motion owner's follows the
// upgrade request. And a command given right after a Stop that closed a
// stream on the fast port is what the joint ends doing, however late the
// actuator reads that port. Judged by what the simulator measures and
// says of the joint (its samples, its state line), second and third
// generation, fast channel off and on; each run has its control (the joint
// turned, or was enabled, before the command).
// Simulator on loopback, 127.0.86.x (discovery 127.0.86.250).
#include "joint_stand.h"
#include "owner/joint_table.h"
#include "protocol/actuator_generation.h"
#include "test_shares.h"
#include "upgrade/upgrade_confirmation.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

QString const net = QStringLiteral("127.0.86");
int const http_base = 28860;

// The address after the stand's own: a second actuator of the stand's.
QString other_of(Stand const& s)
{
    QHostAddress const own(s.ip);
    return QHostAddress(own.toIPv4Address() + 1).toString();
}

ActuatorThread::ActuatorControlData& cd_of(Stand& s, QString const& address)
{
    return s.rig->entry(address)->thread->control_data;
}

// The stand's joint left turning at `velocity` by a copy of the tool that
// ended while its link was down, and a new copy attached, which has told
// the joint nothing. The control: the new copy's samples show it turning.
bool left_turning(Stand& s, char const* velocity)
{
    if (!s.enable())
        return false;
    s.velocity(velocity);
    if (!s.turns_past(1.0))
        return false;
    {
        LinkDown link(s);
        if (!link.is_down() || !s.rig->shut_down())
            return false;
    }
    return s.attach();
}

enum class Page { motion, series };
enum class Joint { left_turning, enabled_at_rest };

} // namespace

class TestMotionDisableReach : public QObject
{
    Q_OBJECT

private slots:
    // The link is down from before the click to 300 ms after it. The
    // motion page's Disable goes to the selected joint; the series page's
    // to a ticked joint the tool does not poll (another one is selected).
    // A joint left turning by an earlier copy, or enabled and at rest:
    // once the link is back, it is disabled, and holds, every run.
    void a_disable_lands_with_the_link_down_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("joint");
        QTest::addColumn<int>("index");
        int index = 0;
        for (Page page : {Page::motion, Page::series}) {
            for (Joint joint : {Joint::left_turning, Joint::enabled_at_rest}) {
                for (int generation : {2, 3}) {
                    for (bool fast : {false, true}) {
                        QTest::addRow("%s Disable, %s, %s%s", page == Page::motion ? "motion" : "series",
                                      joint == Joint::left_turning ? "left turning" : "enabled at rest",
                                      generation == 2 ? "json" : "register", fast ? ", fast channel" : "")
                            << generation << fast << int(page) << int(joint) << index;
                        index += 2;
                    }
                }
            }
        }
    }
    void a_disable_lands_with_the_link_down()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, page);
        QFETCH(int, joint);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base, 2);
        s.fast = fast;
        QVERIFY(s.start());
        QString const other = other_of(s);
        QVERIFY(s.rig->entry(other) != nullptr);
        if (Joint(joint) == Joint::left_turning) {
            QVERIFY(left_turning(s, "40"));
            travel_t const before = s.by_itself(0, 500);
            qInfo() << "the new copy finds the joint:" << before.text();
            QVERIFY2(before.range > 10.0, qPrintable(before.text()));
        } else {
            QVERIFY(s.enable());
            QCOMPARE(s.joint_state(), QStringLiteral("enabled"));
        }
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        ActuatorThread::ActuatorControlData* heard = nullptr;
        if (Page(page) == Page::series) {
            // Another joint selected: the motion page polls that one only.
            s.select(other);
            heard = &cd_of(s, other);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    bool ok = false;
                    ActuatorThread::TimeData const newest = s.cd().get_timedata_back(s.cd().position, ok);
                    return ok && s.clock.nsecsElapsed() - newest.time > joint::fresh_ns + 100000000LL;
                },
                5000));
        }
        {
            LinkDown link(s, heard);
            QVERIFY(link.is_down());
            if (Page(page) == Page::motion)
                s.ui().disable->click();
            else
                series.ui->pushButton_disable->click();
            QElapsedTimer since;
            since.start();
            wait_until(since, 300);
            QVERIFY(link.back());
        }
        // Once the tool has had time to land it: the joint seen still for a
        // second (the tool stops counting it as moving), or 10 s.
        if (!QTest::qWaitFor([&] { return !s.entry()->motion.told_to_move(); }, 10000))
            qInfo() << "still counted as moving 10 s after the link came back";
        double const speed = std::fabs(s.sim_speed_over_a_second(s.ip));
        QString const state = s.joint_state();
        qInfo() << "after the link came back:" << speed << "deg/s," << state;
        QVERIFY2(speed < 1.0, qPrintable(QStringLiteral("%1 deg/s").arg(speed)));
        QCOMPARE(state, QStringLiteral("disabled"));
    }

    // A joint left turning by an earlier copy, selected, its link down:
    // Stop or Disable 800 ms into the drop, when its newest sample is
    // older than any the tool judges by, or 100 ms into it (the control).
    // Once the link is back, the joint holds.
    void a_stop_or_disable_lands_into_a_drop_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<bool>("disable");
        QTest::addColumn<int>("into_ms");
        QTest::addColumn<int>("index");
        int index = 40;
        for (bool disable : {false, true}) {
            for (int generation : {2, 3}) {
                for (bool fast : {false, true}) {
                    for (int into_ms : {800, 100}) {
                        if (into_ms == 100 && fast)
                            continue;
                        QTest::addRow("%s %d ms into the drop, %s%s", disable ? "Disable" : "Stop", into_ms,
                                      generation == 2 ? "json" : "register", fast ? ", fast channel" : "")
                            << generation << fast << disable << into_ms << index++;
                    }
                }
            }
        }
    }
    void a_stop_or_disable_lands_into_a_drop()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(bool, disable);
        QFETCH(int, into_ms);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        QVERIFY(left_turning(s, "40"));
        travel_t const before = s.by_itself(0, 500);
        qInfo() << "the new copy finds the joint:" << before.text();
        QVERIFY2(before.range > 10.0, qPrintable(before.text()));
        {
            LinkDown link(s);
            QVERIFY(link.is_down());
            // The newest sample as old as the row says.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    bool ok = false;
                    ActuatorThread::TimeData const newest = s.cd().get_timedata_back(s.cd().position, ok);
                    return ok && s.clock.nsecsElapsed() - newest.time >= qint64(into_ms) * 1000000;
                },
                5000));
            if (disable)
                s.ui().disable->click();
            else
                s.ui().set_stop_simple->click();
            QElapsedTimer since;
            since.start();
            wait_until(since, 300);
            QVERIFY(link.back());
        }
        QString window;
        travel_t const after = s.once_repeated(window);
        qInfo() << "after the link came back:" << after.text() << window;
        QVERIFY2(after.range >= 0.0 && after.range < held_deg,
                 qPrintable(after.text() + QStringLiteral("; ") + window));
        if (disable)
            QCOMPARE(s.joint_state(), QStringLiteral("disabled"));
    }

    // The same Stop, the link down until the tool has named the joint it
    // could not see again (as a Stop, not a Disable, not confirmed); once
    // the link is back, the joint holds.
    void a_joint_not_seen_again_is_named_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("index");
        QTest::addRow("json") << 2 << 56;
        QTest::addRow("register") << 3 << 57;
    }
    void a_joint_not_seen_again_is_named()
    {
        QFETCH(int, generation);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        QVERIFY(s.start());
        QVERIFY(left_turning(s, "40"));
        travel_t const before = s.by_itself(0, 500);
        QVERIFY2(before.range > 10.0, qPrintable(before.text()));
        QSignalSpy named(s.entry(), &DevItemManager::rest_unconfirmed_signal);
        {
            LinkDown link(s);
            QVERIFY(link.is_down());
            QVERIFY(QTest::qWaitFor(
                [&] {
                    bool ok = false;
                    ActuatorThread::TimeData const newest = s.cd().get_timedata_back(s.cd().position, ok);
                    return ok && s.clock.nsecsElapsed() - newest.time >= joint::fresh_ns + 300000000LL;
                },
                5000));
            s.ui().set_stop_simple->click();
            QVERIFY(s.entry()->motion.told_to_move());
            QVERIFY(QTest::qWaitFor([&] { return named.count() > 0; }, int(joint::tell_after_ns / 1000000) + 4000));
            QVERIFY(link.back());
        }
        QCOMPARE(named.first().at(0).toString(), s.ip);
        QCOMPARE(named.first().at(1).toBool(), false);
        QString window;
        travel_t const after = s.once_repeated(window);
        qInfo() << "after the link came back:" << after.text() << window;
        QVERIFY2(after.range >= 0.0 && after.range < held_deg,
                 qPrintable(after.text() + QStringLiteral("; ") + window));
    }

    // A joint an earlier copy left creeping at 2 deg/s, within the bound
    // one sample of a joint held still reads: Stop brings it to rest, and
    // a Disable lost with the link is repeated until it lands. The
    // control: the new copy's samples show it creeping.
    void a_creeping_joint_is_brought_to_rest_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<bool>("disable");
        QTest::addColumn<int>("index");
        int index = 60;
        for (bool disable : {false, true}) {
            for (int generation : {2, 3}) {
                for (bool fast : {false, true}) {
                    QTest::addRow("%s, %s%s", disable ? "Disable lost once" : "Stop",
                                  generation == 2 ? "json" : "register", fast ? ", fast channel" : "")
                        << generation << fast << disable << index++;
                }
            }
        }
    }
    void a_creeping_joint_is_brought_to_rest()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(bool, disable);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        QVERIFY(left_turning(s, "2"));
        travel_t const before = s.by_itself(0, 2000);
        qInfo() << "the new copy finds the joint:" << before.text();
        QVERIFY2(before.range > 2.5, qPrintable(before.text()));
        if (disable) {
            LinkDown link(s);
            QVERIFY(link.is_down());
            s.ui().disable->click();
            QElapsedTimer since;
            since.start();
            wait_until(since, 300);
            QVERIFY(link.back());
        } else {
            s.ui().set_stop_simple->click();
        }
        if (!QTest::qWaitFor([&] { return !s.entry()->motion.told_to_move(); }, 10000))
            qInfo() << "still counted as moving 10 s after the command";
        travel_t const after = s.by_itself(0, 2000);
        qInfo() << "after the" << (disable ? "Disable:" : "Stop:") << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < 0.5, qPrintable(after.text()));
        QCOMPARE(s.joint_state(), disable ? QStringLiteral("disabled") : QStringLiteral("enabled"));
    }

    // An upgrade of a joint told a velocity: the upgrade's disable word, its
    // request once the joint is seen limp and still, and nothing of the
    // motion owner's after it for 6 s. The control: the same for a joint at
    // rest.
    void nothing_follows_the_upgrade_request_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<int>("index");
        int index = 70;
        for (bool moving : {true, false}) {
            for (int generation : {2, 3}) {
                for (bool fast : {false, true}) {
                    if (!moving && fast)
                        continue;
                    QTest::addRow("%s, %s%s", moving ? "told a velocity" : "at rest",
                                  generation == 2 ? "json" : "register", fast ? ", fast channel" : "")
                        << generation << fast << moving << index++;
                }
            }
        }
    }
    void nothing_follows_the_upgrade_request()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(bool, moving);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        QVERIFY(s.enable());
        if (moving) {
            s.velocity("60");
            travel_t const t = s.follows();
            QVERIFY2(t.range > 20.0, qPrintable(t.text()));
        }
        DevItemManager* const entry = s.entry();
        QStringList after;
        bool requested = false;
        bool request_seen = false;
        QString request_name;
        // Goes before `after`: the tool's exit sends as the stand goes.
        QObject receiver;
        QObject::connect(entry, &DevItemManager::tx_data_signal, &receiver,
                         [&](QString const& name, ActuatorProtocol::ActuatorTxData const&) {
                             if (requested && !request_seen && name == request_name)
                                 request_seen = true;
                             else if (requested)
                                 after << name;
                         });
        QObject::connect(entry, &DevItemManager::tx_signal, &receiver, [&](QString const& name) {
            if (requested && !request_seen && name == request_name)
                request_seen = true;
            else if (requested && name != QLatin1String("udp_log"))
                after << name;
        });
        bool const third = generation == 3;
        QVERIFY(UpgradeConfirmation::send_upgrade(
            *entry, false, third ? UpgradeConfirmation::OtaCustom : UpgradeConfirmation::OtaFactory,
            third ? QStringLiteral("3.0.1.3") : QString(), [&](QString const& name) {
                request_name = name;
                requested = true;
            }));
        // The request goes once the Disable has landed and the joint is still.
        QVERIFY(QTest::qWaitFor([&] { return request_seen; }, 6000));
        QElapsedTimer since;
        since.start();
        wait_until(since, 6000);
        qInfo() << after.size() << "requests of the motion owner's in the 6 s after the upgrade request:" << after;
        QVERIFY2(after.isEmpty(), qPrintable(after.mid(0, 10).join(QStringLiteral(", "))));
        QVERIFY(!entry->motion.watching_rest());
    }

    // A second-generation joint whose fast port is read 60 ms late: a
    // stream of the fast channel, Stop, and 10 ms later a series velocity
    // of 60 the other way: the joint turns at that velocity, in each of 10
    // runs. The controls: no lag; the third generation (one port).
    void the_command_after_a_stop_is_not_overtaken_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("lag_ms");
        QTest::addColumn<int>("index");
        QTest::addRow("json, fast port 60 ms late") << 2 << 60 << 80;
        QTest::addRow("json, no lag") << 2 << 0 << 81;
        QTest::addRow("register, fast channel") << 3 << 60 << 82;
    }
    void the_command_after_a_stop_is_not_overtaken()
    {
        QFETCH(int, generation);
        QFETCH(int, lag_ms);
        QFETCH(int, index);
        Stand s(generation, index, net, http_base);
        s.fast = true;
        s.fast_lag_ms = lag_ms;
        QVERIFY(s.start());
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        QVERIFY(s.enable());
        int const runs = 10;
        QStringList wrong;
        for (int run = 0; run < runs; ++run) {
            // Each way in turn, so that the joint stays off its limits.
            bool const forward = run % 2 == 0;
            s.velocity(forward ? "150" : "-150");
            QVERIFY(s.turns_past(5.0));
            QElapsedTimer since;
            since.start();
            s.ui().set_stop_simple->click();
            wait_until(since, 10);
            series.ui->set_velocity_lineedit->setText(forward ? QStringLiteral("-60") : QStringLiteral("60"));
            series.ui->pushButton_start->click();
            ActuatorThread::TimeData const from = position_after(s.cd(), s.clock, 500);
            ActuatorThread::TimeData const to = position_after(s.cd(), s.clock, 1500);
            QVERIFY(from.time >= 0 && to.time > from.time);
            double const speed = double(to.value - from.value) * 1e9 / double(to.time - from.time);
            qInfo() << "run" << run << ": told" << (forward ? -60 : 60) << "deg/s, turns at" << speed;
            if (std::fabs(speed - (forward ? -60.0 : 60.0)) > 10.0)
                wrong << QStringLiteral("run %1: %2 deg/s").arg(run).arg(speed, 0, 'f', 1);
        }
        qInfo() << wrong.size() << "of" << runs << "runs did not turn as told last";
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }
};

// Five shares at once, each of a minute or two in a plain build.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMotionDisableReach test;
    return test_shares::run(test, argc, argv, 5, [](QByteArray const& name, int) {
        if (name == "a_disable_lands_with_the_link_down")
            return 0;
        if (name == "a_stop_or_disable_lands_into_a_drop" || name == "a_joint_not_seen_again_is_named")
            return 1;
        if (name == "a_creeping_joint_is_brought_to_rest")
            return 2;
        if (name == "nothing_follows_the_upgrade_request")
            return 3;
        return 4;
    });
}

#include "tst_motion_disable_reach.moc"
