// The operator's latest word is what the joint does: a sequence of the
// tool's that sends over several steps (the self-check's motion, the motion
// page's enable and calibration) gives up once the operator told the joint
// anything since it began, and sends nothing more; and no window keeps the
// Stop from a joint in motion (opening the self-check stops every joint the tool told
// to move). Against the actuator simulator on loopback (127.0.91.x,
// discovery 127.0.91.250), both generations, the fast channel off and on
// where the set-points travel on it; judged by the joint's measured travel
// and the simulator's own state line, each with a control in the same run.
#include "joint_stand.h"
#include "link/dev_item.h"
#include "protocol/actuator_generation.h"
#include "self_check_fixture.h"
#include "series/series_page.h"
#include "test_shares.h"
#include "ui_run.h"
#include "ui_series_page.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

QString const block = QStringLiteral("127.0.91");
int const http_base = 28910;

// Where in the self-check's motion its Disable is clicked: before its first
// step, or right after the word named.
enum class Step { start, mode_word, target, enable_word, target_again };

char const* step_name(Step step)
{
    switch (step) {
    case Step::start:
        return "before its first step";
    case Step::mode_word:
        return "after its position-mode word";
    case Step::target:
        return "after its target";
    case Step::enable_word:
        return "after its enable word";
    case Step::target_again:
        return "after a repeat of its target";
    }
    return "?";
}

// How the operator countermands a calibration just asked for.
enum class Countermand { stop, series_velocity_zero, velocity, series_velocity, disable };

char const* countermand_name(Countermand how)
{
    switch (how) {
    case Countermand::stop:
        return "Stop";
    case Countermand::series_velocity_zero:
        return "series velocity 0";
    case Countermand::velocity:
        return "a velocity of 30";
    case Countermand::series_velocity:
        return "a series velocity of 30";
    case Countermand::disable:
        return "Disable";
    }
    return "?";
}

// The simulator's states asked for over `ms` from now, and the joint's
// travel over that time. Every log line the simulator sent meanwhile
// counts, whoever asked: a line that shows the joint calibrating, or the
// simulator's note that a calibration started (which takes the place of
// the state in the next line). A slow build on a busy machine loses some
// asks, and a calibration lasts 1.5 s.
struct watched_t
{
    int polls = 0;
    int lines = 0;
    int calibrating = 0;
    travel_t travel;
    QString text() const
    {
        return QStringLiteral("calibrating in %1 of %2 log lines (%3 state polls); %4")
            .arg(calibrating)
            .arg(lines)
            .arg(polls)
            .arg(travel.text());
    }
};

watched_t watch(Stand& s, int ms)
{
    watched_t w;
    int const from = s.rig->events.size();
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < ms) {
        s.joint_state();
        ++w.polls;
        QTest::qWait(50);
    }
    w.travel = travel(s.cd(), s.clock, -int(since.elapsed()), 0);
    static QRegularExpression const calibrating(QStringLiteral("\\bcalibrating\\b|calibration started"));
    for (int i = from; i < s.rig->events.size(); ++i) {
        RigEvent const& e = s.rig->events.at(i);
        if (e.str != QLatin1String("udp_log") || e.ip != s.ip)
            continue;
        ++w.lines;
        w.calibrating += e.state.contains(calibrating) ? 1 : 0;
    }
    return w;
}

} // namespace

