#include "link/name_lookup.h"

#include <QDebug>
#include <QMetaObject>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace {

// One look-up as its thread sees it. The thread touches this record alone,
// and it holds only standard types, so a thread left behind as the program
// ends runs no Qt code once its receiver is gone: what is to be done with
// the answer, and the watch on the receiver, are released in the
// receiver's thread.
struct lookup_t
{
    std::mutex lock;
    std::string host;           // as the resolver takes it (ASCII)
    QObject* context = nullptr; // under lock; null once the receiver is gone
    std::function<void(QList<QHostAddress> const&)> done;
    QMetaObject::Connection* watch = nullptr;
    std::vector<sockaddr_storage> found; // in the resolver's order
};

// Every address of the host, as the resolver orders them (its preferences
// and the system's address selection): a name with a dead address, or
// reachable over IPv6 only, is reached at the next one, as Qt's connect
// does.
std::vector<sockaddr_storage> all_addresses(std::string const& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<sockaddr_storage> addresses;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return addresses;
    for (addrinfo const* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        sockaddr_storage address{};
        std::memcpy(&address, entry->ai_addr, entry->ai_addrlen);
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

// In the receiver's thread, under the record's lock: the watch goes.
void drop_watch(lookup_t& lookup)
{
    if (lookup.watch != nullptr) {
        QObject::disconnect(*lookup.watch);
        delete lookup.watch;
        lookup.watch = nullptr;
    }
}

} // namespace

void look_up_host(QString const& host, QObject* context, std::function<void(QList<QHostAddress> const&)> done)
{
    QHostAddress literal;
    if (literal.setAddress(host)) {
        QMetaObject::invokeMethod(
            context, [done, literal] { done({literal}); }, Qt::QueuedConnection);
        return;
    }
    auto lookup = std::make_shared<lookup_t>();
    lookup->host = QUrl::toAce(host).toStdString();
    lookup->context = context;
    lookup->done = std::move(done);
    lookup->watch = new QMetaObject::Connection;
    *lookup->watch = QObject::connect(
        context, &QObject::destroyed, context,
        [lookup] {
            std::lock_guard<std::mutex> locker(lookup->lock);
            lookup->context = nullptr;
            lookup->done = nullptr;
            delete lookup->watch;
            lookup->watch = nullptr;
        },
        Qt::DirectConnection);
    std::thread([lookup] {
        std::vector<sockaddr_storage> found = all_addresses(lookup->host);
        std::lock_guard<std::mutex> locker(lookup->lock);
        if (lookup->context == nullptr)
            return;
        lookup->found = std::move(found);
        QMetaObject::invokeMethod(
            lookup->context,
            [lookup] {
                std::function<void(QList<QHostAddress> const&)> done;
                QList<QHostAddress> addresses;
                {
                    std::lock_guard<std::mutex> locker(lookup->lock);
                    drop_watch(*lookup);
                    done = std::move(lookup->done);
                    lookup->done = nullptr;
                    for (sockaddr_storage const& entry : lookup->found) {
                        QHostAddress const address(reinterpret_cast<sockaddr const*>(&entry));
                        if (!address.isNull() && !addresses.contains(address))
                            addresses << address;
                    }
                }
                if (done)
                    done(addresses);
            },
            Qt::QueuedConnection);
    }).detach();
}

QUrl url_at_address(QUrl const& url, QHostAddress const& address)
{
    QUrl moved = url;
    moved.setHost(address.toString());
    return moved;
}
