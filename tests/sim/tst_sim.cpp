// The simulator seen from the wire: every request here is written out byte for
// byte as the tool sends it, and every reply is read field by field.
#include "../sim_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

#include <signal.h>

namespace {

// This test's own addresses; other test programs use other ranges, and all
// share the actuators' fixed ports.
const QHostAddress gen2_address(QStringLiteral("127.0.4.1"));
// The three addresses are consecutive, and their order matches --generations 2,3,1 in
// initTestCase: .1 is generation 2, .2 generation 3, .3 generation 1. discovery() also relies on
// gen2_address being the lowest and gen1_address the highest, because it filters senders by that
// numeric range.
const QHostAddress gen3_address(QStringLiteral("127.0.4.2"));
const QHostAddress gen1_address(QStringLiteral("127.0.4.3"));
const QHostAddress broadcast_address(QStringLiteral("127.255.255.255"));

// comm_port and ctrl_port take JSON, fast_port takes binary frames with big-endian floats, and
// register_port takes little-endian register words. The log port answers a single zero byte with
// text.
constexpr quint16 comm_port = 2334;
constexpr quint16 ctrl_port = 2333;
constexpr quint16 fast_port = 2335;
constexpr quint16 register_port = 2340;
constexpr quint16 log_port = 6666;

// The tool's indented JSON: one member per line, four spaces per level, a line feed at the end.
QByteArray lines(std::initializer_list<char const*> text)
{
    QByteArray out;
    for (char const* line : text)
        out += QByteArray(line) + '\n';
    return out;
}

// Spaces are there for the reader and are stripped before decoding. Bytes come out in the order
// written, so a little-endian word appears reversed: "2C 83" is the word 0x832C.
QByteArray hex(char const* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Register packets carry floats as their IEEE 754 bits, low byte first: 1.0f has the bits
// 0x3F800000 and becomes 00 00 80 3F. The bits are copied with memcpy because reading a float
// through an integer pointer is undefined behaviour in C++.
QByteArray le_float(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray out(4, '\0');
    qToLittleEndian(bits, reinterpret_cast<uchar*>(out.data()));
    return out;
}

// The offset counts from the start of the datagram, header included. In a register reply with a
// 4-byte head and a 2-byte word, the first value is therefore at 6, the next at 10, and so on.
float le_float_at(QByteArray const& b, int at)
{
    const quint32 bits = qFromLittleEndian<quint32>(reinterpret_cast<uchar const*>(b.constData() + at));
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The counterpart for the fast port, whose frames start with a one-byte opcode: the floats are at
// offsets 1, 5, 9 and 13.
float be_float_at(QByteArray const& b, int at)
{
    const quint32 bits = qFromBigEndian<quint32>(reinterpret_cast<uchar const*>(b.constData() + at));
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Used for fast-port frames, high byte first: 90.0f has the bits 0x42B40000 and becomes 42 B4 00
// 00.
QByteArray be_float(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray out(4, '\0');
    qToBigEndian(bits, reinterpret_cast<uchar*>(out.data()));
    return out;
}

// Written here from the definition (reflected 0xEDB88320), independent of the simulator's.
quint32 crc32_ieee(QByteArray const& bytes)
{
    // The loop would give the same result, since an untouched register of all ones inverts to 0.
    // The early return just states the empty case openly.
    if (bytes.isEmpty())
        return 0;
    quint32 reg = 0xFFFFFFFFu;
    for (char c : bytes) {
        // The cast to quint8 matters where char is signed: a byte such as 0xFF would otherwise
        // widen to 0xFFFFFFFF and disturb the upper 24 bits of the register as well.
        reg ^= static_cast<quint8>(c);
        // Eight shifts take one byte through the register, lowest bit first. The polynomial is
        // mixed in when the bit shifted out is 1, which is what the reflected form of the CRC asks
        // for.
        for (int i = 0; i < 8; ++i)
            reg = (reg & 1u) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return ~reg;
}

// Recomputes the checksum of a 4096-byte parameter image over bytes 4 to 4095 and stores it
// little-endian in bytes 0 to 3. The stored checksum is not part of its own input, so sealing an
// already sealed image leaves it unchanged. It has to run after the last edit to the image.
void seal(QByteArray& image)
{
    qToLittleEndian(crc32_ieee(image.mid(4, 4092)), reinterpret_cast<uchar*>(image.data()));
}

// A UDP peer standing in for the tool. One socket keeps one local port for its whole life, so an
// answer that comes late still lands here and may be waiting when the next request goes out. That
// is why exchange() empties the queue before it sends, and why receive_from() checks who sent each
// datagram.
class Client
{
public:
    Client() { socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0); }

    // Discards what has already arrived. An answer still under way is not caught and will be read
    // by the next receive, so a test that sends bursts has to wait for silence instead, as
    // everyPortAnswersAfterAllWereBusy does.
    void flush()
    {
        while (socket.hasPendingDatagrams())
            socket.receiveDatagram();
    }

    // The first reply from `to` within the time, or an empty array.
    QByteArray exchange(QByteArray const& request, QHostAddress const& to, quint16 port, int timeout_ms = 1500)
    {
        // Flushing comes before sending: done the other way round, it could throw away the very
        // answer that is wanted.
        flush();
        socket.writeDatagram(request, to, port);
        // Matching is by address and not by port, so an answer from another port of the same
        // actuator would count too. With a timeout of 0 the request is sent and the call returns
        // at once. With a short one, such as 50 ms, the call doubles as a pause after a command
        // that gets no answer.
        return receive_from(to, timeout_ms);
    }

    // Waits for the first datagram from one address and drops those from other senders on the way.
    // The time limit covers the whole wait and does not start again when a foreign datagram
    // arrives.
    QByteArray receive_from(QHostAddress const& from, int timeout_ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeout_ms) {
            // Waiting is skipped when datagrams are already queued. The lower bound of 1 ms is
            // needed because the clock may pass the limit between the loop test and this line, and
            // Qt takes a timeout of -1 as "wait for ever".
            if (!socket.hasPendingDatagrams())
                socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, timeout_ms - timer.elapsed())));
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                // Comparing the 32-bit IPv4 values makes a sender reported in IPv4-mapped IPv6
                // form equal to the plain address.
                if (d.senderAddress().toIPv4Address() == from.toIPv4Address())
                    return d.data();
            }
        }
        return {};
    }

    // No answer, text that is not JSON and a top-level array all give an empty object. A test that
    // looks for a key or a value then fails in its own check, without a separate test for a lost
    // reply.
    QJsonObject json(QByteArray const& request, QHostAddress const& to, quint16 port)
    {
        const QByteArray reply = exchange(request, to, port);
        return QJsonDocument::fromJson(reply).object();
    }

    QUdpSocket socket;
};

// Builds the smallest request there is, with the two keys in alphabetical order. The target is
// pasted in unescaped, so it must not contain quotes or backslashes. For "/" the result is 46
// bytes long, which jsonGet_data checks.
QByteArray get_request(char const* target)
{
    return QByteArray("{\n    \"method\": \"GET\",\n    \"reqTarget\": \"") + target + "\"\n}\n";
}

const QByteArray get_comm = get_request("/");
// The same target, /config, exists on both JSON ports; the property tells which configuration is
// meant. An answer to these requests repeats the property, as the stored values in
// jsonRoundTrip_data expect.
const QByteArray get_comm_config = lines(
    {"{", "    \"method\": \"GET\",", "    \"property\": \"get_comm_config\",", "    \"reqTarget\": \"/config\"", "}"});
const QByteArray get_ctrl_config = lines(
    {"{", "    \"method\": \"GET\",", "    \"property\": \"get_ctrl_config\",", "    \"reqTarget\": \"/config\"", "}"});

// The words used in these tests are 6 to disable, 15 to enable and 163 to calibrate; 99 is one
// that the simulator refuses. Although reply_enable is true, the request goes unanswered unless
// the simulator was started with --answer-all-sets.
QByteArray control_word(int word)
{
    // constData() points into a temporary array. That is valid here because the temporary lives
    // until the end of the full expression, and lines() has copied the text by then. Keeping the
    // pointer in a variable for a later statement would leave it dangling.
    return lines({"{", QByteArray("    \"control_word\": " + QByteArray::number(word) + ",").constData(),
                  "    \"method\": \"SET\",", "    \"property\": \"\",", "    \"reply_enable\": true,",
                  "    \"reqTarget\": \"/control_word\"", "}"});
}

// On this JSON port the tests use 1 for position, 3 for velocity and 4 for current. The register
// port has its own numbering, in which 3 is position and 4 is torque, so a mode number must not be
// carried from one port to the other.
QByteArray mode_of_operation(int mode)
{
    return lines({"{", "    \"method\": \"SET\",",
                  QByteArray("    \"mode_of_operation\": " + QByteArray::number(mode) + ",").constData(),
                  "    \"property\": \"\",", "    \"reply_enable\": true,", "    \"reqTarget\": \"/mode_of_operation\"",
                  "}"});
}

// The position, in degrees, is passed as text so that the caller decides the exact digits on the
// wire: "45" is sent as 45 and not as 45.0.
QByteArray position_control(char const* position)
{
    return lines({"{", "    \"current_ff\": 0,", "    \"method\": \"SET\",",
                  QByteArray(QByteArray("    \"position\": ") + position + ",").constData(), "    \"property\": \"\",",
                  "    \"reqTarget\": \"/position_control\",", "    \"velocity_ff\": 0", "}"});
}

} // namespace

// Most tests share one simulator process with three actuators, and Qt Test runs the slots in the
// order they are declared, so state left by one test is seen by the next. The order is therefore
// part of the test: discovery checks firmware versions that the upgrade tests change later, and
// the factory values must be read before jsonRoundTrip overwrites them. Tests that need special
// options start a simulator of their own at other addresses.
class TstSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void discovery();
    void discoveryOnOwnAddress();
    // Before the control configuration is written: the factory values.
    void paramListFollowsTheWordMap();

    // A slot whose name ends in _data is not a test. Qt Test calls it to fill the table, then runs
    // the slot of the same name once for each row.
    void jsonRoundTrip_data();
    void jsonRoundTrip();
    void jsonGet_data();
    void jsonGet();
    void jsonSetWithoutReply_data();
    void jsonSetWithoutReply();
    void jsonRefused_data();
    void jsonRefused();
    void jsonPositionControl();
    void jsonRepeatedKeysDoNotGrowMemory();
    void calibration();

    void registerRealtime();
    void registerWriteWithFeedback();
    void registerMotion();
    void registerTorqueLimitAndHeat();
    void registerRefused_data();
    void registerRefused();

    void fastPolls_data();
    void fastPolls();
    void fastSetpoint();

    void logLine();
    void wordLogOnTheReadersClock();
    void wordsActedOnInTheOrderTheyCame();
    void linkDrop();
    void linkBackAfterSignalsHeldTogether();
    void heldUpActsWhenDatagramsCame_data();
    void heldUpActsWhenDatagramsCame();
    void everyPortAnswersAfterAllWereBusy_data();
    void everyPortAnswersAfterAllWereBusy();

    void paramList();

    void otaUpgrade();
    void otaCustomFetch();
    void otaCustomOtherHostRefused();
    void otaCustomOtherGenerationRefused_data();
    void otaCustomOtherGenerationRefused();

    void faultDropAll();
    void faultCorruptReproducible();
    void faultDelay();
    void fastLag();
    void answerAllSets();
    void badOptions();
    void listedAddressesAndFileServer();

private:
    // Sends one request for the parameter image of the third-generation actuator and waits for it
    // to finish. The caller owns the returned reply, which is why the tests put it into a
    // unique_ptr straight away.
    QNetworkReply* http(QByteArray const& verb, QByteArray const& body = QByteArray());

    // The shared simulator. Tests also use its process id to send signals to it and to read its
    // memory use from /proc.
    SimProcess sim;
    // Created once the simulator has reported ready, so no test can send before there is something
    // to answer.
    std::unique_ptr<Client> client;
    QNetworkAccessManager network;
};

void TstSim::initTestCase()
{
    // A proxy configured on the machine could not reach this host's loopback addresses, so HTTP
    // requests must go out directly.
    network.setProxy(QNetworkProxy::NoProxy);
    // The generations are handed out in address order from the first address on. A failure here
    // makes Qt Test skip the test functions, so none of them runs without a simulator or with a
    // null client.
    QVERIFY2(sim.start({QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--first-address"),
                        gen2_address.toString(), QStringLiteral("--generations"), QStringLiteral("2,3,1"),
                        QStringLiteral("--discovery-address"), broadcast_address.toString(),
                        QStringLiteral("--ota-delay-ms"), QStringLiteral("200")}),
             "simulator did not report ready");
    client = std::make_unique<Client>();
}

