/*
 * Implements a one-request-per-connection HTTP server and a one-shot GET client on Qt's
 * asynchronous sockets, with one header parser for both. On the server, accept_pending hooks up
 * each socket, read_from collects its bytes until head and body are complete, and answer sends the
 * handler's response or an error status. The client gathers the reply in buffer, tries to complete
 * it on new data and again when the connection ends. Its endings all go through finish, which
 * calls done and schedules the object's deletion.
 */
#include "sim_http.h"

#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// The server applies this while the blank line ending the head is still missing; the client adds
// it to max_fetch_body as room for the head.
constexpr int max_header_bytes = 16 * 1024;
constexpr int max_request_body = 1024 * 1024;
constexpr int max_fetch_body = 32 * 1024 * 1024;
constexpr int request_timeout_ms = 10000;
constexpr int fetch_timeout_ms = 15000;
// Each server socket carries its partial request in this dynamic property, so the buffer goes away
// with the socket.
char const buffer_property[] = "sim_http_buffer";

// Headers as lower-case names; false on a malformed header block.
bool parse_headers(QByteArray const& block, QList<QByteArray>& first_line_parts, QMap<QByteArray, QByteArray>& headers)
{
    QList<QByteArray> const lines = block.split('\n');
    if (lines.isEmpty())
        return false;
    // trimmed() takes off the \r left by splitting at \n. The number of parts is left to the
    // callers: a request line has three, while HTTP/1.1 404 Not Found has four.
    first_line_parts = lines.first().trimmed().split(' ');
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        int const colon = line.indexOf(':');
        // No colon gives -1 and an empty name gives 0; either one fails the whole block.
        if (colon <= 0)
            return false;
        headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return true;
}
// A listener whose connections speak TLS: each accepted socket starts the
// server side of the handshake, and what the handler reads and writes is the
// plain text inside.
class TlsServer : public QTcpServer
{
public:
    TlsServer(QSslCertificate certificate, QSslKey key, QObject* parent)
        : QTcpServer(parent)
        , certificate(std::move(certificate))
        , key(std::move(key))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        // Clients are not asked for a certificate of their own.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        connect(socket, QOverload<QList<QSslError> const&>::of(&QSslSocket::sslErrors), socket,
                [socket](QList<QSslError> const& errors) {
                    qDebug() << "https: handshake with" << socket->peerAddress().toString() << "failed:" << errors;
                });
        socket->startServerEncryption();
        // An overridden incomingConnection has to queue the socket itself, or
        // nextPendingConnection would not return it. The handshake is still under way here;
        // readyRead follows once decrypted bytes are there.
        addPendingConnection(socket);
    }

private:
    QSslCertificate certificate;
    QSslKey key;
};
} // namespace

SimHttpServer::SimHttpServer(Handler h, QObject* parent)
    : QObject(parent)
    , handler(std::move(h))
    , server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &SimHttpServer::accept_pending);
}

bool SimHttpServer::listen(QHostAddress const& address, quint16 port)
{
    return server->listen(address, port);
}

QString SimHttpServer::error_text() const
{
    return server->errorString();
}

bool SimHttpServer::use_tls(QString const& certificate_file, QString const& key_file, QString& error)
{
    if (!QSslSocket::supportsSsl()) {
        error = QStringLiteral("this Qt has no TLS");
        return false;
    }
    QFile certificate(certificate_file);
    QFile key(key_file);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1 or %2").arg(certificate_file, key_file);
        return false;
    }
    QList<QSslCertificate> const chain = QSslCertificate::fromData(certificate.readAll(), QSsl::Pem);
    const QByteArray key_pem = key.readAll();
    // QSslKey must be told the algorithm and is null when the PEM does not fit it, so EC is tried
    // first and then RSA.
    QSslKey private_key(key_pem, QSsl::Ec, QSsl::Pem);
    if (private_key.isNull())
        private_key = QSslKey(key_pem, QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || private_key.isNull()) {
        error = QStringLiteral("%1 holds no certificate or %2 no key").arg(certificate_file, key_file);
        return false;
    }
    // The plain listener goes only after certificate and key have loaded, so a failure leaves it
    // in place. A listen() made earlier is lost with it, and newConnection has to be connected
    // again for the new object.
    delete server;
    server = new TlsServer(chain.first(), private_key, this);
    connect(server, &QTcpServer::newConnection, this, &SimHttpServer::accept_pending);
    return true;
}

