#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include "link/actuator_motion.h"
#include "protocol/actuator_protocol.h"

class ActuatorThread;

// One registry entry: what the actuator said about itself when it answered
// the discovery broadcast and its worker thread. The signals
// carry requests and received datagrams to that thread.
class DevItemManager : public QObject
{
    Q_OBJECT

public:
    DevItemManager(QHostAddress const& address, QString const& type, QString const& driver_version,
                   QString const& firmware_version, QString const& mac_address, int protocol_version);
    ~DevItemManager() override;

    QHostAddress address;
    QString ip_str;
    quint32 ipv4;
    QString type;
    QString driver_version;
    QString firmware_version;
    QString mac_address;
    int protocol_version;
    ActuatorThread* thread = nullptr;
    // Everything the joint is told to do goes out through here; it reaches
    // the actuator thread through this entry's tx signals.
    ActuatorMotion motion;

signals:
    void tx_signal(QString const& protocol_name);
    void tx_data_signal(QString const& protocol_name, ActuatorProtocol::ActuatorTxData const& data);
    void udp_comm_signal(QByteArray const& data);
    void udp_ctrl_signal(QByteArray const& data, qlonglong time);
    void udp_fast_signal(QByteArray const& data, qlonglong time);
    void udp_log_signal(QByteArray const& data, qlonglong time);
    void http_signal(QByteArray const& data, qlonglong time);
    // The joint was brought to rest a few seconds ago and has not reported
    // rest yet (ActuatorMotion); `ip_str` names it, `disabled` says it was
    // told to go limp (a Disable). GUI thread.
    void rest_unconfirmed_signal(QString const& ip_str, bool disabled);
    // An upgrade's request did not go: its Disable was not seen to land, or
    // the joint was told otherwise meanwhile. GUI thread.
    void upgrade_refused_signal(QString const& ip_str);
};
