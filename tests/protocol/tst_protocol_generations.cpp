// What differs between the actuator generations, as the actuator receives
// it: the enable and disable words, which upgrade request each generation
// takes and how a custom upgrade is confirmed, which firmware versions are
// the third generation's and which actuators take them, how its replies are read,
// which request reads its error words and which type catalogue it takes. The expected datagrams are
// written out by hand from the wire formats, never taken from our encoder.

#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"

#include <QFile>
#include <QtTest>

namespace {

QByteArray hex(char const* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Sends a request through a protocol object of that generation's firmware;
// what reached the request's route, or "<refused>".
QByteArray sent(int protocol_version, QString const& name, ActuatorProtocol::ActuatorTxData const* data)
{
    ActuatorProtocol protocol(protocol_version == 3 ? QStringLiteral("3.0.1.2") : QStringLiteral("0.3.0.6"));
    QByteArray packet;
    int calls = 0;
    protocol.register_tx_callback(name, [&](QByteArray const& bytes) {
        packet = bytes;
        ++calls;
    });
    bool const ok = data != nullptr ? protocol.tx(name, *data) : protocol.tx(name);
    return ok && calls == 1 ? packet : QByteArrayLiteral("<refused>");
}

QByteArray fixture(char const* name)
{
    QFile file(QStringLiteral(ORX_TEST_DATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Reads a reply the way ActuatorGeneration says; the handler it reached and
// the record, or an empty name when it reached none.
QString handled(QByteArray const& reply, ActuatorProtocol::Type type, ActuatorProtocol::ActuatorRxData& record)
{
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    QString reached;
    for (char const* name : {"get_error_code", "rmaio_get_err", "fast_get_pvc", "rmaio_get_rt"}) {
        const QString handler = QString::fromLatin1(name);
        protocol.register_rx_callback(handler, [&, handler](ActuatorProtocol::ActuatorRxData const& rx) {
            reached = handler;
            record = rx;
        });
    }
    protocol.rx(reply, type, 5);
    return reached;
}

} // namespace

class TestProtocolGenerations : public QObject
{
    Q_OBJECT

private slots:
    void generation_facts_data();
    void generation_facts();
    void reply_types_data();
    void reply_types();
    void error_requests_data();
    void error_requests();
    void actuator_types_data();
    void actuator_types();
    void enable_words_data();
    void enable_words();
    void upgrade_requests_data();
    void upgrade_requests();
    void firmware_generations_data();
    void firmware_generations();
    void firmware_fits_data();
    void firmware_fits();
};

void TestProtocolGenerations::generation_facts_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<bool>("register_protocol");
    QTest::addColumn<bool>("release_channels");
    QTest::addColumn<bool>("custom_names_both");
    QTest::addColumn<bool>("temperatures_apart");
    QTest::addColumn<bool>("reads_foc_targets");
    // 0 is what the registry keeps for a "protocol_version" that is no
    // whole number.
    QTest::addRow("unknown (0)") << 0 << false << true << false << true << true;
    QTest::addRow("first") << 1 << false << true << false << true << true;
    QTest::addRow("second") << 2 << false << true << true << true << true;
    QTest::addRow("third") << 3 << true << false << false << false << false;
    QTest::addRow("later (4)") << 4 << false << true << false << true << true;
}

void TestProtocolGenerations::generation_facts()
{
    QFETCH(int, protocol_version);
    QFETCH(bool, register_protocol);
    QFETCH(bool, release_channels);
    QFETCH(bool, custom_names_both);
    QFETCH(bool, temperatures_apart);
    QFETCH(bool, reads_foc_targets);
    QCOMPARE(ActuatorGeneration::register_protocol(protocol_version), register_protocol);
    QCOMPARE(ActuatorGeneration::takes_release_channels(protocol_version), release_channels);
    QCOMPARE(ActuatorGeneration::custom_upgrade_names_both(protocol_version), custom_names_both);
    QCOMPARE(ActuatorGeneration::temperatures_apart(protocol_version), temperatures_apart);
    QCOMPARE(ActuatorGeneration::reads_foc_targets(protocol_version), reads_foc_targets);
}

void TestProtocolGenerations::reply_types_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<QByteArray>("ctrl_reply");
    QTest::addColumn<QString>("ctrl_handler");
    QTest::addColumn<QByteArray>("fast_reply");
    QTest::addColumn<QString>("fast_handler");
    QTest::addColumn<float>("position");
    // Each reply carries error word 5 (control channel) or position 1.0
    // (fast channel: degrees in a frame, radians in registers). JSON error
    // words come by name; a fast frame is its code, then big-endian floats;
    // a register reply is the head 00 10 00 00, then each block's address
    // and little-endian values.
    const QByteArray json_errors("{\"reqTarget\": \"/error_code\", \"status\": \"OK\", \"error_code\": 5}");
    const QByteArray frame = hex("1A 3F800000 00000000 00000000");
    for (int version : {1, 2})
        QTest::addRow("generation %d", version)
            << version << json_errors << "get_error_code" << frame << "fast_get_pvc" << 1.0f;
    QTest::addRow("generation 3") << 3
                                  << hex("00 10 00 00 5C 86 05000000 00000000 00000000 00000000"
                                         " 00000000 00000000 00000000 00000000")
                                  << "rmaio_get_err"
                                  << hex("00 10 00 00 2C 83 0000803F 00000000 00000000 00000000"
                                         " 48 87 00000000 00000000 00000000")
                                  << "rmaio_get_rt" << qRadiansToDegrees(1.0f);
}

void TestProtocolGenerations::reply_types()
{
    QFETCH(int, protocol_version);
    QFETCH(QByteArray, ctrl_reply);
    QFETCH(QString, ctrl_handler);
    QFETCH(QByteArray, fast_reply);
    QFETCH(QString, fast_handler);
    QFETCH(float, position);
    ActuatorProtocol::ActuatorRxData record;
    QCOMPARE(handled(ctrl_reply, ActuatorGeneration::ctrl_reply_type(protocol_version), record), ctrl_handler);
    QVERIFY(!record.error_words.isEmpty());
    QCOMPARE(record.error_words.first(), 5);
    record = ActuatorProtocol::ActuatorRxData();
    QCOMPARE(handled(fast_reply, ActuatorGeneration::fast_reply_type(protocol_version), record), fast_handler);
    QCOMPARE(record.position, position);
}

void TestProtocolGenerations::error_requests_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("wire");
    for (int version : {1, 2})
        QTest::addRow("generation %d", version)
            << version << "get_error_code"
            << QByteArray("{\n    \"method\": \"GET\",\n    \"reqTarget\": \"/error_code\"\n}\n");
    // Register read of the error words (0x865C).
    QTest::addRow("generation 3") << 3 << "rmaio_get_err" << hex("00 10 00 00 5C 86");
}

void TestProtocolGenerations::error_requests()
{
    QFETCH(int, protocol_version);
    QFETCH(QString, name);
    QFETCH(QByteArray, wire);
    const QString request = ActuatorGeneration::error_request(protocol_version);
    QCOMPARE(request, name);
    QCOMPARE(sent(protocol_version, request, nullptr), wire);
}

void TestProtocolGenerations::actuator_types_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<QStringList>("types");
    QTest::addRow("generation 1") << 1 << QStringList{"ORX-60"};
    QTest::addRow("generation 2") << 2 << QStringList{"ORX-60"};
    QTest::addRow("generation 3") << 3 << QStringList{"ORX-V3-80"};
}

