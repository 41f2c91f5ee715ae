// A joint moves only when the user asks it to: the motion page with the
// series and information pages beside it, and the registry letting go,
// against the actuator simulator on loopback (127.0.37.x, discovery
// 127.0.37.250). Each case is judged by the joint's measured travel, read
// from the samples' own time stamps, never by which words were sent; each
// has a control in the same run that shows the joint does move when told.
#include "channel_free_threads.h"
#include "info/info.h"
#include "link/actuator_thread.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "link/dev_item.h"
#include "link_rig.h"
#include "selection_rig.h"
#include "joint_stand.h"
#include "motion/run.h"
#include "series/series_page.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "sim_process.h"
#include "test_shares.h"
#include "ui_info.h"
#include "ui_run.h"
#include "ui_series_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHash>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRegularExpression>
#include <QTranslator>
#include <QReadLocker>
#include <QtTest>

#include <cmath>
#include <memory>

using Cd = ActuatorThread::ActuatorControlData;

class TestMotionSafety : public QObject
{
    Q_OBJECT

private slots:
    // A set-point clicked while the joint is disabled does not start to
    // play the moment it is enabled: the joint holds where it stands.
    void enable_holds_a_joint_given_a_set_point_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("position");
        QTest::addRow("json position +90") << 2 << true;
        QTest::addRow("json velocity 100") << 2 << false;
        QTest::addRow("register position +90") << 3 << true;
        QTest::addRow("register velocity 100") << 3 << false;
    }

    void enable_holds_a_joint_given_a_set_point()
    {
        QFETCH(int, generation);
        QFETCH(bool, position);
        Stand s(generation, position ? 0 : 1);
        QVERIFY(s.start());
        auto set_point = [&] {
            if (position) {
                s.ui().relative_position->setChecked(true);
                s.ui().set_position->setText("90");
                s.ui().set_position_simple->click();
            } else {
                s.velocity("100");
            }
        };
        set_point();
        QVERIFY(s.enable());
        travel_t const held = s.by_itself();
        // The control: the same set-point, clicked once enabled.
        set_point();
        travel_t const moved = s.by_itself(0, 600);
        qInfo() << "after Enable:" << held.text() << "; set-point clicked then:" << moved.text();
        QVERIFY2(moved.range > 30.0, qPrintable(moved.text()));
        QVERIFY2(held.range >= 0.0 && held.range < held_deg, qPrintable(held.text()));
        s.ui().disable->click();
    }

    // Disable on the series page ends the motion page's stream: Enable on
    // either page afterwards leaves the joint where it stands.
    void series_disable_ends_the_stream_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("series_enable");
        QTest::addRow("json, enabled on the motion page") << 2 << false;
        QTest::addRow("json, enabled on the series page") << 2 << true;
        QTest::addRow("register, enabled on the motion page") << 3 << false;
        QTest::addRow("register, enabled on the series page") << 3 << true;
    }

    void series_disable_ends_the_stream()
    {
        QFETCH(int, generation);
        QFETCH(bool, series_enable);
        Stand s(generation, series_enable ? 2 : 3);
        QVERIFY(s.start());
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));

        QVERIFY(s.enable());
        s.velocity("100");
        travel_t const turning = s.follows();
        QVERIFY2(turning.range > 20.0, qPrintable(turning.text()));

        series.ui->pushButton_disable->click();
        QVERIFY(s.by_itself(0, 300).range >= 0.0);
        if (series_enable)
            series.ui->pushButton_enable->click();
        else
            QVERIFY(s.enable());
        travel_t const held = s.by_itself();
        qInfo() << "turning:" << turning.text() << "; after Disable and Enable:" << held.text();
        QVERIFY2(held.range >= 0.0 && held.range < held_deg, qPrintable(held.text()));
        // Enabled indeed: a set-point moves it.
        s.velocity("100");
        travel_t const moved = s.follows();
        QVERIFY2(moved.range > 20.0, qPrintable(moved.text()));
        s.ui().disable->click();
    }

    // The series page's velocity to ticked actuators ends the motion page's
    // stream: a velocity of 0 given there stops the joint, rather than lose
    // against the next set-point the stream sends.
    void series_velocity_ends_the_stream_data() { generations(); }

    void series_velocity_ends_the_stream()
    {
        QFETCH(int, generation);
        Stand s(generation, 12);
        QVERIFY(s.start());
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));

        QVERIFY(s.enable());
        s.velocity("100");
        travel_t const turning = s.follows();
        QVERIFY2(turning.range > 20.0, qPrintable(turning.text()));

        series.ui->set_velocity_lineedit->setText(QStringLiteral("0"));
        series.ui->pushButton_start->click();
        QVERIFY(s.by_itself(0, 300).range >= 0.0);
        travel_t const held = s.by_itself();
        qInfo() << "turning:" << turning.text() << "; after the series page's velocity 0:" << held.text();
        QVERIFY2(held.range >= 0.0 && held.range < held_deg, qPrintable(held.text()));
        s.ui().disable->click();
    }

    // A calibration ends the stream, so that Enable afterwards holds.
    void calibration_ends_the_stream_data() { generations(); }

    void calibration_ends_the_stream()
    {
        QFETCH(int, generation);
        Stand s(generation, 4);
        QVERIFY(s.start());
        QVERIFY(s.enable());
        s.velocity("100");
        travel_t const turning = s.follows();
        QVERIFY2(turning.range > 20.0, qPrintable(turning.text()));
        // The control, in the same run: the joint turning as fast, brought to
        // rest by Stop, measured the same way from the click, then standing.
        // A window that starts as the rest set-point leaves holds the joint's
        // own braking (about 1.6 deg from 100 deg/s) and what it turned
        // before the set-point reached it and before the window's first
        // sample, which a slower build or a busy machine stretches.
        s.ui().set_stop_simple->click();
        travel_t const stopping = s.by_itself(0, 600);
        travel_t const stopped = s.by_itself(0, 1200);
        QVERIFY(stopping.range >= 0.0);
        QVERIFY2(stopped.range >= 0.0 && stopped.range < held_deg, qPrintable(stopped.text()));
        s.velocity("100");
        travel_t const turning_again = s.follows();
        QVERIFY2(turning_again.range > 20.0, qPrintable(turning_again.text()));

        s.ui().calibrate->click();
        QVERIFY(QTest::qWaitFor([&] { return !s.run->calibrate_timer.isActive(); }, 5000));
        // The simulated calibration takes 1.5 s. A third-generation joint
        // refuses it while enabled and stays enabled: it must come to rest
        // as after Stop, within what a held joint does.
        travel_t const calibrating = s.by_itself(0, 1800);
        qInfo() << "after Stop:" << stopping.text() << "; after the calibration word:" << calibrating.text();
        QVERIFY(calibrating.range >= 0.0);
        if (generation == 3)
            QVERIFY2(calibrating.range < stopping.range + held_deg,
                     qPrintable(QStringLiteral("%1 after the calibration word, %2 after Stop")
                                    .arg(calibrating.text(), stopping.text())));
        QVERIFY(s.enable());
        travel_t const held = s.by_itself();
        s.velocity("100");
        travel_t const moved = s.follows();
        qInfo() << "after the calibration and Enable:" << held.text() << "; set-point then:" << moved.text();
        QVERIFY2(moved.range > 20.0, qPrintable(moved.text()));
        QVERIFY2(held.range >= 0.0 && held.range < held_deg, qPrintable(held.text()));
        s.ui().disable->click();
    }

    // Disable right after the calibration was confirmed: no calibration
    // word follows it, and the disabled joint does not swing.
    void disable_cancels_a_calibration_data() { generations(); }

    void disable_cancels_a_calibration()
    {
        QFETCH(int, generation);
        Stand s(generation, 5);
        QVERIFY(s.start());
        s.ui().calibrate->click();
        s.ui().disable->click();
        travel_t const after = s.by_itself(0, 2500);
        qInfo() << "after Disable:" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        QCOMPARE(s.joint_state(), QStringLiteral("disabled"));
        QCOMPARE(s.entry()->motion.last_told(), ActuatorMotion::Told::disable);
    }

    // "Stop sending" leaves the joint at rest: a velocity, current or
    // torque stream ends with a set-point of 0.
    void stop_leaves_the_joint_at_rest_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<QString>("mode");
        QTest::addRow("json velocity") << 2 << "velocity";
        QTest::addRow("register velocity") << 3 << "velocity";
        QTest::addRow("json current") << 2 << "current";
        QTest::addRow("register torque") << 3 << "torque";
    }

    void stop_leaves_the_joint_at_rest()
    {
        QFETCH(int, generation);
        QFETCH(QString, mode);
        Stand s(generation, 6 + (generation == 3 ? 1 : 0));
        QVERIFY(s.start());
        QVERIFY(s.enable());
        if (mode == QLatin1String("velocity")) {
            s.velocity("100");
        } else {
            s.ui().checkBox_torque->setChecked(mode == QLatin1String("torque"));
            // About 115 deg/s against the simulated joint's friction.
            s.ui().set_current->setText("0.2");
            s.ui().set_current_simple->click();
        }
        travel_t const turning = s.follows();
        QVERIFY2(turning.range > 15.0, qPrintable(turning.text()));
        s.ui().set_stop_simple->click();
        // A moment to come to rest, then a second of standing still.
        travel_t const after = s.by_itself(300, 1300);
        qInfo() << "turning:" << turning.text() << "; after Stop:" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        QCOMPARE(s.entry()->motion.last_told(), ActuatorMotion::Told::stop);
        QCOMPARE(s.entry()->motion.streaming(), 0);
        s.ui().disable->click();
    }

    // The registry letting go (the tool ends, restarts or clears its list)
    // brings a streaming joint to rest, without disabling it; a new copy of
    // the tool finds it standing.
    void letting_go_brings_the_joint_to_rest_data() { generations(); }

    void letting_go_brings_the_joint_to_rest()
    {
        QFETCH(int, generation);
        Stand s(generation, 8);
        QVERIFY(s.start());
        QVERIFY(s.enable());
        s.velocity("60");
        travel_t const turning = s.follows();
        QVERIFY2(turning.range > 10.0, qPrintable(turning.text()));

        QElapsedTimer shut;
        shut.start();
        QVERIFY(s.rig->shut_down());
        qint64 const shut_ms = shut.elapsed();

        // A new copy of the tool.
        QVERIFY(s.attach());
        travel_t const after = s.by_itself();
        qInfo() << "turning:" << turning.text() << "; shutdown took" << shut_ms << "ms; then:" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        // Standing, not limp.
        QCOMPARE(s.joint_state(), QStringLiteral("enabled"));
        s.ui().disable->click();
    }

    // The information page's zero request is refused, with the reason,
    // while the motion page streams a position: the stream's target would
    // be taken in the new frame.
    void zero_refused_while_a_position_streams_data() { generations(); }

    void zero_refused_while_a_position_streams()
    {
        QFETCH(int, generation);
        Stand s(generation, 10);
        QVERIFY(s.start());
        Info info(s.rig->registry, s.clock, nullptr);
        info.notify_manager = &s.notify;
        QVERIFY(s.enable());
        s.ui().relative_position->setChecked(false);
        s.ui().set_position->setText("45");
        s.ui().set_position_simple->click();
        ActuatorThread::TimeData const there = position_after(s.cd(), s.clock, 1500);
        QVERIFY2(std::fabs(there.value - 45.0f) < 3.0f, qPrintable(QString::number(double(there.value))));

        info.ui->set_abs_zero_btn->click();
        QCOMPARE(s.entry()->motion.last_told(), ActuatorMotion::Told::stream);
        travel_t const after = s.by_itself();
        qInfo() << "after the zero request:" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        QCOMPARE(s.last_toast(), QCoreApplication::translate("Info", "执行器在运动或保持位置，未设零点"));

        // Once stopped and disabled, the zero is set: the joint reads 0.
        s.ui().set_stop_simple->click();
        s.ui().disable->click();
        QVERIFY(position_after(s.cd(), s.clock, 300).time >= 0);
        info.ui->set_abs_zero_btn->click();
        QTRY_VERIFY_WITH_TIMEOUT(std::fabs(position_after(s.cd(), s.clock, 100).value) < 1.0f, 5000);
    }

    // With ORX_SCREENSHOT_DIR set (tests/screenshots.sh, under Xvfb): the
    // two refusals' toasts and a failed PDF export's in Chinese and in
    // English.
    void screenshots()
    {
        const QString out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
        QVERIFY(QDir().mkpath(out));
        qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
        QElapsedTimer clock;
        clock.start();
        QListWidget list;
        DevListManager registry;
        SelectionRows rows{registry};
        rows.init(&list);
        registry.clock = &clock;
        registry.add_dev_item(QHostAddress(QStringLiteral("127.0.37.90")), QStringLiteral("Actuator"),
                              QStringLiteral("1"), QStringLiteral("0.3.0.6"), QStringLiteral("aa"), 2);
        rows.show_dev_item(list);
        NotifyManager notify;
        notify.setDisplayTime(600000);
        notify.setNotifyWndSize(200, 70);
        notify.setMaxCount(10);
        {
            Run run(registry, clock, nullptr);
            Info info(registry, clock, nullptr);
            run.notify_manager = &notify;
            info.notify_manager = &notify;
            start_threads_without_channels(registry);
            list.setCurrentRow(0);
            emit list.itemClicked(list.item(0));
            Cd& cd = registry.get_item_manager_vect().front()->thread->control_data;
            QTranslator english;
            for (QString const& language : {QStringLiteral("zh"), QStringLiteral("en")}) {
                if (language == QLatin1String("en")) {
                    QVERIFY(english.load(QStringLiteral("://Language/linguist_en.qm")));
                    QCoreApplication::installTranslator(&english);
                }
                auto shoot = [&](QString const& name) {
                    auto const shown = notify.shownToasts();
                    QVERIFY(!shown.isEmpty());
                    QWidget* toast = shown.last();
                    QTest::qWait(400); // the toast fades in
                    QVERIFY(toast->grab().save(QDir(out).filePath(name + QLatin1Char('_') + language + ".png")));
                };
                wait_clock(clock, 700);
                cd.add_timedata_rt(10.0f, clock.nsecsElapsed() - 600000000LL, cd.position);
                run.ui->relative_position->setChecked(true);
                run.ui->set_position->setText("5");
                run.ui->set_position_simple->click();
                shoot(QStringLiteral("relative_set_point_refused"));
                cd.output_mode.store(2);
                info.ui->set_abs_zero_btn->click();
                shoot(QStringLiteral("zero_refused"));
                cd.output_mode.store(8);
                // An export into a folder that is not there cannot be written.
                run.ask_pdf_file_name = [&](QWidget*) {
                    return QDir(out).filePath(QStringLiteral("no such folder/charts.pdf"));
                };
                run.ui->export_pdf->click();
                QTRY_VERIFY(!run.pdf_export_running()); // written beside the GUI thread
                shoot(QStringLiteral("pdf_export_failed"));
            }
            QCoreApplication::removeTranslator(&english);
        }
        for (NotifyWindow* w : notify.shownToasts())
            delete w;
        registry.clear_dev_item();
    }
};

// Each case drives simulated joints for seconds: ctest runs the program as
// three shares at once, the long cases spread over them by their measured
// time, a new one placed by its position.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMotionSafety test;
    static QHash<QByteArray, int> const placed = {
        {"series_disable_ends_the_stream", 0},
        {"series_velocity_ends_the_stream", 0},
        {"zero_refused_while_a_position_streams", 0},
        {"stop_leaves_the_joint_at_rest", 1},
        {"enable_holds_a_joint_given_a_set_point", 1},
        {"screenshots", 1},
        {"calibration_ends_the_stream", 2},
        {"disable_cancels_a_calibration", 2},
        {"letting_go_brings_the_joint_to_rest", 2},
    };
    return test_shares::run(test, argc, argv, 3,
                            [](QByteArray const& name, int index) { return placed.value(name, index % 3); });
}
#include "tst_motion_safety.moc"
