#include "link/http_thread.h"

#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_limits.h"
#include "link/name_lookup.h"
#include "protocol/actuator_protocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QReadLocker>
#include <QTimer>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

constexpr int comm_kind = 0;
constexpr int driver_kind = 1;

QString ota_target(int kind)
{
    return kind == driver_kind ? QStringLiteral("/ota_driver_custom") : QStringLiteral("/ota_custom");
}

// Left alone, Qt asks for gzip and inflates each piece that arrives before
// anyone can count it: a few hundred kilobytes on the wire can become
// gigabytes in memory, past every cap below. Asked for plain bytes, Qt
// inflates nothing, so what a cap counts is what arrived and what is held.
void ask_for_plain_bytes(QNetworkRequest& request)
{
    request.setRawHeader("Accept-Encoding", "identity");
}

// Arms the overall deadline of one exchange on Qt's side: the reply is
// aborted when it passes, and the reason stays on the reply for its handler.
void arm_deadline(QNetworkReply* reply, int ms)
{
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5% early; the deadline is a promise.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty("orx_deadline_passed", true);
        reply->abort();
    });
    timer->start(ms);
}

bool deadline_passed(QNetworkReply* reply)
{
    return reply->property("orx_deadline_passed").toBool();
}

} // namespace

// One firmware download. Its server's name is looked up first, on a thread
// of its own that the exit leaves behind (it touches nothing of ours,
// name_lookup.h); the download's own thread starts once the addresses are
// known, so every wait of it is on its socket, which a stop shuts: the exit
// always ends it and joins it, and no thread of a download runs Qt or TLS
// code after the program's end has begun. The download's thread writes the
// outcome before `done`; the HTTP thread reads it after joining.
struct HttpThread::download_t
{
    // An actuator waiting for the image, and as which kind it takes it.
    struct taker_t
    {
        QHostAddress ip;
        int kind = 0;
    };

    QUrl url;
    int silence_ms = 0;
    int deadline_ms = 0;
    QString authorities;
    // Everyone who asked for this image while it was on its way, in order
    // (the HTTP thread's).
    std::vector<taker_t> takers;
    std::thread worker;
    // The server's addresses, in the resolver's order, each tried in turn.
    std::vector<std::string> addresses;
    bool looking_up = true; // the HTTP thread's: no worker yet
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> deadline_passed{false};
    std::mutex lock;
    bool abandoned = false;     // under `lock`: nobody takes the outcome
    int socket = -1;            // a copy of the connection's socket, under `lock`
    QTimer* deadline = nullptr; // the HTTP thread's
    QByteArray image;
    QString fault;  // for the debug line
    QString reason; // for the user
};

