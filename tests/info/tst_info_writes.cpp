// The information page's writes: the records each write button sends, the
// checks of what the user typed, older configurations, presets, and the
// restart, offscreen against loopback entries whose actuator threads do not
// run.
#include "info_fixture.h"

// Drives the page's write buttons and checks what leaves it. The usual course is to build a Page,
// select an entry, let the fetch sequence end, clear p.sent, then click and compare three
// outcomes: the recorded requests, the toasts, and the wait_deadline of the entry's thread. As no
// actuator thread runs, replies are played by filling the entry's record and calling
// update_info_slot with the request name and address. Settings flags, the working directory and
// the catalogues are shared by the whole process, so a test that changes one puts it back.
class TestInfoWrites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_info_tests(); }

    void flag_write_needs_its_flags();
    void restart_button_ends_the_loop_with_the_restart_code();
    // Qt Test pairs a slot named x_data with x and runs x once for each row, so the two names must
    // stay in step.
    void writes_data();
    void writes();
    void no_device_only_warns_data();
    void no_device_only_warns();
    void network_checks_data();
    void network_checks();
    void serial_number_checks_data();
    void serial_number_checks();
    void gains_must_be_numbers_data();
    void gains_must_be_numbers();
    void older_configuration_data();
    void older_configuration();
    void presets_data();
    void presets();
    void preset_names_stay_in_the_folder();
    void configuration_choice_survives_a_language_switch_data();
    void configuration_choice_survives_a_language_switch();
};

// The flag check boxes hold a reading only after the actuator's flags came:
// cleared boxes written would switch off what the actuator has on.
void TestInfoWrites::flag_write_needs_its_flags()
{
    Page p;
    p.select(0);
    p.finish_fetch();
    // The fetch sequence has asked for the flags by now, but nothing answered, so the page still
    // has no reading. Clearing the list leaves only what the click sends.
    p.sent.clear();
    p.ui().set_flg_btn->click();
    QCOMPARE(p.names(), QStringList());
    QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|标识尚未获取，未设置")});

    // Plays the actuator's reply: the values go into the record first, then update_info_slot
    // announces them, which loads the check boxes. The write below must carry back the same 1, 1,
    // 0.
    ActuatorThread::ActuatorInfoData& info = p.entry(0)->thread->info_data;
    info.flag_do_use_store_motor_param.set(1);
    info.flag_do_use_store_pid_param.set(1);
    info.flag_actuator_double_encoder_enable.set(0);
    p.page->update_info_slot(QStringLiteral("get_flag_of_operation"), QString(), p.entry(0)->ip_str);
    p.ui().set_flg_btn->click();
    QCOMPARE(p.names(), QStringList{QStringLiteral("set_flag_of_operation")});
    QCOMPARE(p.sent.last().data.flag_do_use_store_motor_param, 1);
    QCOMPARE(p.sent.last().data.flag_do_use_store_pid_param, 1);
    QCOMPARE(p.sent.last().data.flag_actuator_double_encoder_enable, 0);

    // Another actuator: the first one's reading does not count for it.
    p.select(2);
    p.finish_fetch();
    p.sent.clear();
    p.ui().set_flg_btn->click();
    QCOMPARE(p.names(), QStringList());
    // Only the newest toast is compared, because the toasts of the earlier steps may still be
    // listed.
    QCOMPARE(toast_texts(p.notify).last(), QStringLiteral("警告|标识尚未获取，未设置"));
}

void TestInfoWrites::restart_button_ends_the_loop_with_the_restart_code()
{
    Page p;
    // The click is queued, not made here: QCoreApplication::exit has no effect before an event
    // loop runs, so a direct click would be lost and exec() would wait for the guard.
    QTimer::singleShot(0, p.ui().rst_orx_assistant, [&p] { p.ui().rst_orx_assistant->click(); });
    QTimer guard; // a missing exit fails instead of hanging
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(3000);
    int const code = QCoreApplication::exec();
    guard.stop();
    QCOMPARE(code, restart_exit_code);
}

