// What the information page shows of the replies: every reply's editors
// and labels, the live values and how often they change, the error texts,
// the third generation's summary and the upgrade states, offscreen against
// loopback entries whose actuator threads do not run.
#include "info_fixture.h"
#include "upgrade_settle.h"
#include "udp_flood.h"

namespace {

// Addresses of this program's wired bench: the actuator and a stranger.
QString const wired_ip = QStringLiteral("127.0.13.10");
// Its packets are the baseline of the flood test, since the registry of WiredPage holds an entry
// for wired_ip alone. The two addresses must stay different, or the baseline would measure the
// very load it is compared with.
QString const stranger_ip = QStringLiteral("127.0.13.99");

// The page over the transport as the main window wires it: the comm and
// ctrl channels run, the entry's actuator thread decodes what arrives from
// its address, and the page shows it. The entry is selected and its fetch
// sequence has run (its requests went to an address where nobody answers).
struct WiredPage
{
    // Builds the chain from the bottom up: list and registry first, then the channels, then the
    // page, then the entry's threads, and last the selection that starts the fetch sequence. If
    // the entry or its thread is missing it returns early, which leaves fetched false and both
    // ports 0, so ready() reports the failure instead of a later step using a null pointer.
    WiredPage()
        : clock(program_clock())
    {
        // The list must be attached before show_dev_item fills it, because the selection below
        // works on row 0 of this list.
        rows.init(&list);
        registry.clock = &clock;
        registry.add_dev_item(QHostAddress(wired_ip), QStringLiteral("orx"), QStringLiteral("0.2.0.1"),
                              QStringLiteral("0.3.0.6"), QStringLiteral("00:00:00:00:00:01"), 2);
        rows.show_dev_item(list);
        comm = std::make_unique<UdpCommThread>(2334, registry, clock, QHostAddress(stranger_ip));
        ctrl = std::make_unique<UdpCtrlThread>(2333, registry, clock);
        start_channel(*comm);
        start_channel(*ctrl, QThread::HighPriority);
        // 600000 ms is ten minutes, longer than the waits in these tests, so a toast does not time
        // out between being raised and being counted by toasts().
        notify.setDisplayTime(600000);
        notify_data.insert(QStringLiteral("icon"), QStringLiteral(":img/ok.svg"));
        page = std::make_unique<Info>(registry, clock, nullptr);
        // Both pointers are borrowed from this struct and have to be set before the click below,
        // since the fetch sequence it starts can already lead to toasts.
        page->notify_manager = &notify;
        page->notify_data = &notify_data;
        // The fetch sequence advances on this timer. At 5 ms a step it can end well within the
        // 5000 ms that the wait below grants.
        page->fetch_timer.setInterval(5);
        page->resize(1200, 780);
        // These three owners are empty: this bench has no fast, log or HTTP channel. They are
        // allocated once and never destroyed, so a reference to them stays valid even after a
        // WiredPage is gone.
        static std::unique_ptr<UdpFastThread>& no_fast = *new std::unique_ptr<UdpFastThread>();
        static std::unique_ptr<UdpLogThread>& no_log = *new std::unique_ptr<UdpLogThread>();
        static std::unique_ptr<HttpThread>& no_http = *new std::unique_ptr<HttpThread>();
        registry.create_dev_item_thread(comm, ctrl, no_fast, no_log, no_http);
        entry = registry.get_dev_manager(QHostAddress(wired_ip));
        // The remaining steps connect to entry->thread, so they cannot run without it. Tests
        // notice this exit through ready(), as a constructor has no result to return.
        if (entry == nullptr || entry->thread == nullptr)
            return;
        // Queued after the page's own slot: once counted, the page has seen it.
        QObject::connect(entry->thread, &ActuatorThread::update_info_signal, &list,
                         [this](QString const& str) { ++announced[str]; });
        // setCurrentRow moves the selection but does not emit itemClicked, which Qt sends for real
        // mouse clicks only. The signal is therefore emitted by hand to take the same path as a
        // user's click.
        list.setCurrentRow(0);
        emit list.itemClicked(list.item(0));
        // An inactive timer is taken as the end of the sequence. If it still runs after 5 s,
        // fetched stays false and ready() fails the test, instead of letting late requests of the
        // sequence blur the count of answers the page waits for.
        fetched = QTest::qWaitFor([this] { return !page->fetch_timer.isActive(); }, 5000);
        // The lambda makes the channel send a datagram to wired_ip. The send is handed over with
        // invokeMethod, so it runs in the thread the channel object lives in and not here. The
        // port found is where the tests address their replies, and 0 means that none was found.
        comm_port = channel_port(wired_ip, 2334, [this] {
            QMetaObject::invokeMethod(comm.get(), [this] { comm->udp_comm_send_slot("x", QHostAddress(wired_ip)); });
        });
        // The same lookup for the control channel. The two ports must be kept apart, because a
        // reply is sent to the channel that its row names.
        ctrl_port = channel_port(wired_ip, 2333, [this] {
            QMetaObject::invokeMethod(ctrl.get(), [this] { ctrl->udp_ctrl_send_slot("x", QHostAddress(wired_ip)); });
        });
    }

    // The order matters: the entries are cleared while both channels still exist, then the
    // channels are stopped, and the page goes while notify and notify_data, to which it holds
    // plain pointers, are still alive. The toasts left on screen are deleted here as well, so they
    // do not carry over into the next test.
    ~WiredPage()
    {
        registry.clear_dev_item();
        stop_channel(*comm);
        stop_channel(*ctrl);
        page.reset();
        for (NotifyWindow* wnd : notify.shownToasts())
            delete wnd;
    }

    // To be checked before anything is sent. It is false when the entry or its thread was not
    // created, when the fetch sequence did not end in time, or when either port stayed 0.
    bool ready() const { return entry != nullptr && fetched && comm_port != 0 && ctrl_port != 0; }

    // Every toast raised so far, on screen or waiting for its turn.
    int toasts() const { return notify.shownToasts().size() + notify.queueLength(); }

