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

QHostAddress first_address(QString const& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || found == nullptr)
        return QHostAddress();
    QHostAddress chosen;
    for (addrinfo const* entry = found; entry != nullptr; entry = entry->ai_next) {
        QHostAddress const address(entry->ai_addr);
        // IPv4 first, as the actuators' and most file servers' networks are.
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            chosen = address;
            break;
        }
        if (chosen.isNull())
            chosen = address;
    }
    ::freeaddrinfo(found);
    return chosen;
}

} // namespace

void look_up_host(QString const& host, QObject* context, std::function<void(QHostAddress const&)> done)
{
    QHostAddress literal;
    if (literal.setAddress(host)) {
        QMetaObject::invokeMethod(
            context, [done, literal] { done(literal); }, Qt::QueuedConnection);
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
        QHostAddress const address = first_address(host);
        std::lock_guard<std::mutex> locker(receiver->lock);
        if (receiver->context == nullptr)
            return;
        QMetaObject::invokeMethod(
            receiver->context, [done, address] { done(address); }, Qt::QueuedConnection);
    }).detach();
}

QUrl url_at_address(QUrl const& url, QHostAddress const& address)
{
    QUrl moved = url;
    moved.setHost(address.toString());
    return moved;
}
