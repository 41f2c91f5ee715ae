// The motion-control page against registry entries whose actuator threads
// have no channels (every request is caught at the entry's send signals),
// and end to end against the actuator simulator on loopback (127.0.50.x;
// simulator discovery 127.0.50.250).
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "control_timer.h"
#include "link_rig.h"
#include "list_rig.h"
#include "motion/run.h"
#include "motion/run_form.h"
#include "motion/wave_thread.h"
#include "protocol/settings_flags.h"
#include "app/dev_list.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "thread_cpu.h"

#include <QListWidget>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

using Cd = ActuatorThread::ActuatorControlData;
using Tx = ActuatorProtocol::ActuatorTxData;

QString const old_ip = QStringLiteral("127.0.50.21");   // JSON protocol
QString const third_ip = QStringLiteral("127.0.50.22"); // register protocol

// One request as the page emitted it at a registry entry, kept in the order of emission. The tests
// judge the page by this record alone, since nothing goes out to a network.
struct Sent
{
    QString ip;
    QString name;
    // A default-constructed value when the request came through tx_signal, which carries a name
    // and no payload. Check its fields only for requests sent through tx_data_signal.
    Tx data;
    // Milliseconds on Page::clock at the moment of emission, so it compares directly with a click
    // time read from the same clock.
    qint64 ms;
};

// A page over a registry of two actuators whose threads run but reach no
// network; what the page sends is recorded at the entries.
struct Page
{
    // The order matters. The clock runs before the registry gets its address, the two entries
    // exist before the list shows them, and the page exists before create_dev_item_thread starts
    // the actuator threads, so it is there to connect to them. The recorders come last and see
    // what the tests cause, not the set-up.
    Page()
    {
        // Qt can carry a custom type through a queued connection to another thread only once it is
        // registered under the name used in the signal.
        qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
        clock.start();
        rows.init(&list);
        registry.clock = &clock;
        registry.add_dev_item(QHostAddress(old_ip), QStringLiteral("Actuator"), QStringLiteral("1"),
                              QStringLiteral("0.3.0.6"), QStringLiteral("aa"), 2);
        // Added second, so it is row 1 of the list. select() depends on this order.
        registry.add_dev_item(QHostAddress(third_ip), QStringLiteral("Actuator"), QStringLiteral("1"),
                              QStringLiteral("3.0.1.2"), QStringLiteral("bb"), 3);
        rows.show_dev_item(list);
        std::unique_ptr<UdpCommThread> comm;
        std::unique_ptr<UdpCtrlThread> ctrl;
        std::unique_ptr<UdpFastThread> fast;
        std::unique_ptr<UdpLogThread> log;
        std::unique_ptr<HttpThread> http;
        run = std::make_unique<Run>(registry, clock, nullptr);
        registry.create_dev_item_thread(comm, ctrl, fast, log, http);
        // The high limits keep each toast in shownToasts() for the length of a test, so that
        // counts and the last body do not change by eviction or expiry.
        notify.setMaxCount(100000);
        notify.setDisplayTime(600000);
        run->notify_manager = &notify;
        run->notify_data = &ok_data;
        for (auto const& e : registry.get_item_manager_vect()) {
            DevItemManager* entry = e.get();
            // The list serves as the context object. It lives in the GUI thread, so a request
            // emitted there is recorded directly, inside the emit call, and can be checked on the
            // line after a click.
            QObject::connect(entry, &DevItemManager::tx_data_signal, &list,
                             [this, entry](QString const& name, Tx const& data) {
                                 sent.append({entry->ip_str, name, data, clock.elapsed()});
                             });
            // Requests without data arrive here and get an empty Tx, so both kinds end up in one
            // list in their true order.
            QObject::connect(entry, &DevItemManager::tx_signal, &list, [this, entry](QString const& name) {
                sent.append({entry->ip_str, name, Tx(), clock.elapsed()});
            });
        }
    }
    // Tear-down runs against the order of construction. The page goes first, because it was given
    // the registry, the clock and pointers to notify and ok_data. The registry is then cleared
    // while the clock it points to is still alive, and the toasts still showing are deleted by
    // hand.
    ~Page()
    {
        run.reset();
        registry.clear_dev_item();
        for (NotifyWindow* w : notify.shownToasts())
            delete w;
    }

    // Selects a row as a mouse click would. An address other than old_ip means row 1, so pass one
    // of the two constants.
    void select(QString const& ip)
    {
        int const row = ip == old_ip ? 0 : 1;
        list.setCurrentRow(row);
        // setCurrentRow() does not emit itemClicked, so the click is emitted by hand. A test that
        // wants a move by keyboard calls setCurrentRow() alone, and the difference matters: a
        // click makes the page ask for the gains, a mere move does not.
        emit list.itemClicked(list.item(row));
    }
    void deselect() { list.setCurrentRow(-1); }
    // A reference to the live data of the actuator's thread, not a copy. Read samples under their
    // lock, as samples_of() does; output_mode is used through load() and store(). The address must
    // be in the registry and its thread created, since neither pointer is checked.
    Cd& cd(QString const& ip) { return registry.get_dev_manager(QHostAddress(ip))->thread->control_data; }
    Ui_Run& ui() { return *run->ui; }
    // The body text of the newest toast, or an empty string when none is shown, so a comparison
    // fails plainly instead of reading past an empty list.
    QString last_toast() const
    {
        auto const shown = notify.shownToasts();
        return shown.isEmpty() ? QString() : shown.last()->data().value(QStringLiteral("body")).toString();
    }
    int toasts() const { return notify.shownToasts().size(); }
    // The request names in order of emission. Comparing the whole list also proves that nothing
    // else was sent.
    QStringList names() const
    {
        QStringList out;
        for (Sent const& s : sent)
            out << s.name;
        return out;
    }
    // Stands in for a reply from the actuator: a measured position stamped with the present time
    // in nanoseconds. Enable and relative set-points need such a sample, and no channel here would
    // deliver one.
    void fresh_position(QString const& ip, float value)
    {
        cd(ip).add_timedata_rt(value, clock.nsecsElapsed(), cd(ip).position);
    }

    // Members are destroyed from the last to the first, and the declarations follow that: rows
    // refers to registry and so comes after it, and run comes after all it was given.
    QElapsedTimer clock;
    QListWidget list;
    DevListManager registry;
    DevList rows{registry};
    NotifyManager notify;
    QVariantMap ok_data{{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}};
    std::unique_ptr<Run> run;
    QList<Sent> sent;
};

// Takes a snapshot under the read lock. The returned vector is built before the locker is
// destroyed, and it shares its data until someone writes, so even five million samples cost little
// to hand back. Later changes by another thread do not show in it.
QVector<ActuatorThread::TimeData> samples_of(Cd::set_data_t& set)
{
    QReadLocker lock(&set.lock);
    return set.samples;
}

// The same kind of snapshot for a chart, which has a lock of its own apart from the set's. Tests
// read level 0 to see which set-points were streamed or how far a preview has been drawn.
QVector<ActuatorThread::TimeData> level0_of(Cd::chart_data_t& chart)
{
    QReadLocker lock(&chart.lock);
    return chart.levels[0];
}

} // namespace

// Qt Test runs each private slot as a test, once for every row of the slot of the same name ending
// in _data. Tests build a fresh Page or simulator rig each, so they share no registry or page. The
// helpers at the end are plain private functions and are therefore not run as tests.
class TestMotionRun : public QObject
{
    Q_OBJECT

private slots:
    void form_initial_state()
    {
        Page p;
        Ui_Run& ui = p.ui();
        // isHidden() asks whether a widget was hidden explicitly. The page is not shown in this
        // test, so isVisible() would be false for every widget and prove nothing.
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
        QVERIFY(ui.set_pcurrent_ff->isHidden());
        QVERIFY(ui.lineEdit_PD_velocity->isHidden());
        QVERIFY(!ui.set_position->isHidden());
        QCOMPARE(ui.start_time->text(), QStringLiteral("5"));
        QCOMPARE(ui.phase->text(), QStringLiteral("0"));
        // Without this attribute the window does not count when Qt decides whether the last window
        // was closed and the application should quit.
        QVERIFY(p.run->testAttribute(Qt::WA_QuitOnClose) == false);
    }