    // Declared first and so destroyed last: the registry keeps the address of this clock, and the
    // channels and the page are built with it.
    QElapsedTimer clock;
    QListWidget list;
    DevListManager registry;
    // Needs the registry declared above it, as members are initialized in the order of their
    // declaration.
    SelectionRows rows{registry};
    NotifyManager notify;
    QVariantMap notify_data;
    std::unique_ptr<UdpCommThread> comm;
    std::unique_ptr<UdpCtrlThread> ctrl;
    std::unique_ptr<Info> page;
    // Borrowed from the registry, which owns the entries. It must not be used once clear_dev_item
    // has run.
    DevItemManager* entry = nullptr;
    bool fetched = false;
    quint16 comm_port = 0;
    quint16 ctrl_port = 0;
    // Counts the announcements by name. The connection's context object is the list, so the
    // counting runs in the GUI thread and needs no lock. A name seen for the first time starts at
    // 0, and value() gives 0 for one that never came.
    QMap<QString, int> announced;
};

// Well-formed replies as an actuator writes them.
QByteArray const comm_config_reply =
    R"({"reqTarget":"/config","status":"OK","property":"get_comm_config","DHCP_enable":false,)"
    R"("static_IP":[192,168,137,7],"gateway":[192,168,137,1],"subnet_mask":[255,255,255,0],)"
    R"("dns_1":[192,168,137,2],"dns_2":[8,8,4,4],"sn":"ORX0000000000042","PCBA_sn":"PCBA42","gearbox_sn":"GB42"})";

} // namespace

// The slots that need a page build their own Page or WiredPage, so no selection, toast or pending
// request passes from one test or data row to the next. Qt Test pairs a slot with the one of the
// same name ending in _data and runs it once per row.
class TestInfoReplies : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test; when it fails, Qt Test runs none of the others.
    void initTestCase() { init_info_tests(); }

    void upgrade_reply_states_data();
    void upgrade_reply_states();
    void replies_data();
    void replies();
    void replies_of_other_devices_change_nothing();
    void configuration_from_the_wire_data();
    void configuration_from_the_wire();
    void live_values_data();
    void live_values();
    void live_values_throttle();
    void error_text_data();
    void error_text();
    void error_box_keeps_an_unchanged_text();
    void third_generation_summary();
    void unasked_replies_raise_no_toast_data();
    void unasked_replies_raise_no_toast();
    void unasked_reply_flood_keeps_the_gui_punctual();
};

namespace {

// The page's own request that `event` answers, sent through its widgets
// (the read requests come with the fetch sequence). The editors a write
// needs are filled for it and emptied again.
void ask_for_the_answer(Page& p, QString const& event)
{
    // Events without a branch below need no request from here and just get their toasts cleared. A
    // failing QCOMPARE returns from this helper alone, so the caller continues although the test
    // is already marked as failed.
    Ui_Info& ui = p.ui();
    if (event == QLatin1String("ota")) {
        ui.drv_factory_btn->click();
        // The dialog's confirmation signal is emitted directly, which stands in for the user
        // confirming the factory upgrade there.
        emit p.page->upgrade_dialog.drv_upgrade(UpgradeConfirmation::OtaFactory, QString());
        answer_at_rest_until_upgrades_go(p.registry);
    } else if (event == QLatin1String("reboot_comm")) {
        ui.rst_dev->click();
    } else if (event == QLatin1String("set_flag_of_operation")) {
        // The boxes hold a reading first (all cleared, as the record is).
        p.page->update_info_slot(QStringLiteral("get_flag_of_operation"), QString(), p.entry(0)->ip_str);
        // The boxes now show the cleared record, and a record filled later must not reach them
        // through the set reply: that is what the row expecting use_cfg_flg=0 checks.
        ui.set_flg_btn->click();
    } else if (event == QLatin1String("set_pid_param")) {
        // The ones are just there to make the write possible. They are cleared after the click, so
        // the set_pid_param row can expect an empty p_kp and thereby show that a set reply does
        // not load the record into the editors.
        for (QLineEdit* edit : {ui.p_kp, ui.v_kp, ui.v_ki, ui.pd_kp, ui.pd_kd})
            edit->setText(QStringLiteral("1"));
        ui.set_pid_btn->click();
        for (QLineEdit* edit : {ui.p_kp, ui.v_kp, ui.v_ki, ui.pd_kp, ui.pd_kd})
            edit->clear();
    } else if (event == QLatin1String("set_config")) {
        fill_editors(ui);
        ui.set_network_btn->click();
    } else if (event == QLatin1String("set_abs_zero")) {
        ui.set_abs_zero_btn->click();
    }
    // Only what the answer raises is counted.
    for (NotifyWindow* wnd : p.notify.shownToasts())
        delete wnd;
    // Starts the caller at zero toasts, so it can compare the complete list with the single one it
    // expects.
    QCOMPARE(toast_texts(p.notify), QStringList());
}

} // namespace

void TestInfoReplies::upgrade_reply_states_data()
{
    // clang-format off
    QTest::addColumn<QString>("state");
    // The toast is given without the address, which the test puts in front with a '|'. An empty
    // icon is the expected value for a refusal, so a refusal that kept the success icon would
    // fail.
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("icon");
    // Of these four states just OK is an acceptance. The others are quoted as they came, so busy
    // ends the text with busy, and an empty state leaves it ending at the colon.
    QTest::addRow("accepted") << "OK" << "ota消息已接收" << ":img/ok.svg";
    QTest::addRow("busy") << "busy" << "升级请求未被接受，执行器回复：busy" << "";
    QTest::addRow("error") << "error" << "升级请求未被接受，执行器回复：error" << "";
    QTest::addRow("no state") << "" << "升级请求未被接受，执行器回复：" << "";
    // clang-format on
}

// Only an accepted upgrade request looks like success.
void TestInfoReplies::upgrade_reply_states()
{
    QFETCH(QString, state);
    QFETCH(QString, toast);
    QFETCH(QString, icon);
    Page p;
    p.select(0);
    p.finish_fetch();
    // The request has to come first: an answer the page did not ask for raises no toast, and there
    // would be nothing to compare.
    ask_for_the_answer(p, QStringLiteral("ota"));
    p.page->update_info_slot(QStringLiteral("ota"), state, p.entry(0)->ip_str);
    QCOMPARE(toast_texts(p.notify), QStringList{p.entry(0)->ip_str + QLatin1Char('|') + toast});
    // The comparison above has shown that there is exactly one toast, so last() is valid and is
    // the one under test.
    QCOMPARE(p.notify.shownToasts().last()->data().value(QStringLiteral("icon")).toString(), icon);
}

