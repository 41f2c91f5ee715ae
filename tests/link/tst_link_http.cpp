// The HTTP thread against the actuator simulator and small fake peers on
// loopback: the configuration image ("/param_list" read, seal check, write),
// the firmware download and the firmware server.
//
// Addresses of this program: 127.0.6.x; the PC side is 127.0.0.1.
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "busy_on_signal.h"
#include "control_timer.h"
#include "dead_resolver.h"
#include "http_stand_in.h"
#include "gzip_answer.h"
#include "hostile_http.h"
#include "link_sim.h"
#include "netns_testbed.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QNetworkReply>
#include <QNetworkInterface>
#include <QProcess>
#include <QRandomGenerator>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <dirent.h>

#include <atomic>
#include <functional>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

QHostAddress address(int n)
{
    return QHostAddress(QStringLiteral("127.0.6.%1").arg(n));
}

const QHostAddress pc(QHostAddress::LocalHost);
constexpr quint16 sim_http_port = 18086;
constexpr quint16 comm_port = 2334;
constexpr quint16 log_port = 6666;
constexpr int image_size = 4096;

// --- Debug lines, from any thread ---
QMutex log_mutex;
QStringList log_lines;
QtMessageHandler previous_handler = nullptr;

void capture(QtMsgType type, QMessageLogContext const& context, QString const& message)
{
    {
        QMutexLocker locker(&log_mutex);
        log_lines << message;
    }
    if (previous_handler)
        previous_handler(type, context, message);
}

int log_count(QString const& text)
{
    QMutexLocker locker(&log_mutex);
    int n = 0;
    for (QString const& line : log_lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}

void clear_log()
{
    QMutexLocker locker(&log_mutex);
    log_lines.clear();
}

// IEEE 802.3 CRC-32, bit by bit, independent of the program's table.
quint32 reference_crc32(char const* data, int size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

QByteArray pattern(int size, quint32 seed)
{
    QByteArray data(size, '\0');
    quint32 x = seed * 2654435761u + 1u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x);
    }
    return data;
}

// Bytes 0-3: little-endian CRC-32 of bytes 4-4095.
void seal(QByteArray& image)
{
    const quint32 crc = reference_crc32(image.constData() + 4, image_size - 4);
    for (int i = 0; i < 4; ++i)
        image[i] = char((crc >> (8 * i)) & 0xFF);
}

QByteArray sealed_image(quint32 seed)
{
    QByteArray image = pattern(image_size, seed);
    seal(image);
    return image;
}

// What the actuator thread is handed for a read: FF FF over the seal's low half.
QByteArray marked(QByteArray image)
{
    image[0] = char(0xFF);
    image[1] = char(0xFF);
    return image;
}

// A free port whose next port is free too (the server moves on to it),
// below the kernel's ephemeral range: a client socket of this or another test
// is never given one of them behind the test's back.
int free_port()
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        int const port = QRandomGenerator::global()->bounded(20000, 32000);
        QTcpServer first;
        QTcpServer second;
        if (first.listen(QHostAddress::AnyIPv4, quint16(port))
            && second.listen(QHostAddress::AnyIPv4, quint16(port + 1)))
            return port;
    }
    return 0;
}

bool port_open(int port)
{
    QTcpSocket socket;
    socket.connectToHost(pc, quint16(port));
    bool const open = socket.waitForConnected(1000);
    socket.abort();
    return open;
}

// A fake actuator or cloud file server.
using FakeHttp = HttpStandIn;

// A peer that takes connections and never answers.
struct SilentPeer
{
    explicit SilentPeer(QHostAddress const& host) { bound = server.listen(host, 0); }
    QTcpServer server;
    bool bound = false;
};

struct Fetch
{
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// GET of "/ota.bin" from a given actuator address, to the end of the answer.
Fetch fetch_ota(QHostAddress const& from, int port, QByteArray const& path = "/ota.bin")
{
    Fetch result;
    QTcpSocket socket;
    if (!socket.bind(from)) {
        qWarning() << "cannot bind" << from;
        return result;
    }
    socket.connectToHost(pc, quint16(port));
    if (!socket.waitForConnected(3000))
        return result;
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray raw;
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 15000) {
        socket.waitForReadyRead(200);
        raw += socket.readAll();
    }
    raw += socket.readAll();
    int const head_end = raw.indexOf("\r\n\r\n");
    if (head_end < 0 || !raw.startsWith("HTTP/1.1 "))
        return result;
    result.status = raw.mid(9, 3).toInt();
    result.head = raw.left(head_end + 2).toLower();
    result.body = raw.mid(head_end + 4);
    return result;
}

// A channel or page left out of a set-up; never built, never destroyed.
template <typename T>
std::unique_ptr<T> const& none()
{
    static std::unique_ptr<T>& nothing = *new std::unique_ptr<T>();
    return nothing;
}

struct Toast
{
    QString title;
    QString body;
    QString icon;
};

// A failed download's toast, saying why: `reason` a pattern of the why.
bool failure_says(Toast const& toast, QString const& reason)
{
    return QRegularExpression(QStringLiteral("^获取固件失败：") + reason + QLatin1Char('$'))
        .match(toast.body)
        .hasMatch();
}

// Past this many bytes an answer was read without its cap.
constexpr qint64 flood_bytes = qint64(16) << 20;

class FileServer;

} // namespace

class TestLinkHttp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void image_round_trip_with_simulator();
    void image_read_data();
    void image_read();
    void image_read_dead_host_data();
    void image_read_dead_host();
    void image_write_data();
    void image_write();
    void image_answer_over_the_cap_aborted_data();
    void image_answer_over_the_cap_aborted();
    void write_answer_held_to_the_cap_while_the_thread_is_busy();
    void gzip_answers_held_to_their_caps_data();
    void gzip_answers_held_to_their_caps();
    void image_result_for_cleared_actuator_dropped();
    void image_read_and_write_reach_their_own_actuators();
    void image_through_actuator_thread();

    void same_network_segment_data();
    void same_network_segment();
    void local_address_search();

    void upgrade_through_simulator();
    void two_instructions_and_strangers();
    void repeated_address();
    void each_instruction_gets_its_own_image();
    void idle_connection_does_not_hold_the_server();
    void one_download_for_a_batch_data();
    void one_download_for_a_batch();
    void bind_failure_tells_nobody();
    void client_disconnects_mid_transfer();
    void download_failures_data();
    void download_failures();
    void firmware_taken_only_when_complete_data();
    void firmware_taken_only_when_complete();
    void firmware_cut_inside_a_chunk_never_taken_data();
    void firmware_cut_inside_a_chunk_never_taken();
    void trickled_answers_end_at_their_deadline_data();
    void trickled_answers_end_at_their_deadline();
    void image_reused_only_for_its_own_address();
    void destructor_stops_server();
    void firmware_server_request_head_held();
    void firmware_server_request_head_in_time();
    void firmware_server_stop_not_held_data();
    void firmware_server_stop_not_held();
    void firmware_answer_head_held_data();
    void firmware_answer_head_held();
    void firmware_over_tls_data();
    void firmware_over_tls();
    void exit_not_held_by_a_name_lookup();
    void firmware_from_a_name_with_a_dead_first_address();
    void deadline_holds_in_the_name_lookup();
    void nothing_runs_after_the_end_data();
    void nothing_runs_after_the_end();
    void unmodified_path_in_testbed();

private:
    // A started HTTP thread wired to the test's collectors.
    std::unique_ptr<HttpThread> make_thread(DevListManager& registry, int first_port = 0);
    void invoke_send(HttpThread& http, QUrl const& url, QByteArray const& data, bool get);
    void invoke_ota(HttpThread& http, QUrl const& url, QHostAddress const& ip, int kind);
    int pending_upgrade(FileServer& cloud, DevListManager& registry, std::unique_ptr<HttpThread>& http,
                        QHostAddress const& actuator, QByteArray const& firmware, int silence_ms);
    qint64 server_end_ms(HostileClient::Script script, int give_up_ms);

    QList<QPair<QByteArray, QHostAddress>> instructions;
    QList<Toast> toasts;
    std::atomic<bool> no_local_address{false};
};

void TestLinkHttp::initTestCase()
{
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
    previous_handler = qInstallMessageHandler(capture);
}

void TestLinkHttp::init()
{
    clear_log();
    instructions.clear();
    toasts.clear();
    no_local_address = false;
}

std::unique_ptr<HttpThread> TestLinkHttp::make_thread(DevListManager& registry, int first_port)
{
    auto http = std::make_unique<HttpThread>(registry, first_port > 0 ? first_port : free_port());
    http->set_transfer_timeout(500);
    http->set_address_finder(
        [this](QHostAddress const&) { return no_local_address ? QString() : QStringLiteral("127.0.0.1"); });
    connect(http.get(), &HttpThread::udp_comm_send_signal, this,
            [this](QByteArray const& data, QHostAddress const& ip) {
                instructions.append({data, ip});
            });
    connect(http.get(), &HttpThread::get_state_signal, this,
            [this](QString title, QString body, QMap<QString, QVariant> icon) {
                toasts.append({title, body, icon.value(QStringLiteral("icon")).toString()});
                QCOMPARE(icon.size(), 1);
            });
    start_channel(*http, QThread::HighPriority);
    return http;
}

void TestLinkHttp::invoke_send(HttpThread& http, QUrl const& url, QByteArray const& data, bool get)
{
    QMetaObject::invokeMethod(
        &http, [&http, url, data, get] { http.http_send_slot(url, data, get); }, Qt::QueuedConnection);
}

void TestLinkHttp::invoke_ota(HttpThread& http, QUrl const& url, QHostAddress const& ip, int kind)
{
    QMetaObject::invokeMethod(
        &http, [&http, url, ip, kind] { http.http_ota_slot(url, ip, kind); }, Qt::QueuedConnection);
}

// --- Configuration image ---

void TestLinkHttp::image_round_trip_with_simulator()
{
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--first-address"),
                       address(10).toString(), QStringLiteral("--generations"), QStringLiteral("3"),
                       QStringLiteral("--discovery-address"), address(250).toString(), QStringLiteral("--http-port"),
                       QString::number(sim_http_port)}));
    DevListManager registry;
    registry.add_dev_item(address(10), {}, {}, {}, QStringLiteral("m"), 3);
    QList<QByteArray> results;
    connect(registry.get_dev_manager(address(10)), &DevItemManager::http_signal, this,
            [&results](QByteArray const& data, qlonglong time) {
                results << data;
                QCOMPARE(time, 0);
            });
    auto http = make_thread(registry);
    const QUrl url(QStringLiteral("http://%1:%2/param_list").arg(address(10).toString()).arg(sim_http_port));

    invoke_send(*http, url, {}, true);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 5000);
    QByteArray image = results.takeFirst();
    QCOMPARE(image.size(), image_size);
    QCOMPARE(quint8(image[0]), quint8(0xFF));
    QCOMPARE(quint8(image[1]), quint8(0xFF));
    // Bytes 2 and 3 still hold the seal's upper half.
    const quint32 crc = reference_crc32(image.constData() + 4, image_size - 4);
    QCOMPARE(quint8(image[2]), quint8(crc >> 16));
    QCOMPARE(quint8(image[3]), quint8(crc >> 24));

    // Change one value, seal, write, read back.
    image[100] = char(image[100] ^ 0x5A);
    seal(image);
    invoke_send(*http, url, image, false);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 5000);
    QCOMPARE(results.takeFirst(), QByteArray("\xFE\xFF", 2));
    invoke_send(*http, url, {}, true);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 5000);
    QCOMPARE(results.takeFirst(), marked(image));

    // A write with a broken seal is refused by the actuator: nothing handed on.
    QByteArray broken = image;
    broken[200] = char(broken[200] ^ 1);
    invoke_send(*http, url, broken, false);
    QTRY_COMPARE_WITH_TIMEOUT(log_count(QStringLiteral("网络错误:")), 1, 5000);
    QVERIFY(wait_past_in(*http, 100));
    drain(*http);
    QCOMPARE(results.size(), 0);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::image_read_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("handed"); // empty: nothing handed on
    QTest::addColumn<QString>("debug");

    const QByteArray good = sealed_image(7);
    const QString dropped = QStringLiteral("param_list dropped");
    QTest::addRow("sealed image") << 200 << good << marked(good) << QString();
    QTest::addRow("longer body keeps the image") << 200 << good + pattern(904, 3) << marked(good) << QString();
    QTest::addRow("4095 bytes") << 200 << good.left(4095) << QByteArray() << dropped;
    QTest::addRow("empty body") << 200 << QByteArray() << QByteArray() << dropped;
    for (int byte : {0, 1, 2, 3, 4, 2048, 4095}) {
        QByteArray flipped = good;
        flipped[byte] = char(flipped[byte] ^ 0x10);
        QTest::addRow("bit flipped in byte %d", byte) << 200 << flipped << QByteArray() << dropped;
    }
    QTest::addRow("404 with a sealed body") << 404 << good << QByteArray() << QStringLiteral("请求错误:");
    QTest::addRow("500 with a sealed body") << 500 << good << QByteArray() << QStringLiteral("请求错误:");
    // The status of an answer without error is not looked at.
    QTest::addRow("203 with a sealed body") << 203 << good << marked(good) << QString();
}

