// What differs between the actuator generations, as the actuator receives
// it: the enable and disable words, which upgrade request each generation
// takes and how a custom upgrade is confirmed, which firmware versions are
// the third generation's and which actuators take them, how its replies are read,
// which request reads its error words and which type catalogue it takes. The expected datagrams are
// written out by hand from the wire formats, never taken from our encoder.

#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "test_helpers.h"

#include <QFile>
#include <QtTest>

namespace {

// Blanks are dropped so the datagrams below can be grouped as head, address word and value.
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
    // The route writes to locals by reference, so tx() has to call it before returning. The count
    // is read straight afterwards.
    protocol.register_tx_callback(name, [&](QByteArray const& bytes) {
        packet = bytes;
        ++calls;
    });
    bool const ok = data != nullptr ? protocol.tx(name, *data) : protocol.tx(name);
    // A marker text instead of an empty array, because an empty packet is a real result: the third
    // generation's configuration read reaches its route with no bytes. A route called twice counts
    // as refused too.
    return ok && calls == 1 ? packet : QByteArrayLiteral("<refused>");
}

// Reads a reply the way ActuatorGeneration says; the handler it reached and
// the record, or an empty name when it reached none.
QString handled(QByteArray const& reply, ActuatorProtocol::Type type, ActuatorProtocol::ActuatorRxData& record)
{
    // The firmware version is the same for all generations here. What decides how the reply is
    // read is the type passed in, which the caller gets from ActuatorGeneration.
    ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
    QString reached;
    for (char const* name : {"get_error_code", "rmaio_get_err", "fast_get_pvc", "rmaio_get_rt"}) {
        const QString handler = QString::fromLatin1(name);
        // The loop's name is captured by value, since it is gone when rx() calls the handler. The
        // other captures outlive the call and can be references. If no handler runs, the name
        // stays empty and the caller's record is untouched.
        protocol.register_rx_callback(handler, [&, handler](ActuatorProtocol::ActuatorRxData const& rx) {
            reached = handler;
            record = rx;
        });
    }
    protocol.rx(reply, type, 5);
    return reached;
}

} // namespace

// The _data slots hold the expected facts and datagrams, and their partners ask ActuatorGeneration
// and compare. Requests are checked in two steps, first the name it picks and then the bytes that
// name puts on the route.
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
    void page_facts_data();
    void page_facts();
    void set_point_requests_data();
    void set_point_requests();
    void set_points_for_quantity_data();
    void set_points_for_quantity();
    void mode_requests_data();
    void mode_requests();
    void word_requests_data();
    void word_requests();
    void read_requests_data();
    void read_requests();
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
    // The second generation differs from the first in one fact alone, the custom upgrade that
    // names both.
    QTest::addRow("second") << 2 << false << true << true << true << true;
    QTest::addRow("third") << 3 << true << false << false << false << false;
    // A later number does not inherit the third generation's behaviour. It answers like the first,
    // so a test for 3 or more in ActuatorGeneration would fail here.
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
    // Each fact is asked for separately by protocol version, so a failing row names the fact that
    // moved.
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
    // The code byte 1A and three singles, 13 bytes once the blanks are gone. 3F800000 is 1.0,
    // already in degrees.
    const QByteArray frame = hex("1A 3F800000 00000000 00000000");
    for (int version : {1, 2})
        QTest::addRow("generation %d", version)
            << version << json_errors << "get_error_code" << frame << "fast_get_pvc" << 1.0f;
    // The word 5C 86 is followed by eight 32-bit values, of which the first is 5. In the fast
    // reply, 2C 83 is followed by four values and 48 87 by three. The position 0000803F is 1.0
    // rad, so the record must hold about 57.2958 degrees.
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
    // first() needs a list that is not empty, so this check has to stand before it.
    QVERIFY(!record.error_words.isEmpty());
    QCOMPARE(record.error_words.first(), 5);
    // Clears what the control reply left behind, so the position below can only come from the fast
    // reply.
    record = ActuatorProtocol::ActuatorRxData();
    QCOMPARE(handled(fast_reply, ActuatorGeneration::fast_reply_type(protocol_version), record), fast_handler);
    QCOMPARE(record.position, position);
}