void TestProtocolGenerations::actuator_types()
{
    QFETCH(int, protocol_version);
    QFETCH(QStringList, types);
    // The data file names one type of each catalogue.
    QVERIFY(ActuatorProtocol::datafile_init(fixture("catalog_orx_ctrl_param.json")));
    const QJsonObject catalogue = ActuatorGeneration::actuator_types(protocol_version);
    QCOMPARE(catalogue.keys(), types);
    QVERIFY(catalogue.value(types.first()).toObject().contains(QStringLiteral("SubVersion")));
}

void TestProtocolGenerations::enable_words_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("wire");
    for (int version : {0, 1, 2, 4}) {
        QTest::addRow("generation %d enable", version) << version << true << "set_control_word" << QByteArray();
        QTest::addRow("generation %d disable", version) << version << false << "set_control_word" << QByteArray();
    }
    // Register write of the control word (0x8021), little-endian value.
    QTest::addRow("generation 3 enable") << 3 << true << "rmaio_set_ctrl_word" << hex("00 90 00 00 21 80 02 F0 00 00");
    QTest::addRow("generation 3 disable")
        << 3 << false << "rmaio_set_ctrl_word" << hex("00 90 00 00 21 80 01 F0 00 00");
}

void TestProtocolGenerations::enable_words()
{
    QFETCH(int, protocol_version);
    QFETCH(bool, enable);
    QFETCH(QString, name);
    QFETCH(QByteArray, wire);
    const ActuatorGeneration::request_t request = ActuatorGeneration::enable_request(protocol_version, enable);
    QCOMPARE(request.name, name);
    if (wire.isEmpty()) {
        // The JSON request: 15 switches the output on, 6 off.
        wire = QByteArray("{\n    \"control_word\": ") + (enable ? "15" : "6")
               + ",\n    \"method\": \"SET\",\n    \"property\": \"\",\n    \"reply_enable\": true,\n"
                 "    \"reqTarget\": \"/control_word\"\n}\n";
    }
    QCOMPARE(sent(protocol_version, request.name, &request.data), wire);
}

