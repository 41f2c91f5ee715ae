// Every file dialog and message box the tool opens can be read, in both
// languages: Qt's own dialogs (no desktop offers its own here) opened from
// the pages of a whole main window, through the same calls the pages make,
// each text checked against what is drawn behind it. The detailed
// configuration's export dialog is checked with its window's own tests.
#include "main_window_fixture.h"

#include "readable_dialog.h"
#include "widgets/file_dialog.h"

#include <functional>

namespace {

// What a look at one dialog found. An empty fault means the dialog can be read; anything else is
// the reason for the failure.
struct Opened
{
    // Starts as a fault, so that a dialog that never appears fails the test. The start-up test
    // waits for this exact text to change, so the two must stay the same.
    QString fault = QStringLiteral("never opened");
    QString title;
};

// Looks at the next modal dialog: whether it can be read, and its title.
void look_at_next(Opened& opened, bool file_dialog)
{
    // Has to be called before the dialog is opened, since a modal dialog keeps its caller waiting
    // and the look happens meanwhile. The result is written through a reference, so it must live
    // until the dialog is closed. For a file dialog the look also waits for its files to be
    // listed; other boxes pass an empty condition.
    readable::when_modal(
        [&opened](QWidget* dialog) {
            opened.title = dialog->windowTitle();
            opened.fault = readable::unreadable(dialog);
        },
        file_dialog ? std::function<bool(QWidget*)>(readable::files_listed) : std::function<bool(QWidget*)>());
}

// Looks at a box the tool shows without a modal loop of its own.
void look_at(Opened& opened, QWidget* box)
{
    // Shows the box without exec(), so the call returns by itself and no button has to be pressed.
    // It is hidden again after the look, because some of these boxes are shared and would stay
    // over the next test.
    box->show();
    if (!QTest::qWaitForWindowExposed(box)) {
        opened.fault = QStringLiteral("not shown");
        return;
    }
    opened.title = box->windowTitle();
    opened.fault = readable::unreadable(box);
    box->hide();
}

using opener_t = std::function<void(MainWindow&, Opened&)>;

// One entry for each dialog, keyed by the name used in the test rows; a new entry is tested in
// both languages without further changes. Each function must fill in the result before it returns,
// because the caller judges it right afterwards.
QMap<QString, opener_t> const& openers()
{
    static QMap<QString, opener_t> const table{
        {QStringLiteral("motion pdf"),
         [](MainWindow& window, Opened& opened) {
             // First the look, then the call that opens the dialog, here and in the other modal
             // entries. The other way round the dialog would wait with nobody to look at it.
             look_at_next(opened, true);
             window.run->ask_pdf_file_name(window.run.get());
         }},
        {QStringLiteral("motion calibration"),
         [](MainWindow& window, Opened& opened) {
             look_at_next(opened, false);
             window.run->ask_calibration();
         }},
        {QStringLiteral("series export"),
         [](MainWindow& window, Opened& opened) {
             look_at_next(opened, true);
             window.series_page->findChild<QPushButton*>(QStringLiteral("export_actuator_info"))->click();
         }},
        {QStringLiteral("monitor recording"),
         [](MainWindow& window, Opened& opened) {
             look_at_next(opened, true);
             // Called with the recording's caption, path and filter directly, so no recording has
             // to be under way for its file dialog to open.
             Monitor::save_file_seam(window.monitor.get(), Monitor::tr("请输入保存文件名(csv)"),
                                     QStringLiteral("./wave_data/record.csv"), QStringLiteral("(*.csv)"));
         }},
        {QStringLiteral("settings restart"),
         [](MainWindow& window, Opened& opened) {
             // The seam stands in for the box's own modal loop: the click below runs into look_at,
             // which returns once the box has been read, and so the click returns too.
             SettingsWindow::exec_box_seam = [&opened](QMessageBox& box) { look_at(opened, &box); };
             window.settings_window->findChild<QPushButton*>(QStringLiteral("set_cfg_btn"))->click();
         }},
        {QStringLiteral("duplicate address"),
         [](MainWindow& window, Opened& opened) {
             // Emitting the registry's signal by hand gives the warning without two actuators that
             // share an address.
             emit window.dev_list_manager.duplicate_address_signal(QStringLiteral("127.0.8.9"));
             look_at(opened, DevList::duplicate_warning());
         }},
        {QStringLiteral("fast channel"),
         [](MainWindow& window, Opened& opened) {
             // An upgrade while the fast channel is on warns once.
             SettingsFlags::open_fast = true;
             // The thread object is only an argument for the upgrade check and is not started
             // here.
             ActuatorThread thread(QHostAddress(QStringLiteral("127.0.8.9")), QStringLiteral("127.0.8.9"),
                                   QStringLiteral("0.3.0.6"), QStringLiteral("1.0"), window.clock, 2);
             UpgradeConfirmation::ota_with_fast_port(&thread);
             // The flag is shared by the whole process, so it is set back at once. It only has to
             // be on during the call above; the warning already exists when it is looked at.
             SettingsFlags::open_fast = false;
             look_at(opened, UpgradeConfirmation::fast_port_warning());
         }},
    };
    return table;
}

} // namespace

class TestAppDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Both steps come before any window is built: the attribute decides which kind of file dialog
    // is created, and the resources supply the pictures and translations.
    void initTestCase()
    {
        // Qt's own dialogs, as on a desktop that offers none.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        init_shell_resources();
    }

    void every_dialog_can_be_read_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QByteArray>("settings");
        // Two rows for each of the seven openers, 14 in all. Empty settings leave the tool in
        // Chinese, and translate set to 1 turns it to English.
        for (QString const& dialog : openers().keys()) {
            QTest::addRow("%s chinese", qPrintable(dialog)) << dialog << QByteArray();
            QTest::addRow("%s english", qPrintable(dialog)) << dialog << QByteArray(R"({"translate": 1})");
        }
    }

    void every_dialog_can_be_read()
    {
        QFETCH(QString, dialog);
        QFETCH(QByteArray, settings);
        DesktopRecorder desktop;
        // The work directory comes before the window, which takes its language from the settings
        // in it. The relative folders made next have to land in it as well.
        WorkDir work(settings);
        // Folders for the file dialogs to list.
        QVERIFY(QDir().mkpath(QStringLiteral("wave_data")));
        QVERIFY(QDir().mkpath(QStringLiteral("devices_info")));
        MainWindow window(loopback_link(silent_discovery));
        window.resize(1366, 728);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Opened opened;
        // Returns after the dialog has been opened, looked at and closed. If none appeared, the
        // fault still reads as never opened and the next line fails.
        openers().value(dialog)(window, opened);
        QVERIFY2(opened.fault.isEmpty(), qPrintable(opened.title + QLatin1Char('\n') + opened.fault));
        // A modal dialog left open would block the windows of the rows that follow.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void wave_data_box_can_be_read_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addRow("chinese") << QByteArray();
        QTest::addRow("english") << QByteArray(R"({"translate": 1})");
    }

    void wave_data_box_can_be_read()
    {
        // Asked at start-up when the recordings have grown past their limit
        // (a sparse file takes no room on the disk).
        QFETCH(QByteArray, settings);
        DesktopRecorder desktop;
        WorkDir work(settings);
        QVERIFY(QDir().mkpath(QStringLiteral("wave_data")));
        QFile big(QStringLiteral("wave_data/big.csv"));
        // One byte past the limit is the smallest size that has to bring up the question. The
        // limit is widened to 64 bits before the addition, so the sum cannot overflow a narrower
        // type.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(SettingsWindow::size_check_limit) + 1));
        big.close();
        Opened opened;
        // Set before the window is built, because the question belongs to its start-up and could
        // otherwise run its own modal loop.
        SettingsWindow::exec_box_seam = [&opened](QMessageBox& box) { look_at(opened, &box); };
        MainWindow window(loopback_link(silent_discovery));
        window.show();
        // The question may come from the constructor or from a later turn of the event loop.
        // Waiting for the initial text to change covers both, and an unreadable box ends the wait
        // as well as a readable one.
        QTRY_VERIFY_WITH_TIMEOUT(opened.fault != QStringLiteral("never opened"), 10000);
        QVERIFY2(opened.fault.isEmpty(), qPrintable(opened.fault));
    }

    void screenshots();
};

