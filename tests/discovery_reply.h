#pragma once

// An actuator's answer to the discovery broadcast, as a peer on loopback
// sends it. Tests differ only in the fields they look at.

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

inline QJsonObject discovery_fields(QString const& mac, QString const& driver_version, int protocol_version = 2,
                                    QString const& type = QStringLiteral("Actuator"))
{
    QJsonObject root;
    root.insert(QStringLiteral("reqTarget"), QStringLiteral("/broadcast"));
    root.insert(QStringLiteral("mac_address"), mac);
    root.insert(QStringLiteral("firmware_version"), QStringLiteral("0.3.0.6"));
    root.insert(QStringLiteral("driver_version"), driver_version);
    root.insert(QStringLiteral("type"), type);
    root.insert(QStringLiteral("protocol_version"), protocol_version);
    return root;
}

inline QByteArray discovery_datagram(QString const& mac, QString const& driver_version, int protocol_version = 2)
{
    return QJsonDocument(discovery_fields(mac, driver_version, protocol_version)).toJson();
}