void TestProtocolGenerations::error_requests_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("wire");
    // The JSON is compared byte for byte, including the four-space indent, the alphabetical keys
    // and the closing line break.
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
    // Sent by name alone, as a read has nothing to carry. The name must therefore be registered in
    // the protocol as a request that works without data.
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
    // QJsonObject returns its keys sorted, so a longer list in a row would have to be in
    // alphabetical order.
    QCOMPARE(catalogue.keys(), types);
    // The entry itself must come along and not just its name. SubVersion stands for that content.
    QVERIFY(catalogue.value(types.first()).toObject().contains(QStringLiteral("SubVersion")));
}

void TestProtocolGenerations::enable_words_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("wire");
    // The empty wire tells enable_words to build the JSON itself, since the two requests differ in
    // a single number.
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
    // This works on the row's local copy, so the table is not changed. For the third generation
    // the wire is already filled in and this step is skipped.
    if (wire.isEmpty()) {
        // The JSON request: 15 switches the output on, 6 off.
        wire = QByteArray("{\n    \"control_word\": ") + (enable ? "15" : "6")
               + ",\n    \"method\": \"SET\",\n    \"property\": \"\",\n    \"reply_enable\": true,\n"
                 "    \"reqTarget\": \"/control_word\"\n}\n";
    }
    // The whole data structure is passed, and the request's name decides which of its fields reach
    // the wire.
    QCOMPARE(sent(protocol_version, request.name, &request.data), wire);
}

// What the pages send and show by generation. The set-points carry
// distinct inputs (2 rad, or 2 x K in degrees, as the value; 0.5 rad/s as
// the velocity feed-forward; 3 as the torque or current feed-forward), so a
// field carried to the wrong place shows. Register writes: the head 00 90
// 00 00, then per register its address word, little-endian, and its value.

void TestProtocolGenerations::page_facts_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<bool>("torque_modes");
    QTest::addColumn<bool>("calibrates_in_sequence");
    QTest::addColumn<bool>("zero_answered");
    QTest::addColumn<bool>("stored_gains");
    QTest::addColumn<bool>("operation_flags");
    QTest::addColumn<bool>("config_image");
    QTest::addColumn<bool>("comm_apart");
    QTest::addColumn<bool>("register_port");
    // Again version 3 is the one that differs. Versions 0, 1, 2 and 4 must give the same eight
    // answers, which guards against a fact tied to a range of versions.
    QTest::addRow("unknown (0)") << 0 << false << true << true << true << true << false << true << false;
    QTest::addRow("first") << 1 << false << true << true << true << true << false << true << false;
    QTest::addRow("second") << 2 << false << true << true << true << true << false << true << false;
    QTest::addRow("third") << 3 << true << false << false << false << false << true << false << true;
    QTest::addRow("later (4)") << 4 << false << true << true << true << true << false << true << false;
}

void TestProtocolGenerations::page_facts()
{
    QFETCH(int, protocol_version);
    QFETCH(bool, torque_modes);
    QFETCH(bool, calibrates_in_sequence);
    QFETCH(bool, zero_answered);
    QFETCH(bool, stored_gains);
    QFETCH(bool, operation_flags);
    QFETCH(bool, config_image);
    QFETCH(bool, comm_apart);
    QFETCH(bool, register_port);
    // has_torque_modes goes with the rows of set_point_requests_data: where it is false, the modes
    // 5 to 7 have no request.
    QCOMPARE(ActuatorGeneration::has_torque_modes(protocol_version), torque_modes);
    QCOMPARE(ActuatorGeneration::calibrates_in_sequence(protocol_version), calibrates_in_sequence);
    QCOMPARE(ActuatorGeneration::zero_answered(protocol_version), zero_answered);
    QCOMPARE(ActuatorGeneration::has_stored_gains(protocol_version), stored_gains);
    QCOMPARE(ActuatorGeneration::has_operation_flags(protocol_version), operation_flags);
    QCOMPARE(ActuatorGeneration::has_config_image(protocol_version), config_image);
    QCOMPARE(ActuatorGeneration::upgrades_comm_apart(protocol_version), comm_apart);
    QCOMPARE(ActuatorGeneration::takes_register_port(protocol_version), register_port);
}