void TestInfoReplies::replies_data()
{
    // clang-format off
    QTest::addColumn<QString>("event");
    // Each pair is split at its first '=' alone. For mac=<img src="..."> the name is mac and the
    // text is all that follows, including the '=' inside the tag. An empty text demands that the
    // widget is empty.
    QTest::addColumn<QStringList>("widgets");  // name=text pairs
    QTest::addColumn<QString>("toast");
    QTest::addRow("ota") << "ota" << QStringList{} << "ota消息已接收";
    QTest::addRow("reboot_comm") << "reboot_comm" << QStringList{} << "重启消息已接收";
    QTest::addRow("get_comm") << "get_comm"
                              << QStringList{"comm_version_label=0.3.1.9", "drv_version_label=0.2.5.1",
                                             "mac=AA:BB:CC:DD:EE:01", "uid="}
                              << "";
    QTest::addRow("get_comm markup shown as text")
        << "get_comm markup" << QStringList{"mac=<img src=\"/etc/passwd\"><b>AA</b>"} << "";
    // The blank before the number is part of the text: a value that is not negative has it where a
    // minus sign would be.
    QTest::addRow("get_ntc_temperature") << "get_ntc_temperature"
                                         << QStringList{"get_temp_armature= 105.01", "get_temp_mos= 38.25"} << "";
    // get_temp_mos is expected empty although the filled record holds a temperature, as the row
    // above shows. An event must update its own label and no neighbour.
    QTest::addRow("vbus") << "vbus" << QStringList{"get_vbus= 24.12", "get_temp_mos="} << "";
    QTest::addRow("get_flag_of_operation") << "get_flag_of_operation"
                                           << QStringList{"use_cfg_flg=1", "use_pid_flg=0",
                                                          "use_double_encoder_flg=1"}
                                           << "标识已获取";
    // The filled record has this flag set, as the get_flag_of_operation row shows with 1. Here 0
    // is expected, because the reply to a write only confirms and does not bring the record into
    // the boxes.
    QTest::addRow("set_flag_of_operation") << "set_flag_of_operation" << QStringList{"use_cfg_flg=0"} << "标识已设置";
    // Gains are shown with six significant digits, hence 0.0123457 for v_ki, and without trailing
    // zeros, hence 30 for pd_kp.
    QTest::addRow("get_pid_param") << "get_pid_param"
                                   << QStringList{"p_kp=12.5", "v_kp=0.25", "v_ki=0.0123457", "pd_kp=30", "pd_kd=1.5"}
                                   << "pid参数已获取";
    QTest::addRow("set_pid_param") << "set_pid_param" << QStringList{"p_kp="} << "pid参数已设置";
    QTest::addRow("get_comm_config") << "get_comm_config"
                                     << QStringList{"ip=192.168.137.7",    "dhcp=开启",
                                                    "PCBA_sn=PCBA00000042", "gearbox_sn=GB00000042",
                                                    "subnet=255.255.255.0", "gateway=192.168.137.1",
                                                    "dns1=192.168.137.2",  "dns2=8.8.4.4",
                                                    "ORX_sn=ORX0000000000042", "uid=UID-0001"}
                                     << "网络参数已获取";
    QTest::addRow("get_ctrl_config") << "get_ctrl_config"
                                     << QStringList{"label_a_type=ORX-60",       "label_sub_version=V1",
                                                    "get_a_direction=Back",      "get_a_reduction_ratio=9.98",
                                                    "get_m_type=BLDC",           "get_m_hardware_type=HW-All",
                                                    "get_m_direction=未知",   "get_m_max_speed=3000",
                                                    "get_m_max_acc=50000",       "get_m_max_current=10.5",
                                                    "get_a_hardware_type=EthB", "get_a_cfg_abs_flag=1"}
                                     << "控制参数已获取";
    QTest::addRow("rmaio_set_ctrl_config") << "rmaio_set_ctrl_config" << QStringList{} << "配置参数已设置";
    QTest::addRow("set_config") << "set_config" << QStringList{} << "参数已设置";
    QTest::addRow("set_abs_zero") << "set_abs_zero" << QStringList{} << "绝编已置零";
    QTest::addRow("udp_log") << "udp_log" << QStringList{"log_browser=hello actuator"} << "";
    QTest::addRow("udp_log markup shown as text")
        << "udp_log" << QStringList{"log_browser=<b>x</b> & <img src=\"/etc/passwd\">"} << "";
    // The row names a widget of the live values to show that this event leaves it empty, besides
    // raising no toast.
    QTest::addRow("foc targets ignored") << "get_foc_target_pvc" << QStringList{"get_position="} << "";
    QTest::addRow("unknown name ignored") << "no_such_event" << QStringList{"comm_version_label="} << "";
    // clang-format on
}

void TestInfoReplies::replies()
{
    QFETCH(QString, event);
    QFETCH(QStringList, widgets);
    QFETCH(QString, toast);
    Page p;
    p.select(0);
    // The sequence asks for the flags, gains and configurations.
    p.finish_fetch();
    // Must run before fill_record: for the flags it loads the boxes from the still cleared record.
    // With the order reversed they would hold 1 and the row expecting 0 would fail.
    ask_for_the_answer(p, event);
    fill_record(*p.entry(0)->thread);
    // The suffix exists in the table alone and is removed before the page sees the event. The
    // address is replaced after fill_record, which would otherwise overwrite it with the ordinary
    // one.
    if (event == QLatin1String("get_comm markup")) {
        event = QStringLiteral("get_comm");
        p.entry(0)->thread->info_data.mac_address.set(widgets.first().section(QLatin1Char('='), 1));
    }
    QString state;
    // A log text travels in the state argument and not in the record. The box has to be ticked for
    // it to be taken into the view.
    if (event == QLatin1String("udp_log")) {
        state = widgets.first().section(QLatin1Char('='), 1);
        p.ui().udp_log_flg->setChecked(true);
    }
    if (event == QLatin1String("ota"))
        state = QStringLiteral("OK"); // other states: upgrade_reply_states
    p.page->update_info_slot(event, state, p.entry(0)->ip_str);
    // With an empty list this loop checks nothing, and the row rests on its toast alone.
    for (QString const& pair : widgets) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        const QString want = pair.section(QLatin1Char('='), 1);
        QWidget* w = p.page->findChild<QWidget*>(name);
        QVERIFY2(w != nullptr, qPrintable(name));
        QString got;
        // The format is checked for each label looked up, not just in the markup row. With
        // automatic detection a text such as <b>AA</b> would be rendered, although text() would
        // still return it unchanged and the comparison below would pass.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            got = label->text();
            QCOMPARE(label->textFormat(), Qt::PlainText);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w))
            got = edit->text();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            got = combo->currentText();
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            got = check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else if (auto* browser = qobject_cast<QTextBrowser*>(w)) {
            // Log texts are added in batches.
            QTRY_COMPARE(browser->toPlainText(), want);
            // The comparison is already done, with retries. The one after the chain would compare
            // an empty string.
            continue;
        }
        QCOMPARE(got, want);
    }
    // The whole list is compared, so a second toast fails the row as surely as a missing one.
    const QStringList toasts = toast_texts(p.notify);
    if (toast.isEmpty()) {
        QCOMPARE(toasts, QStringList());
    } else {
        QCOMPARE(toasts, QStringList{p.entry(0)->ip_str + QLatin1Char('|') + toast});
        QCOMPARE(p.notify.shownToasts().first()->data().value(QStringLiteral("icon")).toString(),
                 QStringLiteral(":img/ok.svg"));
    }
}

