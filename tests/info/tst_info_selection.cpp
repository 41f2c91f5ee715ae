// The information page follows the device list: what a selection fetches
// and in which order, the panels it shows, what the polls ask for, and a
// language switch, offscreen against loopback entries whose actuator
// threads do not run.
#include "info_fixture.h"

class TestInfoSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_info_tests(); }

    void selection_fetch_sequence_data();
    void selection_fetch_sequence();
    void selection_shows_its_panel_set_at_once_data();
    void selection_shows_its_panel_set_at_once();
    void emptying_the_list_clears_the_page();
    void fetch_restarts_for_another_actuator_data();
    void fetch_restarts_for_another_actuator();
    void poll_sends_identity_and_log();
    void no_selection_sends_nothing();
    void type_and_sub_version_fill_the_editors();
    void language_switch_clears_and_refetches();
    void language_switch_keeps_what_was_typed();
};

void TestInfoSelection::selection_fetch_sequence_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("steps"); // fetch tick of each request (1-4)
    QTest::addRow("second generation") << 0
                                       << QStringList{"get_flag_of_operation", "get_pid_param", "get_comm_config",
                                                      "get_ctrl_config"}
                                       << QList<int>{1, 2, 3, 4};
    QTest::addRow("third generation") << 1 << QStringList{"get_comm_config", "rmaio_get_ctrl_config"}
                                      << QList<int>{3, 4};
    QTest::addRow("first generation") << 2
                                      << QStringList{"get_flag_of_operation", "get_pid_param", "get_comm_config",
                                                     "get_ctrl_config"}
                                      << QList<int>{1, 2, 3, 4};
}