// Each row is one button on one generation: index 0 is the second, 1 the third, 2 the first. The
// same button can map to different requests, as set_abs_zero_btn does: set_abs_zero for 0 and 2,
// rmaio_set_ctrl_word for 1.
void TestInfoWrites::writes_data()
{
    // clang-format off
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("with_data");
    // Pairs of name=value that check_fields compares with the data sent; an empty list leaves the
    // data unchecked.
    QTest::addColumn<QStringList>("fields");
    // True when the click must also set wait_deadline 300 ms ahead. In these rows the set and zero
    // requests do so, the get requests and the reboot do not.
    QTest::addColumn<bool>("hold");
    QTest::addRow("reboot 2") << "rst_dev" << 0 << "reboot_comm" << false << QStringList{} << false;
    QTest::addRow("reboot 3") << "rst_dev" << 1 << "reboot_comm" << false << QStringList{} << false;
    QTest::addRow("get flags") << "get_flg_btn" << 0 << "get_flag_of_operation" << false << QStringList{} << false;
    QTest::addRow("set flags") << "set_flg_btn" << 0 << "set_flag_of_operation" << true
                               << QStringList{"flag_do_use_store_motor_param=1", "flag_do_use_store_pid_param=0",
                                              "flag_actuator_double_encoder_enable=1"}
                               << true;
    QTest::addRow("zero 2") << "set_abs_zero_btn" << 0 << "set_abs_zero" << false << QStringList{} << true;
    QTest::addRow("zero 1") << "set_abs_zero_btn" << 2 << "set_abs_zero" << false << QStringList{} << true;
    // The third generation has no zero request of its own here: the command travels as a control
    // word, and control_word must stay 0 beside it.
    QTest::addRow("zero 3") << "set_abs_zero_btn" << 1 << "rmaio_set_ctrl_word" << true
                            << QStringList{"rmaio_ctrl_word=4175", "control_word=0"} << true;
    QTest::addRow("get pid") << "get_pid_btn" << 0 << "get_pid_param" << false << QStringList{} << false;
    QTest::addRow("set pid") << "set_pid_btn" << 0 << "set_pid_param" << true
                             << QStringList{"control_position_kp=1.5", "control_velocity_kp=2",
                                            "control_velocity_ki=0.25", "control_PD_kp=30", "control_PD_kd=0.001"}
                             << true;
    QTest::addRow("get network") << "get_network_btn" << 0 << "get_comm_config" << false << QStringList{} << false;
    // The serial numbers are expected empty although this is a full network write, the same result
    // serial_number_checks expects while open_set_sn is off.
    QTest::addRow("set network") << "set_network_btn" << 0 << "set_comm_config" << true
                                 << QStringList{"static_IP=192.168.137.21", "DHCP_enable=1", "subnet_mask=255.255.255.0",
                                                "gateway=192.168.137.1", "dns_1=192.168.137.2", "dns_2=0.0.0.0", "sn=",
                                                "gearbox_sn=", "PCBA_sn="}
                                 << true;
    QTest::addRow("set network 3") << "set_network_btn" << 1 << "set_comm_config" << true
                                   << QStringList{"static_IP=192.168.137.21"} << true;
    QTest::addRow("get cfg 2") << "get_cfg_btn" << 0 << "get_ctrl_config" << false << QStringList{} << false;
    QTest::addRow("get cfg 1") << "get_cfg_btn" << 2 << "get_ctrl_config" << false << QStringList{} << false;
    QTest::addRow("get cfg 3") << "get_cfg_btn" << 1 << "rmaio_get_ctrl_config" << false << QStringList{} << false;
    // clang-format on
}

// Runs one row: a valid form, one click, exactly one request to the selected entry, the hold on
// that entry alone, and no warning.
void TestInfoWrites::writes()
{
    QFETCH(QString, button);
    QFETCH(int, index);
    QFETCH(QString, request);
    QFETCH(bool, with_data);
    QFETCH(QStringList, fields);
    QFETCH(bool, hold);
    Page p;
    p.select(index);
    p.finish_fetch();
    // The flags were read (a flag write refuses before that).
    p.page->update_info_slot(QStringLiteral("get_flag_of_operation"), QString(), p.entry(index)->ip_str);
    // Must follow the flag reading above, which loads the check boxes: in the other order the
    // reading would replace the values the "set flags" row expects.
    fill_editors(p.ui());
    p.sent.clear();
    // The click is bracketed by two clock readings because its exact moment is unknown. With
    // before at 1000 ms and after at 1002 ms, a held deadline must lie between 1300 and 1302 ms;
    // the values are in nanoseconds.
    long long const before = p.clock.nsecsElapsed();
    // The row gives the button's object name in the form. The check below stops the test on a
    // renamed button before the pointer is used.
    QPushButton* b = p.page->findChild<QPushButton*>(button);
    QVERIFY(b != nullptr);
    b->click();
    long long const after = p.clock.nsecsElapsed();
    QStringList names = p.names();
    QCOMPARE(names, QStringList{request});
    // The comparison above has already ended the test unless the request was sent, so the loop
    // finds it and the pointer is not null afterwards.
    Sent const* sent = nullptr;
    for (Sent const& s : p.sent) {
        if (s.name == request)
            sent = &s;
    }
    QCOMPARE(sent->with_data, with_data);
    QCOMPARE(sent->ip, p.entry(index)->ip_str);
    check_fields(*sent, fields);
    long long const deadline = p.entry(index)->thread->wait_deadline.load();
    if (hold) {
        QVERIFY(deadline >= before + 300000000LL);
        QVERIFY(deadline <= after + 300000000LL);
    } else {
        QCOMPARE(deadline, 0LL);
    }
    // The hold belongs to the addressed device; the threads of the other two entries must keep
    // their initial 0.
    for (int i = 0; i < 3; ++i) {
        if (i != index)
            QCOMPARE(p.entry(i)->thread->wait_deadline.load(), 0LL);
    }
    QStringList toasts = toast_texts(p.notify);
    // The flag reading played during the preparation raises its own notice, headed by the address.
    // It is taken out so that what remains comes from the click, and that must be nothing.
    toasts.removeAll(p.entry(index)->ip_str + QStringLiteral("|标识已获取"));
    QCOMPARE(toasts, QStringList());
}

