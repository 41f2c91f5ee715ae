#include "link/udp_log.h"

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
    delete socket; // normally released by run() already
}

void UdpLogThread::run()
{
    qDebug() << "UdpLogThread::run()";
    for (;;) {
        delete socket;
        socket = new QUdpSocket();
        const bool bound = socket->bind(0);
        qDebug() << "UdpLog" << socket->state();
        if (bound)
            break;
    }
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
    if (socket == nullptr)
        return;
    socket->writeDatagram(data, ip, port);
}

void UdpLogThread::receive()
{
    while (socket->hasPendingDatagrams()) {
        const qlonglong time = clock.nsecsElapsed();
        QByteArray datagram(int(qMax<qint64>(socket->pendingDatagramSize(), 0)), '\0');
        QHostAddress sender;
        const qint64 got = socket->readDatagram(datagram.data(), datagram.size(), &sender);
        if (got < 0) {
            qDebug() << "UdpLog: cannot read a datagram:" << socket->errorString();
            continue;
        }
        datagram.resize(int(got));
        if (dev_list_manager.lock.tryLockForRead()) {
            if (DevItemManager* entry = dev_list_manager.get_dev_manager(sender))
                emit entry->udp_log_signal(datagram, time);
            dev_list_manager.lock.unlock();
        }
    }
}