void TestInfoSelection::selection_fetch_sequence()
{
    QFETCH(int, index);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, steps);
    Page p(true);
    p.page->show();
    // The control: a timer of the same interval started with the selection.
    QList<qint64> control;
    QTimer control_timer;
    control_timer.setInterval(250);
    QObject::connect(&control_timer, &QTimer::timeout, [&] { control << p.timer.elapsed(); });
    p.sent.clear();
    const qint64 start = p.timer.elapsed();
    p.select(index);
    control_timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(!p.page->fetch_timer.isActive(), 3000);
    // One control tick past the last step: a further step would have come
    // by then.
    QTRY_VERIFY_WITH_TIMEOUT(control.size() >= 5, 5000);
    control_timer.stop();
    QCOMPARE(p.names(), expected);
    QList<Sent> fetched;
    for (Sent const& s : p.sent) {
        if (s.name != QLatin1String("get_comm") && s.name != QLatin1String("udp_log"))
            fetched << s;
    }
    for (int i = 0; i < fetched.size(); ++i) {
        const qint64 want = control.at(steps.at(i) - 1);
        QVERIFY2(qAbs(fetched.at(i).ms - want) <= 60,
                 qPrintable(QStringLiteral("%1 at %2 ms, control tick at %3 ms (selection at %4)")
                                .arg(fetched.at(i).name)
                                .arg(fetched.at(i).ms)
                                .arg(want)
                                .arg(start)));
        QCOMPARE(fetched.at(i).ip, p.entry(index)->ip_str);
    }

    // The panel set of the generation, and the selection flag on it alone.
    bool const v3 = p.entry(index)->protocol_version == 3;
    QCOMPARE(p.page->shown_protocol_version, p.entry(index)->protocol_version);
    QCOMPARE(p.ui().pid->isHidden(), v3);
    QVERIFY(!p.ui().flag->isHidden());
    QCOMPARE(p.ui().get_flg_btn->isHidden(), v3);
    QCOMPARE(p.ui().use_double_encoder_flg->isHidden(), v3);
    QCOMPARE(p.ui().config_data_v2->isHidden(), v3);
    QCOMPARE(p.ui().config_data_v3->isHidden(), !v3);
    QCOMPARE(p.ui().detailed_config_push->isHidden(), !v3);
    QCOMPARE(p.ui().comm_version->isHidden(), v3);
    QCOMPARE(p.ui().drv_factory_btn->isHidden(), v3);
    QCOMPARE(p.ui().drv_cloud_btn->isHidden(), v3);
    QVERIFY(!p.ui().drv_custom_btn->isHidden());
    QCOMPARE(p.ui().left_layout->indexOf(p.ui().network) >= 0, v3);
    QCOMPARE(p.ui().right_layout->indexOf(p.ui().network) >= 0, !v3);
    if (!v3)
        QVERIFY(p.ui().right_layout->indexOf(p.ui().network) < p.ui().right_layout->indexOf(p.ui().cfg));
    int row = -1, col = -1, rs = 0, cs = 0;
    p.ui().gridLayout_6->getItemPosition(p.ui().gridLayout_6->indexOf(p.ui().set_abs_zero_btn), &row, &col, &rs, &cs);
    QCOMPARE(row, v3 ? 0 : 4);
    QCOMPARE(col, 3);
    QList<int> const stretches = v3 ? QList<int>{1, 1, 1, 10, 20, 10} : QList<int>{1, 2, 2, 3, 2, 3};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(p.ui().left_layout->stretch(i), stretches.at(i));
    QCOMPARE(p.ui().a_type->itemText(1), v3 ? QStringLiteral("ORX-V3-80") : QStringLiteral("ORX-60"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(p.entry(i)->thread->control_data.info_selected_flag.load(), i == index);

    // A click on another device moves the flag.
    p.select((index + 1) % 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(p.entry(i)->thread->control_data.info_selected_flag.load(), i == (index + 1) % 3);
    p.finish_fetch();
}

// What of the panel sets differs from the one a generation wants, as text
// (empty when the page shows exactly that generation's set).
QString panel_set_mismatch(Info& page, Ui_Info& ui, int generation)
{
    bool const v3 = generation == 3;
    QStringList wrong;
    auto expect = [&](char const* what, bool got, bool want) {
        if (got != want)
            wrong << QStringLiteral("%1 is %2").arg(QLatin1String(what), got ? "true" : "false");
    };
    expect("shown_protocol_version == 3", page.shown_protocol_version == 3, v3);
    expect("pid visible", ui.pid->isVisibleTo(&page), !v3);
    expect("get_flg_btn visible", ui.get_flg_btn->isVisibleTo(&page), !v3);
    expect("use_double_encoder_flg visible", ui.use_double_encoder_flg->isVisibleTo(&page), !v3);
    expect("config_data_v2 visible", ui.config_data_v2->isVisibleTo(&page), !v3);
    expect("config_data_v3 visible", ui.config_data_v3->isVisibleTo(&page), v3);
    expect("detailed_config_push visible", ui.detailed_config_push->isVisibleTo(&page), v3);
    expect("comm_version visible", ui.comm_version->isVisibleTo(&page), !v3);
    expect("drv_factory_btn visible", ui.drv_factory_btn->isVisibleTo(&page), !v3);
    expect("network in the left column", ui.left_layout->indexOf(ui.network) >= 0, v3);
    expect("network in the right column", ui.right_layout->indexOf(ui.network) >= 0, !v3);
    expect("third-generation types offered", ui.a_type->itemText(1) == QLatin1String("ORX-V3-80"), v3);
    return wrong.join(QStringLiteral(", "));
}

void TestInfoSelection::selection_shows_its_panel_set_at_once_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("by_mouse");
    // Entries 0, 1, 2 are of the second, third and first generation.
    QTest::addRow("mouse, second to third") << 0 << 1 << true;
    QTest::addRow("mouse, third to second") << 1 << 0 << true;
    QTest::addRow("mouse, third to first") << 1 << 2 << true;
    QTest::addRow("keys, second to third") << 0 << 1 << false;
    QTest::addRow("keys, third to second") << 1 << 0 << false;
    QTest::addRow("keys, third to first") << 1 << 2 << false;
}

// The list knows each actuator's generation from discovery, so the moment a
// row becomes the current one (mouse press, arrow key) the page shows that
// generation's panels and none of the previous actuator's values; the click
// then runs the usual fetch sequence, whose first request waits a full step.
void TestInfoSelection::selection_shows_its_panel_set_at_once()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, by_mouse);
    Page p(true);
    p.entry(to)->thread->info_data.log.update(
        [](ActuatorInfoData::log_t& log) { log.history = QStringLiteral("log of the next one\n"); });
    p.page->show();
    p.list.resize(300, 400);
    p.list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.list));
    p.select(from);
    QCOMPARE(panel_set_mismatch(*p.page, p.ui(), p.entry(from)->protocol_version), QString());
    // What the previous actuator showed.
    p.ui().uid->setText(QStringLiteral("uid of the previous one"));
    p.ui().p_kp->setText(QStringLiteral("12.5"));
    p.ui().ip->setText(QStringLiteral("127.0.9.10"));
    p.ui().log_browser->setPlainText(QStringLiteral("log of the previous one"));
    p.ui().maxcur_a->setText(QStringLiteral("40"));
    p.sent.clear();

    const QRect row = p.list.visualItemRect(p.rows.list_item(p.entry(to)));
    QVERIFY(!row.isEmpty());
    if (by_mouse)
        QTest::mousePress(p.list.viewport(), Qt::LeftButton, {}, row.center());
    else
        QTest::keyClick(&p.list, to > from ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(p.registry.get_selected_dev_manager(), p.entry(to));
    // No event loop ran: no timer step can have switched anything.
    QCOMPARE(p.names(), QStringList());
    QCOMPARE(panel_set_mismatch(*p.page, p.ui(), p.entry(to)->protocol_version), QString());
    QCOMPARE(p.ui().uid->text(), QString());
    QCOMPARE(p.ui().p_kp->text(), QString());
    QCOMPARE(p.ui().ip->text(), QString());
    QCOMPARE(p.ui().maxcur_a->text(), QString());
    QCOMPARE(p.ui().log_browser->toPlainText(), QStringLiteral("log of the next one\n"));

    if (by_mouse) {
        // The click itself: the fetch sequence starts, still nothing sent.
        QTest::mouseRelease(p.list.viewport(), Qt::LeftButton, {}, row.center());
        QVERIFY(p.page->fetch_timer.isActive());
        QCOMPARE(p.names(), QStringList());
        QCOMPARE(panel_set_mismatch(*p.page, p.ui(), p.entry(to)->protocol_version), QString());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(p.entry(i)->thread->control_data.info_selected_flag.load(), i == to);
    } else {
        // Arrow keys move the current row without a click: no fetch starts
        // and the error poll stays where it was, as before.
        QCOMPARE(p.names(), QStringList());
        QCOMPARE(p.entry(from)->thread->control_data.info_selected_flag.load(), true);
        QCOMPARE(p.entry(to)->thread->control_data.info_selected_flag.load(), false);
    }
    p.page->fetch_timer.stop();
}

