// Peers that send more than the tool can take, and what a test measures
// while they do: a sender of one datagram over and over from an address of
// its own, the channel port it aims at, the process's resident size and the
// GUI thread's lateness.
#pragma once

#include "lateness_probe.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline long long rss_mib()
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
quint16 channel_port(QString const& actuator_ip, quint16 peer_port, Send send)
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
inline long long serve_for(int ms, long long& max_rss, Flooder const* flooder = nullptr)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && (flooder == nullptr || !flooder->runaway.load())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        max_rss = std::max(max_rss, rss_mib());
    }
    return t.elapsed();
}

// One window of a flood of `payload` from `ip` to loopback:`port`, served
// for `ms` while `probe` watches the GUI thread: how late 90% of its ticks
// came and the worst, the resident size at the start and its largest, and
// what was sent.
struct FloodWindow
{
    double late = 0.0;
    double worst = 0.0;
    long long start_mib = 0;
    long long max_mib = 0;
    long long sent = 0;
    bool runaway = false;
};

inline FloodWindow flood_window(LatenessProbe& probe, QString const& ip, quint16 port, QByteArray const& payload,
                                int ms)
{
    FloodWindow w;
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
}
