// The information page: its form, device selection and polling, reply
// handling, writes and firmware buttons, offscreen against loopback entries
// and end to end against the actuator simulator.
#include "info/detailed_config.h"
#include "info/info.h"
#include "info/log_view.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_log.h"
#include "http_stand_in.h"
#include "gzip_answer.h"
#include "link_sim.h"
#include "protocol/actuator_protocol.h"
#include "protocol/settings_flags.h"
#include "widgets/caption_elider.h"
#include "app/dev_list.h"
#include "settings/app_settings.h"
#include "widgets/kit_resources.h"
#include "upgrade/upgrade_confirmation.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"
#include "ui_detailed_config.h"
#include "ui_info.h"
#include "ui_upgrade_confirmation.h"
#include "control_timer.h"
#include "test_shares.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTranslator>
#include <QTreeWidgetItem>
#include <QReadLocker>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include <httplib.h>
#include <unistd.h>
#include <memory>


namespace {

// Reads a whole file into memory. A file that cannot be opened gives an empty array, the same
// result as an empty file, so a wrong path shows up only when the caller parses or uses the bytes.
QByteArray read_file(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Fills the two process-wide catalogues that the page takes its names and error texts from.
// QVERIFY here returns from this helper alone: a failed load marks the running test as failed, but
// the caller carries on. It runs once for the whole program, and once more from
// preset_names_stay_in_the_folder, which swaps the catalogue for its own and has to put this one
// back.
void load_catalogues()
{
    QVERIFY(
        ActuatorProtocol::datafile_init(read_file(QStringLiteral(ORX_TEST_DATA_DIR "/catalog_orx_ctrl_param.json"))));
    QVERIFY(ActuatorProtocol::error_code_init(
        read_file(QStringLiteral(ORX_TEST_DATA_DIR "/catalog_error_code_parsing.json"))));
}

// One request as it left the page: name, record and time on the test clock.
struct Sent
{
    QString name;
    // True when the request came through tx_data_signal. For a plain tx_signal it stays false and
    // data holds a default record, so compare fields of data only after looking at this flag.
    bool with_data = false;
    ActuatorProtocol::ActuatorTxData data;
    // Taken from Page::timer, which starts at the end of the Page constructor, and not from
    // Page::clock, on which the actuator threads keep their deadlines. The two have different zero
    // points and must not be compared.
    qint64 ms = 0;
    // Address of the registry entry whose signal was recorded. Tests use it to tell which actuator
    // a request was meant for, since the request name is the same for several of them.
    QString ip;
};

// Turns the toasts now on screen into "title|body" strings, for example "警告|当前未选择设备", so a test
// can compare the whole list in one step. Toasts that have already been closed or deleted are not
// part of it, which is why the benches keep the limit on shown toasts high.
QStringList toast_texts(NotifyManager const& notify)
{
    QStringList texts;
    for (NotifyWindow* wnd : notify.shownToasts()) {
        const QVariantMap data = wnd->data();
        texts << data.value(QStringLiteral("title")).toString() + QLatin1Char('|')
                     + data.value(QStringLiteral("body")).toString();
    }
    return texts;
}

// Configuration images the HTTP thread dropped, told by its debug line,
// counted from whichever thread writes it.
std::atomic<int> dropped_images{0};
// Null until initTestCase installs the counting handler. It then holds the handler that was active
// before, so that messages still reach it.
QtMessageHandler earlier_handler = nullptr;

// Message handler that counts one kind of line and passes everything on. The match is on the
// beginning of the text, so rewording that debug message in the HTTP thread leaves the counter at
// zero and makes the bad seal row of detailed_window_follows_the_selection time out. Passing the
// message on keeps the normal test output working.
void count_dropped_images(QtMsgType type, QMessageLogContext const& context, QString const& text)
{
    if (text.startsWith(QLatin1String("param_list dropped")))
        ++dropped_images;
    if (earlier_handler != nullptr)
        earlier_handler(type, context, text);
}

// One clock for every bench of the run, started with the test program. The
// comm channel takes a search only once its clock is past its hold-off,
// which this clock is after the first bench.
QElapsedTimer const& program_clock()
{
    // The timer is const, so it has to be running before it is stored: the lambda starts a local
    // one and returns it, and the copy keeps the same starting point. Being a function static this
    // happens on the first call, which initTestCase makes on purpose.
    static QElapsedTimer const clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock;
}

// The page over a registry of loopback entries whose actuator threads exist
// but do not run: every request the page sends is recorded instead.
struct Page
{
    // Tests that do not time the fetch sequence run it at a fast pace.
    explicit Page(bool real_timing = false, QVector<int> const& generations = {2, 3, 1})
    {
        // The clock has to run before the threads and the page are built, because they receive it
        // in their constructors and measure against it from then on.
        clock.start();
        rows.init(&list);
        registry.clock = &clock;
        for (int i = 0; i < generations.size(); ++i) {
            const QString ip = QStringLiteral("127.0.9.%1").arg(10 + i);
            registry.add_dev_item(QHostAddress(ip), QStringLiteral("orx"), QStringLiteral("0.2.0.%1").arg(i),
                                  QStringLiteral("0.3.0.%1").arg(i), QStringLiteral("00:00:00:00:00:%1").arg(i),
                                  generations.at(i));
        }
        rows.show_dev_item(list);
        for (auto const& entry : registry.get_item_manager_vect()) {
            // The thread object is built but start() is not called, so nothing is sent or
            // received. Its info_data and control_data are still plain storage that tests fill by
            // hand, and its wait_deadline still shows whether the page asked for a hold-back.
            entry->thread = new ActuatorThread(entry->address, entry->ip_str, entry->firmware_version,
                                               entry->driver_version, clock, entry->protocol_version);
            // The raw pointer is captured by the two lambdas below. That holds because the entry
            // is also the sender: when the registry destroys it, its connections go with it and
            // the lambdas cannot run again.
            DevItemManager* e = entry.get();
            QObject::connect(e, &DevItemManager::tx_signal, &list, [this, e](QString const& name) {
                sent << Sent{name, false, {}, timer.elapsed(), e->ip_str};
            });
            QObject::connect(e, &DevItemManager::tx_data_signal, &list,
                             [this, e](QString const& name, ActuatorProtocol::ActuatorTxData const& data) {
                                 sent << Sent{name, true, data, timer.elapsed(), e->ip_str};
                             });
        }
        // A high limit keeps each toast of a test on show at once. With a low one later toasts
        // would wait in a queue and be missing from toast_texts, which compares complete lists.
        notify.setMaxCount(100);
        notify.setShowQueueCount(false);
        notify_data.insert(QStringLiteral("icon"), QStringLiteral(":img/ok.svg"));
        // Built after the registry has its entries and the list its rows, as in a session where
        // devices were found before the page is used. The toast manager and its data are plain
        // pointers set right afterwards, before a test can trigger a warning.
        page = std::make_unique<Info>(registry, clock, nullptr);
        page->notify_manager = &notify;
        page->notify_data = &notify_data;
        page->resize(1200, 780);
        if (!real_timing)
            page->fetch_timer.setInterval(5);
        // Zero point of Sent::ms. Started last, so the time spent building the page does not
        // count.
        timer.start();
    }

    ~Page()
    {
        // The page goes first, while everything it points to is still alive. Without the explicit
        // reset, member order would destroy sent before page, and a request sent while the page is
        // torn down would be recorded into a dead list.
        page.reset();
        for (NotifyWindow* wnd : notify.shownToasts())
            delete wnd;
    }

    // Borrowed pointer, owned by the registry. It dangles after clear_dev_item(), so tests that
    // clear the devices must not keep it.
    DevItemManager* entry(int i) const { return registry.get_item_manager_vect().at(size_t(i)).get(); }

    // Acts like a mouse click on a row. Setting the current item from code makes the list announce
    // the new current row but not a click, so the click signal is sent by hand. The page reacts to
    // both: the first switches the panels, the second starts the fetch sequence.
    void select(int i)
    {
        list.setCurrentItem(rows.list_item(entry(i)));
        emit list.itemClicked(rows.list_item(entry(i)));
    }

    // Changes the current row to none without a click, so just the part of the page that follows
    // the current row hears of it.
    void deselect() { list.setCurrentItem(nullptr); }

    Ui_Info& ui() { return *page->ui; }

    // Names of the recorded requests in sending order. The identity and log polls come from a
    // separate 150 ms timer and would land at unpredictable places between the others, so they are
    // left out by default. The comparison is on whole names: "get_comm_config" stays in although
    // "get_comm" is skipped.
    QStringList names(bool skip_poll = true) const
    {
        QStringList out;
        for (Sent const& s : sent) {
            if (skip_poll && (s.name == QLatin1String("get_comm") || s.name == QLatin1String("udp_log")))
                continue;
            out << s.name;
        }
        return out;
    }

    // Lets a running fetch sequence end, so the next one starts at step 0.
    // Looked at every few milliseconds: the fast sequence ends within a few
    // tens of them, and most tests wait for it.
    void finish_fetch()
    {
        // Returns at once when no sequence is running. Like other checks in a helper, a failure
        // here marks the test failed but returns only from this function.
        QVERIFY2(QTest::qWaitFor([this] { return !page->fetch_timer.isActive(); }, 3000),
                 "the fetch sequence did not end");
    }

    // The time base shared by the registry, the actuator threads and the page. Deadlines and the
    // refresh throttle of the live values are read against it.
    QElapsedTimer clock;
    QElapsedTimer timer;
    QListWidget list;
    DevListManager registry;
    // Declared after the registry because it is constructed with a reference to it.
    DevList rows{registry};
    NotifyManager notify;
    QVariantMap notify_data;
    std::unique_ptr<Info> page;
    QList<Sent> sent;
};

} // namespace

// QtTest runs the private slots as tests, in the order they are declared, and feeds each one that
// has a "_data" partner the rows of that partner. Apart from form_page the tests share no bench:
// each builds its own Page or Bench. What they do share is global state, namely the catalogues,
// the settings and the working directory, so a test that changes one of these puts it back at its
// end.
class TestInfoPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        init_shell_resources();
        load_catalogues();
        // Signals that carry these two types cross from one thread to another in the end to end
        // tests. A queued signal copies its arguments by type name, so Qt must know the types
        // before the first one is emitted.
        qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
        qRegisterMetaType<QHostAddress>("QHostAddress");
        // The previous handler is what the install call returns, and count_dropped_images hands
        // every message on to it.
        earlier_handler = qInstallMessageHandler(count_dropped_images);
        // Called for its side effect alone: the first call starts the clock, and starting it here
        // gives it a head start on the benches that come later.
        program_clock();
    }
    // The form test's shared page goes before any other test builds one.
    void init()
    {
        // init() runs before each row of a test too, so the shared page must survive from row to
        // row of the form test. The first row of another test then drops it.
        if (qstrcmp(QTest::currentTestFunction(), "form_has_every_named_widget") != 0)
            form_page.reset();
    }
    // Covers a run in which no other test follows the form test, so that the page is gone while
    // the application object still exists.
    void cleanupTestCase() { form_page.reset(); }

    void form_has_every_named_widget_data();
    void form_has_every_named_widget();
    void construction();
    void long_captions_elide();
    void settings_flags_data();
    void settings_flags();
    void selection_fetch_sequence_data();
    void selection_fetch_sequence();
    void selection_shows_its_panel_set_at_once_data();
    void selection_shows_its_panel_set_at_once();
    void emptying_the_list_clears_the_page();
    void fetch_restarts_for_another_actuator_data();
    void fetch_restarts_for_another_actuator();
    void flag_write_needs_its_flags();
    void upgrade_reply_states_data();
    void upgrade_reply_states();
    void poll_sends_identity_and_log();
    void no_selection_sends_nothing();
    void width_bands_data();
    void width_bands();
    void log_check_box_widens_the_log_column();
    void version_choosers();
    void type_and_sub_version_fill_the_editors();
    void replies_data();
    void replies();
    void replies_of_other_devices_change_nothing();
    void live_values_data();
    void live_values();
    void live_values_throttle();
    void error_text_data();
    void error_text();
    void error_box_keeps_an_unchanged_text();
    void third_generation_summary();
    void language_switch_clears_and_refetches();
    void restart_button_ends_the_loop_with_the_restart_code();
    void selection_shows_the_log_history();
    void log_view_data();
    void log_view();
    void log_view_keeps_the_newest_text();
    void log_view_adds_in_batches();
    void log_flood_keeps_the_gui_responsive_data();
    void log_flood_keeps_the_gui_responsive();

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

    void firmware_buttons_data();
    void firmware_buttons();
    void firmware_buttons_need_a_device();
    void confirmations_data();
    void confirmations();
    void confirmation_goes_to_the_pressed_actuator();
    void ota_with_fast_port_holds_back_and_warns_once();

    void end_to_end();
    void detailed_window_follows_the_selection_data();
    void detailed_window_follows_the_selection();
    void screenshots();

private:
    std::unique_ptr<Page> form_page;
};

// ------------------------------------------------------------------ form

void TestInfoPage::form_has_every_named_widget_data()
{
    // clang-format off
    QTest::addColumn<QString>("name");
    // Class name the widget must have or derive from, as Qt's meta-object system spells it.
    QTest::addColumn<QString>("kind");
    const QStringList labels = {
        "comm_version_label", "drv_version_label", "get_position", "get_velocity", "get_current", "get_torque",
        "get_temp_mos", "get_temp_armature", "get_vbus", "uid", "mac", "label_a_type", "label_sub_version",
        "get_a_direction", "get_m_direction", "get_a_reduction_ratio", "get_m_type", "get_m_hardware_type",
        "get_a_hardware_type", "get_m_max_current", "get_m_max_speed", "get_m_max_acc", "get_a_cfg_abs_flag",
        "direction", "outputshaftratio", "maxpos_rad", "minpos_rad", "maxvel_rads", "maxcur_a", "maxtorque_nm",
        "maxacc_radss", "pvct_interfacelpfwc_v1", "pvct_interfacelpfwc_v2", "pvct_interfacelpfwc_v3", "posloopdiv",
        "poskp", "poskd", "velloopdiv", "velkp", "velki", "velfdbklpfwc", "curloopdiv", "curloopwc",
        "curlooplowfreqgain", "pdloopdiv", "pdkp", "pdkd"};
    // The widget name doubles as the row name, so a failure in the output says directly which
    // widget is missing.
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
    // For these the kind is the base class QWidget, so the class check passes whatever they really
    // are. The rows check that the name exists and can be found.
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
    // The search goes through the whole tree below the page, so it does not matter in which panel
    // or layout a widget sits. Moving one between panels keeps this test green, renaming one does
    // not.
    QWidget* w = p.page->findChild<QWidget*>(name);
    QVERIFY2(w != nullptr, qPrintable(name));
    // inherits() also accepts subclasses, so a label may be replaced by a class derived from
    // QLabel without touching the table.
    QVERIFY(w->inherits(kind.toLatin1().constData()));
}

