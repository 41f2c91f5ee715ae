#pragma once

#include "sim_http.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

// The file server a simulated robot's network holds beside its actuators,
// standing in for the tool's cloud file server: GET of any file under its
// folder, nothing outside it. In a JSON file "@SERVER@" becomes the server's
// own root URL, so that files naming further files (the configuration
// presets) point back at it wherever it runs. "/presets/sim_v3_factory.bin",
// when no such file is in the folder, is the configuration image a simulated
// third-generation actuator starts with.
class SimFileServer : public QObject
{
    Q_OBJECT
public:
    SimFileServer(QString const& root, QObject* parent = nullptr);

    bool listen(QHostAddress const& address, quint16 port, QString& error);
    // The same files over HTTPS as well, with this certificate and key (PEM
    // files): the tool fetches third-generation firmware from its cloud
    // server's host over HTTPS only.
    bool listen_tls(QHostAddress const& address, quint16 port, QString const& certificate_file, QString const& key_file,
                    QString& error);

    static constexpr char const* factory_preset_path = "/presets/sim_v3_factory.bin";

private:
    SimHttpServer::Response answer(SimHttpServer::Request const& request) const;

    QString root;
    QString own_url;
    SimHttpServer* http;
    SimHttpServer* https = nullptr;
};