void TestInfoWrites::no_device_only_warns_data()
{
    QTest::addColumn<QString>("button");
    // The list holds the read buttons as well as the write buttons: both need a selected device.
    // addRow takes a printf format, hence the "%s" for the row title.
    for (char const* b : {"rst_dev", "get_flg_btn", "set_flg_btn", "set_abs_zero_btn", "get_pid_btn", "set_pid_btn",
                          "get_network_btn", "set_network_btn", "get_cfg_btn", "set_cfg_btn"})
        QTest::addRow("%s", b) << QString::fromLatin1(b);
}

void TestInfoWrites::no_device_only_warns()
{
    QFETCH(QString, button);
    Page p;
    // The form is filled with values that writes() shows to be accepted, so the missing selection
    // is the only reason left to refuse.
    fill_editors(p.ui());
    p.page->findChild<QPushButton*>(button)->click();
    QCOMPARE(p.sent.size(), 0);
    QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|当前未选择设备")});
    // The toast must carry no icon: an absent key and an empty value both read as an empty string
    // here.
    QVERIFY(p.notify.shownToasts().first()->data().value(QStringLiteral("icon")).toString().isEmpty());
}

void TestInfoWrites::network_checks_data()
{
    QTest::addColumn<QStringList>("addresses"); // ip, subnet, gateway, dns1, dns2
    // Index of the combo box: 0 is no choice, 1 is off, 2 is on.
    QTest::addColumn<int>("dhcp");
    QTest::addColumn<QString>("toast"); // empty: written
    const QStringList good = {"192.168.137.21", "255.255.255.0", "192.168.137.1", "192.168.137.2", "8.8.8.8"};
    QTest::addRow("valid, DHCP on") << good << 2 << "";
    QTest::addRow("valid, DHCP off") << good << 1 << "";
    QTest::addRow("no DHCP choice") << good << 0 << "请选择DHCP，未设置";
    auto with = [&good](int i, QString const& v) {
        QStringList l = good;
        l[i] = v;
        return l;
    };
    QTest::addRow("empty ip") << with(0, "") << 2 << "网络地址格式错误，未设置";
    QTest::addRow("three parts") << with(0, "192.168.137") << 2 << "网络地址格式错误，未设置";
    QTest::addRow("part above 255") << with(1, "255.255.256.0") << 2 << "网络地址格式错误，未设置";
    QTest::addRow("letters") << with(2, "gateway") << 2 << "网络地址格式错误，未设置";
    // A leading space is refused here, whereas the configuration editors accept one:
    // older_configuration expects " 36 " to be sent as 36.
    QTest::addRow("spaces") << with(3, " 192.168.137.2") << 2 << "网络地址格式错误，未设置";
    QTest::addRow("five parts") << with(4, "1.2.3.4.5") << 2 << "网络地址格式错误，未设置";
    // Every address is required whatever the DHCP choice: this row has DHCP off, the "empty ip"
    // row has it on, and both are refused.
    QTest::addRow("empty dns 2") << with(4, "") << 1 << "网络地址格式错误，未设置";
}

