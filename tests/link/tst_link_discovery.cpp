// Finding actuators: the comm channel's search timing, its debounce, the
// reading of discovery replies and the routing of comm datagrams, against
// small fake peers and against the actuator simulator.
//
// Addresses of this program: 127.0.2.x (fake peers .11-.20, fake broadcast
// listener .250, simulated actuators .101-.110, simulator discovery .255).
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/actuator_thread.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "control_timer.h"
#include "discovery_reply.h"
#include "link_sim.h"
#include "sanitizer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <memory>
#include <vector>
#include <QtTest>

namespace {

const QHostAddress fake_broadcast(QStringLiteral("127.0.2.250"));
const QHostAddress sim_discovery(QStringLiteral("127.0.2.255"));
constexpr quint16 comm_port = 2334;

QHostAddress fake(int n)
{
    return QHostAddress(QStringLiteral("127.0.2.%1").arg(n));
}

QByteArray discovery_reply(QString const& mac, int protocol_version = 2)
{
    return discovery_datagram(mac, QStringLiteral("1.0.0.0"), protocol_version);
}

// A socket on one loopback address that records what reaches it.
struct Peer
{
    explicit Peer(QHostAddress const& address, quint16 port = comm_port)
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
            times << (clock != nullptr ? clock->elapsed() : 0);
            sender = datagram.senderAddress();
            sender_port = quint16(datagram.senderPort());
        }
    }

    QUdpSocket socket;
    bool bound = false;
    QElapsedTimer const* clock = nullptr;
    QList<QByteArray> data;
    QList<qint64> times;
    QHostAddress sender;
    quint16 sender_port = 0;
};

void dev_find(UdpCommThread& comm)
{
    QMetaObject::invokeMethod(&comm, &UdpCommThread::dev_find, Qt::QueuedConnection);
}

// The time of the last accepted search, read in the channel's own thread.
qint64 last_find_ms(UdpCommThread& comm)
{
    qint64 ns = 0;
    QMetaObject::invokeMethod(
        &comm, [&] { ns = comm.last_find_time; }, Qt::BlockingQueuedConnection);
    return ns / 1000000;
}

// One search request made in the channel's own thread once `clock` has run
// `at_ms`, with the clock read just before and just after it: what the guard
// saw lies between the two, however late the call reached the thread.
struct Probe
{
    qint64 before_ms = 0;
    qint64 after_ms = 0;
    qint64 last_find_ms = 0;
    int broadcasts_before = 0; // of the search under way when it came
    bool searching_before = false;
};

Probe probe_at(UdpCommThread& comm, QElapsedTimer const& clock, qint64 at_ms)
{
    wait_clock(clock, at_ms - 20);
    Probe probe;
    QMetaObject::invokeMethod(
        &comm,
        [&] {
            while (clock.elapsed() < at_ms)
                QThread::usleep(200);
            probe.before_ms = clock.nsecsElapsed() / 1000000;
            probe.broadcasts_before = comm.broadcast_count;
            probe.searching_before = comm.searching;
            comm.dev_find();
            probe.after_ms = (clock.nsecsElapsed() + 999999) / 1000000;
            probe.last_find_ms = comm.last_find_time / 1000000;
        },
        Qt::BlockingQueuedConnection);
    return probe;
}

QString describe(Probe const& p)
{
    return QStringLiteral("request between %1 and %2 ms, last search at %3 ms")
        .arg(p.before_ms)
        .arg(p.after_ms)
        .arg(p.last_find_ms);
}

// The control of the timing test: a precise 400 ms timer started in the
// comm channel's own thread in the same call as the search, that sends a
// datagram on each of four ticks along the path the search's broadcasts take
// to the test. The thread's timers fire in the order they fall due, so a
// busy machine that holds the thread back delays the control's ticks as much
// as the search's: each broadcast is judged against the control's tick of
// the same number.
struct ThreadControl
{
    std::unique_ptr<QUdpSocket> socket;
    std::unique_ptr<QTimer> timer;
    int ticks = 0;
};

} // namespace

class TestLinkDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void search_timing();
    void request_within_first_1300ms_ignored();
    void second_click_within_1300ms_ignored();
    void first_click_probed_close_to_1300ms();
    void discovery_replies_count_only_during_a_search();
    void click_during_search_restarts_it();
    void replies_in_a_burst_with_junk();
    void comm_datagrams_reach_their_entry();
    void simulator_actuators_found_in_address_order();
    void search_takes_the_broadcast_subnet_only();
    void registry_holds_at_most_a_subnet();

private:
    QElapsedTimer clock; // started long before the searches of most tests
};

void TestLinkDiscovery::initTestCase()
{
    qRegisterMetaType<QHostAddress>("QHostAddress");
    clock.start();
    wait_clock(clock, 1300);
}

void TestLinkDiscovery::search_timing()
{
    DevListManager registry;
    Peer listener(fake_broadcast);
    Peer control_listener(fake(251));
    QVERIFY(listener.bound && control_listener.bound);
    listener.clock = &clock;
    control_listener.clock = &clock;

    UdpCommThread comm(comm_port, registry, clock, fake_broadcast);
    QList<qint64> ends;
    connect(&comm, &UdpCommThread::dev_find_ok_slot, this, [&] { ends << clock.elapsed(); });
    start_channel(comm);
    // Into its event loop: a call queued to it has run.
    QVERIFY(QMetaObject::invokeMethod(
        &comm, [] {}, Qt::BlockingQueuedConnection));

    ThreadControl control;
    qint64 t0 = 0;
    QMetaObject::invokeMethod(
        &comm,
        [&] {
            control.socket = std::make_unique<QUdpSocket>();
            control.socket->bind(QHostAddress(QStringLiteral("127.0.2.252")), 0);
            control.timer = std::make_unique<QTimer>();
            control.timer->setTimerType(Qt::PreciseTimer);
            control.timer->setInterval(400);
            QObject::connect(control.timer.get(), &QTimer::timeout, control.timer.get(), [&control] {
                control.socket->writeDatagram(QByteArray("tick"), fake(251), comm_port);
                if (++control.ticks == 4)
                    control.timer->stop();
            });
            t0 = clock.elapsed();
            control.timer->start();
            comm.dev_find();
        },
        Qt::BlockingQueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 4000);
    QTRY_COMPARE_WITH_TIMEOUT(control_listener.data.size(), 4, 4000);
    // Long enough for a stray fourth broadcast or end: the channel's own
    // timers up to 900 ms from now have fired, and what they sent is here.
    QVERIFY(wait_past_in(comm, 900));
    drain(comm);
    listener.read_pending();
    // The control lives in the channel's thread: it goes in that thread.
    QMetaObject::invokeMethod(
        &comm,
        [&control] {
            control.timer.reset();
            control.socket.reset();
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(stop_channel(comm));

    QCOMPARE(listener.data.size(), 3);
    for (QByteArray const& text : listener.data)
        QCOMPARE(text, QByteArray("Is any velmora smart server here?"));
    QCOMPARE(ends.size(), 1);

    // The search's 400, 800, 1200 and 1600 ms: never early, and each within
    // 50 ms of the control's tick of the same number, however late the
    // thread's timers came in this run. On an idle machine the control is
    // on time, so a schedule 100 ms off fails there as anywhere.
    qint64 control_late = 0;
    const qint64 measured[] = {listener.times.at(0), listener.times.at(1), listener.times.at(2), ends.front()};
    for (int i = 0; i < 4; ++i) {
        const qint64 at = measured[i] - t0;
        const qint64 expected = 400 * (i + 1);
        const qint64 control_at = control_listener.times.at(i) - t0;
        control_late = std::max(control_late, control_at - expected);
        QVERIFY2(at >= expected - 5 && std::abs(at - control_at) <= 50,
                 qPrintable(QStringLiteral("event %1 at %2 ms, expected %3 ms; the control's tick at %4 ms")
                                .arg(i)
                                .arg(at)
                                .arg(expected)
                                .arg(control_at)));
    }
    if (control_late > 50)
        qWarning() << "loaded machine: control timer" << control_late << "ms late";
}

void TestLinkDiscovery::request_within_first_1300ms_ignored()
{
    // A request that a busy machine let through only after 1.3 s judges
    // nothing: the round is run again.
    for (int round = 0; round < 4; ++round) {
        DevListManager registry;
        QElapsedTimer fresh;
        fresh.start();
        Peer listener(fake_broadcast);
        QVERIFY(listener.bound);
        UdpCommThread comm(comm_port, registry, fresh, fake_broadcast);
        int ends = 0;
        connect(&comm, &UdpCommThread::dev_find_ok_slot, this, [&] { ++ends; });
        start_channel(comm);

        const Probe early = probe_at(comm, fresh, 0);
        if (early.after_ms >= 1300) {
            qWarning() << "loaded machine, round" << round << "judged nothing:" << describe(early);
            QVERIFY(stop_channel(comm));
            continue;
        }
        QVERIFY2(early.last_find_ms == 0, qPrintable(describe(early)));
        wait_clock(fresh, 2000);
        QCOMPARE(listener.data.size(), 0);
        QCOMPARE(ends, 0);

        dev_find(comm); // the clock has run 1.3 s: accepted
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 4000);
        QCOMPARE(listener.data.size(), 3);
        QVERIFY(stop_channel(comm));
        return;
    }
    QSKIP("this machine let no request through within its first 1.3 s in four rounds: nothing judged");
}

void TestLinkDiscovery::second_click_within_1300ms_ignored()
{
    // Probed on both sides close to the guard, measured from the accepted
    // search as the channel measured it. A probe that a busy machine let
    // through outside its 50 ms window judges nothing: the round is run
    // again, and skipped when no round could judge.
    for (int round = 0; round < 4; ++round) {
        DevListManager registry;
        Peer listener(fake_broadcast);
        QVERIFY(listener.bound);
        UdpCommThread comm(comm_port, registry, clock, fake_broadcast);
        QList<qint64> ends;
        connect(&comm, &UdpCommThread::dev_find_ok_slot, this, [&] { ends << clock.elapsed(); });
        start_channel(comm);

        dev_find(comm);
        const qint64 accepted = last_find_ms(comm);
        QVERIFY(accepted > 0);
        const Probe early = probe_at(comm, clock, accepted + 1250);
        if (early.after_ms >= accepted + 1300) {
            qWarning() << "loaded machine, round" << round << "judged nothing:" << describe(early);
            QVERIFY(stop_channel(comm));
            continue;
        }
        // Before the guard: refused.
        QVERIFY2(early.last_find_ms == accepted, qPrintable(describe(early)));
        // After the guard: accepted, whenever it came.
        const Probe late = probe_at(comm, clock, accepted + 1350);
        QVERIFY2(late.last_find_ms >= accepted + 1300, qPrintable(describe(late)));
        QVERIFY2(late.last_find_ms >= late.before_ms && late.last_find_ms <= late.after_ms, qPrintable(describe(late)));
        bool const judged = early.before_ms >= accepted + 1250 && late.after_ms <= accepted + 1400;
        if (!judged) {
            qWarning() << "loaded machine, round" << round << "judged nothing:" << describe(early) << describe(late);
            QVERIFY(stop_channel(comm));
            continue;
        }
        // The second request restarted the search: three broadcasts each, one end.
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 5000);
        QCOMPARE(listener.data.size(), 6);
        QVERIFY(stop_channel(comm));
        return;
    }
    QSKIP("this machine let no probe through within 50 ms of the guard in four rounds: nothing judged");
}

