#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>

class DevListManager;
class QUdpSocket;

// The ctrl channel: JSON control requests to remote port 2333, register-IO
// packets of third-generation actuators to 2340. Replies are handed on
// untouched, stamped with the time they were seen.
class UdpCtrlThread : public QThread
{
    Q_OBJECT

public:
    UdpCtrlThread(quint16 port, DevListManager& dev_list_manager, QElapsedTimer& clock, quint16 register_port = 2340);
    ~UdpCtrlThread() override;

    quint16 port;
    QUdpSocket* socket = nullptr;
    DevListManager& dev_list_manager;
    QElapsedTimer& clock;
    // Where the register-IO packets of a third-generation actuator go.
    quint16 register_port;

public slots:
    void udp_ctrl_send_slot(QByteArray const& data, QHostAddress const& ip);

protected:
    void run() override;

private:
    void receive();
};
