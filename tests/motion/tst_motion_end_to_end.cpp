// The motion-control page end to end against the actuator simulator on
// loopback (127.0.50.x; simulator discovery 127.0.50.250): a sine followed,
// an enable after a disable, and the gains of one actuator never written to
// another.
#include "link_rig.h"
#include "selection_rig.h"
#include "motion_fixture.h"

#include <QListWidget>
#include <QtTest>

#include <cmath>
#include <memory>

class TestMotionEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // End to end with the simulator: enable, play a sine in position mode,
    // the measured position follows it, disable.
    void follows_a_sine_end_to_end_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addRow("json") << 2;
        QTest::addRow("register") << 3;
    }

    void follows_a_sine_end_to_end()
    {
        QFETCH(int, generation);
        QString const ip = generation == 3 ? QStringLiteral("127.0.50.112") : QStringLiteral("127.0.50.111");
        SimProcess sim;
        QVERIFY(sim.start({"--count", "1", "--first-address", ip, "--generations", QString::number(generation),
                           "--discovery-address", "127.0.50.250", "--http-port", "28090"}));
        QElapsedTimer clock;
        clock.start();
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.50.250")));
        NotifyManager notify;
        Run run(rig.registry, clock, nullptr);
        run.notify_manager = &notify;
        auto wt = std::make_unique<WaveThread>(rig.registry, clock);
        connect_wave(run, *wt);
        wt->moveToThread(wt.get());
        wt->start();
        // Searches closer than 1.3 s to the clock's start are ignored.
        wait_clock(clock, 1400);
        struct StopWave
        {
            WaveThread* w;
            ~StopWave()
            {
                w->quit();
                w->wait();
            }
        } stop_wave{wt.get()};
        QVERIFY(rig.search());
        DevItemManager* entry = rig.entry(ip);
        QVERIFY(entry != nullptr && entry->thread != nullptr);
        run.show();
        rig.list.setCurrentRow(0);
        emit rig.list.itemClicked(rig.list.item(0));
        Cd& cd = entry->thread->control_data;
        // The chart timer asks for measured values of the selected actuator.
        bool ok = false;
        QTRY_VERIFY_WITH_TIMEOUT((cd.get_timedata_back(cd.position, ok), ok), 3000);
        run.ui->enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!run.enable_timer.isActive(), 3000);
        ActuatorThread::TimeData const enabled = position_after(cd, clock, 100);
        QVERIFY(enabled.time >= 0);
        float const start = enabled.value;

        run.ui->wave_type->setCurrentText(QStringLiteral("正弦"));
        run.ui->amplitude->setText("30");
        run.ui->vertical->setText(QString::number(double(start)));
        run.ui->frequency->setText("0.5");
        run.ui->time_sum->setText("2");
        run.ui->start_time->setText("0.2");
        run.ui->gen_wave->click();
        run.ui->set_position_advanced->click();
        QTRY_COMPARE_WITH_TIMEOUT(cd.output_mode.load(), 1, 3000);
        // Two seconds of waiting out the start and the lag, then a whole
        // period to compare, measured.
        QVERIFY(position_after(cd, clock, 4500).time >= 0);

        // Compare measured positions with the target sent 0-150 ms earlier
        // over the last two seconds; the simulated joint lags a little. A
        // busy machine can hold up the simulator or the poll: then the
        // replies stop for a while, and the samples within 150 ms after
        // such a gap (of more than four 15 ms polls) judge nothing.
        double worst = 0.0;
        int compared = 0;
        int after_gaps = 0;
        double travel_min = 1e9, travel_max = -1e9;
        {
            QReadLocker a(&cd.position.lock);
            QReadLocker b(&cd.position_set.chart.lock);
            auto const& measured = cd.position.levels[0];
            auto const& sent = cd.position_set.chart.levels[0];
            QVERIFY(sent.size() > 100);
            qint64 const from = sent.last().time - 2000000000LL;
            qint64 previous = -1;
            qint64 settled_at = 0;
            for (auto const& m : measured) {
                if (previous >= 0 && m.time - previous > 60000000LL)
                    settled_at = m.time + 150000000LL;
                previous = m.time;
                if (m.time < from)
                    continue;
                if (m.time < settled_at) {
                    ++after_gaps;
                    continue;
                }
                double best = 1e9;
                for (auto const& s : sent) {
                    if (s.time > m.time || s.time < m.time - 150000000LL)
                        continue;
                    best = std::min(best, std::fabs(double(s.value) - double(m.value)));
                }
                if (best > 1e8)
                    continue;
                worst = std::max(worst, best);
                travel_min = std::min(travel_min, double(m.value));
                travel_max = std::max(travel_max, double(m.value));
                ++compared;
            }
        }
        qInfo() << "compared" << compared << "samples, worst error" << worst << "deg, travel" << travel_min
                << travel_max << "; left out after gaps:" << after_gaps;
        if (compared <= 50 && after_gaps > 0)
            QSKIP("the machine held up the replies too often to judge the tracking");
        QVERIFY(compared > 50);
        QVERIFY2(worst < 6.0, qPrintable(QString::number(worst)));
        QVERIFY(travel_max - travel_min > 45.0); // it really moved with the 60 deg swing

        run.ui->set_stop_advanced->click();
        run.ui->disable->click();
        QCOMPARE(cd.output_mode.load(), 8);
        ActuatorThread::TimeData const after = position_after(cd, clock, 300);
        QVERIFY(after.time >= 0);
        ActuatorThread::TimeData const later = position_after(cd, clock, 300);
        QVERIFY(later.time >= 0);
        QVERIFY(std::fabs(later.value - after.value) < 2.0f);
        for (NotifyWindow* w : notify.shownToasts())
            delete w;
    }

    // End to end with the simulator: a joint turning at 100 deg/s, disabled
    // and enabled again, holds still; no set-point stream resumes by itself.
    void enable_after_disable_holds_still_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addRow("json") << 2;
        QTest::addRow("register") << 3;
    }

    void enable_after_disable_holds_still()
    {
        QFETCH(int, generation);
        QString const ip = generation == 3 ? QStringLiteral("127.0.50.114") : QStringLiteral("127.0.50.113");
        SimProcess sim;
        QVERIFY(sim.start({"--count", "1", "--first-address", ip, "--generations", QString::number(generation),
                           "--discovery-address", "127.0.50.250", "--http-port", "28091"}));
        QElapsedTimer clock;
        clock.start();
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.50.250")));
        NotifyManager notify;
        Run run(rig.registry, clock, nullptr);
        run.notify_manager = &notify;
        wait_clock(clock, 1400);
        QVERIFY(rig.search());
        DevItemManager* entry = rig.entry(ip);
        QVERIFY(entry != nullptr && entry->thread != nullptr);
        run.show();
        rig.list.setCurrentRow(0);
        emit rig.list.itemClicked(rig.list.item(0));
        Cd& cd = entry->thread->control_data;
        bool ok = false;
        QTRY_VERIFY_WITH_TIMEOUT((cd.get_timedata_back(cd.position, ok), ok), 3000);
        auto apart_s = [](ActuatorThread::TimeData const& a, ActuatorThread::TimeData const& b) {
            return (b.time - a.time) / 1e9;
        };
        run.ui->enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!run.enable_timer.isActive(), 3000);
        QVERIFY(position_after(cd, clock, 200).time >= 0);

        // The control: the joint follows the velocity set-point.
        run.ui->set_velocity->setText("100");
        run.ui->set_velocity_simple->click();
        ActuatorThread::TimeData const turning_from = position_after(cd, clock, 300);
        ActuatorThread::TimeData const turning_to = position_after(cd, clock, 600);
        QVERIFY(turning_from.time >= 0 && turning_to.time >= 0);
        double const turned = std::fabs(double(turning_to.value - turning_from.value));
        QVERIFY2(turned > 30.0,
                 qPrintable(QStringLiteral("%1 deg in %2 s").arg(turned).arg(apart_s(turning_from, turning_to))));

        run.ui->disable->click();
        QVERIFY(position_after(cd, clock, 500).time >= 0);
        run.ui->enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!run.enable_timer.isActive(), 3000);
        ActuatorThread::TimeData const held_at = position_after(cd, clock, 300);
        ActuatorThread::TimeData const held_to = position_after(cd, clock, 600);
        QVERIFY(held_at.time >= 0 && held_to.time >= 0);
        double const drift = std::fabs(double(held_to.value - held_at.value));
        qInfo() << "turned" << turned << "deg in" << apart_s(turning_from, turning_to) << "s before Disable, drifted"
                << drift << "deg in" << apart_s(held_at, held_to) << "s after Enable";
        QVERIFY2(drift < 3.0, qPrintable(QString::number(drift)));
        QCOMPARE(cd.output_mode.load(), 8);
        run.ui->disable->click();
        // The actuator thread has had its turn after the disable word was
        // handed to it.
        QVERIFY(position_after(cd, clock, 0).time >= 0);
        for (NotifyWindow* w : notify.shownToasts())
            delete w;
    }

    // End to end with the simulator: actuator A's gains shown on the page
    // are never written to B when the arrow keys make B current; B's gain,
    // read back from the simulator, tells. The control: B's own gains,
    // shown by a click on its row, are written to B.
    void arrow_key_never_writes_one_actuators_gains_to_another_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addRow("json") << 2;
        QTest::addRow("register") << 3;
    }

    void arrow_key_never_writes_one_actuators_gains_to_another()
    {
        QFETCH(int, generation);
        QString const a = generation == 3 ? QStringLiteral("127.0.50.117") : QStringLiteral("127.0.50.115");
        QString const b = generation == 3 ? QStringLiteral("127.0.50.118") : QStringLiteral("127.0.50.116");
        SimProcess sim;
        QVERIFY(
            sim.start({"--count", "2", "--first-address", a, "--generations", QStringLiteral("%1,%1").arg(generation),
                       "--discovery-address", "127.0.50.250", "--http-port", "28092"}));
        QElapsedTimer clock;
        clock.start();
        SelectionRig rig(clock, QHostAddress(QStringLiteral("127.0.50.250")));
        NotifyManager notify;
        notify.setMaxCount(1000);
        QVariantMap ok_data{{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}};
        Run run(rig.registry, clock, nullptr);
        run.notify_manager = &notify;
        run.notify_data = &ok_data;
        wait_clock(clock, 1400);
        QVERIFY(rig.search());
        QCOMPARE(rig.list.count(), 2);
        bool const third = generation == 3;
        // The five gains as the simulator holds them now, asked outside the
        // page (the page shows the selected actuator's reply too).
        auto gains = [&](QString const& ip) {
            int const from = rig.events.size();
            emit rig.entry(ip)->tx_signal(third ? QStringLiteral("rmaio_get_pidPD_imm")
                                                : QStringLiteral("get_pid_param_imm"));
            if (!rig.wait_event(QStringLiteral("get_pid_param_imm"), ip, from))
                return QStringList{QStringLiteral("no reply")};
            const ActuatorInfoData::gains_t held = rig.entry(ip)->thread->info_data.pid_param_imm.get();
            QStringList out;
            for (float g : {held.control_position_kp, held.control_velocity_kp, held.control_velocity_ki,
                            held.control_PD_kp, held.control_PD_kd})
                out << QString::number(double(g), 'g', 6);
            return out;
        };
        auto position_kp = [&](QString const& ip) { return gains(ip).value(0); };
        for (auto const& [ip, kp] : {std::pair<QString, float>{a, 77.0f}, std::pair<QString, float>{b, 20.0f}}) {
            QStringList const now = gains(ip);
            QCOMPARE(now.size(), 5);
            Tx tx;
            tx.control_position_kp_imm = kp;
            tx.control_velocity_kp_imm = now.at(1).toFloat();
            tx.control_velocity_ki_imm = now.at(2).toFloat();
            tx.control_PD_kp_imm = now.at(3).toFloat();
            tx.control_PD_kd_imm = now.at(4).toFloat();
            emit rig.entry(ip)->tx_data_signal(
                third ? QStringLiteral("rmaio_set_pidPD_imm") : QStringLiteral("set_pid_param_imm"), tx);
        }
        QCOMPARE(position_kp(a), QStringLiteral("77"));
        QCOMPARE(position_kp(b), QStringLiteral("20"));

        run.show();
        rig.list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.list));
        auto click_row = [&](int row) {
            QTest::mouseClick(rig.list.viewport(), Qt::LeftButton, {},
                              rig.list.visualItemRect(rig.list.item(row)).center());
        };
        click_row(0);
        QCOMPARE(rig.registry.get_selected_dev_ip(), a);
        QTRY_COMPARE_WITH_TIMEOUT(run.ui->p_kp_imm->text(), QStringLiteral("77"), 3000);
        QTest::keyClick(&rig.list, Qt::Key_Down);
        QCOMPARE(rig.registry.get_selected_dev_ip(), b);
        run.ui->set_pid_imm_btn->click();
        QCOMPARE(position_kp(b), QStringLiteral("20"));
        QCOMPARE(position_kp(a), QStringLiteral("77"));

        // Control: clicked, B shows its own gains, and a change is written
        // to B alone.
        click_row(1);
        QTRY_COMPARE_WITH_TIMEOUT(run.ui->p_kp_imm->text(), QStringLiteral("20"), 3000);
        run.ui->p_kp_imm->setText(QStringLiteral("21"));
        run.ui->set_pid_imm_btn->click();
        QCOMPARE(position_kp(b), QStringLiteral("21"));
        QCOMPARE(position_kp(a), QStringLiteral("77"));
        for (NotifyWindow* w : notify.shownToasts())
            delete w;
    }
};

QTEST_MAIN(TestMotionEndToEnd)
#include "tst_motion_end_to_end.moc"
