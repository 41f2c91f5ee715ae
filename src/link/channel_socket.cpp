/*
 * Binds a channel's UDP socket and reads its datagrams one by one into a buffer the caller owns.
 */
#include "link/channel_socket.h"

#include <QDebug>
#include <QUdpSocket>

QUdpSocket* bind_channel_socket(char const* tag, std::function<bool()> const& give_up)
{
    for (;;) {
        auto* socket = new QUdpSocket();
        bool const bound = socket->bind(0);
        qDebug() << tag << socket->state();
        if (bound)
            return socket;
        // A failed bind starts over with a fresh socket; without `give_up` the loop ends only on
        // success.
        delete socket;
        if (give_up && give_up())
            return nullptr;
    }
}

bool read_channel_datagram(QUdpSocket& socket, char const* tag, QByteArray& datagram, QHostAddress& sender)
{
    // pendingDatagramSize() is -1 when nothing waits; the clamp keeps resize() from a negative
    // size.
    datagram.resize(int(qMax<qint64>(socket.pendingDatagramSize(), 0)));
    qint64 const got = socket.readDatagram(datagram.data(), datagram.size(), &sender);
    if (got < 0) {
        qDebug().noquote() << QString::fromLatin1(tag) + QStringLiteral(": cannot read a datagram:")
                           << socket.errorString();
        return false;
    }
    datagram.resize(int(got));
    return true;
}
