#pragma once

#include <QString>
#include <QtGlobal>

#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// What one HTTP connection may cost, whichever end this program is: a
// head (request or answer: its first line and header lines, up to the blank
// line) of at most `head_limit` bytes, in by `head_ms`; no wait longer than
// `silence_ms`; and the whole connection over by `deadline_ms`. cpp-httplib
// reads a head of any size for as long as it keeps coming, so these
// connections are read and written by a stream of ours, the library's
// framing above it.
struct ConnectionLimits
{
    std::size_t head_limit = 0;
    int head_ms = 0;
    int silence_ms = 0;
    int deadline_ms = 0;
};

// The head as it passes: where it ends, and whether it broke a limit.
class HeadGuard
{
public:
    explicit HeadGuard(ConnectionLimits const& limits);

    // False once the head is over its limit or its time.
    bool take(char const* data, std::size_t length);
    bool within_time();
    bool head_done() const { return done; }
    bool over_limit() const { return over_size; }
    bool over_time() const { return late; }
    QString fault() const; // "" while it let everything pass

    ConnectionLimits const limits;
    std::chrono::steady_clock::time_point const head_deadline;
    std::chrono::steady_clock::time_point const deadline;

private:
    std::size_t seen = 0;
    int line_end = 0; // how much of "\r\n\r\n" the last bytes matched
    bool done = false;
    bool over_size = false;
    bool late = false;
};

// The firmware server: cpp-httplib's accept loop, workers and request
// handling, each connection within its limits. A connection from an address
// the gate does not let in is closed at once, unanswered; a request carries
// no body. `cut_connections` ends every connection but the calling worker's,
// so a stop does not wait for any client.
class FirmwareServer : public httplib::Server
{
public:
    // An actuator's "GET /ota.bin" head is a few hundred bytes.
    static constexpr std::size_t max_request_head = 16 * 1024;

    using Gate = std::function<bool(quint32 peer_ipv4)>;
    FirmwareServer(Gate gate, int silence_ms, int connection_deadline_ms);

    void cut_connections();

private:
    bool process_and_close_socket(socket_t sock) override;

    Gate const gate;
    ConnectionLimits limits;
    std::mutex lock;
    std::map<socket_t, bool> live; // the value: cut already
    bool cutting = false;
};

// A cpp-httplib client (plain or TLS) for the firmware download whose
// answer is read within `limits`; `guard` is made when the answer begins
// and tells afterwards whether a limit ended it.
std::unique_ptr<httplib::ClientImpl> make_limited_client(bool secure, std::string const& host, int port,
                                                         ConnectionLimits const& limits,
                                                         std::unique_ptr<HeadGuard>& guard);