    // Switches to English and back, and checks that captions change while typed text stays. Text
    // is compared, not numbers: a field that was parsed and printed again would turn \"+9\" into
    // \"9\" and fail.
    void language_switch_keeps_the_wave_fields()
    {
        Page p;
        Ui_Run& ui = p.ui();
        // Every field of the wave, with a value the user typed.
        QList<QPair<QLineEdit*, QString>> const typed = {
            {ui.start_time, "+9"},   {ui.amplitude, "3"}, {ui.start_frequency, "1.5"},  {ui.phase, "0.25"},
            {ui.end_frequency, "8"}, {ui.vertical, "-2"}, {ui.change_frequency, "0.5"}, {ui.frequency, "2"},
            {ui.change_time, "4"},   {ui.time_sum, "30"}, {ui.change_cycle, "6"},       {ui.set_position, "12"}};
        for (auto const& field : typed)
            field.first->setText(field.second);
        QTranslator en;
        QVERIFY(en.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&en);
        // Installing a translator does not change captions already set on widgets. The page has to
        // fetch them again, which this slot does.
        p.run->redraw_ui_slots();
        QCOMPARE(ui.enable->text(), QStringLiteral("Enable"));
        QCOMPARE(ui.wave_type->currentText(), QStringLiteral("sine"));
        QCOMPARE(ui.position_qcp->xAxis->label(), QStringLiteral("Position  Time (s)"));
        for (auto const& field : typed)
            QCOMPARE(field.first->text(), field.second);
        // The way back is tested too, and it is also needed: later tests compare with the Chinese
        // source strings, which show only while no translator is installed.
        QCoreApplication::removeTranslator(&en);
        p.run->redraw_ui_slots();
        for (auto const& field : typed)
            QCOMPARE(field.first->text(), field.second);
        QCOMPARE(ui.enable->text(), QStringLiteral("使能电机"));
    }

    // One row for each button that acts on a device. The row holds the object name, which the test
    // passes to findChild(), so renaming a button in the form breaks its row.
    void no_device_warns_data()
    {
        QTest::addColumn<QString>("button");
        for (char const* b : {"enable", "disable", "calibrate", "get_pid_imm_btn", "set_pid_imm_btn", "gen_wave",
                              "set_position_advanced", "set_velocity_advanced", "set_current_advanced",
                              "set_PD_advanced", "set_stop_advanced", "set_position_simple", "set_velocity_simple",
                              "set_current_simple", "set_PD_simple", "set_stop_simple"})
            QTest::addRow("%s", b) << QString::fromLatin1(b);
    }

    void no_device_warns()
    {
        QFETCH(QString, button);
        Page p;
        auto* b = p.run->findChild<QPushButton*>(button);
        QVERIFY(b != nullptr);
        // Replaces the question shown before a calibration. A real message box would wait for a
        // user and block the test.
        p.run->ask_calibration = [] { return QMessageBox::Yes; };
        b->click();
        QCOMPARE(p.last_toast(), QStringLiteral("当前未选择设备"));
        QCOMPARE(p.toasts(), 1);
        // Longer than two enable steps of 50 ms or one calibration step of 100 ms, so a sequence
        // started without a device would have sent something by now.
        QVERIFY(wait_past(120));
        QVERIFY(p.sent.isEmpty());
    }

