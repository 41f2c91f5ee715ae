// What a joint was told last stays in force after the word that told it:
// a velocity given once (the series page), or the last one of a stream that
// another page's set-point cut short, keeps the joint turning until
// something brings it to rest. Stop, the registry letting go (exit,
// restart, clearing the list) and the self-check taking the actuator each
// do; the Enable sequence finishes on the actuator it started on whatever
// row is selected meanwhile; a sequence that gives up (the self-check's
// motion too, to a later word), and the self-check that stops another
// page's set-points, say so. Against the actuator
// simulator on loopback (127.0.58.x, discovery 127.0.58.250), both
// generations, the fast channel off and on where the set-points travel;
// judged by the joint's measured travel, each with a control in the same
// run that shows the joint moves when told.
#include "link/dev_item.h"
#include "joint_stand.h"
#include "self_check_fixture.h"
#include "series/robot_check.h"
#include "series/series_page.h"
#include "test_shares.h"
#include "ui_robot_check.h"
#include "ui_run.h"
#include "ui_series_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

namespace {

QString const block = QStringLiteral("127.0.58");
int const http_base = 28580;

} // namespace

class TestMotionInForce : public QObject
{
    Q_OBJECT

private slots:
    // The series page's "设置速度" leaves a velocity in force, no stream:
    // Stop on the motion page brings the joint to rest, enabled.
    void velocity_in_force_ends_at_stop_data() { generations_and_fast_channel(0); }

    void velocity_in_force_ends_at_stop() { velocity_in_force_comes_to_rest(QStringLiteral("stop")); }