void TestInfoPage::construction()
{
    // Real timing keeps the page's own fetch interval. With the default fast pace the bench would
    // have overwritten the 250 ms checked below.
    Page p(true);
    Info& page = *p.page;
    QCOMPARE(page.objectName(), QStringLiteral("Info"));
    QCOMPARE(page.windowTitle(), QStringLiteral("信息 Info"));
    QVERIFY(!page.testAttribute(Qt::WA_QuitOnClose));
    // The poll timer runs from construction on, with or without a selection, while the fetch timer
    // waits for one. no_selection_sends_nothing shows that the poll stays silent until a device is
    // selected.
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
    // The three items are empty, off and on. Other tests rely on these positions: index 0 means no
    // choice, 1 is off and 2 is on.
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
    // These lists come from the test catalogue loaded in initTestCase, with an empty entry in
    // front so that "nothing chosen" is a valid state. The names are sorted because a JSON object
    // in Qt keeps its keys in sorted order, whatever their order in the file.
    QCOMPARE(items(p.ui().set_a_direction), (QStringList{"", "Back", "Left", "Right"}));
    QCOMPARE(items(p.ui().set_m_direction), (QStringList{"", "CW", "a", "b"}));
    QCOMPARE(items(p.ui().set_m_type), (QStringList{"", "BLDC", "Half", "Texty"}));
    QCOMPARE(items(p.ui().set_m_hardware_type), (QStringList{"", "HW-A", "HW-All", "HW-Neg"}));
    QCOMPARE(items(p.ui().set_a_hardware_type), (QStringList{"", "EthA", "EthB"}));
    QCOMPARE(items(p.ui().a_type), (QStringList{"", "ORX-60"}));
    // Second-generation panel set at first.
    QVERIFY(!p.ui().pid->isHidden());
    QVERIFY(p.ui().config_data_v3->isHidden());
    QVERIFY(p.ui().detailed_config_push->isHidden());
    // A ticked box stands for choosing from the list, so the free text edit is hidden and the
    // combo box shown. version_choosers checks the switch between the two.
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

void TestInfoPage::settings_flags()
{
    QFETCH(bool, flag);
    // The settings are global to the program. They are saved, set before the page is built, and
    // restored after the inner block has destroyed that page.
    bool const sn = SettingsFlags::open_set_sn;
    bool const alter = SettingsFlags::open_config_alter;
    SettingsFlags::open_set_sn = flag;
    SettingsFlags::open_config_alter = flag;
    {
        Page p;
        for (QLineEdit* e : {p.ui().ORX_sn, p.ui().gearbox_sn, p.ui().PCBA_sn})
            QCOMPARE(e->isReadOnly(), !flag);
        // The address edit is the counterpart: the serial number setting must lock the serial
        // number edits alone and leave the network ones open for typing.
        QVERIFY(!p.ui().ip->isReadOnly());
        for (QWidget* e : std::initializer_list<QWidget*>{
                 p.ui().set_a_direction, p.ui().set_a_hardware_type, p.ui().set_a_reduction_ratio,
                 p.ui().set_m_direction, p.ui().set_m_hardware_type, p.ui().set_m_max_acc, p.ui().set_m_max_current,
                 p.ui().set_m_max_speed, p.ui().set_m_type, p.ui().set_a_cfg_abs_flag})
            QCOMPARE(e->isEnabled(), flag);
        // Type, sub-version and the write button stay usable with the setting off, so a complete
        // catalogue entry can still be chosen and written. The setting locks the single value
        // editors above.
        QVERIFY(p.ui().a_type->isEnabled());
        QVERIFY(p.ui().sub_version->isEnabled());
        QVERIFY(p.ui().set_cfg_btn->isEnabled());
    }
    SettingsFlags::open_set_sn = sn;
    SettingsFlags::open_config_alter = alter;
}

// ------------------------------------------------------ selection and polls

void TestInfoPage::selection_fetch_sequence_data()
{
    // Index of the registry entry to select. The expected requests leave out the polls, and steps
    // names the fetch tick, counted from 1, on which each request must go out.
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("steps"); // fetch tick of each request (1-4)
    QTest::addRow("second generation") << 0
                                       << QStringList{"get_flag_of_operation", "get_pid_param", "get_comm_config",
                                                      "get_ctrl_config"}
                                       << QList<int>{1, 2, 3, 4};
    // The third generation has no flags or gains to ask for, yet the first two ticks still pass:
    // its network request goes out on tick 3 and not on tick 1. A change that skipped the empty
    // ticks would keep the names right and fail on the times.
    QTest::addRow("third generation") << 1 << QStringList{"get_comm_config", "rmaio_get_ctrl_config"}
                                      << QList<int>{3, 4};
    QTest::addRow("first generation") << 2
                                      << QStringList{"get_flag_of_operation", "get_pid_param", "get_comm_config",
                                                     "get_ctrl_config"}
                                      << QList<int>{1, 2, 3, 4};
}

void TestInfoPage::selection_fetch_sequence()
{
    QFETCH(int, index);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, steps);
    // Real timing, since the test is about when each request leaves, 250 ms apart.
    Page p(true);
    p.page->show();
    // The control: a timer of the same interval started with the selection.
    QList<qint64> control;
    // Requests are compared with the ticks of this timer and not with absolute times. A busy
    // machine delays both timers alike, so the difference stays small where a comparison with 250,
    // 500 or 750 ms would fail.
    QTimer control_timer;
    control_timer.setInterval(250);
    QObject::connect(&control_timer, &QTimer::timeout, [&] { control << p.timer.elapsed(); });
    p.sent.clear();
    const qint64 start = p.timer.elapsed();
    p.select(index);
    // Started in the same turn of the event loop as the selection, so the two timers begin with
    // next to no offset.
    control_timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(!p.page->fetch_timer.isActive(), 3000);
    // One control tick past the last step: a further step would have come
    // by then.
    QTRY_VERIFY_WITH_TIMEOUT(control.size() >= 5, 5000);
    control_timer.stop();
    QCOMPARE(p.names(), expected);
    // The same filter as names(), repeated here because the times and addresses are needed as
    // well.
    QList<Sent> fetched;
    for (Sent const& s : p.sent) {
        if (s.name != QLatin1String("get_comm") && s.name != QLatin1String("udp_log"))
            fetched << s;
    }
    for (int i = 0; i < fetched.size(); ++i) {
        // For the third generation the first request has step 3, so it is held against
        // control.at(2), the third tick, about 750 ms after the selection. The request may be up
        // to 60 ms away from that tick on either side, far less than the 250 ms between two steps.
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
    // One network panel serves all generations and is moved between the two columns. indexOf()
    // gives -1 for a layout that does not hold it, so the two checks together prove that it was
    // moved and not left in both.
    QCOMPARE(p.ui().left_layout->indexOf(p.ui().network) >= 0, v3);
    QCOMPARE(p.ui().right_layout->indexOf(p.ui().network) >= 0, !v3);
    if (!v3)
        QVERIFY(p.ui().right_layout->indexOf(p.ui().network) < p.ui().right_layout->indexOf(p.ui().cfg));
    int row = -1, col = -1, rs = 0, cs = 0;
    // In the third generation the zero button moves up to row 0, because the flag widgets that
    // otherwise fill the rows above it are hidden. The column stays the same.
    p.ui().gridLayout_6->getItemPosition(p.ui().gridLayout_6->indexOf(p.ui().set_abs_zero_btn), &row, &col, &rs, &cs);
    QCOMPARE(row, v3 ? 0 : 4);
    QCOMPARE(col, 3);
    // Stretch factors of the left column, top to bottom. They change with the generation because
    // hidden panels would otherwise keep their share of the height.
    QList<int> const stretches = v3 ? QList<int>{1, 1, 1, 10, 20, 10} : QList<int>{1, 2, 2, 3, 2, 3};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(p.ui().left_layout->stretch(i), stretches.at(i));
    // Item 0 is the empty entry, so item 1 is the first real type. It shows that the list of types
    // was exchanged along with the panels.
    QCOMPARE(p.ui().a_type->itemText(1), v3 ? QStringLiteral("ORX-V3-80") : QStringLiteral("ORX-60"));
    // The flag must be set on exactly one thread. If it stayed set on an earlier one, two
    // actuators would count as selected.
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
    // Visibility is asked with isVisibleTo(), which answers whether a widget would show if the
    // page were shown. The result therefore does not depend on the page being on screen, which
    // isVisible() would.
    bool const v3 = generation == 3;
    QStringList wrong;
    // Collects the differences and goes on, so one failing comparison in a test lists everything
    // that is wrong with the panel set and not just the first widget.
    auto expect = [&](char const* what, bool got, bool want) {
        if (got != want)
            wrong << QStringLiteral("%1 is %2").arg(QLatin1String(what), got ? "true" : "false");
    };
    // Compared as "is it 3", so a page left at generation 2 when 1 is wanted is not reported here.
    // The two have the same panels, and selection_fetch_sequence compares the exact number.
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

void TestInfoPage::selection_shows_its_panel_set_at_once_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // A mouse press and an arrow key both change the current row, but only the mouse goes on to
    // deliver a click. The rows exist for both ways because the click has extra effects.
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
void TestInfoPage::selection_shows_its_panel_set_at_once()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, by_mouse);
    // At the real pace the first fetch step is 250 ms away, so the state seen right after the
    // press cannot have come from a timer step.
    Page p(true);
    {
        auto& info = p.entry(to)->thread->info_data;
        // The history is read and written by different threads in the product, so even here, with
        // no thread running, it is changed under its lock like everywhere else.
        QWriteLocker l(&info.udp_log_lock);
        info.log_history = QStringLiteral("log of the next one\n");
    }
    p.page->show();
    p.list.resize(300, 400);
    p.list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.list));
    p.select(from);
    // Makes sure the starting point is right. Otherwise a page that had not switched at all could
    // pass the later check for the wrong reason.
    QCOMPARE(panel_set_mismatch(*p.page, p.ui(), p.entry(from)->protocol_version), QString());
    // What the previous actuator showed.
    p.ui().uid->setText(QStringLiteral("uid of the previous one"));
    // These texts are put straight into the widgets, one from each kind of panel, so that it shows
    // if the switch forgets to clear one of them.
    p.ui().p_kp->setText(QStringLiteral("12.5"));
    p.ui().ip->setText(QStringLiteral("127.0.9.10"));
    p.ui().log_browser->setPlainText(QStringLiteral("log of the previous one"));
    p.ui().maxcur_a->setText(QStringLiteral("40"));
    p.sent.clear();

    // The rectangle is in viewport coordinates, which is why the mouse events go to
    // list.viewport() and not to the list itself. An empty rectangle would mean the row is
    // scrolled away and the press would miss it.
    const QRect row = p.list.visualItemRect(p.rows.list_item(p.entry(to)));
    QVERIFY(!row.isEmpty());
    if (by_mouse)
        QTest::mousePress(p.list.viewport(), Qt::LeftButton, {}, row.center());
    else
        QTest::keyClick(&p.list, to > from ? Qt::Key_Down : Qt::Key_Up);
    // The registry's idea of the selected device follows the current row, so it has changed before
    // the click is complete.
    QCOMPARE(p.registry.get_selected_dev_manager(), p.entry(to));
    // No event loop ran: no timer step can have switched anything.
    QCOMPARE(p.names(), QStringList());
    QCOMPARE(panel_set_mismatch(*p.page, p.ui(), p.entry(to)->protocol_version), QString());
    QCOMPARE(p.ui().uid->text(), QString());
    QCOMPARE(p.ui().p_kp->text(), QString());
    QCOMPARE(p.ui().ip->text(), QString());
    QCOMPARE(p.ui().maxcur_a->text(), QString());
    // The log is the one panel that is not merely emptied: the stored history of the newly
    // selected actuator takes the place of the old text.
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
        // The flag that marks the selected actuator moves with the click. After an arrow key it
        // stays with the old one although the panels already belong to the new one.
        QCOMPARE(p.entry(from)->thread->control_data.info_selected_flag.load(), true);
        QCOMPARE(p.entry(to)->thread->control_data.info_selected_flag.load(), false);
    }
    p.page->fetch_timer.stop();
}

// Clearing the devices deletes the rows one by one while the registry's
// entries are being destroyed; the current row moves on each deletion, and
// the page must not look into the half-emptied registry. Once the list is
// empty, nothing of the removed actuator stays on the page.
void TestInfoPage::emptying_the_list_clears_the_page()
{
    // Real timing keeps the fetch sequence from finishing or writing anything while the rows are
    // being removed.
    Page p(true);
    p.select(1);
    // Marker texts stand in for values read from the actuator. One of them left over after the
    // clearing would show data of a device that no longer exists.
    p.ui().uid->setText(QStringLiteral("removed uid"));
    p.ui().ip->setText(QStringLiteral("192.168.137.5"));
    p.ui().ORX_sn->setText(QStringLiteral("removed sn"));
    p.ui().log_browser->setPlainText(QStringLiteral("removed log"));
    // Removes the selected entry along with the others. The interesting part happens inside this
    // call, where the current row jumps to a neighbour whose entry may be gone already. A page
    // that looked it up there would read freed memory.
    p.registry.clear_dev_item();
    QCOMPARE(p.list.count(), 0);
    QCOMPARE(p.registry.get_selected_dev_manager(), nullptr);
    // The page may do its clearing in a later turn of the event loop, after the registry has
    // settled, so this check waits. Once it holds, the other fields are read without waiting
    // because they are cleared in the same go.
    QTRY_COMPARE(p.ui().uid->text(), QString());
    QCOMPARE(p.ui().ip->text(), QString());
    QCOMPARE(p.ui().ORX_sn->text(), QString());
    QCOMPARE(p.ui().log_browser->toPlainText(), QString());
    p.page->fetch_timer.stop();
}

void TestInfoPage::fetch_restarts_for_another_actuator_data()
{
    QTest::addColumn<bool>("click");
    // A click starts the sequence by itself. The arrow key row covers the other case, a sequence
    // that is already running when the current row moves, which has to start over for the new
    // actuator.
    QTest::addRow("click") << true;
    QTest::addRow("arrow keys") << false;
}

// The sequence of one actuator is half way when the user moves to another:
// that one gets every step of its own sequence, flags and gains included.
void TestInfoPage::fetch_restarts_for_another_actuator()
{
    QFETCH(bool, click);
    // At 250 ms a step there is time to act between the second and the third request. At the fast
    // pace the sequence could run past the middle before the test gets its turn.
    Page p(true);
    p.select(0);
    // Half way: the gains of the first are asked for, its network not yet.
    QTRY_VERIFY_WITH_TIMEOUT(p.names().contains(QStringLiteral("get_pid_param")), 3000);
    // Confirms that the sequence really is between step 2 and step 3. Without it the test would
    // still pass on a sequence that had already finished, and would prove nothing about a restart.
    QVERIFY(!p.names().contains(QStringLiteral("get_comm_config")));
    // Marks where the requests for the second actuator begin. What was sent earlier went to the
    // first one and is not looked at again.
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
        // No request may still go to the first actuator after the move, not even one step that was
        // due at that moment.
        QCOMPARE(s.ip, p.entry(2)->ip_str);
        second << s.name;
    }
    // A sequence that kept its position would go on with the network request and leave out the
    // flags and gains, so the full list of four is the point of the test.
    QCOMPARE(second, (QStringList{"get_flag_of_operation", "get_pid_param", "get_comm_config", "get_ctrl_config"}));
}

// The flag check boxes hold a reading only after the actuator's flags came:
// cleared boxes written would switch off what the actuator has on.
void TestInfoPage::flag_write_needs_its_flags()
{
    Page p;
    // The fetch runs and its requests are recorded, but no reply comes because nothing answers on
    // this bench. So the flags count as not yet read when the button is pressed.
    p.select(0);
    p.finish_fetch();
    p.sent.clear();
    p.ui().set_flg_btn->click();
    QCOMPARE(p.names(), QStringList());
    QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|标识尚未获取，未设置")});

    ActuatorThread::ActuatorInfoData& info = p.entry(0)->thread->info_data;
    // The reply is imitated the way it happens in the product: the values go into the actuator's
    // record first, then the page is told the name of the reply and reads them from there.
    info.flag_do_use_store_motor_param.set(1);
    info.flag_do_use_store_pid_param.set(1);
    info.flag_actuator_double_encoder_enable.set(0);
    p.page->update_info_slot(QStringLiteral("get_flag_of_operation"), QString(), p.entry(0)->ip_str);
    p.ui().set_flg_btn->click();
    QCOMPARE(p.names(), QStringList{QStringLiteral("set_flag_of_operation")});
    // The three values sent must be the ones just read, since the check boxes were filled from
    // that reply and not touched by hand.
    QCOMPARE(p.sent.last().data.flag_do_use_store_motor_param, 1);
    QCOMPARE(p.sent.last().data.flag_do_use_store_pid_param, 1);
    QCOMPARE(p.sent.last().data.flag_actuator_double_encoder_enable, 0);

    // Another actuator: the first one's reading does not count for it.
    p.select(2);
    p.finish_fetch();
    p.sent.clear();
    p.ui().set_flg_btn->click();
    QCOMPARE(p.names(), QStringList());
    // The two warnings of this test have the same text and the first is still on show, along with
    // the toast for the read, so the last one is the one to look at.
    QCOMPARE(toast_texts(p.notify).last(), QStringLiteral("警告|标识尚未获取，未设置"));
}

void TestInfoPage::upgrade_reply_states_data()
{
    // clang-format off
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("toast");
    // Icon resource expected on the toast. An empty string means that the toast carries no icon,
    // which is how a refusal is told apart from a success.
    QTest::addColumn<QString>("icon");
    QTest::addRow("accepted") << "OK" << "ota消息已接收" << ":img/ok.svg";
    QTest::addRow("busy") << "busy" << "升级请求未被接受，执行器回复：busy" << "";
    QTest::addRow("error") << "error" << "升级请求未被接受，执行器回复：error" << "";
    // A reply without a state is a refusal like others. The message then simply ends after the
    // colon.
    QTest::addRow("no state") << "" << "升级请求未被接受，执行器回复：" << "";
    // clang-format on
}

// Only an accepted upgrade request looks like success.
void TestInfoPage::upgrade_reply_states()
{
    QFETCH(QString, state);
    QFETCH(QString, toast);
    QFETCH(QString, icon);
    Page p;
    p.select(0);
    p.finish_fetch();
    // The state travels in the second argument, so nothing needs to be put into the actuator's
    // record for this event.
    p.page->update_info_slot(QStringLiteral("ota"), state, p.entry(0)->ip_str);
    QCOMPARE(toast_texts(p.notify), QStringList{p.entry(0)->ip_str + QLatin1Char('|') + toast});
    // The bench sets the success icon in the shared toast data, so a refusal must clear it for its
    // own toast. Checking the toast's own copy shows that it did.
    QCOMPARE(p.notify.shownToasts().last()->data().value(QStringLiteral("icon")).toString(), icon);
}

void TestInfoPage::poll_sends_identity_and_log()
{
    Page p;
    p.select(0);
    p.finish_fetch();
    // Counted in the poll timer's own ticks (this connection runs after the
    // page's), beside a control timer of 150 ms started with the count: a
    // busy machine delays both alike.
    int ticks = 0;
    // While target is -1 no window is being counted: ticks starts above it, so the comparison in
    // the tick handler cannot be true.
    int target = -1;
    int control_ticks = 0;
    int control_at_target = 0;
    QList<Sent> window;
    QTimer control;
    // Same timer type as the page's poll timer. A coarse and a precise timer may drift apart by
    // some percent, which would show up as a difference between the two counts.
    control.setTimerType(p.page->comm_log_timer.timerType());
    control.setInterval(150);
    connect(&control, &QTimer::timeout, &p.list, [&] { ++control_ticks; });
    // Slots run in the order they were connected, so when this one sees a tick the page has
    // already sent what belongs to it. The list is copied at the target tick, because the wait
    // below may notice it later, when further requests have been added.
    connect(&p.page->comm_log_timer, &QTimer::timeout, &p.list, [&] {
        if (++ticks == target) {
            window = p.sent;
            control_at_target = control_ticks;
        }
    });
    // Counts the identity and log requests of exactly n poll ticks. It waits for a tick first, so
    // that the window starts right after one, and starts the control timer at the same moment.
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
        // The time limit is twenty times the nominal length, 27 seconds for n = 9. It is there to
        // end a run that hangs. Whether the pace is right is judged by the control timer below.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= n, 20 * 150 * n);
        control.stop();
        comm = 0;
        log = 0;
        for (Sent const& s : qAsConst(window)) {
            comm += s.name == QLatin1String("get_comm") ? 1 : 0;
            log += s.name == QLatin1String("udp_log") ? 1 : 0;
        }
        // Proves the 150 ms interval: n poll ticks must have taken as long as n control ticks,
        // give or take two. With n = 9 the control count has to lie between 7 and 11.
        QVERIFY2(qAbs(control_at_target - n) <= 2,
                 qPrintable(
                     QStringLiteral("%1 poll ticks against %2 control ticks of 150 ms").arg(n).arg(control_at_target)));
    };
    // One identity poll every third 150 ms tick; no log while switched off.
    int comm = 0, log = 0;
    // Nine is a multiple of three on purpose. Wherever in its cycle of three the poll happens to
    // be, nine ticks in a row hold three identity polls, so the starting point does not matter.
    count(9, comm, log);
    QCOMPARE(comm, 3);
    QCOMPARE(log, 0);

    p.ui().udp_log_flg->setChecked(true);
    // The log requests use the ticks that the identity poll leaves free: of nine ticks three ask
    // for the identity and the other six for the log.
    count(9, comm, log);
    QCOMPARE(comm, 3);
    QCOMPARE(log, 6);
    // Every request of the poll goes to the selected device.
    for (Sent const& s : p.sent)
        QCOMPARE(s.ip, p.entry(0)->ip_str);
}

void TestInfoPage::no_selection_sends_nothing()
{
    Page p;
    // Started by hand, since without a selection nothing starts it. At the fast pace it fires many
    // times during the wait, and none of those ticks may send a request.
    p.page->fetch_timer.start();
    QVERIFY(wait_past(700));
    QCOMPARE(p.sent.size(), 0);
    // The timer is still active because the sequence does not advance without a device. It waits
    // for one and does not give up.
    QVERIFY(p.page->fetch_timer.isActive());
    p.page->fetch_timer.stop();
    // A click that leaves nothing selected only clears the page.
    p.ui().uid->setText(QStringLiteral("x"));
    // A null item is what is left when the click hits no row. The page must neither look into it
    // nor start a sequence for it.
    emit p.list.itemClicked(nullptr);
    QCOMPARE(p.ui().uid->text(), QString());
    QVERIFY(!p.page->fetch_timer.isActive());
}

