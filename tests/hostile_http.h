// A loopback HTTP peer that answers whatever bytes its test scripts, framing
// and timing included: a body cut short, a chunked body without its last
// chunk, an encoding nobody asked for, one byte at a time. cpp-httplib's
// server frames every answer correctly, so these answers are written by
// hand on a plain socket.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

class HostileHttp
{
public:
    // One accepted connection, as its script sees it.
    class Peer
    {
    public:
        // The request head as it arrived ("GET /x HTTP/1.1\r\n...").
        QByteArray request;

        // False once the client hung up or the server stops.
        bool send(QByteArray const& bytes)
        {
            std::size_t done = 0;
            while (done < std::size_t(bytes.size())) {
                if (owner.stopping)
                    return false;
                ssize_t const n = ::send(fd, bytes.constData() + done, std::size_t(bytes.size()) - done, MSG_NOSIGNAL);
                if (n <= 0) {
                    gone = true;
                    return false;
                }
                done += std::size_t(n);
                owner.sent += n;
            }
            return true;
        }

        // Waits, or returns false early when the server stops or the client
        // hung up.
        bool pause(int ms)
        {
            auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (!owner.stopping) {
                auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      end - std::chrono::steady_clock::now())
                                      .count();
                if (left <= 0)
                    return true;
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, int(std::min<long long>(left, 50))) > 0) {
                    char c;
                    if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
                        gone = true; // the client closed
                        return false;
                    }
                }
            }
            return false;
        }

        // One byte every `interval_ms`, until the bytes are out or the client
        // hangs up.
        bool trickle(QByteArray const& bytes, int interval_ms)
        {
            for (char const c : bytes) {
                if (!send(QByteArray(1, c)) || !pause(interval_ms))
                    return false;
            }
            return true;
        }

    private:
        friend class HostileHttp;
        Peer(HostileHttp& owner, int fd)
            : owner(owner)
            , fd(fd)
        {
        }
        HostileHttp& owner;
        int fd;
        bool gone = false;
    };

    using Script = std::function<void(Peer&)>;

    HostileHttp(QHostAddress const& host, Script script)
        : host(host)
        , script(std::move(script))
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(host.toIPv4Address());
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(listener, 16) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        acceptor = std::thread([this] { accept_loop(); });
    }

    ~HostileHttp()
    {
        stopping = true;
        if (acceptor.joinable())
            acceptor.join();
        for (std::thread& connection : connections)
            connection.join();
        if (listener >= 0)
            ::close(listener);
    }

    HostileHttp(HostileHttp const&) = delete;
    HostileHttp& operator=(HostileHttp const&) = delete;

    QString url(QString const& path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host.toString()).arg(port).arg(path);
    }

    // Connections whose script ran to its end or was cut off.
    int finished_count() const { return finished.load(); }
    // Connections the client closed while the script still had bytes to send.
    int hung_up_count() const { return hung_up.load(); }
    int accepted_count() const { return accepted.load(); }
    qint64 bytes_sent() const { return sent.load(); }

    QHostAddress const host;
    int port = 0;

private:
    void accept_loop()
    {
        while (!stopping) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int const fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++accepted;
            std::lock_guard<std::mutex> lock(mutex);
            connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd)
    {
        Peer peer(*this, fd);
        // The head, then whatever body the request announced (an image
        // write's 4096 bytes): a client still writing would not read.
        QByteArray in;
        qint64 wanted = -1;
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stopping && std::chrono::steady_clock::now() < give_up) {
            int const head_end = in.indexOf("\r\n\r\n");
            if (head_end >= 0 && wanted < 0) {
                peer.request = in.left(head_end + 4);
                wanted = head_end + 4;
                for (QByteArray const& line : peer.request.split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        wanted += line.mid(15).trimmed().toLongLong();
                }
            }
            if (wanted >= 0 && in.size() >= wanted)
                break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buffer[4096];
            ssize_t const n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            in.append(buffer, int(n));
        }
        if (wanted >= 0)
            script(peer);
        if (peer.gone && !stopping)
            ++hung_up;
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        ++finished;
    }

    Script script;
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    std::atomic<int> finished{0};
    std::atomic<int> hung_up{0};
    std::atomic<qint64> sent{0};
    std::thread acceptor;
    std::mutex mutex;
    std::list<std::thread> connections;
};

// A loopback HTTP client that sends whatever its script writes to a server,
// from a given address, on its own thread: a head that never ends, one byte
// every few seconds. It notes whether the server ended the connection and
// whether any byte came back.
class HostileClient
{
public:
    // Writes through `send` until it returns false (the server hung up or
    // the client stops).
    using Script = std::function<void(std::function<bool(QByteArray const&, int pause_ms)> const& send)>;

    HostileClient(QHostAddress const& from, QHostAddress const& to, int port, Script script)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(from.toIPv4Address());
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_addr.s_addr = htonl(to.toIPv4Address());
        remote.sin_port = htons(quint16(port));
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0
            || ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0)
            return;
        connected = true;
        worker = std::thread([this, script = std::move(script)] {
            script([this](QByteArray const& bytes, int pause_ms) { return send(bytes, pause_ms); });
            done = true;
        });
    }

    ~HostileClient()
    {
        stopping = true;
        if (worker.joinable())
            worker.join();
        if (fd >= 0)
            ::close(fd);
    }

    HostileClient(HostileClient const&) = delete;
    HostileClient& operator=(HostileClient const&) = delete;

    bool connected = false;
    std::atomic<bool> done{false};
    std::atomic<bool> cut{false};      // the server closed or reset the connection
    std::atomic<bool> answered{false}; // a byte came back
    std::atomic<qint64> sent{0};

private:
    bool send(QByteArray const& bytes, int pause_ms)
    {
        if (stopping || cut)
            return false;
        std::size_t done_bytes = 0;
        while (done_bytes < std::size_t(bytes.size())) {
            pollfd p{fd, POLLOUT | POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                if (stopping)
                    return false;
                continue;
            }
            if (!watch_input())
                return false;
            if ((p.revents & POLLOUT) == 0)
                continue;
            ssize_t const n = ::send(fd, bytes.constData() + done_bytes, std::size_t(bytes.size()) - done_bytes,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0) {
                cut = true;
                return false;
            }
            done_bytes += std::size_t(n);
            sent += n;
        }
        // The pause, watching for the server's end meanwhile.
        auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pause_ms);
        while (std::chrono::steady_clock::now() < end) {
            if (stopping)
                return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && !watch_input())
                return false;
        }
        return true;
    }

    // False once the server ended the connection.
    bool watch_input()
    {
        char buffer[512];
        ssize_t const n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n > 0) {
            answered = true;
            return true;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            cut = true;
            return false;
        }
        return true;
    }

    int fd = -1;
    std::atomic<bool> stopping{false};
    std::thread worker;
};