void TestLinkDiscovery::first_click_probed_close_to_1300ms()
{
    // The program's clock counts as the last search: 1250 ms after its
    // start a search is refused, 1350 ms after it one is accepted. A round
    // whose probes a busy machine let through outside their 50 ms windows
    // judges nothing and is run again.
    for (int round = 0; round < 4; ++round) {
        DevListManager registry;
        QElapsedTimer fresh;
        fresh.start();
        Peer listener(fake_broadcast);
        QVERIFY(listener.bound);
        UdpCommThread comm(comm_port, registry, fresh, fake_broadcast);
        start_channel(comm);
        const Probe early = probe_at(comm, fresh, 1250);
        if (early.after_ms >= 1300) {
            qWarning() << "loaded machine, round" << round << "judged nothing:" << describe(early);
            QVERIFY(stop_channel(comm));
            continue;
        }
        QVERIFY2(early.last_find_ms == 0, qPrintable(describe(early)));
        const Probe late = probe_at(comm, fresh, 1350);
        QVERIFY2(late.last_find_ms >= 1300, qPrintable(describe(late)));
        QVERIFY2(late.last_find_ms >= late.before_ms && late.last_find_ms <= late.after_ms, qPrintable(describe(late)));
        bool const judged = early.before_ms >= 1250 && late.after_ms <= 1400;
        if (!judged) {
            qWarning() << "loaded machine, round" << round << "judged nothing:" << describe(early) << describe(late);
            QVERIFY(stop_channel(comm));
            continue;
        }
        QTRY_COMPARE_WITH_TIMEOUT(listener.data.size(), 1, 2000);
        QVERIFY(stop_channel(comm));
        return;
    }
    QSKIP("this machine let no probe through within 50 ms of the guard in four rounds: nothing judged");
}