void TestLinkHttp::image_read()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, handed);
    QFETCH(QString, debug);

    FakeHttp actuator(address(20));
    QVERIFY(actuator.port > 0);
    actuator.server.Get("/param_list", [&](httplib::Request const&, httplib::Response& response) {
        response.status = status;
        response.set_content(body.toStdString(), "application/octet-stream");
    });
    DevListManager registry;
    registry.add_dev_item(address(20), {}, {}, {}, QStringLiteral("m"), 3);
    QList<QByteArray> results;
    connect(registry.get_dev_manager(address(20)), &DevItemManager::http_signal, this,
            [&results](QByteArray const& data, qlonglong) { results << data; });
    auto http = make_thread(registry);

    invoke_send(*http, QUrl(QStringLiteral("http://%1:%2/param_list").arg(address(20).toString()).arg(actuator.port)),
                {}, true);
    if (handed.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(log_count(debug), 1, 5000);
        QVERIFY(wait_past_in(*http, 100));
        drain(*http);
        QCOMPARE(results.size(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 5000);
        QCOMPARE(results.front().size(), image_size);
        QCOMPARE(results.front(), handed);
    }
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::image_read_dead_host_data()
{
    QTest::addColumn<bool>("get");
    QTest::addColumn<bool>("listening");
    QTest::addRow("read, refused") << true << false;
    QTest::addRow("read, never answers") << true << true;
    QTest::addRow("write, refused") << false << false;
    QTest::addRow("write, never answers") << false << true;
}

void TestLinkHttp::image_read_dead_host()
{
    QFETCH(bool, get);
    QFETCH(bool, listening);

    SilentPeer peer(address(25));
    QVERIFY(peer.bound);
    const quint16 port = peer.server.serverPort();
    if (!listening)
        peer.server.close();
    DevListManager registry;
    registry.add_dev_item(address(25), {}, {}, {}, QStringLiteral("m"), 3);
    QList<QByteArray> results;
    connect(registry.get_dev_manager(address(25)), &DevItemManager::http_signal, this,
            [&results](QByteArray const& data, qlonglong) { results << data; });
    auto http = make_thread(registry);

    QElapsedTimer timer;
    timer.start();
    invoke_send(*http, QUrl(QStringLiteral("http://%1:%2/param_list").arg(address(25).toString()).arg(port)),
                sealed_image(1), get);
    QTRY_COMPARE_WITH_TIMEOUT(log_count(get ? QStringLiteral("请求错误:") : QStringLiteral("网络错误:")), 1, 5000);
    QVERIFY(timer.elapsed() < 4000);
    QCOMPARE(results.size(), 0);
    // A write that never arrived is told to the user, naming the actuator;
    // a failed read stays a debug line (the page simply shows no image).
    if (get) {
        QCOMPARE(toasts.size(), 0);
    } else {
        // The toast is queued to this thread after the debug line is written.
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 5000);
        QCOMPARE(toasts.at(0).title, address(25).toString());
        QCOMPARE(toasts.at(0).body, QStringLiteral("配置参数设置失败"));
        QCOMPARE(toasts.at(0).icon, QStringLiteral(":img/error.png"));
    }
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::image_write_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("debug");
    QTest::addRow("200") << 200 << QString();
    QTest::addRow("201") << 201 << QString();
    QTest::addRow("202") << 202 << QStringLiteral("PUT请求失败，状态码: 202");
    QTest::addRow("204") << 204 << QStringLiteral("PUT请求失败，状态码: 204");
    QTest::addRow("500") << 500 << QStringLiteral("网络错误:");
}

void TestLinkHttp::image_write()
{
    QFETCH(int, status);
    QFETCH(QString, debug);

    FakeHttp actuator(address(21));
    QVERIFY(actuator.port > 0);
    std::mutex mutex;
    std::string received;
    actuator.server.Put("/param_list", [&](httplib::Request const& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> locker(mutex);
            received = request.body;
        }
        response.status = status;
    });
    DevListManager registry;
    registry.add_dev_item(address(21), {}, {}, {}, QStringLiteral("m"), 3);
    QList<QByteArray> results;
    connect(registry.get_dev_manager(address(21)), &DevItemManager::http_signal, this,
            [&results](QByteArray const& data, qlonglong) { results << data; });
    auto http = make_thread(registry);

    const QByteArray image = sealed_image(11);
    invoke_send(*http, QUrl(QStringLiteral("http://%1:%2/param_list").arg(address(21).toString()).arg(actuator.port)),
                image, false);
    if (debug.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 5000);
        QCOMPARE(results.front(), QByteArray("\xFE\xFF", 2));
        QCOMPARE(toasts.size(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(log_count(debug), 1, 5000);
        QVERIFY(wait_past_in(*http, 100));
        drain(*http);
        QCOMPARE(results.size(), 0);
        // A refused write is a failure the user sees, with the actuator's address.
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).title, address(21).toString());
        QCOMPARE(toasts.at(0).body, QStringLiteral("配置参数设置失败"));
        QCOMPARE(toasts.at(0).icon, QStringLiteral(":img/error.png"));
    }
    std::lock_guard<std::mutex> locker(mutex);
    QCOMPARE(QByteArray::fromStdString(received), image);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::image_answer_over_the_cap_aborted_data()
{
    QTest::addColumn<bool>("get");
    QTest::addColumn<bool>("endless");
    QTest::addRow("read, never ends") << true << true;
    QTest::addRow("write, answer never ends") << false << true;
    QTest::addRow("read, one byte over 64 KiB") << true << false;
}

void TestLinkHttp::image_answer_over_the_cap_aborted()
{
    QFETCH(bool, get);
    QFETCH(bool, endless);

    // A sealed image first, then more: a peer that keeps sending must not
    // make the tool buffer without limit.
    const QByteArray image = sealed_image(9);
    const QByteArray finite = image + pattern(int(HttpThread::max_param_list_size) + 1 - image_size, 4);
    FakeHttp actuator(address(22));
    QVERIFY(actuator.port > 0);
    std::atomic<qint64> served{0};
    auto const answer = [&](httplib::Request const&, httplib::Response& response) {
        if (!endless) {
            response.set_content(finite.toStdString(), "application/octet-stream");
            return;
        }
        response.set_chunked_content_provider(
            "application/octet-stream", [&, chunk = std::string(16384, 'x'),
                                         pace = std::make_shared<GigabitPace>()](size_t, httplib::DataSink& sink) {
                if (served.load() == 0)
                    sink.write(image.constData(), size_t(image.size()));
                pace->before_sending(chunk.size());
                served += qint64(chunk.size());
                // Stops only when the tool hangs up (or at 1 GiB).
                return sink.write(chunk.data(), chunk.size()) && served.load() < (qint64(1) << 30);
            });
    };
    actuator.server.Get("/param_list", answer);
    actuator.server.Put("/param_list", answer);
    DevListManager registry;
    registry.add_dev_item(address(22), {}, {}, {}, QStringLiteral("m"), 3);
    QList<QByteArray> results;
    connect(registry.get_dev_manager(address(22)), &DevItemManager::http_signal, this,
            [&results](QByteArray const& data, qlonglong) { results << data; });
    auto http = make_thread(registry);
    http->set_transfer_timeout(30000); // the cap, not the time-out, must end it

    // Once an endless answer to a read has begun, the tool's thread is held
    // busy a while, as a loaded machine may hold it: what Qt reads ahead of
    // it must hold the peer back meanwhile.
    std::atomic<qint64> served_while_held{-1};
    std::unique_ptr<BusyOnSignal> hold;
    if (endless && get)
        hold = std::make_unique<BusyOnSignal>(
            "readyRead",
            [&served, &served_while_held] {
                QElapsedTimer held;
                held.start();
                while (served.load() < flood_bytes && held.elapsed() < 1000)
                    QThread::msleep(5);
                served_while_held = served.load();
            },
            [&served](QObject* caller) { return qobject_cast<QNetworkReply*>(caller) && served.load() > 0; });

    QElapsedTimer capping;
    capping.start();
    invoke_send(*http, QUrl(QStringLiteral("http://%1:%2/param_list").arg(address(22).toString()).arg(actuator.port)),
                image, get);
    QTRY_COMPARE_WITH_TIMEOUT(log_count(QStringLiteral("param_list answer over 65536 bytes")), 1, 20000);
    // How long the threads of this exchange took to meet the cap, on this
    // machine as loaded now: the scale the stop below is judged by.
    qint64 const cap_ms = capping.elapsed();
    if (endless)
        QTRY_COMPARE_WITH_TIMEOUT(log_count(get ? QStringLiteral("请求错误:") : QStringLiteral("网络错误:")), 1, 20000);
    QVERIFY(wait_past_in(*http, 100));
    drain(*http);
    QCOMPARE(results.size(), 0);
    // Aborted, not drained: the peer sent little more than the cap. (How
    // much the test server counts as sent after a write's answer was cut is
    // not a measure of what the tool kept: it keeps nothing past the cap.)
    if (endless && get) {
        hold.reset();
        QVERIFY(served_while_held.load() >= 0);
        QVERIFY2(served_while_held.load() < flood_bytes, qPrintable(QString::number(served_while_held.load())));
        QVERIFY2(served.load() < 16 * 1024 * 1024, qPrintable(QString::number(served.load())));
    }
    QElapsedTimer stopping;
    stopping.start();
    QVERIFY(stop_channel(*http));
    // Not held by the peer, which would send on until the 1 GiB is out.
    qint64 const allowed_ms = 2000 + 4 * cap_ms;
    QVERIFY2(stopping.elapsed() < allowed_ms,
             qPrintable(QStringLiteral("%1 ms, allowed %2 ms").arg(stopping.elapsed()).arg(allowed_ms)));
}