void TestProtocolGenerations::upgrade_requests_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<bool>("driver");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("wire");

    char const* const channels[] = {"ota", "ota_test", "ota_devel", "ota_cloud"};
    char const* const drivers[] = {"ota_driver", "ota_driver_test", "ota_driver_devel", "ota_driver_cloud"};
    for (int version : {1, 2}) {
        for (int kind = 0; kind < 4; ++kind) {
            for (bool driver : {false, true}) {
                const QByteArray name = driver ? drivers[kind] : channels[kind];
                QTest::addRow("generation %d %s", version, name.constData())
                    << version << driver << kind << QString::fromLatin1(name)
                    << QByteArray("{\n    \"method\": \"SET\",\n    \"reqTarget\": \"/" + name + "\"\n}\n");
            }
        }
        for (int kind : {4, 5}) {
            QTest::addRow("generation %d custom kind %d", version, kind)
                << version << false << kind << "ota_custom"
                << QByteArray("{\n    \"method\": \"SET\",\n    \"property\": \"0.3.1.2\",\n"
                              "    \"reqTarget\": \"/ota_custom\"\n}\n");
            QTest::addRow("generation %d driver custom kind %d", version, kind)
                << version << true << kind << "ota_driver_custom"
                << QByteArray("{\n    \"method\": \"SET\",\n    \"property\": \"0.3.1.2\",\n"
                              "    \"reqTarget\": \"/ota_driver_custom\"\n}\n");
        }
    }
    // The third generation fetches its image itself: the request is its
    // address on the cloud file server.
    for (int kind : {4, 5}) {
        QTest::addRow("generation 3 custom kind %d", kind)
            << 3 << false << kind << "rmaio_ota_custom"
            << QByteArray("https://cloud-file-server.invalid/v3/orxv3_basic_v3.1.0.bin");
        QTest::addRow("generation 3 driver custom kind %d", kind)
            << 3 << true << kind << "rmaio_ota_driver_custom"
            << QByteArray("https://cloud-file-server.invalid/v3/orxv3_basic_v3.1.0.bin");
    }
    QTest::addRow("no kind") << 2 << false << -1 << "" << QByteArray();
    QTest::addRow("no kind, third generation") << 3 << true << -1 << "" << QByteArray();
}