void TestProtocolGenerations::set_point_requests_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("wire");
    // JSON set-points: degrees and amperes as given, no answer asked for.
    const QByteArray position(R"({
    "current_ff": 3,
    "method": "SET",
    "position": 114.59156036376953,
    "property": "",
    "reqTarget": "/position_control",
    "velocity_ff": 28.647890090942383
}
)");
    // The indentation and line breaks inside these raw strings belong to the expected datagram, so
    // reformatting them breaks the test. The velocity feed-forward is absent, as a velocity
    // set-point has no place for it.
    const QByteArray velocity(R"({
    "current_ff": 3,
    "method": "SET",
    "property": "",
    "reqTarget": "/velocity_control",
    "velocity": 114.59156036376953
}
)");
    // Just the value is sent. The feed-forward of 3 that the test passes in must not appear.
    const QByteArray current(R"({
    "current": 114.59156036376953,
    "method": "SET",
    "property": "",
    "reqTarget": "/current_control"
}
)");
    // PD has no request of its own here and goes out as a position set-point. The torque modes 5
    // to 7 and the numbers outside 1 to 7 get an empty name, meaning nothing is sent.
    for (int version : {0, 1, 2, 4}) {
        QTest::addRow("generation %d position", version) << version << 1 << "set_position_control" << position;
        QTest::addRow("generation %d velocity", version) << version << 2 << "set_velocity_control" << velocity;
        QTest::addRow("generation %d current", version) << version << 3 << "set_current_control" << current;
        QTest::addRow("generation %d PD", version) << version << 4 << "set_position_control" << position;
        for (int mode : {5, 6, 7})
            QTest::addRow("generation %d torque mode %d", version, mode) << version << mode << "" << QByteArray();
        for (int mode : {0, 8})
            QTest::addRow("generation %d no mode %d", version, mode) << version << mode << "" << QByteArray();
    }
    // Registers: position 0x40A (41 81), velocity 0x40B (61 81), current
    // 0x40C (81 81), torque 0x40D (A1 81), velocity feed-forward 0x40E
    // (C1 81), current feed-forward 0x40F (E1 81), torque feed-forward 0x410
    // (01 82); angles in radians, amperes and newton metres as given.
    QTest::addRow("generation 3 position")
        << 3 << 1 << "rmaio_set_pffvffc" << hex("00 90 00 00 41 81 00000040 C1 81 0000003F E1 81 00004040");
    // The velocity feed-forward is dropped here, as in the JSON request. 61 81 carries the 2 rad/s
    // and E1 81 the current.
    QTest::addRow("generation 3 velocity")
        << 3 << 2 << "rmaio_set_vffc" << hex("00 90 00 00 61 81 00000040 E1 81 00004040");
    // E12EE542 is about 114.59, the value just as it was passed in. Currents are not angles, so
    // nothing is divided by K.
    QTest::addRow("generation 3 current") << 3 << 3 << "rmaio_set_c" << hex("00 90 00 00 81 81 E12EE542");
    // In PD mode the 0.5 goes to the velocity register itself (61 81) and not to its feed-forward
    // register (C1 81) as in the position modes. The 3 is a torque here, register 01 82.
    QTest::addRow("generation 3 PD") << 3 << 4 << "rmaio_set_pvfft"
                                     << hex("00 90 00 00 41 81 00000040 61 81 0000003F 01 82 00004040");
    // Differs from mode 1 in the last register alone: the same 3 goes to 01 82 as torque instead
    // of E1 81 as current.
    QTest::addRow("generation 3 position, torque feed-forward")
        << 3 << 5 << "rmaio_set_pffvfft" << hex("00 90 00 00 41 81 00000040 C1 81 0000003F 01 82 00004040");
    QTest::addRow("generation 3 velocity, torque feed-forward")
        << 3 << 6 << "rmaio_set_vfft" << hex("00 90 00 00 61 81 00000040 01 82 00004040");
    // The same value bytes as the current set-point, at A1 81 instead of 81 81. The address is
    // what makes it a torque.
    QTest::addRow("generation 3 torque") << 3 << 7 << "rmaio_set_t" << hex("00 90 00 00 A1 81 E12EE542");
    // Modes 0 and 8 are the numbers just outside 1 to 7.
    for (int mode : {0, 8})
        QTest::addRow("generation 3 no mode %d", mode) << 3 << mode << "" << QByteArray();
}