// Qt reads an answer in a thread of its own and hears of the cap from the
// tool's HTTP thread. That thread may be busy, on a loaded machine, just as
// the actuator begins an endless answer to a write; Qt must not read on
// without the cap meanwhile. Here the tool's thread is held busy from the
// moment it hears that the image is out (where a loaded machine showed it).
void TestLinkHttp::write_answer_held_to_the_cap_while_the_thread_is_busy()
{
    const QByteArray image = sealed_image(9);
    FakeHttp actuator(address(22));
    QVERIFY(actuator.port > 0);
    DevListManager registry;
    registry.add_dev_item(address(22), {}, {}, {}, QStringLiteral("m"), 3);
    QList<QByteArray> results;
    connect(registry.get_dev_manager(address(22)), &DevItemManager::http_signal, this,
            [&results](QByteArray const& data, qlonglong) { results << data; });
    auto http = make_thread(registry);
    http->set_transfer_timeout(30000);

    static std::atomic<qint64> served{0};
    static std::atomic<qint64> served_while_busy{-1};
    served = 0;
    served_while_busy = -1;
    std::mutex mutex;
    QByteArray received;
    actuator.server.Put("/param_list", [&](httplib::Request const& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> locker(mutex);
            received = QByteArray::fromStdString(request.body);
        }
        response.set_chunked_content_provider(
            "application/octet-stream", [chunk = std::string(16384, 'x')](size_t, httplib::DataSink& sink) {
                served += qint64(chunk.size());
                return sink.write(chunk.data(), chunk.size()) && served.load() < (qint64(1) << 30);
            });
    });
    BusyOnSignal busy("uploadProgress", [] {
        QElapsedTimer held;
        held.start();
        while (served.load() < flood_bytes && held.elapsed() < 1500)
            QThread::msleep(5);
        served_while_busy = served.load();
    });

    invoke_send(*http, QUrl(QStringLiteral("http://%1:%2/param_list").arg(address(22).toString()).arg(actuator.port)),
                image, false);
    QTRY_VERIFY_WITH_TIMEOUT(served_while_busy.load() >= 0, 20000);
    // What the actuator could push while the tool's thread was busy: the
    // sockets' buffers and the cap, not a flood.
    QVERIFY2(served_while_busy.load() < flood_bytes, qPrintable(QString::number(served_while_busy.load())));
    QTRY_COMPARE_WITH_TIMEOUT(log_count(QStringLiteral("param_list answer over 65536 bytes")), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(log_count(QStringLiteral("网络错误:")), 1, 20000);
    QVERIFY(wait_past_in(*http, 100));
    drain(*http);
    QCOMPARE(results.size(), 0);
    {
        std::lock_guard<std::mutex> locker(mutex);
        QCOMPARE(received, image);
    }
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::gzip_answers_held_to_their_caps_data()
{
    QTest::addColumn<QString>("request");
    QTest::addRow("image read") << "get";
    QTest::addRow("image write's answer") << "put";
    QTest::addRow("firmware download") << "firmware";
}

// A peer that answers gzip-compressed whatever it was asked: a quarter of a
// megabyte on the wire, 256 MiB once inflated. Every cap counts what the
// tool holds, so the answer must cost no more than its wire bytes.
void TestLinkHttp::gzip_answers_held_to_their_caps()
{
    QFETCH(QString, request);
    static const QByteArray bomb = gzip_of_zeros(qint64(256) << 20);
    QVERIFY(bomb.size() > 0 && bomb.size() < 1024 * 1024);
    FakeHttp peer(address(23));
    QVERIFY(peer.port > 0);
    std::atomic<int> answered{0};
    auto const answer = [&](httplib::Request const&, httplib::Response& response) {
        response.set_header("Content-Encoding", "gzip");
        // A type the server library never compresses itself.
        response.set_content(bomb.toStdString(), "application/octet-stream");
        ++answered;
    };
    peer.server.Get("/param_list", answer);
    peer.server.Put("/param_list", answer);
    peer.server.Get("/v3/image.bin", answer);
    DevListManager registry;
    registry.add_dev_item(address(23), {}, {}, {}, QStringLiteral("m"), 3);
    QList<QByteArray> results;
    connect(registry.get_dev_manager(address(23)), &DevItemManager::http_signal, this,
            [&results](QByteArray const& data, qlonglong) { results << data; });
    auto http = make_thread(registry);
    http->set_transfer_timeout(30000);

    bool const peak_reset = reset_peak_memory();
    const qint64 before_kib = process_memory_kib("VmRSS:");
    const QString base = QStringLiteral("http://%1:%2").arg(address(23).toString()).arg(peer.port);
    if (request == QLatin1String("firmware")) {
        invoke_ota(*http, QUrl(base + QStringLiteral("/v3/image.bin")), address(24), 0);
        // Started, then ended either way (an image or a failure).
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, 20000);
    } else {
        invoke_send(*http, QUrl(base + QStringLiteral("/param_list")), sealed_image(3),
                    request == QLatin1String("get"));
        // Whatever came is no configuration image, nor an acknowledged write.
        QTRY_VERIFY_WITH_TIMEOUT(log_count(QStringLiteral("param_list")) + log_count(QStringLiteral("请求错误:"))
                                         + log_count(QStringLiteral("网络错误:"))
                                         + log_count(QStringLiteral("PUT请求失败"))
                                     >= 1,
                                 20000);
        QVERIFY(wait_past_in(*http, 100));
        drain(*http);
        if (request == QLatin1String("get"))
            QCOMPARE(results.size(), 0);
    }
    QCOMPARE(answered.load(), 1);
    const qint64 peak_kib = process_memory_kib(peak_reset ? "VmHWM:" : "VmRSS:");
    qInfo("resident memory: %lld kB before, %lld kB at the peak", before_kib, peak_kib);
    QVERIFY2(peak_kib - before_kib < 48 * 1024,
             qPrintable(QStringLiteral("%1 kB at the peak, %2 kB before").arg(peak_kib).arg(before_kib)));
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::image_result_for_cleared_actuator_dropped()
{
    FakeHttp actuator(address(22));
    QVERIFY(actuator.port > 0);
    std::atomic<int> answered{0};
    const QByteArray good = sealed_image(5);
    actuator.server.Get("/param_list", [&](httplib::Request const&, httplib::Response& response) {
        response.set_content(good.toStdString(), "application/octet-stream");
        ++answered;
    });
    actuator.server.Put("/param_list", [&](httplib::Request const&, httplib::Response& response) {
        response.status = 200;
        ++answered;
    });
    DevListManager registry;
    registry.add_dev_item(address(22), {}, {}, {}, QStringLiteral("m"), 3);
    QList<QByteArray> results;
    connect(registry.get_dev_manager(address(22)), &DevItemManager::http_signal, this,
            [&results](QByteArray const& data, qlonglong) { results << data; });
    auto http = make_thread(registry);
    registry.clear_dev_item();

    const QUrl url(QStringLiteral("http://%1:%2/param_list").arg(address(22).toString()).arg(actuator.port));
    invoke_send(*http, url, {}, true);
    invoke_send(*http, url, good, false);
    QTRY_COMPARE_WITH_TIMEOUT(answered.load(), 2, 5000);
    QVERIFY(wait_past_in(*http, 300));
    drain(*http);
    QCOMPARE(results.size(), 0);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::image_read_and_write_reach_their_own_actuators()
{
    FakeHttp first(address(23)), second(address(24));
    QVERIFY(first.port > 0 && second.port > 0);
    const QByteArray good = sealed_image(9);
    first.server.Get("/param_list", [&](httplib::Request const&, httplib::Response& response) {
        response.set_content(good.toStdString(), "application/octet-stream");
    });
    second.server.Put("/param_list",
                      [](httplib::Request const&, httplib::Response& response) { response.status = 201; });
    DevListManager registry;
    registry.add_dev_item(address(23), {}, {}, {}, QStringLiteral("a"), 3);
    registry.add_dev_item(address(24), {}, {}, {}, QStringLiteral("b"), 3);
    QList<QByteArray> at23, at24;
    connect(registry.get_dev_manager(address(23)), &DevItemManager::http_signal, this,
            [&at23](QByteArray const& data, qlonglong) { at23 << data; });
    connect(registry.get_dev_manager(address(24)), &DevItemManager::http_signal, this,
            [&at24](QByteArray const& data, qlonglong) { at24 << data; });
    auto http = make_thread(registry);

    invoke_send(*http, QUrl(QStringLiteral("http://%1:%2/param_list").arg(address(23).toString()).arg(first.port)), {},
                true);
    invoke_send(*http, QUrl(QStringLiteral("http://%1:%2/param_list").arg(address(24).toString()).arg(second.port)),
                good, false);
    QTRY_COMPARE_WITH_TIMEOUT(at23.size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(at24.size(), 1, 5000);
    QVERIFY(wait_past_in(*http, 100));
    drain(*http);
    QCOMPARE(at23, QList<QByteArray>{marked(good)});
    QCOMPARE(at24, QList<QByteArray>{QByteArray("\xFE\xFF", 2)});
    QVERIFY(stop_channel(*http));
}

// The road of the pages: request on the registry entry, the actuator
// thread's send route, this thread, the simulator on port 80, and back to
// the actuator thread's handler.
void TestLinkHttp::image_through_actuator_thread()
{
    SimProcess sim;
    if (!sim.start({QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--first-address"),
                    address(60).toString(), QStringLiteral("--generations"), QStringLiteral("3"),
                    QStringLiteral("--discovery-address"), address(252).toString()}))
        QSKIP("the simulator cannot take port 80 here (needs root in a loopback namespace)");
    QElapsedTimer clock;
    clock.start();
    DevListManager registry;
    registry.clock = &clock;
    registry.add_dev_item(address(60), {}, {}, QStringLiteral("3.0.1.2"), QStringLiteral("m"), 3);
    std::unique_ptr<HttpThread> http = make_thread(registry);
    registry.create_dev_item_thread(none<UdpCommThread>(), none<UdpCtrlThread>(), none<UdpFastThread>(),
                                    none<UdpLogThread>(), http);
    DevItemManager* entry = registry.get_dev_manager(address(60));
    QVERIFY(entry != nullptr && entry->thread != nullptr);
    QStringList events;
    connect(entry->thread, &ActuatorThread::update_info_signal, this,
            [&events](QString const& str, QString const&, QString const&) { events << str; });
    auto const stored_image = [entry] { return entry->thread->info_data.config_image.get(); };

    emit entry->tx_signal(QStringLiteral("rmaio_get_ctrl_config"));
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("rmaio_get_ctrl_config")), 5000);
    QByteArray image = stored_image();
    QCOMPARE(image.size(), image_size);
    QCOMPARE(reference_crc32(image.constData() + 4, image_size - 4),
             quint32(quint8(image[0])) | quint32(quint8(image[1])) << 8 | quint32(quint8(image[2])) << 16
                 | quint32(quint8(image[3])) << 24);

    image[64] = char(image[64] ^ 0x21);
    ActuatorProtocol::ActuatorTxData data;
    data.config_image = image;
    events.clear();
    emit entry->tx_data_signal(QStringLiteral("rmaio_set_ctrl_config"), data);
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("rmaio_set_ctrl_config")), 5000);
    emit entry->tx_signal(QStringLiteral("rmaio_get_ctrl_config"));
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("rmaio_get_ctrl_config")), 5000);
    QCOMPARE(stored_image().mid(4), image.mid(4));
    QVERIFY(ActuatorProtocol::check_config_image(stored_image()));

    registry.clear_dev_item();
    QVERIFY(stop_channel(*http));
}

// --- PC address ---

// Address arithmetic only: these addresses are compared, never sent to.
void TestLinkHttp::same_network_segment_data()
{
    // clang-format off
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("same");
    QTest::addRow("same /24") << "192.168.137.1" << "192.168.137.100" << "255.255.255.0" << true;
    QTest::addRow("other /24") << "192.168.137.1" << "192.168.138.1" << "255.255.255.0" << false;
    QTest::addRow("same /16") << "10.1.2.3" << "10.1.200.4" << "255.255.0.0" << true;
    QTest::addRow("split by /25") << "192.168.137.1" << "192.168.137.200" << "255.255.255.128" << false;
    QTest::addRow("zero mask") << "1.2.3.4" << "200.1.1.1" << "0.0.0.0" << true;
    QTest::addRow("host mask, equal") << "127.0.0.7" << "127.0.0.7" << "255.255.255.255" << true;
    QTest::addRow("host mask, other") << "127.0.0.7" << "127.0.0.8" << "255.255.255.255" << false;
    // clang-format on
}

void TestLinkHttp::same_network_segment()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, mask);
    QFETCH(bool, same);
    QCOMPARE(HttpThread::Same_network_segment(QHostAddress(a).toIPv4Address(), QHostAddress(b).toIPv4Address(),
                                              QHostAddress(mask).toIPv4Address()),
             same);
}

void TestLinkHttp::local_address_search()
{
    // Loopback never counts as the PC's address on an actuator's subnet.
    QCOMPARE(HttpThread::getActiveIPv4Address(address(1)), QString());
    QCOMPARE(HttpThread::getActiveIPv4Address(QHostAddress(QHostAddress::LocalHost)), QString());
    // Where the machine has a wired IPv4 interface, a device on its subnet
    // finds an address of that subnet (only the interface list is read).
    for (QNetworkInterface const& interface : QNetworkInterface::allInterfaces()) {
        auto const flags = interface.flags();
        if (interface.type() != QNetworkInterface::Ethernet || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (QNetworkAddressEntry const& entry : interface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.broadcast().isNull()
                || entry.netmask().isNull())
                continue;
            const quint32 mask = entry.netmask().toIPv4Address();
            const QHostAddress device((entry.ip().toIPv4Address() & mask) | (~mask & 1u));
            const QString found = HttpThread::getActiveIPv4Address(device);
            QVERIFY(!found.isEmpty());
            QVERIFY(
                HttpThread::Same_network_segment(QHostAddress(found).toIPv4Address(), device.toIPv4Address(), mask));
        }
    }
}

