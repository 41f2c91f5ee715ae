// The motion-control page's waves: the generate request and its refusals,
// the fields of each wave type, the play and the order of queued requests,
// torque set-points with the fast channel, the torque captions across a
// language switch, and set-points while a wave is generated, against
// registry entries whose actuator threads have no channels (every request
// is caught at the entry's send signals).
#include "control_timer.h"
#include "motion_fixture.h"
#include "protocol/settings_flags.h"
#include "thread_cpu.h"

#include <QListWidget>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <memory>

// Drives the page through its own widgets and then reads what arrived in the actuator's wave
// slots, output mode, recorded sends and toasts. Qt Test runs a slot ending in _data first and
// calls the slot of the same name once per row, so a row's columns must match the QFETCH names and
// types there. Each test body builds its own MotionPage, so rows don't inherit actuator state.
// Tests that need a generated wave also start the waveform thread and must wait for it, because
// generating and playing are queued there. The translator and the fast-channel flag are
// process-wide and are undone by scope guards.
class TestMotionPlay : public QObject
{
    Q_OBJECT

private slots:
    // The counts follow from 10000 samples per second. An empty time_sum gives one period, so 2 Hz
    // makes 10000 / 2 = 5000 samples, while time_sum=1 makes 10000. The stepped wave takes its
    // length from its steps: 1, 2 and 3 Hz for 1 s each make 30000, with time_sum left empty.
    void generate_request_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("fields"); // name=value
        QTest::addColumn<bool>("relative");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("is_period");
        QTest::addRow("sine one period") << "正弦" << QStringList{"amplitude=1", "frequency=2", "time_sum="} << true
                                         << 5000 << true;
        QTest::addRow("sine absolute start")
            << "正弦" << QStringList{"amplitude=1", "frequency=2", "time_sum=1"} << false << 10000 << true;
        QTest::addRow("chirp never loops")
            << "线性变频正弦"
            << QStringList{"amplitude=1", "start_frequency=1", "end_frequency=5", "time_sum=2", "frequency="} << true
            << 20000 << false;
        QTest::addRow("stepped by time") << "时间变频正弦"
                                         << QStringList{"amplitude=1",        "start_frequency=1", "end_frequency=3",
                                                        "change_frequency=1", "change_time=1",     "time_sum=",
                                                        "frequency="}
                                         << true << 30000 << false;
    }

    // The row leaves the start time field alone, and both branches at the end rely on the 5 s it
    // holds by default.
    void generate_request()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, fields);
        QFETCH(bool, relative);
        QFETCH(int, count);
        QFETCH(bool, is_period);
        MotionPage p;
        auto wt = start_wave_thread(p);
        p.select(old_ip);
        p.ui().wave_type->setCurrentText(type);
        // Splits name=value at the equals sign. "time_sum=" yields an empty value and so clears
        // the field. The name must be the object name of a line edit on the page, since the
        // pointer is used unchecked.
        for (QString const& f : fields)
            p.run->findChild<QLineEdit*>(f.section('=', 0, 0))->setText(f.section('=', 1));
        p.ui().relative_time->setChecked(relative);
        // Read before the click, so a relative start can only come out slightly later than this
        // plus 5 s.
        qint64 const clicked = p.clock.nsecsElapsed();
        p.ui().gen_wave->click();
        Cd& cd = p.cd(old_ip);
        // The samples arrive from the waveform thread, so the count is polled; once it matches,
        // the other members of the slot can be read under the lock.
        QTRY_COMPARE_WITH_TIMEOUT(samples_of(cd.gen_wave_set).size(), count, 5000);
        QReadLocker lock(&cd.gen_wave_set.lock);
        QCOMPARE(cd.gen_wave_set.is_period, is_period);
        // A relative start is 5 s after the click, give or take 50 ms for the click itself. An
        // absolute one is exactly 5 s on the page's clock, whenever the button was pressed.
        if (relative)
            QVERIFY(std::llabs(cd.gen_wave_set.start_time - (clicked + 5000000000LL)) < 50000000LL);
        else
            QCOMPARE(cd.gen_wave_set.start_time, qint64(5000000000LL));
        stop_wave_thread(wt);
    }

    // Each row breaks one limit and keeps the other fields valid, so the toast can only stem from
    // that field. An hour is 3600 s against the 600 s allowed. 1e39 and -3.5e38 parse as doubles
    // but lie outside the float range of about 3.4e38 either way, hence a different message from
    // the one for text that is no number.
    void generate_refusals_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("toast");
        QTest::addRow("frequency 0") << QStringList{"amplitude=1", "frequency=0", "time_sum=1"}
                                     << "频率必须大于0且不超过采样率10000Hz";
        QTest::addRow("amplitude empty") << QStringList{"amplitude=", "frequency=1", "time_sum=1"}
                                         << "请输入有效的数字";
        QTest::addRow("frequency letters")
            << QStringList{"amplitude=1", "frequency=abc", "time_sum=1"} << "请输入有效的数字";
        QTest::addRow("an hour") << QStringList{"amplitude=1", "frequency=1", "time_sum=3600"} << "波形过长，最长600秒";
        QTest::addRow("amplitude beyond float")
            << QStringList{"amplitude=1e39", "frequency=1", "time_sum=1"} << "波形参数不是有效的数字";
        QTest::addRow("offset beyond float")
            << QStringList{"amplitude=1", "vertical=-3.5e38", "frequency=1", "time_sum=1"} << "波形参数不是有效的数字";
    }

    // No waveform thread is started: a refusal has to happen in the page itself, before the
    // generate signal is emitted, which the spy confirms.
    void generate_refusals()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, toast);
        MotionPage p;
        p.select(old_ip);
        QSignalSpy spy(p.run.get(), &Run::wave_generate_signal);
        for (QString const& f : fields)
            p.run->findChild<QLineEdit*>(f.section('=', 0, 0))->setText(f.section('=', 1));
        p.ui().gen_wave->click();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(p.last_toast(), toast);
    }

    // Each digit is the expected enabled state of one field, 1 for enabled. The fourth digit
    // covers both the start and the end frequency. A wave stepped by time, "0001110", has no use
    // for time_sum because its steps set the length. The last row is a type without rules of its
    // own, for which everything stays enabled.
    void fields_by_wave_type_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("on"); // is_period frequency time_sum start/end step change_time change_cycle
        QTest::addRow("square") << "方波"
                                << "1110000";
        QTest::addRow("sine") << "正弦"
                              << "1110000";
        QTest::addRow("sawtooth") << "锯齿波"
                                  << "1110000";
        QTest::addRow("chirp") << "线性变频正弦"
                               << "0011000";
        QTest::addRow("by time") << "时间变频正弦"
                                 << "0001110";
        QTest::addRow("by cycle") << "周期变频正弦"
                                  << "0001101";
        QTest::addRow("other") << "噪声"
                               << "1111111";
    }

    void fields_by_wave_type()
    {
        QFETCH(QString, type);
        QFETCH(QString, on);
        MotionPage p;
        Ui_Run& ui = p.ui();
        // setCurrentText on a combo box that isn't editable ignores a text it doesn't hold, so the
        // unknown type must be added first or the previous type would be tested instead.
        if (ui.wave_type->findText(type) < 0)
            ui.wave_type->addItem(type);
        ui.wave_type->setCurrentText(type);
        // Same order as the digits in the row. The end frequency is left out here and compared
        // with digit 3 separately, after the loop.
        QWidget* const w[] = {ui.is_period,        ui.frequency,   ui.time_sum,    ui.start_frequency,
                              ui.change_frequency, ui.change_time, ui.change_cycle};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(w[i]->isEnabled(), on.at(i) == '1');
        QCOMPARE(ui.end_frequency->isEnabled(), on.at(3) == '1');
        // Start time, amplitude, phase and offset apply to any wave, so no type may disable them.
        for (QWidget* x : {static_cast<QWidget*>(ui.start_time), static_cast<QWidget*>(ui.amplitude),
                           static_cast<QWidget*>(ui.phase), static_cast<QWidget*>(ui.vertical)})
            QVERIFY(x->isEnabled());
    }

    void torque_and_feed_forward_captions()
    {
        MotionPage p;
        // isVisible is true only when the parents are shown too, so without this the visibility
        // checks further down would fail whatever the boxes did.
        p.run->show();
        Ui_Run& ui = p.ui();
        // A value typed before the toggle must be gone after it: 1 would otherwise turn from 1 A
        // into 1 N·m. The same is tried again in the other direction below.
        ui.set_current->setText("1");
        ui.checkBox_torque->setChecked(true);
        QVERIFY(ui.gridWidget_pd->isHidden());
        QCOMPARE(ui.label_current_torque_mode->text(), QStringLiteral("力矩模式"));
        QCOMPARE(ui.label_pcurrent_ff->text(), QStringLiteral("力矩前馈(N·m):"));
        QCOMPARE(ui.set_current_simple->text(), QStringLiteral("设置力矩"));
        QCOMPARE(ui.set_current->text(), QString());
        ui.set_current->setText("1");
        ui.checkBox_torque->setChecked(false);
        QVERIFY(!ui.gridWidget_pd->isHidden());
        QCOMPARE(ui.label_position_mode->text(), QStringLiteral("位置模式"));
        QCOMPARE(ui.set_current->text(), QString());
        ui.checkBox_set_ff->setChecked(true);
        QVERIFY(ui.set_pcurrent_ff->isVisible());
        QVERIFY(ui.label_PD_velocity->isVisible());
        ui.checkBox_set_ff->setChecked(false);
        QVERIFY(!ui.set_vcurrent_ff->isVisible());
        // Selecting an older actuator unchecks and hides the torque box.
        ui.checkBox_torque->setChecked(true);
        p.select(old_ip);
        QVERIFY(!ui.checkBox_torque->isChecked());
        QVERIFY(!ui.checkBox_torque->isVisible());
        QCOMPARE(ui.label_position_mode->text(), QStringLiteral("位置模式"));
    }

    // The captions the torque box changes show the box's state in the
    // language switched to: the form's own while the box was never ticked,
    // the torque modes' while it is ticked, and those of the plain modes
    // once it was unticked again. The switch changes no state: the box,
    // the PD row's visibility and the values typed in the rows stay.
    void torque_captions_after_a_language_switch_data()
    {
        // One row checks one widget in one box state and one language, so a failure names the
        // exact caption.
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("box"); // never, ticked, unticked
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("text");
        struct Caption
        {
            char const* widget;
            // The first and third entries are separate because they can differ: the form's own
            // mode captions end in a colon, while those set on unticking don't.
            char const* zh[3]; // never ticked, ticked, unticked again
            char const* en[3];
        };
        Caption const captions[] = {
            {"label_position_mode",
             {"位置模式:", "力矩-位置模式", "位置模式"},
             {"Position mode:", "Torque position mode", "Position mode"}},
            {"label_velocity_mode",
             {"速度模式:", "力矩-速度模式", "速度模式"},
             {"Velocity mode:", "Torque velocity mode", "Velocity mode"}},
            {"label_current_torque_mode",
             {"电流模式:", "力矩模式", "电流模式"},
             {"Current mode:", "Torque mode", "Current mode"}},
            {"label_pcurrent_ff",
             {"电流前馈(A):", "力矩前馈(N·m):", "电流前馈(A):"},
             {"Current FF (A):", "Torque FF (N·m):", "Current FF (A):"}},
            {"label_vcurrent_ff",
             {"电流前馈(A):", "力矩前馈(N·m):", "电流前馈(A):"},
             {"Current FF (A):", "Torque FF (N·m):", "Current FF (A):"}},
            {"label_current",
             {"目标电流(A):", "目标力矩(N·m):", "目标电流(A):"},
             {"Target current (A):", "Target torque (N·m):", "Target current (A):"}},
            {"set_current_simple", {"设置电流", "设置力矩", "设置电流"}, {"Set current", "Set torque", "Set current"}},
        };
        char const* const boxes[] = {"never", "ticked", "unticked"};
        // Seven widgets in three box states and two languages make 42 rows. The index b must mean
        // the same state in boxes, zh and en.
        for (Caption const& c : captions) {
            for (int b = 0; b < 3; ++b) {
                QTest::addRow("%s, %s, English", c.widget, boxes[b])
                    << c.widget << boxes[b] << true << QString::fromUtf8(c.en[b]);
                QTest::addRow("%s, %s, back to Chinese", c.widget, boxes[b])
                    << c.widget << boxes[b] << false << QString::fromUtf8(c.zh[b]);
            }
        }
    }

    void torque_captions_after_a_language_switch()
    {
        QFETCH(QString, widget);
        QFETCH(QString, box);
        QFETCH(bool, english);
        QFETCH(QString, text);
        MotionPage p;
        p.run->show();
        p.select(third_ip);
        Ui_Run& ui = p.ui();
        // Unticked means ticked and then unticked again, which leaves other captions than a box
        // never touched.
        if (box != QLatin1String("never"))
            ui.checkBox_torque->setChecked(true);
        if (box == QLatin1String("unticked"))
            ui.checkBox_torque->setChecked(false);
        bool const torque = box == QLatin1String("ticked");
        // The values are typed after the box has reached its state, because toggling it clears the
        // target current. Typed earlier, 0.3 would be lost before the language switch and the
        // check at the end would blame the switch.
        ui.checkBox_set_ff->setChecked(true);
        ui.set_current->setText("0.3");
        ui.set_pcurrent_ff->setText("0.1");
        ui.set_vcurrent_ff->setText("0.2");
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&translator);
        // A failing QVERIFY or QCOMPARE returns from the function at once. The guard still takes
        // the translator out then, so later tests find the Chinese captions. Removing it a second
        // time after the switch back does no harm.
        auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        p.run->redraw_ui_slots();
        // The Chinese rows go through English first, so they check that captions are set anew on
        // the way back and not merely left untouched.
        if (!english) {
            QCoreApplication::removeTranslator(&translator);
            p.run->redraw_ui_slots();
        }
        QWidget* const w = p.run->findChild<QWidget*>(widget);
        QVERIFY(w != nullptr);
        // Read through the property because the widgets are labels and a button, which share no
        // base class with a text method.
        QCOMPARE(w->property("text").toString(), text);
        QCOMPARE(ui.checkBox_torque->isChecked(), torque);
        QCOMPARE(ui.gridWidget_pd->isHidden(), torque);
        QCOMPARE(ui.set_current->text(), QStringLiteral("0.3"));
        QCOMPARE(ui.set_pcurrent_ff->text(), QStringLiteral("0.1"));
        QCOMPARE(ui.set_vcurrent_ff->text(), QStringLiteral("0.2"));
    }

    // A play waits in the waveform thread behind a long generation; whatever
    // the user asks for after it wins, however late the play comes.
    void later_requests_win_over_a_queued_play_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mode");
        QTest::addRow("stop simple") << old_ip << "set_stop_simple" << 8;
        QTest::addRow("stop advanced") << old_ip << "set_stop_advanced" << 8;
        QTest::addRow("disable") << old_ip << "disable" << 8;
        QTest::addRow("simple velocity") << old_ip << "set_velocity_simple" << 2;
        QTest::addRow("register stop") << third_ip << "set_stop_simple" << 8;
        QTest::addRow("register simple PD") << third_ip << "set_PD_simple" << 4;
    }

    void later_requests_win_over_a_queued_play()
    {
        QFETCH(QString, ip);
        QFETCH(QString, button);
        QFETCH(int, mode);
        MotionPage p;
        auto wt = start_wave_thread(p);
        p.select(ip);
        Ui_Run& ui = p.ui();
        // 500 s at 10000 samples per second are 5000000 samples, long enough for the play and the
        // later request to be issued while the thread is still computing. Velocity and PD position
        // are filled in for the rows whose button sends them.
        ui.amplitude->setText("90");
        ui.frequency->setText("0.1");
        ui.time_sum->setText("500");
        ui.set_velocity->setText("5");
        ui.set_PD_position->setText("5");
        // The thread's own CPU time tells that it has really begun the work. Elapsed time
        // wouldn't, since a loaded machine may not have scheduled the thread yet.
        clockid_t const generator = thread_cpu_clock(wt.get());
        qint64 const idle_cpu = cpu_ns(generator);
        ui.gen_wave->click(); // five million samples
        ui.set_position_advanced->click();
        // The play is queued behind a generation the waveform thread is at
        // work on; polled closely, so the generation is still under way.
        QElapsedTimer waited;
        waited.start();
        // Waits until the generator has used 10 ms of CPU beyond its idle reading, looking every
        // 200 µs, and gives up after 20 s.
        while (cpu_ns(generator) - idle_cpu < 10000000 && waited.elapsed() < 20000)
            QThread::usleep(200);
        // An empty slot means the generation hasn't delivered its samples, so the play is still
        // queued behind it. This must be read before the button is clicked, or it would describe a
        // later moment.
        bool const under_way = samples_of(p.cd(ip).gen_wave_set).isEmpty();
        p.run->findChild<QPushButton*>(button)->click();
        if (!under_way)
            QSKIP("the generation was over before the later request; nothing was queued to judge");
        // Checked with no event loop turn in between: the request sets the mode within the click,
        // without waiting for the waveform thread.
        QCOMPARE(p.cd(ip).output_mode.load(), mode);
        // Everything queued before has run.
        QMetaObject::invokeMethod(
            wt.get(), [] {}, Qt::BlockingQueuedConnection);
        Cd& cd = p.cd(ip);
        // Only the play is dropped. The generation runs to its end and its wave stays available,
        // which the second play then relies on.
        QCOMPARE(samples_of(cd.gen_wave_set).size(), 5000000);
        QCOMPARE(cd.output_mode.load(), mode);
        QVERIFY2(samples_of(cd.position_set).isEmpty(), "the overridden play was copied");
        // A play asked for after all that plays.
        ui.set_position_advanced->click();
        QTRY_COMPARE_WITH_TIMEOUT(cd.output_mode.load(), 1, 5000);
        QCOMPARE(samples_of(cd.position_set).size(), 5000000);
    }

    // A wave played after its start time begins with its first sample; one
    // whose start is still ahead keeps it.
    void a_wave_starts_when_played_data()
    {
        QTest::addColumn<QString>("start"); // relative to the click, s
        // True when the start has already passed at the play and must be moved. At 0.2 Hz, 101.25
        // s are 20.25 periods, so a wave continued from its old start would stand at its peak of
        // 90 deg, far from the first sample.
        QTest::addColumn<bool>("moved");
        QTest::addRow("started a second ago") << "-1" << true;
        QTest::addRow("started long ago") << "-101.25" << true;
        QTest::addRow("starts in a second") << "1" << false;
    }

    void a_wave_starts_when_played()
    {
        QFETCH(QString, start);
        QFETCH(bool, moved);
        MotionPage p;
        auto wt = start_wave_thread(p);
        p.select(old_ip);
        Ui_Run& ui = p.ui();
        ui.relative_time->setChecked(true);
        ui.start_time->setText(start);
        ui.amplitude->setText("90");
        // The steepest slope of the sine is 2π × 0.2 × 90, about 113.1 deg/s, which the bound on
        // the first set-point uses. With 5 s the wave is one full period of 50000 samples.
        ui.frequency->setText("0.2"); // at most 113 deg/s
        ui.time_sum->setText("5");
        ui.gen_wave->click();
        Cd& cd = p.cd(old_ip);
        QTRY_COMPARE_WITH_TIMEOUT(samples_of(cd.gen_wave_set).size(), 50000, 5000);
        // Kept to compare with the start of the played copy. The inner block releases the lock
        // before the play is requested.
        qint64 generated_start = 0;
        {
            QReadLocker lock(&cd.gen_wave_set.lock);
            generated_start = cd.gen_wave_set.start_time;
        }
        qint64 const clicked = p.clock.nsecsElapsed();
        ui.set_position_advanced->click();
        QTRY_COMPARE_WITH_TIMEOUT(cd.output_mode.load(), 1, 5000);
        qint64 played_start = 0;
        {
            QReadLocker lock(&cd.position_set.lock);
            played_start = cd.position_set.start_time;
        }
        if (moved) {
            // What the actuator thread streams from then on: the wave from its
            // first sample (0), rising no faster than the wave itself since
            // the click.
            QTRY_VERIFY_WITH_TIMEOUT(level0_of(cd.position_set.chart).size() >= 3, 5000);
            auto const sent = level0_of(cd.position_set.chart);
            // Seconds from the click to the first streamed set-point. After 0.05 s the bound
            // allows 113.2 × 0.05 + 0.5, about 6.2 deg. A wave still running from one second ago
            // would already be at 90 × sin(72°), about 86 deg.
            double const dt = double(sent.at(0).time - clicked) / 1e9;
            QVERIFY2(std::fabs(sent.at(0).value) <= 113.2 * dt + 0.5,
                     qPrintable(QString("first set-point %1 deg, %2 s after the click").arg(sent.at(0).value).arg(dt)));
            // The new start lies between the click and now, so the wave was moved to the moment of
            // the play and not to some time ahead.
            QVERIFY(played_start >= clicked);
            QVERIFY(played_start < p.clock.nsecsElapsed());
        } else {
            // A start still ahead is carried over to the nanosecond; the play mustn't restart the
            // wave early.
            QCOMPARE(played_start, generated_start);
        }
    }

    // With the fast channel on, torque-mode set-points would never leave
    // the tool: they are refused with a word, and nothing changes.
    void torque_set_points_with_the_fast_channel_data()
    {
        // The PD row is the counterpart: it shows that the refusal depends on the kind of
        // set-point and not merely on the ticked box and the flag.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("refused");
        QTest::addRow("torque-position") << "set_position_simple"
                                         << "set_position" << true;
        QTest::addRow("torque-velocity") << "set_velocity_simple"
                                         << "set_velocity" << true;
        QTest::addRow("torque") << "set_current_simple"
                                << "set_current" << true;
        QTest::addRow("PD still streams") << "set_PD_simple"
                                          << "set_PD_position" << false;
    }

    void torque_set_points_with_the_fast_channel()
    {
        QFETCH(QString, button);
        QFETCH(QString, edit);
        QFETCH(bool, refused);
        // Sets the global flag for this scope and clears it on any return, including a failed
        // check. It is declared before the page, so the page is both built and destroyed with the
        // flag on.
        struct FastOn
        {
            FastOn() { SettingsFlags::open_fast = true; }
            ~FastOn() { SettingsFlags::open_fast = false; }
        } fast_on;
        MotionPage p;
        p.select(third_ip);
        p.ui().checkBox_torque->setChecked(true);
        // Drops what selecting the actuator and ticking the box may have sent, so that the checks
        // below see the click's requests alone.
        p.sent.clear();
        p.run->findChild<QLineEdit*>(edit)->setText(QStringLiteral("0.2"));
        p.run->findChild<QPushButton*>(button)->click();
        Cd& cd = p.cd(third_ip);
        if (refused) {
            QVERIFY(p.sent.isEmpty());
            // Mode 0 is the state before any set-point. Together with the four empty slots it
            // shows that the refusal comes before anything is stored, not just before the send.
            QCOMPARE(cd.output_mode.load(), 0);
            for (Cd::set_data_t* slot : {&cd.position_set, &cd.velocity_set, &cd.torque_set, &cd.gen_wave_set})
                QVERIFY(samples_of(*slot).isEmpty());
            QCOMPARE(p.last_toast(), QStringLiteral("fast接口不支持力矩"));
        } else {
            // PD sends the change of control mode and nothing else here, and raises no toast.
            QCOMPARE(p.names(), QStringList{"rmaio_set_ctrl_mode"});
            QCOMPARE(cd.output_mode.load(), 4);
            QCOMPARE(p.toasts(), 0);
        }
    }

    // A set-point clicked while the waveform thread draws a long preview
    // takes as long as one clicked with the thread idle (measured in the
    // same run); it plays its constant and leaves the generated wave and
    // its preview as they were, the preview drawn on.
    void set_points_never_wait_for_a_generation()
    {
        MotionPage p;
        auto wt = start_wave_thread(p);
        p.select(old_ip);
        Cd& cd = p.cd(old_ip);
        Ui_Run& ui = p.ui();
        QElapsedTimer t;
        ui.set_position->setText("3");
        // Times the click itself with the waveform thread idle, as the yardstick for the busy
        // click on the same machine.
        t.start();
        ui.set_position_simple->click();
        qint64 const idle_ns = t.nsecsElapsed();

        ui.amplitude->setText("1");
        ui.frequency->setText("1");
        // 600 s is the longest wave the page accepts, 6000000 samples, which keeps the preview
        // busy well beyond the click.
        ui.time_sum->setText("600");
        ui.gen_wave->click();
        // The wave is in place and its preview is being drawn.
        QTRY_VERIFY_WITH_TIMEOUT(level0_size(cd.gen_wave_set.chart) > 100, 10000);
        // Both sizes are taken before the second click, so the later comparisons show what
        // happened to the wave and preview after it.
        int const generated = samples_of(cd.gen_wave_set).size();
        int const drawn = level0_size(cd.gen_wave_set.chart);
        ui.set_position->setText("4");
        t.restart();
        ui.set_position_simple->click();
        qint64 const busy_ns = t.nsecsElapsed();
        qInfo() << "set-point click: idle" << idle_ns / 1e6 << "ms, during a preview" << busy_ns / 1e6 << "ms;" << drawn
                << "preview samples";
        // The 100 ms on top of the idle time absorb scheduling noise, while waiting for the
        // remaining preview would exceed them.
        QVERIFY2(busy_ns < idle_ns + 100000000LL,
                 qPrintable(QString("%1 ms against %2 ms").arg(busy_ns / 1e6).arg(idle_ns / 1e6)));
        // 4 and not 3: the second constant has replaced that of the idle click.
        QCOMPARE(samples_of(cd.position_set).first().value, 4.0f);
        QCOMPARE(cd.output_mode.load(), 1);
        // Past the next turns of the preview drawing (a breather is 50 ms).
        QVERIFY(wait_past(wt.get(), 100));
        QMetaObject::invokeMethod(
            wt.get(), [] {}, Qt::BlockingQueuedConnection);
        // An unchanged count shows the constant went to the position slot and didn't replace the
        // generated wave. The next check makes sure the wave was a long one, so that the timing
        // above means something.
        QCOMPARE(samples_of(cd.gen_wave_set).size(), generated);
        QVERIFY(generated > 1000000);
        QVERIFY2(level0_size(cd.gen_wave_set.chart) > drawn, "the preview was not drawn on");
        {
            // The sine of amplitude 1 from its start, not the constant.
            QReadLocker lock(&cd.gen_wave_set.chart.lock);
            auto const& preview = cd.gen_wave_set.chart.levels[0];
            // A sine of amplitude 1 stays within 1, while the constant 4 would break the bound.
            // The first 100 entries exist because the test waited for more than 100 before
            // clicking.
            for (int i = 0; i < 100; ++i)
                QVERIFY2(std::fabs(preview.at(i).value) <= 1.0f, qPrintable(QString::number(preview.at(i).value)));
        }
    }
};

// Creates the QApplication that widgets need and runs the slots. The moc output is included after
// it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestMotionPlay)
#include "tst_motion_play.moc"