void TestInfoPage::width_bands_data()
{
    QTest::addColumn<int>("width");
    // Nine numbers, three per widget. In the first row of the table they read: left at (0,0),
    // right at (1,0), log at (2,0), each one column wide, which is a single column with the panels
    // stacked.
    QTest::addColumn<QList<int>>("cells"); // row, column, colspan of left, right, log
    QTest::addColumn<QList<int>>("stretch");
    QTest::addColumn<int>("margin");
    // The widths come in pairs on either side of a limit: 749 and 750, then 995 and 996. Moving a
    // limit by one pixel in the page breaks one of these rows.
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
    // A resize may need the event loop to take effect once the page is shown, and the arrangement
    // follows the resize, so the test waits for the width before looking at the grid.
    QTRY_COMPARE(p.page->width(), width);
    QGridLayout* grid = p.ui().main_layout;
    QWidget const* widgets[] = {p.ui().left_wgt, p.ui().right_wgt, p.ui().eth_log};
    for (int i = 0; i < 3; ++i) {
        int row = -1, col = -1, rs = 0, cs = 0;
        // indexOf() gives the position in the layout's item list, which getItemPosition() turns
        // into row, column and spans. The row span is fetched because the call needs somewhere to
        // put it, and is not checked.
        grid->getItemPosition(grid->indexOf(const_cast<QWidget*>(widgets[i])), &row, &col, &rs, &cs);
        QCOMPARE(row, cells.at(3 * i));
        QCOMPARE(col, cells.at(3 * i + 1));
        QCOMPARE(cs, cells.at(3 * i + 2));
    }
    // The grid keeps the stretch of a column even when no widget is in it any more. When the page
    // goes from three columns to one, the unused columns must be set back to 0 or they would take
    // up width.
    for (int c = 0; c < 3; ++c)
        QCOMPARE(grid->columnStretch(c), stretch.at(c));
    QCOMPARE(grid->contentsMargins(), QMargins(margin, margin, margin, margin));
    // The single column is the exception: its outer margin is 10 but its spacing is 5. For the
    // other two arrangements margin and spacing are the same number.
    int const spacing = margin == 10 ? 5 : margin;
    QCOMPARE(grid->horizontalSpacing(), spacing);
    QCOMPARE(p.ui().left_layout->spacing(), margin);
    QCOMPARE(p.ui().right_layout->spacing(), margin);
}

void TestInfoPage::log_check_box_widens_the_log_column()
{
    Page p;
    // 1200 lies in the three column range, where the log has a column of its own that can be
    // widened.
    p.page->resize(1200, 780);
    p.page->show();
    QTRY_COMPARE(p.page->width(), 1200);
    QCOMPARE(p.ui().main_layout->columnStretch(2), 1);
    p.ui().udp_log_flg->click();
    QCOMPARE(p.ui().main_layout->columnStretch(2), 2);
    // The wider log column has to come out of the other columns. The page as a whole must not
    // grow, or ticking the box would resize the window.
    QCOMPARE(p.page->size(), QSize(1200, 780));
    p.ui().udp_log_flg->click();
    // Unticking goes back to the factor of the width range, so switching the log on and off leaves
    // no trace in the arrangement.
    QCOMPARE(p.ui().main_layout->columnStretch(2), 1);
}

void TestInfoPage::version_choosers()
{
    // Two releases with both version numbers each. The position in this array is what links the
    // two combo boxes: entry 1 of either list is the first release, after the empty item.
    QJsonArray releases;
    releases.append(QJsonObject{{"comm_version", "0.3.7.0"}, {"drv_version", "0.2.8.3"}});
    releases.append(QJsonObject{{"comm_version", "0.3.8.0"}, {"drv_version", "0.2.9.0"}});
    const QJsonArray saved = AppSettings::orx_version_json;
    const QJsonArray saved3 = AppSettings::v3_orx_version_json;
    AppSettings::orx_version_json = releases;
    // The third generation has a single firmware, so its list holds plain version strings and not
    // pairs.
    AppSettings::v3_orx_version_json = QJsonArray{"3.0.1.2", "3.1.0"};
    {
        Page p;
        p.page->show();
        p.select(0);
        // Two releases and the empty entry.
        QCOMPARE(p.ui().comm_combobox_edit->count(), 3);
        QCOMPARE(p.ui().comm_combobox_edit->itemText(0), QString());
        QCOMPARE(p.ui().comm_combobox_edit->itemText(2), QStringLiteral("0.3.8.0"));
        QCOMPARE(p.ui().drv_combobox_edit->itemText(2), QStringLiteral("0.2.9.0"));
        // Picking one release picks its twin.
        p.ui().comm_combobox_edit->setCurrentIndex(1);
        // The twin is found by position. Setting one box triggers the other, whose own change must
        // not start the round again.
        QCOMPARE(p.ui().drv_combobox_edit->currentIndex(), 1);
        p.ui().drv_combobox_edit->setCurrentIndex(2);
        QCOMPARE(p.ui().comm_combobox_edit->currentIndex(), 2);
        // Either check box switches both rows between list and free text.
        p.ui().comm_combobox_choose->click();
        // Clicking one check box has to change the other as well. Both rows are checked below,
        // because a half switched state would take one version from a list and the other from an
        // edit.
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
        // The communication list is down to its empty item, since that part has no separate
        // firmware in this generation.
        QCOMPARE(p.ui().comm_combobox_edit->count(), 1);
        QCOMPARE(p.ui().drv_combobox_edit->count(), 3);
        QCOMPARE(p.ui().drv_combobox_edit->itemText(1), QStringLiteral("3.0.1.2"));
        p.ui().drv_combobox_edit->setCurrentIndex(2);
        // With the boxes linked as before, choosing entry 2 here would set the other box to an
        // index it does not have and the answer could reset this one. The choice has to stay.
        QCOMPARE(p.ui().drv_combobox_edit->currentIndex(), 2);
        p.finish_fetch();
    }
    AppSettings::orx_version_json = saved;
    AppSettings::v3_orx_version_json = saved3;
}

void TestInfoPage::type_and_sub_version_fill_the_editors()
{
    Page p;
    p.select(0);
    p.ui().a_type->setCurrentText(QStringLiteral("ORX-60"));
    // One sub-version: chosen at once, editors filled from the catalogue.
    QCOMPARE(p.ui().sub_version->count(), 1);
    QCOMPARE(p.ui().sub_version->currentText(), QStringLiteral("V1"));
    // From here on the values are those of the test catalogue for this type and sub-version.
    // Numbers in the catalogue were turned back into names for the combo boxes, the same names
    // that construction checks.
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
    // One item again, this time the empty one, so the box is never left without an entry.
    QCOMPARE(p.ui().sub_version->count(), 1);
    QCOMPARE(p.ui().sub_version->currentText(), QString());
    // Choosing no type has to empty the editors. Values left over from the earlier type would be
    // written to the actuator as if they had been typed.
    QCOMPARE(p.ui().set_a_direction->currentText(), QString());
    QCOMPARE(p.ui().set_m_max_speed->text(), QString());
    p.finish_fetch();
}

// --------------------------------------------------------- reply handling

namespace {

// Known contents of a selected actuator's record.
void fill_record(ActuatorThread& thread)
{
    // Fields with set() guard themselves. The gains and the network settings are plain members
    // that belong together and share one lock per group, so they are written in a block under that
    // lock.
    auto& info = thread.info_data;
    info.firmware_version.set(QStringLiteral("0.3.1.9"));
    info.driver_version.set(QStringLiteral("0.2.5.1"));
    info.mac_address.set(QStringLiteral("AA:BB:CC:DD:EE:01"));
    info.uid.set(QStringLiteral("UID-0001"));
    info.sn.set(QStringLiteral("ORX0000000000042"));
    info.gearbox_sn.set(QStringLiteral("GB00000042"));
    info.PCBA_sn.set(QStringLiteral("PCBA00000042"));
    info.flag_do_use_store_motor_param.set(1);
    info.flag_do_use_store_pid_param.set(0);
    // Deliberately neither 0 nor 1. The replies test expects the check box to be ticked for it, so
    // any value other than zero counts as on.
    info.flag_actuator_double_encoder_enable.set(7);
    {
        QWriteLocker l(&info.pid_param_lock);
        info.control_position_kp = 12.5f;
        info.control_velocity_kp = 0.25f;
        // More digits than the page shows: the edit is expected to read 0.0123457, six significant
        // digits.
        info.control_velocity_ki = 0.0123456789f;
        info.control_PD_kp = 30.0f;
        info.control_PD_kd = 1.5f;
    }
    {
        QWriteLocker l(&info.comm_config_lock);
        info.DHCP_enable = true;
        info.static_IP = QStringLiteral("192.168.137.7");
        info.subnet_mask = QStringLiteral("255.255.255.0");
        info.gateway = QStringLiteral("192.168.137.1");
        info.dns_1 = QStringLiteral("192.168.137.2");
        info.dns_2 = QStringLiteral("8.8.4.4");
    }
    info.actuator_type.set(QStringLiteral("ORX-60"));
    // Type and sub-version exist in the test catalogue, which matters for the names. The direction
    // of -1 below shows as "Back".
    info.sub_version.set(QStringLiteral("V1"));
    info.actuator_direction.set(-1);
    info.actuator_reduction_ratio.set(9.98f);
    info.motor_type.set(1);
    // Two names of the test catalogue stand for -1, HW-All and HW-Neg. The reply shows HW-All, the
    // first of the two in key order, while a write may use either.
    info.motor_hardware_type.set(-1);
    // No name in the catalogue has this number, so the page shows "未知". The number itself must
    // survive: older_configuration expects 5 to be sent back when the user leaves the box empty.
    info.motor_direction.set(5);
    info.motor_max_speed.set(3000.0f);
    info.motor_max_acceleration.set(50000.0f);
    info.motor_max_current.set(10.5f);
    info.actuator_comm_hardware_type.set(2);
    info.actuator_double_encoder_enable.set(1);
    auto& control = thread.control_data;
    // These values have more decimals than the page shows, and the labels are expected to cut
    // them: 105.0117 becomes 105.01 and 24.125 becomes 24.12.
    control.add_timedata_rt(105.0117f, 1, control.armature_temperature);
    control.add_timedata_rt(38.25f, 1, control.mos_temperature);
    control.add_timedata_rt(24.125f, 1, control.vbus);
}

} // namespace

void TestInfoPage::replies_data()
{
    // clang-format off
    QTest::addColumn<QString>("event");
    // What the widgets must show afterwards. An empty text after the equals sign is a check too:
    // it says that this reply leaves the widget alone.
    QTest::addColumn<QStringList>("widgets");  // name=text pairs
    QTest::addColumn<QString>("toast");
    QTest::addRow("ota") << "ota" << QStringList{} << "ota消息已接收";
    QTest::addRow("reboot_comm") << "reboot_comm" << QStringList{} << "重启消息已接收";
    // The record holds a UID at this point, but the identity reply must not show it. It belongs to
    // the network reply further down.
    QTest::addRow("get_comm") << "get_comm"
                              << QStringList{"comm_version_label=0.3.1.9", "drv_version_label=0.2.5.1",
                                             "mac=AA:BB:CC:DD:EE:01", "uid="}
                              << "";
    // The event name is made up: replies() turns it back into "get_comm" and puts the text into
    // the record as the MAC address. It shows that a device cannot have the page render markup or
    // load a file through a text it reports.
    QTest::addRow("get_comm markup shown as text")
        << "get_comm markup" << QStringList{"mac=<img src=\"/etc/passwd\"><b>AA</b>"} << "";
    QTest::addRow("get_ntc_temperature") << "get_ntc_temperature"
                                         << QStringList{"get_temp_armature= 105.01", "get_temp_mos= 38.25"} << "";
    QTest::addRow("vbus") << "vbus" << QStringList{"get_vbus= 24.12", "get_temp_mos="} << "";
    QTest::addRow("get_flag_of_operation") << "get_flag_of_operation"
                                           << QStringList{"use_cfg_flg=1", "use_pid_flg=0",
                                                          "use_double_encoder_flg=1"}
                                           << "标识已获取";
    // A confirmed write is acknowledged with a toast only. The record says 1 for this flag, and
    // the box must stay as it is, since the user may already be editing again. The gains row below
    // makes the same check.
    QTest::addRow("set_flag_of_operation") << "set_flag_of_operation" << QStringList{"use_cfg_flg=0"} << "标识已设置";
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
    // Motor targets and unknown names reach the same slot as the other replies. They have to pass
    // without a toast and without touching a widget.
    QTest::addRow("foc targets ignored") << "get_foc_target_pvc" << QStringList{"get_position="} << "";
    QTest::addRow("unknown name ignored") << "no_such_event" << QStringList{"comm_version_label="} << "";
    // clang-format on
}

void TestInfoPage::replies()
{
    QFETCH(QString, event);
    QFETCH(QStringList, widgets);
    QFETCH(QString, toast);
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    fill_record(*p.entry(0)->thread);
    if (event == QLatin1String("get_comm markup")) {
        event = QStringLiteral("get_comm");
        // section() with 1 as start and no end takes everything after the first equals sign. The
        // text contains further equals signs of its own, which would be lost if just the second
        // part were taken.
        p.entry(0)->thread->info_data.mac_address.set(widgets.first().section(QLatin1Char('='), 1));
    }
    QString state;
    if (event == QLatin1String("udp_log")) {
        state = widgets.first().section(QLatin1Char('='), 1);
        // Log texts are taken only while the box is ticked, so it has to be set before the event
        // is delivered.
        p.ui().udp_log_flg->setChecked(true);
    }
    if (event == QLatin1String("ota"))
        state = QStringLiteral("OK"); // other states: upgrade_reply_states
    p.page->update_info_slot(event, state, p.entry(0)->ip_str);
    for (QString const& pair : widgets) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        const QString want = pair.section(QLatin1Char('='), 1);
        QWidget* w = p.page->findChild<QWidget*>(name);
        QVERIFY2(w != nullptr, qPrintable(name));
        QString got;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            got = label->text();
            // A QLabel left at its default guesses the format and would render a text that looks
            // like HTML. Checking the format on each label in the table also covers those whose
            // sample text is harmless.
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
            // The browser has been compared already, with a wait, because its text arrives with
            // the next flush. The comparison after the chain is for widgets that change at once.
            continue;
        }
        QCOMPARE(got, want);
    }
    const QStringList toasts = toast_texts(p.notify);
    if (toast.isEmpty()) {
        QCOMPARE(toasts, QStringList());
    } else {
        // Exactly one toast, titled with the address of the actuator that replied. A second toast
        // for the same event would fail here.
        QCOMPARE(toasts, QStringList{p.entry(0)->ip_str + QLatin1Char('|') + toast});
        QCOMPARE(p.notify.shownToasts().first()->data().value(QStringLiteral("icon")).toString(),
                 QStringLiteral(":img/ok.svg"));
    }
}

void TestInfoPage::replies_of_other_devices_change_nothing()
{
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    // All three records are filled, so the values would be there to show if the page looked at the
    // wrong one. With empty records a mix-up would go unseen.
    for (int i = 0; i < 3; ++i)
        fill_record(*p.entry(i)->thread);
    p.ui().udp_log_flg->setChecked(true);
    // One event for each panel and for the toasts, all naming entry 2 while entry 0 is selected.
    // In the product several actuators answer at the same time, so the address is what keeps their
    // values apart.
    for (char const* event : {"get_comm", "get_comm_config", "get_pid_param", "get_ctrl_config", "ota", "set_config",
                              "udp_log", "get_ntc_temperature", "vbus"})
        p.page->update_info_slot(QString::fromLatin1(event), QStringLiteral("x"), p.entry(2)->ip_str);
    // Past the log view's flush, which a text taken would have started.
    QVERIFY(wait_past(LogView::flush_interval_ms));
    QCOMPARE(p.ui().comm_version_label->text(), QString());
    QCOMPARE(p.ui().ip->text(), QString());
    QCOMPARE(p.ui().p_kp->text(), QString());
    QCOMPARE(p.ui().label_a_type->text(), QString());
    QCOMPARE(p.ui().log_browser->toPlainText(), QString());
    QCOMPARE(p.ui().get_vbus->text(), QString());
    // Another device's answers must not raise messages either, or the user would take them for a
    // result of the last button press.
    QCOMPARE(toast_texts(p.notify), QStringList());
    // And nothing at all while no device is selected.
    p.deselect();
    p.page->update_info_slot(QStringLiteral("get_comm"), QString(), p.entry(0)->ip_str);
    QCOMPARE(p.ui().comm_version_label->text(), QString());
}

void TestInfoPage::live_values_data()
{
    // The text is cut to two decimals, not rounded: 1.239 becomes 1.23 and -1.239 becomes -1.23.
    // Values that are not negative get a leading space in place of the minus sign, so the digits
    // do not jump when the sign changes.
    QTest::addColumn<float>("sample");
    QTest::addColumn<QString>("text");
    QTest::addRow("1.239") << 1.239f << " 1.23";
    QTest::addRow("-1.239") << -1.239f << "-1.23";
    // Cutting -0.004 leaves nothing, and the result has to read " 0" and not "-0".
    QTest::addRow("-0.004") << -0.004f << " 0";
    QTest::addRow("0") << 0.0f << " 0";
    QTest::addRow("12345.678") << 12345.678f << " 12345.7"; // cut to 12345.67, then six digits
    QTest::addRow("-90") << -90.0f << "-90";
    // Multiplied by 100 for the cut this is 3e14, beyond a 32-bit integer, and it must still come
    // out right. The exponent form is the normal output for more than six digits.
    QTest::addRow("huge") << 3.0e12f << " 3e+12";
}

void TestInfoPage::live_values()
{
    QFETCH(float, sample);
    QFETCH(QString, text);
    QCOMPARE(Info::live_value_text(sample), text);
}

