#include "link/udp_ctrl.h"

#include "link/channel_socket.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"

#include <QDebug>
#include <QUdpSocket>

UdpCtrlThread::UdpCtrlThread(quint16 port, DevListManager& dev_list_manager, QElapsedTimer& clock,
                             quint16 register_port)
    : QThread(nullptr)
    , port(port)
    , dev_list_manager(dev_list_manager)
    , clock(clock)
    , register_port(register_port)
{
}

UdpCtrlThread::~UdpCtrlThread()
{
    // Destroying a running QThread takes the process down; stop it first.
    if (isRunning()) {
        quit();
        wait();
    }
    delete socket; // normally released by run() already
}

void UdpCtrlThread::run()
{
    qDebug() << "UdpCtrlThread::run()";
    delete socket;
    socket = bind_channel_socket("UdpCtrl");
    connect(socket, &QUdpSocket::readyRead, this, &UdpCtrlThread::receive);
    qDebug() << "udp ctrl线程ThreadID: " << QThread::currentThreadId();

    exec();

    qDebug() << "run end" << QThread::currentThreadId();
    // The socket's notifiers belong to this thread; release them here.
    delete socket;
    socket = nullptr;
}

void UdpCtrlThread::udp_ctrl_send_slot(QByteArray const& data, QHostAddress const& ip)
{
    if (socket == nullptr)
        return;
    quint16 target_port = port;
    {
        // The entry may have gone while the request waited in the queue
        // (list cleared): then there is nobody to send it to.
        dev_list_manager.lock.lockForRead();
        DevItemManager* entry = dev_list_manager.get_dev_manager(ip);
        bool const known = entry != nullptr;
        if (known && ActuatorGeneration::takes_register_port(entry->protocol_version))
            target_port = register_port;
        dev_list_manager.lock.unlock();
        if (!known)
            return;
    }
    socket->writeDatagram(data, ip, target_port);
}

void UdpCtrlThread::receive()
{
    while (socket->hasPendingDatagrams()) {
        const qlonglong time = clock.nsecsElapsed();
        QByteArray datagram;
        QHostAddress sender;
        if (!read_channel_datagram(*socket, "UdpCtrl", datagram, sender))
            continue;
        dev_list_manager.deliver_to_sender(sender,
                                           [&](DevItemManager* entry) { emit entry->udp_ctrl_signal(datagram, time); });
    }
}