// --- Firmware ---

namespace {

// A cloud file server: GET "/v3/<name>" answers the stored image and
// counts the downloads.
class FileServer : public FakeHttp
{
public:
    explicit FileServer(QHostAddress const& host = QHostAddress(QHostAddress::LocalHost))
        : FakeHttp(host, false)
    {
        server.Get("/v3/(.*)", [this](httplib::Request const& request, httplib::Response& response) {
            if (holding && !hold())
                return;
            std::lock_guard<std::mutex> locker(mutex);
            const std::string name = request.matches[1];
            ++hits[name];
            const auto it = files.find(name);
            if (it == files.end()) {
                response.status = 404;
                return;
            }
            response.set_content(it->second.toStdString(), "application/octet-stream");
        });
        listen();
    }
    // Its handler uses the members below: the server ends first.
    ~FileServer() { stop(); }
    void put(std::string const& name, QByteArray const& data)
    {
        std::lock_guard<std::mutex> locker(mutex);
        files[name] = data;
    }
    int hit_count(std::string const& name)
    {
        std::lock_guard<std::mutex> locker(mutex);
        return hits[name];
    }
    QUrl file_url(QString const& name) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/v3/%2").arg(port).arg(name));
    }

    std::mutex mutex;
    std::map<std::string, QByteArray> files;
    std::map<std::string, int> hits;
    // Answers are held back until release() while this is set.
    std::atomic<bool> holding{false};
};

QJsonObject instruction_object(QByteArray const& data)
{
    return QJsonDocument::fromJson(data).object();
}

int instruction_port(QByteArray const& data)
{
    return QUrl(instruction_object(data).value(QStringLiteral("property")).toString()).port();
}

} // namespace

void TestLinkHttp::upgrade_through_simulator()
{
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--first-address"),
                       address(30).toString(), QStringLiteral("--generations"), QStringLiteral("3"),
                       QStringLiteral("--discovery-address"), address(251).toString(), QStringLiteral("--http-port"),
                       QString::number(sim_http_port), QStringLiteral("--ota-delay-ms"), QStringLiteral("100")}));
    FileServer cloud;
    QVERIFY(cloud.port > 0);
    const QByteArray firmware = pattern(300 * 1024, 42);
    cloud.put("orxv3_basic_v3.1.0.bin", firmware);

    DevListManager registry;
    int const first_port = free_port();
    auto http = make_thread(registry, first_port);
    // The comm channel, as the main window wires it, from the PC address.
    QUdpSocket comm;
    QVERIFY(comm.bind(pc, 0));
    connect(http.get(), &HttpThread::udp_comm_send_signal, this,
            [&comm](QByteArray const& data, QHostAddress const& ip) { comm.writeDatagram(data, ip, comm_port); });

    invoke_ota(*http, cloud.file_url(QStringLiteral("orxv3_basic_v3.1.0.bin")), address(30), 0);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 1, 5000);
    QCOMPARE(instructions.front().second, address(30));
    const QJsonObject instruction = instruction_object(instructions.front().first);
    QCOMPARE(instruction.keys(), (QStringList{"method", "property", "reqTarget"}));
    QCOMPARE(instruction.value(QStringLiteral("method")).toString(), QStringLiteral("SET"));
    QCOMPARE(instruction.value(QStringLiteral("reqTarget")).toString(), QStringLiteral("/ota_custom"));
    QCOMPARE(instruction.value(QStringLiteral("property")).toString(),
             QStringLiteral("http://127.0.0.1:%1/ota.bin").arg(first_port));
    QVERIFY(instructions.front().first.contains("\n    \"")); // indented form
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(toasts.at(0).body, QStringLiteral("开始下载固件"));
    QCOMPARE(toasts.at(0).icon, QStringLiteral(":img/ok.svg"));
    QCOMPARE(toasts.at(1).body, QStringLiteral("获取固件成功"));
    QCOMPARE(toasts.at(1).title, QString());

    // The simulator fetches and reports byte count and CRC in its log text.
    const QByteArray report = QStringLiteral("fetched %1 bytes (crc32 %2)")
                                  .arg(firmware.size())
                                  .arg(reference_crc32(firmware.constData(), firmware.size()), 8, 16, QLatin1Char('0'))
                                  .toUtf8();
    QUdpSocket log;
    QVERIFY(log.bind(pc, 0));
    bool reported = false;
    QElapsedTimer timer;
    timer.start();
    while (!reported && timer.elapsed() < 8000) {
        log.writeDatagram(QByteArray(1, '\0'), address(30), log_port);
        if (log.waitForReadyRead(200)) {
            while (log.hasPendingDatagrams())
                reported = reported || log.receiveDatagram().data().contains(report);
        }
    }
    QVERIFY2(reported, report.constData());
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);
    QCOMPARE(http->pending_count(), 0);
    QVERIFY(!port_open(first_port));
    QCOMPARE(cloud.hit_count("orxv3_basic_v3.1.0.bin"), 1);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::two_instructions_and_strangers()
{
    FileServer cloud;
    const QByteArray firmware = pattern(20000, 1);
    cloud.put("a.bin", firmware);
    DevListManager registry;
    auto http = make_thread(registry);

    invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), address(40), 0);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 1, 5000);
    // The same address and kind again: no download, no toasts.
    invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), address(41), 0);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 2, 5000);
    QCOMPARE(cloud.hit_count("a.bin"), 1);
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(instructions.at(1).second, address(41));
    QCOMPARE(http->pending_count(), 2);
    int const port = instruction_port(instructions.at(0).first);
    QCOMPARE(instruction_port(instructions.at(1).first), port);

    // Not instructed: closed unanswered, counts nothing.
    QCOMPARE(fetch_ota(address(42), port).status, 0);
    QCOMPARE(fetch_ota(address(40), port, "/other.bin").status, 404);
    QCOMPARE(http->pending_count(), 2);

    Fetch fetch = fetch_ota(address(40), port);
    QCOMPARE(fetch.status, 200);
    QVERIFY2(fetch.head.contains("\r\ncontent-type: text/plain\r\n"), fetch.head.constData());
    QCOMPARE(fetch.body, firmware);
    QTRY_COMPARE(http->pending_count(), 1);
    QVERIFY(http->ota_server_running());
    // A second fetch for one instruction: closed unanswered, the count stays.
    QCOMPARE(fetch_ota(address(40), port).status, 0);
    QCOMPARE(http->pending_count(), 1);

    fetch = fetch_ota(address(41), port);
    QCOMPARE(fetch.status, 200);
    QCOMPARE(fetch.body, firmware);
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);
    QCOMPARE(http->pending_count(), 0);
    QVERIFY(!port_open(port));
    QCOMPARE(log_count(QStringLiteral("stop")), 1);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::repeated_address()
{
    FileServer cloud;
    const QByteArray firmware = pattern(5000, 2);
    cloud.put("a.bin", firmware);
    DevListManager registry;
    auto http = make_thread(registry);

    invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), address(43), 1);
    invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), address(43), 1);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 2, 5000);
    QCOMPARE(instruction_object(instructions.at(0).first).value(QStringLiteral("reqTarget")).toString(),
             QStringLiteral("/ota_driver_custom"));
    QCOMPARE(http->pending_count(), 2);
    int const port = instruction_port(instructions.at(0).first);
    QCOMPARE(fetch_ota(address(43), port).body, firmware);
    QTRY_COMPARE(http->pending_count(), 1);
    QVERIFY(http->ota_server_running());
    QCOMPARE(fetch_ota(address(43), port).body, firmware);
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);
    QCOMPARE(http->pending_count(), 0);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::each_instruction_gets_its_own_image()
{
    FileServer cloud;
    const QByteArray one = pattern(3000, 3), two = pattern(3100, 4);
    cloud.put("one.bin", one);
    cloud.put("two.bin", two);
    DevListManager registry;
    auto http = make_thread(registry);

    // A communication instruction, then a driver instruction before the first fetch.
    invoke_ota(*http, cloud.file_url(QStringLiteral("one.bin")), address(44), 0);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 1, 5000);
    invoke_ota(*http, cloud.file_url(QStringLiteral("two.bin")), address(45), 1);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 2, 5000);
    // The same address with the other kind downloads again.
    invoke_ota(*http, cloud.file_url(QStringLiteral("two.bin")), address(46), 0);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 3, 5000);
    QCOMPARE(cloud.hit_count("two.bin"), 2);
    int const port = instruction_port(instructions.at(0).first);

    QCOMPARE(fetch_ota(address(45), port).body, two);
    QCOMPARE(fetch_ota(address(44), port).body, one);
    QCOMPARE(fetch_ota(address(46), port).body, two);
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::one_download_for_a_batch_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<QList<int>>("kinds"); // one actuator each, as the batch asks
    QTest::addRow("three actuators, communication firmware") << true << QList<int>{0, 0, 0};
    QTest::addRow("three actuators, driver firmware") << true << QList<int>{1, 1, 1};
    QTest::addRow("one image as both kinds") << true << QList<int>{0, 1, 0};
    QTest::addRow("image missing") << false << QList<int>{0, 0, 0};
}