HttpThread::HttpThread(DevListManager& dev_list_manager, int first_ota_port)
    : QThread(nullptr)
    , network_manager(new QNetworkAccessManager)
    , dev_list_manager(dev_list_manager)
    , ota_port(first_ota_port)
    , first_ota_port(first_ota_port)
{
    qRegisterMetaType<QHostAddress>("QHostAddress");
    network_manager->moveToThread(this);
#ifndef Q_OS_WIN
    // An actuator that drops the connection while its image is being sent
    // must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

HttpThread::~HttpThread()
{
    qDebug() << "子线程退出";
    if (isRunning()) {
        quit();
        wait();
    }
    cancel_downloads();
    stop_ota_server();
    network_manager.reset();
}

void HttpThread::run()
{
    qDebug() << "HttpThread::run()";
    qDebug() << "Http线程ThreadID: " << QThread::currentThreadId();
    exec();
    cancel_downloads();
    // Requests still in flight are abandoned here, in the thread their
    // replies and time-out timers belong to.
    network_manager.reset();
    qDebug() << "Http线程 run end" << QThread::currentThreadId();
}

void HttpThread::set_address_finder(AddressFinder finder)
{
    address_finder = std::move(finder);
}

void HttpThread::set_transfer_timeout(int ms)
{
    transfer_timeout_ms = ms;
}

void HttpThread::set_firmware_authorities(QString const& pem_file)
{
    firmware_authorities = pem_file;
}

void HttpThread::set_exchange_deadlines(int firmware_ms, int param_list_ms)
{
    firmware_deadline_ms = firmware_ms;
    param_list_deadline_ms = param_list_ms;
}

int HttpThread::pending_count() const
{
    return pending_downloads.load();
}

int HttpThread::current_ota_port() const
{
    return ota_port.load();
}

bool HttpThread::ota_server_running() const
{
    std::lock_guard<std::mutex> locker(server_lock);
    return server_thread_running;
}

// --- Configuration image ---

void HttpThread::http_send_slot(QUrl const& http_address, QByteArray const& data, bool get)
{
    if (!network_manager)
        return;
    QNetworkRequest request(http_address);
    request.setTransferTimeout(transfer_timeout_ms);
    ask_for_plain_bytes(request);
    QNetworkReply* reply = get ? network_manager->get(request) : network_manager->put(request, data);
    // Qt posts the start of an upload to this thread's queue, and its HTTP
    // thread hears of a read limit only once the request has started: said
    // any later (when the image is out, say), a busy moment here lets that
    // thread read an endless answer without bound meanwhile. Started here,
    // the limit below reaches that thread before it even asks for the image.
    if (!get)
        QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    arm_deadline(reply, param_list_deadline_ms);
    // The answer is taken in as it arrives, so that one that never ends is
    // cut at the cap instead of being buffered without limit; the reply's
    // own buffer is kept small so it holds back the transfer meanwhile.
    reply->setReadBufferSize(max_param_list_size + 1);
    auto body = std::make_shared<QByteArray>();
    auto const take_in = [reply, body] {
        body->append(reply->read(max_param_list_size + 1 - body->size()));
        if (body->size() <= max_param_list_size)
            return true;
        qDebug() << "param_list answer over" << max_param_list_size << "bytes, aborted";
        reply->abort();
        return false;
    };
    connect(reply, &QNetworkReply::readyRead, reply, take_in);
    connect(reply, &QNetworkReply::finished, this, [this, reply, get, body, take_in] {
        if (reply->error() == QNetworkReply::NoError && !take_in()) {
            reply->deleteLater();
            return;
        }
        if (get)
            read_finished(reply, *body);
        else
            write_finished(reply);
        reply->deleteLater();
    });
}

void HttpThread::read_finished(QNetworkReply* reply, QByteArray body)
{
    if (deadline_passed(reply)) {
        qDebug() << "请求错误:" << reply->url().toString() << "no complete answer within" << param_list_deadline_ms
                 << "ms";
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "请求错误:" << reply->errorString();
        return;
    }
    if (!ActuatorProtocol::check_config_image(body)) {
        qDebug() << "param_list dropped:" << body.size() << "bytes, seal"
                 << (body.size() < ActuatorProtocol::config_image_size ? "missing" : "wrong");
        return;
    }
    // Whatever follows the image is not part of it; the actuator thread
    // stores exactly one image.
    body.truncate(ActuatorProtocol::config_image_size);
    body[0] = char(0xFF);
    body[1] = char(0xFF);
    hand_back(reply->request().url(), body);
}

void HttpThread::write_finished(QNetworkReply* reply)
{
    // A configuration that was not taken must not pass in silence: the user
    // would take the actuator for configured.
    const QString actuator = reply->request().url().host(QUrl::FullyDecoded);
    if (deadline_passed(reply)) {
        qDebug() << "网络错误:" << reply->url().toString() << "no complete answer within" << param_list_deadline_ms
                 << "ms";
        toast(actuator, tr("配置参数设置失败"), true);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "网络错误:" << reply->errorString();
        toast(actuator, tr("配置参数设置失败"), true);
        return;
    }
    int const status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200 && status != 201) {
        qDebug() << "PUT请求失败，状态码:" << status;
        toast(actuator, tr("配置参数设置失败"), true);
        return;
    }
    hand_back(reply->request().url(), QByteArray("\xFE\xFF", 2));
}