QByteArray SimHttpServer::reason_phrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    default:
        return "Unknown";
    }
}

void SimHttpServer::accept_pending()
{
    // Takes every waiting connection, since several may have queued up by the time this runs.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read_from(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The socket may be deleted before the timer fires; the guard is null then.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(request_timeout_ms, this, [this, guard] {
            // A request whose answer is merely delayed already counts as answered, so a delay_ms
            // of 12000 is not cut short by a 408 after 10 seconds.
            if (guard && guard->state() == QAbstractSocket::ConnectedState && !guard->property("answered").toBool()) {
                qDebug() << "http: request not complete in time from" << guard->peerAddress().toString();
                Response late;
                late.status = 408;
                answer(guard, late);
            }
        });
    }
}

void SimHttpServer::read_from(QTcpSocket* socket)
{
    // One connection carries one request: whatever arrives after it is read and dropped, also
    // while a delayed answer is pending.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property(buffer_property).toByteArray() + socket->readAll();
    // The head is parsed afresh on each arrival, so the property has to hold everything received
    // so far.
    socket->setProperty(buffer_property, buffer);

    int const header_end = buffer.indexOf("\r\n\r\n");
    if (header_end < 0) {
        if (buffer.size() > max_header_bytes) {
            qDebug() << "http: header too long";
            Response bad;
            bad.status = 400;
            answer(socket, bad);
        }
        return;
    }
    QList<QByteArray> first;
    QMap<QByteArray, QByteArray> headers;
    if (!parse_headers(buffer.left(header_end), first, headers) || first.size() != 3
        || !first.at(2).startsWith("HTTP/1.")) {
        qDebug() << "http: malformed request head";
        Response bad;
        bad.status = 400;
        answer(socket, bad);
        return;
    }
    // Tested before the length, because chunk framing would otherwise be taken for the body
    // itself.
    if (headers.contains("transfer-encoding")) {
        qDebug() << "http: chunked bodies are not taken";
        Response bad;
        bad.status = 411;
        answer(socket, bad);
        return;
    }
    qint64 length = 0;
    if (headers.contains("content-length")) {
        bool ok = false;
        length = headers.value("content-length").toLongLong(&ok);
        if (!ok || length < 0) {
            qDebug() << "http: bad Content-Length";
            Response bad;
            bad.status = 400;
            answer(socket, bad);
            return;
        }
    }
    // Judged by the announced length, before the body has arrived: 1048576 bytes pass, 1048577 get
    // a 413. The bound also makes the cast to int below lossless.
    if (length > max_request_body) {
        qDebug() << "http: body too large:" << length;
        Response bad;
        bad.status = 413;
        answer(socket, bad);
        return;
    }
    // Skips the four bytes of the blank line: the head GET / HTTP/1.1 alone ends at 14, so its
    // body would start at 18.
    int const body_start = header_end + 4;
    if (buffer.size() - body_start < length)
        return; // more to come

    Request request;
    request.method = first.at(0);
    request.path = first.at(1);
    request.body = buffer.mid(body_start, static_cast<int>(length));
    request.peer = socket->peerAddress();
    answer(socket, handler(request));
}