// A batch upgrade asks for one image for several actuators at once, before
// its download has come: the image is downloaded once, and every actuator
// is told, fetches it and hears its outcome.
void TestLinkHttp::one_download_for_a_batch()
{
    QFETCH(bool, found);
    QFETCH(QList<int>, kinds);
    FileServer cloud;
    const QByteArray firmware = pattern(200 * 1024, 8);
    if (found)
        cloud.put("batch.bin", firmware);
    cloud.holding = true;
    DevListManager registry;
    auto http = make_thread(registry);

    const QUrl url = cloud.file_url(QStringLiteral("batch.bin"));
    for (int i = 0; i < kinds.size(); ++i)
        invoke_ota(*http, url, address(60 + i), kinds.at(i));
    // Every request has reached the HTTP thread, and the first download the
    // file server.
    drain(*http);
    QTRY_VERIFY_WITH_TIMEOUT(!cloud.requests().isEmpty(), 5000);
    QVERIFY(wait_past_in(*http, 200));
    cloud.release();

    QStringList outcomes;
    auto const wait_outcomes = [&] {
        return QTest::qWaitFor(
            [&] {
                outcomes.clear();
                for (Toast const& t : toasts) {
                    if (t.body != QStringLiteral("开始下载固件"))
                        outcomes << t.title + QLatin1Char('|') + t.body + QLatin1Char('|') + t.icon;
                }
                return outcomes.size() >= kinds.size();
            },
            10000);
    };
    QVERIFY(wait_outcomes());
    drain(*http);
    QCOMPARE(cloud.requests(), QStringList{QStringLiteral("/v3/batch.bin")});
    int started = 0;
    for (Toast const& t : toasts)
        started += t.body == QStringLiteral("开始下载固件") ? 1 : 0;
    QCOMPARE(started, 1);
    QString const outcome = found ? QStringLiteral("|获取固件成功|:img/ok.svg")
                                  : QStringLiteral("错误|获取固件失败：服务器回答状态 404|:img/error.png");
    QCOMPARE(outcomes, QStringList(QVector<QString>(kinds.size(), outcome).toList()));
    if (!found) {
        QCOMPARE(instructions.size(), 0);
        QVERIFY(!http->ota_server_running());
        QVERIFY(stop_channel(*http));
        // Nothing of this row is left on its way to the next.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        return;
    }
    // Each actuator is told, in the order it asked, and fetches its image.
    QCOMPARE(instructions.size(), kinds.size());
    int const port = instruction_port(instructions.at(0).first);
    for (int i = 0; i < kinds.size(); ++i) {
        QCOMPARE(instructions.at(i).second, address(60 + i));
        QCOMPARE(instruction_object(instructions.at(i).first).value(QStringLiteral("reqTarget")).toString(),
                 kinds.at(i) == 1 ? QStringLiteral("/ota_driver_custom") : QStringLiteral("/ota_custom"));
        QCOMPARE(instruction_port(instructions.at(i).first), port);
    }
    QCOMPARE(http->pending_count(), kinds.size());
    for (int i = kinds.size() - 1; i >= 0; --i) {
        const Fetch fetch = fetch_ota(address(60 + i), port);
        QCOMPARE(fetch.status, 200);
        QVERIFY(fetch.body == firmware);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);
    QCOMPARE(http->pending_count(), 0);
    QCOMPARE(cloud.requests().size(), 1);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::idle_connection_does_not_hold_the_server()
{
    FileServer cloud;
    const QByteArray firmware = pattern(4000, 5);
    cloud.put("a.bin", firmware);
    DevListManager registry;
    int const first_port = free_port();
    auto http = make_thread(registry, first_port);

    invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), address(47), 0);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 1, 5000);
    QCOMPARE(instruction_port(instructions.at(0).first), first_port);

    // An idle connection, even the served actuator's own, does not keep the
    // server once the last fetch is done: it is cut, unanswered.
    QTcpSocket idle;
    QVERIFY(idle.bind(address(47)));
    idle.connectToHost(pc, quint16(first_port));
    QVERIFY(idle.waitForConnected(2000));
    QCOMPARE(fetch_ota(address(47), first_port).body, firmware);
    QTRY_COMPARE(http->pending_count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(idle.state() == QAbstractSocket::UnconnectedState, 2000);
    QCOMPARE(idle.readAll(), QByteArray());
    QVERIFY(!port_open(first_port));

    // A fresh start begins on the first port again.
    invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), address(49), 0);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 2, 5000);
    QCOMPARE(instruction_port(instructions.at(1).first), first_port);
    QCOMPARE(fetch_ota(address(49), first_port).body, firmware);
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::bind_failure_tells_nobody()
{
    FileServer cloud;
    const QByteArray firmware = pattern(4000, 6);
    cloud.put("a.bin", firmware);
    DevListManager registry;
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::AnyIPv4, 0));
    int const port = squatter.serverPort();
    auto http = make_thread(registry, port);

    invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), address(50), 0);
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, 5000);
    QCOMPARE(toasts.at(1).title, QStringLiteral("错误"));
    QCOMPARE(toasts.at(1).body, QStringLiteral("获取固件失败"));
    QCOMPARE(toasts.at(1).icon, QStringLiteral(":img/error.png"));
    QVERIFY(log_count(QStringLiteral("stop")) >= 1);
    QVERIFY(wait_past_in(*http, 100));
    drain(*http);
    QCOMPARE(instructions.size(), 0);
    QCOMPARE(http->pending_count(), 0);
    QVERIFY(!http->ota_server_running());

    // Once the port is free the same request works (and downloads again).
    squatter.close();
    invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), address(50), 0);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 1, 5000);
    QCOMPARE(cloud.hit_count("a.bin"), 2);
    QCOMPARE(fetch_ota(address(50), port).body, firmware);
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::client_disconnects_mid_transfer()
{
    FileServer cloud;
    const QByteArray firmware = pattern(16 * 1024 * 1024, 7);
    cloud.put("big.bin", firmware);
    DevListManager registry;
    auto http = make_thread(registry);
    http->set_transfer_timeout(5000);

    invoke_ota(*http, cloud.file_url(QStringLiteral("big.bin")), address(51), 0);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 1, 10000);
    int const port = instruction_port(instructions.at(0).first);

    {
        QTcpSocket socket;
        QVERIFY(socket.bind(address(51)));
        socket.connectToHost(pc, quint16(port));
        QVERIFY(socket.waitForConnected(2000));
        socket.write("GET /ota.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray got;
        while (got.size() < 64 * 1024 && socket.waitForReadyRead(2000))
            got += socket.readAll();
        QVERIFY(got.startsWith("HTTP/1.1 200"));
        socket.abort();
    }
    // The process lives on, and the unfinished fetch still counts as owed.
    QVERIFY(wait_past_in(*http, 300));
    drain(*http);
    QCOMPARE(http->pending_count(), 1);
    QVERIFY(http->ota_server_running());

    const Fetch fetch = fetch_ota(address(51), port);
    QCOMPARE(fetch.status, 200);
    QVERIFY(fetch.body == firmware);
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 8000);
    QCOMPARE(http->pending_count(), 0);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::download_failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // what the toast says of it
    QTest::addRow("404") << "missing"
                         << "服务器回答状态 404";
    QTest::addRow("empty body") << "empty"
                                << "文件为空";
    QTest::addRow("refused") << "refused"
                             << "无法连接服务器";
    QTest::addRow("never answers") << "silent"
                                   << "下载超时";
}

void TestLinkHttp::download_failures()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    FileServer cloud;
    cloud.put("empty.bin", QByteArray());
    SilentPeer silent(pc);
    QVERIFY(silent.bound);
    const quint16 silent_port = silent.server.serverPort();
    QUrl url;
    if (kind == QLatin1String("missing"))
        url = cloud.file_url(QStringLiteral("missing.bin"));
    else if (kind == QLatin1String("empty"))
        url = cloud.file_url(QStringLiteral("empty.bin"));
    else
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/v3/x.bin").arg(silent_port));
    if (kind == QLatin1String("refused"))
        silent.server.close();

    DevListManager registry;
    auto http = make_thread(registry);
    QElapsedTimer timer;
    timer.start();
    invoke_ota(*http, url, address(52), 0);
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, 5000);
    QVERIFY(timer.elapsed() < 4000);
    QCOMPARE(toasts.at(0).body, QStringLiteral("开始下载固件"));
    QCOMPARE(toasts.at(1).title, QStringLiteral("错误"));
    QVERIFY2(failure_says(toasts.at(1), reason), qPrintable(toasts.at(1).body));
    QCOMPARE(toasts.at(1).icon, QStringLiteral(":img/error.png"));
    QCOMPARE(log_count(QStringLiteral("http_get_file_slot 请求错误:")), 1);
    QVERIFY(wait_past_in(*http, 100));
    drain(*http);
    QCOMPARE(instructions.size(), 0);
    QVERIFY(!http->ota_server_running());

    // Nothing was kept: the same request downloads again.
    if (kind == QLatin1String("missing") || kind == QLatin1String("empty")) {
        invoke_ota(*http, url, address(52), 0);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 4, 5000);
        const std::string name = kind == QLatin1String("missing") ? "missing.bin" : "empty.bin";
        QCOMPARE(cloud.hit_count(name), 2);
        QCOMPARE(instructions.size(), 0);
    }
    QVERIFY(stop_channel(*http));
}

namespace {

QByteArray chunk_of(QByteArray const& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

void TestLinkHttp::firmware_taken_only_when_complete_data()
{
    // What the peer sends, then it closes (at once, or half a second later);
    // whether that is an image.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("close_after_ms");
    // Why a failed one failed, as its toast says it (a pattern); "" for an image.
    QTest::addColumn<QString>("reason");
    const QByteArray body = pattern(30000, 12);
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    const QByteArray packed = gzip_of_zeros(30000);
    struct row_t
    {
        char const* name;
        QByteArray answer;
        char const* reason;
    };
    const row_t rows[] = {
        // Its content is not judged: any bytes, framed right, are an image.
        {"any bytes, whole Content-Length", ok + "Content-Length: 30000\r\n\r\n" + body, ""},
        {"chunked, to its last chunk",
         ok + "Transfer-Encoding: chunked\r\n\r\n" + chunk_of(body.left(20000)) + chunk_of(body.mid(20000))
             + "0\r\n\r\n",
         ""},
        {"closed before Content-Length", ok + "Content-Length: 30000\r\n\r\n" + body.left(18000),
         "只收到 18000 / 30000 字节"},
        {"chunked, closed before the last chunk",
         ok + "Transfer-Encoding: chunked\r\n\r\n" + chunk_of(body.left(20000)) + chunk_of(body.mid(20000)),
         "回答在 30000 字节后中断"},
        {"chunked, closed inside a chunk",
         ok + "Transfer-Encoding: chunked\r\n\r\n" + chunk_of(body.left(20000)).left(9000), "回答在 \\d+ 字节后中断"},
        {"chunked in capitals, to its last chunk",
         ok + "Transfer-Encoding: Chunked\r\n\r\n" + chunk_of(body.left(20000)) + chunk_of(body.mid(20000))
             + "0\r\n\r\n",
         ""},
        {"chunked in capitals, closed inside a chunk",
         ok + "Transfer-Encoding: Chunked\r\n\r\n" + chunk_of(body.left(20000)).left(9000), "回答在 \\d+ 字节后中断"},
        {"no length, ended by the close", ok + "Connection: close\r\n\r\n" + body, "回答没有长度"},
        {"gzip, not asked for",
         ok + "Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(packed.size()) + "\r\n\r\n" + packed,
         "服务器用了未请求的编码 gzip"},
        {"deflate, not asked for", ok + "Content-Encoding: deflate\r\nContent-Length: 30000\r\n\r\n" + body,
         "服务器用了未请求的编码 deflate"},
    };
    for (row_t const& row : rows) {
        for (int close_after_ms : {0, 500})
            QTest::addRow("%s, closed %d ms later", row.name, close_after_ms)
                << row.answer << close_after_ms << QString::fromUtf8(row.reason);
    }
}

// An image reaches the actuator only when it came whole by the answer's own
// framing and as plain bytes; anything else ends in a failure and no
// instruction.
void TestLinkHttp::firmware_taken_only_when_complete()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, close_after_ms);
    QFETCH(QString, reason);
    bool const taken = reason.isEmpty();
    HostileHttp peer(pc, [answer, close_after_ms](HostileHttp::Peer& connection) {
        if (connection.send(answer))
            connection.pause(close_after_ms);
    });
    QVERIFY(peer.port > 0);
    DevListManager registry;
    auto http = make_thread(registry);
    // A dead peer still ends by the silence rule, but not before the close.
    http->set_transfer_timeout(5000);

    invoke_ota(*http, QUrl(peer.url(QStringLiteral("/v3/x.bin"))), address(54), 0);
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, 15000);
    QCOMPARE(toasts.at(0).body, QStringLiteral("开始下载固件"));
    QVERIFY(wait_past_in(*http, 100));
    drain(*http);
    if (taken) {
        QCOMPARE(toasts.at(1).body, QStringLiteral("获取固件成功"));
        QCOMPARE(instructions.size(), 1);
        const QByteArray head = answer.left(answer.indexOf("\r\n\r\n"));
        const QByteArray expected = head.toLower().contains("chunked") ? pattern(30000, 12)
                                                                       : answer.mid(head.size() + 4);
        QCOMPARE(fetch_ota(address(54), instruction_port(instructions.at(0).first)).body, expected);
    } else {
        QCOMPARE(toasts.at(1).title, QStringLiteral("错误"));
        QVERIFY2(failure_says(toasts.at(1), reason), qPrintable(toasts.at(1).body));
        QCOMPARE(toasts.at(1).icon, QStringLiteral(":img/error.png"));
        QCOMPARE(instructions.size(), 0);
        QVERIFY(!http->ota_server_running());
    }
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::firmware_cut_inside_a_chunk_never_taken_data()
{
    QTest::addColumn<QByteArray>("answer");
    const QByteArray body = pattern(30000, 12);
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
    QTest::addRow("inside the first chunk") << head + chunk_of(body.left(20000)).left(9000);
    QTest::addRow("inside the second chunk") << head + chunk_of(body.left(20000)) + chunk_of(body.mid(20000)).left(10);
    QTest::addRow("inside a chunk's size line") << head + chunk_of(body.left(20000)) + "27";
    const QByteArray large = pattern(400000, 13);
    QTest::addRow("inside a large chunk") << head + chunk_of(large).left(300000);
    QTest::addRow("inside the last of many chunks") << head + chunk_of(large.left(100000))
                                                           + chunk_of(large.mid(100000, 100000))
                                                           + chunk_of(large.mid(200000)).left(150000);
}

