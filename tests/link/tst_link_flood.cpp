// Peers that send more than the tool can take: a flood from an actuator's
// own address, on the ctrl and the log channel, must leave the process's
// memory flat and the GUI thread responsive. Each flood is judged against a
// control of the same flood from an address the registry does not know
// (read and dropped by the channel), run just before it under the same load.
//
// Addresses of this program: 127.0.31.x (actuator .10, stranger .99).

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "lateness_probe.h"
#include "link_sim.h"
#include "sanitizer.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QScopeGuard>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// AddressSanitizer holds freed blocks back (256 MiB by default) before it
// reuses them: a flood of short-lived datagrams fills that quarantine.
#ifdef ORX_SANITIZE_ADDRESS
constexpr long long allocator_holdback_mib = 256;
#else
constexpr long long allocator_holdback_mib = 0;
#endif

QString const actuator_ip = QStringLiteral("127.0.31.10");
QString const stranger_ip = QStringLiteral("127.0.31.99");

long long rss_mib()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long long kib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kib = std::atoll(line + 6);
            break;
        }
    }
    std::fclose(status);
    return kib / 1024;
}

// The port a channel thread sends from (and so receives on): it sends one
// datagram to a socket at the actuator's address, which reads the sender.
template <typename Send>
quint16 channel_port(quint16 peer_port, Send send)
{
    QUdpSocket peer;
    if (!peer.bind(QHostAddress(actuator_ip), peer_port))
        return 0;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        send();
        if (peer.waitForReadyRead(200)) {
            QNetworkDatagram const d = peer.receiveDatagram();
            return quint16(d.senderPort());
        }
    }
    return 0;
}

// Sends one payload over and over from `from` to loopback:`port` until told
// to stop, or until the process has grown by `runaway_mib` (a flood that is
// not bounded must not take the machine down with the test).
class Flooder
{
public:
    Flooder(QString const& from, quint16 port, QByteArray payload, long long rss_start, long long runaway_mib)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(QHostAddress(from).toIPv4Address());
        bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
        if (!bound)
            return;
        int const buffer = 4 * 1024 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        sender = std::thread([this, port, payload, rss_start, runaway_mib] {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            while (!stop.load()) {
                for (int i = 0; i < 64; ++i) {
                    if (::sendto(fd, payload.constData(), size_t(payload.size()), 0,
                                 reinterpret_cast<sockaddr const*>(&to), sizeof to)
                        > 0)
                        sent.fetch_add(1);
                }
                if (rss_mib() - rss_start > runaway_mib) {
                    runaway.store(true);
                    break;
                }
            }
        });
    }

    ~Flooder()
    {
        stop.store(true);
        if (sender.joinable())
            sender.join();
        if (fd >= 0)
            ::close(fd);
    }

    bool bound = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> runaway{false};
    std::atomic<long long> sent{0};

private:
    int fd = -1;
    std::thread sender;
};

// Serves the GUI thread's events for `ms`, noting the largest RSS seen.
long long serve_for(int ms, long long& max_rss, Flooder const* flooder = nullptr)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && (flooder == nullptr || !flooder->runaway.load())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        max_rss = std::max(max_rss, rss_mib());
    }
    return t.elapsed();
}

} // namespace

class TestLinkFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void flood_data();
    void flood();
};

void TestLinkFlood::initTestCase()
{
    qRegisterMetaType<QHostAddress>("QHostAddress");
}

void TestLinkFlood::flood_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QByteArray>("payload");

    // A measured-value reply padded to a full-size datagram: each is decoded
    // (a 64 KiB JSON parse) and stored.
    QByteArray big = R"({"reqTarget":"/measured","position":1.5,"velocity":2,"current":3,"pad":")";
    big += QByteArray(65000 - big.size() - 2, 'a');
    big += "\"}";
    QTest::addRow("ctrl, 64 KiB measured replies") << "ctrl" << big;
    // Small valid replies at full rate: each one is an announcement to the
    // pages.
    QTest::addRow("ctrl, small measured replies")
        << "ctrl" << QByteArray(R"({"reqTarget":"/PVCT","position":1.5,"velocity":2,"current":3,"torque":0.5})");
    // Log text without a line break, as large as a datagram gets.
    QTest::addRow("log, 64 KiB lines") << "log" << QByteArray(65000, 'x');
    // The fast channel's measured values (0x1D: 1.0, 2.0, -3.0, 4.0).
    QTest::addRow("fast, measured frames") << "fast" << QByteArray::fromHex("1D3F80000040000000C040000040800000");
}