void TestProtocolGenerations::set_point_requests()
{
    QFETCH(int, protocol_version);
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QByteArray, wire);
    float const k = ActuatorProtocol::rmaio_angle_factor;
    // The inputs are in degrees, as the pages hold them. Multiplying by the protocol's own factor
    // makes the registers come out as exactly 2 and 0.5 after the conversion back.
    const ActuatorGeneration::request_t request = ActuatorGeneration::set_point_request(protocol_version, mode,
                                                                                        2.0f * k, 0.5f * k, 3.0f);
    QCOMPARE(request.name, name);
    // Without a request there is nothing to send, and the empty name has already been checked.
    if (!name.isEmpty())
        QCOMPARE(sent(protocol_version, request.name, &request.data), wire);
}

void TestProtocolGenerations::set_points_for_quantity_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("wires");
    // Every request once, in the order of the modes; the value 2 x K each,
    // feed-forwards 0.
    QList<QByteArray> const position{R"({
    "current_ff": 0,
    "method": "SET",
    "position": 114.59156036376953,
    "property": "",
    "reqTarget": "/position_control",
    "velocity_ff": 0
}
)"};
    // No feed-forward was asked for, yet the field is still written as 0, so the datagram sets it
    // rather than leaving it out.
    QList<QByteArray> const velocity{R"({
    "current_ff": 0,
    "method": "SET",
    "property": "",
    "reqTarget": "/velocity_control",
    "velocity": 114.59156036376953
}
)"};
    QList<QByteArray> const current{R"({
    "current": 114.59156036376953,
    "method": "SET",
    "property": "",
    "reqTarget": "/current_control"
}
)"};
    // The mode serves here to tell the quantity. Mode 5 therefore gives the position request even
    // though set_point_request has none for it on these generations, and 6 and 7 likewise give
    // velocity and current.
    for (int version : {0, 1, 2, 4}) {
        for (int mode : {1, 4, 5})
            QTest::addRow("generation %d position (mode %d)", version, mode)
                << version << mode << QStringList{"set_position_control"} << position;
        for (int mode : {2, 6})
            QTest::addRow("generation %d velocity (mode %d)", version, mode)
                << version << mode << QStringList{"set_velocity_control"} << velocity;
        for (int mode : {3, 7})
            QTest::addRow("generation %d current (mode %d)", version, mode)
                << version << mode << QStringList{"set_current_control"} << current;
        // A mode that stands for no quantity gives an empty list, not a list with an unnamed
        // request.
        QTest::addRow("generation %d no mode", version) << version << 8 << QStringList() << QList<QByteArray>();
    }
    // All three position requests whichever position mode is asked for. They share 41 81 with the
    // value 2 and differ in which other registers they set to zero.
    for (int mode : {1, 4, 5})
        QTest::addRow("generation 3 position (mode %d)", mode)
            << 3 << mode << QStringList{"rmaio_set_pffvffc", "rmaio_set_pvfft", "rmaio_set_pffvfft"}
            << QList<QByteArray>{hex("00 90 00 00 41 81 00000040 C1 81 00000000 E1 81 00000000"),
                                 hex("00 90 00 00 41 81 00000040 61 81 00000000 01 82 00000000"),
                                 hex("00 90 00 00 41 81 00000040 C1 81 00000000 01 82 00000000")};
    // The two velocity requests differ in the feed-forward they clear, current at E1 81 or torque
    // at 01 82.
    for (int mode : {2, 6})
        QTest::addRow("generation 3 velocity (mode %d)", mode)
            << 3 << mode << QStringList{"rmaio_set_vffc", "rmaio_set_vfft"}
            << QList<QByteArray>{hex("00 90 00 00 61 81 00000040 E1 81 00000000"),
                                 hex("00 90 00 00 61 81 00000040 01 82 00000000")};
    // Current and torque count as one quantity, so the same number is sent to both registers
    // unconverted.
    for (int mode : {3, 7})
        QTest::addRow("generation 3 current and torque (mode %d)", mode)
            << 3 << mode << QStringList{"rmaio_set_c", "rmaio_set_t"}
            << QList<QByteArray>{hex("00 90 00 00 81 81 E12EE542"), hex("00 90 00 00 A1 81 E12EE542")};
    QTest::addRow("generation 3 no mode") << 3 << 0 << QStringList() << QList<QByteArray>();
}