void HttpThread::hand_back(QUrl const& url, QByteArray const& data)
{
    QHostAddress host;
    if (!host.setAddress(url.host(QUrl::FullyDecoded))) {
        qDebug() << "HttpThread: no actuator address in" << url.toString();
        return;
    }
    QReadLocker locker(&dev_list_manager.lock);
    DevItemManager* entry = dev_list_manager.get_dev_manager(host);
    if (entry != nullptr)
        emit entry->http_signal(data, 0);
}

// --- Firmware download ---

void HttpThread::http_ota_slot(QUrl const& http_address, QHostAddress const& ip, int const& version)
{
    if (version != comm_kind && version != driver_kind) {
        qDebug() << "http_ota_slot: unknown firmware kind" << version;
        return;
    }
    if (!network_manager)
        return;
    if (http_address == last_ota_url && version == last_ota_kind) {
        QByteArray image;
        {
            QMutexLocker locker(&image_lock);
            bool const same = (version == comm_kind ? comm_image_url : driver_image_url) == http_address;
            if (same)
                image = version == comm_kind ? comm_image : driver_image;
        }
        if (!image.isEmpty()) {
            send_instruction(ip, version, image);
            return;
        }
    }

    // A batch upgrade asks for one image for many actuators at once: they
    // all take it from the one download already on its way.
    auto const on_its_way = std::find_if(downloads.begin(), downloads.end(), [&http_address](auto const& d) {
        // One already given up would only fail them too.
        return d->url == http_address && !d->cancelled;
    });
    if (on_its_way != downloads.end()) {
        (*on_its_way)->takers.push_back({ip, version});
        return;
    }

    auto download = std::make_shared<download_t>();
    download->url = http_address;
    download->takers.push_back({ip, version});
    download->silence_ms = transfer_timeout_ms;
    download->deadline_ms = firmware_deadline_ms;
    download->authorities = firmware_authorities;
    downloads.push_back(download);
    toast(QString(), tr("开始下载固件"), false);
    // The receiver checks the deadline as bytes come; this ends an answer
    // that brings none, or only its head a byte at a time, and a name
    // look-up that takes as long.
    download->deadline = new QTimer(this);
    download->deadline->setTimerType(Qt::PreciseTimer);
    download->deadline->setSingleShot(true);
    connect(download->deadline, &QTimer::timeout, this, [this, download] {
        if (download->done)
            return;
        download->deadline_passed = true;
        if (download->looking_up) {
            download->looking_up = false;
            download->fault =
                QStringLiteral("no address for %1 within %2 ms").arg(download->url.host()).arg(download->deadline_ms);
            download->reason = tr("下载超时");
            download->done = true;
            // Not from inside the timer that download_finished deletes.
            QMetaObject::invokeMethod(
                this, [this, download] { download_finished(download); }, Qt::QueuedConnection);
            return;
        }
        cancel_download(*download);
        // Until the socket takes the shutdown: it may not be open yet.
        download->deadline->start(10);
    });
    download->deadline->start(download->deadline_ms);
    look_up_host(http_address.host(), this, [this, download](QList<QHostAddress> const& addresses) {
        // Ended meanwhile (its deadline), or the thread is ending.
        if (!download->looking_up || !network_manager)
            return;
        download->looking_up = false;
        for (QHostAddress const& address : addresses)
            download->addresses.push_back(address.toString().toStdString());
        download->worker = std::thread([this, download] {
            fetch_firmware(*download);
            std::lock_guard<std::mutex> locker(download->lock);
            download->done = true;
            if (!download->abandoned) {
                QMetaObject::invokeMethod(
                    this, [this, download] { download_finished(download); }, Qt::QueuedConnection);
            }
        });
    });
}

