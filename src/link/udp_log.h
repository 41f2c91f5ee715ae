#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>

class DevListManager;
class QUdpSocket;

// The log channel (remote port 6666): the actuators' log requests out,
// their log text back, stamped with the time it was seen.
class UdpLogThread : public QThread
{
    Q_OBJECT

public:
    UdpLogThread(quint16 port, DevListManager& dev_list_manager, QElapsedTimer& clock);
    ~UdpLogThread() override;

    quint16 port;
    QUdpSocket* socket = nullptr;
    DevListManager& dev_list_manager;
    QElapsedTimer& clock;

public slots:
    void udp_log_send_slot(QByteArray const& data, QHostAddress const& ip);

protected:
    void run() override;

private:
    void receive();
};
