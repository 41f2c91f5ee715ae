// The information page: its form and the widths it lays out, the settings
// it follows, the version choosers, and end to end against the actuator
// simulator (127.0.9.x, discovery 127.0.9.250), with the detailed window
// following the selection and the screenshots.
#include "info_fixture.h"

// Tests the information page at two levels. The short tests build a Page from the fixture and
// check its widgets, grid and choosers directly. The long ones build a Bench, which runs the real
// channel threads against a simulator process, selects an actuator as a click would, and waits for
// texts and toasts to appear. SettingsFlags and AppSettings are shared by the whole process, so a
// test that changes them sets them before it builds its page and puts the old values back at its
// end. main() divides the slots between two runs of the program.
class TestInfoPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_info_tests(); }
    // The form test's shared page goes before any other test builds one.
    void init()
    {
        // Qt Test calls init() before each data row as well as before each function, and
        // currentTestFunction() gives the function's name without the row. The page therefore
        // survives from row to row of the form test and goes as soon as another function starts.
        if (qstrcmp(QTest::currentTestFunction(), "form_has_every_named_widget") != 0)
            form_page.reset();
    }
    // If the form test is the last function to run, no further init() follows to drop its page, so
    // it is dropped here.
    void cleanupTestCase() { form_page.reset(); }

    void form_has_every_named_widget_data();
    void form_has_every_named_widget();
    void construction();
    void long_captions_elide();
    void settings_flags_data();
    void settings_flags();
    void width_bands_data();
    void width_bands();
    void log_check_box_widens_the_log_column();
    void version_choosers();
    void end_to_end();
    void detailed_window_follows_the_selection_data();
    void detailed_window_follows_the_selection();
    void screenshots();

private:
    // Empty until the first row of form_has_every_named_widget() builds it.
    std::unique_ptr<Page> form_page;
};

void TestInfoPage::form_has_every_named_widget_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // The widget name serves as both the row's tag and its data, so a failing row says which
    // widget is missing. These names are the object names in the form: renaming a widget there
    // means renaming it here.
    const QStringList labels = {
        "comm_version_label", "drv_version_label", "get_position", "get_velocity", "get_current", "get_torque",
        "get_temp_mos", "get_temp_armature", "get_vbus", "uid", "mac", "label_a_type", "label_sub_version",
        "get_a_direction", "get_m_direction", "get_a_reduction_ratio", "get_m_type", "get_m_hardware_type",
        "get_a_hardware_type", "get_m_max_current", "get_m_max_speed", "get_m_max_acc", "get_a_cfg_abs_flag",
        "direction", "outputshaftratio", "maxpos_rad", "minpos_rad", "maxvel_rads", "maxcur_a", "maxtorque_nm",
        "maxacc_radss", "pvct_interfacelpfwc_v1", "pvct_interfacelpfwc_v2", "pvct_interfacelpfwc_v3", "posloopdiv",
        "poskp", "poskd", "velloopdiv", "velkp", "velki", "velfdbklpfwc", "curloopdiv", "curloopwc",
        "curlooplowfreqgain", "pdloopdiv", "pdkp", "pdkd"};
    // addRow() takes a printf format, so the name goes in through "%s" and is not itself read as
    // one. The kind can stay a plain literal because Qt Test stores a char const* as a QString.
    for (QString const& n : labels)
        QTest::addRow("%s", qPrintable(n)) << n << "QLabel";
    const QStringList buttons = {"rst_orx_assistant", "rst_dev", "comm_factory_btn", "comm_test_btn", "comm_devel_btn",
                                 "comm_cloud_btn", "comm_custom_btn", "drv_factory_btn", "drv_test_btn",
                                 "drv_devel_btn", "drv_cloud_btn", "drv_custom_btn", "get_flg_btn", "set_flg_btn",
                                 "set_abs_zero_btn", "get_pid_btn", "set_pid_btn", "get_network_btn",
                                 "set_network_btn", "get_cfg_btn", "set_cfg_btn", "detailed_config_push"};
    for (QString const& n : buttons)
        QTest::addRow("%s", qPrintable(n)) << n << "QPushButton";
    const QStringList edits = {"comm_custom_edit", "drv_custom_edit", "p_kp", "v_kp", "v_ki", "pd_kp", "pd_kd",
                               "ORX_sn", "gearbox_sn", "PCBA_sn", "ip", "subnet", "gateway", "dns1", "dns2",
                               "set_a_reduction_ratio", "set_m_max_current", "set_m_max_speed", "set_m_max_acc",
                               "set_a_cfg_abs_flag"};
    for (QString const& n : edits)
        QTest::addRow("%s", qPrintable(n)) << n << "QLineEdit";
    const QStringList combos = {"comm_combobox_edit", "drv_combobox_edit", "dhcp", "a_type", "sub_version",
                                "set_a_direction", "set_m_direction", "set_m_type", "set_m_hardware_type",
                                "set_a_hardware_type"};
    for (QString const& n : combos)
        QTest::addRow("%s", qPrintable(n)) << n << "QComboBox";
    for (char const* n : {"comm_combobox_choose", "drv_combobox_choose", "use_cfg_flg", "use_pid_flg",
                             "use_double_encoder_flg", "udp_log_flg"})
        QTest::addRow("%s", n) << QString::fromLatin1(n) << "QCheckBox";
    for (char const* n : {"error_code", "log_browser"})
        QTest::addRow("%s", n) << QString::fromLatin1(n) << "QTextBrowser";
    // For these containers the row really tests only that the name exists: inherits("QWidget")
    // holds for every widget, so a frame or a group box passes too.
    for (char const* n : {"ctrl_bar", "comm_version", "drv_version", "state", "flag", "pid", "network", "cfg",
                             "config_data_v2", "config_data_v3", "eth_log", "left_wgt", "right_wgt", "main_area"})
        QTest::addRow("%s", n) << QString::fromLatin1(n) << "QWidget";
    // clang-format on
}

