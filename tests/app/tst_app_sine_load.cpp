// A looped sine streamed from the motion page while the machine is busy and
// the operator opens the pages, as a new user tries the tool: the joint's
// speed, as the simulator measures it, stays within a tenth of the wave's
// own top speed. A stream that a busy machine held up once went on at the
// wave's sample of the moment it ran again, and the joint took the step at
// up to twice the wave's speed (link/stream_clock.h).
//
// Addresses of this program: 127.0.93.x (simulated actuators .10-.13,
// discovery .250).
#include "busy_loops.h"
#include "link_rig.h"
#include "machine_load.h"
#include "main_window_fixture.h"

#include <cmath>

namespace {

QHostAddress const discovery(QStringLiteral("127.0.93.250"));

constexpr double amplitude_deg = 30.0;
constexpr double frequency_hz = 1.0;
// The wave's own top speed, A * 2 pi f: 188 deg/s.
double const wave_top_speed = amplitude_deg * 2.0 * M_PI * frequency_hz;
// Busy loops beside the tool, one per core of a common developer machine.
constexpr int busy_loops = 8;

using Cd = ActuatorThread::ActuatorControlData;

// The largest measured speed (the simulator's own, in the tool's samples)
// between two times on the window's clock.
struct speed_t
{
    double top = 0.0;
    qint64 at = 0;
    int samples = 0;
    QString text() const
    {
        return QStringLiteral("%1 deg/s (at %2 ms, of %3 samples)").arg(top, 0, 'f', 1).arg(at / 1000000).arg(samples);
    }
};

speed_t top_speed(Cd& cd, qint64 from, qint64 to)
{
    speed_t s;
    QReadLocker lock(&cd.velocity.lock);
    for (ActuatorThread::TimeData const& d : cd.velocity.levels[0]) {
        if (d.time < from || d.time > to)
            continue;
        ++s.samples;
        if (std::fabs(double(d.value)) > s.top) {
            s.top = std::fabs(double(d.value));
            s.at = d.time;
        }
    }
    return s;
}

} // namespace

class TestAppSineLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }

    // Both generations, the fast channel off and on: the 15 ms stream of
    // the actuator thread through the ctrl channel, or the 2 ms ticks of
    // the fast channel. First the motion page alone on a quiet machine
    // (the joint follows the wave), then beside the busy loops, the motion
    // page alone, then the four pages opened in turn, three times.
    void sine_keeps_its_speed_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<int>("host");
        QTest::addRow("json, fast channel off") << 2 << false << 10;
        QTest::addRow("json, fast channel on") << 2 << true << 11;
        QTest::addRow("register, fast channel off") << 3 << false << 12;
        QTest::addRow("register, fast channel on") << 3 << true << 13;
    }
    void sine_keeps_its_speed()
    {
        QFETCH(int, generation);
        QFETCH(bool, fast);
        QFETCH(int, host);
        QString const ip = QStringLiteral("127.0.93.%1").arg(host);
        SimProcess sim;
        QVERIFY(sim.start(simulator_arguments(ip, QString::number(generation), discovery)));
        DesktopRecorder desktop;
        WorkDir work(fast ? QByteArray(R"({"open_fast": true})") : QByteArray());
        MainWindow window(loopback_link(discovery));
        window.resize(1366, 728);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(search(window));
        QListWidget* const list = form(window).dev_list;
        QCOMPARE(list->count(), 1);
        single_click(form(window).run_btn);
        list->setCurrentRow(0);
        emit list->itemClicked(list->item(0));
        DevItemManager* const entry = window.dev_list_manager.get_dev_manager(QHostAddress(ip));
        QVERIFY(entry != nullptr && entry->thread != nullptr);
        Cd& cd = entry->thread->control_data;
        QVERIFY(position_after(cd, window.clock, 0).time >= 0);
        Run& run = *window.run;
        run.ui->enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!run.enable_timer.isActive(), 10000);

        // "正弦", 30 deg, 1 Hz, one period looped, from now.
        run.ui->control_tab->setCurrentIndex(1);
        run.ui->wave_type->setCurrentIndex(0);
        run.ui->amplitude->setText(QString::number(amplitude_deg));
        run.ui->frequency->setText(QString::number(frequency_hz));
        run.ui->phase->setText(QStringLiteral("0"));
        run.ui->vertical->setText(QStringLiteral("0"));
        run.ui->time_sum->setText(QStringLiteral("1"));
        run.ui->start_time->setText(QStringLiteral("0"));
        run.ui->relative_time->setChecked(true);
        run.ui->is_period->setChecked(true);
        run.ui->gen_wave->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QReadLocker lock(&cd.gen_wave_set.lock);
                return cd.gen_wave_set.samples.size() == 10000;
            }(),
            10000);
        run.ui->set_position_advanced->click();
        QTRY_VERIFY_WITH_TIMEOUT(cd.output_mode.load() == 1, 10000);
        // Two periods for the joint to settle into the wave.
        QVERIFY(position_after(cd, window.clock, 2000).time >= 0);

        qint64 const quiet_from = window.clock.nsecsElapsed();
        QVERIFY(position_after(cd, window.clock, 3000).time >= 0);
        speed_t const quiet = top_speed(cd, quiet_from, window.clock.nsecsElapsed());

        speed_t busy_motion;
        speed_t busy_pages;
        double load = 0.0;
        {
            BusyLoops busy(busy_loops);
            QCOMPARE(busy.count(), busy_loops);
            qint64 const from = window.clock.nsecsElapsed();
            QVERIFY(position_after(cd, window.clock, 4000).time >= 0);
            qint64 const pages_from = window.clock.nsecsElapsed();
            QList<NavigationButton*> const pages = {form(window).info_btn, form(window).monitor_btn,
                                                    form(window).series_btn, form(window).run_btn};
            for (int round = 0; round < 3; ++round) {
                for (NavigationButton* page : pages) {
                    single_click(page);
                    // The page shown, and the joint measured, for 0.7 s.
                    QVERIFY(position_after(cd, window.clock, 700).time >= 0);
                }
            }
            qint64 const to = window.clock.nsecsElapsed();
            load = load_average();
            busy_motion = top_speed(cd, from, pages_from);
            busy_pages = top_speed(cd, pages_from, to);
        }
        run.ui->set_stop_advanced->click();
        run.ui->disable->click();
        QVERIFY(position_after(cd, window.clock, 200).time >= 0);
        qInfo().noquote() << QStringLiteral(
                                 "the wave's top speed %1 deg/s; the joint's, quiet: %2; beside %3 busy loops "
                                 "(load %4), motion page: %5; opening the pages: %6; the wave %7 ms "
                                 "behind the clock")
                                 .arg(wave_top_speed, 0, 'f', 1)
                                 .arg(quiet.text())
                                 .arg(busy_loops)
                                 .arg(load)
                                 .arg(busy_motion.text())
                                 .arg(busy_pages.text())
                                 .arg(cd.position_set.held_back.load() / 1000000);

        // The control: the joint follows the wave on a quiet machine.
        QVERIFY2(quiet.top > 0.9 * wave_top_speed, qPrintable(quiet.text()));
        QVERIFY2(busy_motion.top < 1.1 * wave_top_speed, qPrintable(busy_motion.text()));
        QVERIFY2(busy_pages.top < 1.1 * wave_top_speed, qPrintable(busy_pages.text()));
    }
};

QTEST_MAIN(TestAppSineLoad)
#include "tst_app_sine_load.moc"