// The whole screen as the user sees it: the main window, the dialog over
// it with the window manager's frame, the toasts in their corner.
void TestAppDialogs::screenshots()
{
    const QString out = qEnvironmentVariable("ORX_SCREENSHOT_DIR");
    if (out.isEmpty())
        QSKIP("ORX_SCREENSHOT_DIR not set (tests/screenshots.sh)");
    QVERIFY(QDir().mkpath(out));
    QScreen* screen = QGuiApplication::primaryScreen();
    // The screen size is part of the file name, so runs on screens of different sizes can share
    // one folder: save_pdf_motion_zh_1366x768.png, for example.
    const QString size = QStringLiteral("%1x%2").arg(screen->geometry().width()).arg(screen->geometry().height());
    // Window 0 means the whole screen, so frames and toasts are in the picture. A failed QVERIFY
    // in here leaves only the lambda: the test is marked as failed, but the function that called
    // it goes on.
    auto shoot = [&](QString const& name) {
        QVERIFY(
            screen->grabWindow(0).save(QDir(out).filePath(name + QLatin1Char('_') + size + QStringLiteral(".png"))));
    };
    // Each language gets a work directory and a main window of its own, so the second round starts
    // with no dialogs, toasts or actuators from the first.
    for (bool english : {false, true}) {
        const QString language = english ? QStringLiteral("en") : QStringLiteral("zh");
        DesktopRecorder desktop;
        WorkDir work(english ? QByteArray(R"({"translate": 1})") : QByteArray());
        QVERIFY(QDir().mkpath(QStringLiteral("wave_data")));
        QVERIFY(QDir().mkpath(QStringLiteral("devices_info")));
        QVERIFY(QDir().mkpath(QStringLiteral("recordings")));
        MainWindow window(loopback_link(silent_discovery));
        fit_window_to_screen(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(500); // framed and drawn

        // One save dialog to photograph: the file name's first part, the widget the dialog opens
        // over, and the caption and filter it is given.
        struct shot_t
        {
            QString name;
            QWidget* opener;
            QString caption;
            QString filter;
        };
        QList<shot_t> const shots{
            {QStringLiteral("save_pdf_motion"), window.run.get(), Run::tr("请输入保存文件名(pdf)"),
             QStringLiteral("img(*.pdf)")},
            {QStringLiteral("save_bin_detailed_config"), window.info->detailed_config_window.get(),
             DetailedConfig::tr("请输入保存文件名(bin)"), QStringLiteral("(*.bin)")},
            {QStringLiteral("save_csv_series"), window.series_page.get(), SeriesPage::tr("请输入保存文件名(csv)"),
             QStringLiteral("csv(*.csv)")},
            {QStringLiteral("save_csv_monitor"), window.monitor.get(), Monitor::tr("请输入保存文件名(csv)"),
             QStringLiteral("(*.csv)")},
        };
        for (shot_t const& shot : shots) {
            // The detailed configuration is a window of its own. It has to be on the screen before
            // a dialog can be shown over it.
            if (shot.opener == window.info->detailed_config_window.get()) {
                place_over(*window.info->detailed_config_window, window.info.get());
                window.info->detailed_config_window->show();
                QVERIFY(QTest::qWaitForWindowExposed(window.info->detailed_config_window.get()));
            }
            // Proves that the callback ran. A dialog that closed without being seen would
            // otherwise leave a picture missing without failing the test.
            bool shot_taken = false;
            readable::when_modal(
                [&](QWidget*) {
                    QTest::qWait(300); // drawn
                    shoot(shot.name + QLatin1Char('_') + language);
                    shot_taken = true;
                },
                readable::files_listed);
            // The motion page asks through its own method, the others through the shared function
            // with the texts from the table. Either call returns only once the dialog is closed,
            // so the picture exists by the check below.
            if (shot.opener == window.run.get())
                window.run->ask_pdf_file_name(window.run.get());
            else
                ask_save_file_name(shot.opener, shot.caption, QString(), shot.filter);
            QVERIFY(shot_taken);
            window.info->detailed_config_window->hide();
        }

        // The question before an export writes over a file the dialog
        // never asked about, over the motion page; readable, and "No" kept.
        QVERIFY(WorkDir::write(QStringLiteral("chart.pdf"), "an earlier chart"));
        bool replace_shot = false;
        readable::when_modal([&](QWidget* box) {
            QTest::qWait(300); // drawn
            shoot(QStringLiteral("replace_question_") + language);
            QString const faults = readable::unreadable(box);
            // A failure here leaves the lambda before replace_shot is set, so the check after the
            // question fails too.
            QVERIFY2(faults.isEmpty(), qPrintable(faults));
            replace_shot = true;
        });
        // The file written above makes the question necessary. Nobody presses a button, and a box
        // closed that way must count as \"No\", hence the expected false.
        QVERIFY(!may_replace_file(window.run.get(), QDir::current().absoluteFilePath(QStringLiteral("chart.pdf"))));
        QVERIFY(replace_shot);

        // A robot's worth of actuators in the batch-add dialog.
        for (int i = 1; i <= 34; ++i)
            window.dev_list_manager.add_dev_item(QHostAddress(QStringLiteral("127.0.8.%1").arg(i)), QStringLiteral("t"),
                                                 QStringLiteral("1.0"), QStringLiteral("0.3.0.6"),
                                                 QStringLiteral("m%1").arg(i), 2);
        single_click(form(window).monitor_btn);
        // The dialog is shown without exec(), photographed, then rejected, so batch_add goes on as
        // after a cancel and adds nothing. The seam has to be in place before batch_add is called.
        Monitor::batch_dialog_seam = [&](DialogBatchAdd& d) {
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QTest::qWait(500); // framed, placed and drawn
            shoot(QStringLiteral("batch_add_") + language);
            d.reject();
        };
        window.monitor->batch_add();
        // Puts the ordinary modal call back, since the lambda above refers to variables of this
        // round that are gone in the next.
        Monitor::batch_dialog_seam = [](DialogBatchAdd& d) { d.exec(); };

        // Long toasts beside short ones.
        QStringList ips;
        // Six addresses make the first warning long; the later one takes only four of them, so
        // toasts of several lengths stand together.
        for (int i = 101; i <= 106; ++i)
            ips << QStringLiteral("192.168.137.%1").arg(i);
        // Ten minutes, so that no toast times out before the picture is taken.
        window.notify_manager.setDisplayTime(600000);
        window.notify_manager.notify(
            SeriesPage::tr("警告"),
            SeriesPage::tr("以下执行器未全部应答，其未读到的数据留空：%1").arg(ips.join(QLatin1Char(' '))), {});
        window.notify_manager.notify(QStringLiteral("192.168.137.101"), Info::tr("网络地址格式错误，未设置"), {});
        window.notify_manager.notify(
            SeriesPage::tr("警告"),
            SeriesPage::tr("以下执行器与固件代别不符，未升级：%1").arg(ips.mid(0, 4).join(QStringLiteral(", "))), {});
        window.notify_manager.notify(QStringLiteral("192.168.137.102"), Info::tr("网络地址格式错误，未设置"), {});
        QTest::qWait(1500); // faded in
        shoot(QStringLiteral("toasts_") + language);
        // With that display time the toasts would not go by themselves, so they are hidden by hand
        // before the next language.
        for (NotifyWindow* toast : window.notify_manager.shownToasts())
            toast->hide();
    }
}

QTEST_MAIN(TestAppDialogs)
#include "tst_app_dialogs.moc"
