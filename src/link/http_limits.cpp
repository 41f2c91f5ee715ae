#include "link/http_limits.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <thread>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#define poll WSAPoll
using poll_count_t = ULONG;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using poll_count_t = nfds_t;
#endif

namespace {

using clock_type = std::chrono::steady_clock;

int ms_until(clock_type::time_point when)
{
    // Rounded up: no wait ends while its time is not quite out.
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(when - clock_type::now()).count();
    return int(std::max<long long>(0, left));
}

void shut(socket_t sock)
{
#ifdef Q_OS_WIN
    ::shutdown(sock, SD_BOTH);
#else
    ::shutdown(sock, SHUT_RDWR);
#endif
}

void close_connection(socket_t sock)
{
    shut(sock);
#ifdef Q_OS_WIN
    ::closesocket(sock);
#else
    ::close(sock);
#endif
}

bool peer_of(socket_t sock, std::string& ip, int& port, quint32& ipv4)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.ss_family != AF_INET)
        return false;
    auto const* v4 = reinterpret_cast<sockaddr_in const*>(&address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
    ip = text;
    port = ntohs(v4->sin_port);
    ipv4 = ntohl(v4->sin_addr.s_addr);
    return true;
}

// One connection as the library's framing reads and writes it, plain or
// through TLS, held to its limits: the head's bytes pass through the guard,
// and no wait outlasts the silence rule, the head's time or the deadline.
class LimitedConnection : public httplib::Stream
{
public:
    LimitedConnection(socket_t sock, SSL* ssl, HeadGuard& guard)
        : sock(sock)
        , ssl(ssl)
        , guard(guard)
    {
    }

    bool is_readable() const override { return buffered < filled || pending() || wait(POLLIN); }
    bool is_writable() const override { return wait(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (!guard.within_time())
            return -1;
        if (!guard.head_done()) {
            // The library reads the head a byte at a time: from a buffer.
            if (buffered == filled) {
                ssize_t const n = receive(buffer, sizeof(buffer));
                if (n <= 0)
                    return n;
                buffered = 0;
                filled = std::size_t(n);
            }
            std::size_t const n = std::min(size, filled - buffered);
            std::memcpy(ptr, buffer + buffered, n);
            buffered += n;
            return guard.take(ptr, n) ? ssize_t(n) : -1;
        }
        if (buffered < filled) {
            std::size_t const n = std::min(size, filled - buffered);
            std::memcpy(ptr, buffer + buffered, n);
            buffered += n;
            return ssize_t(n);
        }
        return receive(ptr, size);
    }

    ssize_t write(char const* ptr, size_t size) override
    {
        if (!wait(POLLOUT))
            return -1;
        if (ssl != nullptr)
            return SSL_write(ssl, ptr, int(std::min<size_t>(size, INT_MAX)));
#ifdef Q_OS_WIN
        return ::send(sock, ptr, int(size), 0);
#else
        return ::send(sock, ptr, size, MSG_NOSIGNAL);
#endif
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        quint32 ipv4 = 0;
        if (!peer_of(sock, ip, port, ipv4)) {
            ip.clear();
            port = 0;
        }
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip.clear();
        port = 0;
    }
    socket_t socket() const override
    {
        return sock;
    }

private:
    bool pending() const
    {
        return ssl != nullptr && SSL_pending(ssl) > 0;
    }

    // Waits for the socket for no longer than the silence rule nor past the
    // head's time or the deadline; false when neither brought it.
    bool wait(short events) const
    {
        clock_type::time_point const until = guard.head_done() ? guard.deadline
                                                               : std::min(guard.head_deadline, guard.deadline);
        int const ms = std::min(guard.limits.silence_ms, ms_until(until));
        pollfd p{};
        p.fd = sock;
        p.events = events;
        if (ms > 0 && ::poll(&p, poll_count_t(1), ms) > 0)
            return true;
        // Out of time or silent: which one, the guard notes.
        guard.within_time();
        return false;
    }

    ssize_t receive(char* ptr, size_t size)
    {
        if (ssl == nullptr) {
            if (!wait(POLLIN))
                return -1;
            return ::recv(sock, ptr, int(size), 0);
        }
        // TLS: a record read in part may already hold what is asked for.
        for (;;) {
            if (!pending() && !wait(POLLIN))
                return -1;
            int const n = SSL_read(ssl, ptr, int(std::min<size_t>(size, INT_MAX)));
            if (n > 0)
                return n;
            int const error = SSL_get_error(ssl, n);
            if (error == SSL_ERROR_ZERO_RETURN)
                return 0;
            if (error != SSL_ERROR_WANT_READ || !guard.within_time())
                return -1;
        }
    }

    socket_t const sock;
    SSL* const ssl;
    HeadGuard& guard;
    char buffer[4096];
    std::size_t buffered = 0;
    std::size_t filled = 0;
};

thread_local socket_t serving_socket = INVALID_SOCKET;

// A client whose connections are read by a limited stream. The library's
// own stream for a connection is private to it; this one stands in its place.
template <class Client>
class LimitedClient : public Client
{
public:
    LimitedClient(std::string const& host, int port, ConnectionLimits const& limits, std::unique_ptr<HeadGuard>& guard)
        : Client(host, port)
        , limits(limits)
        , guard(guard)
    {
    }

private:
    bool process_socket(httplib::ClientImpl::Socket const& socket,
                        std::function<bool(httplib::Stream&)> callback) override
    {
        guard = std::make_unique<HeadGuard>(limits);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        SSL* const ssl = socket.ssl;
#else
        SSL* const ssl = nullptr;
#endif
        LimitedConnection connection(socket.sock, ssl, *guard);
        return callback(connection);
    }