    // So does the registry letting go of the actuator: the tool ends or
    // restarts, or "清除" empties the list.
    void velocity_in_force_ends_as_the_tool_lets_go_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("ending");
        QTest::addRow("json, fast channel off, exit") << 2 << false << 4 << "exit";
        QTest::addRow("json, fast channel on, exit") << 2 << true << 5 << "exit";
        QTest::addRow("register, fast channel off, exit") << 3 << false << 6 << "exit";
        QTest::addRow("register, fast channel on, exit") << 3 << true << 7 << "exit";
        QTest::addRow("json, clear") << 2 << false << 8 << "clear";
        QTest::addRow("register, clear") << 3 << false << 9 << "clear";
    }

    void velocity_in_force_ends_as_the_tool_lets_go()
    {
        QFETCH(QString, ending);
        velocity_in_force_comes_to_rest(ending);
    }

    // During the self-check's motion the motion page sends the joint a
    // velocity: the operator's latest word. The check gives up at its next
    // step and sends nothing more (no position set-point ends the stream),
    // the joint follows the velocity, and the check says its motion was
    // not done. Stop then brings the joint to rest, enabled.
    void self_check_gives_way_to_a_velocity_stream_data() { generations_and_fast_channel(20); }

    void self_check_gives_way_to_a_velocity_stream()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        FastChannel channel(fast);
        Stand s(generation, index, block, http_base);
        QVERIFY(s.start());
        // The control: the page's velocity turns this joint.
        QVERIFY(s.enable());
        s.velocity("-60");
        travel_t const turning = s.follows();
        QVERIFY2(turning.range > 20.0, qPrintable(turning.text()));
        s.ui().set_stop_simple->click();
        s.ui().disable->click();

        // Kept past the wizard, whose close on a failed row may still send.
        int stage = 0;
        int targets_after = 0;
        Check check(s);
        QVERIFY(check.prepared(s.ip));

        // The page's velocity, away from the check's target, goes out right
        // after the check's enable word, while its motion is under way; a
        // position set-point of the check's after it is counted.
        QObject::connect(s.entry(), &DevItemManager::tx_data_signal, &check.wizard,
                         [&](QString const& name, ActuatorProtocol::ActuatorTxData const& data) {
                             if (stage == 0 && enable_word(name, data)) {
                                 stage = 1;
                                 QTimer::singleShot(0, &check.wizard, [&] {
                                     s.velocity("-60");
                                     stage = 2;
                                 });
                             } else if (stage == 2 && position_set_point(name)) {
                                 ++targets_after;
                             }
                         });
        check.wizard.ui->pushButton_continue->click();
        QVERIFY(QTest::qWaitFor([&] { return stage == 2; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !check.wizard.motion_timer.isActive(); }, 10000));
        travel_t const followed = s.follows();
        QString const shows = check.text();
        s.ui().set_stop_simple->click();
        travel_t const after = s.by_itself(300, 1300);
        qInfo() << "turning:" << turning.text() << "; the page's velocity during the check's motion:" << followed.text()
                << "; the check's targets after it:" << targets_after << "; shows" << shows
                << "; after Stop:" << after.text();
        QVERIFY2(followed.range > 20.0, qPrintable(followed.text()));
        QCOMPARE(targets_after, 0);
        QVERIFY2(!shows.contains(QStringLiteral("转到位")), qPrintable(shows));
        QVERIFY2(shows.contains(QStringLiteral("未完成")), qPrintable(shows));
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        QCOMPARE(s.joint_state(), QStringLiteral("enabled"));
    }

    // The self-check starting its motion on a joint the motion page keeps
    // turning ends that stream and says so, naming the actuator.
    void self_check_says_it_stopped_a_stream_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("index");
        QTest::addRow("json") << 2 << 30;
        QTest::addRow("register") << 3 << 31;
    }

    void self_check_says_it_stopped_a_stream()
    {
        QFETCH(int, generation);
        QFETCH(int, index);
        Stand s(generation, index, block, http_base);
        QVERIFY(s.start());
        QVERIFY(s.enable());
        s.velocity("60");
        travel_t const turning = s.follows();
        QVERIFY2(turning.range > 20.0, qPrintable(turning.text()));

        Check check(s);
        QVERIFY(check.prepared(s.ip));
        int const toasts = s.notify.shownToasts().size();
        check.wizard.ui->pushButton_continue->click();
        QString const said = QCoreApplication::translate(
                                 "RobotCheck", "ip为%1的执行器正在执行其他页面发出的设定值，已将其停止后开始检查")
                                 .arg(s.ip);
        QVERIFY2(QTest::qWaitFor([&] { return s.last_toast() == said; }, 5000), qPrintable(s.last_toast()));
        QCOMPARE(s.notify.shownToasts().size(), toasts + 1);
        // The check's own motion then runs, and arrives.
        QVERIFY(QTest::qWaitFor([&] { return check.text().contains(QStringLiteral("正转到位")); }, 10000));
        QCOMPARE(s.entry()->motion.streaming(), 0);
    }

    // Enable on a joint that is enabled and holding, then an arrow key to
    // the next actuator while the sequence runs: the sequence finishes on
    // its own actuator, which stays enabled and follows a set-point.
    void enable_finishes_after_an_arrow_key_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("index");
        QTest::addRow("json") << 2 << 40;
        QTest::addRow("register") << 3 << 42;
    }

    void enable_finishes_after_an_arrow_key()
    {
        QFETCH(int, generation);
        QFETCH(int, index);
        Stand s(generation, index, block, http_base, 2);
        QVERIFY(s.start());
        QString const next = QStringLiteral("%1.%2").arg(block).arg(11 + index);
        QVERIFY(s.rig->entry(next) != nullptr);
        QVERIFY(s.enable());
        QCOMPARE(s.joint_state(), QStringLiteral("enabled"));

        int const toasts = s.notify.shownToasts().size();
        s.ui().enable->click();
        QVERIFY(QTest::qWaitFor([&] { return s.run->enable_count >= 1; }, 5000));
        QTest::keyClick(&s.rig->list, Qt::Key_Down);
        QCOMPARE(s.rig->registry.get_selected_dev_ip(), next);
        QVERIFY(QTest::qWaitFor([&] { return !s.run->enable_timer.isActive(); }, 5000));

        // Back on it: it follows a velocity, as an enabled joint does.
        s.select(s.ip);
        s.velocity("60");
        travel_t const moved = s.follows();
        qInfo() << "after the arrow key, then a velocity:" << moved.text();
        QVERIFY2(moved.range > 20.0, qPrintable(moved.text()));
        QCOMPARE(s.joint_state(), QStringLiteral("enabled"));
        QCOMPARE(s.notify.shownToasts().size(), toasts);
        s.ui().set_stop_simple->click();
        s.ui().disable->click();
    }

    // Another page's word between the steps of the Enable or calibration
    // sequence: the sequence gives up, says so naming the actuator, and
    // the joint stays as that word left it.
    void sequence_given_up_says_so_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("calibration");
        QTest::addColumn<int>("index");
        QTest::addRow("json enable") << 2 << false << 50;
        QTest::addRow("json calibration") << 2 << true << 51;
        QTest::addRow("register enable") << 3 << false << 52;
        QTest::addRow("register calibration") << 3 << true << 53;
    }

    void sequence_given_up_says_so()
    {
        QFETCH(int, generation);
        QFETCH(bool, calibration);
        QFETCH(int, index);
        Stand s(generation, index, block, http_base);
        QVERIFY(s.start());
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));

        QString said;
        if (calibration) {
            s.ui().calibrate->click();
            series.ui->pushButton_enable->click();
            QVERIFY(QTest::qWaitFor([&] { return !s.run->calibrate_timer.isActive(); }, 5000));
            said = QCoreApplication::translate("Run", "执行器%1已收到其他指令，校准已取消").arg(s.ip);
        } else {
            s.ui().enable->click();
            series.ui->pushButton_disable->click();
            QVERIFY(QTest::qWaitFor([&] { return !s.run->enable_timer.isActive(); }, 5000));
            said = QCoreApplication::translate("Run", "执行器%1已收到其他指令，使能已取消").arg(s.ip);
        }
        QCOMPARE(s.last_toast(), said);
        // No calibration swings the joint, nor does anything else.
        travel_t const after = s.by_itself(0, 2000);
        qInfo() << "after the other page's word:" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        QCOMPARE(s.joint_state(), calibration ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        s.ui().disable->click();
    }

