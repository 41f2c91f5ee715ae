// Discovery and a round trip through the product's own broadcast address
// (192.168.137.255), inside the namespace test bed (tests/netns_testbed.sh):
// the simulated actuators live in their own namespace on 192.168.137.x and
// nothing reaches a real network.
//
// Run directly (as CTest does), the program runs itself inside the bed; where
// namespaces cannot be made it skips. Inside the bed it first makes sure it
// really is in the bed's namespace before it sends anything.
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/udp_comm.h"
#include "link_sim.h"
#include "protocol/actuator_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>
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
        DevListManager registry;
        UdpCommThread comm(2334, registry, clock); // broadcasts to 192.168.137.255
        int ends = 0;
        connect(&comm, &UdpCommThread::dev_find_ok_slot, this, [&] { ++ends; });
        start_channel(comm);
        QMetaObject::invokeMethod(&comm, &UdpCommThread::dev_find, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 4000);
        QTRY_COMPARE(registry.get_all_dev_ip().size(), 3);
        QCOMPARE(registry.get_all_dev_ip().toList(),
                 (QStringList{"192.168.137.101", "192.168.137.102", "192.168.137.103"}));
        QList<int> versions;
        for (auto const& entry : registry.get_item_manager_vect())
            versions << entry->protocol_version;
        QCOMPARE(versions, (QList<int>{2, 3, 2}));

        // "get_comm" through the comm channel; the reply comes back routed
        // to the entry of the device that sent it.
        DevItemManager* entry = registry.get_item_manager_vect().front().get();
        QList<QByteArray> routed;
        connect(entry, &DevItemManager::udp_comm_signal, this, [&](QByteArray const& data) { routed << data; });
        ActuatorProtocol protocol(entry->firmware_version);
        QByteArray request;
        protocol.register_tx_callback(QStringLiteral("get_comm"), [&](QByteArray const& packet) { request = packet; });
        QVERIFY(protocol.tx(QStringLiteral("get_comm")));
        const QHostAddress to = entry->address;
        QMetaObject::invokeMethod(&comm, [&comm, request, to] { comm.udp_comm_send_slot(request, to); },
                                  Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(!routed.isEmpty(), 3000);
        const QJsonObject reply = QJsonDocument::fromJson(routed.front()).object();
        QCOMPARE(reply.value(QStringLiteral("reqTarget")).toString(), QStringLiteral("/"));
        QVERIFY(stop_channel(comm));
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