void TestProtocolGenerations::set_points_for_quantity()
{
    QFETCH(int, protocol_version);
    QFETCH(int, mode);
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, wires);
    // The feed-forwards are not arguments, so the zeros in the expected datagrams come from the
    // function itself.
    QVector<ActuatorGeneration::request_t> const requests = ActuatorGeneration::set_points_for_quantity(
        protocol_version, mode, 2.0f * ActuatorProtocol::rmaio_angle_factor);
    QStringList got_names;
    QList<QByteArray> got_wires;
    for (ActuatorGeneration::request_t const& request : requests) {
        got_names.append(request.name);
        got_wires.append(sent(protocol_version, request.name, &request.data));
    }
    // Lists are compared element by element, so the order of the requests matters as well as their
    // number.
    QCOMPARE(got_names, names);
    QCOMPARE(got_wires, wires);
}

void TestProtocolGenerations::mode_requests_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("wire");
    // The numbers each generation gives the modes 1 to 7.
    int const json_modes[] = {1, 3, 4, 7};
    for (int version : {0, 1, 2, 4}) {
        for (int mode = 1; mode <= 4; ++mode)
            QTest::addRow("generation %d mode %d", version, mode)
                << version << mode << "set_mode_of_operation"
                << QByteArray("{\n    \"method\": \"SET\",\n    \"mode_of_operation\": "
                              + QByteArray::number(json_modes[mode - 1])
                              + ",\n    \"property\": \"\",\n    \"reply_enable\": true,\n"
                                "    \"reqTarget\": \"/mode_of_operation\"\n}\n");
        // The older generations have no number for the torque modes, so these give an empty name
        // just like 0 and 8.
        for (int mode : {0, 5, 6, 7, 8})
            QTest::addRow("generation %d mode %d", version, mode) << version << mode << "" << QByteArray();
    }
    // The control mode register 0x400 (01 80).
    char const* const register_modes[] = {"03", "02", "01", "07", "06", "05", "04"};
    for (int mode = 1; mode <= 7; ++mode)
        QTest::addRow("generation 3 mode %d", mode)
            << 3 << mode << "rmaio_set_ctrl_mode"
            << hex((QByteArray("00 90 00 00 01 80 ") + register_modes[mode - 1] + "000000").constData());
    for (int mode : {0, 8})
        QTest::addRow("generation 3 mode %d", mode) << 3 << mode << "" << QByteArray();
}

void TestProtocolGenerations::mode_requests()
{
    QFETCH(int, protocol_version);
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QByteArray, wire);
    const ActuatorGeneration::request_t request = ActuatorGeneration::mode_request(protocol_version, mode);
    QCOMPARE(request.name, name);
    // An empty name ends the row here, as sent() would need a registered request to work with.
    if (!name.isEmpty())
        QCOMPARE(sent(protocol_version, request.name, &request.data), wire);
}

void TestProtocolGenerations::word_requests_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<QString>("calibrate_name");
    QTest::addColumn<QByteArray>("calibrate_wire");
    QTest::addColumn<QString>("zero_name");
    QTest::addColumn<bool>("zero_has_data");
    QTest::addColumn<QByteArray>("zero_wire");
    // The calibration is a control word, while the zero is a request of its own without data. It
    // still asks for a reply, which the wire shows although nothing was passed in.
    for (int version : {0, 1, 2, 4})
        QTest::addRow("generation %d", version)
            << version << "set_control_word" << QByteArray(R"({
    "control_word": 163,
    "method": "SET",
    "property": "",
    "reply_enable": true,
    "reqTarget": "/control_word"
}
)") << "set_abs_zero"
            << false
            << QByteArray(
                   "{\n    \"method\": \"SET\",\n    \"reply_enable\": true,\n    \"reqTarget\": \"/set_abs_zero\"\n}\n");
    // The control word register 0x401 (21 80): 0x101F calibrates, 0x104F
    // sets the zero.
    QTest::addRow("generation 3") << 3 << "rmaio_set_ctrl_word" << hex("00 90 00 00 21 80 1F 10 00 00")
                                  << "rmaio_set_ctrl_word" << true << hex("00 90 00 00 21 80 4F 10 00 00");
}

