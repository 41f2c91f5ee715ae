#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <functional>

class QUdpSocket;

// The steps every channel thread shares. A channel socket is bound to an
// ephemeral port, retrying until it binds (each try writes `tag` and the
// socket state) or `give_up` says so; null only when given up.
QUdpSocket* bind_channel_socket(char const* tag, std::function<bool()> const& give_up = {});
// Reads the next pending datagram with its sender; false, with a debug
// line, when it cannot be read.
bool read_channel_datagram(QUdpSocket& socket, char const* tag, QByteArray& datagram, QHostAddress& sender);