void TestLinkDiscovery::click_during_search_restarts_it()
{
    // The second request must come after the third broadcast and before the
    // end; a round where a busy machine let it through elsewhere judges
    // nothing and is run again.
    for (int round = 0; round < 4; ++round) {
        DevListManager registry;
        Peer listener(fake_broadcast);
        QVERIFY(listener.bound);
        UdpCommThread comm(comm_port, registry, clock, fake_broadcast);
        QList<qint64> ends;
        connect(&comm, &UdpCommThread::dev_find_ok_slot, this, [&] { ends << clock.elapsed(); });
        start_channel(comm);

        dev_find(comm);
        const qint64 accepted = last_find_ms(comm);
        QVERIFY(accepted > 0);
        const Probe again = probe_at(comm, clock, accepted + 1450);
        if (again.broadcasts_before != 3 || !again.searching_before) {
            qWarning() << "loaded machine, round" << round << "judged nothing:" << describe(again)
                       << again.broadcasts_before << "broadcasts, searching" << again.searching_before;
            QVERIFY(stop_channel(comm));
            continue;
        }
        QVERIFY2(again.last_find_ms >= again.before_ms, qPrintable(describe(again)));
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 5000);
        QVERIFY(wait_past_in(comm, 900));
        drain(comm);
        listener.read_pending();
        QVERIFY(stop_channel(comm));
        // Three from the first request, three counted anew from the second,
        // and one end for both, a whole search after the second.
        QCOMPARE(listener.data.size(), 6);
        QCOMPARE(ends.size(), 1);
        QVERIFY2(ends.front() - again.last_find_ms >= 1580,
                 qPrintable(QStringLiteral("end at %1 ms, %2").arg(ends.front()).arg(describe(again))));
        return;
    }
    QSKIP("this machine let no second request through between the third broadcast and the end in four rounds");
}