void TestInfoWrites::network_checks()
{
    QFETCH(QStringList, addresses);
    QFETCH(int, dhcp);
    QFETCH(QString, toast);
    Page p;
    p.select(0);
    p.finish_fetch();
    p.sent.clear();
    p.ui().ip->setText(addresses.at(0));
    p.ui().subnet->setText(addresses.at(1));
    p.ui().gateway->setText(addresses.at(2));
    p.ui().dns1->setText(addresses.at(3));
    p.ui().dns2->setText(addresses.at(4));
    p.ui().dhcp->setCurrentIndex(dhcp);
    p.ui().set_network_btn->click();
    // An empty toast column marks a row that must be written. Otherwise nothing may be sent, and
    // the refused click must not start a hold either, so the deadline stays 0.
    if (toast.isEmpty()) {
        QCOMPARE(p.names(), QStringList{"set_comm_config"});
        QCOMPARE(p.sent.last().data.DHCP_enable, dhcp == 2);
        QCOMPARE(toast_texts(p.notify), QStringList());
    } else {
        QCOMPARE(p.names(), QStringList());
        QCOMPARE(p.entry(0)->thread->wait_deadline.load(), 0LL);
        QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|") + toast});
    }
}

void TestInfoWrites::serial_number_checks_data()
{
    QTest::addColumn<bool>("open_set_sn");
    QTest::addColumn<bool>("read");         // a network read stored serial numbers
    QTest::addColumn<QStringList>("typed"); // actuator, gearbox, board
    QTest::addColumn<QStringList>("toasts");
    // An empty list and a list of three empty strings differ: the first means no request at all,
    // the second a request whose serial numbers are empty.
    QTest::addColumn<QStringList>("written"); // empty: nothing sent
    QTest::addColumn<QList<bool>>("warned");  // yellow underline per edit
    // Rules of the fixture: 16, 10 and 12 characters.
    const QStringList good = {"ORX1234567890123", "GB12345678", "PCBA12345678"};
    QTest::addRow("all good") << true << false << good << QStringList{} << good << QList<bool>{false, false, false};
    // The typed actuator number has 15 characters instead of 16, so the stored one is sent in its
    // place. Only the failing number is replaced; the typed gearbox and board numbers still go
    // out.
    QTest::addRow("short actuator sn, stored one written")
        << true << true << QStringList{"ORX123456789012", "GB12345678", "PCBA12345678"}
        << QStringList{"警告|执行器sn校验失败"} << QStringList{"ORX0000000000042", "GB12345678", "PCBA12345678"}
        << QList<bool>{true, false, false};
    QTest::addRow("gearbox and board wrong, stored")
        << true << true << QStringList{"ORX1234567890123", "GB1", "PCBA123456789"}
        << QStringList{"警告|减速机sn校验失败", "警告|PCBA sn校验失败"}
        << QStringList{"ORX1234567890123", "GB00000042", "PCBA00000042"} << QList<bool>{false, true, true};
    // Nothing is stored to fall back on, so a second toast follows the failed check and the whole
    // write is dropped, although the other two numbers are valid.
    QTest::addRow("wrong and never read: refused")
        << true << false << QStringList{"ORX123", "GB12345678", "PCBA12345678"}
        << QStringList{"警告|执行器sn校验失败", "警告|序列号为空，未设置"} << QStringList{}
        << QList<bool>{true, false, false};
    // With the setting off, "x", "y" and "z" are not checked at all: no toast, no underline, and
    // three empty strings in the request.
    QTest::addRow("setting off: no serial numbers") << false << false << QStringList{"x", "y", "z"} << QStringList{}
                                                    << QStringList{"", "", ""} << QList<bool>{false, false, false};
}