// The head and a body cut inside a chunk come in one write and the peer
// closes at once, so the close is seen with the last bytes; whatever order
// the download notices them in, no round takes the cut body for an image.
void TestLinkHttp::firmware_cut_inside_a_chunk_never_taken()
{
    QFETCH(QByteArray, answer);
    // Many downloads at once, so that the close meets the reads in many
    // orders; a few per peer, as a client may hold only a few connections
    // to one host.
    constexpr int peer_count = 8;
    constexpr int per_peer = 5;
    constexpr int rounds = peer_count * per_peer;
    std::vector<std::unique_ptr<HostileHttp>> peers;
    for (int i = 0; i < peer_count; ++i) {
        peers.push_back(std::make_unique<HostileHttp>(
            address(60 + i), [answer](HostileHttp::Peer& connection) { connection.send(answer); }));
        QVERIFY(peers.back()->port > 0);
    }
    DevListManager registry;
    auto http = make_thread(registry);
    http->set_transfer_timeout(5000);

    for (int round = 0; round < rounds; ++round)
        invoke_ota(*http, QUrl(peers.at(round % peer_count)->url(QStringLiteral("/v3/x%1.bin").arg(round))),
                   address(55), 0);
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2 * rounds, 30000);
    QVERIFY(wait_past_in(*http, 100));
    drain(*http);
    int taken = 0;
    int failed = 0;
    for (Toast const& toast : toasts) {
        taken += toast.body == QStringLiteral("获取固件成功");
        failed += toast.title == QStringLiteral("错误") && failure_says(toast, QStringLiteral("回答在 \\d+ 字节后中断"))
                  && toast.icon == QStringLiteral(":img/error.png");
    }
    QCOMPARE(taken, 0);
    QCOMPARE(failed, rounds);
    QCOMPARE(instructions.size(), 0);
    int accepted = 0;
    for (auto const& peer : peers)
        accepted += peer->accepted_count();
    QCOMPARE(accepted, rounds);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::trickled_answers_end_at_their_deadline_data()
{
    QTest::addColumn<QString>("request");
    // (A head that trickles moves no transfer on: the silence rule ends it.)
    QTest::addRow("firmware") << "firmware";
    QTest::addRow("image read") << "get";
    QTest::addRow("image write's answer") << "put";
}

// A peer that sends a byte well inside the silence rule, forever, is cut off
// at the exchange's overall deadline, and the failure is said.
void TestLinkHttp::trickled_answers_end_at_their_deadline()
{
    QFETCH(QString, request);
    const QByteArray body = sealed_image(5) + pattern(4096, 6);
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    HostileHttp peer(address(26), [&](HostileHttp::Peer& connection) {
        // 8 KiB at one byte every 40 ms: over five minutes.
        if (connection.send(head))
            connection.trickle(body, 40);
    });
    QVERIFY(peer.port > 0);
    DevListManager registry;
    registry.add_dev_item(address(26), {}, {}, {}, QStringLiteral("m"), 3);
    QList<QByteArray> results;
    connect(registry.get_dev_manager(address(26)), &DevItemManager::http_signal, this,
            [&results](QByteArray const& data, qlonglong) { results << data; });
    auto http = make_thread(registry);
    int const deadline_ms = 1500;
    http->set_transfer_timeout(1000);
    http->set_exchange_deadlines(deadline_ms, deadline_ms);

    QElapsedTimer timer;
    timer.start();
    if (request == QLatin1String("firmware")) {
        invoke_ota(*http, QUrl(peer.url(QStringLiteral("/v3/x.bin"))), address(26), 0);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, 30000);
        QVERIFY2(failure_says(toasts.at(1), QStringLiteral("下载超时")), qPrintable(toasts.at(1).body));
        QCOMPARE(toasts.at(1).icon, QStringLiteral(":img/error.png"));
    } else {
        invoke_send(*http, QUrl(peer.url(QStringLiteral("/param_list"))), sealed_image(1),
                    request == QLatin1String("get"));
        QTRY_COMPARE_WITH_TIMEOUT(log_count(QStringLiteral("no complete answer within 1500 ms")), 1, 30000);
        if (request == QLatin1String("put")) {
            QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 5000);
            QCOMPARE(toasts.at(0).body, QStringLiteral("配置参数设置失败"));
        }
    }
    qint64 const ended = timer.elapsed();
    // The peer never went quiet for the silence rule: the deadline ended it.
    QVERIFY2(ended >= deadline_ms, qPrintable(QString::number(ended)));
    // And the tool hung up, rather than leaving the peer to trickle on.
    QTRY_COMPARE_WITH_TIMEOUT(peer.hung_up_count(), 1, 10000);
    QVERIFY(wait_past_in(*http, 100));
    drain(*http);
    QCOMPARE(results.size(), 0);
    QCOMPARE(instructions.size(), 0);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::image_reused_only_for_its_own_address()
{
    FileServer cloud;
    const QByteArray a = pattern(2000, 8), b = pattern(2100, 9);
    cloud.put("a.bin", a);
    cloud.put("b.bin", b);
    DevListManager registry;
    auto http = make_thread(registry);

    invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), address(53), 0);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 1, 5000);
    QCOMPARE(fetch_ota(address(53), instruction_port(instructions.at(0).first)).body, a);
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);

    // No PC address: the download of b is stored, nobody is told.
    no_local_address = true;
    invoke_ota(*http, cloud.file_url(QStringLiteral("b.bin")), address(53), 0);
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 4, 5000);
    QCOMPARE(toasts.at(2).body, QStringLiteral("开始下载固件"));
    QCOMPARE(toasts.at(3).body, QStringLiteral("找不到本机ip"));
    QCOMPARE(toasts.at(3).title, QStringLiteral("错误"));
    QCOMPARE(log_count(QStringLiteral("找不到本机ip")), 1);
    QCOMPARE(instructions.size(), 1);
    QVERIFY(!http->ota_server_running());

    // a again: the stored image is b's now, so a is downloaded again.
    no_local_address = false;
    invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), address(53), 0);
    QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 2, 5000);
    QCOMPARE(cloud.hit_count("a.bin"), 2);
    QCOMPARE(fetch_ota(address(53), instruction_port(instructions.at(1).first)).body, a);
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::destructor_stops_server()
{
    FileServer cloud;
    cloud.put("a.bin", pattern(1000, 10));
    DevListManager registry;
    registry.add_dev_item(address(55), {}, {}, {}, QStringLiteral("m"), 3);
    SilentPeer silent(address(55));
    QVERIFY(silent.bound);
    int port = 0;
    {
        auto http = make_thread(registry);
        http->set_transfer_timeout(60000);
        invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), address(54), 0);
        QTRY_COMPARE_WITH_TIMEOUT(instructions.size(), 1, 5000);
        port = instruction_port(instructions.at(0).first);
        QVERIFY(port_open(port));
        // Requests still in flight are abandoned with the thread.
        const QUrl stuck(
            QStringLiteral("http://%1:%2/param_list").arg(address(55).toString()).arg(silent.server.serverPort()));
        invoke_send(*http, stuck, {}, true);
        invoke_send(*http, stuck, sealed_image(2), false);
        invoke_ota(
            *http,
            QUrl(QStringLiteral("http://%1:%2/v3/b.bin").arg(address(55).toString()).arg(silent.server.serverPort())),
            address(54), 1);
        // In flight: all three have reached the peer, which never answers.
        int reached = 0;
        QObject::connect(&silent.server, &QTcpServer::newConnection, &silent.server, [&] {
            while (silent.server.hasPendingConnections()) {
                silent.server.nextPendingConnection();
                ++reached;
            }
        });
        QTRY_COMPARE_WITH_TIMEOUT(reached, 3, 5000);
        QVERIFY(stop_channel(*http));
        QElapsedTimer timer;
        timer.start();
        http.reset();
        QVERIFY(timer.elapsed() < 3000);
    }
    QVERIFY(!port_open(port));
}

// --- Hostile peers of the firmware server and the download ---

namespace {

// The most a test's process grew in memory, kB, while `running` held, over
// at most `window_ms`: sampled as it goes, from the size at the start.
template <typename Running>
qint64 growth_while(Running running, int window_ms)
{
    reset_peak_memory();
    qint64 const base = kept_memory_kib();
    qint64 most = base;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < window_ms && running()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        most = std::max(most, kept_memory_kib());
    }
    return most - base;
}

// A request head that never ends: header lines of 100 bytes, as fast as
// the server takes them.
void stream_request_head(std::function<bool(QByteArray const&, int)> const& send)
{
    QByteArray lines;
    for (int i = 0; i < 100; ++i)
        lines += "X-Pad: " + QByteArray(91, 'a') + "\r\n";
    if (!send("GET /ota.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n", 0))
        return;
    while (send(lines, 0)) {
    }
}

// A request head that never ends either, at one byte every two seconds.
void trickle_request_head(std::function<bool(QByteArray const&, int)> const& send)
{
    QByteArray const head = "GET /ota.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0;; ++i) {
        if (!send(QByteArray(1, i < head.size() ? head.at(i) : 'x'), 2000))
            return;
    }
}

} // namespace

// Starts an HTTP thread whose server waits for `actuator` to fetch
// `firmware`; returns the server's port, 0 when no instruction came.
int TestLinkHttp::pending_upgrade(FileServer& cloud, DevListManager& registry, std::unique_ptr<HttpThread>& http,
                                  QHostAddress const& actuator, QByteArray const& firmware, int silence_ms)
{
    cloud.put("a.bin", firmware);
    http = make_thread(registry);
    http->set_transfer_timeout(silence_ms);
    instructions.clear();
    invoke_ota(*http, cloud.file_url(QStringLiteral("a.bin")), actuator, 0);
    if (!QTest::qWaitFor([this] { return instructions.size() == 1; }, 5000))
        return 0;
    return instruction_port(instructions.at(0).first);
}

// A served actuator that streams header lines is cut off at the head's
// limit: the tool's memory stays where a same-run control leaves it, and
// the fetch still works afterwards.
void TestLinkHttp::firmware_server_request_head_held()
{
    FileServer cloud;
    DevListManager registry;
    std::unique_ptr<HttpThread> http;
    const QByteArray firmware = pattern(4000, 3);
    // The product's silence rule: the lines come far faster than that.
    int const port = pending_upgrade(cloud, registry, http, address(70), firmware,
                                     HttpThread::default_transfer_timeout_ms);
    QVERIFY(port > 0);

    constexpr int window_ms = 3000;
    qint64 const control = growth_while([] { return true; }, window_ms);
    HostileClient client(address(70), pc, port, stream_request_head);
    QVERIFY(client.connected);
    qint64 const grown = growth_while([&client] { return !client.done; }, window_ms);
    qInfo() << "grown" << grown << "kB against" << control << "kB; the client sent" << client.sent << "bytes";
    QVERIFY2(grown < control + 8 * 1024, qPrintable(QStringLiteral("%1 kB, control %2 kB").arg(grown).arg(control)));
    QTRY_VERIFY_WITH_TIMEOUT(client.cut, 5000);

    QCOMPARE(http->pending_count(), 1);
    QCOMPARE(fetch_ota(address(70), port).body, firmware);
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);
    QVERIFY(stop_channel(*http));
}

// A served actuator that sends its request head a byte at a time, never
// silent for the silence rule, is cut off when the head's time (the silence
// rule's length) is out, long before the connection's deadline.
void TestLinkHttp::firmware_server_request_head_in_time()
{
    FileServer cloud;
    DevListManager registry;
    std::unique_ptr<HttpThread> http;
    const QByteArray firmware = pattern(4000, 5);
    int const silence_ms = 1000;
    int const port = pending_upgrade(cloud, registry, http, address(73), firmware, silence_ms);
    QVERIFY(port > 0);

    QElapsedTimer timer;
    timer.start();
    HostileClient client(address(73), pc, port, [](std::function<bool(QByteArray const&, int)> const& send) {
        QByteArray const head = "GET /ota.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (int i = 0;; ++i) {
            if (!send(QByteArray(1, i < head.size() ? head.at(i) : 'x'), 100))
                return;
        }
    });
    QVERIFY(client.connected);
    // The connection's own deadline is the firmware's: minutes away.
    QTRY_VERIFY_WITH_TIMEOUT(client.cut, HttpThread::default_firmware_deadline_ms / 10);
    qint64 const cut_after = timer.elapsed();
    qInfo() << "cut after" << cut_after << "ms";
    QVERIFY2(cut_after >= silence_ms, qPrintable(QString::number(cut_after)));

    QCOMPARE(http->pending_count(), 1);
    QCOMPARE(fetch_ota(address(73), port).body, firmware);
    QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);
    QVERIFY(stop_channel(*http));
}