void TstSim::cleanupTestCase()
{
    // Checks the way the process ends as well: a simulator that hangs or crashes at the end fails
    // the run even if its answers were right.
    QVERIFY2(sim.stop(), "simulator did not end cleanly on SIGTERM");
}

void TstSim::discovery()
{
    const QByteArray text("Is any velmora smart server here?");
    // Guards the literal itself. The simulator compares the whole text, so a slip in typing here
    // would otherwise look like a discovery that gets no answer.
    QCOMPARE(text.size(), 33);
    client->flush();
    client->socket.writeDatagram(text, broadcast_address, comm_port);

    // Keyed by sender address, so a second reply from one actuator replaces the first and cannot
    // make up for another that stayed silent.
    QMap<quint32, QJsonObject> replies;
    QElapsedTimer timer;
    timer.start();
    // Ends as soon as three different actuators have answered. The 1.5 s are spent in full only
    // when one is silent, and the count below then fails.
    while (timer.elapsed() < 1500 && replies.size() < 3) {
        client->socket.waitForReadyRead(100);
        while (client->socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = client->socket.receiveDatagram();
            const quint32 from = d.senderAddress().toIPv4Address();
            // Other simulators may share the broadcast address; only ours count.
            if (from >= gen2_address.toIPv4Address() && from <= gen1_address.toIPv4Address()) {
                // The answer must come from the port that was asked, not from some other port of
                // the simulator: a tool may go by the sender's port to tell answers apart.
                QCOMPARE(d.senderPort(), int(comm_port));
                replies.insert(from, QJsonDocument::fromJson(d.data()).object());
            }
        }
    }
    QCOMPARE(replies.size(), 3);
    // A set keeps equal strings once, so three entries prove that the three MAC addresses differ.
    QSet<QString> macs;
    for (QJsonObject const& reply : replies) {
        QCOMPARE(reply.value(QStringLiteral("reqTarget")).toString(), QStringLiteral("/broadcast"));
        for (char const* key : {"mac_address", "firmware_version", "driver_version", "type"})
            QVERIFY2(reply.value(QLatin1String(key)).isString()
                         && !reply.value(QLatin1String(key)).toString().isEmpty(),
                     key);
        macs.insert(reply.value(QStringLiteral("mac_address")).toString());
    }
    QCOMPARE(macs.size(), 3);
    QCOMPARE(replies.value(gen3_address.toIPv4Address()).value(QStringLiteral("protocol_version")).toDouble(), 3.0);
    // An older actuator may report another number or leave the key out altogether: a missing value
    // reads as 0.0, which passes as well.
    QVERIFY(replies.value(gen2_address.toIPv4Address()).value(QStringLiteral("protocol_version")).toDouble() != 3.0);
    // The two older actuators sit on either side of the 0.3.0.6 threshold.
    QCOMPARE(replies.value(gen2_address.toIPv4Address()).value(QStringLiteral("firmware_version")).toString(),
             QStringLiteral("0.3.0.6"));
    QCOMPARE(replies.value(gen1_address.toIPv4Address()).value(QStringLiteral("firmware_version")).toString(),
             QStringLiteral("0.2.9.9"));
}

// The discovery text also works when sent straight to one actuator. The second request lacks the
// final question mark, and 300 ms of silence shows that the whole text is compared and not just
// its beginning.
void TstSim::discoveryOnOwnAddress()
{
    const QJsonObject reply = QJsonDocument::fromJson(
                                  client->exchange("Is any velmora smart server here?", gen3_address, comm_port))
                                  .object();
    QCOMPARE(reply.value(QStringLiteral("reqTarget")).toString(), QStringLiteral("/broadcast"));
    // Almost the text is not the text.
    QVERIFY(client->exchange("Is any velmora smart server here", gen3_address, comm_port, 300).isEmpty());
}

void TstSim::jsonRoundTrip_data()
{
    // clang-format off
    QTest::addColumn<int>("port");
    // "get" is sent before and after "set". "stored" lists what the second answer must contain,
    // including a "property" where that answer repeats the one asked for.
    QTest::addColumn<QByteArray>("get");
    QTest::addColumn<QByteArray>("set");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QJsonObject>("stored");

    QTest::addRow("flags of operation")
        << int(ctrl_port) << get_request("/flag_of_operation")
        << lines({"{", "    \"actuator_double_encoder_enable\": 1,", "    \"flag_do_use_store_motor_param\": 0,",
                  "    \"flag_do_use_store_pid_param\": 1,", "    \"method\": \"SET\",", "    \"reply_enable\": true,",
                  "    \"reqTarget\": \"/flag_of_operation\"", "}"})
        << QStringLiteral("/flag_of_operation")
        << QJsonObject{{"actuator_double_encoder_enable", 1}, {"flag_do_use_store_motor_param", 0},
                       {"flag_do_use_store_pid_param", 1}};
    // 0.10000000149011612 is the number that 0.1 becomes when rounded to a 32-bit float. Sending
    // it in this form lets the value come back equal whether it is kept as a float or as a double;
    // a plain 0.1 would change on its way through a float.
    QTest::addRow("gains")
        << int(ctrl_port) << get_request("/pid_param")
        << lines({"{", "    \"control_PD_kd\": 0.5,", "    \"control_PD_kp\": 12,",
                  "    \"control_position_kp\": 0.10000000149011612,", "    \"control_velocity_ki\": 3,",
                  "    \"control_velocity_kp\": 0.25,", "    \"method\": \"SET\",", "    \"reply_enable\": true,",
                  "    \"reqTarget\": \"/pid_param\"", "}"})
        << QStringLiteral("/pid_param")
        << QJsonObject{{"control_PD_kd", 0.5}, {"control_PD_kp", 12}, {"control_position_kp", 0.10000000149011612},
                       {"control_velocity_ki", 3}, {"control_velocity_kp", 0.25}};
    // The immediate gains have keys and values of their own. The values differ from those in the
    // row above, so a simulator that mixed up the two sets would be caught.
    QTest::addRow("immediate gains")
        << int(ctrl_port) << get_request("/pid_param_imm")
        << lines({"{", "    \"control_PD_kd_imm\": 0.75,", "    \"control_PD_kp_imm\": 15,",
                  "    \"control_position_kp_imm\": 18,", "    \"control_velocity_ki_imm\": 4,",
                  "    \"control_velocity_kp_imm\": 0.5,", "    \"method\": \"SET\",", "    \"reply_enable\": true,",
                  "    \"reqTarget\": \"/pid_param_imm\"", "}"})
        << QStringLiteral("/pid_param_imm")
        << QJsonObject{{"control_PD_kd_imm", 0.75}, {"control_PD_kp_imm", 15}, {"control_position_kp_imm", 18},
                       {"control_velocity_ki_imm", 4}, {"control_velocity_kp_imm", 0.5}};
    QTest::addRow("network configuration")
        << int(comm_port) << get_comm_config
        << lines({"{", "    \"DHCP_enable\": true,", "    \"PCBA_sn\": \"P-1\",",
                  "    \"dns_1\": [", "        8,", "        8,", "        4,", "        4", "    ],",
                  "    \"dns_2\": [", "        1,", "        1,", "        1,", "        1", "    ],",
                  "    \"gateway\": [", "        10,", "        0,", "        0,", "        1", "    ],",
                  "    \"gearbox_sn\": \"G-1\",", "    \"method\": \"SET\",", "    \"property\": \"\",",
                  "    \"reqTarget\": \"/config\",", "    \"sn\": \"S-1\",",
                  "    \"static_IP\": [", "        10,", "        0,", "        0,", "        42", "    ],",
                  "    \"subnet_mask\": [", "        255,", "        255,", "        0,", "        0", "    ]", "}"})
        << QStringLiteral("/config")
        << QJsonObject{{"DHCP_enable", true}, {"PCBA_sn", "P-1"}, {"gearbox_sn", "G-1"}, {"sn", "S-1"},
                       {"dns_1", QJsonArray{8, 8, 4, 4}}, {"dns_2", QJsonArray{1, 1, 1, 1}},
                       {"gateway", QJsonArray{10, 0, 0, 1}}, {"static_IP", QJsonArray{10, 0, 0, 42}},
                       {"subnet_mask", QJsonArray{255, 255, 0, 0}}, {"property", "get_comm_config"}};
    // After this row the second-generation actuator reports a ratio of 36 and a limit of 12.5, no
    // longer its factory values. paramListFollowsTheWordMap compares those factory values with
    // another actuator's image and so has to run earlier.
    QTest::addRow("control configuration")
        << int(ctrl_port) << get_ctrl_config
        << lines({"{", "    \"actuator_comm_hardware_type\": 2,", "    \"actuator_direction\": 0,",
                  "    \"actuator_double_encoder_enable\": 1,", "    \"actuator_reduction_ratio\": 36,",
                  "    \"actuator_type\": \"SIM-X\",", "    \"method\": \"SET\",", "    \"motor_direction\": 1,",
                  "    \"motor_hardware_type\": 3,", "    \"motor_max_acceleration\": 5000,",
                  "    \"motor_max_current\": 12.5,", "    \"motor_max_speed\": 2500,", "    \"motor_type\": 2,",
                  "    \"property\": \"\",", "    \"reply_enable\": true,", "    \"reqTarget\": \"/config\",",
                  "    \"sub_version\": \"V2\"", "}"})
        << QStringLiteral("/config")
        << QJsonObject{{"actuator_comm_hardware_type", 2}, {"actuator_direction", 0},
                       {"actuator_double_encoder_enable", 1}, {"actuator_reduction_ratio", 36},
                       {"actuator_type", "SIM-X"}, {"motor_direction", 1}, {"motor_hardware_type", 3},
                       {"motor_max_acceleration", 5000}, {"motor_max_current", 12.5}, {"motor_max_speed", 2500},
                       {"motor_type", 2}, {"sub_version", "V2"}, {"property", "get_ctrl_config"}};
    // clang-format on
}

// Each row runs three exchanges: read, write, read again. The first read shows that the keys exist
// before anything is written, the acknowledgement is checked to hold none of them, and the last
// read must show the new values. The new values stay in the shared simulator afterwards.
void TstSim::jsonRoundTrip()
{
    QFETCH(int, port);
    QFETCH(QByteArray, get);
    QFETCH(QByteArray, set);
    QFETCH(QString, target);
    QFETCH(QJsonObject, stored);

    const QJsonObject before = client->json(get, gen2_address, quint16(port));
    QCOMPARE(before.value(QStringLiteral("reqTarget")).toString(), target);
    for (auto it = stored.begin(); it != stored.end(); ++it)
        QVERIFY2(before.contains(it.key()), qPrintable(it.key()));

    // The acknowledgement carries none of the values (and an empty or absent "property").
    const QJsonObject ack = client->json(set, gen2_address, quint16(port));
    QCOMPARE(ack.value(QStringLiteral("reqTarget")).toString(), target);
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // "property" is left out of this check because an acknowledgement may carry it. The line
        // after the loop then asks that it be empty; a missing one also reads as an empty string.
        if (it.key() != QLatin1String("property"))
            QVERIFY2(!ack.contains(it.key()), qPrintable(it.key()));
    }
    QVERIFY(ack.value(QStringLiteral("property")).toString().isEmpty());

    const QJsonObject after = client->json(get, gen2_address, quint16(port));
    // On a mismatch the message shows the key together with the whole answer, since the key alone
    // would not tell what was stored instead.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ")
                            + QString::fromUtf8(QJsonDocument(after).toJson(QJsonDocument::Compact))));
}

