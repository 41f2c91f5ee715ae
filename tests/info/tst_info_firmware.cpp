// The information page's firmware buttons: what each asks for, the
// upgrade confirmation and which actuator it goes to, and the hold-back
// while the fast channel is on, offscreen against loopback entries whose
// actuator threads do not run.
#include "info_fixture.h"
#include "upgrade_settle.h"
#include "protocol/settings_flags.h"

// Drives the information page through its real buttons and dialog signals, then compares the
// recorded requests, toasts and hold-back deadlines with what each case expects. Qt Test runs
// initTestCase first and then each slot in turn, once per row where a slot of the same name ending
// in _data supplies a table. The button tests stop at the opened dialog, while the confirmation
// tests emit the dialog's signal themselves, as if the user had accepted. A Page is built anew for
// each row, but the settings, the fast flag and the warning box are static and outlive it, so the
// tests put them back or hide them.
class TestInfoFirmware : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_info_tests(); }

    void firmware_buttons_data();
    void firmware_buttons();
    void firmware_buttons_need_a_device();
    void confirmations_data();
    void confirmations();
    void confirmation_goes_to_the_pressed_actuator();
    void ota_with_fast_port_holds_back_and_warns_once();
};

// Index 0 is a second-generation actuator, 1 a third-generation and 2 a first-generation one. Kind
// 4 carries separate comm and drv versions, whereas kind 5 carries one version, expected in both
// custom fields.
void TestInfoFirmware::firmware_buttons_data()
{
    // clang-format off
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("comm_lists");  // comm row's check box; -1 below keeps both
    QTest::addColumn<bool>("drv_lists");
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
    QTest::addRow("gen 2 comm custom from lists") << "comm_custom_btn" << 0 << true << true << 4 << "0.3.7.0"
                                                  << "0.2.8.3";
    QTest::addRow("gen 2 drv custom from edits") << "drv_custom_btn" << 0 << false << false << 4 << "9.9.9.1"
                                                 << "9.9.9.2";
    QTest::addRow("gen 3 drv custom from list") << "drv_custom_btn" << 1 << true << true << 5 << "3.1.0" << "3.1.0";
    QTest::addRow("gen 3 drv custom from edit") << "drv_custom_btn" << 1 << false << false << 5 << "9.9.9.2"
                                                << "9.9.9.2";
    QTest::addRow("gen 1 comm custom from list") << "comm_custom_btn" << 2 << true << true << 5 << "0.3.7.0"
                                                 << "0.3.7.0";
    QTest::addRow("gen 1 comm custom from edit") << "comm_custom_btn" << 2 << false << false << 5 << "9.9.9.1"
                                                 << "9.9.9.1";
    // clang-format on
}

void TestInfoFirmware::firmware_buttons()
{
    QFETCH(QString, button);
    QFETCH(int, index);
    QFETCH(bool, comm_lists);
    QFETCH(bool, drv_lists);
    QFETCH(int, kind);
    QFETCH(QString, custom_comm);
    QFETCH(QString, custom_drv);
    // The version lists are static settings, so they are swapped for known ones only while the
    // page is built and fetches, and put back before the first QCOMPARE: a failing QCOMPARE
    // returns from the function at once and would leave them changed for later rows.
    const QJsonArray saved = AppSettings::orx_version_json;
    const QJsonArray saved3 = AppSettings::v3_orx_version_json;
    AppSettings::orx_version_json = QJsonArray{QJsonObject{{"comm_version", "0.3.7.0"}, {"drv_version", "0.2.8.3"}}};
    AppSettings::v3_orx_version_json = QJsonArray{"3.1.0"};
    Page p;
    p.page->show();
    p.select(index);
    p.finish_fetch();
    AppSettings::orx_version_json = saved;
    AppSettings::v3_orx_version_json = saved3;
    // Set after the fetch has finished. The dialog has to list these as the current versions, and
    // they differ from every custom version in the table, so a mix-up of current and target shows.
    p.entry(index)->thread->info_data.firmware_version.set(QStringLiteral("0.3.1.1"));
    p.entry(index)->thread->info_data.driver_version.set(QStringLiteral("0.2.1.1"));
    p.ui().comm_combobox_edit->setCurrentIndex(1);
    p.ui().drv_combobox_edit->setCurrentIndex(1);
    // A ticked box takes the version from the list, an unticked one from the edit. Both sources
    // are filled with different values, so reading the wrong one fails the comparison.
    p.ui().comm_combobox_choose->setChecked(comm_lists);
    p.ui().drv_combobox_choose->setChecked(drv_lists);
    p.ui().comm_custom_edit->setText(QStringLiteral("9.9.9.1"));
    p.ui().drv_custom_edit->setText(QStringLiteral("9.9.9.2"));
    // Drops what selecting and fetching sent, so that the closing check sees the button's effect
    // alone.
    p.sent.clear();
    QPushButton* b = p.page->findChild<QPushButton*>(button);
    b->click();
    UpgradeConfirmation& dialog = p.page->upgrade_dialog;
    QCOMPARE(int(dialog.ota_type), kind);
    QCOMPARE(dialog.comm_versions, QVector<QString>{"0.3.1.1"});
    QCOMPARE(dialog.drv_versions, QVector<QString>{"0.2.1.1"});
    QCOMPARE(dialog.custom_comm_version, custom_comm);
    QCOMPARE(dialog.custom_drv_version, custom_drv);
    // The button alone sends nothing.
    QCOMPARE(p.names(), QStringList());
    dialog.hide();
}

