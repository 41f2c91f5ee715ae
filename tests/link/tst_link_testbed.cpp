// Discovery and a round trip through the product's own broadcast address
// (192.168.137.255), inside the namespace test bed (tests/netns_testbed.sh):
// the simulated actuators live in their own namespace on 192.168.137.x and
// nothing reaches a real network.
//
// Run directly (as CTest does), the program runs itself inside the bed; where
// namespaces cannot be made it skips. Inside the bed it first makes sure it
// really is in the bed's namespace before it sends anything.
#include "link_rig.h"
#include "netns_testbed.h"

#include <QtTest>


// Outside the bed: run this very program inside it.
class TestLinkTestbedOutside : public QObject
{
    Q_OBJECT

private slots:
    void run_inside_testbed()
    {
        ORX_RERUN_IN_TESTBED((QStringList{QStringLiteral("--count"), QStringLiteral("3"),
                                          QStringLiteral("--generations"), QStringLiteral("2,3,2")}),
                             240000);
    }
};

// Inside the bed: the unmodified product defaults.
class TestLinkTestbed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        if (!inside_testbed(why))
            QFAIL(qPrintable(QStringLiteral("refusing to broadcast: ") + why));
        qRegisterMetaType<QHostAddress>("QHostAddress");
        clock.start();
        wait_clock(clock, 1300);
    }

    void discovery_and_round_trip()
    {
        // Inside the namespace test bed only: the product's own broadcast.
        Rig rig(clock, QHostAddress());
        QVERIFY(rig.search());
        QCOMPARE(rig.registry.get_all_dev_ip().toList(),
                 (QStringList{"192.168.137.101", "192.168.137.102", "192.168.137.103"}));
        QList<int> versions;
        for (auto const& entry : rig.registry.get_item_manager_vect()) {
            versions << entry->protocol_version;
            QVERIFY(entry->thread != nullptr && entry->thread->isRunning());
        }
        QCOMPARE(versions, (QList<int>{2, 3, 2}));

        // PID gains of the first actuator, through its thread and the ctrl
        // channel and back.
        DevItemManager* entry = rig.registry.get_item_manager_vect().front().get();
        int const from = rig.events.size();
        emit entry->tx_signal(QStringLiteral("get_pid_param"));
        QVERIFY(rig.wait_event(QStringLiteral("get_pid_param"), entry->ip_str, from));
        QVERIFY(rig.shut_down());
    }

private:
    QElapsedTimer clock;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("ORX_TESTBED")) {
        TestLinkTestbed inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestLinkTestbedOutside outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_link_testbed.moc"