// The firmware is fetched with cpp-httplib, which reads the answer's framing
// itself and fails a body cut before its Content-Length or anywhere before
// its last chunk, however the close and the last bytes arrive together. Only
// an answer that came whole by its own framing counts: a body that only the
// close ended cannot be told from a cut one. Plain bytes are asked for, so an
// encoded answer is refused, not unpacked. The library takes an answer's head
// of any size and for as long as it keeps coming; the head guard holds it to
// a size and to the silence rule's time. Runs on the download's own thread.
void HttpThread::fetch_firmware(download_t& download)
{
    QUrl const& url = download.url;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        download.fault = QStringLiteral("not an http or https address");
        download.reason = tr("不是 http 或 https 地址");
        return;
    }
    if (download.addresses.empty()) {
        download.fault = QStringLiteral("no address for %1").arg(url.host());
        download.reason = tr("无法连接服务器");
        return;
    }
    // Each address in turn, as a connect does: one that refuses, cannot be
    // reached or stays silent for the silence rule gives way to the next.
    for (std::size_t i = 0; i < download.addresses.size() && !download.cancelled; ++i) {
        if (!fetch_firmware_at(download, download.addresses[i]) || i + 1 == download.addresses.size())
            return;
        qDebug() << "firmware server not reached at" << QString::fromStdString(download.addresses[i]) << "; trying"
                 << QString::fromStdString(download.addresses[i + 1]);
    }
}

