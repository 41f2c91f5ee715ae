// The motion-control page's form and its simple and advanced buttons: what
// a selection asks for, the gains it writes and shows, the set-points and
// stops each button sends, against registry entries whose actuator threads
// have no channels (every request is caught at the entry's send signals).
#include "control_timer.h"
#include "selection_rig.h"
#include "motion/run.h"
#include "motion/wave_thread.h"
#include "protocol/settings_flags.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "thread_cpu.h"
#include "ui_run.h"
#include "motion_fixture.h"

#include <QListWidget>
#include <QTranslator>
#include <QtTest>

#include <memory>

// Exercises the motion page through its own widgets and checks the result in three places: the
// recorded request list, the toasts, and the play slots and output mode of the chosen actuator.
// Each test method builds its own MotionPage, so no selection, toast or recorded request carries
// over to the next. Methods ending in _data fill the rows that Qt Test feeds, one at a time, to
// the method of the same name without that ending. A typical test selects an address, clears the
// requests the selection caused, fills the edits, clicks, and then compares. The advanced tab also
// needs a running waveform thread, so its results are awaited rather than read at once.
class TestMotionRun : public QObject
{
    Q_OBJECT

private slots:
    void form_initial_state()
    {
        MotionPage p;
        Ui_Run& ui = p.ui();
        // The casts give the braced list one element type, since the plots and the form widgets
        // are different pointer types. isHidden() asks about the widget itself and holds on a page
        // not yet shown, where isVisible() would be false for every child.
        for (QWidget* w : {static_cast<QWidget*>(ui.position_qcp), static_cast<QWidget*>(ui.velocity_qcp),
                           static_cast<QWidget*>(ui.current_qcp), static_cast<QWidget*>(ui.torque_qcp),
                           static_cast<QWidget*>(ui.temp_qcp), ui.formW_position, ui.formW_temp})
            QVERIFY(!w->isHidden());
        QVERIFY(!ui.wave_pause->isChecked());
        QVERIFY(ui.x_auto_rescale->isChecked());
        QVERIFY(ui.is_period->isChecked());
        QVERIFY(ui.relative_time->isChecked());
        QCOMPARE(ui.wave_type->currentText(), QStringLiteral("正弦"));
        QCOMPARE(ui.wave_type->count(), 8);
        QCOMPARE(ui.control_tab->currentIndex(), 0);
        QVERIFY(!ui.checkBox_set_ff->isChecked());
        // With the feed-forward box unticked its edits stay hidden, while the plain set-point edit
        // next to them does not.
        QVERIFY(ui.set_pcurrent_ff->isHidden());
        QVERIFY(ui.lineEdit_PD_velocity->isHidden());
        QVERIFY(!ui.set_position->isHidden());
        QCOMPARE(ui.start_time->text(), QStringLiteral("5"));
        QCOMPARE(ui.phase->text(), QStringLiteral("0"));
        // Qt may quit the application when the last window carrying this attribute closes; without
        // it, closing this page does not count towards that.
        QVERIFY(p.run->testAttribute(Qt::WA_QuitOnClose) == false);
    }

    void language_switch_keeps_the_wave_fields()
    {
        MotionPage p;
        Ui_Run& ui = p.ui();
        // Every field of the wave, with a value the user typed.
        QList<QPair<QLineEdit*, QString>> const typed = {
            {ui.start_time, "+9"},   {ui.amplitude, "3"}, {ui.start_frequency, "1.5"},  {ui.phase, "0.25"},
            {ui.end_frequency, "8"}, {ui.vertical, "-2"}, {ui.change_frequency, "0.5"}, {ui.frequency, "2"},
            {ui.change_time, "4"},   {ui.time_sum, "30"}, {ui.change_cycle, "6"},       {ui.set_position, "12"}};
        for (auto const& field : typed)
            field.first->setText(field.second);
        QTranslator en;
        // The translation comes from the embedded resources. Without this check a failed load
        // would only surface later, as a wrong button text.
        QVERIFY(en.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&en);
        // The new texts are expected only after this call, so it follows both the installing and
        // the removing of the translator.
        p.run->redraw_ui_slots();
        QCOMPARE(ui.enable->text(), QStringLiteral("Enable"));
        QCOMPARE(ui.wave_type->currentText(), QStringLiteral("sine"));
        QCOMPARE(ui.position_qcp->xAxis->label(), QStringLiteral("Position  Time (s)"));
        // Compared as text, not as numbers: "+9" has to come back with its sign, which a field
        // parsed and printed again as a number would lose.
        for (auto const& field : typed)
            QCOMPARE(field.first->text(), field.second);
        // With the translator gone, tr() falls back to the source strings, which are the Chinese
        // texts expected below and in the other tests. Dropping this step would leave the second
        // redraw in English.
        QCoreApplication::removeTranslator(&en);
        p.run->redraw_ui_slots();
        for (auto const& field : typed)
            QCOMPARE(field.first->text(), field.second);
        QCOMPARE(ui.enable->text(), QStringLiteral("使能电机"));
    }

