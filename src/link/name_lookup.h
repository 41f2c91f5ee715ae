#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// A host name looked up on a thread of its own that nobody waits for. Qt's
// look-ups run on a pool the program waits for as it ends, so a dead name
// server (whose time-outs a resolver may set to minutes) would hold the exit
// long after the window is gone; a look-up here is left to end on its own
// and reports to nobody once its receiver is gone.
//
// `done` runs on `context`'s thread with every address found, in the order
// the resolver gives them (the order a connect tries them in), or none;
// at once (queued) when `host` is an address.
void look_up_host(QString const& host, QObject* context, std::function<void(QList<QHostAddress> const&)> done);

// `url` with its host replaced by `address` (the port, path and query kept).
QUrl url_at_address(QUrl const& url, QHostAddress const& address);