void TestInfoPage::form_has_every_named_widget()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    // One page serves every row: a lookup changes nothing on it, and a
    // whole page per row costs more than all the rows' checks.
    if (!form_page)
        form_page = std::make_unique<Page>();
    Page& p = *form_page;
    // The search goes through all levels of children and gives null both when the name is unknown
    // and when it belongs to something that is no widget, such as a layout.
    QWidget* w = p.page->findChild<QWidget*>(name);
    QVERIFY2(w != nullptr, qPrintable(name));
    // inherits() compares class names along the base classes, so a subclass of the expected kind,
    // such as a specialised label, still passes.
    QVERIFY(w->inherits(kind.toLatin1().constData()));
}

void TestInfoPage::construction()
{
    Page p(true);
    Info& page = *p.page;
    QCOMPARE(page.objectName(), QStringLiteral("Info"));
    QCOMPARE(page.windowTitle(), QStringLiteral("信息 Info"));
    // With this attribute off, closing the page does not count towards ending the application when
    // its last window closes.
    QVERIFY(!page.testAttribute(Qt::WA_QuitOnClose));
    // The log timer runs from construction on, while the fetch timer must stay idle as long as no
    // actuator has been selected.
    QVERIFY(page.comm_log_timer.isActive());
    QCOMPARE(page.comm_log_timer.interval(), 150);
    QVERIFY(!page.fetch_timer.isActive());
    QCOMPARE(page.fetch_timer.interval(), 250);
    QCOMPARE(page.shown_protocol_version, 2);
    // No design-time sample is ever shown as data.
    QCOMPARE(p.ui().get_position->text(), QString());
    QCOMPARE(p.ui().comm_version_label->text(), QString());
    QCOMPARE(p.ui().ip->text(), QString());
    QCOMPARE(p.ui().label_a_type->text(), QString());
    QCOMPARE(p.ui().error_code->toPlainText(), QString());
    // Item 0 is blank, so a page that has read nothing claims neither state. Item 1 is "关闭", the
    // text end_to_end() expects back after writing index 1, and item 2 is "开启".
    QCOMPARE(p.ui().dhcp->count(), 3);
    QCOMPARE(p.ui().dhcp->itemText(0), QString());
    QCOMPARE(p.ui().dhcp->itemText(2), QStringLiteral("开启"));
    // Catalogue names after the empty item, in the catalogue's key order.
    auto items = [](QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    };
    // The extra parentheses around each list are needed: the preprocessor does not treat braces as
    // grouping, so the commas inside would otherwise split the macro's arguments.
    QCOMPARE(items(p.ui().set_a_direction), (QStringList{"", "Back", "Left", "Right"}));
    QCOMPARE(items(p.ui().set_m_direction), (QStringList{"", "CW", "a", "b"}));
    QCOMPARE(items(p.ui().set_m_type), (QStringList{"", "BLDC", "Half", "Texty"}));
    QCOMPARE(items(p.ui().set_m_hardware_type), (QStringList{"", "HW-A", "HW-All", "HW-Neg"}));
    QCOMPARE(items(p.ui().set_a_hardware_type), (QStringList{"", "EthA", "EthB"}));
    QCOMPARE(items(p.ui().a_type), (QStringList{"", "ORX-60"}));
    // Second-generation panel set at first.
    QVERIFY(!p.ui().pid->isHidden());
    // isHidden() is used and not isVisible(), because this page has not been shown: isVisible()
    // would be false for every widget on it, whereas isHidden() tells whether the widget itself
    // was hidden.
    QVERIFY(p.ui().config_data_v3->isHidden());
    QVERIFY(p.ui().detailed_config_push->isHidden());
    QVERIFY(p.ui().comm_combobox_choose->isChecked());
    QVERIFY(p.ui().comm_custom_edit->isHidden());
    QVERIFY(!p.ui().comm_combobox_edit->isHidden());
    QVERIFY(!p.ui().get_flg_btn->icon().isNull());
    QVERIFY(!p.ui().set_flg_btn->icon().isNull());
    QVERIFY(!p.ui().comm_factory_btn->icon().isNull());
    QVERIFY(!p.ui().detailed_config_push->icon().isNull());
}

void TestInfoPage::settings_flags_data()
{
    QTest::addColumn<bool>("flag");
    QTest::addRow("off") << false;
    QTest::addRow("on") << true;
}

// Both flags get the same value, so each row checks the two groups of fields together. The inner
// block destroys the page before the saved values go back, so no page lives through that change.
void TestInfoPage::settings_flags()
{
    QFETCH(bool, flag);
    bool const sn = SettingsFlags::open_set_sn;
    bool const alter = SettingsFlags::open_config_alter;
    SettingsFlags::open_set_sn = flag;
    SettingsFlags::open_config_alter = flag;
    {
        Page p;
        // The serial number fields are made read-only, not disabled, so their text can still be
        // selected and copied. The configuration inputs below are disabled outright.
        for (QLineEdit* e : {p.ui().ORX_sn, p.ui().gearbox_sn, p.ui().PCBA_sn})
            QCOMPARE(e->isReadOnly(), !flag);
        // The address field stays editable under either value, which shows that the serial number
        // flag does not lock the other line edits.
        QVERIFY(!p.ui().ip->isReadOnly());
        // The list's type is spelled out because it mixes combo boxes and line edits: from a bare
        // braced list of different pointer types the loop could not deduce an element type.
        for (QWidget* e : std::initializer_list<QWidget*>{
                 p.ui().set_a_direction, p.ui().set_a_hardware_type, p.ui().set_a_reduction_ratio,
                 p.ui().set_m_direction, p.ui().set_m_hardware_type, p.ui().set_m_max_acc, p.ui().set_m_max_current,
                 p.ui().set_m_max_speed, p.ui().set_m_type, p.ui().set_a_cfg_abs_flag})
            QCOMPARE(e->isEnabled(), flag);
        // These three do not depend on the flag and must stay enabled in both rows.
        QVERIFY(p.ui().a_type->isEnabled());
        QVERIFY(p.ui().sub_version->isEnabled());
        QVERIFY(p.ui().set_cfg_btn->isEnabled());
    }
    SettingsFlags::open_set_sn = sn;
    SettingsFlags::open_config_alter = alter;
}