void TestInfoReplies::configuration_from_the_wire_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("widgets"); // name=text pairs
    QTest::addColumn<QString>("toast");
    // The '@' marks the one value that the rows vary. The remaining fields are valid in each row,
    // so the outcome depends on that value alone.
    const QByteArray ctrl = R"({"reqTarget": "/config", "property": "get_ctrl_config", "actuator_type": "ORX-60",
        "sub_version": "V1", "actuator_direction": 1, "motor_type": 1, "motor_hardware_type": 1, "motor_direction": 1,
        "actuator_comm_hardware_type": 1, "actuator_double_encoder_enable": 1, "actuator_reduction_ratio": 9.98,
        "motor_max_acceleration": 50000, "motor_max_current": 10.5, "motor_max_speed": @})";
    const QByteArray gains = R"({"reqTarget": "/pid_param", "control_position_kp": 12.5, "control_velocity_kp": 0.25,
        "control_velocity_ki": 0.5, "control_PD_kp": 30, "control_PD_kd": @})";
    // Takes the template by value, because replace() works in place. Each row thus starts from a
    // text that still has its '@'.
    auto with = [](QByteArray reply, char const* value) { return reply.replace("@", value); };
    // The largest single stands for "no limit" in some firmware: a value
    // like any other, shown as it came.
    QTest::addRow("speed limit at the largest single")
        << with(ctrl, "3.40282e38") << QStringList{"get_m_max_speed=3.40282e+38", "get_m_max_current=10.5"}
        << "控制参数已获取";
    // The largest float is about 3.4028235e38, a little above the 3.40282e38 of the row before. At
    // six significant digits both read 3.40282e+38, so the two rows expect the same text from
    // different numbers.
    QTest::addRow("speed limit at float max")
        << with(ctrl, "3.4028234663852886e38") << QStringList{"get_m_max_speed=3.40282e+38"} << "控制参数已获取";
    QTest::addRow("PD gain at the largest single")
        << with(gains, "3.40282e38") << QStringList{"pd_kd=3.40282e+38", "p_kp=12.5"} << "pid参数已获取";
    QTest::addRow("PD gain at minus the largest single")
        << with(gains, "-3.40282e38") << QStringList{"pd_kd=-3.40282e+38"} << "pid参数已获取";
    // What no single holds is no value at all: the reply changes nothing.
    QTest::addRow("speed limit beyond a single")
        << with(ctrl, "3.5e38") << QStringList{"get_m_max_speed=", "get_m_max_current="} << "";
    // 1e39 lies above the float limit of about 3.4e38. The row also names p_kp, whose 12.5 is
    // valid: it must stay empty too, because the reply is dropped as a whole and not field by
    // field.
    QTest::addRow("PD gain beyond a single") << with(gains, "1e39") << QStringList{"pd_kd=", "p_kp="} << "";
}

// A reply as it comes off the control socket, through the actuator
// thread's decoding, to the page.
void TestInfoReplies::configuration_from_the_wire()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, widgets);
    QFETCH(QString, toast);
    Page p;
    p.select(0);
    // Stopped before it can ask for anything more, so the click further down is the request that
    // the reply answers.
    p.page->fetch_timer.stop();
    ActuatorThread* thread = p.entry(0)->thread;
    emit p.registry.thread_created_signal(thread);
    // The rows for dropped replies expect empty editors, which proves something only if they were
    // empty before the reply.
    for (QLineEdit* edit : {p.ui().p_kp, p.ui().v_kp, p.ui().v_ki, p.ui().pd_kp, p.ui().pd_kd})
        edit->clear();
    // The page asked for what the reply answers: only then is it toasted.
    (reply.contains("/pid_param") ? p.ui().get_pid_btn : p.ui().get_cfg_btn)->click();
    // The click may raise toasts of its own. Counting them here lets mid(before) keep just those
    // that came with the reply.
    int const before = toast_texts(p.notify).size();
    // Called directly, so the decoding runs in this thread. processEvents then delivers what was
    // queued for the page before the widgets are read.
    thread->udp_rx_ctrl_slot(reply, 0);
    QCoreApplication::processEvents();
    for (QString const& pair : widgets) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        QWidget* w = p.page->findChild<QWidget*>(name);
        QVERIFY2(w != nullptr, qPrintable(name));
        // The rows name labels as well as editors. One cast gives null for the other kind, and a
        // widget that is neither fails by name instead of being read through a null pointer.
        auto* label = qobject_cast<QLabel*>(w);
        auto* edit = qobject_cast<QLineEdit*>(w);
        QVERIFY2(label != nullptr || edit != nullptr, qPrintable(name));
        QCOMPARE(label != nullptr ? label->text() : edit->text(), pair.section(QLatin1Char('='), 1));
    }
    const QStringList toasts = toast_texts(p.notify).mid(before);
    // For a dropped reply the list must be empty, although the page had asked: a request alone
    // does not make a toast.
    QCOMPARE(toasts, toast.isEmpty() ? QStringList() : QStringList{p.entry(0)->ip_str + QLatin1Char('|') + toast});
}