void TestInfoWrites::serial_number_checks()
{
    QFETCH(bool, open_set_sn);
    QFETCH(bool, read);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, toasts);
    QFETCH(QStringList, written);
    QFETCH(QList<bool>, warned);
    // The flag is static and outlives this test. It is put back right after the click, before the
    // first comparison, because a failing QCOMPARE returns from the function and would leave it
    // changed for the next row.
    bool const saved = SettingsFlags::open_set_sn;
    SettingsFlags::open_set_sn = open_set_sn;
    Page p;
    p.select(0);
    p.finish_fetch();
    // Filling the record is enough here: the fallback numbers are expected without
    // update_info_slot being called, unlike the flags and the older configuration, which count
    // only once their reply is announced.
    if (read)
        fill_record(*p.entry(0)->thread);
    fill_editors(p.ui());
    p.ui().ORX_sn->setText(typed.at(0));
    p.ui().gearbox_sn->setText(typed.at(1));
    p.ui().PCBA_sn->setText(typed.at(2));
    p.sent.clear();
    p.ui().set_network_btn->click();
    SettingsFlags::open_set_sn = saved;
    QCOMPARE(toast_texts(p.notify), toasts);
    if (written.isEmpty()) {
        QCOMPARE(p.names(), QStringList());
    } else {
        QCOMPARE(p.names(), QStringList{"set_comm_config"});
        check_fields(p.sent.last(), {"sn=" + written.at(0), "gearbox_sn=" + written.at(1), "PCBA_sn=" + written.at(2)});
    }
    QLineEdit const* edits[] = {p.ui().ORX_sn, p.ui().gearbox_sn, p.ui().PCBA_sn};
    // With the setting off the click must leave the style sheets empty. With it on, each edit gets
    // one of two styles, so a valid number is restyled too.
    for (int i = 0; i < 3; ++i) {
        const QString style = edits[i]->styleSheet();
        if (!open_set_sn)
            QCOMPARE(style, QString());
        else
            QCOMPARE(style, warned.at(i) ? p.page->sn_warning_style : p.page->sn_normal_style);
    }
    // The loop compares with the page's own strings, which would pass whatever they held; these
    // two lines pin the colours themselves.
    QVERIFY(p.page->sn_warning_style.contains(QStringLiteral("rgba(255,255,0,0.7)")));
    QVERIFY(p.page->sn_normal_style.contains(QStringLiteral("rgba(255,255,255,0.4)")));
}

// Each row spoils one of the five gains; between them the rows reach every gain editor.
void TestInfoWrites::gains_must_be_numbers_data()
{
    // clang-format off
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addRow("empty") << "p_kp" << "";
    QTest::addRow("letters") << "v_kp" << "abc";
    QTest::addRow("number and text") << "v_ki" << "1.5x";
    QTest::addRow("comma decimal") << "pd_kp" << "1,5";
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38, so the limit tested
    // is that of a float.
    QTest::addRow("overflow") << "pd_kd" << "1e39";
    // Qt's text conversion accepts "nan" and "inf" as numbers, so a successful conversion alone
    // does not make a gain valid; the value must be finite too.
    QTest::addRow("not a number") << "p_kp" << "nan";
    QTest::addRow("infinite") << "p_kp" << "inf";
    // clang-format on
}

// One bad gain stops the whole write: the four valid ones are not sent, no hold starts, and a
// single toast covers whichever editor was wrong.
void TestInfoWrites::gains_must_be_numbers()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    Page p;
    p.select(0);
    p.finish_fetch();
    fill_editors(p.ui());
    p.page->findChild<QLineEdit*>(edit)->setText(text);
    p.sent.clear();
    p.ui().set_pid_btn->click();
    QCOMPARE(p.names(), QStringList());
    QCOMPARE(p.entry(0)->thread->wait_deadline.load(), 0LL);
    QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|pid参数不是数字，未设置")});
}