void TestInfoPage::width_bands_data()
{
    QTest::addColumn<int>("width");
    // Three numbers for each widget. In the 750 row, {0, 0, 1, 0, 1, 1, 1, 0, 2} puts the left
    // panel at row 0, column 0, the right one at row 0, column 1, and the log at row 1, column 0,
    // spanning two columns.
    QTest::addColumn<QList<int>>("cells"); // row, column, colspan of left, right, log
    QTest::addColumn<QList<int>>("stretch");
    QTest::addColumn<int>("margin");
    // The widths sit on both sides of each switch: 749 and 750 for one or two columns, 995 and 996
    // for two or three. Moving a threshold by a single pixel makes a row fail.
    QTest::addRow("749 one column") << 749 << QList<int>{0, 0, 1, 1, 0, 1, 2, 0, 1} << QList<int>{1, 0, 0} << 10;
    QTest::addRow("750 two columns") << 750 << QList<int>{0, 0, 1, 0, 1, 1, 1, 0, 2} << QList<int>{1, 1, 0} << 5;
    QTest::addRow("995 two columns") << 995 << QList<int>{0, 0, 1, 0, 1, 1, 1, 0, 2} << QList<int>{1, 1, 0} << 5;
    QTest::addRow("996 three columns") << 996 << QList<int>{0, 0, 1, 0, 1, 1, 0, 2, 1} << QList<int>{1, 1, 1} << 20;
}

void TestInfoPage::width_bands()
{
    QFETCH(int, width);
    QFETCH(QList<int>, cells);
    QFETCH(QList<int>, stretch);
    QFETCH(int, margin);
    Page p;
    p.page->resize(width, 780);
    p.page->show();
    // The window system may apply the resize later, so the layout is read only after the page
    // reports the requested width.
    QTRY_COMPARE(p.page->width(), width);
    QGridLayout* grid = p.ui().main_layout;
    QWidget const* widgets[] = {p.ui().left_wgt, p.ui().right_wgt, p.ui().eth_log};
    for (int i = 0; i < 3; ++i) {
        int row = -1, col = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(const_cast<QWidget*>(widgets[i])), &row, &col, &rs, &cs);
        // Widget i owns cells 3 * i to 3 * i + 2. For the log, i is 2, so row, column and column
        // span are at 6, 7 and 8.
        QCOMPARE(row, cells.at(3 * i));
        QCOMPARE(col, cells.at(3 * i + 1));
        QCOMPARE(cs, cells.at(3 * i + 2));
    }
    // All three columns are checked, including the empty ones. A column no longer in use must have
    // stretch 0, or it would go on taking a share of the width.
    for (int c = 0; c < 3; ++c)
        QCOMPARE(grid->columnStretch(c), stretch.at(c));
    QCOMPARE(grid->contentsMargins(), QMargins(margin, margin, margin, margin));
    // The grid's spacing equals the margin except in the one-column band: margins 5 and 20 give
    // spacings 5 and 20, but margin 10 gives 5. The spacing inside the left and right panels
    // follows the margin in all bands.
    int const spacing = margin == 10 ? 5 : margin;
    QCOMPARE(grid->horizontalSpacing(), spacing);
    QCOMPARE(p.ui().left_layout->spacing(), margin);
    QCOMPARE(p.ui().right_layout->spacing(), margin);
}

void TestInfoPage::log_check_box_widens_the_log_column()
{
    Page p;
    // A width of 1200 lies in the three-column band, where the log has column 2 to itself and a
    // change of that column's stretch affects no other panel.
    p.page->resize(1200, 780);
    p.page->show();
    QTRY_COMPARE(p.page->width(), 1200);
    QCOMPARE(p.ui().main_layout->columnStretch(2), 1);
    p.ui().udp_log_flg->click();
    // Stretches of 1, 1 and 2 give the log about half of the width in place of a third, as far as
    // the minimum widths allow. The space has to come from the other columns, so the page must
    // keep its size.
    QCOMPARE(p.ui().main_layout->columnStretch(2), 2);
    QCOMPARE(p.page->size(), QSize(1200, 780));
    p.ui().udp_log_flg->click();
    QCOMPARE(p.ui().main_layout->columnStretch(2), 1);
}

void TestInfoPage::version_choosers()
{
    // For the second generation each entry pairs a communication version with a driver version.
    // The third generation's list, set below, holds plain version strings instead.
    QJsonArray releases;
    releases.append(QJsonObject{{"comm_version", "0.3.7.0"}, {"drv_version", "0.2.8.3"}});
    releases.append(QJsonObject{{"comm_version", "0.3.8.0"}, {"drv_version", "0.2.9.0"}});
    const QJsonArray saved = AppSettings::orx_version_json;
    const QJsonArray saved3 = AppSettings::v3_orx_version_json;
    AppSettings::orx_version_json = releases;
    AppSettings::v3_orx_version_json = QJsonArray{"3.0.1.2", "3.1.0"};
    {
        Page p;
        p.page->show();
        p.select(0);
        // Three items are the blank one plus the two releases, so release n of the array is at
        // index n + 1 in both lists.
        QCOMPARE(p.ui().comm_combobox_edit->count(), 3);
        QCOMPARE(p.ui().comm_combobox_edit->itemText(0), QString());
        QCOMPARE(p.ui().comm_combobox_edit->itemText(2), QStringLiteral("0.3.8.0"));
        QCOMPARE(p.ui().drv_combobox_edit->itemText(2), QStringLiteral("0.2.9.0"));
        // Picking one release picks its twin.
        p.ui().comm_combobox_edit->setCurrentIndex(1);
        QCOMPARE(p.ui().drv_combobox_edit->currentIndex(), 1);
        p.ui().drv_combobox_edit->setCurrentIndex(2);
        QCOMPARE(p.ui().comm_combobox_edit->currentIndex(), 2);
        // Either check box switches both rows between list and free text.
        p.ui().comm_combobox_choose->click();
        // One click has to turn off the other check box too. Both rows are then checked, since a
        // half-switched state would show a list in one row and free text in the other.
        QVERIFY(!p.ui().drv_combobox_choose->isChecked());
        QVERIFY(!p.ui().comm_custom_edit->isHidden());
        QVERIFY(!p.ui().drv_custom_edit->isHidden());
        QVERIFY(p.ui().comm_combobox_edit->isHidden());
        QVERIFY(p.ui().drv_combobox_edit->isHidden());
        p.ui().drv_combobox_choose->click();
        QVERIFY(p.ui().comm_combobox_choose->isChecked());
        QVERIFY(p.ui().comm_custom_edit->isHidden());
        QVERIFY(!p.ui().drv_combobox_edit->isHidden());
        p.finish_fetch();

        // Third generation: its own firmware list in the driver row only.
        p.select(1);
        QCOMPARE(p.ui().comm_combobox_edit->count(), 1);
        QCOMPARE(p.ui().drv_combobox_edit->count(), 3);
        QCOMPARE(p.ui().drv_combobox_edit->itemText(1), QStringLiteral("3.0.1.2"));
        // The communication list now holds its blank item alone and has no index 2 to follow with.
        // The driver's choice must stand all the same and not be reset by the pairing of the
        // second generation.
        p.ui().drv_combobox_edit->setCurrentIndex(2);
        QCOMPARE(p.ui().drv_combobox_edit->currentIndex(), 2);
        p.finish_fetch();
    }
    AppSettings::orx_version_json = saved;
    AppSettings::v3_orx_version_json = saved3;
}