void SimHttpServer::answer(QTcpSocket* socket, Response const& response)
{
    // Set before any delay, so that neither the request timer nor later bytes can cause a second
    // answer.
    socket->setProperty("answered", true);
    socket->setProperty(buffer_property, QVariant());
    QPointer<QTcpSocket> guard(socket);
    // Holds its own copy of the response, because a delayed send runs after the caller's object is
    // gone.
    auto send = [guard, response] {
        if (!guard)
            return;
        if (response.drop) {
            guard->abort();
            guard->deleteLater();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason_phrase(response.status)
                         + "\r\n";
        out += "Content-Type: " + response.content_type + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += response.body;
        guard->write(out);
        // Closes only after the written bytes have gone out, where abort() would discard them.
        guard->disconnectFromHost();
    };
    if (response.delay_ms > 0)
        QTimer::singleShot(response.delay_ms, socket, send);
    else
        send();
}

SimHttpFetch::SimHttpFetch(Done d, QObject* parent)
    : QObject(parent)
    , done(std::move(d))
{
}

void SimHttpFetch::start(QHostAddress const& local, QUrl const& url, Done done, QObject* parent)
{
    // The object deletes itself after finish. If parent is destroyed first, the fetch goes with it
    // and done is not called.
    auto* fetch = new SimHttpFetch(std::move(done), parent);
    if (url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        // Reported through a zero timer, as is a failed bind, so that done does not run while
        // start is still on the stack.
        QTimer::singleShot(0, fetch, [fetch] { fetch->finish(false, QStringLiteral("not an http URL")); });
        return;
    }
    fetch->socket = new QTcpSocket(fetch);
    // The request leaves from the actuator's own address, as a real device's would.
    if (!fetch->socket->bind(local, 0)) {
        const QString error = fetch->socket->errorString();
        QTimer::singleShot(0, fetch, [fetch, error] { fetch->finish(false, QStringLiteral("bind: ") + error); });
        return;
    }
    const quint16 port = static_cast<quint16>(url.port(80));
    // Fully encoded, a space in the path travels as %20 and cannot split the request line.
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: " + url.host().toUtf8() + ':'
                               + QByteArray::number(port) + "\r\nConnection: close\r\n\r\n";
    connect(fetch->socket, &QTcpSocket::connected, fetch, [fetch, request] { fetch->socket->write(request); });
    connect(fetch->socket, &QTcpSocket::readyRead, fetch, &SimHttpFetch::on_ready_read);
    // The last bytes may arrive together with the close, so they are collected before deciding. A
    // body without Content-Length becomes complete only here.
    connect(fetch->socket, &QTcpSocket::disconnected, fetch, [fetch] {
        fetch->buffer += fetch->socket->readAll();
        if (!fetch->try_complete())
            fetch->finish(false, QStringLiteral("connection closed early"));
    });
    connect(fetch->socket, &QAbstractSocket::errorOccurred, fetch, [fetch](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            return; // handled by disconnected
        fetch->finish(false, fetch->socket->errorString());
    });
    // Limits the whole fetch, not the pause between two arrivals; a slow but steady transfer is
    // ended as well.
    QTimer::singleShot(fetch_timeout_ms, fetch, [fetch] { fetch->finish(false, QStringLiteral("timed out")); });
    // QHostAddress does no name lookup, so the URL has to hold a literal IP address.
    fetch->socket->connectToHost(QHostAddress(url.host()), port);
}

void SimHttpFetch::on_ready_read()
{
    buffer += socket->readAll();
    if (buffer.size() > max_fetch_body + max_header_bytes) {
        finish(false, QStringLiteral("image too large"));
        return;
    }
    try_complete();
}

bool SimHttpFetch::try_complete()
{
    // True also stands for an ending already reported, which keeps the disconnected handler from
    // adding its own error.
    if (finished)
        return true;
    int const header_end = buffer.indexOf("\r\n\r\n");
    if (header_end < 0)
        return false;
    QList<QByteArray> first;
    QMap<QByteArray, QByteArray> headers;
    if (!parse_headers(buffer.left(header_end), first, headers) || first.size() < 2
        || !first.at(0).startsWith("HTTP/1.")) {
        finish(false, QStringLiteral("malformed answer"));
        return true;
    }
    int const status = first.at(1).toInt();
    if (headers.contains("transfer-encoding")) {
        finish(false, QStringLiteral("chunked answer not supported"));
        return true;
    }
    const QByteArray body = buffer.mid(header_end + 4);
    if (headers.contains("content-length")) {
        bool ok = false;
        const qint64 length = headers.value("content-length").toLongLong(&ok);
        if (!ok || length < 0 || length > max_fetch_body) {
            finish(false, QStringLiteral("bad Content-Length"));
            return true;
        }
        if (body.size() < length)
            return false;
        // From here on buffer holds the body alone, without the head or surplus bytes; finish
        // hands it over in that form.
        buffer = body.left(static_cast<int>(length));
    } else if (socket->state() == QAbstractSocket::ConnectedState) {
        return false; // body ends with the connection
    } else {
        buffer = body;
    }
    if (status != 200) {
        finish(false, QStringLiteral("HTTP status %1").arg(status));
        return true;
    }
    finish(true, QString());
    return true;
}

void SimHttpFetch::finish(bool ok, QString const& error)
{
    if (finished)
        return;
    // Set before abort(), which can emit disconnected and so re-enter try_complete.
    finished = true;
    if (socket)
        socket->abort();
    const QByteArray body = ok ? buffer : QByteArray();
    done(ok, body, error);
    // Deferred because finish is often called from a signal of the socket this object owns.
    deleteLater();
}