void TestProtocolGenerations::upgrade_requests()
{
    QFETCH(int, protocol_version);
    QFETCH(bool, driver);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QByteArray, wire);
    const QString request = ActuatorGeneration::upgrade_request(protocol_version, driver, kind);
    QCOMPARE(request, name);
    QCOMPARE(ActuatorGeneration::release_channel(kind), kind >= 0 && kind < 4);
    if (name.isEmpty())
        return;
    if (ActuatorGeneration::release_channel(kind)) {
        // A release channel names no version: sent by name alone.
        QCOMPARE(sent(protocol_version, request, nullptr), wire);
    } else {
        ActuatorProtocol::ActuatorTxData data;
        data.ota_version = protocol_version == 3 ? QStringLiteral("3.1.0") : QStringLiteral("0.3.1.2");
        QCOMPARE(sent(protocol_version, request, &data), wire);
    }
}

void TestProtocolGenerations::firmware_generations_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("dotted");
    QTest::addColumn<bool>("third");
    // The first number tells: 3 or more is the third generation's firmware,
    // in three numbers or four.
    QTest::addRow("3.0.0.0") << "3.0.0.0" << true << true;
    QTest::addRow("3.1.0") << "3.1.0" << true << true;
    QTest::addRow("3.0") << "3.0" << true << true;
    QTest::addRow("03.1.0") << "03.1.0" << true << true;
    QTest::addRow("4.0.0") << "4.0.0" << true << true;
    QTest::addRow("10.0.1.2") << "10.0.1.2" << true << true;
    QTest::addRow("2.99.99.99") << "2.99.99.99" << true << false;
    QTest::addRow("2.0") << "2.0" << true << false;
    QTest::addRow("0.3.7.0") << "0.3.7.0" << true << false;
    QTest::addRow("0.2.8.3") << "0.2.8.3" << true << false;
    QTest::addRow("0.9.9.9") << "0.9.9.9" << true << false;
    // Not a version at all: no generation's firmware.
    QTest::addRow("one number") << "3" << false << false;
    QTest::addRow("empty") << "" << false << false;
    QTest::addRow("letter before") << "v3.1.0" << false << false;
    QTest::addRow("space after") << "3.1.0 " << false << false;
    QTest::addRow("more after") << "3.1.0; rm" << false << false;
    QTest::addRow("empty number") << "3..1" << false << false;
    QTest::addRow("nine numbers") << "3.0.0.0.0.0.0.0.0" << false << false;
    QTest::addRow("eight numbers") << "3.0.0.0.0.0.0.0" << true << true;
    QTest::addRow("ten digits") << "3000000000.1" << false << false;
}

void TestProtocolGenerations::firmware_generations()
{
    QFETCH(QString, version);
    QFETCH(bool, dotted);
    QFETCH(bool, third);
    QCOMPARE(ActuatorGeneration::is_dotted_version(version), dotted);
    QCOMPARE(ActuatorGeneration::third_generation_firmware(version), third);
}

void TestProtocolGenerations::firmware_fits_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("fits");
    // The release channels (0 to 3) hold older-generation firmware; a
    // custom version (4, 5) goes to the generation it is firmware of.
    for (int generation : {0, 1, 2, 3, 4}) {
        bool const third = generation == 3;
        for (int kind = 0; kind < 4; ++kind)
            QTest::addRow("generation %d, channel %d", generation, kind) << generation << kind << "" << !third;
        for (int kind : {4, 5}) {
            QTest::addRow("generation %d, kind %d, 2.99.99.99", generation, kind)
                << generation << kind << "2.99.99.99" << !third;
            QTest::addRow("generation %d, kind %d, 3.0.0.0", generation, kind)
                << generation << kind << "3.0.0.0" << third;
            // What is no version is no third-generation firmware.
            QTest::addRow("generation %d, kind %d, no version", generation, kind)
                << generation << kind << "3.x" << !third;
        }
    }
}

void TestProtocolGenerations::firmware_fits()
{
    QFETCH(int, protocol_version);
    QFETCH(int, kind);
    QFETCH(QString, version);
    QFETCH(bool, fits);
    QCOMPARE(ActuatorGeneration::takes_firmware(protocol_version, kind, version), fits);
}

QTEST_MAIN(TestProtocolGenerations)
#include "tst_protocol_generations.moc"
