#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class DevListManager;
class QNetworkAccessManager;
class QNetworkReply;

class FirmwareServer;

// The HTTP side of the device links, one worker thread for the whole
// program. It carries the configuration image of third-generation actuators
// ("/param_list" GET and PUT) and hands each result back to the actuator's
// thread like a received datagram; it also downloads custom firmware images
// and serves them at "/ota.bin" to the actuators told to fetch them.
//
// The firmware server runs in one standard thread at a time, which binds
// nothing itself: the socket is bound in the HTTP thread before an actuator
// is told where to fetch, so an actuator is only ever sent to a port that
// answers.
class HttpThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int default_ota_port = 49152;
    // A transfer that moves no byte for this long is abandoned, so a dead
    // actuator or file server ends in a failure instead of a request that
    // never completes.
    static constexpr int default_transfer_timeout_ms = 10000;
    // Each exchange also ends at an overall deadline, since a peer that
    // sends a byte now and then never falls silent for the time-out. A
    // firmware image of a few megabytes from the cloud over a slow uplink
    // (4 MiB at 14 kB/s, a poor mobile connection) takes under five
    // minutes; the 4096-byte configuration image comes from an actuator on
    // the local cable, where even a struggling one is done in seconds.
    static constexpr int default_firmware_deadline_ms = 5 * 60 * 1000;
    static constexpr int default_param_list_deadline_ms = 30 * 1000;
    // No actuator firmware comes near this; a larger answer is not an image.
    static constexpr qint64 max_firmware_size = 64 * 1024 * 1024;
    // The configuration image is 4096 bytes; an answer to "/param_list"
    // beyond this is no image, and is not read any further.
    static constexpr qint64 max_param_list_size = 64 * 1024;
    // An answer's head (status line and header lines) is a few hundred
    // bytes from any file server; beyond this it is no answer to take.
    static constexpr std::size_t max_answer_head = 32 * 1024;

    explicit HttpThread(DevListManager& dev_list_manager, int first_ota_port = default_ota_port);
    ~HttpThread() override;

    // The PC's IPv4 address on the subnet of `device` (wired interfaces
    // only), "" when there is none.
    static QString getActiveIPv4Address(QHostAddress device);
    static bool Same_network_segment(quint32 a, quint32 b, quint32 mask);

    // Replaces the interface search (tests on loopback have no wired
    // interface); an empty function restores it. Set before the thread runs.
    using AddressFinder = std::function<QString(QHostAddress const&)>;
    void set_address_finder(AddressFinder finder);
    void set_transfer_timeout(int ms);
    void set_exchange_deadlines(int firmware_ms, int param_list_ms);
    // The certificate authorities an HTTPS firmware server is checked
    // against, in place of the system's (a test's own server on loopback);
    // empty for the system's. Set before the thread runs.
    void set_firmware_authorities(QString const& pem_file);

    // Fetches announced and not yet completed, and the port of the server
    // (or of the last one).
    int pending_count() const;
    int current_ota_port() const;
    bool ota_server_running() const;

signals:
    void udp_comm_send_signal(QByteArray const& data, QHostAddress const& ip);
    void get_state_signal(QString title, QString body, QMap<QString, QVariant> icon);

public slots:
    void http_send_slot(QUrl const& http_address, QByteArray const& data, bool get);
    void http_ota_slot(QUrl const& http_address, QHostAddress const& ip, int const& version);

protected:
    void run() override;

private:
    // One instruction sent and not yet fetched to the end: only its
    // actuator may fetch it, and it gets the image it was told about.
    struct ota_fetch_t
    {
        quint64 id;
        quint32 ip;
        int kind;
        QByteArray image;
    };

    void read_finished(QNetworkReply* reply, QByteArray body);
    void write_finished(QNetworkReply* reply);
    struct download_t;
    static void fetch_firmware(download_t& download);
    // One try at one address of the server; true when the address was not
    // reached at all (the next may be tried).
    static bool fetch_firmware_at(download_t& download, std::string const& address);
    void cancel_download(download_t& download) const;
    void cancel_downloads();
    void download_finished(std::shared_ptr<download_t> const& download);
    void hand_back(QUrl const& url, QByteArray const& data);
    QString find_local_address(QHostAddress const& device) const;
    bool send_instruction(QHostAddress const& ip, int kind, QByteArray const& image);

    std::unique_ptr<FirmwareServer> make_server();
    bool serving(quint32 ip) const;
    void serve();
    void fetch_finished(FirmwareServer* server, quint64 id);
    void stop_ota_server();
    void toast(QString const& title, QString const& body, bool error);

    std::unique_ptr<QNetworkAccessManager> network_manager;
    DevListManager& dev_list_manager;

    // Firmware downloads in flight, one per image address, each on its own
    // standard thread; the list is the HTTP thread's own.
    std::list<std::shared_ptr<download_t>> downloads;

    // Firmware download and server state.
    std::unique_ptr<FirmwareServer> ota_server;
    std::atomic<int> ota_port;
    QByteArray comm_image;
    QByteArray driver_image;
    QUrl last_ota_url;
    int last_ota_kind = -1;
    std::atomic<int> pending_downloads{0};
    QMutex image_lock;

    // Where each stored image came from: an image is only reused for the
    // very address it was downloaded from.
    QUrl comm_image_url;
    QUrl driver_image_url;

    int const first_ota_port;
    int transfer_timeout_ms = default_transfer_timeout_ms;
    int firmware_deadline_ms = default_firmware_deadline_ms;
    int param_list_deadline_ms = default_param_list_deadline_ms;
    QString firmware_authorities;
    AddressFinder address_finder;

    // Server lifecycle, shared by the HTTP thread, the server thread and the
    // server's workers. Raising the count with the decision to bind, and
    // the server thread's last look at the count with its end, are each one
    // step under this lock, so no instruction is left without a server.
    mutable std::mutex server_lock;
    std::condition_variable server_ended;
    std::deque<ota_fetch_t> pending_fetches;
    std::unique_ptr<FirmwareServer> next_server; // bound while the previous one stops
    bool server_stop_requested = false;
    bool server_thread_running = false;
    bool shutting_down = false;
    quint64 next_fetch_id = 1;
    std::thread server_thread;
};