namespace {

// Given both to the simulator and to the Bench's UdpCommThread. The two must use the same address
// for a search to find the simulated actuators.
const QHostAddress e2e_discovery(QStringLiteral("127.0.9.250"));

const QString e2e_first = QStringLiteral("127.0.9.101");

// Listening on port 0 lets the system choose an unused port. The probe closes on return, which
// leaves that port for HttpThread to bind; the number is 0 if listening failed.
int free_tcp_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The cloud file server on loopback: "/ota_config.json" from the fixture and
// one firmware image.
struct CloudServer : HttpStandIn
{
    // The routes are registered before listen(), so the first request already finds them. The
    // handlers hold the two byte arrays by value because they run long after the constructor's
    // parameters are gone.
    CloudServer(QByteArray ota_config, QByteArray image)
        : HttpStandIn(QHostAddress(QHostAddress::LocalHost), false)
    {
        server.Get("/ota_config.json", [ota_config](httplib::Request const&, httplib::Response& res) {
            res.set_content(ota_config.toStdString(), "application/json");
        });
        server.Get("/v3/orxv3_basic_v3.1.0.bin", [this, image](httplib::Request const&, httplib::Response& res) {
            ++image_hits;
            // The size is passed explicitly because the image contains zero bytes. Its first byte
            // in end_to_end() is already 0, so a string built from the bare pointer would be
            // empty.
            res.set_content(std::string(image.constData(), size_t(image.size())), "application/octet-stream");
        });
        listen();
    }
    // The server is stopped in this destructor, and not left to the base class, because the image
    // handler counts in image_hits, which is gone by the time the base class is destroyed.
    ~CloudServer() { stop(); }
    QString base() const { return address(); }

    // Atomic because the server's handler increments it while the test reads it from its own
    // thread.
    std::atomic<int> image_hits{0};
};

// The transport and the page as the main window wires them, on loopback.
struct Bench
{
    Bench()
        : clock(program_clock())
    {
        rows.init(&list);
        // The registry gets its clock before any channel is built or started on it, and the
        // channels and the page are given the same one, so their times can be compared.
        registry.clock = &clock;
        comm = std::make_unique<UdpCommThread>(2334, registry, clock, e2e_discovery);
        ctrl = std::make_unique<UdpCtrlThread>(2333, registry, clock);
        log = std::make_unique<UdpLogThread>(6666, registry, clock);
        http = std::make_unique<HttpThread>(registry, free_tcp_port());
        // The finder answers with loopback whatever address it is asked about, so HttpThread does
        // not depend on the network interfaces of the machine.
        http->set_address_finder([](QHostAddress const&) { return QStringLiteral("127.0.0.1"); });
        QObject::connect(http.get(), &HttpThread::udp_comm_send_signal, comm.get(), &UdpCommThread::udp_comm_send_slot);
        start_channel(*comm);
        start_channel(*ctrl, QThread::HighPriority);
        start_channel(*log);
        start_channel(*http, QThread::HighPriority);
        info = std::make_unique<Info>(registry, clock, nullptr);
        // The tests look for messages among the toasts still on screen. Up to 200 of them staying
        // for 60 seconds keep an early message findable after many later ones.
        notify.setMaxCount(200);
        notify.setShowQueueCount(false);
        notify.setDisplayTime(60000);
        notify_data.insert(QStringLiteral("icon"), QStringLiteral(":img/ok.svg"));
        info->notify_manager = &notify;
        info->notify_data = &notify_data;
        info->upgrade_dialog.notify_manager = &notify;
        // With the list as context object the lambda runs on the list's thread even when the
        // channel emits from its own, so it may touch the list and searches without a lock.
        QObject::connect(comm.get(), &UdpCommThread::dev_find_ok_slot, &list, [this] {
            // The bench has no fast channel, but create_dev_item_thread() takes a reference to a
            // unique_ptr, so it gets an empty one. That pointer lives on the heap for the rest of
            // the program, so the reference outlasts this call.
            static std::unique_ptr<UdpFastThread>& no_fast = *new std::unique_ptr<UdpFastThread>();
            rows.show_dev_item(list);
            registry.create_dev_item_thread(comm, ctrl, no_fast, log, http);
            // Counted last, so search() does not return before the rows and the actuator threads
            // exist.
            ++searches;
        });
    }

    // The order matters. The actuators go first, while the channels they were created with still
    // exist, and then the channels are stopped. The page follows while the notify manager and data
    // it points to are still there. Toasts shown for up to 60 seconds may still be open, so they
    // are deleted by hand.
    ~Bench()
    {
        registry.clear_dev_item();
        stop_channel(*comm);
        stop_channel(*ctrl);
        stop_channel(*log);
        stop_channel(*http);
        info.reset();
        for (NotifyWindow* wnd : notify.shownToasts())
            delete wnd;
    }