void TestInfoReplies::replies_of_other_devices_change_nothing()
{
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    // All three records are filled, so whichever one the page read by mistake, its values would
    // appear in widgets that must stay empty. Without this an empty widget would prove nothing.
    for (int i = 0; i < 3; ++i)
        fill_record(*p.entry(i)->thread);
    // Ticked so that an empty log view can be put down to the sender's address and not to logging
    // being switched off.
    p.ui().udp_log_flg->setChecked(true);
    for (char const* event : {"get_comm", "get_comm_config", "get_pid_param", "get_ctrl_config", "ota", "set_config",
                              "udp_log", "get_ntc_temperature", "vbus"})
        p.page->update_info_slot(QString::fromLatin1(event), QStringLiteral("x"), p.entry(2)->ip_str);
    // Past the log view's flush, which a text taken would have started.
    QVERIFY(wait_past(LogView::flush_interval_ms));
    // One widget or more stands for the events sent above. They have been empty since the
    // selection, so any text here would have come from entry 2.
    QCOMPARE(p.ui().comm_version_label->text(), QString());
    QCOMPARE(p.ui().ip->text(), QString());
    QCOMPARE(p.ui().p_kp->text(), QString());
    QCOMPARE(p.ui().label_a_type->text(), QString());
    QCOMPARE(p.ui().log_browser->toPlainText(), QString());
    QCOMPARE(p.ui().get_vbus->text(), QString());
    QCOMPARE(toast_texts(p.notify), QStringList());
    // And nothing at all while no device is selected.
    p.deselect();
    // Entry 0 has a filled record and was selected a moment ago, so this would show a version if
    // the page still remembered the address.
    p.page->update_info_slot(QStringLiteral("get_comm"), QString(), p.entry(0)->ip_str);
    QCOMPARE(p.ui().comm_version_label->text(), QString());
}

void TestInfoReplies::live_values_data()
{
    QTest::addColumn<float>("sample");
    // Two decimals are kept by cutting towards zero, not by rounding: 1.239 becomes 1.23 and
    // -1.239 becomes -1.23. A blank takes the place of the sign, and -0.004 is cut to zero and
    // loses its minus.
    QTest::addColumn<QString>("text");
    QTest::addRow("1.239") << 1.239f << " 1.23";
    QTest::addRow("-1.239") << -1.239f << "-1.23";
    QTest::addRow("-0.004") << -0.004f << " 0";
    QTest::addRow("0") << 0.0f << " 0";
    QTest::addRow("12345.678") << 12345.678f << " 12345.7"; // cut to 12345.67, then six digits
    QTest::addRow("-90") << -90.0f << "-90";
    // 3e12 is 3e14 in hundredths, far beyond a 32-bit integer, so a cut made by way of such an
    // integer would overflow on this row.
    QTest::addRow("huge") << 3.0e12f << " 3e+12";
}

void TestInfoReplies::live_values()
{
    QFETCH(float, sample);
    QFETCH(QString, text);
    QCOMPARE(Info::live_value_text(sample), text);
}

void TestInfoReplies::live_values_throttle()
{
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    auto& control = p.entry(0)->thread->control_data;
    // The four quantities get v, v+1, v+2 and v+3 with a common time, so a label fed from the
    // wrong buffer shows a wrong number.
    auto put = [&](float v) {
        const long long t = p.clock.nsecsElapsed();
        control.add_timedata_rt(v, t, control.position);
        control.add_timedata_rt(v + 1, t, control.velocity);
        control.add_timedata_rt(v + 2, t, control.current);
        control.add_timedata_rt(v + 3, t, control.torque);
    };
    // The limit is in nanoseconds, whereas elapsed() and the waits count milliseconds.
    const qint64 refresh_ms = Info::live_refresh_ns / 1000000;
    // The page's clock starts with it, and a name never shown counts as
    // shown at 0: the first value is shown once the clock is past that.
    wait_clock(p.clock, refresh_ms + 1);
    put(1.239f);
    // The page took its time between these two readings.
    const qint64 shown_from_ms = p.clock.elapsed();
    p.page->update_info_slot(QStringLiteral("get_pvct"), QString(), p.entry(0)->ip_str);
    // The moment of display is unknown but lies between the two readings; 1 is added because
    // elapsed() drops the fraction of a millisecond. The early bound decides whether the refresh
    // time can have passed, and the late one is used for waiting. Taking either for both purposes
    // could misjudge a slow machine.
    const qint64 shown_by_ms = p.clock.elapsed() + 1;
    QCOMPARE(p.ui().get_position->text(), QStringLiteral(" 1.23"));
    QCOMPARE(p.ui().get_velocity->text(), QStringLiteral(" 2.23"));
    QCOMPARE(p.ui().get_current->text(), QStringLiteral(" 3.23"));
    QCOMPARE(p.ui().get_torque->text(), QStringLiteral(" 4.23"));
    // Half the refresh time later the same name is dropped ...
    wait_clock(p.clock, shown_by_ms + refresh_ms / 2);
    // The four values are now -5.5, -4.5, -3.5 and -2.5, all unlike those on screen, so a drop and
    // a display can be told apart.
    put(-5.5f);
    p.page->update_info_slot(QStringLiteral("get_pvct"), QString(), p.entry(0)->ip_str);
    // A machine that kept this thread away past the refresh time leaves the
    // drop unjudged; the test says so at its end.
    bool const drop_judged = p.clock.elapsed() < shown_from_ms + refresh_ms;
    // Read after the event was handled: if less than the refresh time has passed since the early
    // bound, the event certainly fell within it and the old 1.23 must still be there.
    if (drop_judged)
        QCOMPARE(p.ui().get_position->text(), QStringLiteral(" 1.23"));
    // ... while another name has its own time; without torque it stops there.
    p.ui().get_torque->setText(QStringLiteral("kept"));
    // Shown at once although get_pvct was shown less than a refresh earlier or has just been
    // dropped, because the times are kept by name. The marker text in the torque label would be
    // overwritten if this event went on to torque.
    p.page->update_info_slot(QStringLiteral("fast_get_pvc"), QString(), p.entry(0)->ip_str);
    QCOMPARE(p.ui().get_position->text(), QStringLiteral("-5.5"));
    QCOMPARE(p.ui().get_current->text(), QStringLiteral("-3.5"));
    QCOMPARE(p.ui().get_torque->text(), QStringLiteral("kept"));
    // After the refresh time the first name is shown again.
    wait_clock(p.clock, shown_by_ms + refresh_ms);
    // By now the late bound plus a full refresh has passed, so the event has to be shown, however
    // the time before was spent.
    put(7.0f);
    p.page->update_info_slot(QStringLiteral("get_pvct"), QString(), p.entry(0)->ip_str);
    QCOMPARE(p.ui().get_position->text(), QStringLiteral(" 7"));

    // An empty buffer stops the update at that quantity and keeps the time
    // unset, so the next event is tried at once.
    Page q;
    // A second page starts with empty buffers and no times recorded, which the first can no longer
    // offer.
    q.select(0);
    q.page->fetch_timer.stop();
    auto& c2 = q.entry(0)->thread->control_data;
    wait_clock(q.clock, refresh_ms + 1);
    // Only position has a sample. The update shows it, finds velocity empty and stops there, so
    // the label of velocity stays empty as well.
    c2.add_timedata_rt(2.0f, 1, c2.position);
    q.page->update_info_slot(QStringLiteral("get_pvc"), QString(), q.entry(0)->ip_str);
    QCOMPARE(q.ui().get_position->text(), QStringLiteral(" 2"));
    QCOMPARE(q.ui().get_velocity->text(), QString());
    c2.add_timedata_rt(3.0f, 2, c2.velocity);
    c2.add_timedata_rt(4.0f, 2, c2.current);
    // No wait comes before this call. Had the incomplete update recorded its time, this one would
    // be dropped and velocity would still be empty.
    q.page->update_info_slot(QStringLiteral("get_pvc"), QString(), q.entry(0)->ip_str);
    QCOMPARE(q.ui().get_velocity->text(), QStringLiteral(" 3"));
    QCOMPARE(q.ui().get_current->text(), QStringLiteral(" 4"));
    // Placed at the end so that the other checks run in any case. The test is then reported as
    // skipped and not as passed, since one of its claims was left open.
    if (!drop_judged)
        QSKIP("the machine kept the test away past the refresh time: the drop within it was not judged");
}