void TestInfoPage::live_values_throttle()
{
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    auto& control = p.entry(0)->thread->control_data;
    // One sample per quantity, each one higher than the last, so position, velocity, current and
    // torque cannot be confused: 1.239 gives 1.23, 2.23, 3.23 and 4.23 on the page.
    auto put = [&](float v) {
        const long long t = p.clock.nsecsElapsed();
        control.add_timedata_rt(v, t, control.position);
        control.add_timedata_rt(v + 1, t, control.velocity);
        control.add_timedata_rt(v + 2, t, control.current);
        control.add_timedata_rt(v + 3, t, control.torque);
    };
    const qint64 refresh_ms = Info::live_refresh_ns / 1000000;
    // The page's clock starts with it, and a name never shown counts as
    // shown at 0: the first value is shown once the clock is past that.
    wait_clock(p.clock, refresh_ms + 1);
    put(1.239f);
    // The page took its time between these two readings.
    const qint64 shown_from_ms = p.clock.elapsed();
    p.page->update_info_slot(QStringLiteral("get_pvct"), QString(), p.entry(0)->ip_str);
    // The page read its clock at some moment between shown_from_ms and this value. The one is
    // added because elapsed() drops the fraction of a millisecond. Later waits count from this
    // end, and the judgement of the drop from the other, so either is on the cautious side.
    const qint64 shown_by_ms = p.clock.elapsed() + 1;
    QCOMPARE(p.ui().get_position->text(), QStringLiteral(" 1.23"));
    QCOMPARE(p.ui().get_velocity->text(), QStringLiteral(" 2.23"));
    QCOMPARE(p.ui().get_current->text(), QStringLiteral(" 3.23"));
    QCOMPARE(p.ui().get_torque->text(), QStringLiteral(" 4.23"));
    // Half the refresh time later the same name is dropped ...
    wait_clock(p.clock, shown_by_ms + refresh_ms / 2);
    // The new value differs clearly from the first, so a label still reading 1.23 proves that the
    // event was dropped.
    put(-5.5f);
    p.page->update_info_slot(QStringLiteral("get_pvct"), QString(), p.entry(0)->ip_str);
    // A machine that kept this thread away past the refresh time leaves the
    // drop unjudged; the test says so at its end.
    bool const drop_judged = p.clock.elapsed() < shown_from_ms + refresh_ms;
    // Compared only if the second event certainly came within the refresh time of the first.
    // Otherwise the page was right to show the new value and the comparison would fail without a
    // cause.
    if (drop_judged)
        QCOMPARE(p.ui().get_position->text(), QStringLiteral(" 1.23"));
    // ... while another name has its own time; without torque it stops there.
    p.ui().get_torque->setText(QStringLiteral("kept"));
    // The throttle keeps a time per event name, so this one is shown although "get_pvct" was
    // dropped a moment ago. It carries no torque: position is -5.5, current -5.5 + 2 = -3.5, and
    // the torque label keeps the text put there by hand.
    p.page->update_info_slot(QStringLiteral("fast_get_pvc"), QString(), p.entry(0)->ip_str);
    QCOMPARE(p.ui().get_position->text(), QStringLiteral("-5.5"));
    QCOMPARE(p.ui().get_current->text(), QStringLiteral("-3.5"));
    QCOMPARE(p.ui().get_torque->text(), QStringLiteral("kept"));
    // After the refresh time the first name is shown again.
    wait_clock(p.clock, shown_by_ms + refresh_ms);
    put(7.0f);
    p.page->update_info_slot(QStringLiteral("get_pvct"), QString(), p.entry(0)->ip_str);
    QCOMPARE(p.ui().get_position->text(), QStringLiteral(" 7"));

    // An empty buffer stops the update at that quantity and keeps the time
    // unset, so the next event is tried at once.
    Page q;
    q.select(0);
    q.page->fetch_timer.stop();
    auto& c2 = q.entry(0)->thread->control_data;
    wait_clock(q.clock, refresh_ms + 1);
    // Only the position has a sample. The page shows it, finds no velocity and stops there.
    c2.add_timedata_rt(2.0f, 1, c2.position);
    q.page->update_info_slot(QStringLiteral("get_pvc"), QString(), q.entry(0)->ip_str);
    QCOMPARE(q.ui().get_position->text(), QStringLiteral(" 2"));
    QCOMPARE(q.ui().get_velocity->text(), QString());
    c2.add_timedata_rt(3.0f, 2, c2.velocity);
    c2.add_timedata_rt(4.0f, 2, c2.current);
    // Sent right after the first event without waiting. It is taken because an update that ended
    // early does not count as shown. Otherwise the labels would stay empty for a whole refresh
    // time after the first data came.
    q.page->update_info_slot(QStringLiteral("get_pvc"), QString(), q.entry(0)->ip_str);
    QCOMPARE(q.ui().get_velocity->text(), QStringLiteral(" 3"));
    QCOMPARE(q.ui().get_current->text(), QStringLiteral(" 4"));
    // Placed last, so that everything else in the test has been checked before it is reported as
    // skipped.
    if (!drop_judged)
        QSKIP("the machine kept the test away past the refresh time: the drop within it was not judged");
}

void TestInfoPage::error_text_data()
{
    // Error words as the actuator sends them, one text per word. The rows show the rule: words
    // that report something are listed as "EXTn:decimal hex", with n one higher than the index,
    // and if none does, word 0 is shown without a prefix.
    QTest::addColumn<QVector<int>>("words");
    QTest::addColumn<QString>("text");
    QVector<QString> const texts = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};
    // Word 1 is 3, so only its two lowest bits are set, and these do not count as an error. The
    // whole thing reads as quiet and shows word 0.
    QTest::addRow("quiet") << QVector<int>{0, 3, 0, 0, 0, 0, 0, 0} << "0 0x0\r\nt0";
    QTest::addRow("word 1 above bit 1") << QVector<int>{0, 4, 0, 0, 0, 0, 0, 0} << "EXT2:4 0x4\r\nt1";
    // Bit 2 makes the word count, and then it is printed in full: 7 and not 4. The two low bits
    // are ignored in the decision but not in the output.
    QTest::addRow("word 1 keeps its low bits") << QVector<int>{0, 7, 0, 0, 0, 0, 0, 0} << "EXT2:7 0x7\r\nt1";
    // The parts follow each other directly. The line break after the hexadecimal number belongs to
    // the format, and the next "EXT" starts right behind the text of the previous word.
    QTest::addRow("words 0 and 7") << QVector<int>{5, 0, 0, 0, 0, 0, 0, 2} << "EXT1:5 0x5\r\nt0EXT8:2 0x2\r\nt7";
    QTest::addRow("word 2") << QVector<int>{0, 0, 255, 0, 0, 0, 0, 0} << "EXT3:255 0xff\r\nt2";
    // With a single word there is nothing to number, so the prefix is left out even though the
    // word is not zero.
    QTest::addRow("single word") << QVector<int>{5} << "5 0x5\r\nt0";
    QTest::addRow("single zero") << QVector<int>{0} << "0 0x0\r\nt0";
    QTest::addRow("empty") << QVector<int>{} << "";
    QTest::addRow("two words quiet") << QVector<int>{0, 1} << "0 0x0\r\nt0";
    QTest::addRow("word 1 only") << QVector<int>{0, 8} << "EXT2:8 0x8\r\nt1";
}

void TestInfoPage::error_text()
{
    QFETCH(QVector<int>, words);
    QFETCH(QString, text);
    QVector<QString> const texts = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"};
    // The texts are cut to the number of words, because both lists describe the same words and
    // have to be equally long.
    QCOMPARE(Info::error_text(words, texts.mid(0, words.size())), text);
}

void TestInfoPage::error_box_keeps_an_unchanged_text()
{
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    auto& info = p.entry(0)->thread->info_data;
    {
        QWriteLocker l(&info.error_code_lock);
        info.error_words = {4};
        info.error_texts = {QStringLiteral("位置超限 Position limit\r\n")};
    }
    p.page->update_info_slot(QStringLiteral("get_error_code"), QString(), p.entry(0)->ip_str);
    // simplified() folds the line breaks of the format into single spaces, so the comparison is
    // about the content and not about how the browser breaks its lines.
    QCOMPARE(p.ui().error_code->toPlainText().simplified(), QStringLiteral("4 0x4 位置超限 Position limit"));
    QTextCursor cursor = p.ui().error_code->textCursor();
    cursor.select(QTextCursor::Document);
    // The selection is the probe. Setting the text of a browser again drops it, even when the text
    // is the same, so a selection that survives the second event proves that the box was not
    // rewritten. The error poll would otherwise take away the text a user is about to copy.
    p.ui().error_code->setTextCursor(cursor);
    p.page->update_info_slot(QStringLiteral("get_error_code"), QString(), p.entry(0)->ip_str);
    QVERIFY(p.ui().error_code->textCursor().hasSelection());
    {
        QWriteLocker l(&info.error_code_lock);
        info.error_words = {0};
        info.error_texts = {QStringLiteral("无错误 NoError\r\n")};
    }
    p.page->update_info_slot(QStringLiteral("get_error_code"), QString(), p.entry(0)->ip_str);
    // For the quiet state the box shows the first part of the stored text alone, without the
    // "NoError" behind it, whereas the error text above was shown whole.
    QCOMPARE(p.ui().error_code->toPlainText().simplified(), QStringLiteral("0 0x0 无错误"));
}

void TestInfoPage::third_generation_summary()
{
    Page p;
    p.select(1);
    p.page->fetch_timer.stop();
    // The configuration image has 4096 bytes, that is 1024 words of four bytes. Words that the
    // test does not set stay zero.
    QByteArray image(4096, '\0');
    // Writes word k at byte 4 * k in little-endian order, the order of the image, whatever the
    // machine uses. Word 136, for example, starts at byte 544.
    auto put = [&image](int k, quint32 word) { qToLittleEndian(word, image.data() + 4 * k); };
    auto put_float = [&put](int k, float v) {
        quint32 w;
        // Copies the bits of the float into an integer of the same size. A cast would convert the
        // value and lose the pattern.
        std::memcpy(&w, &v, 4);
        put(k, w);
    };
    put(1, 1); // "反向"
    // Words 2 to 11 become 2.5 to 11.5. Each label below must show the value of its own word, so
    // two exchanged word numbers in the page show up as two wrong texts.
    for (int k = 2; k <= 11; ++k)
        put_float(k, float(k) + 0.5f);
    // These four words are integers and not floats. Read as a float, 1360 would show as a tiny
    // number, so the labels also prove that the right type is used.
    for (int k : {136, 139, 143, 146})
        put(k, quint32(k * 10));
    // A quarter of the word number, which a float holds exactly: word 137 gives 34.25 and word 148
    // gives 37. No rounding gets into the expected texts.
    for (int k : {137, 138, 140, 141, 142, 144, 145, 147, 148})
        put_float(k, float(k) / 4.0f);
    {
        auto& info = p.entry(1)->thread->info_data;
        // The image is shared with the thread that receives it, so it is exchanged under its lock.
        // The event is sent after the lock is released, because the page needs it to read the
        // image.
        QWriteLocker l(&info.config_image_lock);
        info.config_image = image;
    }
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
    {
        auto& info = p.entry(1)->thread->info_data;
        QWriteLocker l(&info.config_image_lock);
        info.config_image = image;
    }
    p.page->update_info_slot(QStringLiteral("rmaio_get_ctrl_config"), QString(), p.entry(1)->ip_str);
    // An unknown number has to give a readable word, and it must replace the direction shown
    // before.
    QCOMPARE(p.ui().direction->text(), QStringLiteral("未知"));
}

void TestInfoPage::language_switch_clears_and_refetches()
{
    Page p;
    p.select(0);
    p.finish_fetch();
    fill_record(*p.entry(0)->thread);
    // Puts a value on the page first, so that the clearing below has something to remove.
    p.page->update_info_slot(QStringLiteral("get_comm_config"), QString(), p.entry(0)->ip_str);
    QCOMPARE(p.ui().ip->text(), QStringLiteral("192.168.137.7"));
    p.sent.clear();
    // Called as after a change of language. Texts that came from the catalogue are in the old
    // language, so the page empties itself and asks for everything again.
    p.page->redraw_ui_slots();
    QCOMPARE(p.ui().ip->text(), QString());
    QCOMPARE(p.ui().get_position->text(), QString());
    QVERIFY(p.page->fetch_timer.isActive());
    p.finish_fetch();
    // The sequence ran to its end before, so this shows that it starts again from its first step.
    QCOMPARE(p.names(), (QStringList{"get_flag_of_operation", "get_pid_param", "get_comm_config", "get_ctrl_config"}));
}


void TestInfoPage::selection_shows_the_log_history()
{
    Page p;
    {
        auto& info = p.entry(2)->thread->info_data;
        QWriteLocker l(&info.udp_log_lock);
        info.log_history = QStringLiteral("<i>boot</i>\nready\n");
    }
    // Another actuator is selected first and its panel given some text, to show that the history
    // replaces what was there and is not added to it.
    p.select(0);
    p.ui().log_browser->setPlainText(QStringLiteral("old"));
    p.select(2);
    // Compared without waiting: the history is set during the selection itself, while texts that
    // arrive later go through the batches. The tags appear literally, so the history is shown as
    // plain text too.
    QCOMPARE(p.ui().log_browser->toPlainText(), QStringLiteral("<i>boot</i>\nready\n"));
    p.ui().udp_log_flg->setChecked(true);
    p.page->update_info_slot(QStringLiteral("udp_log"), QStringLiteral("next"), p.entry(2)->ip_str);
    QTRY_VERIFY(p.ui().log_browser->toPlainText().endsWith(QStringLiteral("\nnext")));
    p.finish_fetch();
}

