#include "link/udp_ctrl.h"

#include "link/channel_socket.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"

#include <QDebug>
#include <QReadLocker>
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
    // The entry may have gone while the request waited in the queue (list
    // cleared): then there is nobody to send it to. Held until the
    // datagram is counted, so that the entry's thread stays.
    QReadLocker registry(&dev_list_manager.lock);
    DevItemManager* entry = dev_list_manager.get_dev_manager(ip);
    if (entry == nullptr)
        return;
    if (socket != nullptr) {
        quint16 const target_port = ActuatorGeneration::takes_register_port(entry->protocol_version) ? register_port
                                                                                                     : port;
        socket->writeDatagram(data, ip, target_port);
    }
    // Its actuator thread streams its next set-point only once the one
    // before has left (ActuatorThread::ctrl_handled).
    if (entry->thread != nullptr)
        entry->thread->note_ctrl_handled(clock.nsecsElapsed());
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
