// The ctrl and log channels against fake peers: where requests go, how
// replies are routed and stamped, and what is dropped.
//
// Addresses of this program: 127.0.23.x.
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_log.h"
#include "link_sim.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

QHostAddress address(int n)
{
    return QHostAddress(QStringLiteral("127.0.23.%1").arg(n));
}

struct Peer
{
    Peer(QHostAddress const& address, quint16 port)
    {
        bound = socket.bind(address, port);
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] { read_pending(); });
    }

    // Whatever waits in the socket, without waiting for the event loop to
    // announce it.
    void read_pending()
    {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            data << datagram.data();
            sender = datagram.senderAddress();
            sender_port = quint16(datagram.senderPort());
        }
    }

    QUdpSocket socket;
    bool bound = false;
    QList<QByteArray> data;
    QHostAddress sender;
    quint16 sender_port = 0;
};

struct Stamped
{
    QByteArray data;
    qlonglong time;
};

} // namespace

class TestLinkChannels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ctrl_port_follows_protocol_version();
    void ctrl_replies_routed_with_time();
    void ctrl_drops_while_registry_written();
    void log_round_trip();
    void destroyed_while_running_data();
    void destroyed_while_running();

private:
    QElapsedTimer clock;
};

void TestLinkChannels::destroyed_while_running_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addRow("comm") << "comm";
    QTest::addRow("ctrl") << "ctrl";
    QTest::addRow("log") << "log";
}

// A test that returns early under a fault destroys its channel while it
// runs; the destructor must stop and wait for it rather than abort.
void TestLinkChannels::destroyed_while_running()
{
    QFETCH(QString, channel);
    DevListManager registry;
    std::unique_ptr<QThread> thread;
    if (channel == "comm")
        thread = std::make_unique<UdpCommThread>(0, registry, clock, address(99));
    else if (channel == "ctrl")
        thread = std::make_unique<UdpCtrlThread>(0, registry, clock);
    else
        thread = std::make_unique<UdpLogThread>(0, registry, clock);
    thread->moveToThread(thread.get());
    thread->start();
    QTRY_VERIFY(thread->isRunning());
    // Into its event loop: a call queued to it has run.
    QVERIFY(QMetaObject::invokeMethod(
        thread.get(), [] {}, Qt::BlockingQueuedConnection));
    QThread* const raw = thread.get();
    thread.reset();
    QVERIFY(raw != nullptr);
}

void TestLinkChannels::initTestCase()
{
    qRegisterMetaType<QHostAddress>("QHostAddress");
    clock.start();
}

void TestLinkChannels::ctrl_port_follows_protocol_version()
{
    DevListManager registry;
    registry.add_dev_item(address(21), {}, {}, {}, QStringLiteral("a"), 2);
    registry.add_dev_item(address(22), {}, {}, {}, QStringLiteral("b"), 3);
    registry.add_dev_item(address(24), {}, {}, {}, QStringLiteral("d"), 1);
    Peer json21(address(21), 2333), rmaio21(address(21), 2340);
    Peer json22(address(22), 2333), rmaio22(address(22), 2340);
    Peer json23(address(23), 2333), json24(address(24), 2333);
    QVERIFY(json21.bound && rmaio21.bound && json22.bound && rmaio22.bound && json23.bound && json24.bound);

    UdpCtrlThread ctrl(2333, registry, clock);
    start_channel(ctrl, QThread::HighPriority);
    auto const send = [&ctrl](QByteArray const& data, QHostAddress const& ip) {
        QMetaObject::invokeMethod(
            &ctrl, [&ctrl, data, ip] { ctrl.udp_ctrl_send_slot(data, ip); }, Qt::QueuedConnection);
    };
    const QByteArray packet("\x00\x01\x02\xff", 4);
    send(QByteArrayLiteral("{\"a\":1}"), address(21));
    send(packet, address(22));
    send(QByteArrayLiteral("nobody"), address(23));                                    // no entry: dropped
    send(QByteArrayLiteral("v1"), QHostAddress(QStringLiteral("::ffff:127.0.23.24"))); // mapped form finds it
    QTRY_COMPARE(json21.data.size(), 1);
    QTRY_COMPARE(rmaio22.data.size(), 1);
    QTRY_COMPARE(json24.data.size(), 1);
    // The channel sends in the order it was asked and loopback hands a
    // datagram over as it is sent: with the last request's datagram here,
    // whatever the channel sent before it waits in its peer's socket.
    for (Peer* peer : {&json21, &rmaio21, &json22, &rmaio22, &json23, &json24})
        peer->read_pending();
    QCOMPARE(json21.data.front(), QByteArray("{\"a\":1}"));
    QCOMPARE(rmaio22.data.front(), packet);
    QCOMPARE(json24.data.front(), QByteArray("v1"));
    QCOMPARE(rmaio21.data.size(), 0);
    QCOMPARE(json22.data.size(), 0);
    QCOMPARE(json23.data.size(), 0);

    // The entry gone while a request waits: dropped.
    registry.clear_dev_item();
    send(QByteArrayLiteral("late"), address(21));
    // A request after it, to an entry added after it, marks when the channel
    // has dealt with it.
    registry.add_dev_item(address(24), {}, {}, {}, QStringLiteral("d"), 1);
    send(QByteArrayLiteral("after"), address(24));
    QTRY_COMPARE(json24.data.size(), 2);
    json21.read_pending();
    QCOMPARE(json21.data.size(), 1);
    QVERIFY(stop_channel(ctrl));
}

