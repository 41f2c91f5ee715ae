#include "sim_file_server.h"

#include "sim_actuator.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The data files are small; anything larger is not one of them.
constexpr qint64 max_file_bytes = 8 * 1024 * 1024;

// A request path that names a file under the root: no parent steps, no
// empty or hidden parts, no query.
bool plain_path(QByteArray const& path)
{
    // Percent signs are refused, not decoded, so an escaped dot or slash never gets as far as the
    // lookup.
    if (!path.startsWith('/') || path.contains('?') || path.contains('\\') || path.contains('%'))
        return false;
    // Without its leading slash, /a/b.bin gives the parts a and b.bin. A bare, doubled or trailing
    // slash leaves an empty part and is refused.
    QList<QByteArray> const parts = path.mid(1).split('/');
    for (QByteArray const& part : parts) {
        if (part.isEmpty() || part.startsWith('.'))
            return false;
    }
    return true;
}
} // namespace

SimFileServer::SimFileServer(QString const& folder, QObject* parent)
    : QObject(parent)
    , root(QDir(folder).absolutePath())
    , http(new SimHttpServer([this](SimHttpServer::Request const& r) { return answer(r); }, this))
{
}

bool SimFileServer::listen(QHostAddress const& address, quint16 port, QString& error)
{
    if (!QFileInfo(root).isDir()) {
        error = QStringLiteral("file root %1 is no folder").arg(root);
        return false;
    }
    if (!http->listen(address, port)) {
        error = QStringLiteral("%1:%2 (files): %3").arg(address.toString()).arg(port).arg(http->error_text());
        return false;
    }
    own_url = QStringLiteral("http://") + address.toString();
    if (port != 80)
        own_url += QLatin1Char(':') + QString::number(port);
    return true;
}

bool SimFileServer::listen_tls(QHostAddress const& address, quint16 port, QString const& certificate_file,
                               QString const& key_file, QString& error)
{
    // use_tls replaces the new server's plain listener, so it has to come before listen.
    https = new SimHttpServer([this](SimHttpServer::Request const& r) { return answer(r); }, this);
    if (!https->use_tls(certificate_file, key_file, error))
        return false;
    if (!https->listen(address, port)) {
        error = QStringLiteral("%1:%2 (files, https): %3").arg(address.toString()).arg(port).arg(https->error_text());
        return false;
    }
    return true;
}

SimHttpServer::Response SimFileServer::answer(SimHttpServer::Request const& request) const
{
    SimHttpServer::Response response;
    if (request.method != "GET") {
        response.status = 405;
        return response;
    }
    if (!plain_path(request.path)) {
        qDebug() << "sim files: refused path" << request.path;
        response.status = 400;
        return response;
    }
    const QString path = root + QString::fromUtf8(request.path);
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (request.path == factory_preset_path) {
            response.content_type = "application/octet-stream";
            response.body = SimActuator::factory_config_image();
            return response;
        }
        qDebug() << "sim files: no file" << request.path;
        response.status = 404;
        return response;
    }
    QFile file(path);
    // A file that is too large or unreadable answers 404 like a missing one, and the size is
    // tested before anything is read into memory.
    if (info.size() > max_file_bytes || !file.open(QIODevice::ReadOnly)) {
        qDebug() << "sim files: cannot serve" << request.path;
        response.status = 404;
        return response;
    }
    response.body = file.readAll();
    if (path.endsWith(QLatin1String(".json"))) {
        response.content_type = "application/json";
        // The replacement may change the body's size; that does no harm, as SimHttpServer takes
        // Content-Length from the final body when it sends.
        response.body.replace("@SERVER@", own_url.toUtf8());
    } else {
        response.content_type = "application/octet-stream";
    }
    return response;
}
