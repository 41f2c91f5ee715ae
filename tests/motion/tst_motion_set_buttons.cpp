// The motion page's set buttons play what they say: an advanced play plays
// the wave the operator generated last for that actuator (nothing when
// there is none), whatever simple set-point came between, and the captions
// shown after a language switch name the mode the button puts the joint
// in. Against the actuator simulator on loopback (127.0.51.x, discovery
// 127.0.51.250), both generations, the fast channel off and on where the
// set-points travel; judged by the joint's measured travel and by the
// simulator's own word for its mode.
#include "joint_stand.h"
#include "motion_fixture.h"
#include "test_shares.h"

#include <QApplication>
#include <QTranslator>
#include <QtTest>

namespace {

QString const block = QStringLiteral("127.0.51");
int const http_base = 28710;

// The same samples, in the same places.
bool same_samples(QVector<ActuatorThread::TimeData> const& a, QVector<ActuatorThread::TimeData> const& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).time != b.at(i).time || a.at(i).value != b.at(i).value)
            return false;
    }
    return true;
}

// A velocity sine of amplitude 30 deg/s at 0.5 Hz, played once: the joint
// goes about 19 deg out and back in 2 s.
bool generate_velocity_sine(Stand& s, WaveThread& wt)
{
    Ui_Run& ui = s.ui();
    ui.wave_type->setCurrentText(QStringLiteral("正弦"));
    ui.relative_time->setChecked(false);
    ui.is_period->setChecked(false);
    ui.start_time->setText("0");
    ui.amplitude->setText("30");
    ui.phase->setText("0");
    ui.vertical->setText("0");
    ui.frequency->setText("0.5");
    ui.time_sum->setText("2");
    ui.gen_wave->click();
    Cd& cd = s.cd();
    if (!QTest::qWaitFor([&] { return !samples_of(cd.gen_wave_set).isEmpty(); }, 10000))
        return false;
    // The waveform thread is past the request and its preview no longer
    // grows. (A slice drawn while the page reads the chart may stay staged,
    // so the count need not reach the wave's.)
    QMetaObject::invokeMethod(
        &wt, [] {}, Qt::BlockingQueuedConnection);
    QElapsedTimer since;
    since.start();
    int seen = -1;
    return QTest::qWaitFor(
        [&] {
            int const now = level0_size(cd.gen_wave_set.chart);
            if (now != seen) {
                seen = now;
                since.restart();
                return false;
            }
            return now > 0 && since.elapsed() >= 200;
        },
        10000);
}

// The sine, with room for a busy machine holding set-points up; a constant
// of 90 deg/s played instead goes 225 deg in the same 2.5 s. (The peak
// speed between samples is left out: their time stamps jitter by
// milliseconds, which reads as 60 deg/s now and then.)
bool sine_travel(travel_t const& t)
{
    return t.range > 8.0 && t.range < 45.0;
}

} // namespace

class TestMotionSetButtons : public QObject
{
    Q_OBJECT

private slots:
    // A simple set-point between two advanced plays of a generated sine:
    // the second play is the sine again, not the set-point's constant, and
    // the generated wave and its preview are as generated.
    void advanced_play_after_a_simple_set_point_data() { generations_and_fast_channel(0); }

