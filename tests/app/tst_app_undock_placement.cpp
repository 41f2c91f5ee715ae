// Where an undocked page opens on a framed desktop, again and again: its
// placement raced the window manager's framing and lost now and then (the
// information page's title bar above a desktop's screen in 4 of 10 opens),
// which a test that opens each page once rarely sees. Fifty opens at a
// laptop's and at a desktop's size, each in a share of its own.
//
// Every window of this program searches on a discovery address nobody
// answers (127.0.8.251): no actuator is ever found.
#include "framed_desktop.h"
#include "framed_windows.h"
#include "main_window_fixture.h"
#include "test_shares.h"

class TestAppUndockPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }

    void opens_whole_on_a_laptop_screen() { opens_whole_every_time(QSize(1366, 768)); }
    void opens_whole_on_a_desktop_screen() { opens_whole_every_time(QSize(1920, 1080)); }

    void pages_opened_again_and_again()
    {
        if (!framed_desktop::in_child())
            QSKIP("run by opens_whole_on_a_laptop_screen and opens_whole_on_a_desktop_screen");
        DesktopRecorder desktop;
        WorkDir work;
        MainWindow window(loopback_link(silent_discovery));
        QVERIFY(show_framed(window));
        // Maximized, as on a desktop one does (a laptop's screen opens it
        // so): the pages then leave an area as high as the screen less the
        // title bar, which their own frame no longer fits.
        window.showMaximized();
        QVERIFY(QTest::qWaitFor([&window] { return window.isMaximized(); }, 10000));
        QRect const area = window.screen()->availableGeometry();
        QVERIFY(QTest::qWaitFor([&] { return window.frameGeometry().height() >= area.height() - 2; }, 10000));
        QList<QPair<NavigationButton*, QWidget*>> const pages = {{form(window).info_btn, window.info.get()},
                                                                 {form(window).monitor_btn, window.monitor.get()},
                                                                 {form(window).run_btn, window.run.get()}};
        QStringList faults;
        for (int open = 0; open < opens; ++open) {
            auto const& [button, page] = pages.at(open % pages.size());
            double_click(button);
            QVERIFY(page->isWindow());
            QVERIFY(QTest::qWaitForWindowExposed(page, 30000));
            // Framed by the window manager: its frame's extents are known.
            QVERIFY(QTest::qWaitFor([page] { return !page->windowHandle()->frameMargins().isNull(); }, 30000));
            QString why;
            bool const whole = QTest::qWaitFor([&] { return (why = window_fault(*page, area)).isEmpty(); }, 3000);
            if (!whole)
                faults << QStringLiteral("open %1, %2: %3").arg(open).arg(page->windowTitle(), why);
            // Docked again, to be undocked anew.
            single_click(button);
            QVERIFY(!page->isWindow());
        }
        qInfo().noquote() << QStringLiteral("%1 opens on %2x%3, %4 not whole")
                                 .arg(opens)
                                 .arg(area.width())
                                 .arg(area.height())
                                 .arg(faults.size());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

private:
    void opens_whole_every_time(QSize const& size)
    {
        if (!framed_desktop::available())
            QSKIP("needs xvfb-run and openbox (scripts/common.sh installs them)");
        framed_desktop::outcome_t const outcome = framed_desktop::run(
            size, false, QStringLiteral("pages_opened_again_and_again"), QStringLiteral("TestAppUndockPlacement"));
        for (QByteArray const& line : outcome.output.split('\n')) {
            if (line.startsWith("QINFO") || line.startsWith("FAIL"))
                qInfo().noquote() << QString::fromLocal8Bit(line);
        }
        QVERIFY2(outcome.passed, outcome.failures().constData());
    }

    // The pages in turn: the information page, the monitor, the motion page.
    static constexpr int opens = 50;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestAppUndockPlacement test;
    static QMap<QByteArray, int> const placed = {
        {"opens_whole_on_a_laptop_screen", 0},
        {"opens_whole_on_a_desktop_screen", 1},
    };
    return test_shares::run(test, argc, argv, 2,
                            [](QByteArray const& name, int index) { return placed.value(name, index % 2); });
}

#include "tst_app_undock_placement.moc"