// How long the HTTP thread's end takes with a pending upgrade and, when
// `script` is set, a served actuator's client doing it; -1 when it took
// longer than `give_up_ms`.
qint64 TestLinkHttp::server_end_ms(HostileClient::Script script, int give_up_ms)
{
    FileServer cloud;
    DevListManager registry;
    std::unique_ptr<HttpThread> http;
    int const port = pending_upgrade(cloud, registry, http, address(71), pattern(4000, 4),
                                     HttpThread::default_transfer_timeout_ms);
    if (port == 0)
        return -2;
    std::unique_ptr<HostileClient> client;
    if (script) {
        client = std::make_unique<HostileClient>(address(71), pc, port, std::move(script));
        // Under way: bytes out, or connected a while.
        if (!client->connected || !QTest::qWaitFor([&client] { return client->sent > 0; }, 5000))
            return -3;
        QTest::qWait(300);
    }
    if (!stop_channel(*http))
        return -4;
    std::atomic<bool> ended{false};
    QElapsedTimer timer;
    timer.start();
    std::thread ender([&http, &ended] {
        http.reset();
        ended = true;
    });
    bool const in_time = QTest::qWaitFor([&ended] { return ended.load(); }, give_up_ms);
    qint64 const took = timer.elapsed();
    client.reset(); // so that a server still held ends
    ender.join();
    return in_time ? took : -1;
}

void TestLinkHttp::firmware_server_stop_not_held_data()
{
    QTest::addColumn<int>("kind");
    QTest::addRow("header lines streamed") << 0;
    QTest::addRow("a byte every 2 s") << 1;
    QTest::addRow("connected, silent") << 2;
}

// Whatever a served actuator's client does, the server's end, at the tool's
// exit, takes about what it takes with no client.
void TestLinkHttp::firmware_server_stop_not_held()
{
    QFETCH(int, kind);
    HostileClient::Script const scripts[] = {
        stream_request_head,
        trickle_request_head,
        [](std::function<bool(QByteArray const&, int)> const& send) {
            // One byte, so it is known to be connected, then nothing.
            if (send("G", 0)) {
                while (send(QByteArray(), 100)) {
                }
            }
        },
    };
    qint64 const control = server_end_ms({}, 10000);
    QVERIFY2(control >= 0, qPrintable(QString::number(control)));
    qint64 const held = server_end_ms(scripts[kind], control + 10000);
    qInfo() << "end with the client" << held << "ms, without" << control << "ms";
    QVERIFY2(held >= 0 && held <= control + 1000,
             qPrintable(QStringLiteral("%1 ms against %2 ms").arg(held).arg(control)));
}

void TestLinkHttp::firmware_answer_head_held_data()
{
    QTest::addColumn<bool>("trickled");
    QTest::addRow("header lines streamed") << false;
    QTest::addRow("head trickled") << true;
}

// A file server that answers 200 and then a head that never ends: cut at
// the head's limit with the memory flat against a same-run control, or at
// the head's time (the silence rule's length) long before the overall
// deadline; the toast says which.
void TestLinkHttp::firmware_answer_head_held()
{
    QFETCH(bool, trickled);
    HostileHttp peer(pc, [trickled](HostileHttp::Peer& connection) {
        if (!connection.send("HTTP/1.1 200 OK\r\n"))
            return;
        if (trickled) {
            // Never silent for the silence rule.
            while (connection.trickle("X-Pad: b\r\n", 100)) {
            }
            return;
        }
        QByteArray lines;
        for (int i = 0; i < 2000; ++i)
            lines += "A: b\r\n";
        while (connection.send(lines)) {
        }
    });
    QVERIFY(peer.port > 0);
    DevListManager registry;
    auto http = make_thread(registry);
    int const silence_ms = 1000;
    int const deadline_ms = 60000;
    http->set_transfer_timeout(silence_ms);
    http->set_exchange_deadlines(deadline_ms, deadline_ms);

    constexpr int window_ms = 3000;
    qint64 const control = growth_while([] { return true; }, window_ms);
    QElapsedTimer timer;
    timer.start();
    invoke_ota(*http, QUrl(peer.url(QStringLiteral("/v3/x.bin"))), address(72), 0);
    qint64 const grown = growth_while([this] { return toasts.size() < 2; }, window_ms);
    qInfo() << "grown" << grown << "kB against" << control << "kB; the peer sent" << peer.bytes_sent() << "bytes";
    QVERIFY2(grown < control + 8 * 1024, qPrintable(QStringLiteral("%1 kB, control %2 kB").arg(grown).arg(control)));
    QTRY_VERIFY_WITH_TIMEOUT(toasts.size() >= 2, deadline_ms / 2);
    qint64 const ended = timer.elapsed();
    for (Toast const& toast : toasts)
        qInfo() << toast.title << toast.body;
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(toasts.at(1).title, QStringLiteral("错误"));
    QVERIFY2(failure_says(toasts.at(1), trickled ? QStringLiteral("下载超时") : QStringLiteral("回答头超过 32 KiB")),
             qPrintable(toasts.at(1).body));
    if (trickled)
        QVERIFY2(ended >= silence_ms, qPrintable(QString::number(ended)));
    QTRY_COMPARE_WITH_TIMEOUT(peer.hung_up_count(), 1, 10000);
    QCOMPARE(instructions.size(), 0);
    QVERIFY(stop_channel(*http));
}

void TestLinkHttp::firmware_over_tls_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason"); // "" for an image taken
    QTest::addRow("whole, with its length") << "/v3/whole.bin"
                                            << "";
    QTest::addRow("whole, in chunks") << "/v3/chunked.bin"
                                      << "";
    QTest::addRow("head over its limit") << "/v3/big_head.bin"
                                         << "回答头超过 32 KiB";
}

// The firmware over HTTPS, as third-generation firmware comes: read through
// the same limited stream as plain HTTP, the server's certificate checked.
void TestLinkHttp::firmware_over_tls()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QString const certificate = QStringLiteral(ORX_TEST_DATA_DIR "/tls/loopback_cert.pem");
    httplib::SSLServer server(certificate.toStdString().c_str(), ORX_TEST_DATA_DIR "/tls/loopback_key.pem");
    QVERIFY(server.is_valid());
    std::string const firmware = pattern(300000, 14).toStdString();
    server.Get("/v3/whole.bin", [&firmware](httplib::Request const&, httplib::Response& response) {
        response.set_content(firmware, "application/octet-stream");
    });
    server.Get("/v3/chunked.bin", [&firmware](httplib::Request const&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/octet-stream", [&firmware](size_t offset, httplib::DataSink& sink) {
                if (offset >= firmware.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(firmware.data() + offset, std::min<size_t>(10000, firmware.size() - offset));
            });
    });
    server.Get("/v3/big_head.bin", [](httplib::Request const&, httplib::Response& response) {
        for (int i = 0; i < 1000; ++i)
            response.set_header("X-Pad-" + std::to_string(i), std::string(60, 'a'));
        response.set_content("abc", "application/octet-stream");
    });
    int const port = server.bind_to_any_port("127.0.0.1");
    QVERIFY(port > 0);
    std::thread serving([&server] { server.listen_after_bind(); });
    // Stopped however the test ends.
    std::shared_ptr<void> const stop_serving(nullptr, [&server, &serving](void*) {
        server.stop();
        serving.join();
    });

    DevListManager registry;
    auto http = make_thread(registry);
    http->set_transfer_timeout(5000);
    http->set_firmware_authorities(certificate);
    invoke_ota(*http, QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(path)), address(74), 0);
    QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 2, 10000);
    if (reason.isEmpty()) {
        QCOMPARE(toasts.at(1).body, QStringLiteral("获取固件成功"));
        QCOMPARE(instructions.size(), 1);
        QCOMPARE(fetch_ota(address(74), instruction_port(instructions.at(0).first)).body,
                 QByteArray::fromStdString(firmware));
        QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);
    } else {
        QVERIFY2(failure_says(toasts.at(1), reason), qPrintable(toasts.at(1).body));
        QCOMPARE(instructions.size(), 0);
    }
    QVERIFY(stop_channel(*http));
}

// Quitting while a download waits for a dead name server ends about as
// soon as quitting with nothing in flight.
void TestLinkHttp::exit_not_held_by_a_name_lookup()
{
    ORX_VERIFY_EXIT_NOT_HELD(QStringLiteral("firmware download"), QStringLiteral("nothing"), 10);
}

// The file server's name, as the namespace's own /etc/hosts gives it: its
// first address (in the resolver's order) refuses, the second serves.
const QByteArray named_file_server_hosts = "127.0.0.1 localhost\n::1 localhost\n"
                                           "127.0.0.2 fw.orx-test.invalid\n127.0.0.3 fw.orx-test.invalid\n";

// A firmware image from a server whose name's first address is dead is
// fetched from the next one.
void TestLinkHttp::firmware_from_a_name_with_a_dead_first_address()
{
    const PartRun run = run_part_in_own_namespace(
        QStringLiteral("firmware by name"),
        {{QStringLiteral("/etc/hosts"), named_file_server_hosts},
         {QStringLiteral("/etc/resolv.conf"), QByteArray("nameserver 127.0.0.1\n")}},
        120000);
    if (run.namespaces_refused)
        QSKIP("namespaces cannot be made here (needs root, unshare and iproute2)");
    qInfo() << run.output.constData();
    QVERIFY2(run.clean, run.output.constData());
    QVERIFY2(run.output.contains("firmware by name: fetched"), run.output.constData());
}

// A download's deadline holds while its server's name is looked up (a name
// server that never answers, with a resolver that waits 10 s): it ends
// with its message at the deadline, not when the resolver gives up.
void TestLinkHttp::deadline_holds_in_the_name_lookup()
{
    const PartRun run = run_part_in_own_namespace(
        QStringLiteral("deadline in the look-up"),
        {{QStringLiteral("/etc/resolv.conf"), QByteArray("nameserver 127.0.0.1\noptions timeout:10 attempts:1\n")}},
        120000);
    if (run.namespaces_refused)
        QSKIP("namespaces cannot be made here (needs root, unshare and iproute2)");
    qInfo() << run.output.constData();
    QVERIFY2(run.clean, run.output.constData());
    QVERIFY2(run.output.contains("download timed out after"), run.output.constData());
}

void TestLinkHttp::nothing_runs_after_the_end_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QByteArray>("seen");
    // The control: answered in time, the download reaches the server.
    QTest::addRow("name answered in time") << "firmware name answered" << QByteArray("before the end: connected");
    QTest::addRow("name answered after the end")
        << "firmware name answered after the end" << QByteArray("answer(s), 0 other thread(s), no connection");
}

// A firmware download over TLS waits for its server's name as the program
// ends. When the name is answered only after the end has begun (the
// application object gone, the libraries ending), nothing of the download
// runs any more: no thread reaches for the server, and every thread left
// ends. Under the address sanitizer, the run is also free of reports.
void TestLinkHttp::nothing_runs_after_the_end()
{
    QFETCH(QString, part);
    QFETCH(QByteArray, seen);
    const PartRun run = run_part_in_own_namespace(
        part,
        {{QStringLiteral("/etc/resolv.conf"), QByteArray("nameserver 127.0.0.1\noptions timeout:10 attempts:1\n")}},
        120000);
    if (run.namespaces_refused)
        QSKIP("namespaces cannot be made here (needs root, unshare and iproute2)");
    QVERIFY2(run.clean, run.output.constData());
    QVERIFY2(run.output.contains(seen), run.output.constData());
    // The name was answered (else the look-up would only have timed out).
    QVERIFY2(!run.output.contains("after the end: 0 answer"), run.output.constData());
    QVERIFY2(!run.output.contains("Sanitizer") && !run.output.contains("runtime error"), run.output.constData());
}

// --- The unmodified path, in the namespace test bed ---


// Runs this program again inside the bed (one third-generation actuator
// on 192.168.137.101), where the product's defaults are used unchanged.
void TestLinkHttp::unmodified_path_in_testbed()
{
    ORX_RERUN_IN_TESTBED(
        (QStringList{QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--generations"),
                     QStringLiteral("3"), QStringLiteral("--sim-option"), QStringLiteral("--ota-delay-ms=100")}),
        120000);
}