// Clearing the devices deletes the rows one by one while the registry's
// entries are being destroyed; the current row moves on each deletion, and
// the page must not look into the half-emptied registry. Once the list is
// empty, nothing of the removed actuator stays on the page.
void TestInfoSelection::emptying_the_list_clears_the_page()
{
    Page p(true);
    p.select(1);
    p.ui().uid->setText(QStringLiteral("removed uid"));
    p.ui().ip->setText(QStringLiteral("192.168.137.5"));
    p.ui().ORX_sn->setText(QStringLiteral("removed sn"));
    p.ui().log_browser->setPlainText(QStringLiteral("removed log"));
    p.registry.clear_dev_item();
    QCOMPARE(p.list.count(), 0);
    QCOMPARE(p.registry.get_selected_dev_manager(), nullptr);
    QTRY_COMPARE(p.ui().uid->text(), QString());
    QCOMPARE(p.ui().ip->text(), QString());
    QCOMPARE(p.ui().ORX_sn->text(), QString());
    QCOMPARE(p.ui().log_browser->toPlainText(), QString());
    p.page->fetch_timer.stop();
}

void TestInfoSelection::fetch_restarts_for_another_actuator_data()
{
    QTest::addColumn<bool>("click");
    QTest::addRow("click") << true;
    QTest::addRow("arrow keys") << false;
}