void TestInfoFirmware::firmware_buttons_need_a_device()
{
    // A new Page per button, with nothing selected, keeps one button's toast from being counted
    // for the next.
    for (char const* name : {"comm_factory_btn", "comm_test_btn", "comm_devel_btn", "comm_cloud_btn", "comm_custom_btn",
                             "drv_factory_btn", "drv_test_btn", "drv_devel_btn", "drv_cloud_btn", "drv_custom_btn"}) {
        Page p;
        // A marker value that must survive the click. A devel button that did open the dialog
        // could leave the same value, so for those two the empty version list is what tells.
        p.page->upgrade_dialog.ota_type = UpgradeConfirmation::OtaDevel;
        p.page->findChild<QPushButton*>(QString::fromLatin1(name))->click();
        QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|当前未选择设备")});
        QCOMPARE(p.page->upgrade_dialog.ota_type, UpgradeConfirmation::OtaDevel); // never started
        QVERIFY(p.page->upgrade_dialog.comm_versions.isEmpty());
        QCOMPARE(p.sent.size(), 0);
    }
}

void TestInfoFirmware::confirmations_data()
{
    // clang-format off
    QTest::addColumn<int>("index");
    // Chooses the signal to emit: drv_upgrade when true, comm_upgrade when false.
    QTest::addColumn<bool>("driver");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("version");
    // The value of the fast flag while the upgrade is confirmed.
    QTest::addColumn<bool>("fast");
    QTest::addColumn<QStringList>("requests");  // name|field=value
    QTest::addColumn<QString>("refusal");       // the toast when nothing is sent
    const QString format = QStringLiteral("警告|版本号格式错误，未升级");
    // The version given here must not travel: a release channel's request goes out without data,
    // which the empty part after the bar stands for.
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
    // The third generation has its own request names and its own control word, but the order is
    // the same: first the Disable, then the upgrade.
    QTest::addRow("gen 3 drv custom") << 1 << true << 5 << "3.1.0" << false
                                      << QStringList{"rmaio_set_ctrl_word|rmaio_ctrl_word=61441",
                                                     "rmaio_ota_driver_custom|ota_version=3.1.0"} << QString();
    QTest::addRow("gen 3 comm custom") << 1 << false << 4 << "3.1.0" << false
                                       << QStringList{"rmaio_set_ctrl_word|rmaio_ctrl_word=61441",
                                                      "rmaio_ota_custom|ota_version=3.1.0"} << QString();
    // The same two requests as without the fast channel. What differs is the hold-back and the
    // warning box, which the test checks separately.
    QTest::addRow("drv factory, fast channel") << 0 << true << 0 << "" << true
                                               << QStringList{"set_control_word|control_word=6", "ota_driver|"} << QString();
    QTest::addRow("empty custom version") << 0 << false << 4 << "" << false << QStringList{} << format;
    // The same 3.1.0 passes on this actuator without the trailing text, so the refusal is due to
    // the format and not to the generation.
    QTest::addRow("malformed custom version") << 1 << true << 5 << "3.1.0; rm" << false << QStringList{} << format;
    QTest::addRow("letters in version") << 0 << true << 4 << "v0.2.8.3" << false << QStringList{} << format;
    // Firmware of the other generation never reaches an actuator: the
    // release channels hold older-generation firmware only.
    const QString gen = QStringLiteral("警告|固件与执行器代别不符，未升级：");
    QTest::addRow("gen 3 factory") << 1 << false << 0 << "" << false << QStringList{} << gen + "127.0.9.11";
    QTest::addRow("gen 3 cloud") << 1 << true << 3 << "" << false << QStringList{} << gen + "127.0.9.11";
    // Well formed, so it gets past the format check and is refused for its generation. The toast
    // ends with the address of the actuator concerned.
    QTest::addRow("gen 3 older custom") << 1 << true << 5 << "0.3.0.7" << false << QStringList{}
                                        << gen + "127.0.9.11";
    QTest::addRow("gen 2 third-generation custom") << 0 << true << 4 << "3.0.1.5" << false << QStringList{}
                                                   << gen + "127.0.9.10";
    QTest::addRow("gen 1 third-generation custom") << 2 << true << 5 << "3.1.0" << false << QStringList{}
                                                   << gen + "127.0.9.12";
    // clang-format on
}