    // The queued call makes dev_find() run on the channel's own thread, and qWaitFor() keeps the
    // event loop going so that the answer can be handled here. False means nothing came within 6
    // seconds. Call it once for each Bench: searches is not reset, so a second call would not wait
    // for a new answer.
    bool search()
    {
        wait_clock(clock, 1400);
        QMetaObject::invokeMethod(comm.get(), &UdpCommThread::dev_find, Qt::QueuedConnection);
        return QTest::qWaitFor([this] { return searches > 0; }, 6000);
    }

    // Changing the current row in code does not emit itemClicked, so the signal is emitted by hand
    // to reach whatever listens for a user's click. The row must exist, because the item is passed
    // on unchecked.
    void select(int row)
    {
        list.setCurrentRow(row);
        emit list.itemClicked(list.item(row));
    }

    // The whole text has to match, in the form "title|message"; for an actuator's messages the
    // title is its address.
    bool toasted(QString const& text) const { return toast_texts(notify).contains(text); }

    // Declared first and so destroyed last: the channels and the page are built on this clock and
    // must not outlive it.
    QElapsedTimer clock;
    QListWidget list;
    DevListManager registry;
    SelectionRows rows{registry};
    NotifyManager notify;
    QVariantMap notify_data;
    std::unique_ptr<UdpCommThread> comm;
    std::unique_ptr<UdpCtrlThread> ctrl;
    std::unique_ptr<UdpLogThread> log;
    std::unique_ptr<HttpThread> http;
    std::unique_ptr<Info> info;
    int searches = 0;
};

} // namespace

