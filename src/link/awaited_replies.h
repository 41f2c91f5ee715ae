#pragma once

#include <QHash>
#include <QString>

// The replies a page has asked an actuator for and not yet seen. A page
// reports a reply's outcome as a toast only when it answers a request the
// page made: an actuator, or anyone sending from its address, that sends
// replies nobody asked for would otherwise fill the screen with toasts and
// keep the GUI thread busy showing them. What a reply carries is stored and
// shown all the same; only the toast waits for a request.
class AwaitedReplies
{
public:
    // The announcement of the actuator thread that answers the request
    // `request` (most answer under their own name).
    static QString reply_to(QString const& request);

    // One more answer to `request` awaited from the actuator at `ip`.
    void asked(QString const& ip, QString const& request);
    // True, and one answer fewer awaited, when the announcement `reply`
    // from `ip` answers a request still waiting.
    bool take(QString const& ip, QString const& reply);

private:
    QHash<QString, int> waiting; // "<ip> <announcement>" -> requests without an answer yet
};
