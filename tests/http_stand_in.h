// One HTTP stand-in for every test that needs a peer speaking HTTP: a fake
// actuator, the cloud file server, the OTA configuration server.
#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <mutex>
#include <thread>

// A cpp-httplib server on a loopback address and a port the system chose,
// served from a thread of its own. Routes go on `server`; a stand-in made
// with `listen_now` false takes its routes first and then listen(), so no
// request meets a half-built route table.
class HttpStandIn
{
public:
    explicit HttpStandIn(QHostAddress const& host = QHostAddress(QHostAddress::LocalHost), bool listen_now = true)
        : host(host)
    {
        // Every request is noted on arrival, before its handler may hold it.
        server.set_pre_routing_handler([this](httplib::Request const& request, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex);
            log << QString::fromStdString(request.path);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port = server.bind_to_any_port(host.toString().toStdString());
        if (listen_now)
            listen();
    }

    ~HttpStandIn() { stop(); }

    HttpStandIn(HttpStandIn const&) = delete;
    HttpStandIn& operator=(HttpStandIn const&) = delete;

    // Starts serving; returns once the loop runs (stop() reaches only a
    // server whose loop has started).
    bool listen()
    {
        if (port <= 0 || thread.joinable())
            return port > 0;
        thread = std::thread([this] {
            server.listen_after_bind();
            loop_ended = true;
        });
        while (!server.is_running() && !loop_ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !loop_ended;
    }

    // Releases every held answer, then ends the loop. A subclass whose
    // handlers use its own members calls this in its destructor.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        server.stop();
        if (thread.joinable())
            thread.join();
    }

    QString address() const { return QStringLiteral("http://%1:%2").arg(host.toString()).arg(port); }

    // Called from a handler: keeps its answer back until release() or
    // stop(), at most 30 s. True when released, false when stopping.
    bool hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(30), [this] { return stopping || released; });
        return !stopping;
    }

    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        wake.notify_all();
    }

    bool is_stopping() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }

    // The paths asked for so far, in the order they arrived.
    QStringList requests() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }

    QHostAddress const host;
    httplib::Server server;
    int port = 0;

private:
    std::thread thread;
    std::atomic<bool> loop_ended{false};
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool released = false;
    QStringList log;
};

// Paces an endless answer to what a gigabit link carries. A peer in this
// process hands bytes over faster than Qt's HTTP thread takes them in, and
// that thread then turns no event loop until the peer stops: a read limit
// the tool says a moment after its request (a moment a busy machine may
// stretch) would reach it only at the end. No network brings bytes that
// fast; a test that wants the tool held up while the peer sends holds it.
class GigabitPace
{
public:
    // Waits until the bytes this answer sent so far are due, then counts
    // `bytes` more.
    void before_sending(std::size_t bytes)
    {
        auto const now = std::chrono::steady_clock::now();
        if (sent == 0)
            began = now;
        std::this_thread::sleep_until(began + std::chrono::microseconds(sent / bytes_per_us));
        sent += static_cast<long long>(bytes);
    }

private:
    static constexpr long long bytes_per_us = 125;
    std::chrono::steady_clock::time_point began;
    long long sent = 0;
};