void TestInfoPage::log_view_data()
{
    // clang-format off
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("shown");
    // Taken from the view's own constant, so the rows keep testing the edge if the limit is
    // changed.
    const int cut = LogView::max_line_chars;
    const QString ellipsis(QChar(0x2026));
    QTest::addRow("texts as paragraphs") << QStringList{"boot", "ready"} << true << "boot\nready";
    QTest::addRow("markup as text") << QStringList{"<b>x</b> &amp;"} << true << "<b>x</b> &amp;";
    QTest::addRow("line at the cut shown whole") << QStringList{QString(cut, 'x')} << true << QString(cut, 'x');
    // One character over is enough: the line keeps its first part up to the cut and an ellipsis
    // takes the place of the rest.
    QTest::addRow("line one over the cut") << QStringList{QString(cut + 1, 'x')} << true
                                           << QString(cut, 'x') + ellipsis;
    QTest::addRow("64 KB without a line break")
        << QStringList{QString(65536, 'y')} << true << QString(cut, 'y') + ellipsis;
    // The cut applies to each line and not to the datagram. The short lines before and after the
    // long one are shown whole, and so is the next text.
    QTest::addRow("long line among short ones")
        << QStringList{"a\n" + QString(5000, 'y') + "\nb", "c"} << true
        << "a\n" + QString(cut, 'y') + ellipsis + "\nb\nc";
    // U+1F600 takes two UTF-16 units: the cut never splits it.
    QTest::addRow("character outside the basic plane at the cut")
        << QStringList{QString(cut - 1, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80") + "z"} << true
        << QString(cut - 1, 'x') + ellipsis;
    QTest::addRow("box unticked") << QStringList{"boot", "ready"} << false << "";
    // clang-format on
}

// What the log panel shows of the log texts of the selected actuator.
void TestInfoPage::log_view()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, ticked);
    QFETCH(QString, shown);
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    p.ui().udp_log_flg->setChecked(ticked);
    for (QString const& text : texts)
        p.page->update_info_slot(QStringLiteral("udp_log"), text, p.entry(0)->ip_str);
    // Past the flush the first text started.
    QVERIFY(wait_past(LogView::flush_interval_ms));
    // The texts were handed over without the event loop running in between, so they are in one
    // batch by now. They come out as paragraphs, with no line break after the last.
    QCOMPARE(p.ui().log_browser->toPlainText(), shown);
    if (ticked)
        return;
    // Ticked again, the view shows the stored log, with what came meanwhile.
    {
        // On this bench no thread writes the history, so the test adds what the actuator's thread
        // would have stored while the box was unticked.
        auto& info = p.entry(0)->thread->info_data;
        QWriteLocker l(&info.udp_log_lock);
        for (QString const& text : texts)
            info.log_history += text + QLatin1Char('\n');
    }
    p.ui().udp_log_flg->setChecked(true);
    // The stored log ends each text with a line break, and it is shown as it is. That is why there
    // is one at the end here and none when the texts come one by one.
    QCOMPARE(p.ui().log_browser->toPlainText(), texts.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// However much is logged, the view holds the newest text up to its limit,
// whole lines from the oldest kept on, in one batch or over many.
void TestInfoPage::log_view_keeps_the_newest_text()
{
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    p.ui().udp_log_flg->setChecked(true);
    QTextDocument* document = p.ui().log_browser->document();
    auto const line = [](int i) {
        // Each text has the same length, 13 characters of label and number and 80 dots, 93
        // together. The sums below divide by it, and the running number shows whether a line is
        // missing or out of order.
        return QStringLiteral("line %1 ").arg(i, 7, 10, QLatin1Char('0')) + QString(80, '.');
    };
    int next = 0;
    // Over three times the limit, in batches of a quarter of it.
    int const per_batch = LogView::max_chars / 4 / line(0).size();
    // Thirteen batches of a quarter each make three and a quarter times the limit, so the view has
    // to drop old text many times over.
    for (int batch = 0; batch < 13; ++batch) {
        for (int i = 0; i < per_batch; ++i)
            p.page->update_info_slot(QStringLiteral("udp_log"), line(next++), p.entry(0)->ip_str);
        // Waits until this batch has reached the view before the next one is sent. Otherwise
        // several would be merged and the size would not be checked after each step.
        QTRY_VERIFY(p.ui().log_browser->toPlainText().endsWith(line(next - 1)));
        // Qt counts the end of the last paragraph as one character, so the text itself is one
        // shorter. The limit must hold after each batch and not just at the end.
        QVERIFY2(document->characterCount() - 1 <= LogView::max_chars,
                 qPrintable(QString::number(document->characterCount())));
    }
    const QString text = p.ui().log_browser->toPlainText();
    // Nothing lost at the near end: the newest lines, in order, are all there.
    int const kept = text.count(QLatin1Char('\n')) + 1;
    // The limit alone would also be met by an almost empty view. This asks for the other side: all
    // but about two of the lines that fit must be there.
    QVERIFY2(kept > LogView::max_chars / (line(0).size() + 1) - 2, qPrintable(QString::number(kept)));
    // Builds the expected text from the numbers of the last lines. A line that was lost, doubled
    // or cut in the middle makes the two differ.
    QCOMPARE(text, [&] {
        QStringList lines;
        for (int i = next - kept; i < next; ++i)
            lines << line(i);
        return lines.join(QLatin1Char('\n'));
    }());

    // One batch far over the limit keeps its newest part too.
    p.page->update_info_slot(QStringLiteral("udp_log"), QString(), p.entry(0)->ip_str);
    // No event loop runs inside this loop, so the flush timer cannot fire and three times the
    // limit arrives as a single batch. The trimming then has to happen within the batch and not
    // only between batches.
    for (int i = 0; i < 3 * LogView::max_chars / line(0).size(); ++i)
        p.page->update_info_slot(QStringLiteral("udp_log"), line(next++), p.entry(0)->ip_str);
    QTRY_VERIFY(p.ui().log_browser->toPlainText().endsWith(line(next - 1)));
    QVERIFY(document->characterCount() - 1 <= LogView::max_chars);
    // The view begins with the start of a line. A cut by character count would leave the tail of
    // one at the top.
    QVERIFY(p.ui().log_browser->toPlainText().startsWith(QStringLiteral("line ")));

    // A stored log over the limit, shown on selection, is cut the same way.
    {
        auto& info = p.entry(1)->thread->info_data;
        QWriteLocker l(&info.udp_log_lock);
        // Twice the limit, stored as if the actuator had been logging while another one was
        // selected.
        for (int i = 0; i < 2 * LogView::max_chars / line(0).size(); ++i)
            info.log_history += line(i) + QLatin1Char('\n');
    }
    p.select(1);
    QVERIFY(document->characterCount() - 1 <= LogView::max_chars);
    QVERIFY(p.ui().log_browser->toPlainText().startsWith(QStringLiteral("line ")));
    // The last stored line is there, with the line break that the history puts after each text.
    QVERIFY(p.ui().log_browser->toPlainText().endsWith(line(2 * LogView::max_chars / line(0).size() - 1) + "\n"));
    p.finish_fetch();
}

// Texts that come in a stream reach the view together, at most every
// flush interval, not one by one.
void TestInfoPage::log_view_adds_in_batches()
{
    Page p;
    p.select(0);
    p.page->fetch_timer.stop();
    p.ui().udp_log_flg->setChecked(true);
    QElapsedTimer clock;
    QList<qint64> changes;
    // The document reports each change of its content, so this records when a batch came in, and
    // the number of entries is the number of batches.
    connect(p.ui().log_browser->document(), &QTextDocument::contentsChanged, this, [&] { changes << clock.elapsed(); });
    clock.start();
    int sent = 0;
    QTimer stream;
    // A text every 5 ms is far more often than the view is flushed. A view that added each text by
    // itself would show a change for every one.
    stream.setInterval(5);
    connect(&stream, &QTimer::timeout, this, [&] {
        p.page->update_info_slot(QStringLiteral("udp_log"), QStringLiteral("text %1").arg(sent++), p.entry(0)->ip_str);
    });
    stream.start();
    // Streamed until several batches came, which takes several intervals.
    QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 6 && sent > 50, 20000);
    stream.stop();
    QTRY_VERIFY(p.ui().log_browser->toPlainText().endsWith(QStringLiteral("text %1").arg(sent - 1)));
    // Line breaks stand between the texts, so n texts have n - 1 of them. This proves that
    // batching lost none.
    QCOMPARE(p.ui().log_browser->toPlainText().count(QLatin1Char('\n')), sent - 1);
    QVERIFY2(sent > 50, qPrintable(QString::number(sent)));
    // One change per batch, and batches never closer than the interval
    // (less one millisecond: both clocks count whole milliseconds).
    QVERIFY2(changes.size() <= int(clock.elapsed() / LogView::flush_interval_ms) + 1,
             qPrintable(QStringLiteral("%1 changes for %2 texts").arg(changes.size()).arg(sent)));
    // Compares neighbouring batches. The total above could still be right if two came close
    // together and a longer pause made up for it.
    for (int i = 1; i < changes.size(); ++i)
        QVERIFY2(changes.at(i) - changes.at(i - 1) >= LogView::flush_interval_ms - 1,
                 qPrintable(QStringLiteral("%1 ms after the last").arg(changes.at(i) - changes.at(i - 1))));
}

void TestInfoPage::log_flood_keeps_the_gui_responsive_data()
{
    QTest::addColumn<QString>("datagram");
    QTest::addRow("64 KB without a line break") << QString(65536, 'z');
    QString lines;
    // Adds lines of 99 characters and a line break while fewer than 65436 characters are there. It
    // ends with 655 lines, 65500 characters, just under 64 KB.
    while (lines.size() < 65536 - 100)
        lines += QString(99, 'w') + QLatin1Char('\n');
    QTest::addRow("64 KB of 100-character lines") << lines;
}

// An actuator sending 200 log datagrams of 64 KB a second: the GUI thread
// stays as punctual as it is without them and memory stays flat.
void TestInfoPage::log_flood_keeps_the_gui_responsive()
{
    QFETCH(QString, datagram);
    Page p;
    p.select(0);
    // The fetch is over before measuring starts, so its steps do not add to the gaps in either
    // window.
    p.finish_fetch();
    p.ui().udp_log_flg->setChecked(true);
    p.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.page.get()));

    // Lateness probe: the longest gap between ticks of a 5 ms timer.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    // A blocked GUI thread cannot run this timer, so the gap between two ticks is the time it was
    // busy, plus the 5 ms. The largest gap is kept, since one long stall is what a user notices.
    connect(&probe, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    // A window that ends when a control timer of its length fired, after
    // every probe tick due before it.
    auto const measure = [&](int ms) {
        // The longest gap is reset and the time taken anew for each window, otherwise the pause
        // between two windows would count as a stall.
        longest = 0;
        last = clock.elapsed();
        probe.start();
        const bool ended = wait_past(ms);
        probe.stop();
        // A window that did not end properly gives a huge value, so it cannot pass for a good one
        // in the flooded half. Half the maximum leaves room for the subtraction done with it.
        return ended ? longest : std::numeric_limits<qint64>::max() / 2;
    };
    QTextDocument* document = p.ui().log_browser->document();
    // Counts the changes of the view. The loop uses it to see that the flood has reached the page.
    int batches = 0;
    connect(document, &QTextDocument::contentsChanged, this, [&] { ++batches; });
    int sent = 0;
    // Gates the flood: its timer runs through the quiet windows as well and does nothing there, so
    // both windows carry the same timers.
    bool on = false;
    qint64 on_since = 0;
    int sent_since = 0;
    QTimer flood;
    flood.setInterval(5);
    QElapsedTimer flooding;
    flooding.start();
    connect(&flood, &QTimer::timeout, this, [&] {
        if (!on)
            return;
        // Datagrams arrive whether or not the GUI thread kept up: a tick
        // that came late delivers the ones due meanwhile (a few at a time,
        // as they would queue), so a busy machine does not thin the flood.
        const qint64 due = (flooding.elapsed() - on_since) / 5;
        // One datagram is due every 5 ms. When a tick comes after 40 ms, for instance, eight are
        // due and are delivered together. Eight is also the most for one tick, and the rest
        // follows with the next ones.
        for (int burst = 0; burst < 8 && sent_since < due; ++burst) {
            p.page->update_info_slot(QStringLiteral("udp_log"), datagram, p.entry(0)->ip_str);
            ++sent;
            ++sent_since;
        }
    });
    flood.start();
    // Hands unused heap back to the system first, so the starting figure is what the program
    // really holds. Memory freed by earlier tests would otherwise hide growth.
    malloc_trim(0);
    const qint64 before_kib = kept_memory_kib();
    // Rounds of a quiet window (the control: the same page, the same
    // machine, no log) followed by a flooded one; what the flood costs is
    // the smallest difference of a round, free of what else the machine did
    // meanwhile (a page that stalls on the flood stalls in every round). On
    // a busy machine either window may lose a core for a while: more rounds,
    // taken only while the bound is not met, never let such a page pass.
    qint64 quiet = 0;
    // The two windows of the best round, kept for the messages. The verdict uses their difference.
    qint64 loud = 0;
    qint64 cost = std::numeric_limits<qint64>::max();
    int rounds = 0;
    // At least three rounds, and up to eight while the cost is still above 50 ms. One good round
    // is enough, because a page that stalls under the flood does so in each of them.
    for (; rounds < 3 || (cost > 50 && rounds < 8); ++rounds) {
        const qint64 q = measure(700);
        on = true;
        // Times are counted from here, so the datagrams that would have been due in the quiet
        // window are not delivered in one heap. Everything runs on one thread: no tick can come
        // between these assignments.
        on_since = flooding.elapsed();
        sent_since = 0;
        // Measured once the flood's texts fill the view and go on coming.
        int const batches_before = batches;
        // Waits until the view is full, because removing old text is part of the cost. The view
        // drops whole lines, so a full one may be short of the limit by up to one line at its
        // greatest length, and the comparison allows for that.
        QTRY_VERIFY_WITH_TIMEOUT(batches > batches_before + 1
                                     && document->characterCount() - 1
                                            > LogView::max_chars - LogView::max_line_chars - 2,
                                 20000);
        const qint64 l = measure(700);
        on = false;
        if (l - q < cost) {
            cost = l - q;
            quiet = q;
            loud = l;
        }
    }
    flood.stop();
    const qint64 after_kib = kept_memory_kib();
    qInfo("%d datagrams in %d rounds; longest GUI gap %lld ms (without the flood %lld ms); memory %lld -> %lld kB",
          sent, rounds, loud, quiet, before_kib, after_kib);
    // Guards the measurement itself: with few datagrams the cost would be small for the wrong
    // reason.
    QVERIFY2(sent >= 300, qPrintable(QString::number(sent)));
    QVERIFY2(cost <= 50, qPrintable(QStringLiteral("%1 ms with the flood, %2 ms without").arg(loud).arg(quiet)));
    // 64 MB are allowed. Three hundred datagrams of 64 KB come to about 19 MB as bytes and twice
    // that in UTF-16, and a real flood sends many more, so a page that kept them all would soon go
    // past this.
    QVERIFY2(after_kib - before_kib < 64 * 1024,
             qPrintable(QStringLiteral("%1 -> %2 kB").arg(before_kib).arg(after_kib)));
    // The last datagrams may still wait for their flush. The limit must hold after they have come
    // in as well.
    QTRY_VERIFY(document->characterCount() - 1 <= LogView::max_chars);
}

void TestInfoPage::restart_button_ends_the_loop_with_the_restart_code()
{
    Page p;
    // The click has to happen inside the event loop, because exit() has no effect before exec()
    // has started. A single shot of 0 ms runs as soon as the loop does.
    QTimer::singleShot(0, p.ui().rst_orx_assistant, [&p] { p.ui().rst_orx_assistant->click(); });
    QTimer guard; // a missing exit fails instead of hanging
    guard.setSingleShot(true);
    // Ends the loop with a code that differs from the one expected, so that a button that does
    // nothing gives a failed comparison after three seconds.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(3000);
    int const code = QCoreApplication::exec();
    guard.stop();
    // Whoever started the program reads this code to tell a restart from a normal end, so the page
    // and main program have to agree on it.
    QCOMPARE(code, restart_exit_code);
}

// ------------------------------------------------------------------ writes

namespace {

// One field of an outgoing record, by its name, as text.
QString tx_field(ActuatorProtocol::ActuatorTxData const& d, QString const& name)
{
    // Each name leads to a small function, so one field is formatted per call. Numbers go through
    // QString::number, which gives six significant digits: a float of 9.98 reads "9.98" and not
    // its longer exact value. The tables are written in that form.
    QMap<QString, std::function<QString()>> const fields = {
        {"flag_do_use_store_motor_param", [&] { return QString::number(d.flag_do_use_store_motor_param); }},
        {"flag_do_use_store_pid_param", [&] { return QString::number(d.flag_do_use_store_pid_param); }},
        {"flag_actuator_double_encoder_enable", [&] { return QString::number(d.flag_actuator_double_encoder_enable); }},
        {"rmaio_ctrl_word", [&] { return QString::number(d.rmaio_ctrl_word); }},
        {"control_word", [&] { return QString::number(d.control_word); }},
        {"control_position_kp", [&] { return QString::number(d.control_position_kp); }},
        {"control_velocity_kp", [&] { return QString::number(d.control_velocity_kp); }},
        {"control_velocity_ki", [&] { return QString::number(d.control_velocity_ki); }},
        {"control_PD_kp", [&] { return QString::number(d.control_PD_kp); }},
        {"control_PD_kd", [&] { return QString::number(d.control_PD_kd); }},
        {"static_IP", [&] { return d.static_IP; }},
        {"DHCP_enable", [&] { return QString::number(d.DHCP_enable ? 1 : 0); }},
        {"subnet_mask", [&] { return d.subnet_mask; }},
        {"gateway", [&] { return d.gateway; }},
        {"dns_1", [&] { return d.dns_1; }},
        {"dns_2", [&] { return d.dns_2; }},
        {"sn", [&] { return d.sn; }},
        {"gearbox_sn", [&] { return d.gearbox_sn; }},
        {"PCBA_sn", [&] { return d.PCBA_sn; }},
        {"actuator_type", [&] { return d.actuator_type; }},
        {"sub_version", [&] { return d.sub_version; }},
        {"actuator_direction", [&] { return QString::number(d.actuator_direction); }},
        {"actuator_reduction_ratio", [&] { return QString::number(d.actuator_reduction_ratio); }},
        {"motor_type", [&] { return QString::number(d.motor_type); }},
        {"motor_hardware_type", [&] { return QString::number(d.motor_hardware_type); }},
        {"motor_direction", [&] { return QString::number(d.motor_direction); }},
        {"motor_max_speed", [&] { return QString::number(d.motor_max_speed); }},
        {"motor_max_acceleration", [&] { return QString::number(d.motor_max_acceleration); }},
        {"motor_max_current", [&] { return QString::number(d.motor_max_current); }},
        {"actuator_comm_hardware_type", [&] { return QString::number(d.actuator_comm_hardware_type); }},
        {"actuator_double_encoder_enable", [&] { return QString::number(d.actuator_double_encoder_enable); }},
        {"ota_version", [&] { return d.ota_version; }},
        {"config_image size", [&] { return QString::number(d.config_image.size()); }},
    };
    auto it = fields.find(name);
    // A name that is not in the map gives a text that no expected value equals, so a typing error
    // in a table fails and says which name it was.
    return it == fields.end() ? QStringLiteral("<no field %1>").arg(name) : it.value()();
}

// Compares "name=value" pairs with a recorded request. Fields not listed are not looked at. A
// failed comparison ends this helper and marks the test as failed, while the caller goes on.
void check_fields(Sent const& sent, QStringList const& fields)
{
    for (QString const& pair : fields) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        QCOMPARE(tx_field(sent.data, name), pair.section(QLatin1Char('='), 1));
    }
}

// Every edit of the page holding a valid value.
void fill_editors(Ui_Info& ui)
{
    // The three flags differ from each other in part, so a write that mixed up the first two would
    // be noticed.
    ui.use_cfg_flg->setChecked(true);
    ui.use_pid_flg->setChecked(false);
    ui.use_double_encoder_flg->setChecked(true);
    ui.p_kp->setText(QStringLiteral("1.5"));
    // The blanks around the number are part of the test: the gain is expected to go out as 2.
    ui.v_kp->setText(QStringLiteral(" 2 "));
    ui.v_ki->setText(QStringLiteral("0.25"));
    ui.pd_kp->setText(QStringLiteral("30"));
    // Exponent form is valid input as well and has to arrive as 0.001.
    ui.pd_kd->setText(QStringLiteral("1e-3"));
    ui.ip->setText(QStringLiteral("192.168.137.21"));
    ui.subnet->setText(QStringLiteral("255.255.255.0"));
    ui.gateway->setText(QStringLiteral("192.168.137.1"));
    ui.dns1->setText(QStringLiteral("192.168.137.2"));
    ui.dns2->setText(QStringLiteral("0.0.0.0"));
    // Index 2 is the entry for DHCP on. The serial numbers and the configuration editors are not
    // filled here, and the tests that need them do so themselves.
    ui.dhcp->setCurrentIndex(2);
}

} // namespace

void TestInfoPage::writes_data()
{
    // clang-format off
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("with_data");
    QTest::addColumn<QStringList>("fields");
    // Whether the press must hold the actuator's other traffic back for 300 ms. In this table the
    // writes do so, while reads and reboots do not.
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
    // Setting the zero point is a command of its own for the first two generations. The third
    // generation gets a control word instead, and the ordinary control word next to it must stay
    // 0.
    QTest::addRow("zero 3") << "set_abs_zero_btn" << 1 << "rmaio_set_ctrl_word" << true
                            << QStringList{"rmaio_ctrl_word=4175", "control_word=0"} << true;
    QTest::addRow("get pid") << "get_pid_btn" << 0 << "get_pid_param" << false << QStringList{} << false;
    QTest::addRow("set pid") << "set_pid_btn" << 0 << "set_pid_param" << true
                             << QStringList{"control_position_kp=1.5", "control_velocity_kp=2",
                                            "control_velocity_ki=0.25", "control_PD_kp=30", "control_PD_kd=0.001"}
                             << true;
    QTest::addRow("get network") << "get_network_btn" << 0 << "get_comm_config" << false << QStringList{} << false;
    // The serial numbers are expected to be empty here, because the setting that allows changing
    // them is off unless a test turns it on.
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

void TestInfoPage::writes()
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
    // Must come after the flag reply above, since that reply sets the check boxes from the record
    // and would undo the values filled in here.
    fill_editors(p.ui());
    p.sent.clear();
    // The click happens somewhere between the two readings, so its deadline must lie between them
    // plus 300 ms. This brackets the value without assuming how long the click took.
    long long const before = p.clock.nsecsElapsed();
    QPushButton* b = p.page->findChild<QPushButton*>(button);
    QVERIFY(b != nullptr);
    b->click();
    long long const after = p.clock.nsecsElapsed();
    QStringList names = p.names();
    QCOMPARE(names, QStringList{request});
    Sent const* sent = nullptr;
    // The comparison of the names has shown that the request is there, so the pointer is set when
    // the loop ends.
    for (Sent const& s : p.sent) {
        if (s.name == request)
            sent = &s;
    }
    QCOMPARE(sent->with_data, with_data);
    QCOMPARE(sent->ip, p.entry(index)->ip_str);
    check_fields(*sent, fields);
    // In nanoseconds on the bench's clock. Zero means that no hold-back was ever asked for, since
    // a fresh thread starts with that.
    long long const deadline = p.entry(index)->thread->wait_deadline.load();
    if (hold) {
        QVERIFY(deadline >= before + 300000000LL);
        QVERIFY(deadline <= after + 300000000LL);
    } else {
        QCOMPARE(deadline, 0LL);
    }
    // The hold-back concerns one actuator. The others must stay reachable while it is written to.
    for (int i = 0; i < 3; ++i) {
        if (i != index)
            QCOMPARE(p.entry(i)->thread->wait_deadline.load(), 0LL);
    }
    QStringList toasts = toast_texts(p.notify);
    // Takes out the message caused by the flag reply of the preparation. What remains would be
    // from the button, and a press says nothing until the actuator answers.
    toasts.removeAll(p.entry(index)->ip_str + QStringLiteral("|标识已获取"));
    QCOMPARE(toasts, QStringList());
}

void TestInfoPage::no_device_only_warns_data()
{
    QTest::addColumn<QString>("button");
    for (char const* b : {"rst_dev", "get_flg_btn", "set_flg_btn", "set_abs_zero_btn", "get_pid_btn", "set_pid_btn",
                          "get_network_btn", "set_network_btn", "get_cfg_btn", "set_cfg_btn"})
        QTest::addRow("%s", b) << QString::fromLatin1(b);
}

void TestInfoPage::no_device_only_warns()
{
    QFETCH(QString, button);
    Page p;
    // With valid values in the editors the missing device is the only thing left to complain
    // about, so the test cannot pass because of some other refusal.
    fill_editors(p.ui());
    p.page->findChild<QPushButton*>(button)->click();
    QCOMPARE(p.sent.size(), 0);
    // Exactly one warning. A button that went on after it would add a second one about its own
    // input.
    QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|当前未选择设备")});
    // The warning must not carry the success icon that sits in the shared toast data.
    QVERIFY(p.notify.shownToasts().first()->data().value(QStringLiteral("icon")).toString().isEmpty());
}