void TestLinkDiscovery::replies_in_a_burst_with_junk()
{
    DevListManager registry;
    Peer a11(fake(11)), a12(fake(12)), a13(fake(13)), junk(fake(14));
    QVERIFY(a11.bound && a12.bound && a13.bound && junk.bound);
    UdpCommThread comm(comm_port, registry, clock, fake_broadcast);
    start_channel(comm);

    // Learn the channel's own port from a datagram it sends.
    QMetaObject::invokeMethod(
        &comm, [&comm] { comm.udp_comm_send_slot(QByteArrayLiteral("hello"), fake(11)); }, Qt::QueuedConnection);
    QTRY_COMPARE(a11.data.size(), 1);
    QCOMPARE(a11.data.front(), QByteArray("hello"));
    const QHostAddress channel = a11.sender;
    const quint16 port = a11.sender_port;
    QVERIFY(port != 0);
    // Replies count while a search runs: from its first broadcast on.
    Peer listener(fake_broadcast);
    QVERIFY(listener.bound);
    dev_find(comm);
    QTRY_COMPARE_WITH_TIMEOUT(listener.data.size(), 1, 2000);

    a11.socket.writeDatagram(discovery_reply(QStringLiteral("m11"), 3), channel, port);
    junk.socket.writeDatagram(QByteArrayLiteral("{\"reqTarget\":\"/broadcast\""), channel, port);
    junk.socket.writeDatagram(QByteArray(), channel, port);
    a12.socket.writeDatagram(discovery_reply(QStringLiteral("m12")), channel, port);
    a13.socket.writeDatagram(QByteArray(discovery_reply(QStringLiteral("m13"))).replace("/broadcast", "/Broadcast"),
                             channel, port);
    junk.socket.writeDatagram(QByteArrayLiteral("[\"reqTarget\", \"/broadcast\"]"), channel, port);
    // A good reply after them all: once it is listed, the channel has read
    // and judged every one before it.
    Peer last(fake(15));
    QVERIFY(last.bound);
    last.socket.writeDatagram(discovery_reply(QStringLiteral("m15")), channel, port);

    QTRY_VERIFY(registry.get_all_dev_ip().contains(QStringLiteral("127.0.2.15")));
    QCOMPARE(registry.get_all_dev_ip().toList(), (QStringList{"127.0.2.11", "127.0.2.12", "127.0.2.15"}));
    QCOMPARE(registry.get_item_manager_vect().front()->protocol_version, 3);
    QCOMPARE(registry.get_item_manager_vect().front()->mac_address, QStringLiteral("m11"));
    QVERIFY(stop_channel(comm));
}

void TestLinkDiscovery::comm_datagrams_reach_their_entry()
{
    DevListManager registry;
    Peer a15(fake(15)), stranger(fake(16));
    QVERIFY(a15.bound && stranger.bound);
    UdpCommThread comm(comm_port, registry, clock, fake_broadcast);
    start_channel(comm);
    QMetaObject::invokeMethod(
        &comm, [&comm] { comm.udp_comm_send_slot(QByteArrayLiteral("x"), fake(15)); }, Qt::QueuedConnection);
    QTRY_COMPARE(a15.data.size(), 1);
    const QHostAddress channel = a15.sender;
    const quint16 port = a15.sender_port;
    Peer listener(fake_broadcast);
    QVERIFY(listener.bound);
    dev_find(comm);
    // The search is under way from its first broadcast; a busy machine may
    // let this thread read the next ones with it (400 ms apart).
    QTRY_VERIFY_WITH_TIMEOUT(!listener.data.isEmpty(), 2000);

    // The reply of a new device reaches no entry: its entry comes later.
    a15.socket.writeDatagram(discovery_reply(QStringLiteral("m15")), channel, port);
    QTRY_COMPARE(registry.get_all_dev_ip().size(), 1);
    DevItemManager* entry = registry.get_item_manager_vect().front().get();
    QList<QByteArray> routed;
    connect(entry, &DevItemManager::udp_comm_signal, this, [&](QByteArray const& data) { routed << data; });

    const QByteArray reply = QByteArrayLiteral("{\"reqTarget\":\"/get_comm\",\"status\":\"OK\"}");
    a15.socket.writeDatagram(QByteArrayLiteral("no json"), channel, port);
    a15.socket.writeDatagram(reply, channel, port);
    stranger.socket.writeDatagram(reply, channel, port);
    // A known device's discovery reply goes on to its thread as well.
    a15.socket.writeDatagram(discovery_reply(QStringLiteral("m15")), channel, port);
    // The channel reads and hands on in arrival order: anything of the
    // above routed wrongly would come before the last one.
    QTRY_COMPARE(routed.size(), 2);
    QCOMPARE(routed.at(0), reply);
    QCOMPARE(routed.at(1), discovery_reply(QStringLiteral("m15")));
    QCOMPARE(registry.get_all_dev_ip().size(), 1);
    QVERIFY(stop_channel(comm));
}