void TestProtocolGenerations::word_requests()
{
    QFETCH(int, protocol_version);
    QFETCH(QString, calibrate_name);
    QFETCH(QByteArray, calibrate_wire);
    QFETCH(QString, zero_name);
    QFETCH(bool, zero_has_data);
    QFETCH(QByteArray, zero_wire);
    const ActuatorGeneration::request_t calibrate = ActuatorGeneration::calibrate_request(protocol_version);
    QCOMPARE(calibrate.name, calibrate_name);
    QCOMPARE(sent(protocol_version, calibrate.name, &calibrate.data), calibrate_wire);
    const ActuatorGeneration::request_t zero = ActuatorGeneration::zero_request(protocol_version);
    QCOMPARE(zero.name, zero_name);
    // Callers must look at has_data before sending, since it decides between tx() with the data
    // and tx() with the name alone.
    QCOMPARE(zero.has_data, zero_has_data);
    QCOMPARE(sent(protocol_version, zero.name, zero.has_data ? &zero.data : nullptr), zero_wire);
}

void TestProtocolGenerations::read_requests_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("wires");
    // The gains in force read and written (5.5, 6.25, 0.375, 7 and 8.5),
    // the configuration read and the measured values' poll.
    const QByteArray read_gains("{\n    \"method\": \"GET\",\n    \"reqTarget\": \"/pid_param_imm\"\n}\n");
    // Keys are sorted by character code, which puts the capitals of control_PD before
    // control_position. Whole numbers appear without a decimal point.
    const QByteArray write_gains(R"({
    "control_PD_kd_imm": 8.5,
    "control_PD_kp_imm": 7,
    "control_position_kp_imm": 5.5,
    "control_velocity_ki_imm": 0.375,
    "control_velocity_kp_imm": 6.25,
    "method": "SET",
    "reply_enable": true,
    "reqTarget": "/pid_param_imm"
}
)");
    const QByteArray read_config(R"({
    "method": "GET",
    "property": "get_ctrl_config",
    "reqTarget": "/config"
}
)");
    for (int version : {0, 1, 2, 4}) {
        // Firmware before 0.3.0.6 does not report the torque.
        QTest::addRow("generation %d, 0.3.0.5", version)
            << version << "0.3.0.5"
            << QStringList{"get_pid_param_imm", "set_pid_param_imm", "get_ctrl_config", "get_pvc"}
            << QList<QByteArray>{read_gains, write_gains, read_config,
                                 "{\n    \"method\": \"GET\",\n    \"reqTarget\": \"/measured\"\n}\n"};
        QTest::addRow("generation %d, 0.3.0.6", version)
            << version << "0.3.0.6"
            << QStringList{"get_pid_param_imm", "set_pid_param_imm", "get_ctrl_config", "get_pvct"}
            << QList<QByteArray>{read_gains, write_gains, read_config,
                                 "{\n    \"method\": \"GET\",\n    \"reqTarget\": \"/PVCT\"\n}\n"};
    }
    // Register reads (head 00 10 00 00): the gains from 0x425 (B0 84), the
    // measured values from 0x419 and 0x43A (2C 83 48 87); the write of five
    // gains from 0x425 (B2 84). The image is read over HTTP: no datagram.
    for (char const* firmware : {"3.0.1.2", "0.3.0.5"})
        QTest::addRow("generation 3, %s", firmware)
            << 3 << firmware
            << QStringList{"rmaio_get_pidPD_imm", "rmaio_set_pidPD_imm", "rmaio_get_ctrl_config", "rmaio_get_rt"}
            << QList<QByteArray>{hex("00 10 00 00 B0 84"),
                                 hex("00 10 00 00 B2 84 0000B040 0000C840 0000C03E 0000E040 00000841"), QByteArray(),
                                 hex("00 10 00 00 2C 83 48 87")};
}

void TestProtocolGenerations::read_requests()
{
    QFETCH(int, protocol_version);
    QFETCH(QString, firmware);
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, wires);
    // Five different values, so two gains that change places show in the datagram. The registers
    // follow this order, whereas the JSON follows the alphabet.
    ActuatorProtocol::ActuatorTxData gains;
    gains.control_position_kp_imm = 5.5f;
    gains.control_velocity_kp_imm = 6.25f;
    gains.control_velocity_ki_imm = 0.375f;
    gains.control_PD_kp_imm = 7.0f;
    gains.control_PD_kd_imm = 8.5f;
    const QStringList got{ActuatorGeneration::read_gains_request(protocol_version),
                          ActuatorGeneration::write_gains_request(protocol_version),
                          ActuatorGeneration::config_read_request(protocol_version),
                          ActuatorGeneration::values_request(protocol_version, firmware)};
    QCOMPARE(got, names);
    QCOMPARE(sent(protocol_version, got.at(0), nullptr), wires.at(0));
    QCOMPARE(sent(protocol_version, got.at(1), &gains), wires.at(1));
    // For the third generation the expected wire is empty. That still requires the route to have
    // been called once, because a refusal would come back as the marker text.
    QCOMPARE(sent(protocol_version, got.at(2), nullptr), wires.at(2));
    QCOMPARE(sent(protocol_version, got.at(3), nullptr), wires.at(3));
}