void TestInfoReplies::error_text_data()
{
    QTest::addColumn<QVector<int>>("words");
    // Each reported word gives EXTn:, with n counted from 1, then the value in decimal and hex, a
    // line break and the text of that position. With nothing to report the result is a plain zero
    // with the first text.
    QTest::addColumn<QString>("text");
    QVector<QString> const texts = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};
    // Bits 0 and 1 of word 1 do not count as an error: 3 has no bit above them, so the result is
    // the quiet one.
    QTest::addRow("quiet") << QVector<int>{0, 3, 0, 0, 0, 0, 0, 0} << "0 0x0\r\nt0";
    QTest::addRow("word 1 above bit 1") << QVector<int>{0, 4, 0, 0, 0, 0, 0, 0} << "EXT2:4 0x4\r\nt1";
    // The low bits are ignored in the decision but not removed from the value: 7 is reported
    // because of bit 2 and is printed as 7, not as 4.
    QTest::addRow("word 1 keeps its low bits") << QVector<int>{0, 7, 0, 0, 0, 0, 0, 0} << "EXT2:7 0x7\r\nt1";
    // The blocks follow one another without a separator, hence t0EXT8. A text has to bring its own
    // line break, as those in error_box_keeps_an_unchanged_text do.
    QTest::addRow("words 0 and 7") << QVector<int>{5, 0, 0, 0, 0, 0, 0, 2} << "EXT1:5 0x5\r\nt0EXT8:2 0x2\r\nt7";
    QTest::addRow("word 2") << QVector<int>{0, 0, 255, 0, 0, 0, 0, 0} << "EXT3:255 0xff\r\nt2";
    // A record of a single word is shown without the EXT1: prefix, even when it reports an error.
    // With eight words the same 5 has the prefix.
    QTest::addRow("single word") << QVector<int>{5} << "5 0x5\r\nt0";
    QTest::addRow("single zero") << QVector<int>{0} << "0 0x0\r\nt0";
    QTest::addRow("empty") << QVector<int>{} << "";
    QTest::addRow("two words quiet") << QVector<int>{0, 1} << "0 0x0\r\nt0";
    QTest::addRow("word 1 only") << QVector<int>{0, 8} << "EXT2:8 0x8\r\nt1";
}

void TestInfoReplies::error_text()
{
    QFETCH(QVector<int>, words);
    QFETCH(QString, text);
    QVector<QString> const texts = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};
    // The texts are cut to the number of words, so both lists have the same length, down to none
    // at all in the empty row.
    QCOMPARE(Info::error_text(words, texts.mid(0, words.size())), text);
}

void TestInfoReplies::error_box_keeps_an_unchanged_text()
{
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    auto& info = p.entry(0)->thread->info_data;
    info.error_code.set({{4}, {QStringLiteral("位置超限 Position limit\r\n")}});
    p.page->update_info_slot(QStringLiteral("get_error_code"), QString(), p.entry(0)->ip_str);
    // simplified() turns line breaks and runs of blanks into single blanks and trims the ends, so
    // the comparison does not depend on how the box stores its lines.
    QCOMPARE(p.ui().error_code->toPlainText().simplified(), QStringLiteral("4 0x4 位置超限 Position limit"));
    // The selection serves as a detector: replacing the text of the box would drop it. If it
    // survives the second identical event, the box was not rewritten, and a user can copy from it
    // while events keep coming.
    QTextCursor cursor = p.ui().error_code->textCursor();
    cursor.select(QTextCursor::Document);
    p.ui().error_code->setTextCursor(cursor);
    p.page->update_info_slot(QStringLiteral("get_error_code"), QString(), p.entry(0)->ip_str);
    QVERIFY(p.ui().error_code->textCursor().hasSelection());
    // A changed code must still get through. For zero the box shows just the Chinese part of the
    // text, while the error above keeps its English part too.
    info.error_code.set({{0}, {QStringLiteral("无错误 NoError\r\n")}});
    p.page->update_info_slot(QStringLiteral("get_error_code"), QString(), p.entry(0)->ip_str);
    QCOMPARE(p.ui().error_code->toPlainText().simplified(), QStringLiteral("0 0x0 无错误"));
}

