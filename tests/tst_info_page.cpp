// The information page: its form, device selection and polling, reply
// handling, writes and firmware buttons, offscreen against loopback entries
// and end to end against the actuator simulator.
#include "info/info.h"
#include "link/actuator_thread.h"
#include "shell/main_startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QtTest>

class TestInfoPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        init_shell_resources();
    }

    // An upgrade on the fast channel holds the actuator back for a year, and
    // every such upgrade re-shows the one shared, non-modal box.
    void ota_with_fast_port_holds_back_and_warns_once()
    {
        QElapsedTimer clock;
        clock.start();
        ActuatorThread first(QHostAddress(QStringLiteral("127.0.9.1")), QStringLiteral("127.0.9.1"),
                             QStringLiteral("0.3.0.6"), QStringLiteral("0.2.0.0"), clock, 2);
        ActuatorThread second(QHostAddress(QStringLiteral("127.0.9.2")), QStringLiteral("127.0.9.2"),
                              QStringLiteral("0.3.0.6"), QStringLiteral("0.2.0.0"), clock, 2);
        QVERIFY(Info::fast_port_warning() == nullptr || !Info::fast_port_warning()->isVisible());
        const long long before = clock.nsecsElapsed();
        Info::ota_with_fast_port(&first);
        const long long after = clock.nsecsElapsed();
        const long long year_ns = 31536000000LL * 1000000LL;
        QVERIFY(first.wait_deadline.load() >= before + year_ns);
        QVERIFY(first.wait_deadline.load() <= after + year_ns);
        QCOMPARE(second.wait_deadline.load(), 0LL);
        QMessageBox* box = Info::fast_port_warning();
        QVERIFY(box != nullptr);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QCOMPARE(box->windowTitle(), QStringLiteral("警告"));
        QVERIFY(box->text().startsWith(QStringLiteral("当前控制接口为fast接口")));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QVERIFY(box->parent() == nullptr);
        box->hide();

        // A shorter hold-back later never shortens the year.
        const long long deadline = first.wait_deadline.load();
        first.set_wait_mtime(300);
        QCOMPARE(first.wait_deadline.load(), deadline);

        Info::ota_with_fast_port(&second);
        QVERIFY(second.wait_deadline.load() >= after + year_ns);
        QCOMPARE(Info::fast_port_warning(), box);
        QVERIFY(box->isVisible());
        int boxes = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            boxes += qobject_cast<QMessageBox*>(w) != nullptr ? 1 : 0;
        QCOMPARE(boxes, 1);
        box->hide();
    }
};

QTEST_MAIN(TestInfoPage)
#include "tst_info_page.moc"