void TestProtocolGenerations::upgrade_requests_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<bool>("driver");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("wire");

    // Indexed by kind, so the order of both lists is the order of the release channels 0 to 3. The
    // same text serves as request name and as target on the wire.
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
        // Both custom kinds lead to the same request. The version travels in "property", the field
        // the release channels leave out.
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
    // -1 means that no kind is chosen. The answer is an empty name, whatever the generation or the
    // driver flag.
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
    // Stands before the early return so that -1 is covered as well: no kind is not a release
    // channel.
    QCOMPARE(ActuatorGeneration::release_channel(kind), kind >= 0 && kind < 4);
    if (name.isEmpty())
        return;
    if (ActuatorGeneration::release_channel(kind)) {
        // A release channel names no version: sent by name alone.
        QCOMPARE(sent(protocol_version, request, nullptr), wire);
    } else {
        ActuatorProtocol::ActuatorTxData data;
        // The version has to be firmware of the generation under test, and each value matches the
        // one written into the expected wires.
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
    // Two numbers are enough for a version, and one alone is not, as the row "one number" shows.
    QTest::addRow("3.0") << "3.0" << true << true;
    // Leading zeros do not matter: 03 is read as the number 3.
    QTest::addRow("03.1.0") << "03.1.0" << true << true;
    // Firmware goes by 3 or more, unlike the protocol version, where 4 does not count as the third
    // generation.
    QTest::addRow("4.0.0") << "4.0.0" << true << true;
    // The first part must be compared as a number. As text, "10" would sort before "3" and the
    // version would be taken for an older one.
    QTest::addRow("10.0.1.2") << "10.0.1.2" << true << true;
    // Just below the limit. Large later numbers must not lift a version into the third generation.
    QTest::addRow("2.99.99.99") << "2.99.99.99" << true << false;
    QTest::addRow("2.0") << "2.0" << true << false;
    QTest::addRow("0.3.7.0") << "0.3.7.0" << true << false;
    QTest::addRow("0.2.8.3") << "0.2.8.3" << true << false;
    QTest::addRow("0.9.9.9") << "0.9.9.9" << true << false;
    // Not a version at all: no generation's firmware.
    QTest::addRow("one number") << "3" << false << false;
    QTest::addRow("empty") << "" << false << false;
    QTest::addRow("letter before") << "v3.1.0" << false << false;
    // The whole text has to match, so a trailing blank is refused and not trimmed away.
    QTest::addRow("space after") << "3.1.0 " << false << false;
    QTest::addRow("more after") << "3.1.0; rm" << false << false;
    QTest::addRow("empty number") << "3..1" << false << false;
    QTest::addRow("nine numbers") << "3.0.0.0.0.0.0.0.0" << false << false;
    // Eight numbers still pass and nine do not, which puts the limit on the count between these
    // two rows.
    QTest::addRow("eight numbers") << "3.0.0.0.0.0.0.0" << true << true;
    // 3000000000 is more than a signed 32-bit integer can hold (2147483647), so it has to be
    // refused before it is compared.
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
        // The version is empty because a release channel doesn't name one. The answer depends on
        // the generation alone.
        for (int kind = 0; kind < 4; ++kind)
            QTest::addRow("generation %d, channel %d", generation, kind) << generation << kind << "" << !third;
        for (int kind : {4, 5}) {
            // This row and the next stand on either side of the limit, and their answers are
            // opposite for each generation. Generation 4 sides with the older ones and does not
            // take 3.0.0.0.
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
    // A true answer says which side the firmware falls on and not that the text is a version:
    // "3.x" fits the older generations. That question belongs to is_dotted_version.
    QCOMPARE(ActuatorGeneration::takes_firmware(protocol_version, kind, version), fits);
}

QTEST_MAIN(TestProtocolGenerations)
#include "tst_protocol_generations.moc"