    void no_device_warns_data()
    {
        QTest::addColumn<QString>("button");
        // Each string serves both as the row name and as the object name by which the test finds
        // the button, so a button renamed in the form must be renamed here too.
        for (char const* b : {"enable", "disable", "calibrate", "get_pid_imm_btn", "set_pid_imm_btn", "gen_wave",
                              "set_position_advanced", "set_velocity_advanced", "set_current_advanced",
                              "set_PD_advanced", "set_stop_advanced", "set_position_simple", "set_velocity_simple",
                              "set_current_simple", "set_PD_simple", "set_stop_simple"})
            QTest::addRow("%s", b) << QString::fromLatin1(b);
    }

    void no_device_warns()
    {
        QFETCH(QString, button);
        MotionPage p;
        auto* b = p.run->findChild<QPushButton*>(button);
        QVERIFY(b != nullptr);
        // Replaces the calibration question with a fixed Yes, so no dialog waits for an answer and
        // the "calibrate" row cannot stop merely because the question was declined.
        p.run->ask_calibration = [] { return QMessageBox::Yes; };
        b->click();
        QCOMPARE(p.last_toast(), QStringLiteral("当前未选择设备"));
        // Exactly one toast: a button that warned twice, or that went on after the warning and
        // raised another, would fail here.
        QCOMPARE(p.toasts(), 1);
        // The wait comes before the check because a request sent with some delay would be missed
        // by a look straight after the click.
        QVERIFY(wait_past(120));
        QVERIFY(p.sent.isEmpty());
    }