void TestInfoWrites::older_configuration_data()
{
    // clang-format off
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("editors");  // name=text; combos by text
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QStringList>("fields");
    // The values expected when an editor is left empty: they repeat the last configuration reply.
    // The list includes negative numbers, which must come through unchanged.
    const QStringList stored = {"actuator_type=ORX-60", "sub_version=V1", "actuator_direction=-1",
                                "actuator_reduction_ratio=9.98", "motor_type=1", "motor_hardware_type=-1",
                                "motor_direction=5", "motor_max_speed=3000", "motor_max_acceleration=50000",
                                "motor_max_current=10.5", "actuator_comm_hardware_type=2",
                                "actuator_double_encoder_enable=1"};
    QTest::addRow("all empty repeats the last reply") << true << QStringList{} << "" << stored;
    // Text of spaces only counts as empty, so the stored 3000 and 1 are sent rather than a
    // refusal.
    QTest::addRow("spaces keep the stored value")
        << true << QStringList{"set_m_max_speed=   ", "set_a_cfg_abs_flag= "} << ""
        << QStringList{"motor_max_speed=3000", "actuator_double_encoder_enable=1"};
    // Typed text wins over the stored value and combo texts are turned into catalogue numbers.
    // Surrounding spaces and exponents are accepted (" 36 " gives 36, "1e3" gives 1000), -4 is not
    // refused for its sign, and a typed 0 replaces the stored flag 1 instead of counting as empty.
    QTest::addRow("typed values")
        << true
        << QStringList{"set_a_direction=Right", "set_m_type=Half", "set_m_hardware_type=HW-All",
                       "set_m_direction=b", "set_a_hardware_type=EthA", "set_a_reduction_ratio= 36 ",
                       "set_m_max_speed=1e3", "set_m_max_acc=2.5", "set_m_max_current=-4", "set_a_cfg_abs_flag=0"}
        << ""
        << QStringList{"actuator_type=ORX-60", "actuator_direction=1", "motor_type=1", "motor_hardware_type=-1",
                       "motor_direction=2", "actuator_comm_hardware_type=1", "actuator_reduction_ratio=36",
                       "motor_max_speed=1000", "motor_max_acceleration=2.5", "motor_max_current=-4",
                       "actuator_double_encoder_enable=0"};
    QTest::addRow("negative catalogue number") << true << QStringList{"set_m_hardware_type=HW-Neg"} << ""
                                               << QStringList{"motor_hardware_type=-1"};
    QTest::addRow("not a number") << true << QStringList{"set_m_max_acc=fast"} << "控制参数不是数字，未设置"
                                  << QStringList{};
    // This editor takes whole numbers only, while the acceleration editor accepts 2.5 in the row
    // of typed values.
    QTest::addRow("flag not an integer") << true << QStringList{"set_a_cfg_abs_flag=1.5"}
                                         << "控制参数不是数字，未设置" << QStringList{};
    // The choice in a combo can fail as well: its catalogue value has to be a number before it can
    // be sent.
    QTest::addRow("catalogue value is text") << true << QStringList{"set_m_type=Texty"}
                                             << "控制参数不是数字，未设置" << QStringList{};
    // One typed speed does not make the write possible: the other editors are empty and there is
    // no reply yet to take their values from.
    QTest::addRow("empty before the first read") << false << QStringList{"set_m_max_speed=100"}
                                                 << "控制参数尚未获取，未设置" << QStringList{};
    // clang-format on
}

void TestInfoWrites::older_configuration()
{
    QFETCH(bool, read);
    QFETCH(QStringList, editors);
    QFETCH(QString, toast);
    QFETCH(QStringList, fields);
    // The setting is on only while the page is constructed and is put back before any check can
    // return early, so later tests see the old value.
    bool const alter = SettingsFlags::open_config_alter;
    SettingsFlags::open_config_alter = true;
    Page p;
    SettingsFlags::open_config_alter = alter;
    p.select(0);
    p.finish_fetch();
    // The record is filled in every row, even when read is false. What lifts the refusal is
    // therefore the announced get_ctrl_config reply, not the presence of values in the record.
    fill_record(*p.entry(0)->thread);
    if (read)
        p.page->update_info_slot(QStringLiteral("get_ctrl_config"), QString(), p.entry(0)->ip_str);
    for (QString const& pair : editors) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first "=", spaces included, which the row with spaces depends
        // on.
        const QString text = pair.section(QLatin1Char('='), 1);
        if (auto* combo = p.page->findChild<QComboBox*>(name)) {
            combo->setCurrentText(text);
            // A combo box that is not editable ignores a text missing from its list, so this
            // confirms that the row's choice was really made.
            QCOMPARE(combo->currentText(), text);
        } else {
            p.page->findChild<QLineEdit*>(name)->setText(text);
        }
    }
    p.sent.clear();
    // Removes the toasts of the preparation, so that a refused row finds exactly its own warning.
    for (NotifyWindow* wnd : p.notify.shownToasts())
        delete wnd;
    long long const before = p.clock.nsecsElapsed();
    p.ui().set_cfg_btn->click();
    if (!toast.isEmpty()) {
        QCOMPARE(p.names(), QStringList());
        QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|") + toast});
        QCOMPARE(p.entry(0)->thread->wait_deadline.load(), 0LL);
        return;
    }
    QCOMPARE(p.names(), QStringList{"set_ctrl_config"});
    check_fields(p.sent.last(), fields);
    QVERIFY(p.entry(0)->thread->wait_deadline.load() >= before + 300000000LL);
}