void TestInfoFirmware::confirmations()
{
    QFETCH(int, index);
    QFETCH(bool, driver);
    QFETCH(int, kind);
    QFETCH(QString, version);
    QFETCH(bool, fast);
    QFETCH(QStringList, requests);
    QFETCH(QString, refusal);
    // The flag is static, so the row's value has to be taken back before any check can return
    // early.
    bool const saved_fast = SettingsFlags::open_fast;
    Page p;
    p.select(index);
    p.finish_fetch();
    // The box is shared by all pages and is null until the first warning. One left open by an
    // earlier row that failed would otherwise fail this row too.
    if (UpgradeConfirmation::fast_port_warning() != nullptr)
        UpgradeConfirmation::fast_port_warning()->hide();
    // The click only fixes the target, so the drv custom button serves comm rows and release
    // channels as well: type and version come from the signal emitted below.
    p.ui().drv_custom_btn->click(); // the actuator pressed for
    p.sent.clear();
    SettingsFlags::open_fast = fast;
    // Taken before the signal, so a deadline set by the upgrade cannot lie less than a year after
    // it.
    long long const before = p.clock.nsecsElapsed();
    auto const type = UpgradeConfirmation::OtaType(kind);
    if (driver)
        emit p.page->upgrade_dialog.drv_upgrade(type, version);
    else
        emit p.page->upgrade_dialog.comm_upgrade(type, version);
    // The upgrade follows the Disable only in here, so the flag keeps the row's value until this
    // returns.
    answer_at_rest_until_upgrades_go(p.registry);
    SettingsFlags::open_fast = saved_fast;
    // The Disable repeats until it is seen to land: one of each counts.
    QList<Sent> sent;
    // Drops the two background requests and folds each run of equal names into its first. Disable,
    // get_comm, Disable, ota becomes Disable, ota. Names that alternate are not folded, so a
    // Disable sent again after the upgrade would still fail the comparison.
    for (Sent const& s : p.sent) {
        bool const other = s.name == QLatin1String("get_comm") || s.name == QLatin1String("udp_log");
        if (!other && (sent.isEmpty() || sent.last().name != s.name))
            sent << s;
    }
    p.sent = sent;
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
        // 31536000000 ms is 365 days; times 1000000 it gives nanoseconds, the unit of the clock
        // reading. The LL suffixes keep the product in 64 bits.
        QVERIFY(deadline >= before + 31536000000LL * 1000000LL);
        QVERIFY(UpgradeConfirmation::fast_port_warning()->isVisible());
        UpgradeConfirmation::fast_port_warning()->hide();
    } else {
        // A deadline of zero means that nothing is held back. The box may exist by now, made by an
        // earlier fast row, so hidden counts as well as null.
        QCOMPARE(deadline, 0LL);
        QVERIFY(UpgradeConfirmation::fast_port_warning() == nullptr
                || !UpgradeConfirmation::fast_port_warning()->isVisible());
    }
    if (requests.isEmpty())
        QCOMPARE(toast_texts(p.notify), QStringList{refusal});
}