    void device_selection_asks_gains_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("torque_box");
        // This pairing runs through the later rows as well: old_ip is expected to get the requests
        // without the rmaio_ prefix, third_ip the ones with it.
        QTest::addRow("json") << old_ip << "get_pid_param_imm" << false;
        QTest::addRow("register") << third_ip << "rmaio_get_pidPD_imm" << true;
    }

    void device_selection_asks_gains()
    {
        QFETCH(QString, ip);
        QFETCH(QString, request);
        QFETCH(bool, torque_box);
        MotionPage p;
        // Two gains are filled in beforehand so that their clearing can be seen; edits that were
        // empty from the start would pass without any clearing.
        p.ui().p_kp_imm->setText(QStringLiteral("1"));
        p.ui().pd_kd_imm->setText(QStringLiteral("2"));
        // The page must be shown, because isVisible() on the torque box is true only when all its
        // parents are visible too.
        p.run->show();
        p.select(ip);
        // The whole list is compared, so a second request, or one for the other protocol, fails as
        // well as a missing one.
        QCOMPARE(p.names(), QStringList{request});
        QCOMPARE(p.ui().p_kp_imm->text(), QString());
        QCOMPARE(p.ui().pd_kd_imm->text(), QString());
        QCOMPARE(p.ui().checkBox_torque->isVisible(), torque_box);
    }

    void gains_write_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("name");
        QTest::addRow("json") << old_ip << "set_pid_param_imm";
        QTest::addRow("register") << third_ip << "rmaio_set_pidPD_imm";
    }

    void gains_write()
    {
        QFETCH(QString, ip);
        QFETCH(QString, name);
        MotionPage p;
        p.select(ip);
        // Selecting a device already asks for its gains, so that request is dropped to leave only
        // what the set button sends.
        p.sent.clear();
        Ui_Run& ui = p.ui();
        // Five different values, so that two gains swapped on the way from the edits to the
        // request would show up.
        ui.p_kp_imm->setText("1.5");
        ui.v_kp_imm->setText("2.5");
        ui.v_ki_imm->setText("3.5");
        ui.pd_kp_imm->setText("4.5");
        ui.pd_kd_imm->setText("5.5");
        ui.set_pid_imm_btn->click();
        QCOMPARE(p.names(), QStringList{name});
        Tx const& d = p.sent.first().data;
        QCOMPARE(d.control_position_kp_imm, 1.5f);
        QCOMPARE(d.control_velocity_kp_imm, 2.5f);
        QCOMPARE(d.control_velocity_ki_imm, 3.5f);
        QCOMPARE(d.control_PD_kp_imm, 4.5f);
        QCOMPARE(d.control_PD_kd_imm, 5.5f);
        // An empty gain is refused, never sent as 0.
        ui.v_ki_imm->setText("");
        // The other four gains are still valid here: a single bad one must hold back the whole
        // write, not just its own field.
        ui.set_pid_imm_btn->click();
        ui.v_ki_imm->setText("x");
        ui.set_pid_imm_btn->click();
        // Nor is a gain beyond float range, which would go out infinite.
        ui.v_ki_imm->setText("1e39");
        // 1e39 is a valid double, but the largest float is about 3.4e38, so a check for parsing
        // alone would let it through.
        ui.set_pid_imm_btn->click();
        // Still only the first, valid write: none of the three refused clicks added a request.
        QCOMPARE(p.sent.size(), 1);
        QCOMPARE(p.last_toast(), QStringLiteral("请输入有效的数字"));
        p.sent.clear();
        ui.get_pid_imm_btn->click();
        QCOMPARE(p.names(), QStringList{ip == third_ip ? "rmaio_get_pidPD_imm" : "get_pid_param_imm"});
    }

    void gains_reply_events()
    {
        MotionPage p;
        p.select(old_ip);
        ActuatorThread::ActuatorInfoData& info = p.registry.get_dev_manager(QHostAddress(old_ip))->thread->info_data;
        // Fills the thread's stored gains directly, in place of a decoded reply. The order is
        // position kp, velocity kp, velocity ki, PD kp, PD kd, as the edits checked below show.
        info.pid_param_imm.set({1.234567f, 20.0f, 0.001f, 300.5f, -2.0f});
        // An answer from an address other than the selected one must change neither the edits nor
        // the toast count, or one actuator's gains would appear under another's name.
        p.run->update_run_slot("get_pid_param_imm", "", third_ip); // not selected
        QCOMPARE(p.ui().p_kp_imm->text(), QString());
        QCOMPARE(p.toasts(), 0);
        p.run->update_run_slot("get_pid_param_imm", "", old_ip);
        // Gains are shown with at most six significant digits and no trailing zeros: 1.234567
        // becomes 1.23457, and 20.0 becomes 20.
        QCOMPARE(p.ui().p_kp_imm->text(), QStringLiteral("1.23457"));
        QCOMPARE(p.ui().v_kp_imm->text(), QStringLiteral("20"));
        QCOMPARE(p.ui().v_ki_imm->text(), QStringLiteral("0.001"));
        QCOMPARE(p.ui().pd_kp_imm->text(), QStringLiteral("300.5"));
        QCOMPARE(p.ui().pd_kd_imm->text(), QStringLiteral("-2"));
        QCOMPARE(p.last_toast(), QStringLiteral("pid_imm参数已获取"));
        QCOMPARE(p.notify.shownToasts().last()->data().value("title").toString(), old_ip);
        QCOMPARE(p.notify.shownToasts().last()->data().value("icon").toString(), QStringLiteral(":img/ok.svg"));
        // Answers beyond the requests the page made are shown, not
        // reported; a write's answer is reported once the page wrote.
        int asked = 0;
        // Counts the requests the page really made for this address instead of assuming one, so
        // the test holds however many times a selection asks.
        for (Sent const& s : p.sent)
            asked += s.ip == old_ip && s.name == QLatin1String("get_pid_param_imm") ? 1 : 0;
        QVERIFY(asked >= 1);
        // With the answer already given above, this makes asked + 4 answers for asked requests.
        // For one request that is five answers and still one toast.
        for (int i = 0; i < asked + 3; ++i)
            p.run->update_run_slot("get_pid_param_imm", "", old_ip);
        QCOMPARE(p.toasts(), asked);
        // No write has been made yet, so a write's answer must pass without a toast.
        p.run->update_run_slot("set_pid_param_imm", "", old_ip);
        QCOMPARE(p.toasts(), asked);
        // The edits hold the gains shown from the reply, so this click passes the number check and
        // the page now expects one write answer.
        p.ui().set_pid_imm_btn->click();
        p.run->update_run_slot("set_pid_param_imm", "", old_ip);
        QCOMPARE(p.last_toast(), QStringLiteral("pid_imm参数已设置"));
        // The name without the _imm ending is a different request. The count stays at the asked
        // read toasts plus the one for the write.
        p.run->update_run_slot("get_pid_param", "", old_ip);
        QCOMPARE(p.toasts(), asked + 1);
    }

    // A reply decoded by the actuator thread reaches the page on its own:
    // the page connects to every thread the registry starts.
    void gains_reply_from_the_thread()
    {
        MotionPage p;
        p.select(old_ip);
        DevItemManager* entry = p.registry.get_dev_manager(QHostAddress(old_ip));
        // Feeds a raw JSON reply into the entry's receive signal with a timestamp, so decoding,
        // storing and reporting to the page all take part, unlike the test above, which calls the
        // page's slot itself.
        emit entry->udp_ctrl_signal(QByteArrayLiteral(R"({"reqTarget": "/pid_param_imm", "control_position_kp_imm": 2.5,
            "control_velocity_kp_imm": 20, "control_velocity_ki_imm": 0.5, "control_PD_kp_imm": 7,
            "control_PD_kd_imm": -1})"),
                                    p.clock.nsecsElapsed());
        // The reply is decoded by the actuator thread and reaches the page later, so the first
        // check has to retry while events are processed. Once it holds, the other fields can be
        // read directly.
        QTRY_COMPARE(p.ui().p_kp_imm->text(), QStringLiteral("2.5"));
        QCOMPARE(p.ui().pd_kd_imm->text(), QStringLiteral("-1"));
        QCOMPARE(p.last_toast(), QStringLiteral("pid_imm参数已获取"));
    }

    // The current row moved without a click (arrow keys): the gains shown
    // were another actuator's, so they go, and the torque box follows the
    // newly current one's generation. Nothing is sent for a mere move.
    void keyboard_move_clears_the_gains_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("to_row");
        QTest::addColumn<bool>("torque_box");
        // Row 0 is the JSON entry and row 1 the register one; -1 leaves the list with no current
        // row.
        QTest::addRow("register to json") << third_ip << 0 << false;
        QTest::addRow("json to register") << old_ip << 1 << true;
        QTest::addRow("to no row") << old_ip << -1 << false;
    }

    void keyboard_move_clears_the_gains()
    {
        QFETCH(QString, from);
        QFETCH(int, to_row);
        QFETCH(bool, torque_box);
        MotionPage p;
        p.run->show();
        p.select(from);
        Ui_Run& ui = p.ui();
        QLineEdit* const edits[] = {ui.p_kp_imm, ui.v_kp_imm, ui.v_ki_imm, ui.pd_kp_imm, ui.pd_kd_imm};
        for (QLineEdit* e : edits)
            e->setText(QStringLiteral("77"));
        // Only the register entry offers the torque box, so only there is it ticked; the move must
        // then untick it as well as hide it, or a hidden tick would still steer the next
        // set-point.
        if (from == third_ip)
            ui.checkBox_torque->setChecked(true);
        p.sent.clear();
        // Moves the current row in code, without a click, which is how an arrow key reaches the
        // page.
        p.list.setCurrentRow(to_row);
        for (QLineEdit* e : edits)
            QCOMPARE(e->text(), QString());
        QCOMPARE(ui.checkBox_torque->isVisible(), torque_box);
        QVERIFY(!ui.checkBox_torque->isChecked());
        QVERIFY(p.sent.isEmpty());
        // The set button has nothing to write now.
        ui.set_pid_imm_btn->click();
        QVERIFY(p.sent.isEmpty());
        // The missing device is reported ahead of the empty gains: with no row both conditions
        // hold, yet the toast names the device.
        QCOMPARE(p.last_toast(), to_row < 0 ? QStringLiteral("当前未选择设备") : QStringLiteral("请输入有效的数字"));
    }

    // Each simple button: the constant it plays, the slot, the output mode
    // and the mode request.
    void simple_buttons_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("torque");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("slot"); // 0 position 1 velocity 2 current 3 PD 4 torque
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("request_value");
        // The output mode and the requested mode are separate numberings: the velocity slot plays
        // as output mode 2 but asks a JSON actuator for mode 3.
        QTest::addRow("json position") << old_ip << false << "set_position_simple"
                                       << "set_position" << 0 << 1 << "set_mode_of_operation" << 1;
        QTest::addRow("json velocity") << old_ip << false << "set_velocity_simple"
                                       << "set_velocity" << 1 << 2 << "set_mode_of_operation" << 3;
        QTest::addRow("json current") << old_ip << false << "set_current_simple"
                                      << "set_current" << 2 << 3 << "set_mode_of_operation" << 4;
        QTest::addRow("json PD") << old_ip << false << "set_PD_simple"
                                 << "set_PD_position" << 3 << 4 << "set_mode_of_operation" << 7;
        // Slots and output modes match the JSON rows; only the request differs. Position, velocity
        // and current ask for 3, 2 and 1 here instead of 1, 3 and 4, while PD is 7 in both.
        QTest::addRow("register position") << third_ip << false << "set_position_simple"
                                           << "set_position" << 0 << 1 << "rmaio_set_ctrl_mode" << 3;
        QTest::addRow("register velocity") << third_ip << false << "set_velocity_simple"
                                           << "set_velocity" << 1 << 2 << "rmaio_set_ctrl_mode" << 2;
        QTest::addRow("register current") << third_ip << false << "set_current_simple"
                                          << "set_current" << 2 << 3 << "rmaio_set_ctrl_mode" << 1;
        QTest::addRow("register PD") << third_ip << false << "set_PD_simple"
                                     << "set_PD_position" << 3 << 4 << "rmaio_set_ctrl_mode" << 7;
        // With the torque box ticked, position and velocity keep their slots but use output modes
        // 5 and 6. The current button changes its slot too, from 2 to the torque slot 4.
        QTest::addRow("torque-position") << third_ip << true << "set_position_simple"
                                         << "set_position" << 0 << 5 << "rmaio_set_ctrl_mode" << 6;
        QTest::addRow("torque-velocity") << third_ip << true << "set_velocity_simple"
                                         << "set_velocity" << 1 << 6 << "rmaio_set_ctrl_mode" << 5;
        QTest::addRow("torque") << third_ip << true << "set_current_simple"
                                << "set_current" << 4 << 7 << "rmaio_set_ctrl_mode" << 4;
    }

    void simple_buttons()
    {
        QFETCH(QString, ip);
        QFETCH(bool, torque);
        QFETCH(QString, button);
        QFETCH(QString, edit);
        QFETCH(int, slot);
        QFETCH(int, mode);
        QFETCH(QString, request);
        QFETCH(int, request_value);
        MotionPage p;
        p.select(ip);
        // Set after the selection, because a move of the current row unticks the box.
        p.ui().checkBox_torque->setChecked(torque);
        p.sent.clear();
        p.run->findChild<QLineEdit*>(edit)->setText(QStringLiteral("0.3"));
        p.run->findChild<QPushButton*>(button)->click();
        Cd& cd = p.cd(ip);
        // The order must match the numbers in the slot column, since the row's slot indexes this
        // array.
        Cd::set_data_t* play[] = {&cd.position_set, &cd.velocity_set, &cd.current_set, &cd.pd_set, &cd.torque_set};
        for (int i = 0; i < 5; ++i) {
            auto const s = samples_of(*play[i]);
            if (i != slot) {
                // The slots not meant must stay empty, which catches a set-point written to the
                // right slot and to another one as well.
                QVERIFY(s.isEmpty());
                continue;
            }
            // A constant is stored as a wave of 100 equal samples marked periodic, so simple and
            // advanced set-points use the same slots.
            QCOMPARE(s.size(), 100);
            QCOMPARE(s.first().value, 0.3f);
            QCOMPARE(s.last().value, 0.3f);
            // The slot's fields are guarded by its own lock, so they are read under it, as the
            // samples are written under it elsewhere.
            QReadLocker lock(&play[i]->lock);
            QCOMPARE(play[i]->period, qint64(10000000));
            QVERIFY(play[i]->is_period);
            QCOMPARE(play[i]->torque_ff, 0.0f); // feed-forwards off
        }
        QCOMPARE(cd.output_mode.load(), mode);
        QCOMPARE(p.names(), QStringList{request});
        Tx const& d = p.sent.first().data;
        // The two protocols carry the mode in different members of the request data, so the
        // address decides which one is compared.
        QCOMPARE(ip == third_ip ? d.rmaio_ctrl_mode : d.mode_of_operation, request_value);
    }

    void simple_relative_and_feed_forward()
    {
        MotionPage p;
        p.select(old_ip);
        p.fresh_position(old_ip, 25.5f);
        Ui_Run& ui = p.ui();
        ui.relative_position->setChecked(true);
        ui.checkBox_set_ff->setChecked(true);
        ui.set_position->setText("10");
        ui.set_pcurrent_ff->setText("0.25");
        ui.set_pvelocity_ff->setText("-3");
        ui.set_position_simple->click();
        Cd& cd = p.cd(old_ip);
        // The relative target is added to the latest position: 25.5 + 10 = 35.5.
        QCOMPARE(samples_of(cd.position_set).first().value, 35.5f);
        QCOMPARE(cd.position_set.torque_ff, 0.25f);
        QCOMPARE(cd.position_set.velocity_ff, -3.0f);
        // Velocity: its current feed-forward as torque_ff, velocity_ff kept.
        ui.set_velocity->setText("7");
        ui.set_vcurrent_ff->setText("0.5");
        // A marker value: the velocity button has no velocity feed-forward of its own to write, so
        // 9 must still be there after the click.
        cd.velocity_set.velocity_ff = 9.0f;
        ui.set_velocity_simple->click();
        QCOMPARE(cd.velocity_set.torque_ff, 0.5f);
        QCOMPARE(cd.velocity_set.velocity_ff, 9.0f);
    }

    void simple_relative_without_a_sample_does_nothing()
    {
        MotionPage p;
        p.select(old_ip);
        p.sent.clear();
        p.ui().PD_relative_position->setChecked(true);
        p.ui().set_PD_position->setText("1");
        p.ui().set_PD_simple->click();
        QVERIFY(p.sent.isEmpty());
        QCOMPARE(p.cd(old_ip).output_mode.load(), 0);
        // With no position ever received the click stays silent, unlike a position that exists but
        // is too old, which raises a toast.
        QCOMPARE(p.toasts(), 0);
    }

    // A relative set-point is built on a position no older than Enable
    // takes: an older one may be far from where the joint stands now.
    void relative_set_point_needs_a_fresh_sample_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("button");
        QTest::addColumn<qint64>("age_ms");
        QTest::addColumn<bool>("plays");
        // On old_ip the 0.6 s and 0.1 s position rows bracket the age limit, so a change of the
        // limit within that span leaves them passing.
        QTest::addRow("position 0.6 s old") << old_ip << "set_position_simple" << qint64(600) << false;
        QTest::addRow("PD 0.6 s old") << old_ip << "set_PD_simple" << qint64(600) << false;
        QTest::addRow("register position 2 s old") << third_ip << "set_position_simple" << qint64(2000) << false;
        QTest::addRow("position 0.1 s old") << old_ip << "set_position_simple" << qint64(100) << true;
    }

    void relative_set_point_needs_a_fresh_sample()
    {
        QFETCH(QString, ip);
        QFETCH(QString, button);
        QFETCH(qint64, age_ms);
        QFETCH(bool, plays);
        MotionPage p;
        p.select(ip);
        // Lets the clock run past the wanted age first. For 600 ms it waits until 610, so the
        // back-dated stamp below lies at 10 ms or later instead of before the clock's start.
        wait_clock(p.clock, age_ms + 10);
        Cd& cd = p.cd(ip);
        // Stores a position of 20 stamped age_ms in the past; the factor turns milliseconds into
        // the clock's nanoseconds.
        cd.add_timedata_rt(20.0f, p.clock.nsecsElapsed() - age_ms * 1000000, cd.position);
        // Both relative boxes and both edits are set, so one body serves the position and the PD
        // rows.
        p.ui().relative_position->setChecked(true);
        p.ui().PD_relative_position->setChecked(true);
        p.ui().set_position->setText("5");
        p.ui().set_PD_position->setText("5");
        p.sent.clear();
        p.run->findChild<QPushButton*>(button)->click();
        if (plays) {
            QVERIFY(cd.output_mode.load() >= 1);
            // 20 from the stored sample plus the typed 5 gives 25.
            QCOMPARE(samples_of(cd.position_set).first().value, 25.0f);
            return;
        }
        QCOMPARE(cd.output_mode.load(), 0);
        QVERIFY(p.sent.isEmpty());
        QCOMPARE(p.last_toast(), QCoreApplication::translate("Run", "没有最新的位置数据，未发送"));
    }

    // A relative target beyond float range would go out infinite as well.
    void relative_set_point_beyond_float_range()
    {
        MotionPage p;
        p.select(old_ip);
        // Position and set-point each fit a float, but their sum of 6e38 does not, so the range
        // has to be checked after the addition and not only on the typed text.
        p.fresh_position(old_ip, 3e38f);
        p.sent.clear();
        p.ui().relative_position->setChecked(true);
        p.ui().set_position->setText("3e38");
        p.ui().set_position_simple->click();
        QVERIFY(p.sent.isEmpty());
        QCOMPARE(p.cd(old_ip).output_mode.load(), 0);
        QVERIFY(samples_of(p.cd(old_ip).position_set).isEmpty());
        QCOMPARE(p.last_toast(), QStringLiteral("请输入有效的数字"));
    }

    void set_points_that_are_not_numbers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ff");
        QTest::addRow("empty position") << "set_position_simple"
                                        << "set_position"
                                        << "" << false;
        QTest::addRow("letters velocity") << "set_velocity_simple"
                                          << "set_velocity"
                                          << "fast" << false;
        // "nan" can be parsed as a number, so success in parsing is not enough; the value must be
        // finite too.
        QTest::addRow("nan current") << "set_current_simple"
                                     << "set_current"
                                     << "nan" << false;
        QTest::addRow("empty feed-forward") << "set_PD_simple"
                                            << "lineEdit_PD_torque_ff"
                                            << "" << true;
        // Finite doubles that no float holds would go out as infinite set-points.
        QTest::addRow("position 1e39") << "set_position_simple"
                                       << "set_position"
                                       << "1e39" << false;
        // Just above the largest float, about 3.403e38, so it tests the limit closely where 1e39
        // is far beyond it.
        QTest::addRow("position 3.5e38") << "set_position_simple"
                                         << "set_position"
                                         << "3.5e38" << false;
        QTest::addRow("current -1e39") << "set_current_simple"
                                       << "set_current"
                                       << "-1e39" << false;
        QTest::addRow("feed-forward beyond float") << "set_PD_simple"
                                                   << "lineEdit_PD_velocity"
                                                   << "4e38" << true;
    }

    void set_points_that_are_not_numbers()
    {
        QFETCH(QString, button);
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(bool, ff);
        MotionPage p;
        p.select(old_ip);
        p.sent.clear();
        // Every field gets a valid value first, so that the one overwritten below is the only
        // possible cause of the refusal.
        for (char const* e : {"set_position", "set_velocity", "set_current", "set_PD_position", "lineEdit_PD_velocity",
                              "lineEdit_PD_torque_ff"})
            p.run->findChild<QLineEdit*>(e)->setText("1");
        // The feed-forward rows tick the box, since their bad text sits in an edit that counts
        // only while feed-forwards are on.
        p.ui().checkBox_set_ff->setChecked(ff);
        p.run->findChild<QLineEdit*>(edit)->setText(text);
        p.run->findChild<QPushButton*>(button)->click();
        QVERIFY(p.sent.isEmpty());
        // The refusal has to come before anything takes effect: neither a mode request nor a
        // change of output mode may precede it.
        QCOMPARE(p.cd(old_ip).output_mode.load(), 0);
        QCOMPARE(p.last_toast(), QStringLiteral("请输入有效的数字"));
    }

    void stop_buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addRow("simple") << "set_stop_simple";
        QTest::addRow("advanced") << "set_stop_advanced";
    }

    void stop_buttons()
    {
        QFETCH(QString, button);
        MotionPage p;
        p.select(third_ip);
        p.cd(third_ip).output_mode.store(2);
        // The other entry is given a running mode as well, to prove that a stop acts on the
        // selected actuator only.
        p.cd(old_ip).output_mode.store(1);
        p.sent.clear();
        p.run->findChild<QPushButton*>(button)->click();
        // Stopping leads to output mode 8, not back to the 0 of an entry that has not played
        // anything.
        QCOMPARE(p.cd(third_ip).output_mode.load(), 8);
        QCOMPARE(p.cd(old_ip).output_mode.load(), 1);
        // A velocity stream ends with one set-point of 0, so the joint
        // comes to rest rather than keep turning at the last one.
        QCOMPARE(p.names(), QStringList{"rmaio_set_vffc"});
        QCOMPARE(p.sent.first().ip, third_ip);
        QCOMPARE(p.sent.first().data.velocity, 0.0f);
        QCOMPARE(p.sent.first().data.current_ff, 0.0f);
    }

    void advanced_buttons_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("value");
        // The same slots, output modes and requests as the simple buttons without torque, so a
        // change to that mapping has to be made in both tables.
        QTest::addRow("json position") << old_ip << "set_position_advanced" << 0 << 1 << "set_mode_of_operation" << 1;
        QTest::addRow("json velocity") << old_ip << "set_velocity_advanced" << 1 << 2 << "set_mode_of_operation" << 3;
        QTest::addRow("json current") << old_ip << "set_current_advanced" << 2 << 3 << "set_mode_of_operation" << 4;
        QTest::addRow("json PD") << old_ip << "set_PD_advanced" << 3 << 4 << "set_mode_of_operation" << 7;
        QTest::addRow("register position")
            << third_ip << "set_position_advanced" << 0 << 1 << "rmaio_set_ctrl_mode" << 3;
        QTest::addRow("register velocity")
            << third_ip << "set_velocity_advanced" << 1 << 2 << "rmaio_set_ctrl_mode" << 2;
        QTest::addRow("register current") << third_ip << "set_current_advanced" << 2 << 3 << "rmaio_set_ctrl_mode" << 1;
        QTest::addRow("register PD") << third_ip << "set_PD_advanced" << 3 << 4 << "rmaio_set_ctrl_mode" << 7;
    }

    void advanced_buttons()
    {
        QFETCH(QString, ip);
        QFETCH(QString, button);
        QFETCH(int, slot);
        QFETCH(int, mode);
        QFETCH(QString, request);
        QFETCH(int, value);
        MotionPage p;
        // The advanced buttons hand over a wave made by this thread, so it must run before the
        // clicks; without it the output mode would not change and the wait below would time out.
        auto wt = start_wave_thread(p);
        p.select(ip);
        p.sent.clear();
        Ui_Run& ui = p.ui();
        ui.amplitude->setText("2");
        ui.frequency->setText("5");
        ui.time_sum->setText("1");
        ui.checkBox_set_ff->setChecked(true);
        // A feed-forward of 7 with the box ticked would show in the slot if the advanced tab took
        // it over from the simple one.
        ui.set_pcurrent_ff->setText("7");
        ui.gen_wave->click();
        p.run->findChild<QPushButton*>(button)->click();
        Cd& cd = p.cd(ip);
        // The copy happens on the waveform thread, so the mode is awaited. As it turns only after
        // the copy, the samples can be read straight after.
        QTRY_COMPARE_WITH_TIMEOUT(cd.output_mode.load(), mode, 3000);
        Cd::set_data_t* play[] = {&cd.position_set, &cd.velocity_set, &cd.current_set, &cd.pd_set, &cd.torque_set};
        // A time of 1 gives 10000 samples, against the 100 of a simple constant; the other slots
        // stay empty.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(samples_of(*play[i]).size(), i == slot ? 10000 : 0);
        QCOMPARE(play[slot]->torque_ff, 0.0f); // always 0 from the advanced tab
        QCOMPARE(p.names(), QStringList{request});
        Tx const& d = p.sent.first().data;
        QCOMPARE(ip == third_ip ? d.rmaio_ctrl_mode : d.mode_of_operation, value);
        stop_wave_thread(wt);
    }

    // The output mode turns to the position slot only once that slot holds
    // the new wave, even while the waveform thread is busy.
    void mode_switches_after_the_copy()
    {
        MotionPage p;
        auto wt = start_wave_thread(p);
        p.select(old_ip);
        Cd& cd = p.cd(old_ip);
        // Starts from the velocity mode, so the turn to 1 can come only from the button.
        cd.output_mode.store(2);
        {
            // Three samples mark the old content: a slot size of 3 after the switch would mean
            // that the mode turned before the copy.
            QWriteLocker lock(&cd.position_set.lock);
            cd.position_set.samples = QVector<ActuatorThread::TimeData>(3); // stale wave
        }
        Ui_Run& ui = p.ui();
        ui.amplitude->setText("1");
        ui.frequency->setText("1");
        ui.time_sum->setText("120");
        ui.gen_wave->click(); // a long one: the copy waits behind it
        ui.set_position_advanced->click();
        int stale_mode_one = 0;
        QElapsedTimer t;
        t.start();
        // Polls with short sleeps and runs no event loop, so the switch must come about without
        // the main thread handling events. The 15 s limit keeps a switch that never comes from
        // hanging the test.
        while (t.elapsed() < 15000 && cd.output_mode.load() != 1) {
            QThread::usleep(200);
        }
        // Read right after the switch: the slot already holds the new wave.
        int const n = samples_of(cd.position_set).size();
        if (n == 3)
            ++stale_mode_one;
        // Checked first, so a wait that ran out is reported as a missing switch and not as a stale
        // wave.
        QCOMPARE(cd.output_mode.load(), 1);
        QCOMPARE(stale_mode_one, 0);
        // 120 at 10000 samples per unit of time makes 1200000, so the slot holds the whole wave
        // and not a part of it.
        QCOMPARE(n, 1200000);
        stop_wave_thread(wt);
    }
};

// Supplies main() with the application object that the widgets need and runs the private slots as
// tests. The moc output is included below because the Q_OBJECT class is defined in this source
// file rather than in a header.
QTEST_MAIN(TestMotionRun)
#include "tst_motion_run.moc"