private:
    // The row's joint turned by the series page's velocity, then `ending`:
    // "stop", "exit" or "clear".
    void velocity_in_force_comes_to_rest(QString const& ending)
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        FastChannel channel(fast);
        Stand s(generation, index, block, http_base);
        QVERIFY(s.start());
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        QVERIFY(s.enable());

        series.ui->set_velocity_lineedit->setText(QStringLiteral("60"));
        series.ui->pushButton_start->click();
        travel_t const turning = s.follows();
        QVERIFY2(turning.range > 20.0, qPrintable(turning.text()));
        QCOMPARE(s.entry()->motion.streaming(), 0);

        travel_t after;
        if (ending == QLatin1String("stop")) {
            s.ui().set_stop_simple->click();
            // A moment to come to rest, then a second of standing still.
            after = s.by_itself(300, 1300);
        } else {
            if (ending == QLatin1String("exit"))
                QVERIFY(s.rig->shut_down());
            else
                s.rig->registry.clear_dev_item();
            // A new copy of the tool (or a new search) finds the joint.
            QVERIFY(s.attach());
            after = s.by_itself();
        }
        qInfo() << "turning:" << turning.text() << "; after" << ending << ":" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        // Standing, not limp.
        QCOMPARE(s.joint_state(), QStringLiteral("enabled"));
        s.ui().disable->click();
    }
};

// Four shares at once, each about a third of a minute.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMotionInForce test;
    return test_shares::run(test, argc, argv, 4, [](QByteArray const& name, int) {
        if (name == "velocity_in_force_ends_as_the_tool_lets_go")
            return 1;
        if (name.startsWith("self_check"))
            return 2;
        if (name == "sequence_given_up_says_so")
            return 3;
        return 0;
    });
}
#include "tst_motion_in_force.moc"