// Inside the bed: the PC holds 192.168.137.1 on a wired (veth) interface;
// the interface search, port 49152, the comm channel and the actuator's
// port 80 are all the product's own.
class TestLinkHttpTestbed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        if (!inside_testbed(why))
            QFAIL(qPrintable(QStringLiteral("refusing to send anything: ") + why));
        qRegisterMetaType<QHostAddress>("QHostAddress");
        qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
        clock.start();
    }

    void local_address_found()
    {
        QCOMPARE(HttpThread::getActiveIPv4Address(actuator), QStringLiteral("192.168.137.1"));
        QCOMPARE(HttpThread::getActiveIPv4Address(QHostAddress(QStringLiteral("192.168.138.5"))), QString());
    }

    void upgrade_and_image()
    {
        FileServer cloud;
        QVERIFY(cloud.port > 0);
        const QByteArray firmware = pattern(200 * 1024, 77);
        cloud.put("orxv3_basic_v3.2.0.bin", firmware);

        DevListManager registry;
        registry.clock = &clock;
        registry.add_dev_item(actuator, {}, {}, QStringLiteral("3.0.1.2"), QStringLiteral("m"), 3);
        auto http = std::make_unique<HttpThread>(registry);
        auto comm = std::make_unique<UdpCommThread>(2334, registry, clock);
        connect(http.get(), &HttpThread::udp_comm_send_signal, comm.get(), &UdpCommThread::udp_comm_send_slot);
        QList<QByteArray> sent;
        connect(http.get(), &HttpThread::udp_comm_send_signal, this,
                [&sent](QByteArray const& data, QHostAddress const&) { sent << data; });
        start_channel(*http, QThread::HighPriority);
        start_channel(*comm);
        registry.create_dev_item_thread(comm, none<UdpCtrlThread>(), none<UdpFastThread>(), none<UdpLogThread>(), http);
        DevItemManager* entry = registry.get_dev_manager(actuator);
        QVERIFY(entry != nullptr && entry->thread != nullptr);

        // Firmware: found address, port 49152, fetched by the actuator.
        QMetaObject::invokeMethod(
            http.get(),
            [&http, &cloud, this] {
                http->http_ota_slot(cloud.file_url(QStringLiteral("orxv3_basic_v3.2.0.bin")), actuator, 0);
            },
            Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, 10000);
        QCOMPARE(instruction_object(sent.front()).value(QStringLiteral("property")).toString(),
                 QStringLiteral("http://192.168.137.1:49152/ota.bin"));
        const QByteArray report = QStringLiteral("fetched %1 bytes (crc32 %2)")
                                      .arg(firmware.size())
                                      .arg(reference_crc32(firmware.constData(), firmware.size()), 8, 16,
                                           QLatin1Char('0'))
                                      .toUtf8();
        QUdpSocket log;
        QVERIFY(log.bind(QHostAddress(QStringLiteral("192.168.137.1")), 0));
        bool reported = false;
        QElapsedTimer timer;
        timer.start();
        while (!reported && timer.elapsed() < 8000) {
            log.writeDatagram(QByteArray(1, '\0'), actuator, log_port);
            if (log.waitForReadyRead(200)) {
                while (log.hasPendingDatagrams())
                    reported = reported || log.receiveDatagram().data().contains(report);
            }
        }
        QVERIFY2(reported, report.constData());
        QTRY_VERIFY_WITH_TIMEOUT(!http->ota_server_running(), 5000);

        // Configuration image, through the actuator thread and port 80.
        QStringList events;
        connect(entry->thread, &ActuatorThread::update_info_signal, this,
                [&events](QString const& str, QString const&, QString const&) { events << str; });
        emit entry->tx_signal(QStringLiteral("rmaio_get_ctrl_config"));
        QTRY_VERIFY_WITH_TIMEOUT(events.contains(QStringLiteral("rmaio_get_ctrl_config")), 5000);
        QVERIFY(ActuatorProtocol::check_config_image(entry->thread->info_data.config_image.get()));

        registry.clear_dev_item();
        QVERIFY(stop_channel(*comm));
        QVERIFY(stop_channel(*http));
    }

private:
    QElapsedTimer clock;
    const QHostAddress actuator{QStringLiteral("192.168.137.101")};
};

// --- A name answered as the program ends ---

// What the handler at the program's very end uses: plain sockets, made
// before anything else and never freed, so they outlive every object.
LateNameServer* late_name_server = nullptr;
int late_listener = -1;
// The threads the program had before it made any of its own: a sanitizer's
// runtime may keep one (the thread sanitizer's starts with the first thread
// made), which runs to the very end.
int threads_before = 1;

// The threads of this process.
int thread_count()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (dirent const* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

bool connection_waiting(int listener, int ms)
{
    pollfd p{listener, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// Runs after the application object and the libraries' own ends (OpenSSL's
// among them, registered later): the firmware server's name is answered
// now, and whatever thread was left waiting for it runs to its end while
// the program ends. It must not reach for the server.
void answer_after_the_end()
{
    int const answered = late_name_server->answer_for(1000, INADDR_LOOPBACK);
    auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (thread_count() > threads_before && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("after the end: %d answer(s), %d other thread(s), %s\n", answered, thread_count() - threads_before,
                connection_waiting(late_listener, 0) ? "connected" : "no connection");
    std::fflush(stdout);
}

// A listener of plain sockets on 127.0.0.1 (its port in `port`), taking
// connections into its queue.
int plain_listener(int& port)
{
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 8) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return -1;
    port = ntohs(address.sin_port);
    return fd;
}

// Behind a name server that answers late: a firmware download over TLS
// from a server known by its name. "answered": the name is answered while
// the program runs (the control: the download reaches the server);
// "answered after the end": only once the program has ended.
int run_late_answer_part(bool answered_in_time)
{
    late_name_server = new LateNameServer;
    int port = 0;
    late_listener = plain_listener(port);
    if (!late_name_server->bound || late_listener < 0)
        return 3;
    std::thread([] {}).join();
    threads_before = thread_count();
    if (!answered_in_time)
        std::atexit(&answer_after_the_end);
    DevListManager registry;
    auto http = std::make_unique<HttpThread>(registry, free_port());
    start_channel(*http);
    HttpThread* const target = http.get();
    const QUrl url(QStringLiteral("https://firmware.orx-test.invalid:%1/v3/x.bin").arg(port));
    QMetaObject::invokeMethod(
        target, [target, url] { target->http_ota_slot(url, QHostAddress(QStringLiteral("127.0.0.5")), 0); },
        Qt::QueuedConnection);
    if (answered_in_time) {
        bool const connected = QTest::qWaitFor(
            [] {
                late_name_server->answer_for(20, INADDR_LOOPBACK);
                return connection_waiting(late_listener, 0);
            },
            20000);
        std::printf("before the end: %s\n", connected ? "connected" : "no connection");
    } else {
        // Long enough for the look-up to be under way.
        QTest::qWait(700);
    }
    say_quitting("in flight");
    http->quit();
    http->wait();
    http.reset();
    return 0;
}

// Behind the dead name server: a download whose deadline passes while its
// server's name is still being looked up ends then, with its message.
int run_deadline_in_lookup_part()
{
    DeadNameServer name_server;
    if (!name_server.bound)
        return 3;
    DevListManager registry;
    auto http = std::make_unique<HttpThread>(registry, free_port());
    http->set_exchange_deadlines(1000, HttpThread::default_param_list_deadline_ms);
    // Set in the HTTP thread, read here.
    std::atomic<bool> timed_out{false};
    QObject::connect(
        http.get(), &HttpThread::get_state_signal, http.get(),
        [&timed_out](QString, QString body, QMap<QString, QVariant>) {
            if (body == QStringLiteral("获取固件失败：下载超时"))
                timed_out = true;
        },
        Qt::DirectConnection);
    start_channel(*http);
    HttpThread* const target = http.get();
    QElapsedTimer clock;
    clock.start();
    QMetaObject::invokeMethod(
        target,
        [target] {
            target->http_ota_slot(QUrl(QStringLiteral("http://firmware.orx-test.invalid/v3/x.bin")),
                                  QHostAddress(QStringLiteral("127.0.0.5")), 0);
        },
        Qt::QueuedConnection);
    bool const ended = QTest::qWaitFor([&timed_out] { return timed_out.load(); }, 8000);
    std::printf("download %s after %lld ms\n", ended ? "timed out" : "still running",
                static_cast<long long>(clock.elapsed()));
    http->quit();
    http->wait();
    http.reset();
    return 0;
}

// Inside the namespace whose /etc/hosts names the file server: one
// firmware download by that name.
int run_firmware_by_name_part()
{
    QList<QHostAddress> const order = QHostInfo::fromName(QStringLiteral("fw.orx-test.invalid")).addresses();
    if (order.size() != 2)
        return 1;
    FileServer cloud(order.at(1));
    cloud.put("x.bin", pattern(64 * 1024, 5));
    DevListManager registry;
    auto http = std::make_unique<HttpThread>(registry, free_port());
    http->set_address_finder([](QHostAddress const&) { return QStringLiteral("127.0.0.1"); });
    // Set in the HTTP thread, read here.
    std::atomic<bool> sent{false};
    std::atomic<bool> failed{false};
    QObject::connect(
        http.get(), &HttpThread::udp_comm_send_signal, http.get(),
        [&sent](QByteArray const&, QHostAddress const&) { sent = true; }, Qt::DirectConnection);
    QObject::connect(
        http.get(), &HttpThread::get_state_signal, http.get(),
        [&failed](QString, QString body, QMap<QString, QVariant>) {
            if (body.startsWith(QStringLiteral("获取固件失败")))
                failed = true;
        },
        Qt::DirectConnection);
    start_channel(*http);
    HttpThread* const target = http.get();
    const QUrl url(QStringLiteral("http://fw.orx-test.invalid:%1/v3/x.bin").arg(cloud.port));
    QMetaObject::invokeMethod(
        target, [target, url] { target->http_ota_slot(url, QHostAddress(QStringLiteral("127.0.0.5")), 0); },
        Qt::QueuedConnection);
    bool const ended = QTest::qWaitFor([&] { return sent || failed; }, 30000);
    std::printf("resolver order: %s %s\nfirmware by name: %s, asked %d time(s)\n", qPrintable(order.at(0).toString()),
                qPrintable(order.at(1).toString()),
                !ended ? "no end"
                : sent ? "fetched"
                       : "failed",
                cloud.hit_count("x.bin"));
    http->quit();
    http->wait();
    http.reset();
    return 0;
}

// Run behind a dead name server (dead_resolver.h): a download of a firmware
// whose server's name is never answered, or nothing, and then the end.
int run_exit_part(QString const& part)
{
    if (part == QLatin1String("firmware by name"))
        return run_firmware_by_name_part();
    if (part == QLatin1String("deadline in the look-up"))
        return run_deadline_in_lookup_part();
    if (part.startsWith(QLatin1String("firmware name answered")))
        return run_late_answer_part(!part.endsWith(QLatin1String("after the end")));
    DeadNameServer name_server;
    if (!name_server.bound)
        return 3;
    DevListManager registry;
    auto http = std::make_unique<HttpThread>(registry, free_port());
    // Set in the HTTP thread, read here.
    std::atomic<bool> failed{false};
    QObject::connect(
        http.get(), &HttpThread::get_state_signal, http.get(),
        [&failed](QString, QString body, QMap<QString, QVariant>) {
            if (body.startsWith(QStringLiteral("获取固件失败")))
                failed = true;
        },
        Qt::DirectConnection);
    start_channel(*http);
    if (part != QLatin1String("nothing")) {
        HttpThread* const target = http.get();
        QMetaObject::invokeMethod(
            target,
            [target] {
                target->http_ota_slot(QUrl(QStringLiteral("http://firmware.orx-test.invalid/v3/x.bin")),
                                      QHostAddress(QStringLiteral("127.0.0.5")), 0);
            },
            Qt::QueuedConnection);
        // Long enough for the look-up to be under way.
        QTest::qWait(700);
    }
    say_quitting(failed ? "ended" : "in flight");
    http->quit();
    http->wait();
    http.reset();
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!exit_child_part().isEmpty())
        return run_exit_part(exit_child_part());
    if (qEnvironmentVariableIsSet("ORX_TESTBED")) {
        TestLinkHttpTestbed inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestLinkHttp outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_link_http.moc"