class TestMotionLatestWord : public QObject
{
    Q_OBJECT

private slots:
    // The wizard's "失能" while its motion runs: the joint is disabled and
    // stays where it is, no enable word follows, and the motion ends there,
    // not done. The control in the same run: "继续" runs the same motion
    // again, and the joint turns to its target.
    void self_check_disable_ends_its_motion_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("index");
        int index = 0;
        for (int generation : {2, 3}) {
            for (Step step : {Step::start, Step::mode_word, Step::target, Step::enable_word, Step::target_again})
                QTest::addRow("%s, %s", generation == 2 ? "json" : "register", step_name(step))
                    << generation << int(step) << index++;
        }
    }

    void self_check_disable_ends_its_motion()
    {
        QFETCH(int, generation);
        QFETCH(int, step);
        QFETCH(int, index);
        Stand s(generation, index, block, http_base);
        QVERIFY(s.start());
        // The words the joint's owner sends, from the click on; kept past
        // the wizard, whose close on a failed row may still send.
        bool clicked = false;
        bool shown = false;
        bool ended_at_once = false;
        int targets = 0;
        QStringList after;
        Check check(s);
        QVERIFY(check.prepared(s.ip));
        QPushButton* const disable = check.wizard.ui->pushButton_disable;
        QString const mode_word = ActuatorGeneration::mode_request(generation, 1).name;
        auto const click = [&] {
            shown = disable->isVisible();
            clicked = true;
            disable->click();
            ended_at_once = !check.wizard.motion_timer.isActive();
        };
        QObject::connect(
            s.entry(), &DevItemManager::tx_data_signal, &check.wizard,
            [&](QString const& name, ActuatorProtocol::ActuatorTxData const& data) {
                if (clicked) {
                    after << (enable_word(name, data) ? QStringLiteral("enable word") : name);
                    return;
                }
                if (position_set_point(name))
                    ++targets;
                bool const due = (Step(step) == Step::mode_word && name == mode_word)
                                 || (Step(step) == Step::target && position_set_point(name) && targets == 1)
                                 || (Step(step) == Step::enable_word && enable_word(name, data))
                                 || (Step(step) == Step::target_again && position_set_point(name) && targets == 2);
                if (due)
                    QTimer::singleShot(0, &check.wizard, click);
            });
        s.cd().position_flag = true;
        check.wizard.ui->pushButton_continue->click();
        if (Step(step) == Step::start)
            click();
        QVERIFY(QTest::qWaitFor([&] { return clicked; }, 10000));
        QVERIFY(shown);
        travel_t const moved = s.by_itself(0, 2000);
        QString const shows = check.text();
        qInfo() << "Disable" << step_name(Step(step)) << ": then" << moved.text() << "; ended at once:" << ended_at_once
                << "; sent after it:" << after << "; shows" << shows;
        QVERIFY2(moved.range >= 0.0 && moved.range < held_deg, qPrintable(moved.text()));
        QVERIFY2(!after.contains(QStringLiteral("enable word")), qPrintable(after.join(QStringLiteral(", "))));
        QCOMPARE(s.joint_state(), QStringLiteral("disabled"));
        QVERIFY(ended_at_once);
        QVERIFY2(!shows.contains(QStringLiteral("转到位")), qPrintable(shows));
        QVERIFY2(shows.contains(QStringLiteral("未完成")), qPrintable(shows));

        // The control: the motion was not done, so "继续" runs it again,
        // and the joint turns to its target.
        clicked = false;
        step = -1;
        QVERIFY(check.wizard.ui->pushButton_continue->isVisible());
        ActuatorThread::TimeData const from = position_after(s.cd(), s.clock, 0);
        check.wizard.ui->pushButton_continue->click();
        QVERIFY2(QTest::qWaitFor([&] { return check.text().contains(QStringLiteral("正转到位")); }, 15000),
                 qPrintable(check.text()));
        bool ok = false;
        ActuatorThread::TimeData const to = s.cd().get_timedata_back(s.cd().position, ok);
        QVERIFY(ok && from.time >= 0);
        qInfo() << "continue: the motion again, turned" << double(to.value - from.value) << "deg";
        QVERIFY2(double(to.value - from.value) > 5.0, qPrintable(QString::number(double(to.value - from.value))));
        QCOMPARE(s.joint_state(), QStringLiteral("disabled"));
    }

    // Calibrate, then 40 ms later another word: the calibration gives up
    // (no state poll finds the joint calibrating, no swing), and the joint
    // does the new word. The second generation calibrates in a sequence of
    // words over a second, on a joint that may be enabled; the third with
    // one word at the sequence's first step, on a disabled joint. The
    // control in the same run: a calibration left alone swings the joint.
    // Disable, which ended it before as well, is the control row.
    void a_countermanded_calibration_does_not_run_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("index");
        QTest::addRow("json, Stop") << 2 << false << int(Countermand::stop) << 20;
        QTest::addRow("json, series velocity 0") << 2 << false << int(Countermand::series_velocity_zero) << 21;
        QTest::addRow("json, velocity 30, fast channel off") << 2 << false << int(Countermand::velocity) << 22;
        QTest::addRow("json, velocity 30, fast channel on") << 2 << true << int(Countermand::velocity) << 23;
        QTest::addRow("json, series velocity 30") << 2 << false << int(Countermand::series_velocity) << 24;
        QTest::addRow("json, Disable") << 2 << false << int(Countermand::disable) << 25;
        QTest::addRow("register, Stop") << 3 << false << int(Countermand::stop) << 26;
        QTest::addRow("register, series velocity 0") << 3 << false << int(Countermand::series_velocity_zero) << 27;
    }

    void a_countermanded_calibration_does_not_run()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, how);
        QFETCH(int, index);
        Stand s(generation, index, block, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        auto const drop_wizard = qScopeGuard([&series] { delete series.robot_check_window; });

        // The control: a calibration left alone swings the joint.
        s.ui().calibrate->click();
        watched_t const alone = watch(s, 1800);
        qInfo() << "a calibration left alone:" << alone.text();
        QVERIFY2(alone.calibrating > 0 && alone.travel.range > 3.0, qPrintable(alone.text()));
        QVERIFY(QTest::qWaitFor([&] { return !s.run->calibrate_timer.isActive(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return s.joint_state() == QStringLiteral("disabled"); }, 5000));
        // The swing's last turn coasts on after the calibration ends (a
        // slow build ends it late in the control's window): the row below
        // judges the joint's travel from rest.
        double const coasting = s.sim_velocity();
        QVERIFY(QTest::qWaitFor([&] { return std::fabs(s.sim_velocity()) < 0.1; }, 10000));
        qInfo() << "the calibration over, the joint still turned at" << coasting << "deg/s; then at rest";

        // The second generation's joint is enabled and holding: a new
        // velocity has something to turn.
        bool const enabled = generation == 2;
        if (enabled)
            QVERIFY(s.enable());
        QElapsedTimer since;
        since.start();
        s.ui().calibrate->click();
        wait_until(since, 40);
        switch (Countermand(how)) {
        case Countermand::stop:
            s.ui().set_stop_simple->click();
            break;
        case Countermand::series_velocity_zero:
            series.ui->set_velocity_lineedit->setText(QStringLiteral("0"));
            series.ui->pushButton_start->click();
            break;
        case Countermand::velocity:
            s.velocity("30");
            break;
        case Countermand::series_velocity:
            series.ui->set_velocity_lineedit->setText(QStringLiteral("30"));
            series.ui->pushButton_start->click();
            break;
        case Countermand::disable:
            s.ui().disable->click();
            break;
        }
        watched_t const after = watch(s, 1800);
        QVERIFY(QTest::qWaitFor([&] { return !s.run->calibrate_timer.isActive(); }, 5000));
        bool const turns = Countermand(how) == Countermand::velocity
                           || Countermand(how) == Countermand::series_velocity;
        // At 30 deg/s: 15 deg or more in the second that follows.
        travel_t const then = s.by_itself(0, 1000);
        QString const state = s.joint_state();
        qInfo() << "Calibrate, then" << countermand_name(Countermand(how)) << "40 ms later:" << after.text()
                << "; the next second:" << then.text() << "; the joint is" << state;
        QCOMPARE(after.calibrating, 0);
        if (turns) {
            QVERIFY2(then.range > 15.0, qPrintable(then.text()));
        } else {
            QVERIFY2(after.travel.range >= 0.0 && after.travel.range < held_deg, qPrintable(after.text()));
            QVERIFY2(then.range >= 0.0 && then.range < held_deg, qPrintable(then.text()));
        }
        QCOMPARE(state, enabled && Countermand(how) != Countermand::disable ? QStringLiteral("enabled")
                                                                            : QStringLiteral("disabled"));
        s.ui().set_stop_simple->click();
        s.ui().disable->click();
    }

    // Enable, then 40 ms later Stop or series velocity 0: the enable
    // sequence (its hold set-points, then the word, over about a third of a
    // second) gives up, and no enable word follows the later one; the joint
    // stays disabled and at rest. The control in the same run: an Enable
    // left alone enables the joint.
    void a_countermanded_enable_does_not_finish_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("index");
        QTest::addRow("json, Stop") << 2 << int(Countermand::stop) << 30;
        QTest::addRow("json, series velocity 0") << 2 << int(Countermand::series_velocity_zero) << 31;
        QTest::addRow("register, Stop") << 3 << int(Countermand::stop) << 32;
        QTest::addRow("register, series velocity 0") << 3 << int(Countermand::series_velocity_zero) << 33;
    }

    void a_countermanded_enable_does_not_finish()
    {
        QFETCH(int, generation);
        QFETCH(int, how);
        QFETCH(int, index);
        Stand s(generation, index, block, http_base);
        QVERIFY(s.start());
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        auto const drop_wizard = qScopeGuard([&series] { delete series.robot_check_window; });

        // The control: an Enable left alone enables the joint.
        QVERIFY(s.enable());
        QCOMPARE(s.joint_state(), QStringLiteral("enabled"));
        s.ui().disable->click();
        QVERIFY(QTest::qWaitFor([&] { return s.joint_state() == QStringLiteral("disabled"); }, 5000));

        int enable_words = 0;
        QObject::connect(s.entry(), &DevItemManager::tx_data_signal, s.run.get(),
                         [&](QString const& name, ActuatorProtocol::ActuatorTxData const& data) {
                             if (enable_word(name, data))
                                 ++enable_words;
                         });
        QElapsedTimer since;
        since.start();
        s.ui().enable->click();
        wait_until(since, 40);
        if (Countermand(how) == Countermand::stop) {
            s.ui().set_stop_simple->click();
        } else {
            series.ui->set_velocity_lineedit->setText(QStringLiteral("0"));
            series.ui->pushButton_start->click();
        }
        int const words_at = enable_words;
        QVERIFY(QTest::qWaitFor([&] { return !s.run->enable_timer.isActive(); }, 5000));
        travel_t const after = s.by_itself(0, 1000);
        QString const state = s.joint_state();
        qInfo() << "Enable, then" << countermand_name(Countermand(how))
                << "40 ms later: enable words after it:" << enable_words - words_at << "; the joint is" << state << ","
                << after.text();
        QCOMPARE(enable_words - words_at, 0);
        QCOMPARE(state, QStringLiteral("disabled"));
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
    }

    // A stream of the motion page, then the self-check opened from the
    // series page: the wizard, application-modal, keeps every page's Stop
    // out of reach, so the joint is stopped as it opens (at rest, still
    // enabled) and the operator told. The control in the same run: the
    // joint turned.
    void opening_the_self_check_stops_a_stream_data() { generations_and_fast_channel(40); }

    void opening_the_self_check_stops_a_stream()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        Stand s(generation, index, block, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        SeriesPage series(s.rig->registry, s.clock, nullptr);
        QVERIFY(tick_in_series(series, s));
        auto const drop_wizard = qScopeGuard([&series] {
            series.robot_check_window->close();
            delete series.robot_check_window;
        });
        QVERIFY(s.enable());
        s.velocity("60");
        travel_t const turning = s.follows();
        QVERIFY2(turning.range > 20.0, qPrintable(turning.text()));

        series.ui->pushButton_robot_check->click();
        QVERIFY(series.robot_check_window->isVisible());
        QCOMPARE(series.robot_check_window->windowModality(), Qt::ApplicationModal);
        QString window;
        travel_t const after = s.once_repeated(window);
        qInfo() << "turning:" << turning.text() << "; the self-check opened, then:" << after.text() << window;
        QVERIFY2(after.range >= 0.0 && after.range < held_deg,
                 qPrintable(after.text() + QStringLiteral("; ") + window));
        QCOMPARE(s.joint_state(), QStringLiteral("enabled"));
        QCOMPARE(s.last_toast(), QCoreApplication::translate("SeriesPage", "自检前已停止执行器%1的运动").arg(s.ip));
    }
};

// Three shares at once, each of about a minute in a plain build.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMotionLatestWord test;
    return test_shares::run(test, argc, argv, 3, [](QByteArray const& name, int) {
        if (name == "self_check_disable_ends_its_motion")
            return 0;
        if (name == "a_countermanded_calibration_does_not_run")
            return 1;
        return 2;
    });
}

#include "tst_motion_latest_word.moc"
