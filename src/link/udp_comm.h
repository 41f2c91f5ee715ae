#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>

class DevListManager;
class QTimer;
class QUdpSocket;

// The comm channel (remote port 2334). Besides carrying the actuator
// threads' comm requests it finds the actuators: a search broadcasts the
// discovery text three times and then announces its end.
class UdpCommThread : public QThread
{
    Q_OBJECT

public:
    // The text every actuator answers with its discovery reply.
    static const QByteArray discovery_text;

    // `broadcast_target` is where the discovery text goes; the product keeps
    // the actuators' subnet broadcast, tests point it at loopback.
    UdpCommThread(quint16 port, DevListManager& dev_list_manager, QElapsedTimer& clock,
                  QHostAddress const& broadcast_target = QHostAddress(QStringLiteral("192.168.137.255")));
    ~UdpCommThread() override;

    quint16 port;
    QUdpSocket* socket = nullptr;
    QHostAddress* broadcast_address = nullptr;
    QTimer* find_timer = nullptr;
    DevListManager& dev_list_manager;
    int broadcast_count = 0;
    int broadcast_times = 3;
    qint64 last_find_time = 0;
    QElapsedTimer& clock;
    // From a search's first broadcast to its end. Discovery replies count
    // only then: spoofed ones at any other time would grow the registry, and
    // the threads of the next search, without bound.
    bool searching = false;

    // True for the addresses an actuator of the robot can have: the 254
    // hosts of the /24 subnet of the broadcast address.
    static bool in_broadcast_subnet(QHostAddress const& sender, QHostAddress const& broadcast);

public slots:
    void dev_find();
    void udp_comm_send_slot(QByteArray const& data, QHostAddress const& ip);

signals:
    // Emitted once when a search ends (a signal, whatever the name says).
    void dev_find_ok_slot();

protected:
    void run() override;

private:
    void find_tick();
    void receive();
    bool in_search_subnet(QHostAddress const& sender) const;

    QHostAddress broadcast_target;
};
