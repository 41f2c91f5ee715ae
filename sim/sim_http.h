#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A deliberately small HTTP/1.1 server: one request per connection, bodies by
// Content-Length only, the connection closed after each answer. Enough for the
// tool's HTTP client and for curl.
class SimHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        QHostAddress peer;
    };
    struct Response
    {
        int status = 200;
        QByteArray content_type = "text/plain";
        QByteArray body;
        bool drop = false; // close without an answer
        int delay_ms = 0;  // answer later
    };
    using Handler = std::function<Response(Request const&)>;

    SimHttpServer(Handler handler, QObject* parent = nullptr);

    bool listen(QHostAddress const& address, quint16 port);
    QString error_text() const;

    // Speaks HTTPS with this certificate and key (PEM files) from the next
    // listen on. False with `error` when they cannot be used.
    bool use_tls(QString const& certificate_file, QString const& key_file, QString& error);

    static QByteArray reason_phrase(int status);

private:
    void accept_pending();
    void read_from(QTcpSocket* socket);
    void answer(QTcpSocket* socket, Response const& response);

    Handler handler;
    QTcpServer* server;
};

// Fetches one resource with a plain HTTP GET from a given local address.
// Only http:// URLs; the body must come with Content-Length or end with the
// connection.
class SimHttpFetch : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(bool ok, QByteArray const& body, QString const& error)>;

    static void start(QHostAddress const& local, QUrl const& url, Done done, QObject* parent);

private:
    SimHttpFetch(Done done, QObject* parent);
    void on_ready_read();
    void finish(bool ok, QString const& error);
    bool try_complete();

    Done done;
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    bool finished = false;
};