void TestInfoReplies::third_generation_summary()
{
    Page p;
    p.select(1);
    p.page->fetch_timer.stop();
    // The image is read as 32-bit little-endian words, so word k starts at byte 4 * k. The highest
    // one used here, 148, ends at byte 595, well inside the 4096.
    QByteArray image(4096, '\0');
    auto put = [&image](int k, quint32 word) { qToLittleEndian(word, image.data() + 4 * k); };
    // The bits of the float are copied unchanged into an integer, which then takes the same
    // little-endian path as the whole numbers. A plain conversion would store 2 for 2.5.
    auto put_float = [&put](int k, float v) {
        quint32 w;
        std::memcpy(&w, &v, 4);
        put(k, w);
    };
    put(1, 1); // "反向"
    // The numbers are derived from the word index, so a wrong text tells which word was read: word
    // 2 holds 2.5 and word 11 holds 11.5.
    for (int k = 2; k <= 11; ++k)
        put_float(k, float(k) + 0.5f);
    // These four words are whole numbers: word 136 holds 1360. Read as floats they would be tiny
    // fractions.
    for (int k : {136, 139, 143, 146})
        put(k, quint32(k * 10));
    // A quarter of the index is exact in a float: word 137 gives 34.25 and word 148 gives 37. None
    // of the values occurs twice in the image, so two swapped fields cannot pass unnoticed.
    for (int k : {137, 138, 140, 141, 142, 144, 145, 147, 148})
        put_float(k, float(k) / 4.0f);
    p.entry(1)->thread->info_data.config_image.set(image);
    p.page->update_info_slot(QStringLiteral("rmaio_get_ctrl_config"), QString(), p.entry(1)->ip_str);
    QCOMPARE(toast_texts(p.notify), QStringList{p.entry(1)->ip_str + QStringLiteral("|配置参数已获取")});
    QCOMPARE(p.ui().direction->text(), QStringLiteral("反向"));
    QCOMPARE(p.ui().outputshaftratio->text(), QStringLiteral("2.5"));
    QCOMPARE(p.ui().maxpos_rad->text(), QStringLiteral("3.5"));
    QCOMPARE(p.ui().minpos_rad->text(), QStringLiteral("4.5"));
    QCOMPARE(p.ui().maxvel_rads->text(), QStringLiteral("5.5"));
    QCOMPARE(p.ui().maxcur_a->text(), QStringLiteral("6.5"));
    QCOMPARE(p.ui().maxtorque_nm->text(), QStringLiteral("7.5"));
    QCOMPARE(p.ui().maxacc_radss->text(), QStringLiteral("8.5"));
    QCOMPARE(p.ui().pvct_interfacelpfwc_v1->text(), QStringLiteral("9.5"));
    QCOMPARE(p.ui().pvct_interfacelpfwc_v2->text(), QStringLiteral("10.5"));
    QCOMPARE(p.ui().pvct_interfacelpfwc_v3->text(), QStringLiteral("11.5"));
    // From here on the block that starts at word 136 is checked, in the order of its words: an
    // integer divider comes first in each loop's group, followed by its floats.
    QCOMPARE(p.ui().posloopdiv->text(), QStringLiteral("1360"));
    QCOMPARE(p.ui().poskp->text(), QStringLiteral("34.25"));
    QCOMPARE(p.ui().poskd->text(), QStringLiteral("34.5"));
    QCOMPARE(p.ui().velloopdiv->text(), QStringLiteral("1390"));
    QCOMPARE(p.ui().velkp->text(), QStringLiteral("35"));
    QCOMPARE(p.ui().velki->text(), QStringLiteral("35.25"));
    QCOMPARE(p.ui().velfdbklpfwc->text(), QStringLiteral("35.5"));
    QCOMPARE(p.ui().curloopdiv->text(), QStringLiteral("1430"));
    QCOMPARE(p.ui().curloopwc->text(), QStringLiteral("36"));
    QCOMPARE(p.ui().curlooplowfreqgain->text(), QStringLiteral("36.25"));
    QCOMPARE(p.ui().pdloopdiv->text(), QStringLiteral("1460"));
    QCOMPARE(p.ui().pdkp->text(), QStringLiteral("36.75"));
    QCOMPARE(p.ui().pdkd->text(), QStringLiteral("37"));
    // A direction the catalogue lacks.
    put(1, 9);
    // The changed image has to be set again before the event, which makes the page read the record
    // and not this local array.
    p.entry(1)->thread->info_data.config_image.set(image);
    p.page->update_info_slot(QStringLiteral("rmaio_get_ctrl_config"), QString(), p.entry(1)->ip_str);
    QCOMPARE(p.ui().direction->text(), QStringLiteral("未知"));
}

void TestInfoReplies::unasked_replies_raise_no_toast_data()
{
    // clang-format off
    QTest::addColumn<bool>("ctrl");         // the channel it comes on (else comm)
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("event");     // the actuator thread's announcement
    QTest::addColumn<QString>("toast");
    // 1 for the four settings the fetch sequence reads and 0 for the rest, as the sequence does
    // not ask for a reboot, an upgrade or a zeroing.
    QTest::addColumn<int>("asked");         // answers the page waits for: its fetch sequence asked once
    QTest::addRow("network settings") << false << comm_config_reply << "get_comm_config" << "网络参数已获取" << 1;
    QTest::addRow("control configuration") << true
        << QByteArray(R"({"reqTarget":"/config","status":"OK","property":"get_ctrl_config","actuator_type":"ORX-60",)"
                      R"("sub_version":"V1","actuator_direction":1,"motor_type":1,"motor_hardware_type":1,)"
                      R"("motor_direction":1,"actuator_comm_hardware_type":1,"actuator_double_encoder_enable":0,)"
                      R"("actuator_reduction_ratio":9.98,"motor_max_speed":3000,"motor_max_acceleration":50000,)"
                      R"("motor_max_current":10.5})")
        << "get_ctrl_config" << "控制参数已获取" << 1;
    QTest::addRow("operation flags") << true
        << QByteArray(R"({"reqTarget":"/flag_of_operation","status":"OK","flag_do_use_store_motor_param":1,)"
                      R"("flag_do_use_store_pid_param":0,"actuator_double_encoder_enable":0})")
        << "get_flag_of_operation" << "标识已获取" << 1;
    QTest::addRow("gains") << true
        << QByteArray(R"({"reqTarget":"/pid_param","status":"OK","control_position_kp":1.5,"control_velocity_kp":2,)"
                      R"("control_velocity_ki":0.25,"control_PD_kp":30,"control_PD_kd":1})")
        << "get_pid_param" << "pid参数已获取" << 1;
    QTest::addRow("reboot") << false << QByteArray(R"({"reqTarget":"/reboot","status":"OK"})")
                            << "reboot_comm" << "重启消息已接收" << 0;
    QTest::addRow("upgrade accepted") << false << QByteArray(R"({"reqTarget":"/ota","status":"OK"})")
                                      << "ota" << "ota消息已接收" << 0;
    QTest::addRow("upgrade refused") << false << QByteArray(R"({"reqTarget":"/ota","status":"busy"})")
                                     << "ota" << "升级请求未被接受，执行器回复：busy" << 0;
    QTest::addRow("zero") << true << QByteArray(R"({"reqTarget":"/set_abs_zero","status":"OK"})")
                          << "set_abs_zero" << "绝编已置零" << 0;
    // clang-format on
}

