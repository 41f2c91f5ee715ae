#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>
#include <map>

// Per-actuator protocol object: registry of named requests and replies, the
// codecs of every channel, and the process-wide catalogues of the data files.
class ActuatorProtocol
{
public:
    // ==== records ====
    // ==== end records ====

    // ==== registry and dispatch ====
    // ==== end registry and dispatch ====

    // ==== JSON requests and replies ====
    // ==== end JSON requests and replies ====

    // ==== register-IO requests and replies ====
    // ==== end register-IO requests and replies ====

    // ==== fast frames, log text and configuration image ====
    // ==== end fast frames, log text and configuration image ====

    // ==== catalogues, error texts, type matching, versions ====
    // ==== end catalogues, error texts, type matching, versions ====
};