void TestLinkDiscovery::discovery_replies_count_only_during_a_search()
{
    DevListManager registry;
    Peer a17(fake(17)), a18(fake(18)), a19(fake(19)), a20(fake(20)), listener(fake_broadcast);
    QVERIFY(a17.bound && a18.bound && a19.bound && a20.bound && listener.bound);
    UdpCommThread comm(comm_port, registry, clock, fake_broadcast);
    QList<qint64> ends;
    connect(&comm, &UdpCommThread::dev_find_ok_slot, this, [&] { ends << clock.elapsed(); });
    start_channel(comm);
    QMetaObject::invokeMethod(
        &comm, [&comm] { comm.udp_comm_send_slot(QByteArrayLiteral("x"), fake(17)); }, Qt::QueuedConnection);
    QTRY_COMPARE(a17.data.size(), 1);
    const QHostAddress channel = a17.sender;
    const quint16 port = a17.sender_port;

    // Before any search: not counted (read before the one counted below,
    // so it would be listed by then).
    a17.socket.writeDatagram(discovery_reply(QStringLiteral("m17")), channel, port);
    // Accepted, but before its first broadcast: not yet.
    dev_find(comm);
    QCOMPARE(last_find_ms(comm) > 0, true);
    a18.socket.writeDatagram(discovery_reply(QStringLiteral("m18")), channel, port);
    // From the first broadcast to the end: counted.
    QTRY_COMPARE_WITH_TIMEOUT(listener.data.size(), 1, 2000);
    a19.socket.writeDatagram(discovery_reply(QStringLiteral("m19")), channel, port);
    QTRY_COMPARE(registry.get_all_dev_ip().size(), 1);
    QCOMPARE(registry.get_all_dev_ip().toList(), QStringList{"127.0.2.19"});
    // After the end: not counted. A datagram of the listed device after it
    // reaches its entry once the channel has dealt with the late reply.
    QList<QByteArray> routed;
    connect(registry.get_dev_manager(fake(19)), &DevItemManager::udp_comm_signal, this,
            [&](QByteArray const& data) { routed << data; });
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 3000);
    a20.socket.writeDatagram(discovery_reply(QStringLiteral("m20")), channel, port);
    const QByteArray marker = QByteArrayLiteral("{\"reqTarget\":\"/get_comm\",\"status\":\"OK\"}");
    a19.socket.writeDatagram(marker, channel, port);
    QTRY_VERIFY(routed.contains(marker));
    QCOMPARE(registry.get_all_dev_ip().toList(), QStringList{"127.0.2.19"});
    QVERIFY(stop_channel(comm));
}