bool HttpThread::fetch_firmware_at(download_t& download, std::string const& address)
{
    QUrl const& url = download.url;
    bool const secure = url.scheme().toLower() == QLatin1String("https");
    // What an address before this one left.
    download.fault.clear();
    download.reason.clear();
    ConnectionLimits limits;
    limits.head_limit = max_answer_head;
    limits.head_ms = download.silence_ms;
    limits.silence_ms = download.silence_ms;
    limits.deadline_ms = download.deadline_ms;
    std::unique_ptr<HeadGuard> head;
    std::string const host = url.host(QUrl::FullyEncoded).toStdString();
    std::unique_ptr<httplib::ClientImpl> const client = make_limited_client(secure, host, url.port(secure ? 443 : 80),
                                                                            limits, head);
    // Connected to this address, asked (and for TLS, checked) by its name.
    client->set_hostname_addr_map({{host, address}});
    if (secure)
        static_cast<httplib::SSLClient&>(*client).enable_server_certificate_verification(true);
    if (secure && !download.authorities.isEmpty())
        client->set_ca_cert_path(download.authorities.toStdString());
    time_t const seconds = download.silence_ms / 1000;
    time_t const microseconds = (download.silence_ms % 1000) * 1000;
    client->set_connection_timeout(seconds, microseconds);
    client->set_read_timeout(seconds, microseconds);
    client->set_write_timeout(seconds, microseconds);
    client->set_keep_alive(false);
    client->set_follow_location(false);
    client->set_decompress(false);
    // A copy of the socket, so that a stop or the deadline can shut it from
    // the HTTP thread at any time: the number stays ours until closed here,
    // so no other socket that later gets the library's number is touched.
#ifndef Q_OS_WIN
    client->set_socket_options([&download](socket_t sock) {
        std::lock_guard<std::mutex> locker(download.lock);
        if (download.socket >= 0)
            ::close(download.socket);
        download.socket = ::dup(sock);
        // Cancelled before the connection was made: it ends here.
        if (download.cancelled)
            ::shutdown(download.socket, SHUT_RDWR);
    });
#endif

    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    const httplib::Headers headers{{"Accept-Encoding", "identity"}};
    auto const started = std::chrono::steady_clock::now();
    auto const deadline = started + std::chrono::milliseconds(download.deadline_ms);
    auto last_bytes = started;
    QString head_fault;
    QString head_reason;
    bool answered = false;
    QByteArray announced; // the Content-Length, "" for chunks
    QByteArray image;
    const httplib::Result result = client->Get(
        target.toStdString(), headers,
        [&](httplib::Response const& response) {
            answered = true;
            if (response.status != 200) {
                head_fault = QStringLiteral("status %1").arg(response.status);
                head_reason = tr("服务器回答状态 %1").arg(response.status);
                return false;
            }
            const QByteArray encoding =
                QByteArray::fromStdString(response.get_header_value("Content-Encoding")).trimmed().toLower();
            if (!encoding.isEmpty() && encoding != "identity") {
                head_fault = QStringLiteral("encoded answer (%1), plain bytes were asked for")
                                 .arg(QString::fromLatin1(encoding));
                head_reason = tr("服务器用了未请求的编码 %1").arg(QString::fromLatin1(encoding));
                return false;
            }
            if (response.has_header("Transfer-Encoding")) {
                // Only what the library reads as chunks (the name in any
                // case) passes as chunks.
                const std::string transfer = response.get_header_value("Transfer-Encoding");
                if (QByteArray::fromStdString(transfer).toLower() != "chunked") {
                    head_fault = QStringLiteral("transfer encoding %1").arg(QString::fromStdString(transfer));
                    head_reason = tr("服务器用了未请求的编码 %1").arg(QString::fromStdString(transfer));
                    return false;
                }
                return true;
            }
            bool length_ok = false;
            announced = QByteArray::fromStdString(response.get_header_value("Content-Length")).trimmed();
            announced.toLongLong(&length_ok);
            if (!length_ok) {
                head_fault = QStringLiteral("answer without length or chunks");
                head_reason = tr("回答没有长度");
                return false;
            }
            return true;
        },
        [&](char const* data, size_t length) {
            if (download.cancelled)
                return false;
            if (std::chrono::steady_clock::now() > deadline) {
                download.deadline_passed = true;
                return false;
            }
            if (qint64(image.size()) + qint64(length) > max_firmware_size) {
                head_fault = QStringLiteral("more than %1 bytes").arg(max_firmware_size);
                head_reason = tr("文件超过 %1 MiB").arg(max_firmware_size / (1024 * 1024));
                return false;
            }
            last_bytes = std::chrono::steady_clock::now();
            image.append(data, int(length));
            return true;
        });
#ifndef Q_OS_WIN
    {
        std::lock_guard<std::mutex> locker(download.lock);
        if (download.socket >= 0)
            ::close(download.socket);
        download.socket = -1;
    }
#endif
    auto const quiet_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_bytes).count();
    QString const timed_out = tr("下载超时");
    bool never_reached = false;
    if (download.deadline_passed || (head && head->head_done() && head->over_time())) {
        download.fault = QStringLiteral("no complete answer within %1 ms").arg(download.deadline_ms);
        download.reason = timed_out;
    } else if (head && !head->fault().isEmpty()) {
        download.fault = QStringLiteral("answer ") + head->fault();
        download.reason = head->over_limit() ? tr("回答头超过 %1 KiB").arg(max_answer_head / 1024) : timed_out;
    } else if (!head_fault.isEmpty()) {
        download.fault = head_fault;
        download.reason = head_reason;
    } else if (!result) {
        download.fault = QString::fromStdString(httplib::to_string(result.error()));
        httplib::Error const error = result.error();
        // The library says a read that waited out the silence rule failed;
        // the time it took tells the two apart.
        bool const silent = quiet_ms >= download.silence_ms - 50
                            && (error == httplib::Error::Read || error == httplib::Error::Write
                                || error == httplib::Error::Connection || error == httplib::Error::ConnectionTimeout);
        if (!answered && !download.cancelled
            && (error == httplib::Error::Connection || error == httplib::Error::ConnectionTimeout))
            never_reached = true;
        if (silent)
            download.reason = timed_out;
        else if (error == httplib::Error::SSLConnection || error == httplib::Error::SSLLoadingCerts
                 || error == httplib::Error::SSLServerVerification)
            download.reason = tr("安全连接失败");
        else if (!answered)
            download.reason = tr("无法连接服务器");
        else if (!announced.isEmpty())
            download.reason = tr("只收到 %1 / %2 字节").arg(image.size()).arg(QString::fromLatin1(announced));
        else
            download.reason = tr("回答在 %1 字节后中断").arg(image.size());
    } else if (result->has_header("Content-Length") && !result->has_header("Transfer-Encoding")
               && QByteArray::fromStdString(result->get_header_value("Content-Length")).trimmed().toLongLong()
                      != image.size()) {
        download.fault = QStringLiteral("%1 of %2 bytes")
                             .arg(image.size())
                             .arg(QString::fromStdString(result->get_header_value("Content-Length")));
        download.reason = tr("只收到 %1 / %2 字节")
                              .arg(image.size())
                              .arg(QString::fromStdString(result->get_header_value("Content-Length")));
    } else if (image.isEmpty()) {
        download.fault = QStringLiteral("empty body");
        download.reason = tr("文件为空");
    } else {
        download.image = image;
    }
    return never_reached;
}

