#include "protocol/actuator_protocol.h"

#include "shell/main_more.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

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
