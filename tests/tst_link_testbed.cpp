// Discovery and a round trip through the product's own broadcast address
// (192.168.137.255), inside the namespace test bed (tests/netns_testbed.sh):
// the simulated actuators live in their own namespace on 192.168.137.x and
// nothing reaches a real network.
//
// Run directly (as CTest does), the program runs itself inside the bed; where
// namespaces cannot be made it skips. Inside the bed it first makes sure it
// really is in the bed's namespace before it sends anything.
#include "link_rig.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QtTest>


namespace {

constexpr int skip_status = 77;

QString testbed_script()
{
    return QStringLiteral(ORX_SOURCE_DIR "/tests/netns_testbed.sh");
}

// True only inside the bed's "pc" namespace: the bed's marker, the
// namespace's own name, and 192.168.137.1 on an interface of it.
bool inside_testbed(QString& why)
{
    if (qgetenv("ORX_TESTBED") != "1") {
        why = QStringLiteral("ORX_TESTBED is not set");
        return false;
    }
    QProcess identify;
    identify.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("identify")});
    identify.waitForFinished(5000);
    const QByteArray name = identify.readAllStandardOutput().trimmed();
    if (name.isEmpty() || name != qgetenv("ORX_TESTBED_NETNS")) {
        why = QStringLiteral("not in the test bed's namespace (ip netns identify: '%1')").arg(QString::fromUtf8(name));
        return false;
    }
    for (QNetworkInterface const& interface : QNetworkInterface::allInterfaces()) {
        for (QNetworkAddressEntry const& entry : interface.addressEntries()) {
            if (entry.ip() == QHostAddress(QStringLiteral("192.168.137.1")))
                return true;
        }
    }
    why = QStringLiteral("no interface holds 192.168.137.1");
    return false;
}

} // namespace

// Outside the bed: run this very program inside it.
class TestLinkTestbedOutside : public QObject
{
    Q_OBJECT

private slots:
    void run_inside_testbed()
    {
        QProcess bed;
        bed.setProcessChannelMode(QProcess::ForwardedChannels);
        bed.start(testbed_script(), {QStringLiteral("--sim"), SimProcess::path(), QStringLiteral("--count"),
                                     QStringLiteral("3"), QStringLiteral("--generations"), QStringLiteral("2,3,2"),
                                     QStringLiteral("--"), QCoreApplication::applicationFilePath()});
        QVERIFY2(bed.waitForStarted(5000), qPrintable(bed.errorString()));
        QVERIFY(bed.waitForFinished(240000));
        QCOMPARE(bed.exitStatus(), QProcess::NormalExit);
        if (bed.exitCode() == skip_status)
            QSKIP("network namespaces cannot be created here (needs root and iproute2); test bed not run");
        QCOMPARE(bed.exitCode(), 0);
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
        Rig rig(clock, QHostAddress()); // broadcasts to 192.168.137.255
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
        const int from = rig.events.size();
        emit entry->tx_signal(QStringLiteral("get_pid_param"));
        QVERIFY(rig.wait_event(QStringLiteral("get_pid_param"), entry->ip_str, from));
        QVERIFY(rig.shut_down());
    }

private:
    QElapsedTimer clock;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("ORX_TESTBED")) {
        TestLinkTestbed inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestLinkTestbedOutside outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_link_testbed.moc"
