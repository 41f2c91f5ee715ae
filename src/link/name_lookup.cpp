#include "link/name_lookup.h"

#include <QDebug>
#include <QMetaObject>

#include <memory>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace {

// The receiver as the look-up's thread sees it: gone once it is destroyed.
struct receiver_t
{
    std::mutex lock;
    QObject* context = nullptr;
};

QList<QHostAddress> all_addresses(QString const& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || found == nullptr)
        return {};
    // As the resolver orders them (its preferences and the system's
    // address selection): a name with a dead address, or reachable over
    // IPv6 only, is reached at the next one, as Qt's connect does.
    QList<QHostAddress> addresses;
    for (addrinfo const* entry = found; entry != nullptr; entry = entry->ai_next) {
        QHostAddress const address(entry->ai_addr);
        if (!address.isNull() && !addresses.contains(address))
            addresses << address;
    }
    ::freeaddrinfo(found);
    return addresses;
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
    auto receiver = std::make_shared<receiver_t>();
    receiver->context = context;
    QObject::connect(
        context, &QObject::destroyed, context,
        [receiver] {
            std::lock_guard<std::mutex> locker(receiver->lock);
            receiver->context = nullptr;
        },
        Qt::DirectConnection);
    std::thread([host, receiver, done = std::move(done)] {
        QList<QHostAddress> const addresses = all_addresses(host);
        std::lock_guard<std::mutex> locker(receiver->lock);
        if (receiver->context == nullptr)
            return;
        QMetaObject::invokeMethod(
            receiver->context, [done, addresses] { done(addresses); }, Qt::QueuedConnection);
    }).detach();
}

QUrl url_at_address(QUrl const& url, QHostAddress const& address)
{
    QUrl moved = url;
    moved.setHost(address.toString());
    return moved;
}