    void advanced_play_after_a_simple_set_point()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        Stand s(generation, index, block, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        auto wt = start_wave_thread(*s.run, s.rig->registry, s.clock);
        QVERIFY(s.enable());
        QVERIFY(generate_velocity_sine(s, *wt));
        Cd& cd = s.cd();
        auto const generated = samples_of(cd.gen_wave_set);
        auto const preview = level0_of(cd.gen_wave_set.chart);

        // The control: the sine as generated.
        s.ui().set_velocity_advanced->click();
        travel_t const first = s.by_itself(0, 2500);
        s.ui().set_stop_advanced->click();

        // The simple position 90, held, then stopped.
        s.ui().relative_position->setChecked(false);
        s.ui().set_position->setText("90");
        s.ui().set_position_simple->click();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         bool ok = false;
                         ActuatorThread::TimeData const now = cd.get_timedata_back(cd.position, ok);
                         return ok && std::fabs(double(now.value) - 90.0) < 2.0;
                     },
                     10000),
                 "the joint never reached 90 deg");
        // Come to rest there, so that the next play starts from a standing
        // joint.
        QVERIFY2(QTest::qWaitFor([&] { return s.by_itself(0, 300).range < 1.0; }, 10000), "the joint never settled");
        s.ui().set_stop_simple->click();

        s.ui().set_velocity_advanced->click();
        travel_t const second = s.by_itself(0, 2500);
        s.ui().set_stop_advanced->click();
        s.ui().disable->click();
        qInfo() << "first play:" << first.text() << "; after the set-point:" << second.text();
        QVERIFY2(sine_travel(first), qPrintable(first.text()));
        QVERIFY2(sine_travel(second), qPrintable(second.text()));
        QVERIFY2(same_samples(samples_of(cd.gen_wave_set), generated), "the set-point replaced the generated wave");
        QVERIFY2(same_samples(level0_of(cd.gen_wave_set.chart), preview), "the set-point replaced the preview");
    }

    // No wave generated for the actuator: an advanced play after a simple
    // velocity plays nothing, and the preview stays empty.
    void advanced_play_without_a_generated_wave_data() { generations_and_fast_channel(4); }

    void advanced_play_without_a_generated_wave()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, index);
        Stand s(generation, index, block, http_base);
        s.fast = fast;
        QVERIFY(s.start());
        auto wt = start_wave_thread(*s.run, s.rig->registry, s.clock);
        QVERIFY(s.enable());
        s.velocity("60");
        travel_t const turning = s.follows();
        QVERIFY2(turning.range > 20.0, qPrintable(turning.text()));
        s.ui().set_stop_simple->click();
        travel_t const stopped = s.by_itself(300, 1000);
        QVERIFY2(stopped.range >= 0.0 && stopped.range < held_deg, qPrintable(stopped.text()));

        s.ui().set_velocity_advanced->click();
        travel_t const after = s.by_itself(0, 1500);
        s.ui().set_stop_advanced->click();
        s.ui().disable->click();
        qInfo() << "turning:" << turning.text() << "; advanced play:" << after.text();
        QVERIFY2(after.range >= 0.0 && after.range < held_deg, qPrintable(after.text()));
        Cd& cd = s.cd();
        QVERIFY(samples_of(cd.gen_wave_set).isEmpty());
        QCOMPARE(level0_size(cd.gen_wave_set.chart), 0);
    }

    // After a language switch, each set button's row names the mode the
    // button puts the joint in, the torque box ticked before the switch or
    // never ticked (the form's own captions, with their colon); third
    // generation, whose modes the torque modes are.
    void captions_name_the_mode_after_a_language_switch_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("torque");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("captions"); // widget=text
        QTest::addColumn<QString>("mode");         // the simulator's word
        struct Row
        {
            char const* name;
            char const* button;
            bool torque;
            char const* zh;
            char const* en;
            char const* mode;
        };
        Row const rows[] = {
            {"position", "set_position_simple", false,
             "label_position_mode=位置模式:", "label_position_mode=Position mode:", "position"},
            {"torque-position", "set_position_simple", true, "label_position_mode=力矩-位置模式",
             "label_position_mode=Torque position mode", "torque-position"},
            {"velocity", "set_velocity_simple", false,
             "label_velocity_mode=速度模式:", "label_velocity_mode=Velocity mode:", "velocity"},
            {"torque-velocity", "set_velocity_simple", true, "label_velocity_mode=力矩-速度模式",
             "label_velocity_mode=Torque velocity mode", "torque-velocity"},
            {"current", "set_current_simple", false,
             "label_current_torque_mode=电流模式:|label_current=目标电流(A):|set_current_simple=设置电流",
             "label_current_torque_mode=Current mode:|label_current=Target current (A):|set_current_simple=Set "
             "current",
             "current"},
            {"torque", "set_current_simple", true,
             "label_current_torque_mode=力矩模式|label_current=目标力矩(N·m):|set_current_simple=设置力矩",
             "label_current_torque_mode=Torque mode|label_current=Target torque (N·m):|set_current_simple=Set torque",
             "torque"},
        };
        for (Row const& r : rows) {
            QTest::addRow("%s, English", r.name)
                << r.button << r.torque << true << QString::fromUtf8(r.en).split('|') << r.mode;
            QTest::addRow("%s, back to Chinese", r.name)
                << r.button << r.torque << false << QString::fromUtf8(r.zh).split('|') << r.mode;
        }
    }

    void captions_name_the_mode_after_a_language_switch()
    {
        QFETCH(QString, button);
        QFETCH(bool, torque);
        QFETCH(bool, english);
        QFETCH(QStringList, captions);
        QFETCH(QString, mode);
        // An actuator of its own per row, from 8 on.
        Stand s(3, 8 + row_index++, block, http_base);
        QVERIFY(s.start());
        // The joint starts in a mode none of the rows puts it in; it stays
        // disabled, so no set-point moves it.
        s.ui().set_PD_position->setText("0");
        s.ui().set_PD_simple->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.joint_mode(), QStringLiteral("pd"), 5000);
        s.ui().set_stop_simple->click();

        s.ui().checkBox_torque->setChecked(torque);
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&translator);
        auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        s.run->redraw_ui_slots();
        if (!english) {
            QCoreApplication::removeTranslator(&translator);
            s.run->redraw_ui_slots();
        }
        for (QString const& pair : captions) {
            QString const name = pair.section('=', 0, 0);
            QString const text = pair.section('=', 1);
            QWidget* const w = s.run->findChild<QWidget*>(name);
            QVERIFY2(w != nullptr, qPrintable(name));
            QString const shown = w->property("text").toString();
            QVERIFY2(shown == text, qPrintable(QStringLiteral("%1 shows \"%2\", not \"%3\"").arg(name, shown, text)));
        }
        s.ui().relative_position->setChecked(false);
        for (QLineEdit* e : {s.ui().set_position, s.ui().set_velocity, s.ui().set_current})
            e->setText("0");
        s.run->findChild<QPushButton*>(button)->click();
        QTRY_COMPARE_WITH_TIMEOUT(s.joint_mode(), mode, 5000);
        s.ui().set_stop_simple->click();
    }

private:
    int row_index = 0;
};

// Each case drives a simulated joint for seconds: ctest runs the program
// as two shares at once.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMotionSetButtons test;
    static QHash<QByteArray, int> const placed = {
        {"advanced_play_after_a_simple_set_point", 0},
        {"advanced_play_without_a_generated_wave", 1},
        {"captions_name_the_mode_after_a_language_switch", 1},
    };
    return test_shares::run(test, argc, argv, 2,
                            [](QByteArray const& name, int index) { return placed.value(name, index % 2); });
}
#include "tst_motion_set_buttons.moc"