void TestLinkFlood::flood()
{
    QFETCH(QString, channel);
    QFETCH(QByteArray, payload);

    QElapsedTimer clock;
    clock.start();
    DevListManager registry;
    registry.clock = &clock;
    registry.add_dev_item(QHostAddress(actuator_ip), QStringLiteral("Actuator"), QStringLiteral("1.0.0"),
                          QStringLiteral("0.3.1.0"), QStringLiteral("m10"), 2);
    auto ctrl = std::make_unique<UdpCtrlThread>(2333, registry, clock);
    auto log = std::make_unique<UdpLogThread>(6666, registry, clock);
    start_channel(*ctrl, QThread::HighPriority);
    start_channel(*log);
    // The fast channel runs only for its row: its tick spins on a core.
    std::unique_ptr<UdpFastThread> fast;
    if (channel == "fast") {
        fast = std::make_unique<UdpFastThread>(2335, registry, clock);
        fast->start();
    }
    registry.create_dev_item_thread(std::unique_ptr<UdpCommThread>(), ctrl, fast, log, std::unique_ptr<HttpThread>());
    DevItemManager* entry = registry.get_dev_manager(QHostAddress(actuator_ip));
    QVERIFY(entry != nullptr && entry->thread != nullptr);
    auto const stop_fast = qScopeGuard([&fast] {
        if (fast) {
            fast->quit();
            fast->wait();
        }
    });

    // A page in the GUI thread that spends about 20 us on each announcement
    // (what updating a few labels costs).
    QObject page;
    long long shown = 0;
    connect(entry->thread, &ActuatorThread::update_info_signal, &page, [&shown] {
        QElapsedTimer busy;
        busy.start();
        while (busy.nsecsElapsed() < 20000) {
        }
        ++shown;
    });

    quint16 port = 0;
    if (channel == "ctrl") {
        port = channel_port(2333, [&] {
            QMetaObject::invokeMethod(ctrl.get(), [&] { ctrl->udp_ctrl_send_slot("x", QHostAddress(actuator_ip)); });
        });
    } else if (channel == "log") {
        port = channel_port(6666, [&] {
            QMetaObject::invokeMethod(log.get(), [&] { log->udp_log_send_slot("x", QHostAddress(actuator_ip)); });
        });
    } else {
        // The fast channel polls while a page asks for measured values.
        entry->thread->control_data.run_chart_flag = true;
        port = channel_port(2335, [] {});
        entry->thread->control_data.run_chart_flag = false;
    }
    QVERIFY(port != 0);

    LatenessProbe probe;
    long long max_rss = rss_mib();
    serve_for(300, max_rss);

    // One window of a flood from `ip`: how late 90% of the GUI thread's
    // ticks came, and the worst.
    struct Window
    {
        double late = 0.0;
        double worst = 0.0;
        long long start_mib = 0;
        long long max_mib = 0;
        long long sent = 0;
        bool runaway = false;
    };
    auto const window = [&](QString const& ip, int ms) {
        Window w;
        w.start_mib = rss_mib();
        w.max_mib = w.start_mib;
        probe.reset();
        {
            Flooder source(ip, port, payload, w.start_mib, 1024);
            if (!source.bound)
                return w;
            serve_for(ms, w.max_mib, &source);
            w.sent = source.sent.load();
            w.runaway = source.runaway.load();
        }
        // A tick that has not come by the end counts as late as the wait for it.
        int const ticks = probe.ticks();
        (void)QTest::qWaitFor([&] { return probe.ticks() > ticks; }, 60000);
        w.late = probe.p90_ms();
        w.worst = probe.worst_ms();
        return w;
    };

    // Control: the same flood from an address nobody registered, then the
    // flood from the actuator's own address.
    Window const control = window(stranger_ip, 1500);
    Window const flood = window(actuator_ip, 3000);
    qInfo().nospace() << "control: +" << control.max_mib - control.start_mib << " MiB, GUI late " << control.late
                      << " ms (90%), " << control.worst << " ms (worst); flood: " << flood.sent << " datagrams, +"
                      << flood.max_mib - flood.start_mib << " MiB, GUI late " << flood.late << " ms (90%), "
                      << flood.worst << " ms (worst), " << shown << " announcements shown";

    QVERIFY2(control.sent > 0 && flood.sent > 0, "a flooder could not bind or send");
    QVERIFY2(!flood.runaway, "the flood grew the process by more than 1 GiB");
    QVERIFY2(flood.max_mib - flood.start_mib < 256 + allocator_holdback_mib,
             qPrintable(QStringLiteral("grew by %1 MiB").arg(flood.max_mib - flood.start_mib)));

    // A load that comes and goes meanwhile is not charged to the channel:
    // while the flood's lateness is not within the bound, more rounds of
    // control and flood follow, and the round with the least difference
    // counts. A channel that stalls the GUI thread does so in every round.
    double excess = flood.late - control.late;
    for (int round = 1; round < 4 && excess >= 50.0; ++round) {
        Window const c = window(stranger_ip, 1500);
        Window const f = window(actuator_ip, 3000);
        qInfo().nospace() << "round " << round + 1 << ": control GUI late " << c.late << " ms (90%), flood " << f.late
                          << " ms (90%)";
        QVERIFY2(!f.runaway, "the flood grew the process by more than 1 GiB");
        excess = std::min(excess, f.late - c.late);
    }
    QVERIFY2(excess < 50.0,
             qPrintable(QStringLiteral("90% of the GUI thread's ticks late by %1 ms more than in the control, "
                                       "in the best of the rounds")
                            .arg(excess)));

    registry.clear_dev_item();
    QVERIFY(stop_channel(*ctrl));
    QVERIFY(stop_channel(*log));
}

QTEST_MAIN(TestLinkFlood)
#include "tst_link_flood.moc"