// The sequence of one actuator is half way when the user moves to another:
// that one gets every step of its own sequence, flags and gains included.
void TestInfoSelection::fetch_restarts_for_another_actuator()
{
    QFETCH(bool, click);
    Page p(true);
    p.select(0);
    // Half way: the gains of the first are asked for, its network not yet.
    QTRY_VERIFY_WITH_TIMEOUT(p.names().contains(QStringLiteral("get_pid_param")), 3000);
    QVERIFY(!p.names().contains(QStringLiteral("get_comm_config")));
    int const before = p.sent.size();
    if (click)
        p.select(2);
    else
        p.list.setCurrentItem(p.rows.list_item(p.entry(2)));
    p.finish_fetch();
    QStringList second;
    for (int i = before; i < p.sent.size(); ++i) {
        Sent const& s = p.sent.at(i);
        if (s.name == QLatin1String("get_comm") || s.name == QLatin1String("udp_log"))
            continue;
        QCOMPARE(s.ip, p.entry(2)->ip_str);
        second << s.name;
    }
    QCOMPARE(second, (QStringList{"get_flag_of_operation", "get_pid_param", "get_comm_config", "get_ctrl_config"}));
}

void TestInfoSelection::poll_sends_identity_and_log()
{
    Page p;
    p.select(0);
    p.finish_fetch();
    // Counted in the poll timer's own ticks (this connection runs after the
    // page's), beside a control timer of 150 ms started with the count: a
    // busy machine delays both alike.
    int ticks = 0;
    int target = -1;
    int control_ticks = 0;
    int control_at_target = 0;
    QList<Sent> window;
    QTimer control;
    control.setTimerType(p.page->comm_log_timer.timerType());
    control.setInterval(150);
    connect(&control, &QTimer::timeout, &p.list, [&] { ++control_ticks; });
    connect(&p.page->comm_log_timer, &QTimer::timeout, &p.list, [&] {
        if (++ticks == target) {
            window = p.sent;
            control_at_target = control_ticks;
        }
    });
    auto count = [&](int n, int& comm, int& log) {
        ticks = 0;
        target = -1;
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 3000); // at a tick boundary
        p.sent.clear();
        window.clear();
        ticks = 0;
        target = n;
        control_ticks = 0;
        control.start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= n, 20 * 150 * n);
        control.stop();
        comm = 0;
        log = 0;
        for (Sent const& s : qAsConst(window)) {
            comm += s.name == QLatin1String("get_comm") ? 1 : 0;
            log += s.name == QLatin1String("udp_log") ? 1 : 0;
        }
        QVERIFY2(qAbs(control_at_target - n) <= 2,
                 qPrintable(
                     QStringLiteral("%1 poll ticks against %2 control ticks of 150 ms").arg(n).arg(control_at_target)));
    };
    // One identity poll every third 150 ms tick; no log while switched off.
    int comm = 0, log = 0;
    count(9, comm, log);
    QCOMPARE(comm, 3);
    QCOMPARE(log, 0);

    p.ui().udp_log_flg->setChecked(true);
    count(9, comm, log);
    QCOMPARE(comm, 3);
    QCOMPARE(log, 6);
    // Every request of the poll goes to the selected device.
    for (Sent const& s : p.sent)
        QCOMPARE(s.ip, p.entry(0)->ip_str);
}

void TestInfoSelection::no_selection_sends_nothing()
{
    Page p;
    p.page->fetch_timer.start();
    QVERIFY(wait_past(700));
    QCOMPARE(p.sent.size(), 0);
    QVERIFY(p.page->fetch_timer.isActive());
    p.page->fetch_timer.stop();
    // A click that leaves nothing selected only clears the page.
    p.ui().uid->setText(QStringLiteral("x"));
    emit p.list.itemClicked(nullptr);
    QCOMPARE(p.ui().uid->text(), QString());
    QVERIFY(!p.page->fetch_timer.isActive());
}