void TestLinkChannels::ctrl_replies_routed_with_time()
{
    DevListManager registry;
    registry.add_dev_item(address(31), {}, {}, {}, QStringLiteral("a"), 2);
    registry.add_dev_item(address(32), {}, {}, {}, QStringLiteral("b"), 3);
    Peer json31(address(31), 2333), rmaio32(address(32), 2340), stranger(address(33), 2333);
    QVERIFY(json31.bound && rmaio32.bound && stranger.bound);

    UdpCtrlThread ctrl(2333, registry, clock);
    start_channel(ctrl, QThread::HighPriority);
    QMetaObject::invokeMethod(
        &ctrl, [&ctrl] { ctrl.udp_ctrl_send_slot("hi", address(31)); }, Qt::QueuedConnection);
    QTRY_COMPARE(json31.data.size(), 1);
    const QHostAddress channel = json31.sender;
    const quint16 port = json31.sender_port;

    QList<Stamped> at31, at32;
    DevItemManager* e31 = registry.get_dev_manager(address(31));
    DevItemManager* e32 = registry.get_dev_manager(address(32));
    connect(e31, &DevItemManager::udp_ctrl_signal, this, [&](QByteArray const& data, qlonglong time) {
        at31 << Stamped{data, time};
    });
    connect(e32, &DevItemManager::udp_ctrl_signal, this, [&](QByteArray const& data, qlonglong time) {
        at32 << Stamped{data, time};
    });

    const qlonglong before = clock.nsecsElapsed();
    json31.socket.writeDatagram(QByteArrayLiteral("not even json"), channel, port);
    // A third-generation reply comes from port 2340 and lands on the same socket.
    rmaio32.socket.writeDatagram(QByteArray("\xAA\x55\x00", 3), channel, port);
    stranger.socket.writeDatagram(QByteArrayLiteral("who?"), channel, port);
    json31.socket.writeDatagram(QByteArray(), channel, port);
    QTRY_COMPARE(at31.size(), 2);
    QTRY_COMPARE(at32.size(), 1);
    const qlonglong after = clock.nsecsElapsed();
    // The channel reads in arrival order and hands on in that order: the
    // stranger's datagram came before the last one routed, so had it been
    // routed it would be in these lists already.
    QCOMPARE(at31.size(), 2);
    QCOMPARE(at31.at(0).data, QByteArray("not even json"));
    QCOMPARE(at31.at(1).data, QByteArray());
    QCOMPARE(at32.at(0).data, QByteArray("\xAA\x55\x00", 3));
    for (Stamped const& s : at31 + at32)
        QVERIFY(s.time >= before && s.time <= after);
    QVERIFY(at31.at(0).time <= at31.at(1).time);
    QVERIFY(stop_channel(ctrl));
}

void TestLinkChannels::ctrl_drops_while_registry_written()
{
    DevListManager registry;
    registry.add_dev_item(address(41), {}, {}, {}, QStringLiteral("a"), 2);
    Peer json41(address(41), 2333);
    QVERIFY(json41.bound);
    UdpCtrlThread ctrl(2333, registry, clock);
    start_channel(ctrl, QThread::HighPriority);
    QMetaObject::invokeMethod(
        &ctrl, [&ctrl] { ctrl.udp_ctrl_send_slot("hi", address(41)); }, Qt::QueuedConnection);
    QTRY_COMPARE(json41.data.size(), 1);

    QList<QByteArray> routed;
    connect(registry.get_dev_manager(address(41)), &DevItemManager::udp_ctrl_signal, this,
            [&](QByteArray const& data, qlonglong) { routed << data; });

    // While the GUI thread writes the registry the channel drops, it never waits.
    registry.lock.lockForWrite();
    json41.socket.writeDatagram(QByteArrayLiteral("dropped"), json41.sender, json41.sender_port);
    QThread::msleep(300);
    registry.lock.unlock();
    json41.socket.writeDatagram(QByteArrayLiteral("kept"), json41.sender, json41.sender_port);
    // From the same socket, so read in that order: had the first been kept
    // (or waited for the lock), it would come first.
    QTRY_COMPARE(routed.size(), 1);
    QCOMPARE(routed, QList<QByteArray>{"kept"});
    QVERIFY(stop_channel(ctrl));
}

void TestLinkChannels::log_round_trip()
{
    DevListManager registry;
    registry.add_dev_item(address(51), {}, {}, {}, QStringLiteral("a"), 3);
    Peer log51(address(51), 6666), stranger(address(52), 6666);
    QVERIFY(log51.bound && stranger.bound);
    UdpLogThread log(6666, registry, clock);
    start_channel(log);

    QList<Stamped> routed;
    connect(registry.get_dev_manager(address(51)), &DevItemManager::udp_log_signal, this,
            [&](QByteArray const& data, qlonglong time) {
                routed << Stamped{data, time};
            });

    QMetaObject::invokeMethod(
        &log, [&log] { log.udp_log_send_slot("log?", address(51)); }, Qt::QueuedConnection);
    QTRY_COMPARE(log51.data.size(), 1);
    QCOMPARE(log51.data.front(), QByteArray("log?"));

    const qlonglong before = clock.nsecsElapsed();
    stranger.socket.writeDatagram(QByteArrayLiteral("nobody's"), log51.sender, log51.sender_port);
    log51.socket.writeDatagram(QByteArrayLiteral("line 1\nline 2"), log51.sender, log51.sender_port);
    // The stranger's datagram reached the channel first: had it been routed,
    // it would be the first here.
    QTRY_COMPARE(routed.size(), 1);
    QCOMPARE(routed.front().data, QByteArray("line 1\nline 2"));
    QVERIFY(routed.front().time >= before && routed.front().time <= clock.nsecsElapsed());
    QVERIFY(stop_channel(log));
}

QTEST_MAIN(TestLinkChannels)
#include "tst_link_channels.moc"