void TstSim::jsonGet_data()
{
    QTest::addColumn<QString>("address_text");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("request");
    // "keys" must be in the answer and "absent" must not be. The second list pins down differences
    // between generations and between similar targets.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("absent");

    // The sizes fix the exact layout that the tool sends, with its indentation and final line
    // feed. A change in lines() or get_request() shows up here and not as a puzzling refusal
    // elsewhere.
    QCOMPARE(get_comm.size(), 46);
    QCOMPARE(get_comm_config.size(), 87);
    QTest::addRow("identity") << gen2_address.toString() << int(comm_port) << get_comm
                              << QStringList{"status", "firmware_version", "driver_version", "mac_address", "uid"}
                              << QStringList{};
    QTest::addRow("identity, third generation")
        << gen3_address.toString() << int(comm_port) << get_comm
        << QStringList{"firmware_version", "driver_version", "mac_address", "uid"} << QStringList{};
    QTest::addRow("network configuration, third generation")
        << gen3_address.toString() << int(comm_port) << get_comm_config
        << QStringList{"static_IP", "sn", "PCBA_sn", "DHCP_enable"} << QStringList{};
    // Generation 2 reports eight error words, error_code and ext2 to ext8, while generation 1 in
    // the next row reports one. The absent ext2 there proves that the extra words really are left
    // out and not sent as zeros.
    QTest::addRow("error words, eight") << gen2_address.toString() << int(ctrl_port) << get_request("/error_code")
                                        << QStringList{"error_code", "ext2", "ext5", "ext8"} << QStringList{};
    QTest::addRow("error word, one") << gen1_address.toString() << int(ctrl_port) << get_request("/error_code")
                                     << QStringList{"error_code"} << QStringList{"ext2"};
    // /measured must not contain a torque, whereas /PVCT in the next row must. A simulator that
    // served both targets from one answer would fail here.
    QTest::addRow("measured") << gen2_address.toString() << int(ctrl_port) << get_request("/measured")
                              << QStringList{"position", "velocity", "current"} << QStringList{"torque"};
    QTest::addRow("measured with torque") << gen2_address.toString() << int(ctrl_port) << get_request("/PVCT")
                                          << QStringList{"position", "velocity", "current", "torque"} << QStringList{};
    QTest::addRow("measured, old firmware") << gen1_address.toString() << int(ctrl_port) << get_request("/measured")
                                            << QStringList{"position", "velocity", "current"} << QStringList{};
    QTest::addRow("foc targets") << gen2_address.toString() << int(ctrl_port) << get_request("/foc_target_PVC")
                                 << QStringList{"position", "velocity", "current"} << QStringList{};
    QTest::addRow("temperatures") << gen2_address.toString() << int(ctrl_port) << get_request("/get_ntc_temperature")
                                  << QStringList{"mos_temperature", "armature_temperature"} << QStringList{};
    // Not a read but a SET that is answered. It sits in this table because the check is the same:
    // the target is repeated and a status is present.
    QTest::addRow("absolute zero") << gen2_address.toString() << int(ctrl_port)
                                   << lines({"{", "    \"method\": \"SET\",", "    \"reply_enable\": true,",
                                             "    \"reqTarget\": \"/set_abs_zero\"", "}"})
                                   << QStringList{"status"} << QStringList{};
    // The actuator told to reboot here is used again by later tests, so it must answer this
    // request and come back afterwards.
    QTest::addRow("reboot") << gen1_address.toString() << int(comm_port)
                            << lines({"{", "    \"method\": \"SET\",", "    \"reqTarget\": \"/reboot\"", "}"})
                            << QStringList{"status"} << QStringList{};
}

void TstSim::jsonGet()
{
    QFETCH(QString, address_text);
    const QHostAddress address(address_text);
    QFETCH(int, port);
    QFETCH(QByteArray, request);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, absent);

    const QJsonObject reply = client->json(request, address, quint16(port));
    const QJsonObject sent = QJsonDocument::fromJson(request).object();
    // The expected target is taken from the request itself, so the rows need not state it a second
    // time.
    QCOMPARE(reply.value(QStringLiteral("reqTarget")), sent.value(QStringLiteral("reqTarget")));
    for (QString const& key : keys)
        QVERIFY2(reply.contains(key), qPrintable(key));
    for (QString const& key : absent)
        QVERIFY2(!reply.contains(key), qPrintable(key));
    // Applies to the temperature row, the one whose answer has this key; in the other rows the
    // condition is false and nothing is checked.
    if (reply.contains(QStringLiteral("mos_temperature")))
        QVERIFY(reply.value(QStringLiteral("mos_temperature")).toDouble() > 0.0);
}

// These commands are carried out silently, with or without reply_enable in them. The first row
// disables the joint, so the set-points in the rows after it do not set it moving.
void TstSim::jsonSetWithoutReply_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addRow("control word") << control_word(6);
    QTest::addRow("mode of operation") << mode_of_operation(1);
    QTest::addRow("position") << position_control("10");
    QTest::addRow("velocity") << lines({"{", "    \"current_ff\": 0,", "    \"method\": \"SET\",",
                                        "    \"property\": \"\",", "    \"reqTarget\": \"/velocity_control\",",
                                        "    \"velocity\": 5", "}"});
    QTest::addRow("current") << lines({"{", "    \"current\": 0.5,", "    \"method\": \"SET\",",
                                       "    \"property\": \"\",", "    \"reqTarget\": \"/current_control\"", "}"});
}

void TstSim::jsonSetWithoutReply()
{
    QFETCH(QByteArray, request);
    // Silence can only be shown by waiting. The 300 ms are spent in full on each row, which is why
    // this is shorter than the usual 1500 ms.
    QVERIFY(client->exchange(request, gen2_address, ctrl_port, 300).isEmpty());
}

// Each row breaks one rule of the JSON protocol, so a failing row names the rule that is no longer
// kept: form of the text, required keys, letter case, port, type of a value, length of an array.
void TstSim::jsonRefused_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("request");
    QTest::addRow("empty") << int(ctrl_port) << QByteArray();
    QTest::addRow("not JSON") << int(ctrl_port) << QByteArray("GET /pid_param");
    // Twenty bytes end inside the word GET, before its closing quote, so the text cannot be parsed
    // at all.
    QTest::addRow("truncated") << int(ctrl_port) << get_request("/pid_param").left(20);
    QTest::addRow("array") << int(ctrl_port) << QByteArray("[\"GET\", \"/pid_param\"]");
    QTest::addRow("no method") << int(ctrl_port) << QByteArray("{\"reqTarget\": \"/pid_param\"}");
    QTest::addRow("lower-case method") << int(ctrl_port)
                                       << QByteArray("{\"method\": \"get\", \"reqTarget\": \"/pid_param\"}");
    QTest::addRow("unknown target") << int(ctrl_port) << get_request("/PID_PARAM");
    // A target is known on one port only: the gains belong to the ctrl port and the identity in
    // the next row to the comm port.
    QTest::addRow("gains on the comm port") << int(comm_port) << get_request("/pid_param");
    QTest::addRow("identity on the ctrl port") << int(ctrl_port) << get_comm;
    // The value would be fine as a number; written as a string it makes the whole request invalid.
    // It must not be converted, and the four valid gains beside it must not be stored.
    QTest::addRow("gain as text") << int(ctrl_port)
                                  << lines({"{", "    \"control_PD_kd\": \"0.5\",", "    \"control_PD_kp\": 12,",
                                            "    \"control_position_kp\": 1,", "    \"control_velocity_ki\": 3,",
                                            "    \"control_velocity_kp\": 0.25,", "    \"method\": \"SET\",",
                                            "    \"reply_enable\": true,", "    \"reqTarget\": \"/pid_param\"", "}"});
    // control_PD_kd is left out. A set of gains is taken whole or not at all, so the four that are
    // present must not be stored either.
    QTest::addRow("gain missing") << int(ctrl_port)
                                  << lines({"{", "    \"control_PD_kp\": 12,", "    \"control_position_kp\": 1,",
                                            "    \"control_velocity_ki\": 3,", "    \"control_velocity_kp\": 0.25,",
                                            "    \"method\": \"SET\",", "    \"reply_enable\": true,",
                                            "    \"reqTarget\": \"/pid_param\"", "}"});
    // static_IP has three numbers where an address needs four, while the other addresses in the
    // request are well formed.
    QTest::addRow("address of three")
        << int(comm_port)
        << QByteArray("{\"DHCP_enable\": false, \"dns_1\": [0,0,0,0], \"dns_2\": [0,0,0,0], \"gateway\": [0,0,0,0],"
                      " \"method\": \"SET\", \"property\": \"\", \"reqTarget\": \"/config\", \"static_IP\": [10,0,1],"
                      " \"subnet_mask\": [255,0,0,0]}");
    QTest::addRow("unknown configuration property")
        << int(ctrl_port)
        << QByteArray("{\"method\": \"GET\", \"property\": \"Get_ctrl_config\", \"reqTarget\": \"/config\"}");
}

// Silence alone would not tell a refusal from a request that was obeyed quietly. The gains are
// therefore read before and after and must be equal, which also shows that the simulator outlived
// the bad input.
void TstSim::jsonRefused()
{
    QFETCH(int, port);
    QFETCH(QByteArray, request);
    const QJsonObject before = client->json(get_request("/pid_param"), gen2_address, ctrl_port);
    QVERIFY(client->exchange(request, gen2_address, quint16(port), 300).isEmpty());
    // Nothing was stored either, and the actuator still answers.
    QCOMPARE(client->json(get_request("/pid_param"), gen2_address, ctrl_port), before);
}

void TstSim::jsonPositionControl()
{
    Client& c = *client;
    // No answer is expected, so the 50 ms serve as a pause that gives the simulator time to act.
    // The same pattern is used for commands throughout these tests.
    c.exchange(control_word(6), gen1_address, ctrl_port, 50);
    // Disabled: the set-point is dropped.
    c.exchange(position_control("45"), gen1_address, ctrl_port, 300);
    double const start =
        c.json(get_request("/measured"), gen1_address, ctrl_port).value(QStringLiteral("position")).toDouble();
    QVERIFY(std::fabs(start) < 1.0);

    // The order counts: mode first, then enable, then the set-point. A set-point sent while the
    // joint is disabled is dropped, as the step above has just shown, and the joint would never
    // reach 45 degrees.
    c.exchange(mode_of_operation(1), gen1_address, ctrl_port, 50);
    c.exchange(control_word(15), gen1_address, ctrl_port, 50);
    c.exchange(position_control("45"), gen1_address, ctrl_port, 50);
    // The macro evaluates its expression again on each try, so a fresh request is sent each time
    // and the loop follows the joint while it moves.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::fabs(c.json(get_request("/measured"), gen1_address, ctrl_port).value(QStringLiteral("position")).toDouble()
                  - 45.0)
            < 0.5,
        3000);
    // The target must be exactly 45, while the measured position is allowed to be half a degree
    // off: the first is what was commanded, the second is the result of a moving model.
    const QJsonObject foc = c.json(get_request("/foc_target_PVC"), gen1_address, ctrl_port);
    QCOMPARE(foc.value(QStringLiteral("position")).toDouble(), 45.0);
    c.exchange(control_word(6), gen1_address, ctrl_port, 50);
}

// Reads log lines until one contains `text`.
static bool log_shows(Client& c, QHostAddress const& address, QByteArray const& text, int timeout_ms)
{
    // The limit is tested between requests. Since one exchange may itself wait up to 1.5 s for an
    // actuator that is silent, the call can last somewhat longer than timeout_ms.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeout_ms) {
        if (c.exchange(QByteArray(1, '\0'), address, log_port).contains(text))
            return true;
        QTest::qWait(20);
    }
    return false;
}

// Follows the calibration through the log, the place where its progress and the refusals can be
// seen, because control words get no answer. It covers both ways round: no enabling while a
// calibration runs and no calibration while the joint is enabled.
void TstSim::calibration()
{
    Client& c = *client;
    // The calibration sequence: disable, calibrate, disable.
    c.exchange(control_word(6), gen1_address, ctrl_port, 50);
    // The joint has to be disabled at this point; the last part of the test shows that 163 is
    // refused otherwise. Each log message is awaited before the next step, so the steps cannot
    // overtake one another.
    c.exchange(control_word(163), gen1_address, ctrl_port, 50);
    QVERIFY(log_shows(c, gen1_address, "calibration started", 1000));
    c.exchange(control_word(6), gen1_address, ctrl_port, 50);
    // Enabling during the calibration is refused.
    c.exchange(control_word(15), gen1_address, ctrl_port, 50);
    QVERIFY(log_shows(c, gen1_address, "enable refused", 1000));
    // The disable word sent in the meantime must not cancel the calibration: it still runs to its
    // end.
    QVERIFY(log_shows(c, gen1_address, "calibration finished", 4000));
    // Calibrating an enabled joint is refused.
    c.exchange(control_word(15), gen1_address, ctrl_port, 50);
    c.exchange(control_word(163), gen1_address, ctrl_port, 50);
    QVERIFY(log_shows(c, gen1_address, "calibration refused", 1000));
    c.exchange(control_word(6), gen1_address, ctrl_port, 50);
}

void TstSim::registerRealtime()
{
    // After the 4-byte head come little-endian words of the form register << 5 | (count - 1) << 2
    // | operation. 0x832C is 1049 << 5 | 3 << 2 | 0, a read of four registers, and 0x8748 is 1082
    // << 5 | 2 << 2 | 0, a read of three.
    const QByteArray request = hex("00 10 00 00 2C 83 48 87");
    const QByteArray reply = client->exchange(request, gen3_address, register_port);
    // head, then a read of 4 from 1049 and a read of 3 from 1082.
    QCOMPARE(reply.size(), 4 + 2 + 16 + 2 + 12);
    // Each block of values is preceded by the word that asked for it. The first block starts at 4
    // and holds 2 + 16 bytes, so the second starts at 22.
    QCOMPARE(reply.mid(4, 2), hex("2C 83"));
    QCOMPARE(reply.mid(22, 2), hex("48 87"));
    QCOMPARE(static_cast<quint8>(reply.at(1)) & 0x80, 0);
    // Registers 1082, 1083 and 1084 follow the second word at 22, which puts them at 24, 28 and
    // 32. The bounds are wide because the values come from a running model; they mainly catch a
    // wrong offset or byte order.
    float const mos = le_float_at(reply, 24);
    float const coil = le_float_at(reply, 28);
    float const vbus = le_float_at(reply, 32);
    QVERIFY(mos > 10.0f && mos < 150.0f);
    QVERIFY(coil > 10.0f && coil < 150.0f);
    QVERIFY(vbus > 40.0f && vbus < 50.0f);
}