void TestLinkDiscovery::simulator_actuators_found_in_address_order()
{
    SimProcess sim;
    QVERIFY(sim.start({"--count", "3", "--first-address", "127.0.2.101", "--generations", "2,3,2",
                       "--discovery-address", sim_discovery.toString()}));
    DevListManager registry;
    UdpCommThread comm(comm_port, registry, clock, sim_discovery);
    int ends = 0;
    connect(&comm, &UdpCommThread::dev_find_ok_slot, this, [&] { ++ends; });
    start_channel(comm);
    dev_find(comm);
    QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 4000);
    QTRY_COMPARE(registry.get_all_dev_ip().size(), 3);
    QCOMPARE(registry.get_all_dev_ip().toList(), (QStringList{"127.0.2.101", "127.0.2.102", "127.0.2.103"}));
    QList<int> versions;
    for (auto const& entry : registry.get_item_manager_vect())
        versions << entry->protocol_version;
    QCOMPARE(versions, (QList<int>{2, 3, 2}));
    QVERIFY(stop_channel(comm));
    QVERIFY(sim.stop());
}

// A crowd of replies in one search, spoofed from every host of the
// broadcast's /24 and from beyond it: the 254 hosts are listed, nothing else
// (the network and broadcast addresses of the subnet are no hosts either).
// Their threads then start without stalling the GUI thread.
void TestLinkDiscovery::search_takes_the_broadcast_subnet_only()
{
    DevListManager registry;
    Peer a11(fake(11)), listener(fake_broadcast);
    QVERIFY(a11.bound && listener.bound);
    UdpCommThread comm(comm_port, registry, clock, fake_broadcast);
    int ends = 0;
    connect(&comm, &UdpCommThread::dev_find_ok_slot, this, [&] { ++ends; });
    start_channel(comm);
    QMetaObject::invokeMethod(
        &comm, [&comm] { comm.udp_comm_send_slot(QByteArrayLiteral("x"), fake(11)); }, Qt::QueuedConnection);
    QTRY_COMPARE(a11.data.size(), 1);
    const QHostAddress channel = a11.sender;
    const quint16 port = a11.sender_port;

    QStringList inside;
    QStringList outside;
    for (int host = 1; host <= 254; ++host)
        inside << QStringLiteral("127.0.2.%1").arg(host);
    outside << QStringLiteral("127.0.2.0") << QStringLiteral("127.0.2.255");
    for (int host = 1; host <= 60; ++host)
        outside << QStringLiteral("127.0.3.%1").arg(host);
    std::vector<std::unique_ptr<QUdpSocket>> senders;
    // Outsiders first: the registry's cap alone would not keep them out.
    for (QString const& ip : outside + inside) {
        auto socket = std::make_unique<QUdpSocket>();
        QVERIFY2(socket->bind(QHostAddress(ip), 0), qPrintable(ip));
        senders.push_back(std::move(socket));
    }

    dev_find(comm);
    QTRY_COMPARE_WITH_TIMEOUT(listener.data.size(), 1, 2000);
    // Paced, and each twice, so that the channel's socket buffer does not
    // overflow on a busy machine (a lost reply is no refused one).
    for (int round = 0; round < 2; ++round) {
        int n = 0;
        for (auto& socket : senders) {
            socket->writeDatagram(discovery_reply(QStringLiteral("m%1").arg(n)), channel, port);
            if (++n % 16 == 0)
                QTest::qWait(3);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 4000);
    QCoreApplication::processEvents();

    QStringList listed = registry.get_all_dev_ip().toList();
    std::sort(listed.begin(), listed.end());
    std::sort(inside.begin(), inside.end());
    QCOMPARE(listed.size(), 254);
    QCOMPARE(listed, inside);

    // What the main window does at a search's end: start the devices'
    // threads (the device list makes their rows in the same turns). The GUI
    // thread's lateness meanwhile is judged against, in the same run, its
    // lateness while idle and the time the same work takes for a robot's 24
    // devices (what the registry does at once): no turn may take much longer
    // than that, however busy the machine.
    qint64 robot_ms = 0;
    {
        DevListManager robot;
        robot.clock = &clock;
        for (int i = 1; i <= 24; ++i)
            robot.add_dev_item(QHostAddress(quint32(0x0A000000u + quint32(i))), QStringLiteral("Actuator"), QString(),
                               QString(), QStringLiteral("r%1").arg(i), 2);
        QElapsedTimer robot_took;
        robot_took.start();
        robot.create_dev_item_thread(std::unique_ptr<UdpCommThread>(), std::unique_ptr<UdpCtrlThread>(),
                                     std::unique_ptr<UdpFastThread>(), std::unique_ptr<UdpLogThread>(),
                                     std::unique_ptr<HttpThread>());
        robot_ms = robot_took.elapsed();
        robot.clear_dev_item();
    }
    QElapsedTimer probe_clock;
    probe_clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    connect(&probe, &QTimer::timeout, this, [&] {
        const qint64 now = probe_clock.nsecsElapsed();
        worst = std::max(worst, now - last - 5000000);
        last = now;
    });
    last = probe_clock.nsecsElapsed();
    probe.start();
    int ticks = 0;
    connect(&probe, &QTimer::timeout, this, [&ticks] { ++ticks; });
    QTRY_VERIFY(ticks >= 2);
    last = probe_clock.nsecsElapsed();
    worst = 0;
    QElapsedTimer took;
    took.start();
    registry.clock = &clock;
    registry.create_dev_item_thread(std::unique_ptr<UdpCommThread>(), std::unique_ptr<UdpCtrlThread>(),
                                    std::unique_ptr<UdpFastThread>(), std::unique_ptr<UdpLogThread>(),
                                    std::unique_ptr<HttpThread>());
    auto const all_started = [&registry] {
        for (const auto& entry : registry.get_item_manager_vect()) {
            if (entry->thread == nullptr)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(all_started(), 10000);
    const qint64 fill_ms = took.elapsed();
    // The probe's next tick, after the last of that work.
    int const filled_at = ticks;
    QTRY_VERIFY(ticks > filled_at);
    double const fill_late = double(worst) / 1e6;
    last = probe_clock.nsecsElapsed();
    worst = 0;
    // A window of the probe as long as the work: a measurement, not a wait
    // for something.
    QTest::qWait(int(std::max<qint64>(fill_ms, 200)));
    double const idle_late = double(worst) / 1e6;
    qInfo() << "starting the threads of 254 devices took" << fill_ms << "ms; GUI thread late by" << fill_late
            << "ms (idle:" << idle_late << "ms; 24 devices at once:" << robot_ms << "ms)";
#if defined(ORX_SANITIZER_ALLOCATOR)
    // A sanitizer makes each thread's start several times as costly; the
    // turns keep their size, so the figure above is only reported.
    Q_UNUSED(idle_late)
#else
    // (Twice the robot's time: a margin for each turn's own overhead.)
    QVERIFY2(fill_late < 2.0 * double(robot_ms) + idle_late + 50.0,
             qPrintable(QStringLiteral("%1 ms (24 devices: %2 ms)").arg(fill_late).arg(robot_ms)));
#endif
    for (auto const& entry : registry.get_item_manager_vect())
        QVERIFY(entry->thread != nullptr);
    QVERIFY(stop_channel(comm));
    registry.clear_dev_item();
}

// However it is fed, the registry holds no more entries than a /24 has hosts.
void TestLinkDiscovery::registry_holds_at_most_a_subnet()
{
    DevListManager registry;
    for (int i = 0; i < 300; ++i) {
        if (i >= DevListManager::max_devices)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("already 254 actuators"));
        registry.add_dev_item(QHostAddress(quint32(0x0A000000u + quint32(i) + 1u)), QStringLiteral("Actuator"),
                              QString(), QString(), QStringLiteral("m%1").arg(i), 2);
    }
    QCOMPARE(registry.get_all_dev_ip().size(), 254);
    QCOMPARE(registry.get_all_dev_ip().constLast(), QStringLiteral("10.0.0.254"));
}

QTEST_MAIN(TestLinkDiscovery)
#include "tst_link_discovery.moc"