void TestInfoPage::end_to_end()
{
    // As root the simulated actuators serve their configuration image on
    // the product's port 80; otherwise the image read is left out.
    bool const root = ::geteuid() == 0;
    // The simulator and the cloud server are declared before the Bench and so outlive it, which
    // means the channel threads are stopped while their peers still answer.
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--first-address"), e2e_first,
                       QStringLiteral("--generations"), QStringLiteral("2,3"), QStringLiteral("--discovery-address"),
                       e2e_discovery.toString(), QStringLiteral("--http-port"),
                       root ? QStringLiteral("80") : QStringLiteral("18090"), QStringLiteral("--ota-delay-ms"),
                       QStringLiteral("100")}));
    // 300 KiB, or 307200 bytes. The block number is mixed in so that neighbouring 256-byte blocks
    // differ: byte 0 is 0 and byte 256 is 1, where i * 131 alone would repeat every 256 bytes.
    QByteArray image(300 * 1024, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 131) ^ (i >> 8));
    CloudServer cloud(read_file(QStringLiteral(ORX_TEST_DATA_DIR "/cloud/ota_config.json")), image);
    QVERIFY(cloud.port > 0);

    Bench b;
    b.info->resize(1200, 780);
    b.info->show();
    QVERIFY(b.search());
    QCOMPARE(b.list.count(), 2);
    Ui_Info& ui = *b.info->ui;

    // Second generation: identity, network, gains, flags, configuration.
    b.select(0);
    // Generations "2,3" are expected in this order: entry 0 of the registry and row 0 of the list
    // are both the second-generation actuator.
    ActuatorThread* second = b.registry.get_item_manager_vect().at(0)->thread;
    const QString ip2 = b.registry.get_item_manager_vect().at(0)->ip_str;
    QTRY_COMPARE_WITH_TIMEOUT(ui.comm_version_label->text(), QStringLiteral("0.3.0.6"), 3000);
    QVERIFY(!ui.drv_version_label->text().isEmpty());
    QVERIFY(!ui.mac->text().isEmpty());
    // Of the four fetch messages only this one is waited for. The three checked right after it
    // must already have been shown by then, so the test also pins the order of the fetch sequence.
    QTRY_VERIFY_WITH_TIMEOUT(b.toasted(ip2 + QStringLiteral("|控制参数已获取")), 4000);
    QVERIFY(b.toasted(ip2 + QStringLiteral("|标识已获取")));
    QVERIFY(b.toasted(ip2 + QStringLiteral("|pid参数已获取")));
    QVERIFY(b.toasted(ip2 + QStringLiteral("|网络参数已获取")));
    QVERIFY(Info::is_ipv4_text(ui.ip->text()));
    QVERIFY(Info::is_ipv4_text(ui.subnet->text()));
    QVERIFY(!ui.dhcp->currentText().isEmpty());
    QVERIFY(!ui.uid->text().isEmpty());
    QVERIFY(!ui.ORX_sn->text().isEmpty());
    bool number = false;
    // toFloat() reports failure for an empty text too, so this proves that a gain arrived and that
    // it is a number.
    ui.p_kp->text().toFloat(&number);
    QVERIFY(number);
    QVERIFY(!ui.label_a_type->text().isEmpty());
    QVERIFY(!ui.get_m_max_speed->text().isEmpty());
    // Both generations leave the simulator's factory with one current limit.
    const QString max_current = ui.get_m_max_current->text();
    QVERIFY(max_current.toDouble() > 0.0);
    QVERIFY(second->control_data.info_selected_flag.load());
    QTRY_VERIFY_WITH_TIMEOUT(!ui.error_code->toPlainText().isEmpty(), 3000);
    // Live values, while the motion page would chart the actuator.
    second->control_data.run_chart_flag.store(true);
    QTRY_VERIFY_WITH_TIMEOUT(!ui.get_position->text().isEmpty(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!ui.get_temp_mos->text().isEmpty(), 3000);
    second->control_data.run_chart_flag.store(false);
    // The actuator's log.
    ui.udp_log_flg->click();
    QTRY_VERIFY_WITH_TIMEOUT(!ui.log_browser->toPlainText().isEmpty(), 3000);
    ui.udp_log_flg->click();

    // Gains written and read back.
    ui.p_kp->setText(QStringLiteral("12.5"));
    ui.v_kp->setText(QStringLiteral("0.75"));
    ui.set_pid_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(b.toasted(ip2 + QStringLiteral("|pid参数已设置")), 3000);
    // The fields are emptied before the read, otherwise the text just typed would satisfy the
    // comparison without any answer from the actuator.
    ui.p_kp->clear();
    ui.v_kp->clear();
    ui.get_pid_btn->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui.p_kp->text(), QStringLiteral("12.5"), 3000);
    QCOMPARE(ui.v_kp->text(), QStringLiteral("0.75"));

    // Network settings written and read back.
    ui.ip->setText(QStringLiteral("192.168.137.77"));
    ui.gateway->setText(QStringLiteral("192.168.137.254"));
    ui.dhcp->setCurrentIndex(1);
    ui.set_network_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(b.toasted(ip2 + QStringLiteral("|参数已设置")), 3000);
    ui.ip->clear();
    ui.gateway->clear();
    // The combo box is moved to the other state for the same reason: "关闭" can then appear only if
    // the read brought it.
    ui.dhcp->setCurrentIndex(2);
    ui.get_network_btn->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui.ip->text(), QStringLiteral("192.168.137.77"), 3000);
    QCOMPARE(ui.gateway->text(), QStringLiteral("192.168.137.254"));
    QCOMPARE(ui.dhcp->currentText(), QStringLiteral("关闭"));

    // Third generation: its panel set, identity and configuration image.
    b.select(1);
    ActuatorThread* third = b.registry.get_item_manager_vect().at(1)->thread;
    const QString ip3 = b.registry.get_item_manager_vect().at(1)->ip_str;
    QVERIFY(ui.pid->isHidden());
    // Selecting the third-generation actuator must also clear the flag of the one before, so that
    // just one of the two counts as selected.
    QVERIFY(!second->control_data.info_selected_flag.load());
    QVERIFY(third->control_data.info_selected_flag.load());
    QTRY_COMPARE_WITH_TIMEOUT(ui.drv_version_label->text().isEmpty(), false, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(b.toasted(ip3 + QStringLiteral("|网络参数已获取")), 3000);
    if (root) {
        QTRY_VERIFY_WITH_TIMEOUT(b.toasted(ip3 + QStringLiteral("|配置参数已获取")), 4000);
        QVERIFY(!ui.outputshaftratio->text().isEmpty());
        // A loop divider is a whole number, so a decimal point here would mean that the word was
        // formatted as a float.
        QVERIFY(!ui.posloopdiv->text().contains(QLatin1Char('.')));
        // The image's words where the page shows them: the current limit
        // under "最大电流", a position range around zero under "最大位置"
        // and "最小位置".
        QCOMPARE(ui.maxcur_a->text(), max_current);
        QVERIFY2(ui.maxpos_rad->text().toDouble() > 0.0, qPrintable(ui.maxpos_rad->text()));
        // The limits must mirror each other: a maximum of 12.5, for example, requires a minimum of
        // -12.5. The check before it rules out a range of zero, which would pass this one.
        QCOMPARE(ui.minpos_rad->text().toDouble(), -ui.maxpos_rad->text().toDouble());
    }

    // A custom upgrade: the dialog checks the release file, the page disables
    // the actuator and orders the image, the HTTP thread downloads and serves
    // it and the actuator fetches it. The product's image address is on the
    // cloud's HTTPS host; this bench's cloud answers plain HTTP on loopback.
    b.info->upgrade_dialog.cloud_server_seam = [&cloud] { return cloud.base(); };
    QList<QUrl> ordered;
    // Stands between the order and the download. It records the URL as the page made it, then
    // swaps scheme and host for the bench's cloud, keeps the path, and calls http_ota_slot()
    // through the HTTP object's event queue. The arguments are captured by value because the
    // queued call runs after the signal has returned.
    QObject::connect(
        third, &ActuatorThread::http_ota_signal, b.http.get(), [&](QUrl const& url, QHostAddress const& ip, int kind) {
            ordered << url;
            QUrl local(cloud.base() + url.path());
            QMetaObject::invokeMethod(
                b.http.get(), [&b, local, ip, kind] { b.http->http_ota_slot(local, ip, kind); }, Qt::QueuedConnection);
        });
    ui.drv_combobox_choose->setChecked(false);
    ui.drv_custom_edit->setVisible(true);
    ui.drv_custom_edit->setText(QStringLiteral("3.1.0"));
    ui.drv_custom_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(b.info->upgrade_dialog.isVisible(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(b.info->upgrade_dialog.ui->label_drv_Version->text(), QStringLiteral("3.1.0"), 3000);
    b.info->upgrade_dialog.ui->pushButton_upgrade_drv->click();
    // The size is compared with exactly 1, so an order sent twice for one click fails as well. The
    // same holds for the image downloads counted below.
    QTRY_COMPARE_WITH_TIMEOUT(ordered.size(), 1, 3000);
    QCOMPARE(ordered.first().path(), QStringLiteral("/v3/orxv3_basic_v3.1.0.bin"));
    QCOMPARE(ordered.first().scheme(), QStringLiteral("https"));
    QTRY_COMPARE_WITH_TIMEOUT(cloud.image_hits.load(), 1, 5000);
    // The text is "fetched 307200 bytes". Finding it in the actuator's log shows that the whole
    // image got there, not just that HttpThread downloaded it.
    const QString report = QStringLiteral("fetched %1 bytes").arg(image.size());
    ui.udp_log_flg->click();
    QTRY_VERIFY_WITH_TIMEOUT(ui.log_browser->toPlainText().contains(report), 10000);
    ui.udp_log_flg->click();
    // The server that hands the image to the actuator has to stop by itself once the transfer is
    // over.
    QTRY_VERIFY_WITH_TIMEOUT(!b.http->ota_server_running(), 5000);
}

void TestInfoPage::detailed_window_follows_the_selection_data()
{
    // clang-format off
    QTest::addColumn<QString>("fault");
    // The fault and its value are passed to the simulator unchanged, as an option and its
    // argument. The late column then selects which outcome the test expects.
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("late");  // images come, only late
    QTest::addRow("late image") << "--delay-ms" << "600" << true;
    QTest::addRow("bad seal") << "--corrupt" << "1.0" << false;
    // clang-format on
}

// Actuator A's values sit in the detailed window when the user selects B,
// whose image comes late or never: the window must not offer A's values as
// B's, and "set" must not write them into B's image.
void TestInfoPage::detailed_window_follows_the_selection()
{
    QFETCH(QString, fault);
    QFETCH(QString, value);
    QFETCH(bool, late);
    if (::geteuid() != 0)
        QSKIP("the simulated actuators serve their image on port 80 (root, in the test namespace)");
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--first-address"),
                       QStringLiteral("127.0.9.141"), QStringLiteral("--generations"), QStringLiteral("3,3"),
                       QStringLiteral("--discovery-address"), e2e_discovery.toString(), fault, value}));
    Bench b;
    // The detailed window has a notify pointer of its own, which Bench does not set. Without it
    // the refusal checked below could not be found among this bench's toasts.
    b.info->detailed_config_window->notify_manager = &b.notify;
    QVERIFY(b.search());
    QCOMPARE(b.list.count(), 2);
    // Both actuators are of the same generation, so they are looked up by address and not by row.
    // The test then does not depend on which of them answered the search first.
    DevItemManager* a = b.registry.get_dev_manager(QHostAddress(QStringLiteral("127.0.9.141")));
    DevItemManager* bee = b.registry.get_dev_manager(QHostAddress(QStringLiteral("127.0.9.142")));
    QVERIFY(a != nullptr && bee != nullptr);
    auto select = [&b](DevItemManager* entry) {
        b.list.setCurrentItem(b.rows.list_item(entry));
        emit b.list.itemClicked(b.rows.list_item(entry));
    };
    // Counts the configuration messages for one address. Toasts stay on screen, so the count adds
    // up: 1 after B's first image and 2 after its second.
    auto images = [&b](QString const& ip) {
        return toast_texts(b.notify).count(ip + QStringLiteral("|配置参数已获取"));
    };
    DetailedConfig& window = *b.info->detailed_config_window;
    // The leaf for word 6 of the image stands for the whole window: column 2 shows the value that
    // was read, and the editor holds the one to be written.
    QTreeWidgetItem* word6 = nullptr;
    for (QTreeWidgetItem* leaf : window.leaves()) {
        if (leaf->data(0, DetailedConfig::word_role).toInt() == 6)
            word6 = leaf;
    }
    QVERIFY(word6 != nullptr);
    auto* editor6 = qobject_cast<QLineEdit*>(window.editor(word6));
    QVERIFY(editor6 != nullptr);

    if (late) {
        // B's image was read once: B's thread holds it.
        select(bee);
        QTRY_COMPARE_WITH_TIMEOUT(images(bee->ip_str), 1, 8000);
        select(a);
        QTRY_COMPARE_WITH_TIMEOUT(images(a->ip_str), 1, 8000);
        QVERIFY(!word6->text(2).isEmpty());
    } else {
        // No image ever arrives; the user types into A's window.
        select(a);
    }
    editor6->setText(QStringLiteral("77"));

    QStringList sent_to_b;
    // Connected before B is selected, so every command sent to B from that moment on is recorded
    // by name.
    QObject::connect(bee, &DevItemManager::tx_data_signal, &b.list,
                     [&sent_to_b](QString const& name, ActuatorProtocol::ActuatorTxData const&) { sent_to_b << name; });
    // A's sequence ends with this selection before its image step: every
    // image dropped from here on is B's.
    int const dropped_before = dropped_images.load();
    select(bee);
    // There is no wait between the selection and these checks. A's values have to be gone by the
    // time the click has been handled, since a user could press "set" right after it.
    QCOMPARE(editor6->text(), QString());
    QCOMPARE(word6->text(2), QString());
    QCOMPARE(window.image_ip(), QString());
    window.ui->set_cfg_btn->click();
    QVERIFY(!sent_to_b.contains(QStringLiteral("rmaio_set_ctrl_config")));
    QVERIFY(b.toasted(QStringLiteral("警告|尚未获取配置参数，无法设置")));

    if (late) {
        // B's own image arrives: the window shows B's values, not A's.
        QTRY_COMPARE_WITH_TIMEOUT(images(bee->ip_str), 2, 8000);
        const QByteArray image = bee->thread->info_data.config_image.get();
        // Formatted with the window's own function, so the comparison is between equal texts. The
        // check against 77 makes sure B's value differs from the typed one, or a leftover from A
        // could pass for B's.
        const QString own = DetailedConfig::word_text(image, 6, DetailedConfig::WordType::Float32, QString());
        QVERIFY(own != QLatin1String("77"));
        QCOMPARE(editor6->text(), own);
        QCOMPARE(word6->text(2), own);
        QCOMPARE(window.image_ip(), bee->ip_str);
    } else {
        // Every image has a bad seal and is dropped: the window stays
        // empty, and "set" keeps refusing. Judged once B's image came and
        // was dropped, and a fetch step later.
        QTRY_VERIFY_WITH_TIMEOUT(!b.info->fetch_timer.isActive(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(dropped_images.load() > dropped_before, 8000);
        QVERIFY(wait_past(Info::fetch_interval_ms));
        QCOMPARE(images(bee->ip_str), 0);
        QCOMPARE(editor6->text(), QString());
        window.ui->set_cfg_btn->click();
        QVERIFY(!sent_to_b.contains(QStringLiteral("rmaio_set_ctrl_config")));
    }
    // Leaves no fetch step to fire while the Bench is being taken down.
    b.info->fetch_timer.stop();
}

// With ORX_SCREENSHOT_DIR set (tests/screenshots.sh, under Xvfb): the page
// for a second- and a third-generation simulated actuator, in Chinese and
// in English, at the form's own size, and its log panel at two screen sizes.
void TestInfoPage::screenshots()
{
    const QString out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh sets it under Xvfb)");
    QVERIFY(QDir().mkpath(out));
    bool const root = ::geteuid() == 0;
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--first-address"),
                       QStringLiteral("127.0.9.121"), QStringLiteral("--generations"), QStringLiteral("2,3"),
                       QStringLiteral("--discovery-address"), e2e_discovery.toString(), QStringLiteral("--http-port"),
                       root ? QStringLiteral("80") : QStringLiteral("18091")}));
    const QJsonArray saved = AppSettings::orx_version_json;
    const QJsonArray saved3 = AppSettings::v3_orx_version_json;
    // Set before the Bench builds its page, so that the version lists in the pictures have
    // entries.
    AppSettings::orx_version_json = QJsonArray{QJsonObject{{"comm_version", "0.3.7.0"}, {"drv_version", "0.2.8.3"}}};
    AppSettings::v3_orx_version_json = QJsonArray{"3.1.0"};
    Bench b;
    b.info->resize(1200, 780);
    b.info->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.info.get()));
    QVERIFY(b.search());
    QCOMPARE(b.list.count(), 2);
    Ui_Info& ui = *b.info->ui;
    QTranslator english;
    // Chinese has to come first: the translator is installed at the start of the second pass and
    // stays until the loop is over. redraw_ui_slots() then puts the new language on the page that
    // is already open.
    for (QString const& language : {QStringLiteral("zh"), QStringLiteral("en")}) {
        if (language == QLatin1String("en")) {
            QVERIFY(english.load(QStringLiteral("://Language/linguist_en.qm")));
            QCoreApplication::installTranslator(&english);
            b.info->redraw_ui_slots();
        }
        for (int row = 0; row < 2; ++row) {
            b.select(row);
            ActuatorThread* thread = b.registry.get_item_manager_vect().at(size_t(row))->thread;
            thread->control_data.run_chart_flag.store(true);
            ui.udp_log_flg->setChecked(true);
            // Shot once the fetch sequence ended and live values, the
            // temperature and the log are on the page.
            QTRY_VERIFY_WITH_TIMEOUT(!b.info->fetch_timer.isActive() && !ui.get_position->text().isEmpty()
                                         && !ui.get_temp_mos->text().isEmpty()
                                         && !ui.log_browser->toPlainText().isEmpty(),
                                     10000);
            // Live values and the log are switched off before the picture is taken, once the wait
            // has seen them on the page.
            thread->control_data.run_chart_flag.store(false);
            ui.udp_log_flg->setChecked(false);
            // Row 0 is the second generation and row 1 the third, so the first picture is
            // info_gen2_zh.png.
            const QString name = QStringLiteral("info_gen%1_%2.png").arg(row == 0 ? 2 : 3).arg(language);
            QVERIFY(b.info->grab().save(QDir(out).filePath(name)));
        }
        // The log panel at two screen sizes: a stored log many screens long,
        // which opens at its newest line, and a line too long to show whole.
        b.registry.get_item_manager_vect().at(0)->thread->info_data.log.update([](ActuatorInfoData::log_t& log) {
            for (int i = 1; i <= 300; ++i)
                log.history += QStringLiteral("stored line %1\n").arg(i);
        });
        b.select(1);
        // Selecting the actuator afresh makes the page take up the history just stored behind its
        // back.
        b.select(0);
        ui.udp_log_flg->setChecked(true);
        QString long_line = QStringLiteral("dump ");
        // Each piece is 7 characters long and gives its own offset in hex: after the 5 characters
        // of "dump " come "0x0005 " and "0x000c ". The modulo keeps the number within the four
        // digits. At three times the limit the line has to be cut, and the ellipsis awaited below
        // is the sign of that.
        while (long_line.size() < 3 * LogView::max_line_chars)
            long_line += QStringLiteral("0x%1 ").arg(long_line.size() % 4096, 4, 16, QLatin1Char('0'));
        b.info->update_info_slot(QStringLiteral("udp_log"), long_line,
                                 b.registry.get_item_manager_vect().at(0)->ip_str);
        // The file names carry the size, as in info_log_1366x768_zh.png, so the pictures of the
        // two sizes and languages do not overwrite each other.
        for (QSize const size : {QSize(1366, 768), QSize(1920, 1080)}) {
            b.info->resize(size);
            // Shot once the page has its size and the long line is shown.
            QTRY_VERIFY_WITH_TIMEOUT(b.info->size() == size && ui.log_browser->toPlainText().contains(QChar(0x2026)),
                                     5000);
            const QString name =
                QStringLiteral("info_log_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(language);
            QVERIFY(b.info->grab().save(QDir(out).filePath(name)));
        }
        ui.udp_log_flg->setChecked(false);
        // Back to the first size, so the next language's pictures of the two generations match
        // those already taken.
        b.info->resize(1200, 780);
    }
    // A translator works for the whole application. It is taken out so that tests running later
    // find the Chinese texts they compare with.
    QCoreApplication::removeTranslator(&english);
    AppSettings::orx_version_json = saved;
    AppSettings::v3_orx_version_json = saved3;
}

