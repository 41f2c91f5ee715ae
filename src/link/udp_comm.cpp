#include "link/udp_comm.h"

#include "link/channel_socket.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "common/json_reader.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTimer>
#include <QUdpSocket>

const QByteArray UdpCommThread::discovery_text = QByteArrayLiteral("Is any velmora smart server here?");

UdpCommThread::UdpCommThread(quint16 port, DevListManager& dev_list_manager, QElapsedTimer& clock,
                             QHostAddress const& broadcast_target)
    : QThread(nullptr)
    , port(port)
    , dev_list_manager(dev_list_manager)
    , clock(clock)
    , broadcast_target(broadcast_target)
{
    qDebug() << "UdpCommThread构造" << QThread::currentThreadId();
}

UdpCommThread::~UdpCommThread()
{
    qDebug() << "子线程退出";
    // Destroying a running QThread takes the process down; stop it first.
    if (isRunning()) {
        quit();
        wait();
    }
    // Normally gone already: run() releases them in this thread's own event
    // loop thread, where their notifiers and timers were registered.
    delete find_timer;
    delete broadcast_address;
    delete socket;
}

void UdpCommThread::run()
{
    delete socket;
    socket = bind_channel_socket("UdpComm");

    delete broadcast_address;
    broadcast_address = new QHostAddress(broadcast_target);
    delete find_timer;
    find_timer = new QTimer();
    find_timer->setInterval(400);
    // A coarse timer may fire 5% early on every tick; the search's rhythm is
    // part of what the actuators and the user see.
    find_timer->setTimerType(Qt::PreciseTimer);
    connect(find_timer, &QTimer::timeout, this, &UdpCommThread::find_tick);

    connect(socket, &QUdpSocket::readyRead, this, &UdpCommThread::receive);
    qDebug() << "udp comm线程ThreadID: " << QThread::currentThreadId();

    exec();

    qDebug() << "run end" << QThread::currentThreadId();
    // The socket's notifiers and the timer belong to this thread; release
    // them here rather than from the destroying thread.
    delete find_timer;
    find_timer = nullptr;
    delete broadcast_address;
    broadcast_address = nullptr;
    delete socket;
    socket = nullptr;
}

void UdpCommThread::dev_find()
{
    double const elapsed_ms = double(clock.nsecsElapsed() - last_find_time) / 1000000.0;
    if (elapsed_ms < 1300.0)
        return;
    if (find_timer == nullptr)
        return; // not running: nothing could send or end the search
    broadcast_count = 0;
    find_timer->start();
    last_find_time = clock.nsecsElapsed();
}

void UdpCommThread::find_tick()
{
    qDebug() << socket->state();
    if (broadcast_count < broadcast_times) {
        searching = true;
        socket->writeDatagram(discovery_text, *broadcast_address, port);
        ++broadcast_count;
    } else {
        find_timer->stop();
        searching = false;
        emit dev_find_ok_slot();
        ++broadcast_count;
    }
}

bool UdpCommThread::in_search_subnet(QHostAddress const& sender) const
{
    return in_broadcast_subnet(sender, broadcast_target);
}

bool UdpCommThread::in_broadcast_subnet(QHostAddress const& sender, QHostAddress const& broadcast)
{
    bool sender_v4 = false;
    bool broadcast_v4 = false;
    quint32 const from = sender.toIPv4Address(&sender_v4);
    quint32 const net = broadcast.toIPv4Address(&broadcast_v4);
    if (!sender_v4 || !broadcast_v4)
        return false;
    // The robot's subnet is the /24 of its broadcast: hosts .1 to .254.
    quint32 const host = from & 0xFFu;
    return (from & 0xFFFFFF00u) == (net & 0xFFFFFF00u) && host >= 1 && host <= 254;
}

void UdpCommThread::udp_comm_send_slot(QByteArray const& data, QHostAddress const& ip)
{
    if (socket == nullptr)
        return;
    socket->writeDatagram(data, ip, port);
}

void UdpCommThread::receive()
{
    while (socket->hasPendingDatagrams()) {
        QByteArray datagram;
        QHostAddress sender;
        if (!read_channel_datagram(*socket, "UdpComm", datagram, sender))
            continue;

        QJsonParseError error;
        const QJsonDocument doc = read_json_document(datagram, &error);
        if (error.error != QJsonParseError::NoError) {
            qDebug() << "UdpComm: not JSON from" << sender.toString() << error.errorString();
            continue;
        }
        const QJsonObject root = doc.object();
        if (root.value(QStringLiteral("reqTarget")).toString() == QLatin1String("/broadcast")) {
            if (!searching)
                qDebug() << "UdpComm: discovery reply outside a search from" << sender.toString();
            else if (!in_search_subnet(sender))
                qDebug() << "UdpComm: discovery reply from" << sender.toString() << "outside the subnet of"
                         << broadcast_target.toString() << ", not an actuator of this robot";
            else
                emit dev_list_manager.add_dev_item_signal(sender, root);
        }

        dev_list_manager.deliver_to_sender(sender,
                                           [&](DevItemManager* entry) { emit entry->udp_comm_signal(datagram); });
    }
}