    ConnectionLimits const limits;
    std::unique_ptr<HeadGuard>& guard;
};

} // namespace

// --- The head ---

HeadGuard::HeadGuard(ConnectionLimits const& limits)
    : limits(limits)
    , head_deadline(clock_type::now() + std::chrono::milliseconds(limits.head_ms))
    , deadline(clock_type::now() + std::chrono::milliseconds(limits.deadline_ms))
{
}

bool HeadGuard::take(char const* data, std::size_t length)
{
    static char const blank_line[] = "\r\n\r\n";
    for (std::size_t i = 0; i < length && !done; ++i) {
        ++seen;
        if (data[i] == blank_line[line_end])
            ++line_end;
        else
            line_end = data[i] == '\r' ? 1 : 0;
        if (line_end == 4)
            done = true;
        else if (seen >= limits.head_limit)
            over_size = true;
    }
    return !over_size && within_time();
}

bool HeadGuard::within_time()
{
    auto const now = clock_type::now();
    if ((!done && now >= head_deadline) || now >= deadline)
        late = true;
    return !late && !over_size;
}

QString HeadGuard::fault() const
{
    if (over_size)
        return QStringLiteral("head over %1 bytes").arg(limits.head_limit);
    if (late && !done)
        return QStringLiteral("no whole head within %1 ms").arg(std::min(limits.head_ms, limits.deadline_ms));
    if (late)
        return QStringLiteral("not done within %1 ms").arg(limits.deadline_ms);
    return QString();
}

// --- The firmware server ---

FirmwareServer::FirmwareServer(Gate gate, int silence_ms, int connection_deadline_ms)
    : gate(std::move(gate))
{
    limits.head_limit = max_request_head;
    limits.head_ms = silence_ms;
    limits.silence_ms = silence_ms;
    limits.deadline_ms = connection_deadline_ms;
    // A fetch is a GET: a request that brings a body is not one.
    set_payload_max_length(0);
}

bool FirmwareServer::process_and_close_socket(socket_t sock)
{
    std::string ip;
    int port = 0;
    quint32 ipv4 = 0;
    if (!peer_of(sock, ip, port, ipv4) || !gate(ipv4)) {
        // Nobody the server serves: no answer, not even a refusal.
        close_connection(sock);
        return false;
    }
    {
        std::lock_guard<std::mutex> locker(lock);
        if (cutting) {
            close_connection(sock);
            return false;
        }
        live.emplace(sock, false);
    }
    serving_socket = sock;
    HeadGuard guard(limits);
    LimitedConnection connection(sock, nullptr, guard);
    bool closed = false;
    bool const served = process_request(connection, true, closed, nullptr);
    if (!guard.fault().isEmpty())
        qDebug() << "firmware server:" << ip.c_str() << guard.fault();
    serving_socket = INVALID_SOCKET;
    {
        // Closed under the lock, so that a cut never shuts a number the
        // system has given to another socket meanwhile.
        std::lock_guard<std::mutex> locker(lock);
        live.erase(sock);
        close_connection(sock);
    }
    return served;
}

void FirmwareServer::cut_connections()
{
    std::lock_guard<std::mutex> locker(lock);
    cutting = true;
    for (auto& connection : live) {
        // The caller's own answer is out already; its worker closes it.
        if (connection.first == serving_socket || connection.second)
            continue;
        connection.second = true;
        shut(connection.first);
    }
}

// --- The firmware download ---

std::unique_ptr<httplib::ClientImpl> make_limited_client(bool secure, std::string const& host, int port,
                                                         ConnectionLimits const& limits,
                                                         std::unique_ptr<HeadGuard>& guard)
{
    if (secure)
        return std::make_unique<LimitedClient<httplib::SSLClient>>(host, port, limits, guard);
    return std::make_unique<LimitedClient<httplib::ClientImpl>>(host, port, limits, guard);
}