// Writes five registers in one block, asks for a status and reads them back. The low two bits of
// the word choose the operation: 0 reads, 1 writes without an answer, 2 writes with a status. So
// 0x84B0 reads the same five registers that 0x84B2 writes.
void TstSim::registerWriteWithFeedback()
{
    // 1061 << 5 | (5 - 1) << 2 | 2 = 0x84B2.
    QByteArray request = hex("00 10 00 00 B2 84");
    for (float v : {25.0f, 0.75f, 6.0f, 18.0f, 0.625f})
        request += le_float(v);
    // A head of 4, a word of 2 and five floats of 4 bytes make 26. A packet of any other length
    // would test a malformed request instead.
    QCOMPARE(request.size(), 26);
    const QByteArray ack = client->exchange(request, gen3_address, register_port);
    // Status: five registers written (0), the remaining three nibbles "not written" (F).
    QCOMPARE(ack, hex("00 10 00 00 A2 84 00 00 F0 FF"));

    const QByteArray read = client->exchange(hex("00 10 00 00 B0 84"), gen3_address, register_port);
    QCOMPARE(read.size(), 4 + 2 + 20);
    QCOMPARE(read.mid(4, 2), hex("B0 84"));
    QCOMPARE(le_float_at(read, 6), 25.0f);
    QCOMPARE(le_float_at(read, 10), 0.75f);
    QCOMPARE(le_float_at(read, 14), 6.0f);
    QCOMPARE(le_float_at(read, 18), 18.0f);
    QCOMPARE(le_float_at(read, 22), 0.625f);

    // A read-only register refuses the write; its nibble says so.
    QByteArray readonly = hex("00 10 00 00 22 83") + le_float(1.0f); // 1049, one register, with feedback
    const QByteArray refused = client->exchange(readonly, gen3_address, register_port);
    QCOMPARE(refused.size(), 10);
    QVERIFY((static_cast<quint8>(refused.at(6)) & 0x0F) != 0);
}

// Drives the joint to a position over the register port. The sequence is the same as on the JSON
// port, namely disable, mode, enable and set-point, but with register numbers and values of its
// own, and with the position in radians.
void TstSim::registerMotion()
{
    Client& c = *client;
    // 0x8021 is 1025 << 5 | 1, a write of one register without an answer. The value fills four
    // bytes, low byte first: 01 F0 00 00 is 0xF001, which disables, and 0xF002 in the next packet
    // enables.
    const QByteArray disable = hex("00 90 00 00 21 80 01 F0 00 00");
    // The worked packet: "rmaio_set_ctrl_word" with 0xF002 is written without feedback.
    const QByteArray enable = hex("00 90 00 00 21 80 02 F0 00 00");
    QVERIFY(c.exchange(disable, gen3_address, register_port, 200).isEmpty());
    // Control mode 3, position: body 1024 << 5 | 1.
    c.exchange(hex("00 90 00 00 01 80 03 00 00 00"), gen3_address, register_port, 50);
    QVERIFY(c.exchange(enable, gen3_address, register_port, 200).isEmpty());
    // Position set-point 1.0 rad into 1034, velocity ff 0 into 1038, current ff 0 into 1039.
    c.exchange(hex("00 90 00 00 41 81") + le_float(1.0f) + hex("C1 81") + le_float(0) + hex("E1 81") + le_float(0),
               gen3_address, register_port, 50);
    QTRY_VERIFY_WITH_TIMEOUT(
        std::fabs(le_float_at(c.exchange(hex("00 10 00 00 2C 83 48 87"), gen3_address, register_port), 6) - 1.0f)
            < 0.01f,
        3000);
    // While moving and holding the current heats the winding a little; the bus sags with current.
    const QByteArray rt = c.exchange(hex("00 10 00 00 2C 83 48 87"), gen3_address, register_port);
    QVERIFY(le_float_at(rt, 28) >= 25.0f);
    QVERIFY(c.exchange(disable, gen3_address, register_port, 200).isEmpty());
}

// Pushes the joint with a constant torque until it meets its position limit, then checks the whole
// life of the fault: it is reported, it stops the drive, it blocks enabling, and the disable word
// clears it. The steps depend on one another and cannot be reordered.
void TstSim::registerTorqueLimitAndHeat()
{
    Client& c = *client;
    const QByteArray rt_request = hex("00 10 00 00 2C 83 48 87");
    // 0x865C is 1074 << 5 | 7 << 2, a read of eight error registers. The answer is 4 + 2 + 32 = 38
    // bytes long, the size waited for below.
    const QByteArray err_request = hex("00 10 00 00 5C 86");
    // Taken before any torque is applied, as the reference for the check at the end that the
    // winding has warmed.
    float const coil_before = le_float_at(c.exchange(rt_request, gen3_address, register_port), 28);

    c.exchange(hex("00 90 00 00 21 80 01 F0 00 00"), gen3_address, register_port, 50); // disable
    c.exchange(hex("00 90 00 00 01 80 04 00 00 00"), gen3_address, register_port, 50); // mode 4, torque
    c.exchange(hex("00 90 00 00 21 80 02 F0 00 00"), gen3_address, register_port, 50); // enable
    // 3 N m into 1037: 1037 << 5 | 1 = 0x81A1.
    c.exchange(hex("00 90 00 00 A1 81") + le_float(3.0f), gen3_address, register_port, 50);

    // The joint runs into its position limit: the error word says so (level 2 in the low bits)
    // and the drive stops.
    QByteArray errors;
    // The answer is assigned inside the condition so that the last one stays available for the
    // checks below. The size is tested first, and the && keeps at(6) from being reached on a lost
    // or short answer.
    QTRY_VERIFY_WITH_TIMEOUT((errors = c.exchange(err_request, gen3_address, register_port)).size() == 38
                                 && (static_cast<quint8>(errors.at(6)) & 0x04) != 0,
                             5000);
    QCOMPARE(errors.mid(4, 2), hex("5C 86"));
    QCOMPARE(static_cast<quint8>(errors.at(6)) & 0x03, 2);
    // Offset 14 is the third value of the block that starts at register 1049, the speed. It is
    // awaited and not read once, because the joint takes a moment to come to rest.
    QTRY_VERIFY_WITH_TIMEOUT(std::fabs(le_float_at(c.exchange(rt_request, gen3_address, register_port), 14)) < 0.01f,
                             2000);
    const QByteArray rt = c.exchange(rt_request, gen3_address, register_port);
    QVERIFY(std::fabs(le_float_at(rt, 6)) > 6.0f); // far from where it started, in radians
    QVERIFY(le_float_at(rt, 28) > coil_before);    // the winding warmed while current flowed
    // Enable is refused while the fault is latched; the disable word clears it.
    c.exchange(hex("00 90 00 00 21 80 02 F0 00 00"), gen3_address, register_port, 50);
    // The torque is commanded again on purpose: without it a joint that had wrongly been enabled
    // might stand still too, and the check would prove nothing.
    c.exchange(hex("00 90 00 00 A1 81") + le_float(3.0f), gen3_address, register_port, 50);
    // The model moves on by its own clock's elapsed time at each request, so
    // a busy machine cannot make this shorter than 100 ms of model time:
    // enabled, the joint would have picked up speed by then.
    QTest::qWait(100);
    QVERIFY(std::fabs(le_float_at(c.exchange(rt_request, gen3_address, register_port), 14)) < 0.01f);
    // The disable word does more than end the test. It clears the latched fault, and the next line
    // sees the first error register back at zero.
    c.exchange(hex("00 90 00 00 21 80 01 F0 00 00"), gen3_address, register_port, 50);
    QCOMPARE(c.exchange(err_request, gen3_address, register_port).mid(6, 4), hex("00 00 00 00"));
    c.exchange(hex("00 90 00 00 01 80 03 00 00 00"), gen3_address, register_port, 50); // back to position mode
}

// Most rows alter the accepted read packet, or its head 00 10 00 00, in a single place, so each
// one stands for one rule of the packet format. The row names say which.
void TstSim::registerRefused_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addRow("three bytes") << hex("00 10 00");
    QTest::addRow("version 1") << hex("01 10 00 00 2C 83");
    QTest::addRow("type 1") << hex("10 10 00 00 2C 83");
    QTest::addRow("encrypted") << hex("00 11 00 00 2C 83");
    // A lone byte is left after the first word. The packet is refused as a whole: the valid read
    // in front of it gets no answer either.
    QTest::addRow("stray byte") << hex("00 10 00 00 2C 83 48");
    // 0x84B2 announces five floats, 20 bytes, and the packet ends after the first of them.
    QTest::addRow("write cut short") << hex("00 10 00 00 B2 84 00 00 C8 41");
    // 0xFFFC is 2047 << 5 | 7 << 2 | 0. The start, 2047, is the last register there is, but a read
    // of eight from there would run on to 2054.
    QTest::addRow("beyond register 2047") << hex("00 10 00 00 FC FF");
    QTest::addRow("command 3") << hex("00 10 00 00 23 83");
    // The head and 1400 bytes make 1404, just over the limit named in the row.
    QTest::addRow("longer than 1400 bytes") << (hex("00 10 00 00") + QByteArray(1400, '\0'));
}

void TstSim::registerRefused()
{
    QFETCH(QByteArray, packet);
    QVERIFY(client->exchange(packet, gen3_address, register_port, 300).isEmpty());
    // A good packet directly afterwards must get its full answer of 4 + 2 + 16 + 2 + 12 = 36
    // bytes, so a refusal leaves nothing behind in the simulator.
    QCOMPARE(client->exchange(hex("00 10 00 00 2C 83 48 87"), gen3_address, register_port).size(), 36);
}

// The answer is the opcode followed by floats: 13 bytes hold three of them, 17 hold four. A length
// of 0 means that no answer may come. Opcode 0x1D is answered by the second generation but not by
// the first.
void TstSim::fastPolls_data()
{
    QTest::addColumn<QString>("address_text");
    QTest::addColumn<QByteArray>("poll");
    QTest::addColumn<int>("length");
    QTest::addRow("0x1A") << gen2_address.toString() << hex("1A") << 13;
    QTest::addRow("0x1D") << gen2_address.toString() << hex("1D") << 17;
    QTest::addRow("0x1F") << gen2_address.toString() << hex("1F") << 13;
    QTest::addRow("0x1A, old firmware") << gen1_address.toString() << hex("1A") << 13;
    QTest::addRow("0x1D, old firmware") << gen1_address.toString() << hex("1D") << 0;
    QTest::addRow("poll of two bytes") << gen2_address.toString() << hex("1A 00") << 0;
    QTest::addRow("unknown opcode") << gen2_address.toString() << hex("1B") << 0;
    QTest::addRow("empty") << gen2_address.toString() << QByteArray() << 0;
}

void TstSim::fastPolls()
{
    QFETCH(QString, address_text);
    const QHostAddress address(address_text);
    QFETCH(QByteArray, poll);
    QFETCH(int, length);
    // An expected answer may take up to 1.5 s, so that a slow machine does not fail the test.
    // Where silence is expected the full time is spent, so 300 ms has to do.
    const QByteArray reply = client->exchange(poll, address, fast_port, length ? 1500 : 300);
    QCOMPARE(reply.size(), length);
    // An empty answer has no first byte to compare, and indexing into it would trip an assertion
    // in Qt.
    if (length)
        QCOMPARE(reply.at(0), poll.at(0));
}