void TestInfoWrites::presets_data()
{
    QTest::addColumn<QString>("type");
    // The preset must be exactly 4096 bytes: 4095, 4097 and 0 are refused for their size, while -1
    // writes no file and leads to the "not found" toast.
    QTest::addColumn<int>("size"); // of the preset file; -1: no file
    QTest::addColumn<QString>("toast");
    QTest::addRow("whole image") << "ORX-V3-80" << 4096 << "";
    QTest::addRow("one byte short") << "ORX-V3-80" << 4095 << "配置文件大小错误，未设置";
    QTest::addRow("one byte long") << "ORX-V3-80" << 4097 << "配置文件大小错误，未设置";
    QTest::addRow("empty file") << "ORX-V3-80" << 0 << "配置文件大小错误，未设置";
    QTest::addRow("missing file") << "ORX-V3-80" << -1 << "配置文件找不到";
    // The preset file does exist in this row; without a chosen type there is no name to look it up
    // by.
    QTest::addRow("no type chosen") << "" << 4096 << "配置文件找不到";
}

void TestInfoWrites::presets()
{
    QFETCH(QString, type);
    QFETCH(int, size);
    QFETCH(QString, toast);
    QTemporaryDir dir;
    // The page opens presets relative to the working directory, so the test moves into a temporary
    // folder and builds v3_config there.
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(QDir().mkpath(QStringLiteral("v3_config")));
    QByteArray image(qMax(size, 0), '\0');
    // Bytes run 3, 10, 17 and so on, wrapping at 256. Neighbouring bytes differ, so an image
    // shifted by one byte or filled with a constant would not compare equal.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 3);
    if (size >= 0) {
        QFile file(QStringLiteral("v3_config/orx_v3_80_standard.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image);
    }
    {
        Page p;
        p.select(1);
        p.finish_fetch();
        p.ui().a_type->setCurrentText(type);
        // The type has a single sub-version, which is selected with it; an empty type leaves the
        // sub-version empty.
        QCOMPARE(p.ui().sub_version->currentText(), type.isEmpty() ? QString() : QStringLiteral("standard"));
        p.sent.clear();
        p.ui().set_cfg_btn->click();
        if (toast.isEmpty()) {
            QCOMPARE(p.names(), QStringList{"rmaio_set_ctrl_config"});
            QCOMPARE(p.sent.last().data.config_image, image);
            QCOMPARE(toast_texts(p.notify), QStringList());
        } else {
            QCOMPARE(p.names(), QStringList());
            QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|") + toast});
        }
        // No hold-back for a whole image; the catalogue gained nothing.
        QCOMPARE(p.entry(1)->thread->wait_deadline.load(), 0LL);
        // The non-const operator[] of a QJsonObject inserts a key that is missing. Looking up the
        // empty type that way would add an entry to the shared catalogue, which this comparison
        // would reveal.
        QCOMPARE(ActuatorProtocol::v3_actuator_type_json.keys(), QStringList{"ORX-V3-80"});
    }
    // Leaves the folder before dir is destroyed, since its destructor deletes it and the process
    // must not be left in a removed directory.
    QVERIFY(QDir::setCurrent(home));
}

// A language switch gives the form its captions in the new language; the
// type and sub-version chosen and the configuration typed stay, and the
// write sends them.
void TestInfoWrites::configuration_choice_survives_a_language_switch_data()
{
    QTest::addColumn<bool>("preset");
    QTest::addColumn<bool>("english");
    QTest::addRow("older configuration, English") << false << true;
    QTest::addRow("older configuration, back to Chinese") << false << false;
    QTest::addRow("preset, English") << true << true;
    QTest::addRow("preset, back to Chinese") << true << false;
}

void TestInfoWrites::configuration_choice_survives_a_language_switch()
{
    QFETCH(bool, preset);
    QFETCH(bool, english);
    QTemporaryDir dir;
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // Runs on an early return as well. It is declared after dir and so is destroyed before it: the
    // working directory is back before the folder is deleted.
    auto back_home = qScopeGuard([&home] { QDir::setCurrent(home); });
    QVERIFY(QDir().mkpath(QStringLiteral("v3_config")));
    QByteArray image(4096, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 5 + 1);
    {
        // The inner block closes the file, and so flushes it, before the page reads it.
        QFile file(QStringLiteral("v3_config/orx_v3_80_standard.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image);
    }
    bool const alter = SettingsFlags::open_config_alter;
    SettingsFlags::open_config_alter = true;
    Page p;
    SettingsFlags::open_config_alter = alter;
    p.select(preset ? 1 : 0);
    p.finish_fetch();
    if (!preset) {
        fill_record(*p.entry(0)->thread);
        // Without this announced reply the write at the end would be refused for any editor left
        // empty.
        p.page->update_info_slot(QStringLiteral("get_ctrl_config"), QString(), p.entry(0)->ip_str);
    }
    QString const type = preset ? QStringLiteral("ORX-V3-80") : QStringLiteral("ORX-60");
    QString const sub_version = preset ? QStringLiteral("standard") : QStringLiteral("V1");
    p.ui().a_type->setCurrentText(type);
    QCOMPARE(p.ui().sub_version->currentText(), sub_version);
    if (!preset) {
        QCOMPARE(p.ui().set_a_reduction_ratio->text(), QStringLiteral("9.98"));
        // Typed over the 3000 that the catalogue filled in. If the language switch filled the
        // editors again, the text would return to 3000 and the write would not carry 1000.
        p.ui().set_m_max_speed->setText(QStringLiteral("1e3"));
    }

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral("://Language/linguist_en.qm")));
    QCoreApplication::installTranslator(&translator);
    // Declared after the translator, so the translator is uninstalled before it is destroyed, also
    // when a check fails.
    auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    p.page->redraw_ui_slots();
    // These rows switch twice, to English and back, so the choice has to survive two redraws. The
    // guard's later removal of a translator already removed does nothing.
    if (!english) {
        QCoreApplication::removeTranslator(&translator);
        p.page->redraw_ui_slots();
    }
    p.finish_fetch();
    // The caption proves that the language really changed; otherwise the unchanged choices below
    // would show nothing.
    QCOMPARE(p.ui().set_cfg_btn->text(), english ? QStringLiteral("Set") : QStringLiteral("设置"));
    QCOMPARE(p.ui().a_type->currentText(), type);
    QCOMPARE(p.ui().sub_version->currentText(), sub_version);
    p.sent.clear();
    p.ui().set_cfg_btn->click();
    if (preset) {
        QCOMPARE(p.names(), QStringList{"rmaio_set_ctrl_config"});
        QCOMPARE(p.sent.last().data.config_image, image);
        return;
    }
    QCOMPARE(p.ui().set_a_direction->currentText(), QStringLiteral("Left"));
    QCOMPARE(p.ui().set_a_reduction_ratio->text(), QStringLiteral("9.98"));
    QCOMPARE(p.ui().set_m_max_speed->text(), QStringLiteral("1e3"));
    QCOMPARE(p.ui().set_m_max_acc->text(), QStringLiteral("50000"));
    QCOMPARE(p.names(), QStringList{"set_ctrl_config"});
    check_fields(p.sent.last(), {"actuator_type=ORX-60", "sub_version=V1", "actuator_reduction_ratio=9.98",
                                 "motor_max_speed=1000", "motor_max_acceleration=50000", "motor_max_current=10.5"});
}

// A downloaded catalogue names the preset file; a name that climbs out of
// the preset folder is no preset.
void TestInfoWrites::preset_names_stay_in_the_folder()
{
    QTemporaryDir dir;
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(QDir().mkpath(QStringLiteral("v3_config")));
    // The file has exactly the accepted size of 4096 bytes, so only its place outside v3_config
    // can be the reason for the refusal.
    QFile secret(QStringLiteral("secret.bin"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write(QByteArray(4096, 'S'));
    secret.close();
    // Nested as type, SubVersion, sub-version name, filename. Seen from v3_config, "../secret.bin"
    // is the file just written one level up.
    const QJsonObject catalogue{
        {"V3_ActuatorType",
         QJsonObject{
             {"EVIL", QJsonObject{{"SubVersion", QJsonObject{{"up", QJsonObject{{"filename", "../secret.bin"}}}}}}}}}};
    QVERIFY(ActuatorProtocol::datafile_init(QJsonDocument(catalogue).toJson()));
    {
        Page p;
        p.select(1);
        p.finish_fetch();
        p.ui().a_type->setCurrentText(QStringLiteral("EVIL"));
        QCOMPARE(p.ui().sub_version->currentText(), QStringLiteral("up"));
        p.sent.clear();
        p.ui().set_cfg_btn->click();
        // The name is treated like a missing preset: nothing is sent and the toast is the "not
        // found" one, not the one about the size.
        QCOMPARE(p.names(), QStringList());
        QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|配置文件找不到")});
    }
    // datafile_init replaced the catalogue for the whole process; this loads the usual ones again,
    // on which tests choosing ORX-V3-80 rely.
    load_catalogues();
    QVERIFY(QDir::setCurrent(home));
}

// A hand-written main, because the widgets need a QApplication before the first test and the 96
// DPI attribute keeps font sizes independent of the screen. The result of qExec is 0 only when all
// tests pass. The moc include after it is needed because the Q_OBJECT class is defined in a source
// file.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestInfoWrites test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_info_writes.moc"