void HttpThread::cancel_download(download_t& download) const
{
    download.cancelled = true;
#ifndef Q_OS_WIN
    std::lock_guard<std::mutex> locker(download.lock);
    if (download.socket >= 0)
        ::shutdown(download.socket, SHUT_RDWR);
#endif
}

// A download in flight holds its thread and a connection: both end here, in
// the HTTP thread, before the objects it reports to go. Its thread waits on
// nothing but its socket, which the shutdown reaches, so it is always
// joined; one still waiting for its server's name has no thread yet, and
// only the look-up is left to end on its own, reporting to nobody.
void HttpThread::cancel_downloads()
{
    for (auto const& download : downloads) {
        while (download->worker.joinable() && !download->done) {
            cancel_download(*download);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        {
            std::lock_guard<std::mutex> locker(download->lock);
            download->abandoned = true;
        }
        download->looking_up = false;
        if (download->worker.joinable())
            download->worker.join();
        delete download->deadline;
        download->deadline = nullptr;
    }
    downloads.clear();
}

void HttpThread::download_finished(std::shared_ptr<download_t> const& download)
{
    if (download->worker.joinable())
        download->worker.join();
    delete download->deadline;
    download->deadline = nullptr;
    downloads.remove(download);
    QUrl const& url = download->url;
    const QByteArray image = download->image;
    // Each actuator that waited for the image hears its own outcome.
    if (!download->fault.isEmpty()) {
        qDebug() << "http_get_file_slot 请求错误:" << url.toString() << download->fault;
        for (std::size_t i = 0; i < download->takers.size(); ++i)
            toast(tr("错误"), tr("获取固件失败：%1").arg(download->reason), true);
        return;
    }
    for (download_t::taker_t const& taker : download->takers) {
        {
            QMutexLocker locker(&image_lock);
            if (taker.kind == comm_kind) {
                comm_image = image;
                comm_image_url = url;
            } else {
                driver_image = image;
                driver_image_url = url;
            }
        }
        if (send_instruction(taker.ip, taker.kind, image)) {
            toast(QString(), tr("获取固件成功"), false);
            last_ota_url = url;
            last_ota_kind = taker.kind;
        }
    }
}

QString HttpThread::find_local_address(QHostAddress const& device) const
{
    return address_finder ? address_finder(device) : getActiveIPv4Address(device);
}

bool HttpThread::send_instruction(QHostAddress const& ip, int kind, QByteArray const& image)
{
    const QString local = find_local_address(ip);
    if (local.isEmpty()) {
        qDebug() << "找不到本机ip";
        toast(tr("错误"), tr("找不到本机ip"), true);
        return false;
    }

    bool actuator_ip_ok = false;
    const quint32 actuator_ip = ip.toIPv4Address(&actuator_ip_ok);
    if (!actuator_ip_ok) {
        qDebug() << "http_ota_slot: not an IPv4 actuator address" << ip;
        return false;
    }

    int port = 0;
    {
        std::lock_guard<std::mutex> locker(server_lock);
        if (shutting_down)
            return false;
        bool const listening = server_thread_running && !server_stop_requested;
        if (!listening && !next_server) {
            // A server that is stopping may still hold its port: move on.
            int const wanted = server_thread_running ? ota_port.load() + 1 : first_ota_port;
            std::unique_ptr<FirmwareServer> server = make_server();
            if (!server->bind_to_port("0.0.0.0", wanted)) {
                qDebug() << "stop";
                qDebug() << "firmware server cannot bind port" << wanted;
                // The actuator is not told: it would fetch from nowhere.
                toast(tr("错误"), tr("获取固件失败"), true);
                return false;
            }
            ota_port = wanted;
            if (server_thread_running) {
                next_server = std::move(server);
            } else {
                if (server_thread.joinable())
                    server_thread.join();
                ota_server = std::move(server);
                server_stop_requested = false;
                server_thread_running = true;
                server_thread = std::thread(&HttpThread::serve, this);
            }
        }
        port = ota_port.load();
        pending_fetches.push_back(ota_fetch_t{next_fetch_id++, actuator_ip, kind, image});
        pending_downloads = int(pending_fetches.size());
    }

    QJsonObject instruction;
    instruction.insert(QStringLiteral("method"), QStringLiteral("SET"));
    instruction.insert(QStringLiteral("reqTarget"), ota_target(kind));
    instruction.insert(QStringLiteral("property"), QStringLiteral("http://") + local + QLatin1Char(':')
                                                       + QString::number(port) + QStringLiteral("/ota.bin"));
    emit udp_comm_send_signal(QJsonDocument(instruction).toJson(QJsonDocument::Indented), ip);
    return true;
}

void HttpThread::toast(QString const& title, QString const& body, bool error)
{
    QMap<QString, QVariant> icon;
    icon.insert(QStringLiteral("icon"), error ? QStringLiteral(":img/error.png") : QStringLiteral(":img/ok.svg"));
    emit get_state_signal(title, body, icon);
}

// --- PC address ---

bool HttpThread::Same_network_segment(quint32 a, quint32 b, quint32 mask)
{
    return (a & mask) == (b & mask);
}

QString HttpThread::getActiveIPv4Address(QHostAddress device)
{
    const quint32 device_ip = device.toIPv4Address();
    const QHostAddress localhost(QHostAddress::LocalHost);
    for (QNetworkInterface const& interface : QNetworkInterface::allInterfaces()) {
        auto const flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // Actuators hang on a cable; a wireless interface never reaches them.
        if (interface.type() != QNetworkInterface::Ethernet)
            continue;
        for (QNetworkAddressEntry const& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address == localhost)
                continue;
            if (entry.netmask().isNull() || entry.broadcast().isNull())
                continue;
            if (Same_network_segment(address.toIPv4Address(), device_ip, entry.netmask().toIPv4Address()))
                return address.toString();
        }
    }
    return QString();
}

