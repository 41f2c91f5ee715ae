#pragma once

// What the tool put on the wire, and when: every UDP datagram that crosses
// loopback towards the addresses a test names, with the time the kernel
// took it in. The times do not depend on how the tool's threads or the
// test's own were scheduled, so the spacing of requests is read as a peer
// sees it. Needs CAP_NET_RAW (the tests run as root in a network namespace
// of their own, where loopback carries only the test's own traffic).

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class WireTap
{
public:
    struct datagram_t
    {
        qint64 ns = 0; // kernel time of arrival
        QHostAddress from;
        QHostAddress to;
        quint16 port = 0;
        QByteArray payload;
    };

    // Datagrams to first .. first + count - 1 are kept (all of loopback:
    // 127.0.0.0 and 1 << 24).
    WireTap(QHostAddress const& first, int count)
        : first(first.toIPv4Address())
        , count(quint32(count))
    {
    }

    ~WireTap() { stop(); }

    // False where no packet socket can be opened (no CAP_NET_RAW).
    bool start()
    {
        fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
        if (fd < 0)
            return false;
        sockaddr_ll where{};
        where.sll_family = AF_PACKET;
        where.sll_protocol = htons(ETH_P_IP);
        where.sll_ifindex = int(::if_nametoindex("lo"));
        int const on = 1;
        if (where.sll_ifindex == 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0
            || ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) {
            ::close(fd);
            fd = -1;
            return false;
        }
        // Loopback shows each datagram twice, going out and coming in: the
        // kernel keeps only the one coming in, where it can.
        (void)::setsockopt(fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &on, sizeof on);
        // Every datagram on loopback comes here, the fast channel's too: a
        // reader a busy machine holds back for a while must find them all
        // still waiting (as root the kernel's cap does not apply).
        int const room = 128 * 1024 * 1024;
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0)
            (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        reader = std::thread([this] { read_loop(); });
        return true;
    }

    void stop()
    {
        running = false;
        if (reader.joinable())
            reader.join();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    QList<datagram_t> taken() const
    {
        QMutexLocker locker(&lock);
        return seen;
    }

    // Those after the first `from`, copied: a reader that looks again and
    // again while the tap runs copies only what is new, and leaves the
    // tap's own list unshared (a shared one is copied whole at the next
    // datagram).
    QList<datagram_t> taken_from(int from) const
    {
        QMutexLocker locker(&lock);
        return seen.mid(from);
    }

    // Datagrams the kernel counted as not handed to the tap so far (its
    // queue full while a busy machine held the reader back). What the tap
    // has taken then misses at least that many: a loaded suite run once
    // missed four times the count.
    long long lost() const
    {
        tpacket_stats stats{};
        socklen_t length = sizeof stats;
        QMutexLocker locker(&lock);
        if (fd >= 0 && ::getsockopt(fd, SOL_PACKET, PACKET_STATISTICS, &stats, &length) == 0)
            lost_so_far += stats.tp_drops; // the kernel's count starts again at each read
        return lost_so_far;
    }

    void clear()
    {
        QMutexLocker locker(&lock);
        seen.clear();
    }

private:
    void read_loop()
    {
        char packet[65536];
        char control[256];
        while (running) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            sockaddr_ll from{};
            iovec io{packet, sizeof packet};
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            ssize_t const length = ::recvmsg(fd, &message, 0);
            // Loopback shows each datagram twice, going out and coming in.
            if (length < 28 || from.sll_pkttype == PACKET_OUTGOING)
                continue;
            auto const* bytes = reinterpret_cast<unsigned char const*>(packet);
            int const header = (bytes[0] & 0x0F) * 4;
            if ((bytes[0] >> 4) != 4 || bytes[9] != IPPROTO_UDP || length < header + 8)
                continue;
            quint32 from_address = 0;
            std::memcpy(&from_address, bytes + 12, 4);
            quint32 to = 0;
            std::memcpy(&to, bytes + 16, 4);
            to = ntohl(to);
            if (to < first || to - first >= count)
                continue;
            datagram_t d;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec t{};
                    std::memcpy(&t, CMSG_DATA(c), sizeof t);
                    d.ns = qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
                }
            }
            d.from = QHostAddress(ntohl(from_address));
            d.to = QHostAddress(to);
            d.port = quint16((bytes[header + 2] << 8) | bytes[header + 3]);
            d.payload = QByteArray(packet + header + 8, int(length) - header - 8);
            QMutexLocker locker(&lock);
            seen << d;
        }
    }

    quint32 const first;
    quint32 const count;
    int fd = -1;
    std::atomic<bool> running{true};
    std::thread reader;
    mutable QMutex lock;
    QList<datagram_t> seen;
    mutable long long lost_so_far = 0;
};