    void device_selection_asks_gains_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("torque_box");
        QTest::addRow("json") << old_ip << "get_pid_param_imm" << false;
        QTest::addRow("register") << third_ip << "rmaio_get_pidPD_imm" << true;
    }

    // A click on a row clears the gains of the actuator shown before, asks the new one for its own
    // in the words of its protocol, and shows the torque box for the register protocol only.
    void device_selection_asks_gains()
    {
        QFETCH(QString, ip);
        QFETCH(QString, request);
        QFETCH(bool, torque_box);
        Page p;
        // Two fields get a value first, so that the empty texts below show that the selection
        // cleared them.
        p.ui().p_kp_imm->setText(QStringLiteral("1"));
        p.ui().pd_kd_imm->setText(QStringLiteral("2"));
        // isVisible() is true only when the ancestors are shown as well, so the page must be on
        // screen before the torque box can be judged.
        p.run->show();
        p.select(ip);
        QCOMPARE(p.names(), QStringList{request});
        QCOMPARE(p.ui().p_kp_imm->text(), QString());
        QCOMPARE(p.ui().pd_kd_imm->text(), QString());
        QCOMPARE(p.ui().checkBox_torque->isVisible(), torque_box);
    }

    // Seven ticks 50 ms apart: position twice, velocity twice, current twice,
    // then the enable word; the position steps hold the measured position.
    void enable_sequence_data()
    {
        // Each string holds the requests of one tick, joined by spaces. A JSON tick sends one
        // request. A register tick sends three for position, two for velocity, two for current and
        // one word, so the whole sequence is 3+3+2+2+2+2+1 = 15 requests.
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
        Page p;
        p.select(ip);
        // The selection itself sent a gain read. Dropping it makes the indices below start at the
        // first step of the sequence.
        p.sent.clear();
        p.fresh_position(ip, 12.5f);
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
        // Notes how many requests were out when each tick ended. For JSON that gives 1, 2, 3 up to
        // 7; for the register protocol 3, 6, 8, 10, 12, 14, 15. The differences cut the flat
        // record into ticks below.
        QMetaObject::Connection const ends = connect(&p.run->enable_timer, &QTimer::timeout, &p.list, [&] {
            tick_ends << p.sent.size();
            control_at_tick << control_ticks;
        });
        // Read before either timer starts, so the measured delays can come out a little too long
        // but not too short.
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
        // Nothing may be sent outside a tick: the last cut has to fall on the end of the record.
        QCOMPARE(from, p.sent.size());
        // An eighth tick would add a group even if it sent nothing, so this also checks that the
        // timer stops within the seventh.
        QCOMPARE(groups.size(), ticks.size());
        for (int i = 0; i < ticks.size(); ++i) {
            QStringList names;
            for (Sent const& s : groups.at(i)) {
                names << s.name;
                QCOMPARE(s.ip, ip);
                // Only the position steps carry the measured position. In the later steps the
                // field keeps its default of 0.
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
        // The step counter is back at 0, so the next click begins with the first step.
        QCOMPARE(p.run->enable_count, 0);
    }

    void enable_needs_a_fresh_sample_data()
    {
        QTest::addColumn<qint64>("age_ms"); // -1: no sample at all
        QTest::addRow("0.6 s old") << qint64(600);
        QTest::addRow("never measured") << qint64(-1);
    }

    // Without a recent position Enable must not send even its first step, since the position steps
    // would command the joint to a place it may have left. The page warns instead, and the refusal
    // leaves nothing behind that would disturb the next click.
    void enable_needs_a_fresh_sample()
    {
        QFETCH(qint64, age_ms);
        Page p;
        p.select(old_ip);
        p.sent.clear();
        if (age_ms >= 0) {
            // The sample's time must lie after the clock's start.
            QTRY_VERIFY_WITH_TIMEOUT(p.clock.elapsed() > age_ms + 10, int(age_ms) + 60000);
            Cd& cd = p.cd(old_ip);
            // The age is turned into nanoseconds: 600 ms is 600,000,000 ns before now.
            cd.add_timedata_rt(3.0f, p.clock.nsecsElapsed() - age_ms * 1000000, cd.position);
        }
        p.ui().enable->click();
        // The test accepts both ways of refusing, a timer that never starts and one that stops
        // itself at a tick, because it only waits for the timer to be idle.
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

    void enable_cancelled_by_selection_change_data()
    {
        QTest::addColumn<bool>("to_other"); // else: nothing selected
        QTest::addRow("other device") << true;
        QTest::addRow("no device") << false;
    }

    // Changing the selection in the middle of the sequence must stop it and disable the actuator
    // it began with, although that one is no longer selected. Otherwise the remaining steps, the
    // enable word among them, could reach an actuator the user has left or one never asked for.
    void enable_cancelled_by_selection_change()
    {
        QFETCH(bool, to_other);
        Page p;
        p.select(old_ip);
        p.sent.clear();
        p.fresh_position(old_ip, 1.0f);
        p.ui().enable->click();
        // Steps are 50 ms apart, as are the polls of QTRY: a busy machine
        // may see the third step before the second.
        QTRY_VERIFY_WITH_TIMEOUT(p.sent.size() >= 2, 2000);
        // The selection has to change while the sequence still runs. Had all seven steps gone out
        // already, the checks below would judge nothing.
        QVERIFY(p.run->enable_timer.isActive());
        if (to_other)
            p.select(third_ip);
        else
            p.deselect();
        QTRY_VERIFY_WITH_TIMEOUT(!p.run->enable_timer.isActive(), 2000);
        // Four more step lengths, so that a step sent after the cancellation would be on record.
        QVERIFY(wait_past(200));
        // The first actuator is left disabled; the other one got nothing
        // but its gain read.
        QList<Sent> to_first;
        for (Sent const& s : qAsConst(p.sent)) {
            if (s.ip == old_ip)
                to_first << s;
            else
                QCOMPARE(s.name, QStringLiteral("rmaio_get_pidPD_imm"));
        }
        // At least the two steps waited for above and the word that ends the sequence.
        QVERIFY(to_first.size() >= 3);
        QCOMPARE(to_first.last().name, QStringLiteral("set_control_word"));
        QCOMPARE(to_first.last().data.control_word, 6);
        // The enable word must not appear anywhere in the record, not just be missing at its end.
        for (Sent const& s : to_first)
            QVERIFY(!(s.name == "set_control_word" && s.data.control_word == 15));
        QCOMPARE(p.last_toast(), QStringLiteral("所选设备已改变，使能已取消"));
        QCOMPARE(p.run->enable_count, 0);
    }

    // A second click starts again from the first step rather than going on with the old sequence
    // or running beside it. The position is read anew as well.
    void enable_click_restarts()
    {
        Page p;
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
        // With three steps out before the second click, the record must be those three followed by
        // all seven: ten requests, with no leftover of the first run in between.
        QCOMPARE(p.names(), sequence.mid(0, before) + sequence);
        // The first request of the second run holds 3.0, the newer position, and not the 2.0 the
        // first run began with.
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

    // Disable has to send its one word, stop a sequence under way and end streaming. The two
    // clicks follow each other without a turn of the event loop, so no step has gone out and the
    // record holds just the disable word.
    void disable()
    {
        QFETCH(QString, ip);
        QFETCH(QString, name);
        QFETCH(int, word);
        Page p;
        p.select(ip);
        // Sets the mode as if a position stream were running, so the change to 8 below can be
        // seen.
        p.cd(ip).output_mode.store(1);
        p.sent.clear();
        p.fresh_position(ip, 1.0f);
        p.ui().enable->click(); // a running sequence must not re-enable
        p.ui().disable->click();
        // Past the time the seven steps would have taken.
        QVERIFY(wait_past(450));
        QCOMPARE(p.names(), QStringList{name});
        // Each protocol has its own field for the word. The other field keeps its default and says
        // nothing.
        QCOMPARE(ip == third_ip ? int(p.sent.first().data.rmaio_ctrl_word) : p.sent.first().data.control_word, word);
        // Streaming ends with the disable word, so Enable resumes nothing.
        QCOMPARE(p.cd(ip).output_mode.load(), 8);
        QCOMPARE(p.toasts(), 0);
    }

    // Follows the calibration of the JSON protocol: word 6, then 163, then 6 again, one word each
    // 100 ms for a little over a second. Words are judged by their send time and not by their
    // index, because a loaded machine may drop ticks.
    void calibration_json_words()
    {
        Page p;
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
            // The value at t ms after the start. Ticks at 100 and 200 give 6, 400 and 500 give
            // 163, and 700 up to the last give 6. Those near 300 and 600 are exempt below.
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
        // A limit that does not depend on the control timer, so a calibration that kept sending
        // would fail even if both timers behaved alike.
        QVERIFY(words.size() <= 12);
        QCOMPARE(words.first(), QStringLiteral("6"));
        QVERIFY(words.contains(QStringLiteral("163")));
        QCOMPARE(words.last(), QStringLiteral("6"));
        // The sequence ends only after the full second, and its final word is the one sent past
        // that point.
        QVERIFY(p.sent.last().ms - start > 1000);
    }

    // The register protocol needs a single word. The timer must still stop by itself, and the word
    // must not be repeated at further ticks.
    void calibration_register_word()
    {
        Page p;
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
        Page p;
        p.select(old_ip);
        p.sent.clear();
        p.run->ask_calibration = [] { return QMessageBox::No; };
        p.ui().calibrate->click();
        // Checked right after the click, before any event runs: the answer No must not even start
        // the timer.
        QVERIFY(!p.run->calibrate_timer.isActive());
        QVERIFY(wait_past(200));
        QVERIFY(p.sent.isEmpty());
    }

    // The selection changes while word 163 is in force. The calibrating actuator must get word 6
    // as its last one, and the newly selected actuator must get no calibration word.
    void calibration_cancelled_by_selection_change()
    {
        Page p;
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
        // Four words were out before the change, and a few more may slip in on a busy machine.
        // Seven stays well below a full run of about ten, so the sequence was really cut short.
        QVERIFY(to_first.size() >= 4 && to_first.size() <= 7);
        QCOMPARE(to_first.last().data.control_word, 6);
        QCOMPARE(p.names().count("rmaio_set_ctrl_word"), 0);
        QCOMPARE(p.last_toast(), QStringLiteral("所选设备已改变，校准已取消"));
    }

    void gains_write_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("name");
        QTest::addRow("json") << old_ip << "set_pid_param_imm";
        QTest::addRow("register") << third_ip << "rmaio_set_pidPD_imm";
    }

    // Writes all five gains in one request, under the name each protocol uses. Each field gets a
    // different value, so two swapped fields would be noticed.
    void gains_write()
    {
        QFETCH(QString, ip);
        QFETCH(QString, name);
        Page p;
        p.select(ip);
        p.sent.clear();
        Ui_Run& ui = p.ui();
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
        ui.set_pid_imm_btn->click();
        ui.v_ki_imm->setText("x");
        ui.set_pid_imm_btn->click();
        // Nor is a gain beyond float range, which would go out infinite.
        ui.v_ki_imm->setText("1e39");
        ui.set_pid_imm_btn->click();
        QCOMPARE(p.sent.size(), 1);
        QCOMPARE(p.last_toast(), QStringLiteral("请输入有效的数字"));
        p.sent.clear();
        ui.get_pid_imm_btn->click();
        QCOMPARE(p.names(), QStringList{ip == third_ip ? "rmaio_get_pidPD_imm" : "get_pid_param_imm"});
    }

    // Calls the page's slot as the actuator thread would after a reply: first the values are put
    // in place under their lock, then the slot is told the request's name and the sender's
    // address.
    void gains_reply_events()
    {
        Page p;
        p.select(old_ip);
        ActuatorThread::ActuatorInfoData& info = p.registry.get_dev_manager(QHostAddress(old_ip))->thread->info_data;
        {
            QWriteLocker lock(&info.pid_param_imm_lock);
            info.control_position_kp_imm = 1.234567f;
            info.control_velocity_kp_imm = 20.0f;
            info.control_velocity_ki_imm = 0.001f;
            info.control_PD_kp_imm = 300.5f;
            info.control_PD_kd_imm = -2.0f;
        }
        // A reply from an actuator that is not selected changes neither fields nor toasts.
        // Otherwise its gains would appear under the selected one's name.
        p.run->update_run_slot("get_pid_param_imm", "", third_ip); // not selected
        QCOMPARE(p.ui().p_kp_imm->text(), QString());
        QCOMPARE(p.toasts(), 0);
        p.run->update_run_slot("get_pid_param_imm", "", old_ip);
        // Values are shown with six significant digits: 1.234567 becomes 1.23457, and 0.001 shows
        // none of the float's rounding error.
        QCOMPARE(p.ui().p_kp_imm->text(), QStringLiteral("1.23457"));
        QCOMPARE(p.ui().v_kp_imm->text(), QStringLiteral("20"));
        QCOMPARE(p.ui().v_ki_imm->text(), QStringLiteral("0.001"));
        QCOMPARE(p.ui().pd_kp_imm->text(), QStringLiteral("300.5"));
        QCOMPARE(p.ui().pd_kd_imm->text(), QStringLiteral("-2"));
        QCOMPARE(p.last_toast(), QStringLiteral("pid_imm参数已获取"));
        QCOMPARE(p.notify.shownToasts().last()->data().value("title").toString(), old_ip);
        QCOMPARE(p.notify.shownToasts().last()->data().value("icon").toString(), QStringLiteral(":img/ok.svg"));
        p.run->update_run_slot("set_pid_param_imm", "", old_ip);
        QCOMPARE(p.last_toast(), QStringLiteral("pid_imm参数已设置"));
        // This name lacks the _imm ending, so the page ignores it. The two toasts are those of the
        // read and the write above.
        p.run->update_run_slot("get_pid_param", "", old_ip);
        QCOMPARE(p.toasts(), 2);
    }

    // A reply decoded by the actuator thread reaches the page on its own:
    // the page connects to every thread the registry starts.
    void gains_reply_from_the_thread()
    {
        Page p;
        p.select(old_ip);
        DevItemManager* entry = p.registry.get_dev_manager(QHostAddress(old_ip));
        emit entry->udp_ctrl_signal(QByteArrayLiteral(R"({"reqTarget": "/pid_param_imm", "control_position_kp_imm": 2.5,
            "control_velocity_kp_imm": 20, "control_velocity_ki_imm": 0.5, "control_PD_kp_imm": 7,
            "control_PD_kd_imm": -1})"),
                                    p.clock.nsecsElapsed());
        // The reply is decoded in the actuator's own thread and comes back through the event loop,
        // so the first field has to be waited for. The checks after it do not wait: they rely on
        // the page filling the fields and raising the toast in the same call.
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
        QTest::addRow("register to json") << third_ip << 0 << false;
        QTest::addRow("json to register") << old_ip << 1 << true;
        QTest::addRow("to no row") << old_ip << -1 << false;
    }

    void keyboard_move_clears_the_gains()
    {
        QFETCH(QString, from);
        QFETCH(int, to_row);
        QFETCH(bool, torque_box);
        Page p;
        p.run->show();
        p.select(from);
        Ui_Run& ui = p.ui();
        // All five gain fields get the same marker, so a single one left over after the move would
        // be found.
        QLineEdit* const edits[] = {ui.p_kp_imm, ui.v_kp_imm, ui.v_ki_imm, ui.pd_kp_imm, ui.pd_kd_imm};
        for (QLineEdit* e : edits)
            e->setText(QStringLiteral("77"));
        if (from == third_ip)
            ui.checkBox_torque->setChecked(true);
        p.sent.clear();
        // No itemClicked follows this, which is what sets an arrow key apart from a click.
        p.list.setCurrentRow(to_row);
        for (QLineEdit* e : edits)
            QCOMPARE(e->text(), QString());
        QCOMPARE(ui.checkBox_torque->isVisible(), torque_box);
        QVERIFY(!ui.checkBox_torque->isChecked());
        QVERIFY(p.sent.isEmpty());
        // The set button has nothing to write now.
        ui.set_pid_imm_btn->click();
        QVERIFY(p.sent.isEmpty());
        // The device check comes before the number check: with no row selected the toast is about
        // the missing device, although the fields are empty as well.
        QCOMPARE(p.last_toast(), to_row < 0 ? QStringLiteral("当前未选择设备") : QStringLiteral("请输入有效的数字"));
    }

    // Each simple button: the constant it plays, the slot, the output mode
    // and the mode request.
    void simple_buttons_data()
    {
        // The mode is the tool's own number, the same for both protocols: 1 to 4 for position,
        // velocity, current and PD, and 5 to 7 for their torque variants. The request value
        // depends on the protocol: velocity is 3 in JSON and 2 in the register protocol. With the
        // torque box ticked, position and velocity keep their slots, and only the current button
        // changes to the torque slot.
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("torque");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("slot"); // 0 position 1 velocity 2 current 3 PD 4 torque
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("request_value");
        QTest::addRow("json position") << old_ip << false << "set_position_simple"
                                       << "set_position" << 0 << 1 << "set_mode_of_operation" << 1;
        QTest::addRow("json velocity") << old_ip << false << "set_velocity_simple"
                                       << "set_velocity" << 1 << 2 << "set_mode_of_operation" << 3;
        QTest::addRow("json current") << old_ip << false << "set_current_simple"
                                      << "set_current" << 2 << 3 << "set_mode_of_operation" << 4;
        QTest::addRow("json PD") << old_ip << false << "set_PD_simple"
                                 << "set_PD_position" << 3 << 4 << "set_mode_of_operation" << 7;
        QTest::addRow("register position") << third_ip << false << "set_position_simple"
                                           << "set_position" << 0 << 1 << "rmaio_set_ctrl_mode" << 3;
        QTest::addRow("register velocity") << third_ip << false << "set_velocity_simple"
                                           << "set_velocity" << 1 << 2 << "rmaio_set_ctrl_mode" << 2;
        QTest::addRow("register current") << third_ip << false << "set_current_simple"
                                          << "set_current" << 2 << 3 << "rmaio_set_ctrl_mode" << 1;
        QTest::addRow("register PD") << third_ip << false << "set_PD_simple"
                                     << "set_PD_position" << 3 << 4 << "rmaio_set_ctrl_mode" << 7;
        QTest::addRow("torque-position") << third_ip << true << "set_position_simple"
                                         << "set_position" << 0 << 5 << "rmaio_set_ctrl_mode" << 6;
        QTest::addRow("torque-velocity") << third_ip << true << "set_velocity_simple"
                                         << "set_velocity" << 1 << 6 << "rmaio_set_ctrl_mode" << 5;
        QTest::addRow("torque") << third_ip << true << "set_current_simple"
                                << "set_current" << 4 << 7 << "rmaio_set_ctrl_mode" << 4;
    }

    // A simple button fills one play slot with a constant, switches the output mode and sends one
    // mode request. No waveform thread runs here, so the page does all of this within the click.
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
        Page p;
        p.select(ip);
        p.ui().checkBox_torque->setChecked(torque);
        p.sent.clear();
        p.run->findChild<QLineEdit*>(edit)->setText(QStringLiteral("0.3"));
        p.run->findChild<QPushButton*>(button)->click();
        Cd& cd = p.cd(ip);
        // The order must match the numbers in the slot column.
        Cd::set_data_t* play[] = {&cd.position_set, &cd.velocity_set, &cd.current_set, &cd.pd_set, &cd.torque_set};
        for (int i = 0; i < 5; ++i) {
            auto const s = samples_of(*play[i]);
            if (i != slot) {
                QVERIFY(s.isEmpty());
                continue;
            }
            // The constant is a short wave of 100 equal samples. At the sampling rate of 10000 Hz
            // that is 10 ms, the period of 10,000,000 ns checked below. Because it is periodic it
            // repeats, and so holds the value for as long as the mode stays.
            QCOMPARE(s.size(), 100);
            QCOMPARE(s.first().value, 0.3f);
            QCOMPARE(s.last().value, 0.3f);
            QReadLocker lock(&play[i]->lock);
            QCOMPARE(play[i]->period, qint64(10000000));
            QVERIFY(play[i]->is_period);
            QCOMPARE(play[i]->torque_ff, 0.0f); // feed-forwards off
        }
        QCOMPARE(cd.output_mode.load(), mode);
        // A single request, which sets the mode. The set-points themselves are left to the
        // actuator thread and are not part of this record.
        QCOMPARE(p.names(), QStringList{request});
        Tx const& d = p.sent.first().data;
        QCOMPARE(ip == third_ip ? d.rmaio_ctrl_mode : d.mode_of_operation, request_value);
    }

    // A relative target is the measured position plus the field: 25.5 + 10 = 35.5. The
    // feed-forward fields count because their box is ticked.
    void simple_relative_and_feed_forward()
    {
        Page p;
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
        QCOMPARE(samples_of(cd.position_set).first().value, 35.5f);
        QCOMPARE(cd.position_set.torque_ff, 0.25f);
        QCOMPARE(cd.position_set.velocity_ff, -3.0f);
        // Velocity: its current feed-forward as torque_ff, velocity_ff kept.
        ui.set_velocity->setText("7");
        ui.set_vcurrent_ff->setText("0.5");
        // A marker value. The velocity button has no velocity feed-forward to set, so it must
        // leave this field as it finds it.
        cd.velocity_set.velocity_ff = 9.0f;
        ui.set_velocity_simple->click();
        QCOMPARE(cd.velocity_set.torque_ff, 0.5f);
        QCOMPARE(cd.velocity_set.velocity_ff, 9.0f);
    }

    // With no position ever measured, a relative set-point is dropped without a toast. A position
    // that exists but is too old is handled differently: relative_set_point_needs_a_fresh_sample
    // expects a warning there.
    void simple_relative_without_a_sample_does_nothing()
    {
        Page p;
        p.select(old_ip);
        p.sent.clear();
        p.ui().PD_relative_position->setChecked(true);
        p.ui().set_PD_position->setText("1");
        p.ui().set_PD_simple->click();
        QVERIFY(p.sent.isEmpty());
        QCOMPARE(p.cd(old_ip).output_mode.load(), 0);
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
        Page p;
        p.select(ip);
        // The sample is dated back by age_ms, so the clock must have run longer than that, or the
        // time stamp would be negative.
        wait_clock(p.clock, age_ms + 10);
        Cd& cd = p.cd(ip);
        cd.add_timedata_rt(20.0f, p.clock.nsecsElapsed() - age_ms * 1000000, cd.position);
        // Both relative boxes and both fields are set, so that one body serves the position and
        // the PD rows alike.
        p.ui().relative_position->setChecked(true);
        p.ui().PD_relative_position->setChecked(true);
        p.ui().set_position->setText("5");
        p.ui().set_PD_position->setText("5");
        p.sent.clear();
        p.run->findChild<QPushButton*>(button)->click();
        if (plays) {
            QVERIFY(cd.output_mode.load() >= 1);
            // 20 measured plus 5 entered. The one row that plays uses the position button, so the
            // position slot is the right one to read.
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
        Page p;
        p.select(old_ip);
        // Both numbers fit a float, but their sum of 6e38 lies beyond the limit of about 3.4e38. A
        // check of the field alone would not catch this; the sum has to be checked too.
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

    // Each row spoils one field. The feed-forward rows tick the box, since those fields are read
    // only in that case, as simple_buttons shows with the box off. 3.5e38 is just above the
    // largest float, 1e39 far above it.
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
        Page p;
        p.select(old_ip);
        p.sent.clear();
        // All fields start out valid, so a refusal can come only from the one the row spoils.
        for (char const* e : {"set_position", "set_velocity", "set_current", "set_PD_position", "lineEdit_PD_velocity",
                              "lineEdit_PD_torque_ff"})
            p.run->findChild<QLineEdit*>(e)->setText("1");
        p.ui().checkBox_set_ff->setChecked(ff);
        p.run->findChild<QLineEdit*>(edit)->setText(text);
        p.run->findChild<QPushButton*>(button)->click();
        QVERIFY(p.sent.isEmpty());
        // The refusal happens before anything changes: the mode is still 0 and no mode request
        // went out.
        QCOMPARE(p.cd(old_ip).output_mode.load(), 0);
        QCOMPARE(p.last_toast(), QStringLiteral("请输入有效的数字"));
    }

    void stop_buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addRow("simple") << "set_stop_simple";
        QTest::addRow("advanced") << "set_stop_advanced";
    }

    // Both stop buttons do the same thing, and only to the selected actuator. The other one is
    // given a running mode too, so that a stop reaching it would show.
    void stop_buttons()
    {
        QFETCH(QString, button);
        Page p;
        p.select(third_ip);
        p.cd(third_ip).output_mode.store(2);
        p.cd(old_ip).output_mode.store(1);
        p.sent.clear();
        p.run->findChild<QPushButton*>(button)->click();
        QCOMPARE(p.cd(third_ip).output_mode.load(), 8);
        QCOMPARE(p.cd(old_ip).output_mode.load(), 1);
        // A velocity stream ends with one set-point of 0, so the joint
        // comes to rest rather than keep turning at the last one.
        QCOMPARE(p.names(), QStringList{"rmaio_set_vffc"});
        QCOMPARE(p.sent.first().ip, third_ip);
        QCOMPARE(p.sent.first().data.velocity, 0.0f);
        QCOMPARE(p.sent.first().data.current_ff, 0.0f);
    }

    // The advanced buttons play the generated wave instead of a constant, but use the same slots,
    // modes and request values as the simple buttons without torque.
    void advanced_buttons_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("value");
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
        Page p;
        // Declared after the page, so it is destroyed first, also when a check fails and returns
        // early. The thread works on the page's registry and clock and must have ended before they
        // go.
        auto wt = start_wave_thread(p);
        p.select(ip);
        p.sent.clear();
        Ui_Run& ui = p.ui();
        ui.amplitude->setText("2");
        ui.frequency->setText("5");
        ui.time_sum->setText("1");
        ui.checkBox_set_ff->setChecked(true);
        // A feed-forward is entered and ticked on purpose: the advanced tab has to ignore it.
        ui.set_pcurrent_ff->setText("7");
        // Generation and play are both handed to the waveform thread, which handles them in the
        // order of the clicks. The play therefore finds the finished wave without the test waiting
        // in between.
        ui.gen_wave->click();
        p.run->findChild<QPushButton*>(button)->click();
        Cd& cd = p.cd(ip);
        QTRY_COMPARE_WITH_TIMEOUT(cd.output_mode.load(), mode, 3000);
        Cd::set_data_t* play[] = {&cd.position_set, &cd.velocity_set, &cd.current_set, &cd.pd_set, &cd.torque_set};
        // One second at 10000 Hz gives 10000 samples in the chosen slot. The others stay empty.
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
        // Were the mode switched first, the actuator thread could stream the old wave for a
        // moment. Three stale samples mark that case: reading 3 after the switch would mean the
        // mode came too early.
        Page p;
        auto wt = start_wave_thread(p);
        p.select(old_ip);
        Cd& cd = p.cd(old_ip);
        cd.output_mode.store(2);
        {
            QWriteLocker lock(&cd.position_set.lock);
            cd.position_set.samples = QVector<ActuatorThread::TimeData>(3); // stale wave
        }
        Ui_Run& ui = p.ui();
        ui.amplitude->setText("1");
        ui.frequency->setText("1");
        // 120 s at 10000 Hz makes the 1,200,000 samples expected below.
        ui.time_sum->setText("120");
        ui.gen_wave->click(); // a long one: the copy waits behind it
        ui.set_position_advanced->click();
        int stale_mode_one = 0;
        QElapsedTimer t;
        t.start();
        // Polls without running the event loop, five times per millisecond, so as to look at the
        // slot as soon as possible after the switch. This works because the waveform thread does
        // the copy and the switch without help from the GUI thread.
        while (t.elapsed() < 15000 && cd.output_mode.load() != 1) {
            QThread::usleep(200);
        }
        // Read right after the switch: the slot already holds the new wave.
        int const n = samples_of(cd.position_set).size();
        if (n == 3)
            ++stale_mode_one;
        QCOMPARE(cd.output_mode.load(), 1);
        QCOMPARE(stale_mode_one, 0);
        QCOMPARE(n, 1200000);
        stop_wave_thread(wt);
    }

    void generate_request_data()
    {
        // The sample count follows from the duration at 10000 Hz. An empty time_sum for a sine
        // means one period: 1/2 s gives 5000. The chirp lasts its 2 s, 20000. The stepped wave
        // plays 1, 2 and 3 Hz for 1 s each, 30000. Some rows leave frequency empty to show that
        // types which do not use it do not demand it.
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

    void generate_request()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, fields);
        QFETCH(bool, relative);
        QFETCH(int, count);
        QFETCH(bool, is_period);
        Page p;
        auto wt = start_wave_thread(p);
        p.select(old_ip);
        p.ui().wave_type->setCurrentText(type);
        // Each entry is split at the equals sign: the left part is the field's object name, the
        // right part its text, which may be empty.
        for (QString const& f : fields)
            p.run->findChild<QLineEdit*>(f.section('=', 0, 0))->setText(f.section('=', 1));
        p.ui().relative_time->setChecked(relative);
        qint64 const clicked = p.clock.nsecsElapsed();
        p.ui().gen_wave->click();
        Cd& cd = p.cd(old_ip);
        QTRY_COMPARE_WITH_TIMEOUT(samples_of(cd.gen_wave_set).size(), count, 5000);
        QReadLocker lock(&cd.gen_wave_set.lock);
        QCOMPARE(cd.gen_wave_set.is_period, is_period);
        // The start field keeps its default of 5 s. Relative, the wave starts 5 s after the click,
        // with 50 ms allowed for the time between reading the clock and the page reading it.
        // Absolute, it starts at 5 s on the clock itself.
        if (relative)
            QVERIFY(std::llabs(cd.gen_wave_set.start_time - (clicked + 5000000000LL)) < 50000000LL);
        else
            QCOMPARE(cd.gen_wave_set.start_time, qint64(5000000000LL));
        stop_wave_thread(wt);
    }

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

    // The page refuses bad input by itself: the signal to the waveform thread must not be emitted
    // at all. So no such thread is needed, and the spy has to stay empty.
    void generate_refusals()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, toast);
        Page p;
        p.select(old_ip);
        QSignalSpy spy(p.run.get(), &Run::wave_generate_signal);
        for (QString const& f : fields)
            p.run->findChild<QLineEdit*>(f.section('=', 0, 0))->setText(f.section('=', 1));
        p.ui().gen_wave->click();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(p.last_toast(), toast);
    }

    void fields_by_wave_type_data()
    {
        QTest::addColumn<QString>("type");
        // One digit per entry of the widget array in the test, 1 for enabled. The fourth digit
        // covers both start_frequency and end_frequency.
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
        Page p;
        Ui_Run& ui = p.ui();
        // The last row uses a type the list may not offer. It is added then, to reach the branch
        // for unknown types, which leaves all fields enabled.
        if (ui.wave_type->findText(type) < 0)
            ui.wave_type->addItem(type);
        ui.wave_type->setCurrentText(type);
        QWidget* const w[] = {ui.is_period,        ui.frequency,   ui.time_sum,    ui.start_frequency,
                              ui.change_frequency, ui.change_time, ui.change_cycle};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(w[i]->isEnabled(), on.at(i) == '1');
        QCOMPARE(ui.end_frequency->isEnabled(), on.at(3) == '1');
        // These four fields apply to every type and must not be disabled by any.
        for (QWidget* x : {static_cast<QWidget*>(ui.start_time), static_cast<QWidget*>(ui.amplitude),
                           static_cast<QWidget*>(ui.phase), static_cast<QWidget*>(ui.vertical)})
            QVERIFY(x->isEnabled());
    }

    // Ticking the torque box turns the current controls into torque controls, hides the PD group
    // and changes the captions; unticking it restores them.
    void torque_and_feed_forward_captions()
    {
        Page p;
        p.run->show();
        Ui_Run& ui = p.ui();
        ui.set_current->setText("1");
        ui.checkBox_torque->setChecked(true);
        QVERIFY(ui.gridWidget_pd->isHidden());
        QCOMPARE(ui.label_current_torque_mode->text(), QStringLiteral("力矩模式"));
        QCOMPARE(ui.label_pcurrent_ff->text(), QStringLiteral("力矩前馈(N·m):"));
        QCOMPARE(ui.set_current_simple->text(), QStringLiteral("设置力矩"));
        // The number is cleared at each switch, in both directions, so that a value typed as a
        // current is not sent as a torque or the other way round.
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
        Page p;
        auto wt = start_wave_thread(p);
        p.select(ip);
        Ui_Run& ui = p.ui();
        ui.amplitude->setText("90");
        ui.frequency->setText("0.1");
        // 500 s at 10000 Hz are 5,000,000 samples, enough work to keep the thread busy while the
        // later request is clicked.
        ui.time_sum->setText("500");
        ui.set_velocity->setText("5");
        ui.set_PD_position->setText("5");
        // Measures the processor time the waveform thread itself has used. Time on the wall would
        // not tell whether it has begun, since a busy machine may leave it waiting.
        clockid_t const generator = thread_cpu_clock(wt.get());
        qint64 const idle_cpu = cpu_ns(generator);
        ui.gen_wave->click(); // five million samples
        ui.set_position_advanced->click();
        // The play is queued behind a generation the waveform thread is at
        // work on; polled closely, so the generation is still under way.
        QElapsedTimer waited;
        waited.start();
        // 10 ms of processor time beyond the idle value means the generation has really begun.
        // After 20 s the loop gives up.
        while (cpu_ns(generator) - idle_cpu < 10000000 && waited.elapsed() < 20000)
            QThread::usleep(200);
        // The wave is put in its set once finished, so an empty set means the thread is still
        // computing. If it was quicker than that, there was no queued play to override and the
        // test is skipped, not failed.
        bool const under_way = samples_of(p.cd(ip).gen_wave_set).isEmpty();
        p.run->findChild<QPushButton*>(button)->click();
        if (!under_way)
            QSKIP("the generation was over before the later request; nothing was queued to judge");
        // Holds right after the click: the page sets the mode itself and does not wait for the
        // busy thread.
        QCOMPARE(p.cd(ip).output_mode.load(), mode);
        // Everything queued before has run.
        QMetaObject::invokeMethod(
            wt.get(), [] {}, Qt::BlockingQueuedConnection);
        Cd& cd = p.cd(ip);
        // Only the play is overridden. The generation runs to its end and its wave remains
        // available.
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
        // The wave lasts 5 s and repeats. Without a new start it would be 1 s in, at 90 * sin(72
        // deg) = 85.6 deg, in the first row. In the second row, 101.25 s are 20 periods and a
        // quarter, the peak of 90 deg. Either would be a jump for the joint.
        QTest::addColumn<QString>("start"); // relative to the click, s
        QTest::addColumn<bool>("moved");
        QTest::addRow("started a second ago") << "-1" << true;
        QTest::addRow("started long ago") << "-101.25" << true;
        QTest::addRow("starts in a second") << "1" << false;
    }

    void a_wave_starts_when_played()
    {
        QFETCH(QString, start);
        QFETCH(bool, moved);
        Page p;
        auto wt = start_wave_thread(p);
        p.select(old_ip);
        Ui_Run& ui = p.ui();
        ui.relative_time->setChecked(true);
        ui.start_time->setText(start);
        ui.amplitude->setText("90");
        ui.frequency->setText("0.2"); // at most 113 deg/s
        ui.time_sum->setText("5");
        ui.gen_wave->click();
        Cd& cd = p.cd(old_ip);
        // 5 s at 10000 Hz. Waiting here makes sure that the play below comes after the generation
        // and copies a finished wave.
        QTRY_COMPARE_WITH_TIMEOUT(samples_of(cd.gen_wave_set).size(), 50000, 5000);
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
            // Seconds from the click to the first streamed set-point. The steepest slope of the
            // wave is 2 * pi * 0.2 * 90 = 113.1 deg/s, so after 0.02 s the value may be at most
            // about 2.8 deg, far from the 85.6 or 90 deg of a wave that was not moved.
            double const dt = double(sent.at(0).time - clicked) / 1e9;
            QVERIFY2(std::fabs(sent.at(0).value) <= 113.2 * dt + 0.5,
                     qPrintable(QString("first set-point %1 deg, %2 s after the click").arg(sent.at(0).value).arg(dt)));
            QVERIFY(played_start >= clicked);
            QVERIFY(played_start < p.clock.nsecsElapsed());
        } else {
            QCOMPARE(played_start, generated_start);
        }
    }

    // With the fast channel on, torque-mode set-points would never leave
    // the tool: they are refused with a word, and nothing changes.
    void torque_set_points_with_the_fast_channel_data()
    {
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
        // The flag is global to the program. The destructor resets it on every way out, a failed
        // check included, so that later tests do not run with the fast channel on.
        struct FastOn
        {
            FastOn() { SettingsFlags::open_fast = true; }
            ~FastOn() { SettingsFlags::open_fast = false; }
        } fast_on;
        Page p;
        p.select(third_ip);
        p.ui().checkBox_torque->setChecked(true);
        p.sent.clear();
        p.run->findChild<QLineEdit*>(edit)->setText(QStringLiteral("0.2"));
        p.run->findChild<QPushButton*>(button)->click();
        Cd& cd = p.cd(third_ip);
        if (refused) {
            QVERIFY(p.sent.isEmpty());
            QCOMPARE(cd.output_mode.load(), 0);
            // The preview set is checked as well: a refused set-point must not even be drawn.
            for (Cd::set_data_t* slot : {&cd.position_set, &cd.velocity_set, &cd.torque_set, &cd.gen_wave_set})
                QVERIFY(samples_of(*slot).isEmpty());
            QCOMPARE(p.last_toast(), QStringLiteral("fast接口不支持力矩"));
        } else {
            // PD set-points are still accepted with the torque box ticked, so this button sends
            // its mode request and starts playing.
            QCOMPARE(p.names(), QStringList{"rmaio_set_ctrl_mode"});
            QCOMPARE(cd.output_mode.load(), 4);
            QCOMPARE(p.toasts(), 0);
        }
    }

    // A set-point clicked while the waveform thread draws a long preview
    // takes as long as one clicked with the thread idle (measured in the
    // same run), and its constant replaces the preview whole.
    void set_points_never_wait_for_a_generation()
    {
        Page p;
        auto wt = start_wave_thread(p);
        p.select(old_ip);
        Cd& cd = p.cd(old_ip);
        Ui_Run& ui = p.ui();
        QElapsedTimer t;
        ui.set_position->setText("3");
        t.start();
        ui.set_position_simple->click();
        // The yardstick for this machine. The second click is held against it instead of a fixed
        // time.
        qint64 const idle_ns = t.nsecsElapsed();

        ui.amplitude->setText("1");
        ui.frequency->setText("1");
        // The longest wave the page accepts: 600 s, six million samples, which takes a while to
        // draw.
        ui.time_sum->setText("600");
        ui.gen_wave->click();
        // The wave is in place and its preview is being drawn.
        QTRY_VERIFY_WITH_TIMEOUT(level0_of(cd.gen_wave_set.chart).size() > 100, 10000);
        ui.set_position->setText("4");
        t.restart();
        ui.set_position_simple->click();
        qint64 const busy_ns = t.nsecsElapsed();
        int const drawn = level0_of(cd.gen_wave_set.chart).size();
        qInfo() << "set-point click: idle" << idle_ns / 1e6 << "ms, during a preview" << busy_ns / 1e6 << "ms;" << drawn
                << "preview samples";
        // The click during the preview may take up to 100 ms longer than the idle one. Waiting for
        // the whole drawing to finish would exceed that.
        QVERIFY2(busy_ns < idle_ns + 100000000LL,
                 qPrintable(QString("%1 ms against %2 ms").arg(busy_ns / 1e6).arg(idle_ns / 1e6)));
        QMetaObject::invokeMethod(
            wt.get(), [] {}, Qt::BlockingQueuedConnection);
        // Past the next turns of the preview drawing (a breather is 50 ms).
        QVERIFY(wait_past(wt.get(), 100));
        // Queued work is flushed once more after the pause, so drawing that was put off to a later
        // turn has had its chance to add samples.
        QMetaObject::invokeMethod(
            wt.get(), [] {}, Qt::BlockingQueuedConnection);
        auto const preview = level0_of(cd.gen_wave_set.chart);
        // Exactly the 100 samples of the new constant, each 4.0: the interrupted drawing neither
        // left old samples behind nor added any afterwards.
        QCOMPARE(preview.size(), 100);
        for (auto const& s : preview)
            QCOMPARE(s.value, 4.0f);
        QCOMPARE(samples_of(cd.gen_wave_set).size(), 100);
        QCOMPARE(samples_of(cd.position_set).first().value, 4.0f);
        QCOMPARE(cd.output_mode.load(), 1);
    }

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
        // Each end-to-end test uses joint addresses and an HTTP port of its own. The discovery
        // address is shared, so the simulators are meant to run one after another.
        QVERIFY(sim.start({"--count", "1", "--first-address", ip, "--generations", QString::number(generation),
                           "--discovery-address", "127.0.50.250", "--http-port", "28090"}));
        QElapsedTimer clock;
        clock.start();
        ListRig rig(clock, QHostAddress(QStringLiteral("127.0.50.250")));
        NotifyManager notify;
        Run run(rig.registry, clock, nullptr);
        run.notify_manager = &notify;
        auto wt = std::make_unique<WaveThread>(rig.registry, clock);
        connect_wave(run, *wt);
        wt->moveToThread(wt.get());
        wt->start();
        // Searches closer than 1.3 s to the clock's start are ignored.
        wait_clock(clock, 1400);
        // Ends the waveform thread on every way out of the test. It is declared after the rig and
        // the thread object, so it runs before they are destroyed; Qt aborts the program when a
        // running QThread is destroyed.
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
        // The call on the left of the comma fills ok, and the value on the right is what counts.
        // The macro evaluates the whole expression again at each poll.
        QTRY_VERIFY_WITH_TIMEOUT((cd.get_timedata_back(cd.position, ok), ok), 3000);
        run.ui->enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!run.enable_timer.isActive(), 3000);
        ActuatorThread::TimeData const enabled = position_after(cd, clock, 100);
        // The helper's result counts as a sample only if its time is not negative, which is
        // checked after each call in these tests.
        QVERIFY(enabled.time >= 0);
        float const start = enabled.value;

        run.ui->wave_type->setCurrentText(QStringLiteral("正弦"));
        run.ui->amplitude->setText("30");
        // The offset is the measured position, so the sine swings around the place where the joint
        // stands and starts there without a jump.
        run.ui->vertical->setText(QString::number(double(start)));
        run.ui->frequency->setText("0.5");
        // One period at 0.5 Hz. The wave is periodic by default and goes on repeating while the
        // measurements are taken.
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
            // Both locks are held for the whole comparison, so neither record can grow or be
            // thinned out between the two loops.
            QReadLocker a(&cd.position.lock);
            QReadLocker b(&cd.position_set.chart.lock);
            auto const& measured = cd.position.levels[0];
            auto const& sent = cd.position_set.chart.levels[0];
            QVERIFY(sent.size() > 100);
            // The last 2 s of set-points, one whole period, so both turning points and the fastest
            // stretch are compared.
            qint64 const from = sent.last().time - 2000000000LL;
            qint64 previous = -1;
            qint64 settled_at = 0;
            for (auto const& m : measured) {
                // Gaps are looked for before the cut at from, so a gap just ahead of the window
                // still excuses the first samples in it.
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
                // Takes the set-point closest in value within the 150 ms before the measurement,
                // so the lag need not be known. At its fastest the sine moves 2 * pi * 0.5 * 30 =
                // 94 deg/s; a lag of 150 ms is then 14 deg, and comparing at equal times could
                // fail the limit of 6 although the joint follows.
                for (auto const& s : sent) {
                    if (s.time > m.time || s.time < m.time - 150000000LL)
                        continue;
                    best = std::min(best, std::fabs(double(s.value) - double(m.value)));
                }
                // Still at its initial value: no set-point fell into the window, so there is
                // nothing to compare this sample with.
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
        // Too few samples count as the machine's doing only if some were left out after gaps.
        // Without gaps the check below fails the test.
        if (compared <= 50 && after_gaps > 0)
            QSKIP("the machine held up the replies too often to judge the tracking");
        QVERIFY(compared > 50);
        QVERIFY2(worst < 6.0, qPrintable(QString::number(worst)));
        // The full swing is twice the amplitude, 60 deg. Three quarters of it are asked for, which
        // leaves room for the lag flattening the peaks.
        QVERIFY(travel_max - travel_min > 45.0); // it really moved with the 60 deg swing

        run.ui->set_stop_advanced->click();
        run.ui->disable->click();
        QCOMPARE(cd.output_mode.load(), 8);
        ActuatorThread::TimeData const after = position_after(cd, clock, 300);
        QVERIFY(after.time >= 0);
        // Two readings with at least 300 ms asked for between them. A joint still following the
        // sine would in most places have moved by more than 2 deg.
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
        ListRig rig(clock, QHostAddress(QStringLiteral("127.0.50.250")));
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
        // The time stamps are nanoseconds. The real distance is reported in seconds, since the two
        // samples may lie further apart than was asked for.
        auto apart_s = [](ActuatorThread::TimeData const& a, ActuatorThread::TimeData const& b) {
            return (b.time - a.time) / 1e9;
        };
        run.ui->enable->click();
        QTRY_VERIFY_WITH_TIMEOUT(!run.enable_timer.isActive(), 3000);
        QVERIFY(position_after(cd, clock, 200).time >= 0);

        // The control: the joint follows the velocity set-point.
        run.ui->set_velocity->setText("100");
        run.ui->set_velocity_simple->click();
        // The first wait leaves the joint time to get up to speed. Over the next 0.6 s it should
        // turn about 60 deg at 100 deg/s; half of that is enough to show that it follows.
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
        // Same waits as in the control above. Had the velocity stream resumed, the joint would
        // turn about 60 deg here, against a limit of 3.
        ActuatorThread::TimeData const held_at = position_after(cd, clock, 300);
        ActuatorThread::TimeData const held_to = position_after(cd, clock, 600);
        QVERIFY(held_at.time >= 0 && held_to.time >= 0);
        double const drift = std::fabs(double(held_to.value - held_at.value));
        qInfo() << "turned" << turned << "deg in" << apart_s(turning_from, turning_to) << "s before Disable, drifted"
                << drift << "deg in" << apart_s(held_at, held_to) << "s after Enable";
        QVERIFY2(drift < 3.0, qPrintable(QString::number(drift)));
        // The mode set by Disable survives Enable. Streaming starts again only when a set-point is
        // sent.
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
        ListRig rig(clock, QHostAddress(QStringLiteral("127.0.50.250")));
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
            // The count of events before the request. The wait looks from there on, so an older
            // reply cannot be taken for the new one.
            int const from = rig.events.size();
            emit rig.entry(ip)->tx_signal(third ? QStringLiteral("rmaio_get_pidPD_imm")
                                                : QStringLiteral("get_pid_param_imm"));
            // The event has this name for both protocols, unlike the request. Without a reply the
            // result is a list with one telling text, so the comparisons fail and show why.
            if (!rig.wait_event(QStringLiteral("get_pid_param_imm"), ip, from))
                return QStringList{QStringLiteral("no reply")};
            ActuatorThread::ActuatorInfoData& info = rig.entry(ip)->thread->info_data;
            QReadLocker lock(&info.pid_param_imm_lock);
            QStringList out;
            for (float g : {info.control_position_kp_imm, info.control_velocity_kp_imm, info.control_velocity_ki_imm,
                            info.control_PD_kp_imm, info.control_PD_kd_imm})
                out << QString::number(double(g), 'g', 6);
            return out;
        };
        auto position_kp = [&](QString const& ip) { return gains(ip).value(0); };
        // Gives the two actuators position gains that can be told apart. A write carries all five
        // gains, so the other four are read first and sent back unchanged; left at their defaults
        // they would overwrite what the simulator holds.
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
        // Reading back confirms that both writes have arrived before the page is tried.
        QCOMPARE(position_kp(a), QStringLiteral("77"));
        QCOMPARE(position_kp(b), QStringLiteral("20"));

        run.show();
        rig.list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.list));
        auto click_row = [&](int row) {
            // A real mouse event in place of the hand-made signal used elsewhere. Item views
            // receive the mouse on their viewport, so the event goes there, at the middle of the
            // row.
            QTest::mouseClick(rig.list.viewport(), Qt::LeftButton, {},
                              rig.list.visualItemRect(rig.list.item(row)).center());
        };
        click_row(0);
        QCOMPARE(rig.registry.get_selected_dev_ip(), a);
        QTRY_COMPARE_WITH_TIMEOUT(run.ui->p_kp_imm->text(), QStringLiteral("77"), 3000);
        QTest::keyClick(&rig.list, Qt::Key_Down);
        QCOMPARE(rig.registry.get_selected_dev_ip(), b);
        // The page still showed A's 77 before the key press. If the move had left it in the field,
        // this click would write it to B.
        run.ui->set_pid_imm_btn->click();
        // Read from the simulator and not from the page, so it shows what the actuator really
        // holds.
        QCOMPARE(position_kp(b), QStringLiteral("20"));
        QCOMPARE(position_kp(a), QStringLiteral("77"));

        // Control: clicked, B shows its own gains, and a change is written
        // to B alone.
        click_row(1);
        // Waits for B's own reply. Typing earlier would let that reply overwrite the 21 below.
        QTRY_COMPARE_WITH_TIMEOUT(run.ui->p_kp_imm->text(), QStringLiteral("20"), 3000);
        run.ui->p_kp_imm->setText(QStringLiteral("21"));
        run.ui->set_pid_imm_btn->click();
        QCOMPARE(position_kp(b), QStringLiteral("21"));
        QCOMPARE(position_kp(a), QStringLiteral("77"));
        for (NotifyWindow* w : notify.shownToasts())
            delete w;
    }

