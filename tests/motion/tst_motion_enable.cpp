// The motion-control page's enable, disable and calibration: the words
// each generation is sent and when, what a selection change or a refusal
// cancels (a calibration) and what it does not (an enable), against registry entries whose actuator threads have no
// channels (every request is caught at the entry's send signals).
#include "control_timer.h"
#include "motion_fixture.h"

#include <QListWidget>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

class TestMotionEnable : public QObject
{
    Q_OBJECT

private slots:
    // Seven ticks 50 ms apart: position twice, velocity twice, current twice,
    // then the enable word; the position steps hold the measured position.
    void enable_sequence_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QStringList>("ticks");
        QTest::addRow("json") << old_ip
                              << QStringList{"set_position_control", "set_position_control", "set_velocity_control",
                                             "set_velocity_control", "set_current_control",  "set_current_control",
                                             "set_control_word"};
        QString const p3 = "rmaio_set_pffvffc rmaio_set_pvfft rmaio_set_pffvfft";
        QTest::addRow("register") << third_ip
                                  << QStringList{p3,
                                                 p3,
                                                 "rmaio_set_vffc rmaio_set_vfft",
                                                 "rmaio_set_vffc rmaio_set_vfft",
                                                 "rmaio_set_c rmaio_set_t",
                                                 "rmaio_set_c rmaio_set_t",
                                                 "rmaio_set_ctrl_word"};
    }

    void enable_sequence()
    {
        QFETCH(QString, ip);
        QFETCH(QStringList, ticks);
        MotionPage p;
        p.select(ip);
        p.sent.clear();
        // The joint reports its position all along, from a thread of its
        // own as an actuator's does: a busy machine that holds the window
        // up for half a second between the click and the first step then
        // does not leave the sequence a stale sample (it refuses those).
        p.fresh_position(ip, 12.5f);
        std::atomic<bool> reporting{true};
        Cd& reported = p.cd(ip);
        QElapsedTimer const& clock = p.clock;
        std::thread reporter([&] {
            while (reporting) {
                reported.add_timedata_rt(12.5f, clock.nsecsElapsed(), reported.position);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        struct Join
        {
            std::atomic<bool>& flag;
            std::thread& thread;
            ~Join()
            {
                flag = false;
                thread.join();
            }
        } const join{reporting, reporter};
        // The requests of one tick leave within its timer call: the tick
        // ends where the timer's own slot has returned (this connection
        // comes after the page's). A control timer of the same kind and
        // interval, started with the sequence, is delayed by whatever delays
        // the page's timer on this machine; the steps are counted against it.
        QList<int> tick_ends;
        QList<int> control_at_tick;
        int control_ticks = 0;
        QTimer control;
        control.setTimerType(p.run->enable_timer.timerType());
        control.setInterval(50);
        connect(&control, &QTimer::timeout, &p.list, [&] { ++control_ticks; });
        QMetaObject::Connection const ends = connect(&p.run->enable_timer, &QTimer::timeout, &p.list, [&] {
            tick_ends << p.sent.size();
            control_at_tick << control_ticks;
        });
        qint64 const clicked = p.clock.elapsed();
        control.start();
        p.ui().enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!p.run->enable_timer.isActive(), 5000);
        control.stop();
        disconnect(ends);
        QList<QList<Sent>> groups;
        int from = 0;
        for (int end : qAsConst(tick_ends)) {
            groups.append(p.sent.mid(from, end - from));
            from = end;
        }
        QCOMPARE(from, p.sent.size());
        QCOMPARE(groups.size(), ticks.size());
        for (int i = 0; i < ticks.size(); ++i) {
            QStringList names;
            for (Sent const& s : groups.at(i)) {
                names << s.name;
                QCOMPARE(s.ip, ip);
                if (i < 2)
                    QCOMPARE(s.data.position, 12.5f);
                else
                    QCOMPARE(s.data.position, 0.0f);
            }
            QCOMPARE(names.join(' '), ticks.at(i));
            // Never early: one tick each 50 ms (a coarse timer may fire up
            // to 5 % early). Repeating timers keep to their schedule, so
            // count from the click.
            QVERIFY2(groups.at(i).first().ms - clicked >= 50 * (i + 1) * 95 / 100 - 2,
                     qPrintable(QString::number(groups.at(i).first().ms - clicked)));
            // Never slow: step i comes with the control's tick i, give or
            // take the one its phase may differ by.
            QVERIFY2(control_at_tick.at(i) >= i && control_at_tick.at(i) <= i + 2,
                     qPrintable(QStringLiteral("step %1 came after %2 control ticks of 50 ms")
                                    .arg(i + 1)
                                    .arg(control_at_tick.at(i))));
        }
        Tx const word = groups.last().first().data;
        if (ip == third_ip)
            QCOMPARE(word.rmaio_ctrl_word, 0xF002u);
        else
            QCOMPARE(word.control_word, 15);
        QCOMPARE(p.run->enable_count, 0);
    }

    void enable_needs_a_fresh_sample_data()
    {
        QTest::addColumn<qint64>("age_ms"); // -1: no sample at all
        QTest::addRow("0.6 s old") << qint64(600);
        QTest::addRow("never measured") << qint64(-1);
    }

    void enable_needs_a_fresh_sample()
    {
        QFETCH(qint64, age_ms);
        MotionPage p;
        p.select(old_ip);
        p.sent.clear();
        if (age_ms >= 0) {
            // The sample's time must lie after the clock's start.
            QTRY_VERIFY_WITH_TIMEOUT(p.clock.elapsed() > age_ms + 10, int(age_ms) + 60000);
            Cd& cd = p.cd(old_ip);
            cd.add_timedata_rt(3.0f, p.clock.nsecsElapsed() - age_ms * 1000000, cd.position);
        }
        p.ui().enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!p.run->enable_timer.isActive(), 2000);
        QVERIFY(p.sent.isEmpty());
        QCOMPARE(p.last_toast(), QStringLiteral("没有最新的位置数据，未使能"));
        // A later click with fresh data runs all seven steps.
        p.fresh_position(old_ip, 4.0f);
        p.ui().enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!p.run->enable_timer.isActive(), 2000);
        QCOMPARE(p.sent.size(), 7);
        QCOMPARE(p.sent.first().data.position, 4.0f);
    }

    // The sequence belongs to the actuator it started on: whatever row is
    // current meanwhile (another, or none), it finishes there, and the
    // other actuator gets nothing but its gain read. Only an actuator no
    // longer listed ends it, with the reason.
    void enable_finishes_on_its_own_actuator_data()
    {
        QTest::addColumn<QString>("change"); // "other", "none" or "cleared"
        QTest::addRow("other device") << "other";
        QTest::addRow("no device") << "none";
        QTest::addRow("list cleared") << "cleared";
    }

    void enable_finishes_on_its_own_actuator()
    {
        QFETCH(QString, change);
        MotionPage p;
        p.select(old_ip);
        p.sent.clear();
        p.fresh_position(old_ip, 1.0f);
        p.ui().enable->click();
        // Steps are 50 ms apart, as are the polls of QTRY: a busy machine
        // may see the third step before the second.
        QTRY_VERIFY_WITH_TIMEOUT(p.sent.size() >= 2, 2000);
        QVERIFY(p.run->enable_timer.isActive());
        if (change == "other")
            p.select(third_ip);
        else if (change == "none")
            p.deselect();
        else
            p.registry.clear_dev_item();
        QTRY_VERIFY_WITH_TIMEOUT(!p.run->enable_timer.isActive(), 2000);
        QVERIFY(wait_past(200));
        QList<Sent> to_first;
        for (Sent const& s : qAsConst(p.sent)) {
            if (s.ip == old_ip)
                to_first << s;
            else
                QCOMPARE(s.name, QStringLiteral("rmaio_get_pidPD_imm"));
        }
        QCOMPARE(p.run->enable_count, 0);
        if (change == "cleared") {
            for (Sent const& s : to_first)
                QVERIFY(!(s.name == "set_control_word" && s.data.control_word == 15));
            QCOMPARE(p.last_toast(), QStringLiteral("所选设备已改变，使能已取消"));
            return;
        }
        QStringList names;
        for (Sent const& s : qAsConst(to_first))
            names << s.name;
        QCOMPARE(names, (QStringList{"set_position_control", "set_position_control", "set_velocity_control",
                                     "set_velocity_control", "set_current_control", "set_current_control",
                                     "set_control_word"}));
        QCOMPARE(to_first.last().data.control_word, 15);
        QCOMPARE(p.toasts(), 0);
    }

    void enable_click_restarts()
    {
        MotionPage p;
        p.select(old_ip);
        p.sent.clear();
        p.fresh_position(old_ip, 2.0f);
        p.ui().enable->click();
        // Steps are 50 ms apart, as are the polls of QTRY: a busy machine
        // may see more steps than three before the second click.
        QTRY_VERIFY_WITH_TIMEOUT(p.sent.size() >= 3, 2000);
        QVERIFY(p.run->enable_timer.isActive());
        int const before = p.sent.size();
        p.fresh_position(old_ip, 3.0f);
        p.ui().enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!p.run->enable_timer.isActive(), 2000);
        QStringList const sequence{"set_position_control", "set_position_control", "set_velocity_control",
                                   "set_velocity_control", "set_current_control",  "set_current_control",
                                   "set_control_word"};
        QCOMPARE(p.names(), sequence.mid(0, before) + sequence);
        QCOMPARE(p.sent.at(before).data.position, 3.0f);
    }

    void disable_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("word");
        QTest::addRow("json") << old_ip << "set_control_word" << 6;
        QTest::addRow("register") << third_ip << "rmaio_set_ctrl_word" << 0xF001;
    }

    void disable()
    {
        QFETCH(QString, ip);
        QFETCH(QString, name);
        QFETCH(int, word);
        MotionPage p;
        p.select(ip);
        p.cd(ip).output_mode.store(1);
        p.sent.clear();
        p.fresh_position(ip, 1.0f);
        p.ui().enable->click(); // a running sequence must not re-enable
        p.ui().disable->click();
        // Past the time the seven steps would have taken: the disable word
        // alone, repeated while the joint is not seen still.
        QVERIFY(wait_past(450));
        QVERIFY(!p.names().isEmpty());
        QCOMPARE(p.names().count(name), p.names().size());
        QCOMPARE(ip == third_ip ? int(p.sent.first().data.rmaio_ctrl_word) : p.sent.first().data.control_word, word);
        // Streaming ends with the disable word, so Enable resumes nothing.
        QCOMPARE(p.cd(ip).output_mode.load(), 8);
        QCOMPARE(p.toasts(), 0);
    }

    void calibration_json_words()
    {
        MotionPage p;
        p.select(old_ip);
        p.sent.clear();
        p.run->ask_calibration = [] { return QMessageBox::Yes; };
        // A control timer of the same kind and interval, started with the
        // calibration: a busy machine drops the ticks of both alike.
        int control_ticks = 0;
        QTimer control;
        control.setTimerType(p.run->calibrate_timer.timerType());
        control.setInterval(100);
        connect(&control, &QTimer::timeout, &p.list, [&] { ++control_ticks; });
        control.start();
        p.ui().calibrate->click();
        QTRY_VERIFY_WITH_TIMEOUT(!p.run->calibrate_timer.isActive(), 3000);
        control.stop();
        // The phases count from the calibration's own start, as the page
        // took it (the click itself may come late on a busy machine).
        qint64 const start = p.run->calibrate_start_time / 1000000;
        QStringList words;
        for (Sent const& s : qAsConst(p.sent)) {
            QCOMPARE(s.name, QStringLiteral("set_control_word"));
            qint64 const t = s.ms - start;
            int const expected = t > 1000 ? 6 : t > 600 ? 6 : t > 300 ? 163 : 6;
            // Words near a threshold may fall either way of it.
            bool const near = std::abs(t - 300) < 15 || std::abs(t - 600) < 15;
            QVERIFY2(near || s.data.control_word == expected,
                     qPrintable(QString("%1 ms: %2").arg(t).arg(s.data.control_word)));
            words << QString::number(s.data.control_word);
        }
        // One word a tick of 100 ms, for a second.
        QVERIFY2(qAbs(words.size() - control_ticks) <= 2,
                 qPrintable(QStringLiteral("%1 words, %2 control ticks").arg(words.size()).arg(control_ticks)));
        QVERIFY(words.size() <= 12);
        QCOMPARE(words.first(), QStringLiteral("6"));
        QVERIFY(words.contains(QStringLiteral("163")));
        QCOMPARE(words.last(), QStringLiteral("6"));
        QVERIFY(p.sent.last().ms - start > 1000);
    }

    void calibration_register_word()
    {
        MotionPage p;
        p.select(third_ip);
        p.sent.clear();
        p.run->ask_calibration = [] { return QMessageBox::Yes; };
        p.ui().calibrate->click();
        QTRY_VERIFY_WITH_TIMEOUT(!p.run->calibrate_timer.isActive(), 2000);
        QCOMPARE(p.names(), QStringList{"rmaio_set_ctrl_word"});
        QCOMPARE(p.sent.first().data.rmaio_ctrl_word, 0x101Fu);
    }

    void calibration_answered_no()
    {
        MotionPage p;
        p.select(old_ip);
        p.sent.clear();
        p.run->ask_calibration = [] { return QMessageBox::No; };
        p.ui().calibrate->click();
        QVERIFY(!p.run->calibrate_timer.isActive());
        QVERIFY(wait_past(200));
        QVERIFY(p.sent.isEmpty());
    }

    void calibration_cancelled_by_selection_change()
    {
        MotionPage p;
        p.select(old_ip);
        p.sent.clear();
        p.run->ask_calibration = [] { return QMessageBox::Yes; };
        p.ui().calibrate->click();
        // Four steps under way (6, 6, 6, 163), however long they took.
        QTRY_VERIFY_WITH_TIMEOUT(p.sent.size() >= 4, 5000);
        p.select(third_ip);
        QTRY_VERIFY_WITH_TIMEOUT(!p.run->calibrate_timer.isActive(), 2000);
        QVERIFY(wait_past(300));
        QList<Sent> to_first;
        for (Sent const& s : qAsConst(p.sent)) {
            if (s.ip == old_ip)
                to_first << s;
        }
        QVERIFY(to_first.size() >= 4 && to_first.size() <= 7);
        QCOMPARE(to_first.last().data.control_word, 6);
        QCOMPARE(p.names().count("rmaio_set_ctrl_word"), 0);
        QCOMPARE(p.last_toast(), QStringLiteral("所选设备已改变，校准已取消"));
    }
};

QTEST_MAIN(TestMotionEnable)
#include "tst_motion_enable.moc"