// A caption wider than its label ends in an ellipsis and offers the whole
// text as tooltip; the label's text itself stays whole.
void TestInfoPage::long_captions_elide()
{
    QWidget host;
    auto* label = new QLabel(QStringLiteral("The cut-off frequency of the current/torque feedback filter"), &host);
    CaptionElider elider;
    elider.watch(label);
    host.resize(600, 40);
    // 120 pixels are too narrow for the caption, while the 590 set further down leave room for all
    // of it.
    label->setGeometry(0, 0, 120, 20);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // repaint() paints at once, where update() would only queue it, so the tooltip can be checked
    // on the next line without waiting for events.
    label->repaint();
    QCOMPARE(label->toolTip(), label->text());
    QCOMPARE(label->text(), QStringLiteral("The cut-off frequency of the current/torque feedback filter"));
    label->setGeometry(0, 0, 590, 20);
    label->repaint();
    // Once the caption fits, the tooltip has to go again, since it would merely repeat what is
    // already readable.
    QCOMPARE(label->toolTip(), QString());
}

// The simulator tests take most of this program's time: ctest runs it as
// two shares at once, each led by one of them and taking every second of
// the other functions.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestInfoPage test;
    // Returns the share, 0 or 1, that runs a function. The two simulator tests are matched by
    // name, so one that is renamed falls under the index rule and may land in the same share as
    // the other. Otherwise index 4 goes to share 0 and index 5 to share 1.
    return test_shares::run(test, argc, argv, 2, [](QByteArray const& name, int index) {
        if (name == "end_to_end")
            return 0;
        if (name == "detailed_window_follows_the_selection")
            return 1;
        return index % 2;
    });
}
#include "tst_info_page.moc"
