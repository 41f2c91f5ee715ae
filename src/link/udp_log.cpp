/*
 * Runs a UDP socket for the log traffic under a Qt event loop. run() binds the socket and connects
 * its readyRead to receive(), which stamps each datagram and emits it through the sender's
 * registry entry; udp_log_send_slot() writes requests out through the same socket.
 */
#include "link/udp_log.h"

#include "link/channel_socket.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"

#include <QDebug>
#include <QUdpSocket>

UdpLogThread::UdpLogThread(quint16 port, DevListManager& dev_list_manager, QElapsedTimer& clock)
    : QThread(nullptr)
    , port(port)
    , dev_list_manager(dev_list_manager)
    , clock(clock)
{
}

UdpLogThread::~UdpLogThread()
{
    // Destroying a running QThread takes the process down; stop it first.
    if (isRunning()) {
        // Ends exec() in run(); wait() then lasts until run() has deleted and nulled the socket.
        quit();
        wait();
    }
    delete socket; // normally released by run() already
}

void UdpLogThread::run()
{
    qDebug() << "UdpLogThread::run()";
    delete socket;
    socket = bind_channel_socket("UdpLog");
    connect(socket, &QUdpSocket::readyRead, this, &UdpLogThread::receive);
    qDebug() << "udp log线程ThreadID: " << QThread::currentThreadId();

    exec();

    qDebug() << "run end" << QThread::currentThreadId();
    // The socket's notifiers belong to this thread; release them here.
    delete socket;
    socket = nullptr;
}

void UdpLogThread::udp_log_send_slot(QByteArray const& data, QHostAddress const& ip)
{
    // Before run() binds the socket and after it releases it, requests are dropped, not queued.
    if (socket == nullptr)
        return;
    socket->writeDatagram(data, ip, port);
}

void UdpLogThread::receive()
{
    // One readyRead can stand for several datagrams, so drain them all.
    while (socket->hasPendingDatagrams()) {
        // Taken before the read, so the stamp excludes reading and routing time.
        const qlonglong time = clock.nsecsElapsed();
        QByteArray datagram;
        QHostAddress sender;
        if (!read_channel_datagram(*socket, "UdpLog", datagram, sender))
            continue;
        dev_list_manager.deliver_to_sender(sender,
                                           [&](DevItemManager* entry) { emit entry->udp_log_signal(datagram, time); });
    }
}