// --- Firmware server ---

std::unique_ptr<FirmwareServer> HttpThread::make_server()
{
    auto server = std::make_unique<FirmwareServer>([this](quint32 ip) { return serving(ip); }, transfer_timeout_ms,
                                                   firmware_deadline_ms);
    FirmwareServer* raw = server.get();
#ifndef Q_OS_WIN
    // The library would share the port with any other listener; the
    // firmware must come from this program only.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<void*>(&yes), sizeof(yes));
    });
#endif
    // One fetch per connection: an idle keep-alive connection would only
    // delay the end of a server whose last fetch is done.
    server->set_keep_alive_max_count(1);
    server->Get("/ota.bin", [this, raw](httplib::Request const& request, httplib::Response& response) {
        const QHostAddress peer(QString::fromStdString(request.remote_addr));
        bool peer_ok = false;
        const quint32 peer_ip = peer.toIPv4Address(&peer_ok);
        quint64 id = 0;
        QByteArray image;
        {
            std::lock_guard<std::mutex> locker(server_lock);
            if (peer_ok) {
                const auto it = std::find_if(pending_fetches.begin(), pending_fetches.end(),
                                             [peer_ip](ota_fetch_t const& fetch) { return fetch.ip == peer_ip; });
                if (it != pending_fetches.end()) {
                    id = it->id;
                    image = it->image;
                }
            }
        }
        if (id == 0) {
            qDebug() << "ota.bin refused for" << peer.toString();
            response.status = 403;
            return;
        }
        response.status = 200;
        // The fetch counts once its last byte went out; a dropped
        // connection leaves it pending, so the actuator can try again.
        auto body = std::make_shared<QByteArray>(image);
        response.set_content_provider(
            size_t(body->size()), "text/plain",
            [body](size_t offset, size_t length, httplib::DataSink& sink) {
                const size_t chunk = std::min<size_t>(length, 64 * 1024);
                sink.write(body->constData() + offset, chunk);
                return true;
            },
            [this, raw, id](bool success) {
                if (success)
                    fetch_finished(raw, id);
            });
    });
    return server;
}