private:
    // Joins the page to the waveform thread as the program's own wiring has to. The receiver is
    // the thread object itself, and the way of delivery is settled at each emission, so it does
    // not matter that the tests connect before they move the object to its thread.
    static void connect_wave(Run& run, WaveThread& wt)
    {
        WaveThread* w = &wt;
        QObject::connect(&run, &Run::wave_generate_signal, w, &WaveThread::wave_generate_slot);
        // The signal carries the feed-forwards as double and the slot takes float, so a function
        // in between converts them. Passing w as context makes it run in the waveform thread,
        // queued in order with the generate requests.
        QObject::connect(&run, &Run::wave_play_signal, w,
                         [w](QString const& ip, QString const& type, double tff, double vff, int mode, qint64 ticket) {
                             w->wave_play_slot(ip, type, float(tff), float(vff), mode, ticket);
                         });
    }
    // Stopped and waited for however the test ends.
    static std::shared_ptr<WaveThread> start_wave_thread(Page& p)
    {
        auto* wt = new WaveThread(p.registry, p.clock);
        connect_wave(*p.run, *wt);
        // A QThread object belongs to the thread that created it. Without this move its slots
        // would run in the GUI thread, and the clicks would wait for each generation.
        wt->moveToThread(wt);
        wt->start();
        // The deleter asks the event loop to end, waits until the slot in progress has returned,
        // and only then deletes. Callers keep the pointer in a local declared after the Page, so
        // this happens while the registry and the clock still exist.
        return std::shared_ptr<WaveThread>(wt, [](WaveThread* t) {
            t->quit();
            t->wait();
            delete t;
        });
    }
    // Drops the one reference the test holds, so the deleter runs here and the call returns after
    // the thread has ended. The pointer is null afterwards.
    static void stop_wave_thread(std::shared_ptr<WaveThread>& wt) { wt.reset(); }
};

// Builds the application object and runs the tests. The class with Q_OBJECT is defined in this
// source file and not in a header, so the moc output has to be included below it.
QTEST_MAIN(TestMotionRun)
#include "tst_motion_run.moc"