// Mixes two ports on purpose, as a tool does: mode and enabling go through JSON on the ctrl port,
// while set-points and polls go through the fast port. The effect is seen in the polls, since
// set-point frames are not answered.
void TstSim::fastSetpoint()
{
    Client& c = *client;
    c.exchange(control_word(6), gen2_address, ctrl_port, 50);
    c.exchange(mode_of_operation(3), gen2_address, ctrl_port, 50);
    c.exchange(control_word(15), gen2_address, ctrl_port, 50);
    // 0x0B: velocity 90 deg/s, feed-forward 0; never answered.
    QVERIFY(c.exchange(hex("0B") + be_float(90.0f) + be_float(0.0f), gen2_address, fast_port, 300).isEmpty());
    // In the 0x1D answer the position is at offset 1 and the velocity at 5, each a big-endian
    // float after the opcode.
    QTRY_VERIFY_WITH_TIMEOUT(std::fabs(be_float_at(c.exchange(hex("1D"), gen2_address, fast_port), 5) - 90.0f) < 1.0f,
                             3000);
    const QByteArray frame = c.exchange(hex("1D"), gen2_address, fast_port);
    QCOMPARE(frame.size(), 17);
    QVERIFY(be_float_at(frame, 1) > 0.0f); // it has moved forward

    // Current mode: 0x0D with 0.5 A; the measured current follows.
    c.exchange(mode_of_operation(4), gen2_address, ctrl_port, 50);
    QVERIFY(c.exchange(hex("0D") + be_float(0.5f), gen2_address, fast_port, 200).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(std::fabs(be_float_at(c.exchange(hex("1A"), gen2_address, fast_port), 9) - 0.5f) < 0.05f,
                             2000);
    c.exchange(control_word(6), gen2_address, ctrl_port, 50);
    // Disabled, the current decays and a new set-point is ignored.
    QVERIFY(c.exchange(hex("0D") + be_float(2.0f), gen2_address, fast_port, 300).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(std::fabs(be_float_at(c.exchange(hex("1A"), gen2_address, fast_port), 9)) < 0.01f, 2000);
}

void TstSim::logLine()
{
    for (QHostAddress const& address : {gen1_address, gen2_address, gen3_address}) {
        const QByteArray line = client->exchange(QByteArray(1, '\0'), address, log_port);
        QVERIFY(line.size() > 1);
        // The text ends in exactly one zero byte, the last of the datagram. A length above 1 rules
        // out an answer made of the terminator alone.
        QCOMPARE(line.back(), '\0');
        QVERIFY(!line.left(line.size() - 1).contains('\0'));
    }
}

// SIGUSR1 drops the link: nothing sent to any actuator is answered, while
// discovery broadcasts still are; SIGUSR2 brings it back.
// The word log's time of each word is when it came, on the reader's
// CLOCK_MONOTONIC, to the microsecond: never before the word was sent. A
// simulator whose clock reference lost its fraction of a millisecond
// logged words sent within that fraction as come before it; the fraction
// is each process's own, so three simulators are asked in turn.
void TstSim::wordLogOnTheReadersClock()
{
    // CLOCK_MONOTONIC counts from one origin for all processes of the machine, so a time taken
    // here can be compared directly with one written by the simulator. Seconds and nanoseconds are
    // combined into milliseconds with a fraction.
    auto const monotonic_ms = [] {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    for (int k = 0; k < 3; ++k) {
        const QHostAddress address(QStringLiteral("127.0.4.%1").arg(20 + k));
        SimProcess logging;
        QVERIFY(logging.start({QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--first-address"),
                               address.toString(), QStringLiteral("--generations"), QStringLiteral("2"),
                               QStringLiteral("--discovery-address"), QStringLiteral("127.0.4.%1").arg(240 + k),
                               QStringLiteral("--word-log")}));
        QList<double> sent;
        Client c;
        for (int i = 0; i < 60; ++i) {
            // The time is taken before the datagram is sent, so a correct arrival time can never
            // be smaller. Taken afterwards, it could lie behind the arrival and the comparison
            // would mean nothing.
            sent << monotonic_ms();
            // 15 and 6 alternate, so each word changes the state and none merely repeats the one
            // before.
            QVERIFY(c.socket.writeDatagram(control_word(i % 2 == 0 ? 15 : 6), address, ctrl_port) > 0);
            QTest::qWait(5);
        }
        QList<double> logged;
        QByteArray text;
        QElapsedTimer waited;
        waited.start();
        while (logged.size() < sent.size() && waited.elapsed() < 5000) {
            logging.process.waitForReadyRead(100);
            text += logging.process.readAllStandardError();
            // Output arrives in pieces that need not end at a line end. The whole text is
            // therefore kept and parsed anew on each pass, and the list is emptied first so that
            // no word is counted twice.
            logged.clear();
            for (QByteArray const& line : text.split('\n')) {
                QList<QByteArray> const fields = line.split(' ');
                if (fields.size() > 2 && fields.at(0) == "word" && fields.at(1) == address.toString().toLatin1())
                    logged << fields.at(2).toDouble();
            }
        }
        QCOMPARE(logged.size(), sent.size());
        for (int i = 0; i < sent.size(); ++i) {
            // Words are matched by position, the n-th logged with the n-th sent, which holds
            // because the counts are equal. The lower bound is strict; the upper one of a second
            // leaves room for a busy machine.
            QVERIFY2(logged.at(i) >= sent.at(i) && logged.at(i) - sent.at(i) < 1000.0,
                     qPrintable(QStringLiteral("simulator %1, word %2: sent at %3 ms, logged as come at %4 ms")
                                    .arg(k)
                                    .arg(i)
                                    .arg(sent.at(i), 0, 'f', 3)
                                    .arg(logged.at(i), 0, 'f', 3)));
        }
    }
}

// Datagrams on different ports are acted on in the order they came: a
// velocity frame on the fast port, then at once a velocity set-point on the
// control port, 400 words in all. The set-point after the frame is the
// joint's target, never the frame before it (a tool closing a stream with a
// frame and giving the next set-point on the control port relies on it).
void TstSim::wordsActedOnInTheOrderTheyCame()
{
    const QHostAddress address(QStringLiteral("127.0.4.30"));
    SimProcess logging;
    QVERIFY(logging.start({QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--first-address"),
                           address.toString(), QStringLiteral("--generations"), QStringLiteral("2"),
                           QStringLiteral("--discovery-address"), QStringLiteral("127.0.4.250"),
                           QStringLiteral("--word-log")}));
    Client c;
    constexpr int pairs = 200;
    // Pair i sends 2i on the fast port and 2i + 1 on the control port. Taken in order, the values
    // run 0, 1, 2 up to 399, so a swap anywhere shows as a number smaller than the one before it.
    for (int i = 0; i < pairs; ++i) {
        QVERIFY(c.socket.writeDatagram(hex("0B") + be_float(float(2 * i)) + be_float(0.0f), address, fast_port) > 0);
        QByteArray const set_point = lines(
            {"{", "    \"current_ff\": 0,", "    \"method\": \"SET\",", "    \"property\": \"\",",
             "    \"reqTarget\": \"/velocity_control\",",
             QByteArray("    \"velocity\": " + QByteArray::number(2 * i + 1)).constData(), "}"});
        QVERIFY(c.socket.writeDatagram(set_point, address, ctrl_port) > 0);
        QTest::qWait(2);
    }
    // Each word as the simulator took it: its value and when it came.
    QList<QPair<int, double>> taken;
    QByteArray text;
    QElapsedTimer waited;
    waited.start();
    // Captures the arrival time, the port kind and the velocity. It matches whole numbers, which
    // suffices because only whole velocities are sent.
    static QRegularExpression const word(QStringLiteral(R"(^word \S+ (\S+) (fast|json) velocity=(\d+) )"));
    while (taken.size() < 2 * pairs && waited.elapsed() < 10000) {
        logging.process.waitForReadyRead(100);
        text += logging.process.readAllStandardError();
        taken.clear();
        for (QByteArray const& line : text.split('\n')) {
            QRegularExpressionMatch const m = word.match(QString::fromUtf8(line));
            if (m.hasMatch())
                taken << qMakePair(m.captured(3).toInt(), m.captured(1).toDouble());
        }
    }
    QCOMPARE(taken.size(), 2 * pairs);
    QStringList swapped;
    // Each word is compared with its predecessor alone. If 6 and 7 were exchanged, the list would
    // read 5, 7, 6, 8, and the step from 7 to 6 is the one reported.
    for (int i = 1; i < taken.size(); ++i) {
        if (taken.at(i).first < taken.at(i - 1).first)
            swapped << QStringLiteral("%1 (came at %2 ms) after %3 (came at %4 ms)")
                           .arg(taken.at(i).first)
                           .arg(taken.at(i).second, 0, 'f', 3)
                           .arg(taken.at(i - 1).first)
                           .arg(taken.at(i - 1).second, 0, 'f', 3);
    }
    QVERIFY2(swapped.isEmpty(), qPrintable(swapped.join(QStringLiteral(", "))));
}

// Drops the link of the shared simulator, checks the JSON, fast and log ports for silence, and
// restores it. Ending with the link up is essential, as the tests after this one talk to the same
// process.
void TstSim::linkDrop()
{
    pid_t const pid = pid_t(sim.process.processId());
    QCOMPARE(::kill(pid, SIGUSR1), 0);
    Client& c = *client;
    // The signal is taken by the simulator's event loop, a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(c.exchange(QByteArray(1, '\0'), gen2_address, log_port, 100).isEmpty(), 5000);
    for (QHostAddress const& address : {gen1_address, gen2_address, gen3_address}) {
        QVERIFY(c.exchange(QByteArray(1, '\0'), address, log_port, 300).isEmpty());
        QVERIFY(c.exchange(get_comm, address, comm_port, 300).isEmpty());
    }
    QVERIFY(c.exchange(hex("1D"), gen2_address, fast_port, 300).isEmpty());
    // Clears late answers first, so that the one received below can only be a reply to the
    // broadcast.
    c.flush();
    c.socket.writeDatagram(QByteArray("Is any velmora smart server here?"), broadcast_address, comm_port);
    QVERIFY(!c.receive_from(gen2_address, 1500).isEmpty());

    QCOMPARE(::kill(pid, SIGUSR2), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!c.exchange(QByteArray(1, '\0'), gen2_address, log_port, 100).isEmpty(), 5000);
    for (QHostAddress const& address : {gen1_address, gen2_address, gen3_address})
        QVERIFY(!c.exchange(QByteArray(1, '\0'), address, log_port).isEmpty());
}

// A simulator held up (a busy machine) may find SIGUSR1 and SIGUSR2 both
// waiting: the link is then back, as the last signal sent says, since a
// test that drops and restores it in turn ends on SIGUSR2.
void TstSim::linkBackAfterSignalsHeldTogether()
{
    pid_t const pid = pid_t(sim.process.processId());
    Client& c = *client;
    for (int round = 0; round < 3; ++round) {
        // Stopping the process makes both signals wait side by side. Pending standard signals are
        // a set of flags: it records that each one waits, but not which was sent first, so the
        // simulator cannot learn the order from the system.
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        QCOMPARE(::kill(pid, SIGUSR1), 0);
        QCOMPARE(::kill(pid, SIGUSR2), 0);
        // Delivery starts here, with both signals already pending. Sending them to a running
        // process would usually let it handle the first before the second came.
        QCOMPARE(::kill(pid, SIGCONT), 0);
        // Answered within 5 s, not merely asked: a link left down answers
        // nothing however long one waits.
        QTRY_VERIFY2_WITH_TIMEOUT(!c.exchange(QByteArray(1, '\0'), gen2_address, log_port, 100).isEmpty(),
                                  qPrintable(QStringLiteral("round %1: the link stayed down").arg(round)), 5000);
    }
}

// A simulator held up by a busy machine acts on each datagram as of the
// moment it came, as an actuator would have: a set-point that came 1.5 s
// before the simulator could read it has moved the joint for 1.5 s by the
// time the reading that came after it is answered. A stalled one
// (SIGSTOP) acts on what its queue holds from the moment it resumes: the
// joint has not moved. Each judged against the same set-point read at
// once, the control.
// Whether `number` waits for process `pid` (its shared pending set).
static bool signal_waiting(pid_t pid, int number)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (QByteArray const& line : status.readAll().split('\n')) {
        // The line holds a hexadecimal mask in which signal n is bit n - 1. For signal 34 that is
        // bit 33, the mask 0x200000000. An unreadable file counts as "not waiting".
        if (line.startsWith("ShdPnd:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1) & 1) != 0;
    }
    return false;
}

void TstSim::heldUpActsWhenDatagramsCame_data()
{
    // "stalled" picks the way the process is held, "fast" the port of the set-point, and "moved"
    // says whether the joint is expected at the new position when the read is answered.
    QTest::addColumn<bool>("stalled");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<bool>("moved");
    // The set-point on the fast port and the read on ctrl: a datagram of
    // one port that came before one of another is acted on before it, as
    // an actuator that reads each as it comes does.
    QTest::addRow("held up (SIGRTMIN)") << false << false << true;
    QTest::addRow("held up, set-point on the fast port") << false << true << true;
    QTest::addRow("stalled (SIGSTOP, SIGCONT)") << true << false << false;
    QTest::addRow("stalled, set-point on the fast port") << true << true << false;
}

void TstSim::heldUpActsWhenDatagramsCame()
{
    QFETCH(bool, stalled);
    QFETCH(bool, fast);
    QFETCH(bool, moved);
    pid_t const pid = pid_t(sim.process.processId());
    Client& c = *client;
    auto const position = [&] {
        return c.json(get_request("/measured"), gen1_address, ctrl_port).value(QStringLiteral("position")).toDouble();
    };
    // Brings the joint to a known start: disabled, position mode, enabled, target 0, then waits
    // until it is there. It runs before the control and again before the real measurement, so both
    // start from the same place.
    auto const held_at_zero = [&] {
        c.exchange(control_word(6), gen1_address, ctrl_port, 50);
        c.exchange(mode_of_operation(1), gen1_address, ctrl_port, 50);
        c.exchange(control_word(15), gen1_address, ctrl_port, 50);
        c.exchange(position_control("0"), gen1_address, ctrl_port, 50);
        return QTest::qWaitFor([&] { return std::fabs(position()) < 0.5; }, 5000);
    };
    QVERIFY(held_at_zero());
    // A timeout of 0 sends the set-point and returns at once. The read follows directly, so it
    // shows how far the joint gets in practically no time: less than 20 of the 90 degrees.
    c.exchange(position_control("90"), gen1_address, ctrl_port, 0);
    double const at_once = position();
    QVERIFY2(std::fabs(at_once) < 20.0, qPrintable(QString::number(at_once)));
    QVERIFY(held_at_zero());

    c.flush();
    QElapsedTimer held;
    held.start();
    if (stalled) {
        QCOMPARE(::kill(pid, SIGSTOP), 0);
    } else {
        // sigqueue sends a value along with the signal, here 2000, which kill cannot do.
        QCOMPARE(::sigqueue(pid, SIGRTMIN, sigval{2000}), 0);
        // The hold begins once the simulator has taken the signal (no
        // longer waiting for it): a set-point read before would act in
        // time however the simulator treats a late one.
        QVERIFY(QTest::qWaitFor([&] { return !signal_waiting(pid, SIGRTMIN); }, 1500));
    }
    // The frame is opcode 0x0A and three big-endian floats, the first being the position. It gives
    // the same 90 degrees as the JSON set-point in the other branch.
    if (fast)
        c.socket.writeDatagram(hex("0A") + be_float(90.0f) + be_float(0.0f) + be_float(0.0f), gen1_address, fast_port);
    else
        c.socket.writeDatagram(position_control("90"), gen1_address, ctrl_port);
    qint64 const sent_ms = held.elapsed();
    // Keeps the read back until 1.6 s after the hold began, so that set-point and read arrive well
    // apart while the simulator takes in neither. The difference between their arrival times is
    // what the test is about.
    while (held.elapsed() < 1600)
        QThread::msleep(10);
    // Sent before the process is let go. In the stalled case both datagrams then wait in the queue
    // when it resumes.
    c.socket.writeDatagram(get_request("/measured"), gen1_address, ctrl_port);
    if (stalled)
        QCOMPARE(::kill(pid, SIGCONT), 0);
    QByteArray const reply = c.receive_from(gen1_address, 5000);
    qint64 const answered_ms = held.elapsed();
    c.exchange(control_word(6), gen1_address, ctrl_port, 50);
    // The default of -1000 lies outside both accepted ranges, so a lost or malformed answer fails
    // the test. A default of 0 would pass as "has not moved".
    double const after = QJsonDocument::fromJson(reply).object().value(QStringLiteral("position")).toDouble(-1000.0);
    qInfo() << "read at once:" << at_once << "deg; read" << answered_ms - sent_ms
            << "ms after the set-point was sent:" << after << "deg";
    // The simulator did read nothing meanwhile.
    QVERIFY2(answered_ms - sent_ms >= 1400, qPrintable(QString::number(answered_ms - sent_ms)));
    // Held up, the joint has had its time and must be near 90 degrees. Stalled, it acts on both
    // datagrams on resuming and must still be near 0, like the control.
    if (moved)
        QVERIFY2(after > 80.0 && after < 100.0, qPrintable(QString::number(after)));
    else
        QVERIFY2(std::fabs(after) < 20.0, qPrintable(QString::number(after)));
}

void TstSim::everyPortAnswersAfterAllWereBusy_data()
{
    QTest::addColumn<QString>("address");
    QTest::addRow("json") << gen2_address.toString();
    QTest::addRow("register") << gen3_address.toString();
}

// Datagrams on all of an actuator's ports at once, as a tool polling and
// streaming sends them, and then each port on its own: every one still
// answers at once. The simulator acts on what its ports hold together, in
// the order it came; a port whose notice found its datagrams already
// taken with another port's was never told of again, and was read only
// when another port happened to be.
void TstSim::everyPortAnswersAfterAllWereBusy()
{
    QFETCH(QString, address);
    QHostAddress const to(address);
    // The third generation is asked on its register port, the second on its fast and ctrl ports.
    // Log and comm are common to both.
    bool const registers = to == gen3_address;
    struct ask_t
    {
        char const* port_name;
        quint16 port;
        QByteArray request;
    };
    QList<ask_t> asks{{"log", log_port, QByteArray(1, '\0')}, {"comm", comm_port, get_comm}};
    if (registers)
        asks << ask_t{"register", register_port, hex("00 10 00 00 2C 83 48 87")};
    else
        asks << ask_t{"fast", fast_port, hex("1D")} << ask_t{"ctrl", ctrl_port, get_ctrl_config};
    Client& c = *client;
    // An answer from that port itself: a late answer of the bursts from
    // another port must not stand for it.
    auto const answered = [&](ask_t const& ask) {
        c.flush();
        c.socket.writeDatagram(ask.request, to, ask.port);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1000) {
            if (!c.socket.hasPendingDatagrams())
                c.socket.waitForReadyRead(int(qMax<qint64>(1, 1000 - waited.elapsed())));
            while (c.socket.hasPendingDatagrams()) {
                QNetworkDatagram const d = c.socket.receiveDatagram();
                if (d.senderAddress().toIPv4Address() == to.toIPv4Address() && d.senderPort() == ask.port)
                    return true;
            }
        }
        return false;
    };
    for (int round = 0; round < 3; ++round) {
        // Each round sends 200 datagrams to every port in the list, 600 or 800 in total, without
        // waiting for answers. This makes several ports have something to read at the same moment,
        // the situation the test needs.
        for (int burst = 0; burst < 200; ++burst) {
            for (ask_t const& ask : asks)
                c.socket.writeDatagram(ask.request, to, ask.port);
            // One millisecond after every twentieth burst lets the simulator start reading while
            // more datagrams keep coming.
            if (burst % 20 == 0)
                QThread::msleep(1);
        }
        // The bursts' answers, until none comes for a fifth of a second.
        while (!c.receive_from(to, 200).isEmpty()) {
        }
        // Each port is now asked alone, five times in a row, with nothing sent to the others. A
        // port that is read only along with another one would stay silent here.
        for (ask_t const& ask : asks) {
            for (int k = 0; k < 5; ++k) {
                QVERIFY2(answered(ask), qPrintable(QStringLiteral("round %1: the %2 port did not answer ask %3")
                                                       .arg(round)
                                                       .arg(QLatin1String(ask.port_name))
                                                       .arg(k)));
            }
        }
    }
}

QNetworkReply* TstSim::http(QByteArray const& verb, QByteArray const& body)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://%1/param_list").arg(gen3_address.toString())));
    QNetworkReply* reply = network.sendCustomRequest(request, verb, body);
    // The finished signal is emitted from the event loop, so a spy set up right after sending
    // cannot miss it. If nothing comes within 3 s, the unfinished reply is returned and its status
    // reads as 0, which fails the caller's check.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(3000);
    return reply;
}

// The factory image read word by word as the tool's word map names the
// words: 2 the reduction ratio, 3 and 4 the maximum and minimum position, 6
// the maximum current. A third-generation actuator leaves the factory with
// the same reduction ratio and current limit as a second-generation one
// reports in its control configuration.
void TstSim::paramListFollowsTheWordMap()
{
    const QJsonObject ctrl = client->json(get_ctrl_config, gen2_address, ctrl_port);
    QVERIFY(ctrl.contains(QStringLiteral("motor_max_current")));
    // The JSON numbers are doubles, the words in the image 32-bit floats. Narrowing first compares
    // both at the same precision.
    float const max_current = float(ctrl.value(QStringLiteral("motor_max_current")).toDouble());
    float const ratio = float(ctrl.value(QStringLiteral("actuator_reduction_ratio")).toDouble());
    QVERIFY(max_current > 0.0f);

    std::unique_ptr<QNetworkReply> got(http("GET"));
    QCOMPARE(got->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QByteArray image = got->readAll();
    QCOMPARE(image.size(), 4096);
    // Word k is the little-endian float at byte 4k, so word 2 starts at byte 8 and word 6 at byte
    // 24.
    auto word = [&image](int k) { return le_float_at(image, 4 * k); };
    QCOMPARE(word(2), ratio);
    QCOMPARE(word(6), max_current);
    QVERIFY2(word(3) > 0.0f, qPrintable(QString::number(double(word(3)))));
    QCOMPARE(word(4), -word(3));
    QVERIFY2(word(5) > 0.0f, qPrintable(QString::number(double(word(5)))));
}

void TstSim::paramList()
{
    // Checks the test's own CRC before relying on it. 0xCBF43926 is the well-known check value of
    // this CRC for the digits 1 to 9; the second line covers 4092 bytes, the length that an
    // image's checksum spans.
    QCOMPARE(crc32_ieee("123456789"), 0xCBF43926u);
    QCOMPARE(crc32_ieee(QByteArray(4092, '\0')), 0x603B0489u);

    std::unique_ptr<QNetworkReply> got(http("GET"));
    QCOMPARE(got->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QByteArray image = got->readAll();
    QCOMPARE(image.size(), 4096);
    // The first four bytes are the checksum of the 4092 that follow, low byte first. seal() keeps
    // the same rule.
    QCOMPARE(qFromLittleEndian<quint32>(reinterpret_cast<uchar const*>(image.constData())), crc32_ieee(image.mid(4)));

    // A sealed change is stored and read back.
    QByteArray changed = image;
    // Changes one byte of word 200 and seals the copy again. Without the new checksum the PUT
    // would be refused, as the next part of the test shows.
    changed[4 * 200] = 0x5A;
    seal(changed);
    std::unique_ptr<QNetworkReply> put(http("PUT", changed));
    QCOMPARE(put->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    std::unique_ptr<QNetworkReply> again(http("GET"));
    QCOMPARE(again->readAll(), changed);

    // A bad seal, a short image and a long one are refused and change nothing.
    QByteArray bad = changed;
    // Edited after sealing and deliberately not sealed again, so the checksum no longer fits the
    // content.
    bad[4 * 300] = 0x11;
    const QByteArray long_image = changed + QByteArray("x");
    // A wrong checksum, 4095 bytes, 4097 bytes and an empty body must each give 400. The GET after
    // the loop proves that none of them was stored even in part.
    for (QByteArray const& refused : {bad, changed.left(4095), long_image, QByteArray()}) {
        std::unique_ptr<QNetworkReply> no(http("PUT", refused));
        QCOMPARE(no->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
    }
    std::unique_ptr<QNetworkReply> last(http("GET"));
    QCOMPARE(last->readAll(), changed);

    // The server knows the image under its one path; any other must give 404 and not the image.
    QNetworkRequest other(QUrl(QStringLiteral("http://%1/other").arg(gen3_address.toString())));
    std::unique_ptr<QNetworkReply> missing(network.get(other));
    QSignalSpy done(missing.get(), &QNetworkReply::finished);
    QVERIFY(done.wait(3000));
    QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

void TstSim::otaUpgrade()
{
    Client& c = *client;
    // The current version is read first because the test asks merely that the upgrade changes it,
    // not what it becomes.
    const QString before =
        c.json(get_comm, gen2_address, comm_port).value(QStringLiteral("firmware_version")).toString();
    const QJsonObject ack = c.json(lines({"{", "    \"method\": \"SET\",", "    \"reqTarget\": \"/ota\"", "}"}),
                                   gen2_address, comm_port);
    QCOMPARE(ack.value(QStringLiteral("reqTarget")).toString(), QStringLiteral("/ota"));
    QCOMPARE(ack.value(QStringLiteral("status")).toString(), QStringLiteral("OK"));
    // The acknowledgement says that the upgrade has begun, not that it is done, so the new version
    // has to be awaited. Waiting here also keeps the next upgrade from being refused as busy.
    QTRY_VERIFY_WITH_TIMEOUT(
        c.json(get_comm, gen2_address, comm_port).value(QStringLiteral("firmware_version")).toString() != before, 3000);

    // A custom driver upgrade to a named version.
    const QJsonObject custom = c.json(lines({"{", "    \"method\": \"SET\",", "    \"property\": \"0.3.2.1\",",
                                             "    \"reqTarget\": \"/ota_driver_custom\"", "}"}),
                                      gen2_address, comm_port);
    QCOMPARE(custom.value(QStringLiteral("status")).toString(), QStringLiteral("OK"));
    QTRY_COMPARE_WITH_TIMEOUT(
        c.json(get_comm, gen2_address, comm_port).value(QStringLiteral("driver_version")).toString(),
        QStringLiteral("0.3.2.1"), 3000);
}

// Plays the file server for a firmware download. The instruction goes to the actuator, which then
// fetches the file from this process over HTTP, logs the size and changes its version. The test
// checks each of these steps.
void TstSim::otaCustomFetch()
{
    QTcpServer server;
    // Port 0 picks a free port. The instruction below is built with the number actually given.
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QByteArray image(1000, 'F');
    QHostAddress fetched_from;
    // The handler runs in this thread's event loop. While Client waits on its UDP socket the loop
    // does not run, so the download is served during the QTRY waits further down.
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        fetched_from = socket->peerAddress();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, &image] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                          + QByteArray::number(image.size()) + "\r\n\r\n" + image);
            socket->disconnectFromHost();
        });
    });

    Client& c = *client;
    const QString before =
        c.json(get_comm, gen3_address, comm_port).value(QStringLiteral("firmware_version")).toString();
    const QByteArray instruction = "{\n    \"method\": \"SET\",\n    \"property\": \"http://127.0.0.1:"
                                   + QByteArray::number(server.serverPort())
                                   + "/ota.bin\",\n    \"reqTarget\": \"/ota_custom\"\n}\n";
    const QJsonObject ack = c.json(instruction, gen3_address, comm_port);
    QCOMPARE(ack.value(QStringLiteral("reqTarget")).toString(), QStringLiteral("/ota_custom"));
    QCOMPARE(ack.value(QStringLiteral("status")).toString(), QStringLiteral("OK"));
    // The connection must come from the actuator's own address. All actuators live in one process,
    // and a plain outgoing connection would show some default loopback address instead.
    QTRY_COMPARE_WITH_TIMEOUT(fetched_from, gen3_address, 3000);

    // The outcome is reported in the log text.
    bool reported = false;
    for (int i = 0; i < 50 && !reported; ++i) {
        const QByteArray line = c.exchange(QByteArray(1, '\0'), gen3_address, log_port);
        // 1000 is the size of the image served above, so the message proves that the body arrived
        // in full.
        reported = line.contains("fetched 1000 bytes");
        if (!reported)
            QTest::qWait(50);
    }
    QVERIFY(reported);
    QTRY_VERIFY_WITH_TIMEOUT(
        c.json(get_comm, gen3_address, comm_port).value(QStringLiteral("firmware_version")).toString() != before, 3000);
}

void TstSim::otaCustomOtherHostRefused()
{
    const QByteArray instruction = lines({"{", "    \"method\": \"SET\",",
                                          "    \"property\": \"http://127.0.0.9:49152/ota.bin\",",
                                          "    \"reqTarget\": \"/ota_custom\"", "}"});
    const QJsonObject ack = client->json(instruction, gen3_address, comm_port);
    QCOMPARE(ack.value(QStringLiteral("status")).toString(), QStringLiteral("error"));
}

void TstSim::otaCustomOtherGenerationRefused_data()
{
    // clang-format off
    QTest::addColumn<QString>("address");
    // In these rows a version that begins with 3 belongs to the third generation and one that
    // begins with 0 to the older ones. The last row is accepted: it shows that the check goes by
    // generation and does not refuse custom upgrades as such.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("second generation, third-generation comm") << gen2_address.toString() << "/ota_custom"
                                                              << "3.0.1.5" << false;
    QTest::addRow("second generation, third-generation driver") << gen2_address.toString() << "/ota_driver_custom"
                                                                << "3.1.0" << false;
    QTest::addRow("first generation, third-generation driver") << gen1_address.toString() << "/ota_driver_custom"
                                                               << "3.0.0.1" << false;
    QTest::addRow("third generation, older comm") << gen3_address.toString() << "/ota_custom" << "0.3.0.7" << false;
    QTest::addRow("third generation, older driver") << gen3_address.toString() << "/ota_driver_custom" << "0.2.8.3"
                                                    << false;
    QTest::addRow("third generation, its own driver") << gen3_address.toString() << "/ota_driver_custom"
                                                      << "3.0.2.0" << true;
    // clang-format on
}

// A real actuator refuses firmware of another generation; the simulator
// does the same, so that a tool sending it shows.
void TstSim::otaCustomOtherGenerationRefused()
{
    QFETCH(QString, address);
    QFETCH(QString, target);
    QFETCH(QString, version);
    QFETCH(bool, accepted);
    Client& c = *client;
    const QHostAddress to(address);
    // /ota_custom changes the firmware version and /ota_driver_custom the driver version; the key
    // picks the one that this row is about.
    const QString key = target == QLatin1String("/ota_custom") ? QStringLiteral("firmware_version")
                                                               : QStringLiteral("driver_version");
    const QString before = c.json(get_comm, to, comm_port).value(key).toString();
    const QByteArray instruction = "{\n    \"method\": \"SET\",\n    \"property\": \"" + version.toLatin1()
                                   + "\",\n    \"reqTarget\": \"" + target.toLatin1() + "\"\n}\n";
    const QJsonObject ack = c.json(instruction, to, comm_port);
    QCOMPARE(ack.value(QStringLiteral("status")).toString(), accepted ? QStringLiteral("OK") : QStringLiteral("error"));
    if (accepted) {
        QTRY_COMPARE_WITH_TIMEOUT(c.json(get_comm, to, comm_port).value(key).toString(), version, 3000);
    } else {
        // The control: an upgrade of the other firmware, one this actuator
        // takes, started after the refused one. Had that one begun, this one
        // is refused as busy; once this one is done, any timer the refused
        // one started has fired too, however busy the machine.
        QCOMPARE(c.json(get_comm, to, comm_port).value(key).toString(), before);
        bool const driver = target == QLatin1String("/ota_driver_custom");
        const QString other_target = driver ? QStringLiteral("/ota_custom") : QStringLiteral("/ota_driver_custom");
        const QString other_key = driver ? QStringLiteral("firmware_version") : QStringLiteral("driver_version");
        const QString own = to == gen3_address ? QStringLiteral("3.9.0.0") : QStringLiteral("0.3.9.0");
        const QByteArray control = "{\n    \"method\": \"SET\",\n    \"property\": \"" + own.toLatin1()
                                   + "\",\n    \"reqTarget\": \"" + other_target.toLatin1() + "\"\n}\n";
        QCOMPARE(c.json(control, to, comm_port).value(QStringLiteral("status")).toString(), QStringLiteral("OK"));
        QTRY_COMPARE_WITH_TIMEOUT(c.json(get_comm, to, comm_port).value(other_key).toString(), own, 3000);
        QCOMPARE(c.json(get_comm, to, comm_port).value(key).toString(), before);
    }
}

// With --drop 1 each reply is lost. A JSON port and the register port are both tried, then
// discovery, which has an address of its own here so that the other simulators are not asked as
// well.
void TstSim::faultDropAll()
{
    SimProcess lossy;
    QVERIFY(lossy.start({"--count", "1", "--first-address", "127.0.4.21", "--generations", "3", "--discovery-address",
                         "127.0.4.250", "--drop", "1"}));
    Client c;
    QVERIFY(c.exchange(get_comm, QHostAddress(QStringLiteral("127.0.4.21")), comm_port, 300).isEmpty());
    QVERIFY(c.exchange(hex("00 10 00 00 2C 83 48 87"), QHostAddress(QStringLiteral("127.0.4.21")), register_port, 300)
                .isEmpty());
    // Discovery is never dropped: a test needs to find its actuators.
    c.flush();
    c.socket.writeDatagram("Is any velmora smart server here?", QHostAddress(QStringLiteral("127.0.4.250")), comm_port);
    QVERIFY(!c.receive_from(QHostAddress(QStringLiteral("127.0.4.21")), 1500).isEmpty());
    QVERIFY(lossy.stop());
}

void TstSim::faultCorruptReproducible()
{
    const QHostAddress address(QStringLiteral("127.0.4.31"));
    // One run starts a fresh simulator, asks the same seven questions in the same order and ends
    // it. A repeatable result depends on both the seed and this fixed sequence. If the start
    // fails, the list stays empty.
    auto run = [&](char const* seed) {
        SimProcess s;
        QList<QByteArray> replies;
        if (!s.start({"--count", "1", "--first-address", "127.0.4.31", "--generations", "2", "--discovery-address",
                      "127.0.4.251", "--corrupt", "1", "--seed", seed}))
            return replies;
        Client c;
        for (int i = 0; i < 6; ++i)
            replies.append(c.exchange(get_request("/flag_of_operation"), address, ctrl_port));
        replies.append(c.exchange(hex("1D"), address, fast_port));
        s.stop();
        return replies;
    };
    QList<QByteArray> const first = run("7");
    QList<QByteArray> const second = run("7");
    // Checked before the comparison, because two runs that both failed to start would give two
    // equal empty lists.
    QCOMPARE(first.size(), 7);
    QCOMPARE(first, second);
    const QByteArray clean = client->exchange(get_request("/flag_of_operation"), gen2_address, ctrl_port);
    for (QByteArray const& reply : first.mid(0, 6)) {
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        // Truncated, garbage or renamed: never the well-formed answer.
        QVERIFY(reply != clean);
        QVERIFY(!object.contains(QStringLiteral("flag_do_use_store_pid_param")));
    }
    // The fast answer counts as damaged if its length or its opcode is wrong. The length comes
    // first, so the first byte is looked at only when there are 17 of them.
    QVERIFY(first.last().size() != 17 || first.last().at(0) != 0x1D);
    // Another seed must give another sequence; otherwise the seed would have no effect and the
    // equality above would prove little.
    QVERIFY(run("8") != first);
}

void TstSim::faultDelay()
{
    SimProcess slow;
    QVERIFY(slow.start({"--count", "1", "--first-address", "127.0.4.41", "--generations", "1", "--discovery-address",
                        "127.0.4.252", "--delay-ms", "400"}));
    Client c;
    QElapsedTimer timer;
    timer.start();
    const QByteArray reply = c.exchange(hex("1A"), QHostAddress(QStringLiteral("127.0.4.41")), fast_port, 2000);
    QCOMPARE(reply.size(), 13);
    // The lower bound is 10 ms below the delay asked for, to allow for the rounding of timers.
    // There is no tight upper bound, since a busy machine may add any amount.
    QVERIFY(timer.elapsed() >= 390);
    QVERIFY(slow.stop());
}

// The fast port read late: a velocity frame sent before a velocity word on
// the control port is taken after it, so the frame's velocity stays; the
// control port is read at once.
void TstSim::fastLag()
{
    SimProcess lagging;
    QVERIFY(lagging.start({"--count", "1", "--first-address", "127.0.4.42", "--generations", "2", "--discovery-address",
                           "127.0.4.248", "--fast-lag-ms", "300"}));
    const QHostAddress address(QStringLiteral("127.0.4.42"));
    Client c;
    // Mode 3 is velocity on the JSON port. Mode and enabling go through the control port, which
    // has no lag, so both are in force before the late frame is read.
    c.exchange(mode_of_operation(3), address, ctrl_port, 50);
    c.exchange(control_word(15), address, ctrl_port, 50);
    const QByteArray stop_word = lines({"{", "    \"current_ff\": 0,", "    \"method\": \"SET\",",
                                        "    \"property\": \"\",", "    \"reqTarget\": \"/velocity_control\",",
                                        "    \"velocity\": 0", "}"});
    // The frame with 90 is sent first and the word with 0 second. Read in order, the joint would
    // end at rest; with the fast port 300 ms late, the 0 is taken first and the 90 last.
    c.socket.writeDatagram(hex("0B") + be_float(90.0f) + be_float(0.0f), address, fast_port);
    c.socket.writeDatagram(stop_word, address, ctrl_port);
    // A control-port reply comes at once; a fast poll's reply after the lag.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(c.json(get_request("/flag_of_operation"), address, ctrl_port).value(QStringLiteral("reqTarget")),
             QJsonValue(QStringLiteral("/flag_of_operation")));
    // 250 ms is below the lag of 300, so an answer that had been held back like a fast one would
    // fail here.
    QVERIFY2(timer.elapsed() < 250, qPrintable(QString::number(timer.elapsed())));
    timer.restart();
    QByteArray const frame = c.exchange(hex("1D"), address, fast_port, 3000);
    QCOMPARE(frame.size(), 17);
    QVERIFY2(timer.elapsed() >= 290, qPrintable(QString::number(timer.elapsed())));
    // The frame came last: the joint turns at its velocity.
    QTRY_VERIFY_WITH_TIMEOUT(std::fabs(be_float_at(c.exchange(hex("1D"), address, fast_port, 3000), 5) - 90.0f) < 1.0f,
                             5000);
    c.exchange(control_word(6), address, ctrl_port, 50);
    QVERIFY(lagging.stop());
}