void TestInfoPage::network_checks_data()
{
    QTest::addColumn<QStringList>("addresses"); // ip, subnet, gateway, dns1, dns2
    QTest::addColumn<int>("dhcp");
    QTest::addColumn<QString>("toast"); // empty: written
    const QStringList good = {"192.168.137.21", "255.255.255.0", "192.168.137.1", "192.168.137.2", "8.8.8.8"};
    QTest::addRow("valid, DHCP on") << good << 2 << "";
    QTest::addRow("valid, DHCP off") << good << 1 << "";
    QTest::addRow("no DHCP choice") << good << 0 << "请选择DHCP，未设置";
    // Returns the good set with one address replaced, so each row has a single thing wrong.
    auto with = [&good](int i, QString const& v) {
        QStringList l = good;
        l[i] = v;
        return l;
    };
    QTest::addRow("empty ip") << with(0, "") << 2 << "网络地址格式错误，未设置";
    QTest::addRow("three parts") << with(0, "192.168.137") << 2 << "网络地址格式错误，未设置";
    QTest::addRow("part above 255") << with(1, "255.255.256.0") << 2 << "网络地址格式错误，未设置";
    QTest::addRow("letters") << with(2, "gateway") << 2 << "网络地址格式错误，未设置";
    // Blanks are refused here, unlike in the gain editors, where " 2 " is accepted.
    QTest::addRow("spaces") << with(3, " 192.168.137.2") << 2 << "网络地址格式错误，未设置";
    QTest::addRow("five parts") << with(4, "1.2.3.4.5") << 2 << "网络地址格式错误，未设置";
    // All five addresses have to be filled in, even the second name server and even with DHCP off.
    QTest::addRow("empty dns 2") << with(4, "") << 1 << "网络地址格式错误，未设置";
}

void TestInfoPage::network_checks()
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
    if (toast.isEmpty()) {
        QCOMPARE(p.names(), QStringList{"set_comm_config"});
        // The entries of the box are empty, off, on, so on is index 2.
        QCOMPARE(p.sent.last().data.DHCP_enable, dhcp == 2);
        QCOMPARE(toast_texts(p.notify), QStringList());
    } else {
        QCOMPARE(p.names(), QStringList());
        // A refused write must not hold back the actuator: the check comes before the deadline is
        // set.
        QCOMPARE(p.entry(0)->thread->wait_deadline.load(), 0LL);
        QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|") + toast});
    }
}

void TestInfoPage::serial_number_checks_data()
{
    QTest::addColumn<bool>("open_set_sn");
    // Stands for a network reply that has filled the record earlier. Its serial numbers are what
    // the page falls back on when a typed one is wrong.
    QTest::addColumn<bool>("read");         // a network read stored serial numbers
    QTest::addColumn<QStringList>("typed"); // actuator, gearbox, board
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<QStringList>("written"); // empty: nothing sent
    QTest::addColumn<QList<bool>>("warned");  // yellow underline per edit
    // Rules of the fixture: 16, 10 and 12 characters.
    const QStringList good = {"ORX1234567890123", "GB12345678", "PCBA12345678"};
    QTest::addRow("all good") << true << false << good << QStringList{} << good << QList<bool>{false, false, false};
    // "ORX123456789012" has 15 characters where 16 are needed. The user is warned, the edit is
    // underlined, and the number last read goes out in its place together with the two good ones.
    QTest::addRow("short actuator sn, stored one written")
        << true << true << QStringList{"ORX123456789012", "GB12345678", "PCBA12345678"}
        << QStringList{"警告|执行器sn校验失败"} << QStringList{"ORX0000000000042", "GB12345678", "PCBA12345678"}
        << QList<bool>{true, false, false};
    // Three characters where ten are needed, and thirteen where twelve are. Each wrong number has
    // its own warning, and the actuator's number is sent as typed.
    QTest::addRow("gearbox and board wrong, stored")
        << true << true << QStringList{"ORX1234567890123", "GB1", "PCBA123456789"}
        << QStringList{"警告|减速机sn校验失败", "警告|PCBA sn校验失败"}
        << QStringList{"ORX1234567890123", "GB00000042", "PCBA00000042"} << QList<bool>{false, true, true};
    // No stored number is there to fall back on, so the field would be written empty. The whole
    // write is refused with a second message, although the other two numbers are good.
    QTest::addRow("wrong and never read: refused")
        << true << false << QStringList{"ORX123", "GB12345678", "PCBA12345678"}
        << QStringList{"警告|执行器sn校验失败", "警告|序列号为空，未设置"} << QStringList{}
        << QList<bool>{true, false, false};
    // With the setting off the edits are not looked at. What they contain is neither checked nor
    // sent.
    QTest::addRow("setting off: no serial numbers") << false << false << QStringList{"x", "y", "z"} << QStringList{}
                                                    << QStringList{"", "", ""} << QList<bool>{false, false, false};
}

void TestInfoPage::serial_number_checks()
{
    QFETCH(bool, open_set_sn);
    QFETCH(bool, read);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, toasts);
    QFETCH(QStringList, written);
    QFETCH(QList<bool>, warned);
    bool const saved = SettingsFlags::open_set_sn;
    // Left on until after the click, because both the page's construction and the write depend on
    // it. It is put back before the first comparison, since a failed one leaves the function.
    SettingsFlags::open_set_sn = open_set_sn;
    Page p;
    p.select(0);
    p.finish_fetch();
    // The record is filled without telling the page, so the edits stay as they are. The write
    // looks into the record itself for the stored numbers.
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
        // The values that went out may differ from the typed ones, so they are compared with their
        // own column.
        check_fields(p.sent.last(), {"sn=" + written.at(0), "gearbox_sn=" + written.at(1), "PCBA_sn=" + written.at(2)});
    }
    QLineEdit const* edits[] = {p.ui().ORX_sn, p.ui().gearbox_sn, p.ui().PCBA_sn};
    for (int i = 0; i < 3; ++i) {
        const QString style = edits[i]->styleSheet();
        // With the setting off the page leaves the style of the edits alone. With it on, each
        // check sets one of two styles, so a good number also removes an earlier warning.
        if (!open_set_sn)
            QCOMPARE(style, QString());
        else
            QCOMPARE(style, warned.at(i) ? p.page->sn_warning_style : p.page->sn_normal_style);
    }
    QVERIFY(p.page->sn_warning_style.contains(QStringLiteral("rgba(255,255,0,0.7)")));
    QVERIFY(p.page->sn_normal_style.contains(QStringLiteral("rgba(255,255,255,0.4)")));
}

void TestInfoPage::gains_must_be_numbers_data()
{
    // clang-format off
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addRow("empty") << "p_kp" << "";
    QTest::addRow("letters") << "v_kp" << "abc";
    QTest::addRow("number and text") << "v_ki" << "1.5x";
    // A decimal comma is not accepted, whatever the language of the system. Read in part it would
    // give 1 and not 1.5.
    QTest::addRow("comma decimal") << "pd_kp" << "1,5";
    // A correct number, but the gains are floats and end at about 3.4e38.
    QTest::addRow("overflow") << "pd_kd" << "1e39";
    // Qt's conversion accepts "nan" and "inf" as numbers, so a successful conversion is not enough
    // and the page has to look at the result as well.
    QTest::addRow("not a number") << "p_kp" << "nan";
    QTest::addRow("infinite") << "p_kp" << "inf";
    // clang-format on
}

void TestInfoPage::gains_must_be_numbers()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    Page p;
    p.select(0);
    p.finish_fetch();
    fill_editors(p.ui());
    // One editor is spoiled after all five were filled with good values, so the refusal can be
    // traced to it. The four good ones must not be sent without it.
    p.page->findChild<QLineEdit*>(edit)->setText(text);
    p.sent.clear();
    p.ui().set_pid_btn->click();
    QCOMPARE(p.names(), QStringList());
    QCOMPARE(p.entry(0)->thread->wait_deadline.load(), 0LL);
    QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|pid参数不是数字，未设置")});
}

void TestInfoPage::older_configuration_data()
{
    // clang-format off
    QTest::addColumn<bool>("read");
    // What the user enters on top of the empty editors. An editor not listed stays empty, which
    // means "leave this value as it is".
    QTest::addColumn<QStringList>("editors");  // name=text; combos by text
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QStringList>("fields");
    // The record from fill_record in the form it is sent: names have become numbers again, for
    // example -1 for the direction that the page shows as "Back".
    const QStringList stored = {"actuator_type=ORX-60", "sub_version=V1", "actuator_direction=-1",
                                "actuator_reduction_ratio=9.98", "motor_type=1", "motor_hardware_type=-1",
                                "motor_direction=5", "motor_max_speed=3000", "motor_max_acceleration=50000",
                                "motor_max_current=10.5", "actuator_comm_hardware_type=2",
                                "actuator_double_encoder_enable=1"};
    QTest::addRow("all empty repeats the last reply") << true << QStringList{} << "" << stored;
    // An editor holding nothing but blanks counts as empty and does not cause the "not a number"
    // refusal.
    QTest::addRow("spaces keep the stored value")
        << true << QStringList{"set_m_max_speed=   ", "set_a_cfg_abs_flag= "} << ""
        << QStringList{"motor_max_speed=3000", "actuator_double_encoder_enable=1"};
    // All editors but type and sub-version are set, so the stored type goes out beside the typed
    // values. The blanks around 36 and the exponent in 1e3 are accepted like in the gain editors.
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
    // 1.5 is a number but not an integer, and this field is one. Cutting it to 1 would write
    // something the user did not enter.
    QTest::addRow("flag not an integer") << true << QStringList{"set_a_cfg_abs_flag=1.5"}
                                         << "控制参数不是数字，未设置" << QStringList{};
    // The catalogue comes from outside the program, and this entry has a text where a number
    // belongs. Taken as a number it would silently become 0.
    QTest::addRow("catalogue value is text") << true << QStringList{"set_m_type=Texty"}
                                             << "控制参数不是数字，未设置" << QStringList{};
    // Empty editors are filled up from the last reply, and there was none. Writing now would put
    // zeros into the fields the user left empty.
    QTest::addRow("empty before the first read") << false << QStringList{"set_m_max_speed=100"}
                                                 << "控制参数尚未获取，未设置" << QStringList{};
    // clang-format on
}

void TestInfoPage::older_configuration()
{
    QFETCH(bool, read);
    QFETCH(QStringList, editors);
    QFETCH(QString, toast);
    QFETCH(QStringList, fields);
    bool const alter = SettingsFlags::open_config_alter;
    // The setting is read while the page is being built, so it can be put back right afterwards.
    // With it off the editors would be disabled.
    SettingsFlags::open_config_alter = true;
    Page p;
    SettingsFlags::open_config_alter = alter;
    p.select(0);
    p.finish_fetch();
    // The record is filled in both cases. What differs is whether the page was told of a reply, so
    // the refusal must go by the reply and not by the contents of the record.
    fill_record(*p.entry(0)->thread);
    if (read)
        p.page->update_info_slot(QStringLiteral("get_ctrl_config"), QString(), p.entry(0)->ip_str);
    for (QString const& pair : editors) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        const QString text = pair.section(QLatin1Char('='), 1);
        if (auto* combo = p.page->findChild<QComboBox*>(name)) {
            combo->setCurrentText(text);
            // Setting a text that the list does not contain does nothing on a combo box that
            // cannot be edited. The comparison catches a name in the table that the catalogue does
            // not have.
            QCOMPARE(combo->currentText(), text);
        } else {
            p.page->findChild<QLineEdit*>(name)->setText(text);
        }
    }
    p.sent.clear();
    // Removes the toast of the configuration read, so that the list afterwards holds just what the
    // button caused.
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
    // The write sets the usual 300 ms hold-back. The time was taken before the click, so this is a
    // lower limit.
    QVERIFY(p.entry(0)->thread->wait_deadline.load() >= before + 300000000LL);
}

void TestInfoPage::presets_data()
{
    QTest::addColumn<QString>("type");
    // The image has to be exactly 4096 bytes. The rows go one below and one above, and an empty
    // file counts as a wrong size and not as a missing file.
    QTest::addColumn<int>("size"); // of the preset file; -1: no file
    QTest::addColumn<QString>("toast");
    QTest::addRow("whole image") << "ORX-V3-80" << 4096 << "";
    QTest::addRow("one byte short") << "ORX-V3-80" << 4095 << "配置文件大小错误，未设置";
    QTest::addRow("one byte long") << "ORX-V3-80" << 4097 << "配置文件大小错误，未设置";
    QTest::addRow("empty file") << "ORX-V3-80" << 0 << "配置文件大小错误，未设置";
    QTest::addRow("missing file") << "ORX-V3-80" << -1 << "配置文件找不到";
    // The file is there with the right size, but without a chosen type there is no name to look
    // for, so the answer is the same as for a missing file.
    QTest::addRow("no type chosen") << "" << 4096 << "配置文件找不到";
}