bool HttpThread::serving(quint32 ip) const
{
    std::lock_guard<std::mutex> locker(server_lock);
    return std::any_of(pending_fetches.begin(), pending_fetches.end(),
                       [ip](ota_fetch_t const& fetch) { return fetch.ip == ip; });
}

void HttpThread::fetch_finished(FirmwareServer* server, quint64 id)
{
    std::lock_guard<std::mutex> locker(server_lock);
    auto const it = std::find_if(pending_fetches.begin(), pending_fetches.end(),
                                 [id](ota_fetch_t const& fetch) { return fetch.id == id; });
    // Served twice at once: the first completion counted it.
    if (it == pending_fetches.end())
        return;
    pending_fetches.erase(it);
    pending_downloads = int(pending_fetches.size());
    if (pending_fetches.empty() && server == ota_server.get() && !server_stop_requested) {
        server_stop_requested = true;
        server->stop();
        // Whoever is still connected is served by nobody now.
        server->cut_connections();
    }
}

void HttpThread::serve()
{
    FirmwareServer* server = nullptr;
    {
        std::lock_guard<std::mutex> locker(server_lock);
        server = ota_server.get();
    }
    for (;;) {
        server->listen_after_bind();
        std::unique_lock<std::mutex> locker(server_lock);
        if (!shutting_down && server_stop_requested && next_server && !pending_fetches.empty()) {
            // Instructions came in while this server stopped; they were
            // given the next port, already bound.
            ota_server = std::move(next_server);
            server_stop_requested = false;
            server = ota_server.get();
            continue;
        }
        // No later fetch can reach a server that is gone.
        next_server.reset();
        ota_server.reset();
        pending_fetches.clear();
        pending_downloads = 0;
        server_thread_running = false;
        locker.unlock();
        qDebug() << "stop";
        server_ended.notify_all();
        return;
    }
}

void HttpThread::stop_ota_server()
{
    std::unique_lock<std::mutex> locker(server_lock);
    shutting_down = true;
    next_server.reset();
    while (server_thread_running) {
        // The library ignores a stop before its accept loop has begun, so
        // keep asking until one takes.
        if (ota_server && !server_stop_requested && ota_server->is_running()) {
            server_stop_requested = true;
            ota_server->stop();
        }
        // Its clients, whatever they do, do not hold the end.
        if (ota_server)
            ota_server->cut_connections();
        server_ended.wait_for(locker, std::chrono::milliseconds(10));
    }
    locker.unlock();
    if (server_thread.joinable())
        server_thread.join();
}