// A peer at the selected actuator's address sends replies the page did not
// ask for: what they carry is shown, but only an answer to a request of the
// page is toasted, once per request.
void TestInfoReplies::unasked_replies_raise_no_toast()
{
    // All the replies of a row are equal. If the page toasted by content or by arrival there would
    // be 40 toasts, whereas counting its open requests gives the one or none in the asked column.
    QFETCH(bool, ctrl);
    QFETCH(QByteArray, reply);
    QFETCH(QString, event);
    QFETCH(QString, toast);
    QFETCH(int, asked);
    WiredPage w;
    QVERIFY(w.ready());
    int const before = w.toasts();
    QUdpSocket peer;
    // The source address decides which entry a reply belongs to, so the socket is bound to it.
    // Port 0 lets the system choose a free one.
    QVERIFY(peer.bind(QHostAddress(wired_ip), 0));
    int const count = 40;
    for (int i = 0; i < count; ++i) {
        QCOMPARE(peer.writeDatagram(reply, QHostAddress::LocalHost, ctrl ? w.ctrl_port : w.comm_port),
                 qint64(reply.size()));
        // Paced, so that loopback keeps every one of them.
        if (i % 8 == 7)
            QTest::qWait(5);
    }
    // Waiting for all 40 announcements makes the count below final. Without it a toast of a late
    // reply could be missed and the test would pass by chance.
    QTRY_COMPARE_WITH_TIMEOUT(w.announced.value(event), count, 10000);
    QStringList const texts = toast_texts(w.notify);
    QVERIFY2(w.toasts() - before == asked, qPrintable(QStringLiteral("%1 toasts for %2 replies: %3")
                                                          .arg(w.toasts() - before)
                                                          .arg(count)
                                                          .arg(texts.join(QLatin1Char(',')))));
    // The total alone would also fit a wrong toast. This checks that the one raised has the
    // expected address and text, and that none of that text is there when nothing was asked.
    QCOMPARE(texts.count(wired_ip + QLatin1Char('|') + toast), asked);
    // The missing toasts must not come from replies that were thrown away: the address they carry
    // has reached its label.
    if (event == QLatin1String("get_comm_config"))
        QCOMPARE(w.page->ui->ip->text(), QStringLiteral("192.168.137.7"));
}

// A peer that floods the selected actuator's replies nobody asked for keeps
// the GUI thread as punctual as the same flood from an address nobody
// knows (read and dropped by the channel), measured just before it.
void TestInfoReplies::unasked_reply_flood_keeps_the_gui_punctual()
{
    WiredPage w;
    QVERIFY(w.ready());
    // The page is on screen so that the cost of repainting it is part of what is measured.
    w.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.page.get()));
    int const before = w.toasts();
    LatenessProbe probe;
    // Both kinds of window send the same datagram to the same port and differ in sender and
    // duration alone, so the difference in lateness comes from the entry's thread and the page.
    auto const window = [&](QString const& ip, int ms) {
        return flood_window(probe, ip, w.comm_port, comm_config_reply, ms);
    };
    // The largest double lets the loop begin and is replaced by the result of the first round.
    double excess = std::numeric_limits<double>::max();
    // The best of up to four rounds counts, so a passing load on the machine does not fail the
    // test. With 10 ms in the control and 45 ms in the flood the excess is 35 ms and the loop
    // ends; with 80 ms it is 70 and another round follows.
    for (int round = 0; round < 4 && excess >= 50.0; ++round) {
        FloodWindow const control = window(stranger_ip, 1500);
        FloodWindow const flood = window(wired_ip, 3000);
        qInfo().nospace() << "round " << round + 1 << ": control GUI late " << control.late << " ms (90%), "
                          << control.worst << " ms (worst); flood of " << flood.sent << " datagrams, "
                          << w.announced.value(QStringLiteral("get_comm_config")) << " replies shown so far, GUI late "
                          << flood.late << " ms (90%), " << flood.worst << " ms (worst); " << w.toasts() - before
                          << " toasts";
        // A window without a single datagram would look perfectly punctual, so it fails the test
        // instead of counting as a good round.
        QVERIFY2(control.sent > 0 && flood.sent > 0, "a flooder could not bind or send");
        QVERIFY2(!flood.runaway, "the flood grew the process by more than 1 GiB");
        excess = std::min(excess, flood.late - control.late);
    }
    // Guards against a hollow success: the GUI would also be on time if the replies never got
    // through to the page.
    QVERIFY(w.announced.value(QStringLiteral("get_comm_config")) > 100);
    // The one answer the fetch sequence waited for.
    QVERIFY2(w.toasts() - before <= 1, qPrintable(QStringLiteral("%1 toasts").arg(w.toasts() - before)));
    // Still at 50 ms or more here means that no round came below the limit, and the message gives
    // the lowest excess found.
    QVERIFY2(excess < 50.0,
             qPrintable(QStringLiteral("90% of the GUI thread's ticks late by %1 ms more than in the control, "
                                       "in the best of the rounds")
                            .arg(excess)));
}

// The application object has to exist before the tests create widgets. The fixed 96 dpi keeps font
// sizes independent of the screen. qExec returns 0 when no test failed, and that becomes the exit
// code.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestInfoReplies test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_info_replies.moc"