void TestInfoPage::presets()
{
    QFETCH(QString, type);
    QFETCH(int, size);
    QFETCH(QString, toast);
    QTemporaryDir dir;
    const QString home = QDir::currentPath();
    // The page looks for presets in "v3_config" below the working directory. Working inside a
    // temporary directory keeps the test away from real presets.
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(QDir().mkpath(QStringLiteral("v3_config")));
    // A size of -1 means that no file is written. An array cannot have that size, so it is raised
    // to 0.
    QByteArray image(qMax(size, 0), '\0');
    // The bytes run in a pattern, so that an image that was shifted, cut or mixed up does not
    // compare equal. Zeros would hide that.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 3);
    if (size >= 0) {
        // The name that the test catalogue gives for this type and its sub-version "standard".
        QFile file(QStringLiteral("v3_config/orx_v3_80_standard.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image);
    }
    {
        Page p;
        p.select(1);
        p.finish_fetch();
        p.ui().a_type->setCurrentText(type);
        QCOMPARE(p.ui().sub_version->currentText(), type.isEmpty() ? QString() : QStringLiteral("standard"));
        p.sent.clear();
        p.ui().set_cfg_btn->click();
        if (toast.isEmpty()) {
            QCOMPARE(p.names(), QStringList{"rmaio_set_ctrl_config"});
            // The file goes out byte for byte. The page checks its size and does not change its
            // contents.
            QCOMPARE(p.sent.last().data.config_image, image);
            QCOMPARE(toast_texts(p.notify), QStringList());
        } else {
            QCOMPARE(p.names(), QStringList());
            QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|") + toast});
        }
        // No hold-back for a whole image; the catalogue gained nothing.
        QCOMPARE(p.entry(1)->thread->wait_deadline.load(), 0LL);
        // Looking up a missing key in a QJsonObject with the subscript operator can add that key.
        // The row without a type would show such a lookup as an additional, empty type in the
        // shared catalogue.
        QCOMPARE(ActuatorProtocol::v3_actuator_type_json.keys(), QStringList{"ORX-V3-80"});
    }
    // Has to be done before the temporary directory is removed at the end of the function. The
    // page is already gone by then, because it lives in the inner block.
    QVERIFY(QDir::setCurrent(home));
}

// A downloaded catalogue names the preset file; a name that climbs out of
// the preset folder is no preset.
void TestInfoPage::preset_names_stay_in_the_folder()
{
    QTemporaryDir dir;
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(QDir().mkpath(QStringLiteral("v3_config")));
    QFile secret(QStringLiteral("secret.bin"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    // The file has exactly the size of a preset, so it would pass the size check. Only a check of
    // the name can keep it from being sent.
    secret.write(QByteArray(4096, 'S'));
    secret.close();
    // A catalogue with one type whose file name leads one folder up, from "v3_config" to the file
    // just written.
    const QJsonObject catalogue{
        {"V3_ActuatorType",
         QJsonObject{
             {"EVIL", QJsonObject{{"SubVersion", QJsonObject{{"up", QJsonObject{{"filename", "../secret.bin"}}}}}}}}}};
    // This replaces the process-wide catalogue, so the good one has to be loaded again at the end
    // of the test.
    QVERIFY(ActuatorProtocol::datafile_init(QJsonDocument(catalogue).toJson()));
    {
        Page p;
        p.select(1);
        p.finish_fetch();
        p.ui().a_type->setCurrentText(QStringLiteral("EVIL"));
        QCOMPARE(p.ui().sub_version->currentText(), QStringLiteral("up"));
        p.sent.clear();
        p.ui().set_cfg_btn->click();
        // Nothing may leave the page. The message is the same as for a missing preset, so it does
        // not tell whether the file exists.
        QCOMPARE(p.names(), QStringList());
        QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|配置文件找不到")});
    }
    // Without this the tests that run later would not find the types and names they expect.
    load_catalogues();
    QVERIFY(QDir::setCurrent(home));
}

// ------------------------------------------------------------- upgrades

void TestInfoPage::firmware_buttons_data()
{
    // clang-format off
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("comm_lists");  // comm row's check box; -1 below keeps both
    QTest::addColumn<bool>("drv_lists");
    // Number of the dialog's upgrade type. The tables use 0 to 3 for the four release channels, 4
    // for a custom version of one of two firmwares, and 5 for actuators that are given one version
    // for both.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("custom_comm");
    QTest::addColumn<QString>("custom_drv");
    QTest::addRow("comm factory") << "comm_factory_btn" << 0 << true << true << 0 << "" << "";
    QTest::addRow("drv factory") << "drv_factory_btn" << 0 << true << true << 0 << "" << "";
    QTest::addRow("comm test") << "comm_test_btn" << 0 << true << true << 1 << "" << "";
    QTest::addRow("drv test") << "drv_test_btn" << 0 << true << true << 1 << "" << "";
    QTest::addRow("comm devel") << "comm_devel_btn" << 0 << true << true << 2 << "" << "";
    QTest::addRow("drv devel") << "drv_devel_btn" << 0 << true << true << 2 << "" << "";
    QTest::addRow("comm cloud") << "comm_cloud_btn" << 0 << true << true << 3 << "" << "";
    QTest::addRow("drv cloud") << "drv_cloud_btn" << 0 << true << true << 3 << "" << "";
    // The second generation has two firmwares, so the dialog gets both chosen versions, whichever
    // of the two buttons was pressed.
    QTest::addRow("gen 2 comm custom from lists") << "comm_custom_btn" << 0 << true << true << 4 << "0.3.7.0"
                                                  << "0.2.8.3";
    QTest::addRow("gen 2 drv custom from edits") << "drv_custom_btn" << 0 << false << false << 4 << "9.9.9.1"
                                                 << "9.9.9.2";
    // One firmware: the version from the driver row is handed over for both. The communication row
    // is hidden in this generation and must not be consulted.
    QTest::addRow("gen 3 drv custom from list") << "drv_custom_btn" << 1 << true << true << 5 << "3.1.0" << "3.1.0";
    QTest::addRow("gen 3 drv custom from edit") << "drv_custom_btn" << 1 << false << false << 5 << "9.9.9.2"
                                                << "9.9.9.2";
    // The first generation also has one version, but takes it from the row of the button that was
    // pressed, here the communication row.
    QTest::addRow("gen 1 comm custom from list") << "comm_custom_btn" << 2 << true << true << 5 << "0.3.7.0"
                                                 << "0.3.7.0";
    QTest::addRow("gen 1 comm custom from edit") << "comm_custom_btn" << 2 << false << false << 5 << "9.9.9.1"
                                                 << "9.9.9.1";
    // clang-format on
}

void TestInfoPage::firmware_buttons()
{
    QFETCH(QString, button);
    QFETCH(int, index);
    QFETCH(bool, comm_lists);
    QFETCH(bool, drv_lists);
    QFETCH(int, kind);
    QFETCH(QString, custom_comm);
    QFETCH(QString, custom_drv);
    const QJsonArray saved = AppSettings::orx_version_json;
    const QJsonArray saved3 = AppSettings::v3_orx_version_json;
    // The page fills its version lists from these settings while it is built and when a device is
    // selected, so they are restored only after that.
    AppSettings::orx_version_json = QJsonArray{QJsonObject{{"comm_version", "0.3.7.0"}, {"drv_version", "0.2.8.3"}}};
    AppSettings::v3_orx_version_json = QJsonArray{"3.1.0"};
    Page p;
    p.page->show();
    p.select(index);
    p.finish_fetch();
    AppSettings::orx_version_json = saved;
    AppSettings::v3_orx_version_json = saved3;
    // The versions the actuator runs now, which the dialog is given beside the new ones. They are
    // set in the record, as an identity reply would do.
    p.entry(index)->thread->info_data.firmware_version.set(QStringLiteral("0.3.1.1"));
    p.entry(index)->thread->info_data.driver_version.set(QStringLiteral("0.2.1.1"));
    p.ui().comm_combobox_edit->setCurrentIndex(1);
    p.ui().drv_combobox_edit->setCurrentIndex(1);
    // Unticking means that the edits count. Both lists and both edits hold a version at this
    // point, so a version taken from the wrong place shows.
    p.ui().comm_combobox_choose->setChecked(comm_lists);
    p.ui().drv_combobox_choose->setChecked(drv_lists);
    p.ui().comm_custom_edit->setText(QStringLiteral("9.9.9.1"));
    p.ui().drv_custom_edit->setText(QStringLiteral("9.9.9.2"));
    p.sent.clear();
    QPushButton* b = p.page->findChild<QPushButton*>(button);
    b->click();
    UpgradeConfirmation& dialog = p.page->upgrade_dialog;
    QCOMPARE(int(dialog.ota_type), kind);
    // A list with one entry: the page upgrades the selected actuator alone, although the dialog
    // can take several.
    QCOMPARE(dialog.comm_versions, QVector<QString>{"0.3.1.1"});
    QCOMPARE(dialog.drv_versions, QVector<QString>{"0.2.1.1"});
    QCOMPARE(dialog.custom_comm_version, custom_comm);
    QCOMPARE(dialog.custom_drv_version, custom_drv);
    // The button alone sends nothing.
    QCOMPARE(p.names(), QStringList());
    dialog.hide();
}

void TestInfoPage::firmware_buttons_need_a_device()
{
    for (char const* name : {"comm_factory_btn", "comm_test_btn", "comm_devel_btn", "comm_cloud_btn", "comm_custom_btn",
                             "drv_factory_btn", "drv_test_btn", "drv_devel_btn", "drv_cloud_btn", "drv_custom_btn"}) {
        // A new page for each button, so that the state of the dialog and the list of toasts start
        // empty.
        Page p;
        // A marker value. If the dialog were started, most buttons would overwrite it, and for the
        // two that start this same type the empty version list below gives it away.
        p.page->upgrade_dialog.ota_type = UpgradeConfirmation::OtaDevel;
        p.page->findChild<QPushButton*>(QString::fromLatin1(name))->click();
        QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|当前未选择设备")});
        QCOMPARE(p.page->upgrade_dialog.ota_type, UpgradeConfirmation::OtaDevel); // never started
        QVERIFY(p.page->upgrade_dialog.comm_versions.isEmpty());
        QCOMPARE(p.sent.size(), 0);
    }
}

void TestInfoPage::confirmations_data()
{
    // clang-format off
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("driver");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("fast");
    // Requests in the order they must leave, with the field to check behind the bar. "ota|" has
    // nothing behind it, so that request must come without data.
    QTest::addColumn<QStringList>("requests");  // name|field=value
    QTest::addColumn<QString>("refusal");       // the toast when nothing is sent
    const QString format = QStringLiteral("警告|版本号格式错误，未升级");
    // The first request switches the actuator off, the second starts the upgrade. Their order
    // matters: the firmware must not be exchanged while the motor is driven. The version given
    // here is ignored, as the channel decides.
    QTest::addRow("comm factory") << 0 << false << 0 << "1.2.3" << false
                                  << QStringList{"set_control_word|control_word=6", "ota|"} << QString();
    QTest::addRow("drv factory") << 0 << true << 0 << "" << false
                                 << QStringList{"set_control_word|control_word=6", "ota_driver|"} << QString();
    QTest::addRow("comm test") << 0 << false << 1 << "" << false
                               << QStringList{"set_control_word|control_word=6", "ota_test|"} << QString();
    QTest::addRow("drv test") << 0 << true << 1 << "" << false
                              << QStringList{"set_control_word|control_word=6", "ota_driver_test|"} << QString();
    QTest::addRow("comm devel") << 0 << false << 2 << "" << false
                                << QStringList{"set_control_word|control_word=6", "ota_devel|"} << QString();
    QTest::addRow("drv devel") << 0 << true << 2 << "" << false
                               << QStringList{"set_control_word|control_word=6", "ota_driver_devel|"} << QString();
    QTest::addRow("comm cloud") << 0 << false << 3 << "" << false
                                << QStringList{"set_control_word|control_word=6", "ota_cloud|"} << QString();
    QTest::addRow("drv cloud") << 0 << true << 3 << "" << false
                               << QStringList{"set_control_word|control_word=6", "ota_driver_cloud|"} << QString();
    QTest::addRow("gen 2 comm custom") << 0 << false << 4 << "0.3.7.0" << false
                                       << QStringList{"set_control_word|control_word=6",
                                                      "ota_custom|ota_version=0.3.7.0"} << QString();
    QTest::addRow("gen 2 drv custom") << 0 << true << 4 << "0.2.8.3" << false
                                      << QStringList{"set_control_word|control_word=6",
                                                     "ota_driver_custom|ota_version=0.2.8.3"} << QString();
    QTest::addRow("gen 1 single custom") << 2 << true << 5 << "0.2.9.9" << false
                                         << QStringList{"set_control_word|control_word=6",
                                                        "ota_driver_custom|ota_version=0.2.9.9"} << QString();
    // The third generation has names and a control word of its own for the same two steps.
    QTest::addRow("gen 3 drv custom") << 1 << true << 5 << "3.1.0" << false
                                      << QStringList{"rmaio_set_ctrl_word|rmaio_ctrl_word=61441",
                                                     "rmaio_ota_driver_custom|ota_version=3.1.0"} << QString();
    QTest::addRow("gen 3 comm custom") << 1 << false << 4 << "3.1.0" << false
                                       << QStringList{"rmaio_set_ctrl_word|rmaio_ctrl_word=61441",
                                                      "rmaio_ota_custom|ota_version=3.1.0"} << QString();
    QTest::addRow("drv factory, fast channel") << 0 << true << 0 << "" << true
                                               << QStringList{"set_control_word|control_word=6", "ota_driver|"} << QString();
    QTest::addRow("empty custom version") << 0 << false << 4 << "" << false << QStringList{} << format;
    // The version becomes part of a file name and a request, so anything that is not made of
    // numbers and dots is refused before the actuator is switched off.
    QTest::addRow("malformed custom version") << 1 << true << 5 << "3.1.0; rm" << false << QStringList{} << format;
    QTest::addRow("letters in version") << 0 << true << 4 << "v0.2.8.3" << false << QStringList{} << format;
    // Firmware of the other generation never reaches an actuator: the
    // release channels hold older-generation firmware only.
    const QString gen = QStringLiteral("警告|固件与执行器代别不符，未升级：");
    // The refusal names the actuator by its address, here entry 1. It comes before the first
    // request, so the motor is not switched off for an upgrade that does not take place.
    QTest::addRow("gen 3 factory") << 1 << false << 0 << "" << false << QStringList{} << gen + "127.0.9.11";
    QTest::addRow("gen 3 cloud") << 1 << true << 3 << "" << false << QStringList{} << gen + "127.0.9.11";
    // For a custom version the number tells the generation: those starting with 3 belong to the
    // third generation, those starting with 0 to the older ones. This row and the two after it try
    // both directions.
    QTest::addRow("gen 3 older custom") << 1 << true << 5 << "0.3.0.7" << false << QStringList{}
                                        << gen + "127.0.9.11";
    QTest::addRow("gen 2 third-generation custom") << 0 << true << 4 << "3.0.1.5" << false << QStringList{}
                                                   << gen + "127.0.9.10";
    QTest::addRow("gen 1 third-generation custom") << 2 << true << 5 << "3.1.0" << false << QStringList{}
                                                   << gen + "127.0.9.12";
    // clang-format on
}

void TestInfoPage::confirmations()
{
    QFETCH(int, index);
    QFETCH(bool, driver);
    QFETCH(int, kind);
    QFETCH(QString, version);
    QFETCH(bool, fast);
    QFETCH(QStringList, requests);
    QFETCH(QString, refusal);
    bool const saved_fast = SettingsFlags::open_fast;
    Page p;
    p.select(index);
    p.finish_fetch();
    // The warning box is shared by the whole program and may have been left open by an earlier
    // test.
    if (UpgradeConfirmation::fast_port_warning() != nullptr)
        UpgradeConfirmation::fast_port_warning()->hide();
    // The dialog's signals carry the type and the version but no device. The page remembers for
    // which actuator the button was pressed, so one has to be pressed before a signal is emitted.
    p.ui().drv_custom_btn->click(); // the actuator pressed for
    p.sent.clear();
    SettingsFlags::open_fast = fast;
    long long const before = p.clock.nsecsElapsed();
    // The signal is emitted directly, without the dialog's own download and checks. What is tested
    // is what the page does with a confirmation, including versions that the dialog would not have
    // let through.
    auto const type = UpgradeConfirmation::OtaType(kind);
    if (driver)
        emit p.page->upgrade_dialog.drv_upgrade(type, version);
    else
        emit p.page->upgrade_dialog.comm_upgrade(type, version);
    SettingsFlags::open_fast = saved_fast;
    QStringList got;
    for (Sent const& s : p.sent) {
        if (s.name == QLatin1String("get_comm") || s.name == QLatin1String("udp_log"))
            continue;
        QCOMPARE(s.ip, p.entry(index)->ip_str);
        got << s.name;
    }
    QStringList want;
    for (QString const& r : requests)
        want << r.section(QLatin1Char('|'), 0, 0);
    QCOMPARE(got, want);
    // Runs along with the requests that are not polls, so each is compared with its own entry of
    // the table. The names were compared before, so there are as many of the one as of the other.
    int i = 0;
    for (Sent const& s : p.sent) {
        if (s.name == QLatin1String("get_comm") || s.name == QLatin1String("udp_log"))
            continue;
        const QString field = requests.at(i++).section(QLatin1Char('|'), 1);
        QCOMPARE(s.with_data, !field.isEmpty());
        if (!field.isEmpty())
            check_fields(s, {field});
    }
    long long const deadline = p.entry(index)->thread->wait_deadline.load();
    if (fast) {
        // 31536000000 ms are 365 days, times 1000000 for nanoseconds. In practice the actuator is
        // left alone until the program is started again or the entry is made anew.
        QVERIFY(deadline >= before + 31536000000LL * 1000000LL);
        QVERIFY(UpgradeConfirmation::fast_port_warning()->isVisible());
        UpgradeConfirmation::fast_port_warning()->hide();
    } else {
        // On the normal channel an upgrade sets no deadline at all.
        QCOMPARE(deadline, 0LL);
        QVERIFY(UpgradeConfirmation::fast_port_warning() == nullptr
                || !UpgradeConfirmation::fast_port_warning()->isVisible());
    }
    // For accepted upgrades no toast is checked. The actuator's own answer brings one, see
    // upgrade_reply_states.
    if (requests.isEmpty())
        QCOMPARE(toast_texts(p.notify), QStringList{refusal});
}

// The user pressed the button for one actuator and selected another while
// the dialog was open: the upgrade still goes to the first.
void TestInfoPage::confirmation_goes_to_the_pressed_actuator()
{
    Page p;
    p.select(0);
    p.finish_fetch();
    p.ui().drv_factory_btn->click();
    // Moves the selection while the confirmation is still open. The page must not ask for the
    // selected device when the answer comes.
    p.select(2);
    p.finish_fetch();
    p.sent.clear();
    emit p.page->upgrade_dialog.drv_upgrade(UpgradeConfirmation::OtaFactory, QString());
    QCOMPARE(p.names(), (QStringList{"set_control_word", "ota_driver"}));
    for (Sent const& s : p.sent)
        QCOMPARE(s.ip, p.entry(0)->ip_str);
    // Once that actuator is gone, nothing is sent at all.
    p.deselect();
    // Removes the remembered actuator while the dialog could still be answered. The page has to
    // notice this and not use a pointer to it.
    p.registry.clear_dev_item();
    p.sent.clear();
    emit p.page->upgrade_dialog.drv_upgrade(UpgradeConfirmation::OtaFactory, QString());
    QCOMPARE(p.sent.size(), 0);
    // The same warning as for a button pressed without a device.
    QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|当前未选择设备")});
}

// An upgrade on the fast channel holds the actuator back for a year, and
// every such upgrade re-shows the one shared, non-modal box.
void TestInfoPage::ota_with_fast_port_holds_back_and_warns_once()
{
    QElapsedTimer clock;
    clock.start();
    // Neither thread is started. The test needs just their deadlines, and a second one to show
    // that they are kept apart.
    ActuatorThread first(QHostAddress(QStringLiteral("127.0.9.1")), QStringLiteral("127.0.9.1"),
                         QStringLiteral("0.3.0.6"), QStringLiteral("0.2.0.0"), clock, 2);
    ActuatorThread second(QHostAddress(QStringLiteral("127.0.9.2")), QStringLiteral("127.0.9.2"),
                          QStringLiteral("0.3.0.6"), QStringLiteral("0.2.0.0"), clock, 2);
    QVERIFY(UpgradeConfirmation::fast_port_warning() == nullptr
            || !UpgradeConfirmation::fast_port_warning()->isVisible());
    long long const before = clock.nsecsElapsed();
    UpgradeConfirmation::ota_with_fast_port(&first);
    long long const after = clock.nsecsElapsed();
    long long const year_ns = 31536000000LL * 1000000LL;
    QVERIFY(first.wait_deadline.load() >= before + year_ns);
    QVERIFY(first.wait_deadline.load() <= after + year_ns);
    // The first upgrade concerned the other actuator, so this one must still be free.
    QCOMPARE(second.wait_deadline.load(), 0LL);
    QMessageBox* box = UpgradeConfirmation::fast_port_warning();
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    // A modal box would block the page while other actuators are being upgraded.
    QVERIFY(!box->isModal());
    QCOMPARE(box->windowTitle(), QStringLiteral("警告"));
    QVERIFY(box->text().startsWith(QStringLiteral("当前控制接口为fast接口")));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QVERIFY(box->parent() == nullptr);
    box->hide();

    // A shorter hold-back later never shortens the year.
    long long const deadline = first.wait_deadline.load();
    // 300 ms is what an ordinary write asks for. A later deadline must win, otherwise a write
    // during the upgrade would end the long hold-back.
    first.set_wait_mtime(300);
    QCOMPARE(first.wait_deadline.load(), deadline);

    UpgradeConfirmation::ota_with_fast_port(&second);
    QVERIFY(second.wait_deadline.load() >= after + year_ns);
    // The same object again, not a second box that looks like it.
    QCOMPARE(UpgradeConfirmation::fast_port_warning(), box);
    QVERIFY(box->isVisible());
    int boxes = 0;
    // Looks through the windows of the program for visible message boxes, which would also find
    // one that was created without being kept anywhere.
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible() ? 1 : 0;
    QCOMPARE(boxes, 1);
    box->hide();
}


// ------------------------------------------------------------ end to end

namespace {

// Address to which the bench sends its search and on which the simulator listens for it. It takes
// the place of a broadcast, so the search stays on this machine.
const QHostAddress e2e_discovery(QStringLiteral("127.0.9.250"));

// Address of the first simulated actuator. The simulator gives the following ones the next
// addresses.
const QString e2e_first = QStringLiteral("127.0.9.101");

// Lets the system choose a free port by listening on port 0, and returns its number. The probe
// closes when the function ends, which frees the port for the caller.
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
    CloudServer(QByteArray ota_config, QByteArray image)
        : HttpStandIn(QHostAddress(QHostAddress::LocalHost), false)
    {
        // The handlers keep their own copies of the contents, since they run on the server's
        // threads after the constructor has returned.
        server.Get("/ota_config.json", [ota_config](httplib::Request const&, httplib::Response& res) {
            res.set_content(ota_config.toStdString(), "application/json");
        });
        server.Get("/v3/orxv3_basic_v3.1.0.bin", [this, image](httplib::Request const&, httplib::Response& res) {
            // Counted on a server thread and read by the test, so the counter is atomic.
            ++image_hits;
            res.set_content(std::string(image.constData(), size_t(image.size())), "application/octet-stream");
        });
        listen();
    }
    // The handlers use members of this class. The server has to be stopped here, because by the
    // time the base class is destroyed the counter no longer exists.
    ~CloudServer() { stop(); }
    QString base() const { return address(); }

    std::atomic<int> image_hits{0};
};

// The transport and the page as the main window wires them, on loopback.
struct Bench
{
    Bench()
        : clock(program_clock())
    {
        rows.init(&list);
        registry.clock = &clock;
        // Three channels on fixed ports, one each for commands and identity, for control and for
        // the log. They are the ports the simulator talks to, so two benches cannot exist at the
        // same time.
        comm = std::make_unique<UdpCommThread>(2334, registry, clock, e2e_discovery);
        ctrl = std::make_unique<UdpCtrlThread>(2333, registry, clock);
        log = std::make_unique<UdpLogThread>(6666, registry, clock);
        http = std::make_unique<HttpThread>(registry, free_tcp_port());
        // The HTTP thread tells an actuator where to fetch its image. The finder is replaced so
        // that it names the loopback address, where the simulated actuators can reach it.
        http->set_address_finder([](QHostAddress const&) { return QStringLiteral("127.0.0.1"); });
        QObject::connect(http.get(), &HttpThread::udp_comm_send_signal, comm.get(), &UdpCommThread::udp_comm_send_slot);
        start_channel(*comm);
        start_channel(*ctrl, QThread::HighPriority);
        start_channel(*log);
        start_channel(*http, QThread::HighPriority);
        info = std::make_unique<Info>(registry, clock, nullptr);
        notify.setMaxCount(200);
        notify.setShowQueueCount(false);
        // One minute, so that a toast is still on show when toasted() looks for it several steps
        // later.
        notify.setDisplayTime(60000);
        notify_data.insert(QStringLiteral("icon"), QStringLiteral(":img/ok.svg"));
        info->notify_manager = &notify;
        info->notify_data = &notify_data;
        // The dialog reports through a pointer of its own, which the page does not set.
        info->upgrade_dialog.notify_manager = &notify;
        // With the list as context the lambda runs on the GUI thread, although the search ends on
        // the channel's thread. It touches widgets, so it has to.
        QObject::connect(comm.get(), &UdpCommThread::dev_find_ok_slot, &list, [this] {
            // There is no fast channel on this bench, but the call wants a reference to its
            // pointer. This one stays empty and exists as long as the program, so a reference kept
            // by a thread stays valid.
            static std::unique_ptr<UdpFastThread>& no_fast = *new std::unique_ptr<UdpFastThread>();
            rows.show_dev_item(list);
            registry.create_dev_item_thread(comm, ctrl, no_fast, log, http);
            // Counted last, when the rows and the actuator threads are there, because search()
            // takes it as the sign that both can be used.
            ++searches;
        });
    }

    ~Bench()
    {
        // The entries go first, since their threads use the channels. Then the channels are
        // stopped, and the page goes when nothing can send it a signal any more.
        registry.clear_dev_item();
        stop_channel(*comm);
        stop_channel(*ctrl);
        stop_channel(*log);
        stop_channel(*http);
        info.reset();
        for (NotifyWindow* wnd : notify.shownToasts())
            delete wnd;
    }

    bool search()
    {
        // The channel ignores a search that comes within its hold-off after the start of the
        // clock. The clock is shared by all benches, so this waits only for the first of them.
        wait_clock(clock, 1400);
        // Queued, so the search runs on the channel's own thread, which owns the socket.
        QMetaObject::invokeMethod(comm.get(), &UdpCommThread::dev_find, Qt::QueuedConnection);
        // True after the first finished search and from then on, as the counter is not reset. It
        // is meant for one search per bench.
        return QTest::qWaitFor([this] { return searches > 0; }, 6000);
    }

    // The same two steps as Page::select, by row. The simulated actuators are found through the
    // registry here, in the order in which the rows were made.
    void select(int row)
    {
        list.setCurrentRow(row);
        emit list.itemClicked(list.item(row));
    }

    bool toasted(QString const& text) const { return toast_texts(notify).contains(text); }

    // A copy of the program's clock with the same starting point. The channels, the registry and
    // the page all measure against it.
    QElapsedTimer clock;
    QListWidget list;
    DevListManager registry;
    DevList rows{registry};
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
    // Declared before the bench, so that it is stopped after it and the actuators still answer
    // while the bench shuts down.
    SimProcess sim;
    // Two actuators, a second and a third generation one. The delay for upgrades is short, so that
    // the last part of the test does not have to wait for it.
    QVERIFY(sim.start({QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--first-address"), e2e_first,
                       QStringLiteral("--generations"), QStringLiteral("2,3"), QStringLiteral("--discovery-address"),
                       e2e_discovery.toString(), QStringLiteral("--http-port"),
                       root ? QStringLiteral("80") : QStringLiteral("18090"), QStringLiteral("--ota-delay-ms"),
                       QStringLiteral("100")}));
    // 300 KB with a pattern that does not repeat in every block, so the image is sent in many
    // pieces.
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
    // Kept for the whole test. The registry is not cleared before the bench ends, so the pointer
    // stays valid.
    ActuatorThread* second = b.registry.get_item_manager_vect().at(0)->thread;
    const QString ip2 = b.registry.get_item_manager_vect().at(0)->ip_str;
    QTRY_COMPARE_WITH_TIMEOUT(ui.comm_version_label->text(), QStringLiteral("0.3.0.6"), 3000);
    QVERIFY(!ui.drv_version_label->text().isEmpty());
    QVERIFY(!ui.mac->text().isEmpty());
    // The configuration is the last step of the sequence. Once its message is there, those of the
    // steps before it should be too, so they are checked without waiting.
    QTRY_VERIFY_WITH_TIMEOUT(b.toasted(ip2 + QStringLiteral("|控制参数已获取")), 4000);
    QVERIFY(b.toasted(ip2 + QStringLiteral("|标识已获取")));
    QVERIFY(b.toasted(ip2 + QStringLiteral("|pid参数已获取")));
    QVERIFY(b.toasted(ip2 + QStringLiteral("|网络参数已获取")));
    QVERIFY(Info::is_ipv4_text(ui.ip->text()));
    QVERIFY(Info::is_ipv4_text(ui.subnet->text()));
    QVERIFY(!ui.dhcp->currentText().isEmpty());
    QVERIFY(!ui.uid->text().isEmpty());
    QVERIFY(!ui.ORX_sn->text().isEmpty());
    // The value depends on the simulator, so the test asks whether the field holds a number and
    // not which one.
    bool number = false;
    ui.p_kp->text().toFloat(&number);
    QVERIFY(number);
    QVERIFY(!ui.label_a_type->text().isEmpty());
    QVERIFY(!ui.get_m_max_speed->text().isEmpty());
    QVERIFY(second->control_data.info_selected_flag.load());
    // The error poll runs for the actuator whose selection flag is set, which was checked just
    // before.
    QTRY_VERIFY_WITH_TIMEOUT(!ui.error_code->toPlainText().isEmpty(), 3000);
    // Live values, while the motion page would chart the actuator.
    second->control_data.run_chart_flag.store(true);
    QTRY_VERIFY_WITH_TIMEOUT(!ui.get_position->text().isEmpty(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!ui.get_temp_mos->text().isEmpty(), 3000);
    // Switched off again so that the stream of live values does not go on through the rest of the
    // test.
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
    // Emptied before reading back. Otherwise the fields would still hold what was typed, and the
    // comparison would pass without an answer from the actuator.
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
    // Set to the opposite of what was written, for the same reason: the actuator's answer has to
    // bring it back to off.
    ui.dhcp->setCurrentIndex(2);
    ui.get_network_btn->click();
    QTRY_COMPARE_WITH_TIMEOUT(ui.ip->text(), QStringLiteral("192.168.137.77"), 3000);
    QCOMPARE(ui.gateway->text(), QStringLiteral("192.168.137.254"));
    QCOMPARE(ui.dhcp->currentText(), QStringLiteral("关闭"));

    // Third generation: its panel set, identity and configuration image.
    b.select(1);
    ActuatorThread* third = b.registry.get_item_manager_vect().at(1)->thread;
    const QString ip3 = b.registry.get_item_manager_vect().at(1)->ip_str;
    // Checked without waiting, as the panels change with the selection. The two flags below move
    // with the click.
    QVERIFY(ui.pid->isHidden());
    QVERIFY(!second->control_data.info_selected_flag.load());
    QVERIFY(third->control_data.info_selected_flag.load());
    QTRY_COMPARE_WITH_TIMEOUT(ui.drv_version_label->text().isEmpty(), false, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(b.toasted(ip3 + QStringLiteral("|网络参数已获取")), 3000);
    // Without root rights nothing serves the image at port 80, so no image can arrive and these
    // checks are left out.
    if (root) {
        QTRY_VERIFY_WITH_TIMEOUT(b.toasted(ip3 + QStringLiteral("|配置参数已获取")), 4000);
        QVERIFY(!ui.outputshaftratio->text().isEmpty());
        // The divider is an integer word. A decimal point would mean that it was read as a float.
        QVERIFY(!ui.posloopdiv->text().contains(QLatin1Char('.')));
    }

    // A custom upgrade: the dialog checks the release file, the page disables
    // the actuator and orders the image, the HTTP thread downloads and serves
    // it and the actuator fetches it. The product's image address is on the
    // cloud's HTTPS host; this bench's cloud answers plain HTTP on loopback.
    b.info->upgrade_dialog.cloud_server_seam = [&cloud] { return cloud.base(); };
    // Addresses as the page ordered them, before they are changed for this bench.
    QList<QUrl> ordered;
    QObject::connect(
        third, &ActuatorThread::http_ota_signal, b.http.get(), [&](QUrl const& url, QHostAddress const& ip, int kind) {
            ordered << url;
            // Keeps the path, which is what the release file decided, and replaces scheme and host
            // by those of the loopback server.
            QUrl local(cloud.base() + url.path());
            QMetaObject::invokeMethod(
                b.http.get(), [&b, local, ip, kind] { b.http->http_ota_slot(local, ip, kind); }, Qt::QueuedConnection);
        });
    // Choosing free text makes the edit count. It is also shown by hand, so its state does not
    // depend on the signals of the check box.
    ui.drv_combobox_choose->setChecked(false);
    ui.drv_custom_edit->setVisible(true);
    ui.drv_custom_edit->setText(QStringLiteral("3.1.0"));
    ui.drv_custom_btn->click();
    // The dialog opens after it has fetched the release file, so this wait includes a download.
    QTRY_VERIFY_WITH_TIMEOUT(b.info->upgrade_dialog.isVisible(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(b.info->upgrade_dialog.ui->label_drv_Version->text(), QStringLiteral("3.1.0"), 3000);
    b.info->upgrade_dialog.ui->pushButton_upgrade_drv->click();
    QTRY_COMPARE_WITH_TIMEOUT(ordered.size(), 1, 3000);
    QCOMPARE(ordered.first().path(), QStringLiteral("/v3/orxv3_basic_v3.1.0.bin"));
    // The page itself must still order over HTTPS. Only the copy made above is plain HTTP.
    QCOMPARE(ordered.first().scheme(), QStringLiteral("https"));
    // The image is taken from the cloud once and then served to the actuator from this machine.
    QTRY_COMPARE_WITH_TIMEOUT(cloud.image_hits.load(), 1, 5000);
    // The simulator logs how much it received, 307200 bytes for this image. Reading that from the
    // log panel proves the whole way, from the button through the download to the actuator.
    const QString report = QStringLiteral("fetched %1 bytes").arg(image.size());
    ui.udp_log_flg->click();
    QTRY_VERIFY_WITH_TIMEOUT(ui.log_browser->toPlainText().contains(report), 10000);
    ui.udp_log_flg->click();
    // The server that hands out the image runs only during an upgrade and must close by itself
    // afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(!b.http->ota_server_running(), 5000);
}


void TestInfoPage::detailed_window_follows_the_selection_data()
{
    // clang-format off
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("value");
    // Decides how the test goes on: with late images it waits for them and compares values,
    // without it makes sure that none is accepted.
    QTest::addColumn<bool>("late");  // images come, only late
    QTest::addRow("late image") << "--delay-ms" << "600" << true;
    // A rate of 1.0 spoils each image, so there is none that could get through by chance.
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
    // The window reports through a pointer of its own, and the refusal of its "set" button is one
    // of the things checked.
    b.info->detailed_config_window->notify_manager = &b.notify;
    QVERIFY(b.search());
    QCOMPARE(b.list.count(), 2);
    DevItemManager* a = b.registry.get_dev_manager(QHostAddress(QStringLiteral("127.0.9.141")));
    DevItemManager* bee = b.registry.get_dev_manager(QHostAddress(QStringLiteral("127.0.9.142")));
    QVERIFY(a != nullptr && bee != nullptr);
    // By entry and not by row, because the two are told apart by address here and the order in
    // which they answered the search does not matter.
    auto select = [&b](DevItemManager* entry) {
        b.list.setCurrentItem(b.rows.list_item(entry));
        emit b.list.itemClicked(b.rows.list_item(entry));
    };
    // Each accepted image raises one toast, so counting them tells whether a new one has come,
    // even when an earlier one is still on show.
    auto images = [&b](QString const& ip) {
        return toast_texts(b.notify).count(ip + QStringLiteral("|配置参数已获取"));
    };
    DetailedConfig& window = *b.info->detailed_config_window;
    // One value of the image serves as the example. Its row is found by word number, so the order
    // of the tree may change.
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
        // The window really shows values of A before the selection moves on. Without that, an
        // empty window later would prove nothing.
        QVERIFY(!word6->text(2).isEmpty());
    } else {
        // No image ever arrives; the user types into A's window.
        select(a);
    }
    // A typed value that was not written. It is the most dangerous leftover, since "set" would put
    // it into the image of the actuator selected next.
    editor6->setText(QStringLiteral("77"));

    QStringList sent_to_b;
    // Records what is sent to B alone. A request to A would not be wrong here.
    QObject::connect(bee, &DevItemManager::tx_data_signal, &b.list,
                     [&sent_to_b](QString const& name, ActuatorProtocol::ActuatorTxData const&) { sent_to_b << name; });
    // A's sequence ends with this selection before its image step: every
    // image dropped from here on is B's.
    int const dropped_before = dropped_images.load();
    select(bee);
    QCOMPARE(editor6->text(), QString());
    QCOMPARE(word6->text(2), QString());
    // The address of the actuator whose image the window holds. Empty means that there is none,
    // and "set" goes by that.
    QCOMPARE(window.image_ip(), QString());
    // Pressed while B's image is still on its way or will not come. In the late case B's thread
    // even holds an older image, which must not be combined with the values of A.
    window.ui->set_cfg_btn->click();
    QVERIFY(!sent_to_b.contains(QStringLiteral("rmaio_set_ctrl_config")));
    QVERIFY(b.toasted(QStringLiteral("警告|尚未获取配置参数，无法设置")));

    if (late) {
        // B's own image arrives: the window shows B's values, not A's.
        QTRY_COMPARE_WITH_TIMEOUT(images(bee->ip_str), 2, 8000);
        QByteArray image;
        {
            // The thread may be receiving another image, so the copy is made under the lock and
            // used after it is released.
            QReadLocker locker(&bee->thread->info_data.config_image_lock);
            image = bee->thread->info_data.config_image;
        }
        const QString own = DetailedConfig::word_text(image, 6, DetailedConfig::WordType::Float32, QString());
        // Makes sure that the comparison below can tell the two apart. If B happened to have the
        // same value, it would pass with A's text as well.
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
        // A step longer, so that a late reaction to the dropped image would have happened by now.
        QVERIFY(wait_past(Info::fetch_interval_ms));
        QCOMPARE(images(bee->ip_str), 0);
        QCOMPARE(editor6->text(), QString());
        // Pressed again after the failed read, because a page that took the dropped image as a
        // valid one would now agree to write.
        window.ui->set_cfg_btn->click();
        QVERIFY(!sent_to_b.contains(QStringLiteral("rmaio_set_ctrl_config")));
    }
    b.info->fetch_timer.stop();
}

// With ORX_SCREENSHOT_DIR set (tests/screenshots.sh, under Xvfb): the page
// for a second- and a third-generation simulated actuator, in Chinese and
// in English, at the form's own size.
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
    // One release per generation, so that the version lists are not empty in the pictures.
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
    // Chinese first, since the texts in the source are Chinese. The translator then stays
    // installed for the second round.
    for (QString const& language : {QStringLiteral("zh"), QStringLiteral("en")}) {
        if (language == QLatin1String("en")) {
            QVERIFY(english.load(QStringLiteral("://Language/linguist_en.qm")));
            QCoreApplication::installTranslator(&english);
            // Installing a translator does not change texts already set, so the page is asked to
            // redraw itself. It also reads everything again, which the wait below covers.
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
            // Both streams are switched off before the picture is taken, so the values stand
            // still.
            thread->control_data.run_chart_flag.store(false);
            ui.udp_log_flg->setChecked(false);
            const QString name = QStringLiteral("info_gen%1_%2.png").arg(row == 0 ? 2 : 3).arg(language);
            QVERIFY(b.info->grab().save(QDir(out).filePath(name)));
        }
        // The log panel at two screen sizes, with a line too long to show whole.
        b.select(0);
        ui.udp_log_flg->setChecked(true);
        QString long_line = QStringLiteral("dump ");
        // Three times the length at which the view cuts a line, so the ellipsis is certain to be
        // in the picture.
        while (long_line.size() < 3 * LogView::max_line_chars)
            long_line += QStringLiteral("0x%1 ").arg(long_line.size() % 4096, 4, 16, QLatin1Char('0'));
        // Handed to the page directly. The simulated actuator goes on logging, but has no line as
        // long as this one.
        b.info->update_info_slot(QStringLiteral("udp_log"), long_line,
                                 b.registry.get_item_manager_vect().at(0)->ip_str);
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
        // Back to the first size, so that the second language is taken under the same conditions.
        b.info->resize(1200, 780);
    }
    // The translator is a local object, so it is taken out before it is destroyed, and the tests
    // after this one get the Chinese texts they compare with.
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
    // The label itself is an ordinary QLabel. The elider takes over from outside, so a form can be
    // given this behaviour without changing its widgets.
    elider.watch(label);
    host.resize(600, 40);
    // 120 pixels are far too narrow for this caption.
    label->setGeometry(0, 0, 120, 20);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Whether the text fits is found out when the label is painted. repaint() does that at once,
    // while update() would leave it to the event loop.
    label->repaint();
    QCOMPARE(label->toolTip(), label->text());
    QCOMPARE(label->text(), QStringLiteral("The cut-off frequency of the current/torque feedback filter"));
    // Wide enough for the whole caption. The tooltip has to disappear again, or it would repeat
    // what can already be read.
    label->setGeometry(0, 0, 590, 20);
    label->repaint();
    QCOMPARE(label->toolTip(), QString());
}

// The simulator, flood and real-pace tests take most of this program's
// time: ctest runs it as three shares at once, each led by one of them and
// taking every third of the other functions.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Fixes the resolution at 96 dpi, so sizes in the form do not depend on the screen the tests
    // run on. width_bands and the screenshots rely on pixel values.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestInfoPage test;
    return test_shares::run(test, argc, argv, 3, [](QByteArray const& name, int index) {
        // Returns the number of the share that runs this function. The four slow ones are placed
        // by name, and the two in this share run one after the other, so they do not disturb each
        // other's times.
        if (name == "selection_fetch_sequence" || name == "end_to_end")
            return 0;
        if (name == "detailed_window_follows_the_selection")
            return 1;
        if (name == "log_flood_keeps_the_gui_responsive")
            return 2;
        // The other functions are dealt out in turn by their index: 0, 3 and 6 go to the first
        // share, 1, 4 and 7 to the second. A new test therefore finds its place without an entry
        // here, but moves those declared after it.
        return index % 3;
    });
}
#include "tst_info_page.moc"