void TstSim::answerAllSets()
{
    SimProcess chatty;
    QVERIFY(chatty.start({"--count", "1", "--first-address", "127.0.4.51", "--generations", "2", "--discovery-address",
                          "127.0.4.249", "--answer-all-sets"}));
    Client c;
    const QHostAddress address(QStringLiteral("127.0.4.51"));
    // These kinds of request go unanswered in jsonSetWithoutReply; here the option alone makes the
    // difference. The expected target is read from the request, as in jsonGet.
    for (QByteArray const& request : {control_word(6), mode_of_operation(1), position_control("1")}) {
        const QJsonObject reply = QJsonDocument::fromJson(c.exchange(request, address, ctrl_port)).object();
        QCOMPARE(reply.value(QStringLiteral("reqTarget")),
                 QJsonDocument::fromJson(request).object().value(QStringLiteral("reqTarget")));
    }
    // A refused request stays unanswered.
    QVERIFY(c.exchange(control_word(99), address, ctrl_port, 300).isEmpty());
    QVERIFY(chatty.stop());
}

namespace {

// Resident memory of a process, from /proc; 0 when it cannot be read.
qint64 resident_kib(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray const& line : status.readAll().split('\n')) {
        // The line has the form "VmRSS:  12345 kB". After the name and the padding are removed,
        // the first field is the number.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

void TstSim::jsonRepeatedKeysDoNotGrowMemory()
{
    // Requests of about 16 KiB whose extra keys either all differ (the
    // control) or all repeat one name. Qt's parser leaked the earlier value
    // of every repeated key; the simulator must grow no more on the second
    // flood than on the first.
    auto const request = [](bool repeated) {
        QByteArray r = "{\"method\": \"GET\", \"reqTarget\": \"/measured\"";
        // Both forms have 1200 extra members with the same small array as value. With i in the
        // name they run from k0 to k1199, about 15.7 KB in all; repeated, each one is k0, about
        // 13.2 KB. They differ in the names, which is what the comparison is to isolate.
        for (int i = 0; i < 1200; ++i)
            r += ", \"k" + QByteArray::number(repeated ? 0 : i) + "\": [1]";
        return r + "}";
    };
    auto const flood = [this](QByteArray const& datagram) {
        // Few at a time, so that none is dropped by a full receive buffer.
        for (int round = 0; round < 250; ++round) {
            for (int i = 0; i < 4; ++i)
                client->socket.writeDatagram(datagram, gen2_address, ctrl_port);
            // A reply to the last request means the simulator has read the
            // ones before it; draining its output keeps it from blocking.
            client->exchange(get_request("/measured"), gen2_address, ctrl_port, 2000);
            QCoreApplication::processEvents();
            sim.process.readAllStandardError();
            sim.process.readAllStandardOutput();
        }
        // One flood is 250 rounds of 4, so 1000 datagrams. The memory is read after the last of
        // them has been dealt with.
        return resident_kib(sim.process.processId());
    };
    const QByteArray distinct = request(false);
    const QByteArray repeated = request(true);
    QVERIFY(distinct.size() > 12000 && distinct.size() < 30000);
    const qint64 start = resident_kib(sim.process.processId());
    // 0 means that the value could not be read. Without this check a machine without a readable
    // /proc would compare 0 with 0 and pass.
    QVERIFY(start > 0);
    // The flood of distinct keys comes first so that buffers and the allocator have grown to their
    // working size. What the second flood then adds is due to the repeated keys alone.
    const qint64 after_control = flood(distinct);
    const qint64 after_repeats = flood(repeated);
    // 1000 such requests kept about 14 MB before.
    QVERIFY2(after_repeats - after_control < 4 * 1024,
             qPrintable(QStringLiteral("resident memory %1 KiB at start, %2 after the control flood, %3 after the "
                                       "repeated keys")
                            .arg(start)
                            .arg(after_control)
                            .arg(after_repeats)));
    QVERIFY(!client->json(get_request("/measured"), gen2_address, ctrl_port).isEmpty());
}

void TstSim::badOptions()
{
    // Each list breaks one rule: at least one actuator, a known generation, a readable address, a
    // drop rate of at most 1, a lag that is not negative, a discovery address that is given and
    // differs from the actuators', no address twice, --addresses not together with --count, and a
    // file server with a folder and an address of its own. With --count 2 from .60, the second
    // actuator gets .61, which collides with the discovery address.
    for (QStringList const& arguments :
         {QStringList{"--count", "0", "--first-address", "127.0.4.60", "--discovery-address", "127.0.4.253"},
          QStringList{"--count", "1", "--first-address", "127.0.4.60", "--discovery-address", "127.0.4.253",
                      "--generations", "4"},
          QStringList{"--count", "1", "--first-address", "nowhere", "--discovery-address", "127.0.4.253"},
          QStringList{"--count", "1", "--first-address", "127.0.4.60", "--discovery-address", "127.0.4.253", "--drop",
                      "1.5"},
          QStringList{"--count", "1", "--first-address", "127.0.4.60", "--discovery-address", "127.0.4.253",
                      "--fast-lag-ms", "-1"},
          QStringList{"--count", "2", "--first-address", "127.0.4.60", "--discovery-address", "127.0.4.61"},
          QStringList{"--count", "1", "--first-address", "127.0.4.60"},
          QStringList{"--addresses", "127.0.4.60,127.0.4.60", "--discovery-address", "127.0.4.253"},
          QStringList{"--addresses", "127.0.4.60", "--count", "1", "--discovery-address", "127.0.4.253"},
          QStringList{"--addresses", "127.0.4.60,127.0.4.253", "--discovery-address", "127.0.4.253"},
          QStringList{"--addresses", "127.0.4.60", "--discovery-address", "127.0.4.253", "--file-server", "127.0.4.60",
                      "--file-root", "."},
          QStringList{"--addresses", "127.0.4.60", "--discovery-address", "127.0.4.253", "--file-server",
                      "127.0.4.61"}}) {
        QProcess p;
        p.start(SimProcess::path(), arguments);
        // A simulator that accepted the options would keep running, so reaching the end within 5 s
        // is part of the check.
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(!p.readAllStandardOutput().contains("ready"));
    }
}

namespace {
// One plain HTTP/1.1 exchange, written out as a client would: the status
// line and the body.
QPair<QByteArray, QByteArray> raw_http(QHostAddress const& host, quint16 port, QByteArray const& request_line)
{
    // The request is written on a bare socket so that the path reaches the server exactly as
    // given. The cases with ".." and "%2e%2e" depend on this, since a URL class or HTTP library
    // may tidy such a path before sending it.
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(3000))
        return {};
    // "Connection: close" asks the server to hang up after its answer. The loop below takes that
    // as the end of the body and does not need to evaluate Content-Length.
    socket.write(request_line + "\r\nHost: files\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 5000) {
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    // Picks up bytes that arrived together with the close, after the last read in the loop.
    answer += socket.readAll();
    // The blank line separates head and body, and the 4 skips its two line ends. Without a blank
    // line, whatever came is returned in place of the status line, so a failed comparison shows
    // it.
    int const head_end = answer.indexOf("\r\n\r\n");
    if (head_end < 0)
        return {answer, QByteArray()};
    return {answer.left(answer.indexOf("\r\n")), answer.mid(head_end + 4)};
}
} // namespace

// A robot's own addresses, not a range, and a file server beside them that
// serves a folder and points its JSON files back at itself.
void TstSim::listedAddressesAndFileServer()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("tool")));
    // Returns false if the file cannot be created or is written short. Opening does not create
    // folders, so "tool" has to exist before its file is written.
    auto write = [&root](QString const& name, QByteArray const& content) {
        QFile f(root.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    };
    QVERIFY(write(QStringLiteral("tool/index.json"), R"({"preset": "@SERVER@/presets/a.bin"})"));
    // The length is given because the data starts with a zero byte, at which a plain string
    // constructor would stop: 2 + 8 + 1 = 11. It contains the @SERVER@ mark so that the test can
    // show the mark is replaced in JSON files and left alone in others.
    const QByteArray binary("\x00\x01@SERVER@\xff", 11);
    QVERIFY(write(QStringLiteral("raw.bin"), binary));

    // The two actuator addresses are not consecutive, which is what --addresses allows and a first
    // address with a count does not.
    const QHostAddress first(QStringLiteral("127.0.4.71"));
    const QHostAddress second(QStringLiteral("127.0.4.75"));
    const QHostAddress files(QStringLiteral("127.0.4.79"));
    const QHostAddress discovery(QStringLiteral("127.0.4.252"));
    constexpr quint16 port = 18093;
    SimProcess robot;
    QVERIFY(robot.start({"--addresses", "127.0.4.71,127.0.4.75", "--generations", "2,3", "--discovery-address",
                         discovery.toString(), "--file-server", files.toString(), "--file-root", root.path(),
                         "--http-port", QString::number(port)}));

    client->flush();
    client->socket.writeDatagram("Is any velmora smart server here?", discovery, comm_port);
    QMap<quint32, double> generation;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000 && generation.size() < 2) {
        client->socket.waitForReadyRead(100);
        while (client->socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = client->socket.receiveDatagram();
            // A later answer from the same address replaces the earlier one, so the loop ends when
            // two different actuators have answered.
            generation.insert(d.senderAddress().toIPv4Address(),
                              QJsonDocument::fromJson(d.data()).object().value("protocol_version").toDouble());
        }
    }
    // QMap returns its keys in ascending order, so the expected list must be ascending as well:
    // .71 before .75.
    QCOMPARE(generation.keys(), (QList<quint32>{first.toIPv4Address(), second.toIPv4Address()}));
    QCOMPARE(generation.value(second.toIPv4Address()), 3.0);
    QVERIFY(generation.value(first.toIPv4Address()) != 3.0);

    const QByteArray own = "http://127.0.4.79:" + QByteArray::number(port);
    auto index = raw_http(files, port, "GET /tool/index.json HTTP/1.1");
    QCOMPARE(index.first, QByteArray("HTTP/1.1 200 OK"));
    // The mark has become the server's own address and port, so a client can follow the link
    // straight back to this server. The rest of the file is unchanged.
    QCOMPARE(index.second, R"({"preset": ")" + own + R"(/presets/a.bin"})");
    auto raw = raw_http(files, port, "GET /raw.bin HTTP/1.1");
    QCOMPARE(raw.first, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(raw.second, binary);
    // This preset was not written into the folder above; the server supplies it by itself.
    auto preset = raw_http(files, port, "GET /presets/sim_v3_factory.bin HTTP/1.1");
    QCOMPARE(preset.first, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(preset.second.size(), 4096);
    QByteArray resealed = preset.second;
    // Sealing writes the correct checksum. If the image is the same afterwards, the one it came
    // with was right.
    seal(resealed);
    QCOMPARE(resealed, preset.second);
    QCOMPARE(qFromLittleEndian<quint32>(reinterpret_cast<uchar const*>(preset.second.constData() + 4)), 3u);

    QCOMPARE(raw_http(files, port, "GET /missing.json HTTP/1.1").first, QByteArray("HTTP/1.1 404 Not Found"));
    // Leaving a folder with ".." is refused with 400 even though /raw.bin itself is served. The
    // next line repeats it percent-encoded, so the check has to hold after decoding too.
    QCOMPARE(raw_http(files, port, "GET /tool/../raw.bin HTTP/1.1").first, QByteArray("HTTP/1.1 400 Bad Request"));
    QCOMPARE(raw_http(files, port, "GET /tool/%2e%2e/raw.bin HTTP/1.1").first, QByteArray("HTTP/1.1 400 Bad Request"));
    // A folder is not listed; it counts as not found.
    QCOMPARE(raw_http(files, port, "GET /tool HTTP/1.1").first, QByteArray("HTTP/1.1 404 Not Found"));
    QCOMPARE(raw_http(files, port, "POST /raw.bin HTTP/1.1").first, QByteArray("HTTP/1.1 405 Method Not Allowed"));
    QVERIFY(robot.stop());
}

// Supplies a main with a QCoreApplication, whose event loop the sockets, timers and QTRY waits
// need, and does without a display. The moc output is included below it because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstSim)
#include "tst_sim.moc"