void TestInfoSelection::type_and_sub_version_fill_the_editors()
{
    Page p;
    p.select(0);
    p.ui().a_type->setCurrentText(QStringLiteral("ORX-60"));
    // One sub-version: chosen at once, editors filled from the catalogue.
    QCOMPARE(p.ui().sub_version->count(), 1);
    QCOMPARE(p.ui().sub_version->currentText(), QStringLiteral("V1"));
    QCOMPARE(p.ui().set_a_direction->currentText(), QStringLiteral("Left"));
    QCOMPARE(p.ui().set_m_type->currentText(), QStringLiteral("BLDC"));
    QCOMPARE(p.ui().set_m_hardware_type->currentText(), QStringLiteral("HW-A"));
    QCOMPARE(p.ui().set_m_direction->currentText(), QStringLiteral("CW"));
    QCOMPARE(p.ui().set_a_hardware_type->currentText(), QStringLiteral("EthA"));
    QCOMPARE(p.ui().set_a_reduction_ratio->text(), QStringLiteral("9.98"));
    QCOMPARE(p.ui().set_m_max_speed->text(), QStringLiteral("3000"));
    QCOMPARE(p.ui().set_m_max_acc->text(), QStringLiteral("50000"));
    QCOMPARE(p.ui().set_m_max_current->text(), QStringLiteral("10.5"));
    QCOMPARE(p.ui().set_a_cfg_abs_flag->text(), QStringLiteral("1"));
    // Back to the empty type: editors emptied.
    p.ui().a_type->setCurrentIndex(0);
    QCOMPARE(p.ui().sub_version->count(), 1);
    QCOMPARE(p.ui().sub_version->currentText(), QString());
    QCOMPARE(p.ui().set_a_direction->currentText(), QString());
    QCOMPARE(p.ui().set_m_max_speed->text(), QString());
    p.finish_fetch();
}

void TestInfoSelection::language_switch_clears_and_refetches()
{
    Page p;
    p.select(0);
    p.finish_fetch();
    fill_record(*p.entry(0)->thread);
    p.page->update_info_slot(QStringLiteral("get_comm_config"), QString(), p.entry(0)->ip_str);
    QCOMPARE(p.ui().ip->text(), QStringLiteral("192.168.137.7"));
    p.sent.clear();
    p.page->redraw_ui_slots();
    QCOMPARE(p.ui().ip->text(), QString());
    QCOMPARE(p.ui().get_position->text(), QString());
    QVERIFY(p.page->fetch_timer.isActive());
    p.finish_fetch();
    QCOMPARE(p.names(), (QStringList{"get_flag_of_operation", "get_pid_param", "get_comm_config", "get_ctrl_config"}));
}

// A gain and an address the user typed and has not written survive the
// language switch and the fetch that follows it; the fields not typed into
// (the control) are filled again with the actuator's values. A read the
// user then asks for shows the actuator's values in every field.
void TestInfoSelection::language_switch_keeps_what_was_typed()
{
    Page p;
    p.select(0);
    p.finish_fetch();
    fill_record(*p.entry(0)->thread);
    QString const ip = p.entry(0)->ip_str;
    p.page->update_info_slot(QStringLiteral("get_comm_config"), QString(), ip);
    p.page->update_info_slot(QStringLiteral("get_pid_param"), QString(), ip);
    QCOMPARE(p.ui().ip->text(), QStringLiteral("192.168.137.7"));
    QCOMPARE(p.ui().p_kp->text(), QStringLiteral("12.5"));
    for (QLineEdit* edit : {p.ui().ip, p.ui().p_kp})
        edit->clear();
    QTest::keyClicks(p.ui().ip, QStringLiteral("192.168.137.99"));
    QTest::keyClicks(p.ui().p_kp, QStringLiteral("30"));
    p.page->redraw_ui_slots();
    p.finish_fetch();
    p.page->update_info_slot(QStringLiteral("get_comm_config"), QString(), ip);
    p.page->update_info_slot(QStringLiteral("get_pid_param"), QString(), ip);
    QCOMPARE(p.ui().ip->text(), QStringLiteral("192.168.137.99"));
    QCOMPARE(p.ui().p_kp->text(), QStringLiteral("30"));
    QCOMPARE(p.ui().subnet->text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(p.ui().v_kp->text(), QStringLiteral("0.25"));

    p.ui().get_network_btn->click();
    p.page->update_info_slot(QStringLiteral("get_comm_config"), QString(), ip);
    QCOMPARE(p.ui().ip->text(), QStringLiteral("192.168.137.7"));
    p.ui().get_pid_btn->click();
    p.page->update_info_slot(QStringLiteral("get_pid_param"), QString(), ip);
    QCOMPARE(p.ui().p_kp->text(), QStringLiteral("12.5"));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestInfoSelection test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_info_selection.moc"