// The user pressed the button for one actuator and selected another while
// the dialog was open: the upgrade still goes to the first.
void TestInfoFirmware::confirmation_goes_to_the_pressed_actuator()
{
    Page p;
    p.select(0);
    p.finish_fetch();
    // This press fixes the target as entry 0, and the later selection of entry 2 must not replace
    // it.
    p.ui().drv_factory_btn->click();
    p.select(2);
    p.finish_fetch();
    p.sent.clear();
    emit p.page->upgrade_dialog.drv_upgrade(UpgradeConfirmation::OtaFactory, QString());
    answer_at_rest_until_upgrades_go(p.registry);
    // The Disable repeats until it is seen to land.
    QStringList names = p.names();
    // Keeps the first of each name in order, so the comparison still proves that the Disable came
    // before the upgrade.
    names.removeDuplicates();
    QCOMPARE(names, (QStringList{"set_control_word", "ota_driver"}));
    for (Sent const& s : p.sent) {
        if (names.contains(s.name))
            QCOMPARE(s.ip, p.entry(0)->ip_str);
    }
    // Once that actuator is gone, nothing is sent at all.
    p.deselect();
    p.registry.clear_dev_item();
    p.sent.clear();
    // Confirmed again without a new press: the target remembered from the first one no longer
    // exists, and the user gets the same toast as with no selection.
    emit p.page->upgrade_dialog.drv_upgrade(UpgradeConfirmation::OtaFactory, QString());
    QCOMPARE(p.sent.size(), 0);
    QCOMPARE(toast_texts(p.notify), QStringList{QStringLiteral("警告|当前未选择设备")});
}

// An upgrade on the fast channel holds the actuator back for a year, and
// every such upgrade re-shows the one shared, non-modal box; without the
// fast channel nothing is held back.
void TestInfoFirmware::ota_with_fast_port_holds_back_and_warns_once()
{
    // Both actuators share this clock, so readings taken around a call can be compared with the
    // deadlines it sets. The threads are never started here.
    QElapsedTimer clock;
    clock.start();
    ActuatorThread first(QHostAddress(QStringLiteral("127.0.9.1")), QStringLiteral("127.0.9.1"),
                         QStringLiteral("0.3.0.6"), QStringLiteral("0.2.0.0"), clock, 2);
    ActuatorThread second(QHostAddress(QStringLiteral("127.0.9.2")), QStringLiteral("127.0.9.2"),
                          QStringLiteral("0.3.0.6"), QStringLiteral("0.2.0.0"), clock, 2);
    QVERIFY(UpgradeConfirmation::fast_port_warning() == nullptr
            || !UpgradeConfirmation::fast_port_warning()->isVisible());
    SettingsFlags::open_fast = false;
    UpgradeConfirmation::ota_with_fast_port(&first);
    QCOMPARE(first.wait_deadline.load(), 0LL);
    QVERIFY(UpgradeConfirmation::fast_port_warning() == nullptr
            || !UpgradeConfirmation::fast_port_warning()->isVisible());

    SettingsFlags::open_fast = true;
    // The two readings enclose the call, so the deadline must lie between before plus a year and
    // after plus a year. The second actuator's stays zero: the hold-back belongs to one actuator.
    long long const before = clock.nsecsElapsed();
    UpgradeConfirmation::ota_with_fast_port(&first);
    long long const after = clock.nsecsElapsed();
    long long const year_ns = 31536000000LL * 1000000LL;
    QVERIFY(first.wait_deadline.load() >= before + year_ns);
    QVERIFY(first.wait_deadline.load() <= after + year_ns);
    QCOMPARE(second.wait_deadline.load(), 0LL);
    QMessageBox* box = UpgradeConfirmation::fast_port_warning();
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QCOMPARE(box->windowTitle(), QStringLiteral("警告"));
    QVERIFY(box->text().startsWith(QStringLiteral("当前控制接口为fast接口")));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    // Without a parent the box belongs to no page and is not destroyed with one.
    QVERIFY(box->parent() == nullptr);
    // Hidden here so that the second upgrade has to show it again.
    box->hide();

    // A shorter hold-back later never shortens the year.
    long long const deadline = first.wait_deadline.load();
    // Of two hold-backs the later deadline wins, so the value must be exactly the one read before.
    first.hold_back_polls(ActuatorThread::HoldBack::write_acknowledgement);
    QCOMPARE(first.wait_deadline.load(), deadline);

    UpgradeConfirmation::ota_with_fast_port(&second);
    QVERIFY(second.wait_deadline.load() >= after + year_ns);
    QCOMPARE(UpgradeConfirmation::fast_port_warning(), box);
    QVERIFY(box->isVisible());
    // Counts the visible message boxes among all top-level windows. Comparing pointers alone would
    // not notice a second box opened beside the shared one.
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible() ? 1 : 0;
    QCOMPARE(boxes, 1);
    box->hide();
    SettingsFlags::open_fast = false;
}

// The application object has to exist before any widget is made. qExec returns the number of
// failed tests, so the exit code is zero only when all pass.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestInfoFirmware test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_info_firmware.moc"
