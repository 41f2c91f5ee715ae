// JSON reply parsers: what each reads, the lenient reading rules, the
// acknowledgement markers and what malformed replies leave behind.

#include "protocol/actuator_protocol.h"
#include "rx_record_diff.h"

#include <QtTest>

#include <limits>

using Protocol = ActuatorProtocol;
using RxData = ActuatorProtocol::ActuatorRxData;
using Parser = ActuatorProtocol::RxFun;

// Feeds literal JSON replies to the parsing member functions of the protocol class and checks the
// record they fill, the bool they return and the debug line of a refusal. Most tests go through
// parse(), which starts from a new protocol object and a new record, and then compare single
// fields or use changed_fields() to show that nothing else was written. Table-driven tests come in
// pairs: a slot ending in _data fills the rows, and the slot of the same name runs once per row.
// Registering the parser pointer as a metatype lets a row carry the parser to call. The error-text
// and catalogue tests load tables through static functions, so that state outlives a single parse,
// and both load an empty object at their end.
Q_DECLARE_METATYPE(ActuatorProtocol::RxFun)

namespace {

// Parses one reply with a fresh record, as the dispatcher does.
RxData parse(Parser parser, QByteArray const& json, bool* ok = nullptr)
{
    // A new object and a default record for every call keep one reply from showing up in the
    // result of the next, so a field that differs from its default was set by this reply.
    Protocol protocol(QStringLiteral("0.3.0.6"));
    RxData record;
    // The parser is called straight through the member pointer, so the reqTarget in the JSON has
    // no say in which one runs. Tests may therefore leave it out or send a meaningless one.
    bool const result = (protocol.*parser)(json, record);
    // Callers that pass no pointer do not see a refusal as such; it reaches them only as fields
    // that kept their defaults.
    if (ok != nullptr) {
        *ok = result;
    }
    return record;
}

// Field-by-field comparison with a default record, so "nothing else written"
// is checked for every field without listing them twice.
QStringList changed_fields(RxData const& r)
{
    // The comparison sees values, not writes: a field that was set to its default value is not
    // listed. Replies checked with this need values that differ from the defaults, or the field is
    // absent from the list.
    return record_differences(r, RxData());
}

// Lets a test compare field names as a set, without depending on the order in which the comparison
// reports them.
QStringList sorted(QStringList list)
{
    // The list was taken by value, so this sorts the copy and leaves the caller's list alone.
    list.sort();
    return list;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and treats a slot ending in _data
// as the row source of its namesake, not as a test. A data slot whose name no longer matches its
// test leaves that test without rows.
class TestJsonReplies : public QObject
{
    Q_OBJECT

private slots:
    // ---- what each parser reads ----

    void status_replies()
    {
        // The reply also carries a firmware version, which this parser must leave out of the
        // record; the field list below would show it.
        const RxData r = parse(&Protocol::rx_universal_fun,
                               R"({"reqTarget": "/ota", "status": "OK", "firmware_version": "1.2"})");
        QCOMPARE(r.status, QStringLiteral("OK"));
        QCOMPARE(changed_fields(r), QStringList{QStringLiteral("status")});
    }

    void identity_reply()
    {
        // The keys sn and type are sent along on purpose, and the sorted list at the end shows
        // that neither leaves a trace.
        const RxData r = parse(&Protocol::rx_get_comm, R"({
            "reqTarget": "/", "status": "OK", "firmware_version": "0.3.0.6", "driver_version": "1.0.2",
            "mac_address": "AA:BB:CC:00:11:22", "uid": "U-77", "sn": "SERIAL", "type": 3
        })");
        QCOMPARE(r.status, QStringLiteral("OK"));
        QCOMPARE(r.firmware_version, QStringLiteral("0.3.0.6"));
        QCOMPARE(r.driver_version, QStringLiteral("1.0.2"));
        QCOMPARE(r.mac_address, QStringLiteral("AA:BB:CC:00:11:22"));
        QCOMPARE(r.uid, QStringLiteral("U-77"));
        // The identity reply never carries the serial number into the record.
        QVERIFY(r.sn.isEmpty());
        QCOMPARE(sorted(changed_fields(r)),
                 sorted({"status", "firmware_version", "driver_version", "mac_address", "uid"}));

        // A uid sent as a number is not turned into the text "12345": text fields accept only JSON
        // strings and stay empty otherwise.
        const RxData numeric_uid = parse(&Protocol::rx_get_comm, R"({"reqTarget": "/", "uid": 12345})");
        QVERIFY(numeric_uid.uid.isEmpty());
    }

    void measured_values()
    {
        // One reply serves three parsers, so the differences below come from the parser alone. It
        // carries a torque that only rx_get_pvct may take over.
        const QByteArray json = R"({"reqTarget": "/measured", "position": -12.5, "velocity": 90,
                                    "current": 0.1, "torque": 7})";
        const RxData pvc = parse(&Protocol::rx_get_pvc, json);
        QCOMPARE(pvc.position, -12.5f);
        QCOMPARE(pvc.velocity, 90.0f);
        // 0.1 has no exact binary form, so the expected value is the single-precision literal,
        // matching a number that was narrowed to float.
        QCOMPARE(pvc.current, 0.1f);
        QCOMPARE(sorted(changed_fields(pvc)), sorted({"position", "velocity", "current"}));

        const RxData pvct = parse(&Protocol::rx_get_pvct, json);
        QCOMPARE(pvct.torque, 7.0f);
        QCOMPARE(sorted(changed_fields(pvct)), sorted({"position", "velocity", "current", "torque"}));

        // The same three keys land in separate foc_target fields here, so a target reply cannot
        // overwrite the measured position, velocity or current.
        const RxData foc = parse(&Protocol::rx_foc_target_pvc, json);
        QCOMPARE(foc.foc_target_position, -12.5f);
        QCOMPARE(foc.foc_target_velocity, 90.0f);
        QCOMPARE(foc.foc_target_current, 0.1f);
        QCOMPARE(sorted(changed_fields(foc)),
                 sorted({"foc_target_position", "foc_target_velocity", "foc_target_current"}));

        // This reply has no reqTarget at all, which a parser called directly does not need.
        const RxData ntc = parse(&Protocol::rx_get_ntc_temperature,
                                 R"({"mos_temperature": 41.5, "armature_temperature": 38})");
        QCOMPARE(ntc.mos_temperature, 41.5f);
        QCOMPARE(ntc.armature_temperature, 38.0f);
        QCOMPARE(sorted(changed_fields(ntc)), sorted({"mos_temperature", "armature_temperature"}));
    }

    void flags_of_operation_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("ack");
        QTest::addColumn<int>("motor");
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("encoder");
        // Flag keys make this a read of the flags, so the acknowledgement marker stays 0. The
        // second flag is 0 and is still a value that was read, not a missing one.
        QTest::addRow("values") << QByteArray(R"({"flag_do_use_store_motor_param": 1, "flag_do_use_store_pid_param": 0,
                                               "actuator_double_encoder_enable": 1})")
                                << 0 << 1 << 0 << 1;
        // None of the three flag keys is present, so the reply counts as the answer to a write:
        // set_ack becomes 1 and the flags keep their defaults.
        QTest::addRow("acknowledgement") << QByteArray(R"({"reqTarget": "/flag_of_operation", "status": "OK"})") << 1
                                         << 0 << 0 << 0;
        // Whole is judged by value, not by spelling: 0.0 reads as 0 and 1e0 as 1. The third value
        // is the lowest 32-bit integer and still fits.
        QTest::addRow("whole numbers written as fractions") << QByteArray(R"({"flag_do_use_store_motor_param": 0.0,
                                                          "flag_do_use_store_pid_param": 1e0,
                                                          "actuator_double_encoder_enable": -2147483648})")
                                                            << 0 << 0 << 1 << int(std::numeric_limits<int32_t>::min());
        // The record field is called flag_actuator_double_encoder_enable, but the parser looks for
        // the key without the prefix. This key is unknown to it, so no flag is found and the reply
        // reads as an acknowledgement, even without a status.
        QTest::addRow("the other double-encoder key is not a flag")
            << QByteArray(R"({"flag_actuator_double_encoder_enable": 1})") << 1 << 0 << 0 << 0;
    }

    void flags_of_operation()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, ack);
        QFETCH(int, motor);
        QFETCH(int, pid);
        QFETCH(int, encoder);
        bool ok = false;
        const RxData r = parse(&Protocol::rx_flag_of_operation, json, &ok);
        QVERIFY(ok);
        QCOMPARE(r.set_ack, ack);
        QCOMPARE(r.flag_do_use_store_motor_param, motor);
        QCOMPARE(r.flag_do_use_store_pid_param, pid);
        // The key actuator_double_encoder_enable fills the field with the flag_ prefix here. The
        // record field named exactly like the key belongs to the control configuration and must
        // stay 0, as the next check shows.
        QCOMPARE(r.flag_actuator_double_encoder_enable, encoder);
        QCOMPARE(r.actuator_double_encoder_enable, 0);
    }

    // A read of the flags is answered with all three: a reply that lacks
    // one, or carries it as no whole number, is refused with a debug line
    // and leaves the record untouched, where it used to read that flag as 0.
    void flags_of_operation_damaged_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        const QStringList keys{"flag_do_use_store_motor_param", "flag_do_use_store_pid_param",
                               "actuator_double_encoder_enable"};
        // Eight kinds of damage for each of three keys give 24 rows. The last value, 2147483648,
        // is one more than the largest signed 32-bit integer.
        const struct
        {
            char const* name;
            char const* value; // null: the key is left out
        } damages[] = {
            {"missing", nullptr}, {"null", "null"}, {"string", "\"1\""}, {"bool", "true"},
            {"fraction", "1.5"},  {"array", "[1]"}, {"object", "{}"},    {"beyond 32 bits", "2147483648"},
        };
        for (QString const& key : keys) {
            for (auto const& d : damages) {
                // The two other flags are always sent as a good 1, so only the key under test can
                // cause the refusal. For flag_do_use_store_pid_param with "fraction" the reply
                // holds the motor flag as 1, the pid flag as 1.5 and the encoder flag as 1.
                QStringList members{QStringLiteral("\"reqTarget\": \"/flag_of_operation\"")};
                for (QString const& other : keys) {
                    // For the key under test a null value fits neither branch, so no member is
                    // added and the key is absent from the reply.
                    if (other != key)
                        members << QStringLiteral("\"%1\": 1").arg(other);
                    else if (d.value != nullptr)
                        members << QStringLiteral("\"%1\": %2").arg(other, QLatin1String(d.value));
                }
                QTest::addRow("%s %s", qPrintable(key), d.name) << ("{" + members.join(", ") + "}").toUtf8() << key;
            }
        }
        // Only one flag left, the other two garbled.
        QTest::addRow("one key alone") << QByteArray(R"({"flag_do_use_store_pid_param": 1, "FLAG_X": 1})")
                                       << "flag_do_use_store_motor_param";
    }

    void flags_of_operation_damaged()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        // The expected message has to be announced before the parser runs. If it does not arrive
        // the test fails, so this also checks that the refusal names the right key.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("flag_of_operation reply refused: " + key
                                                            + " is missing or no whole number"));
        bool ok = true;
        const RxData r = parse(&Protocol::rx_flag_of_operation, json, &ok);
        QVERIFY(!ok);
        // The empty list covers set_ack too: a damaged read must not pass for an acknowledgement.
        QCOMPARE(changed_fields(r), QStringList{});
    }

    void gains_data()
    {
        QTest::addColumn<Parser>("parser");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("ack");
        // The five gains stand in a fixed order: position kp, velocity kp, velocity ki, PD kp, PD
        // kd. gains() builds its list in the same order, so the two must change together.
        QTest::addColumn<QVector<float>>("gains");

        // Giving both pointers the type Parser makes the streamed value match the type declared
        // for the column.
        const Parser pid = &Protocol::rx_pid_param;
        const Parser imm = &Protocol::rx_pid_param_imm;
        QTest::addRow("pid values") << pid << QByteArray(R"({"control_position_kp": 1, "control_velocity_kp": 2,
                                                    "control_velocity_ki": 3, "control_PD_kp": 4, "control_PD_kd": 5})")
                                    << 0 << QVector<float>{1, 2, 3, 4, 5};
        // No gain key is present, so the reply is an acknowledgement and all gains keep 0.
        QTest::addRow("pid acknowledgement") << pid << QByteArray(R"({"reqTarget": "/pid_param", "status": "OK"})") << 1
                                             << QVector<float>{0, 0, 0, 0, 0};
        // For the stored gains a single key is enough to make it a reply with values, even the
        // last of the five.
        QTest::addRow("pid only PD kd") << pid << QByteArray(R"({"control_PD_kd": 3})") << 0
                                        << QVector<float>{0, 0, 0, 0, 3};
        // Presence of the key decides, not its value: null still means that gains were sent, so
        // the marker stays 0 while the gain itself reads as 0.
        QTest::addRow("pid null position gain")
            << pid << QByteArray(R"({"control_position_kp": null})") << 0 << QVector<float>{0, 0, 0, 0, 0};
        // Keys with the _imm suffix are unknown to this parser, so it finds no gain and reports an
        // acknowledgement.
        QTest::addRow("pid immediate keys do not count")
            << pid << QByteArray(R"({"control_position_kp_imm": 1})") << 1 << QVector<float>{0, 0, 0, 0, 0};
        QTest::addRow("imm values") << imm
                                    << QByteArray(R"({"control_position_kp_imm": 0.5, "control_velocity_kp_imm": 1.5,
                                                    "control_velocity_ki_imm": 2.5, "control_PD_kp_imm": 3.5,
                                                    "control_PD_kd_imm": 4.5})")
                                    << 0 << QVector<float>{0.5f, 1.5f, 2.5f, 3.5f, 4.5f};
        // The immediate parser does not count the two PD gains as a sign of values. With nothing
        // else present it sets the marker and does not read them either, so 3 and 4 are lost and
        // all five stay 0.
        QTest::addRow("imm PD gains alone are an acknowledgement")
            << imm << QByteArray(R"({"control_PD_kp_imm": 3, "control_PD_kd_imm": 4})") << 1
            << QVector<float>{0, 0, 0, 0, 0};
        // As soon as velocity ki is present the reply has values, and then PD kd is read as well:
        // the same key that the row above ignores gives 4 here.
        QTest::addRow("imm velocity ki alone")
            << imm << QByteArray(R"({"control_velocity_ki_imm": 2, "control_PD_kd_imm": 4})") << 0
            << QVector<float>{0, 0, 2, 0, 4};
    }

    void gains()
    {
        QFETCH(Parser, parser);
        QFETCH(QByteArray, json);
        QFETCH(int, ack);
        QFETCH(QVector<float>, gains);
        bool ok = false;
        const RxData r = parse(parser, json, &ok);
        QVERIFY(ok);
        QCOMPARE(r.set_ack, ack);
        // Stored and immediate gains live in separate record fields, so the parser of the row
        // decides which five fields are compared.
        bool const imm = parser == Parser(&Protocol::rx_pid_param_imm);
        QVector<float> const got = imm ? QVector<float>{r.control_position_kp_imm, r.control_velocity_kp_imm,
                                                        r.control_velocity_ki_imm, r.control_PD_kp_imm,
                                                        r.control_PD_kd_imm}
                                       : QVector<float>{r.control_position_kp, r.control_velocity_kp,
                                                        r.control_velocity_ki, r.control_PD_kp, r.control_PD_kd};
        QCOMPARE(got, gains);
    }

    void gain_parsers_without_acknowledgement_test()
    {
        // rx_pid_param would set the marker for a reply without gains. This parser has no such
        // test, so the record stays wholly at its defaults and the status is not stored either.
        const RxData pid = parse(&Protocol::rx_get_pid_param, R"({"status": "OK"})");
        QCOMPARE(changed_fields(pid), QStringList{});
        // PD kd alone is read here, whereas rx_pid_param_imm takes a reply with only PD gains for
        // an acknowledgement.
        const RxData imm = parse(&Protocol::rx_get_pid_param_imm, R"({"control_PD_kd_imm": 2})");
        QCOMPARE(imm.control_PD_kd_imm, 2.0f);
        QCOMPARE(imm.set_ack, 0);
    }

    // ---- "/config" ----

    void comm_configuration()
    {
        // The address keys cover the cases that matter: four elements, too few, too many, dns_1
        // missing and dns_2 sent as text instead of an array.
        const RxData r = parse(&Protocol::rx_config, R"({
            "reqTarget": "/config", "property": "get_comm_config", "DHCP_enable": true,
            "PCBA_sn": "P1", "gearbox_sn": "G1", "sn": "S1",
            "static_IP": [192, 168, 137, 101], "gateway": [10, 0], "subnet_mask": [255, 255, 255, 0, 9, 9],
            "dns_2": "8.8.8.8"
        })");
        // This marker tells users of the record that the communication fields were filled. set_ack
        // stays 0 because a property was named.
        QCOMPARE(r.comm_config_flag, 1);
        QCOMPARE(r.set_ack, 0);
        QCOMPARE(r.DHCP_enable, true);
        QCOMPARE(r.PCBA_sn, QStringLiteral("P1"));
        QCOMPARE(r.gearbox_sn, QStringLiteral("G1"));
        QCOMPARE(r.sn, QStringLiteral("S1"));
        QCOMPARE(r.static_IP, QStringLiteral("192.168.137.101"));
        // Two elements are filled up with zeros at the end, so [10, 0] becomes 10.0.0.0.
        QCOMPARE(r.gateway, QStringLiteral("10.0.0.0"));
        // Elements after the fourth are dropped, so the two nines do not appear.
        QCOMPARE(r.subnet_mask, QStringLiteral("255.255.255.0"));
        // A missing address and one of the wrong type, as dns_2 below, both end as 0.0.0.0. The
        // record alone cannot tell them apart.
        QCOMPARE(r.dns_1, QStringLiteral("0.0.0.0"));
        QCOMPARE(r.dns_2, QStringLiteral("0.0.0.0"));
        QVERIFY(r.actuator_type_list.isEmpty());
    }

    void dotted_address_rules_data()
    {
        // This column holds raw JSON text, which the test splices into the reply unchanged. A row
        // that means a JSON string has to bring its own quotes.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::addRow("four") << QByteArray("[192, 168, 137, 101]") << "192.168.137.101";
        QTest::addRow("two") << QByteArray("[10, 0]") << "10.0.0.0";
        QTest::addRow("six") << QByteArray("[1, 2, 3, 4, 5, 6]") << "1.2.3.4";
        // With no elements at all the padding supplies all four parts.
        QTest::addRow("empty array") << QByteArray("[]") << "0.0.0.0";
        // Elements are read as signed 32-bit integers and printed as they are, with no limit to
        // the range 0 to 255.
        QTest::addRow("negative") << QByteArray("[-1, 2, 3, 4]") << "-1.2.3.4";
        // Each element is judged by itself: a string, a fraction, null and a boolean all read as
        // 0.
        QTest::addRow("mistyped elements") << QByteArray(R"(["192", 1.5, null, true])") << "0.0.0.0";
        // 4294967296 does not fit 32 bits and reads as 0, while 2147483647 is the largest value
        // that fits and is kept.
        QTest::addRow("out of range element") << QByteArray("[4294967296, 2147483647, 0, 0]") << "0.2147483647.0.0";
        // Anything that is not an array gives four zeros, including the dotted text in the row
        // below.
        QTest::addRow("object") << QByteArray(R"({"a": 1})") << "0.0.0.0";
        QTest::addRow("string") << QByteArray(R"("192.168.1.1")") << "0.0.0.0";
        // An unreadable element becomes 0 but keeps its place, so the elements after it do not
        // move up.
        QTest::addRow("nested array") << QByteArray("[[1], 2, 3, 4]") << "0.2.3.4";
    }

    void dotted_address_rules()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        const RxData r = parse(&Protocol::rx_config, R"({"property": "get_comm_config", "static_IP": )" + value + "}");
        QCOMPARE(r.static_IP, text);
    }

    void dhcp_is_only_the_literal_true()
    {
        // Each value is close to true without being the JSON literal. The value itself is the
        // failure text below, so a failing case can be recognised although there are no rows.
        for (char const* value : {"1", "\"true\"", "null", "false", "[true]"}) {
            // The first literal is wrapped in QByteArray because two character pointers cannot be
            // added.
            const RxData r = parse(&Protocol::rx_config,
                                   QByteArray(R"({"property": "get_comm_config", "DHCP_enable": )") + value + "}");
            QVERIFY2(!r.DHCP_enable, value);
        }
    }

    void config_markers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("ack");
        QTest::addColumn<int>("comm");
        // States whether anything besides set_ack differs from the defaults. comm_config_flag
        // counts as such a difference.
        QTest::addColumn<bool>("writes_values");
        // Without a property the reply is an acknowledgement, and the values it carries are
        // ignored: neither sn nor motor_type reaches the record.
        QTest::addRow("no property") << QByteArray(R"({"reqTarget": "/config", "sn": "S", "motor_type": 3})") << 1 << 0
                                     << false;
        QTest::addRow("empty property") << QByteArray(R"({"property": "", "sn": "S"})") << 1 << 0 << false;
        // A property that is no JSON string counts as no property, so the number 5 and the null
        // below lead to an acknowledgement too.
        QTest::addRow("property not a text") << QByteArray(R"({"property": 5, "sn": "S"})") << 1 << 0 << false;
        QTest::addRow("property null") << QByteArray(R"({"property": null})") << 1 << 0 << false;
        QTest::addRow("comm") << QByteArray(R"({"property": "get_comm_config", "sn": "S"})") << 0 << 1 << true;
        QTest::addRow("ctrl") << QByteArray(R"({"property": "get_ctrl_config", "motor_type": 3})") << 0 << 0 << true;
        // Property names are compared with regard to case. A text that matches neither known name
        // is no acknowledgement and fills nothing, yet the parser still returns true.
        QTest::addRow("ctrl in other case")
            << QByteArray(R"({"property": "Get_ctrl_config", "motor_type": 3})") << 0 << 0 << false;
        QTest::addRow("comm in other case")
            << QByteArray(R"({"property": "get_comm_Config", "sn": "S"})") << 0 << 0 << false;
        QTest::addRow("unknown property")
            << QByteArray(R"({"property": "set_comm_config", "sn": "S"})") << 0 << 0 << false;
    }

    void config_markers()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, ack);
        QFETCH(int, comm);
        QFETCH(bool, writes_values);
        bool ok = false;
        const RxData r = parse(&Protocol::rx_config, json, &ok);
        QVERIFY(ok);
        QCOMPARE(r.set_ack, ack);
        QCOMPARE(r.comm_config_flag, comm);
        const QStringList changed = changed_fields(r);
        // The difference list may be empty or hold set_ack alone; anything more means that values
        // were written. For "ctrl" the list holds motor_type, so the result is true.
        bool const values = !(changed.isEmpty() || changed == QStringList{QStringLiteral("set_ack")});
        QCOMPARE(values, writes_values);
    }

    void ctrl_configuration()
    {
        // The last two keys belong to the communication configuration. They are sent to show that
        // the property selects the set of keys, not whatever the reply happens to contain.
        const RxData r = parse(&Protocol::rx_config, R"({
            "reqTarget": "/config", "property": "get_ctrl_config", "actuator_type": "ORX-60", "sub_version": "V1",
            "actuator_direction": -1, "motor_type": 2, "motor_hardware_type": 3, "motor_direction": 1,
            "actuator_comm_hardware_type": 4, "actuator_double_encoder_enable": 1,
            "actuator_reduction_ratio": 9.98, "motor_max_speed": 15, "motor_max_acceleration": 1000.5,
            "motor_max_current": 10.5, "sn": "ignored", "static_IP": [1, 2, 3, 4]
        })");
        QCOMPARE(r.set_ack, 0);
        QCOMPARE(r.comm_config_flag, 0);
        QCOMPARE(r.actuator_type, QStringLiteral("ORX-60"));
        QCOMPARE(r.sub_version, QStringLiteral("V1"));
        QCOMPARE(r.actuator_direction, -1);
        QCOMPARE(r.motor_type, 2);
        QCOMPARE(r.motor_hardware_type, 3);
        QCOMPARE(r.motor_direction, 1);
        QCOMPARE(r.actuator_comm_hardware_type, 4);
        // Here the key fills the record field of the same name and leaves the flag_ field at 0,
        // the reverse of what rx_flag_of_operation does with the same key.
        QCOMPARE(r.actuator_double_encoder_enable, 1);
        QCOMPARE(r.flag_actuator_double_encoder_enable, 0);
        QCOMPARE(r.actuator_reduction_ratio, 9.98f);
        QCOMPARE(r.motor_max_speed, 15.0f);
        QCOMPARE(r.motor_max_acceleration, 1000.5f);
        QCOMPARE(r.motor_max_current, 10.5f);
        QVERIFY(r.sn.isEmpty());
        // The address is empty, not 0.0.0.0. That zero text appears only when the communication
        // branch reads an address, so this shows that the branch did not run.
        QVERIFY(r.static_IP.isEmpty());
        // Nothing in the (unloaded) catalogue matches.
        QVERIFY(r.actuator_type_list.isEmpty());
        QVERIFY(r.sub_version_list.isEmpty());
    }

    // ---- reading rules ----

    void integer_rule_data()
    {
        // The field motor_type stands in for integer fields in general. A value is taken if it is
        // a whole number from -2147483648 to 2147483647; otherwise the field reads 0, which cannot
        // be told from a 0 that was sent.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::addRow("plain") << QByteArray("7") << 7;
        QTest::addRow("negative") << QByteArray("-3") << -3;
        // The form of the number does not matter as long as its value is whole, so 4.0 gives 4 and
        // 2e3 gives 2000.
        QTest::addRow("whole as fraction") << QByteArray("4.0") << 4;
        QTest::addRow("exponent") << QByteArray("2e3") << 2000;
        QTest::addRow("int max") << QByteArray("2147483647") << 2147483647;
        // The limit is taken from numeric_limits because C++ reads -2147483648 as a minus applied
        // to 2147483648, which does not fit a 32-bit int.
        QTest::addRow("int min") << QByteArray("-2147483648") << int(std::numeric_limits<int32_t>::min());
        // One above the maximum gives 0 instead of wrapping round to the lowest integer, and one
        // below the minimum is treated the same way.
        QTest::addRow("above int max") << QByteArray("2147483648") << 0;
        QTest::addRow("below int min") << QByteArray("-2147483649") << 0;
        QTest::addRow("huge") << QByteArray("1e300") << 0;
        QTest::addRow("fraction") << QByteArray("1.5") << 0;
        QTest::addRow("true") << QByteArray("true") << 0;
        QTest::addRow("string") << QByteArray("\"5\"") << 0;
        QTest::addRow("null") << QByteArray("null") << 0;
        QTest::addRow("array") << QByteArray("[5]") << 0;
        QTest::addRow("object") << QByteArray("{\"v\": 5}") << 0;
    }

    void integer_rule()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        const RxData r = parse(&Protocol::rx_config, R"({"property": "get_ctrl_config", "motor_type": )" + value + "}");
        QCOMPARE(r.motor_type, expected);
    }

    void float_rule_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<float>("expected");
        QTest::addRow("number") << QByteArray("1.25") << 1.25f;
        QTest::addRow("integer") << QByteArray("-40") << -40.0f;
        // The number is parsed in double precision and then narrowed, so the result has to equal
        // the float literal, not the double 0.1.
        QTest::addRow("narrowed") << QByteArray("0.1") << 0.1f;
        // From here on the values are no numbers. For a gain such a value reads as 0 and the reply
        // is still accepted.
        QTest::addRow("null") << QByteArray("null") << 0.0f;
        QTest::addRow("true") << QByteArray("true") << 0.0f;
        QTest::addRow("string") << QByteArray("\"1.5\"") << 0.0f;
        QTest::addRow("array") << QByteArray("[1.5]") << 0.0f;
        QTest::addRow("object") << QByteArray("{}") << 0.0f;
    }

    void float_rule()
    {
        QFETCH(QByteArray, value);
        QFETCH(float, expected);
        // The lenient rule holds for values that are no measurement (gains);
        // measured values are refused instead, see measured_value_missing.
        const RxData r = parse(&Protocol::rx_get_pid_param,
                               R"({"reqTarget": "/pid_param", "control_velocity_kp": )" + value + "}");
        // The key is present in each row, so a result of 0 comes from the type of the value and
        // not from a missing key.
        QCOMPARE(r.control_velocity_kp, expected);
    }

    // A number single precision cannot hold is refused in every reply: the
    // whole reply is refused rather than handed on as infinity. A measured
    // value (charted, recorded, judged) is also refused from 3.4e38 up, what
    // a saturated or garbled word reads as; a configuration value may be
    // the largest single, which firmware may use for "no limit", and is read
    // as it is.
    void unfit_float_refused_data()
    {
        QTest::addColumn<Parser>("parser");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("key");
        QTest::addColumn<float>("read");
        // Seven parsers, each with the field that is given the extreme value. The head supplies
        // what else the parser needs: measured replies carry their other values, since a missing
        // one would be refused for that reason. The immediate gains carry velocity kp, since PD kd
        // alone would pass for an acknowledgement and go unread.
        const struct
        {
            char const* name;
            Parser parser;
            char const* head;
            char const* key;
            // Selects the stricter limit: measured values are refused from 3.4e38 up, the others
            // only when single precision cannot hold them.
            bool measured;
        } readers[] = {
            {"get_pvc", &Protocol::rx_get_pvc, R"("reqTarget": "/measured", "velocity": 1, "current": 1)", "position",
             true},
            {"get_pvct", &Protocol::rx_get_pvct, R"("reqTarget": "/PVCT", "position": 1, "velocity": 1, "current": 1)",
             "torque", true},
            {"foc target", &Protocol::rx_foc_target_pvc,
             R"("reqTarget": "/foc_target_PVC", "position": 1, "velocity": 1)", "current", true},
            {"temperature", &Protocol::rx_get_ntc_temperature,
             R"("reqTarget": "/get_ntc_temperature", "mos_temperature": 40)", "armature_temperature", true},
            {"gains", &Protocol::rx_pid_param, R"("reqTarget": "/pid_param")", "control_PD_kd", false},
            {"immediate gains", &Protocol::rx_pid_param_imm, R"("control_velocity_kp_imm": 1)", "control_PD_kd_imm",
             false},
            {"ctrl config", &Protocol::rx_config, R"("property": "get_ctrl_config")", "motor_max_current", false},
        };
        // The first rule means refused by every reader, the second refused only by readers of
        // measured values, and the third read by all.
        enum Rule { refused, measured_refused, accepted };
        const struct
        {
            char const* name;
            char const* value;
            Rule rule;
        } values[] = {
            {"1e300", "1e300", refused},
            {"-1e300", "-1e300", refused},
            {"just above float max", "3.4028236e38", refused},
            // The same rule as a frame's or a register's word.
            {"float max", "3.4028234e38", measured_refused},
            {"largest single as written", "3.40282e38", measured_refused},
            {"negative largest single", "-3.40282e38", measured_refused},
            {"3.4e38", "3.4e38", measured_refused},
            {"3.39e38", "3.39e38", accepted},
            {"tiny", "1e-300", accepted},
        };
        for (auto const& reader : readers) {
            for (auto const& value : values) {
                // Works out the outcome for one pair. The row "float max" with get_pvc gives false
                // because the value is measured, and with "ctrl config" it gives true.
                bool const ok = value.rule == accepted || (value.rule == measured_refused && !reader.measured);
                // The expected reading follows the same path as the reply, from text to double to
                // float, so 1e-300 becomes 0. In refused rows this column is not compared.
                QTest::addRow("%s %s", reader.name, value.name)
                    << reader.parser << QByteArray("{") + reader.head + ", \"" + reader.key + "\": " + value.value + "}"
                    << ok << QString::fromLatin1(reader.key) << float(QByteArray(value.value).toDouble());
            }
        }
    }

    void unfit_float_refused()
    {
        QFETCH(Parser, parser);
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(QString, key);
        QFETCH(float, read);
        // The message is announced only for rows that expect a refusal; an announced message that
        // never arrives would fail an accepted row.
        if (!accepted)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("reply refused: .* is no single-precision number"));
        // Starts as the opposite of the expected result, so a result that was never written would
        // show up in the comparison.
        bool ok = !accepted;
        const RxData r = parse(parser, json, &ok);
        QCOMPARE(ok, accepted);
        if (!accepted)
            return;
        // An accepted value is read as it came, not clamped or zeroed.
        QMap<QString, float> const got{{"position", r.position},
                                       {"torque", r.torque},
                                       {"current", r.foc_target_current},
                                       {"armature_temperature", r.armature_temperature},
                                       {"control_PD_kd", r.control_PD_kd},
                                       {"control_PD_kd_imm", r.control_PD_kd_imm},
                                       {"motor_max_current", r.motor_max_current}};
        // A key missing from the map would yield the default 0, and the "tiny" row, which expects
        // 0, would then pass without reading anything. "current" stands for the foc target field
        // because only that reader uses the key here.
        QVERIFY(got.contains(key));
        QCOMPARE(got.value(key), read);
    }

    // JSON cannot spell infinity; a number too large for a double is not
    // a reply the dispatcher hands on.
    void overflowing_number_is_no_reply()
    {
        // Unlike the other tests this one goes through rx(), since the point is what is handed on
        // to a callback and not what a parser makes of it.
        Protocol protocol(QStringLiteral("0.3.0.6"));
        int handled = 0;
        QVERIFY(protocol.register_rx_callback(QStringLiteral("get_pvc"), [&](RxData const&) { ++handled; }));
        // 1e400 lies beyond the range of a double, which ends near 1.8e308. The check is that the
        // counter below stays at 0.
        protocol.rx(R"({"reqTarget": "/measured", "position": 1e400, "velocity": 0, "current": 0})",
                    Protocol::Type::JSON, 0);
        QCOMPARE(handled, 0);
        // The counterpart with 1e30 in the same place is delivered. It shows that the callback and
        // the target do work, so the 0 above was due to the number alone.
        QVERIFY(protocol.rx(R"({"reqTarget": "/measured", "position": 1e30, "velocity": 0, "current": 0})",
                            Protocol::Type::JSON, 0));
        QCOMPARE(handled, 1);
    }

    void string_rule()
    {
        // None of these is converted to text: a number does not become "5", and an array is not
        // searched for a string inside it.
        for (char const* value : {"5", "null", "true", "[\"a\"]", "{\"a\": \"b\"}"}) {
            const RxData r = parse(&Protocol::rx_universal_fun, QByteArray(R"({"status": )") + value + "}");
            QVERIFY2(r.status.isEmpty(), value);
        }
        const RxData escaped = parse(&Protocol::rx_universal_fun, "{\"status\": \"\\u4f60\\u597d \\\"ok\\\"\"}");
        QCOMPARE(escaped.status, QString::fromUtf8("你好 \"ok\""));
    }

    // ---- error words ----

    void error_words_data()
    {
        // A reply yields either one word or eight, and the presence of ext2 decides which. Words
        // accept whole numbers up to 4294967295, twice the range of the ordinary integer rule,
        // because they are bit patterns kept in signed fields.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVector<int32_t>>("words");
        QTest::addRow("one word") << QByteArray(R"({"error_code": 5})") << QVector<int32_t>{5};
        // error_code goes to index 0 and extN to index N - 1, so ext7 lands at index 6. Extensions
        // that were not sent are filled with 0.
        QTest::addRow("extension words") << QByteArray(R"({"error_code": 5, "ext2": 0, "ext7": 9})")
                                         << QVector<int32_t>{5, 0, 0, 0, 0, 0, 9, 0};
        // Only the presence of ext2 counts. Its null reads as 0 at index 1, and ext3 is still
        // taken.
        QTest::addRow("ext2 null still means eight")
            << QByteArray(R"({"error_code": 1, "ext2": null, "ext3": 3})") << QVector<int32_t>{1, 0, 3, 0, 0, 0, 0, 0};
        // Without ext2 the later extensions are ignored, so 7 and 1 do not appear.
        QTest::addRow("ext3 without ext2")
            << QByteArray(R"({"error_code": 5, "ext3": 7, "ext8": 1})") << QVector<int32_t>{5};
        // A missing error_code still gives one word, with the value 0.
        QTest::addRow("no error_code") << QByteArray(R"({"reqTarget": "/error_code"})") << QVector<int32_t>{0};
        QTest::addRow("mistyped word") << QByteArray(R"({"error_code": "12"})") << QVector<int32_t>{0};
        QTest::addRow("fractional word") << QByteArray(R"({"error_code": 2.5})") << QVector<int32_t>{0};
        QTest::addRow("negative word") << QByteArray(R"({"error_code": -1})") << QVector<int32_t>{-1};
        // Bit 31 is a fault bit like any other: the word keeps its pattern.
        QTest::addRow("bit 31") << QByteArray(R"({"error_code": 2147483648})")
                                << QVector<int32_t>{std::numeric_limits<int32_t>::min()};
        // 4294967295 has all 32 bits set, which as a signed number is -1, the same word that the
        // negative row gives.
        QTest::addRow("all bits") << QByteArray(R"({"error_code": 4294967295})") << QVector<int32_t>{-1};
        // 2147483649 is 0x80000001 and goes to index 1; 3221225472 is 0xC0000000 and goes to index
        // 7. Extensions follow the same bit rule as the first word.
        QTest::addRow("bit 31 in extension")
            << QByteArray(R"({"error_code": 0, "ext2": 2147483649, "ext8": 3221225472})")
            << QVector<int32_t>{0, int32_t(0x80000001u), 0, 0, 0, 0, 0, int32_t(0xC0000000u)};
        // One more than the largest 32-bit pattern no longer fits and reads as 0.
        QTest::addRow("beyond 32 bits") << QByteArray(R"({"error_code": 4294967296})") << QVector<int32_t>{0};
    }

    void error_words()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVector<int32_t>, words);
        bool ok = false;
        const RxData r = parse(&Protocol::rx_get_error_code, json, &ok);
        // Even mistyped or missing words leave the reply accepted; this parser refuses only what
        // is no JSON object.
        QVERIFY(ok);
        QCOMPARE(r.error_words, words);
    }

    // ---- malformed replies ----

    void malformed_data()
    {
        QTest::addColumn<Parser>("parser");
        QTest::addColumn<QByteArray>("json");

        // All thirteen parsers are listed, so that the check for an object is proved for each of
        // them. A new parser needs an entry here.
        QList<QPair<char const*, Parser>> const parsers = {
            {"universal", &Protocol::rx_universal_fun},
            {"get_comm", &Protocol::rx_get_comm},
            {"pvc", &Protocol::rx_get_pvc},
            {"pvct", &Protocol::rx_get_pvct},
            {"foc", &Protocol::rx_foc_target_pvc},
            {"ntc", &Protocol::rx_get_ntc_temperature},
            {"flags", &Protocol::rx_flag_of_operation},
            {"pid", &Protocol::rx_pid_param},
            {"pid_imm", &Protocol::rx_pid_param_imm},
            {"get_pid", &Protocol::rx_get_pid_param},
            {"get_pid_imm", &Protocol::rx_get_pid_param_imm},
            {"error", &Protocol::rx_get_error_code},
            {"config", &Protocol::rx_config},
        };
        // The length 12 is given explicitly because the data starts with a zero byte, at which a
        // plain C string would end. The last three inputs are well-formed values, but their top
        // level is no object.
        QList<QPair<char const*, QByteArray>> const inputs = {
            {"empty", QByteArray()},
            {"truncated", QByteArray("{\"reqTarget\": \"/config\", \"property\": \"get_comm")},
            {"not json", QByteArray("\x00\x01\x02 not json", 12)},
            {"array", QByteArray(R"([{"status": "OK"}])")},
            {"bare string", QByteArray(R"("status")")},
            {"bare number", QByteArray("42")},
        };
        // Each parser gets each input, which makes 78 rows named after both.
        for (auto const& p : parsers) {
            for (auto const& in : inputs) {
                QTest::addRow("%s %s", p.first, in.first) << p.second << in.second;
            }
        }
    }

    void malformed()
    {
        QFETCH(Parser, parser);
        QFETCH(QByteArray, json);
        // The dispatcher never hands these over; called directly, a parser
        // refuses them, says so and leaves the record untouched.
        QTest::ignoreMessage(QtDebugMsg, "json reply is not an object");
        bool ok = true;
        const RxData r = parse(parser, json, &ok);
        QVERIFY(!ok);
        // Not even a marker may be set. Otherwise a garbled reply could pass for an
        // acknowledgement, since it contains none of the value keys.
        QCOMPARE(changed_fields(r), QStringList{});
    }

    void unknown_and_mistyped_keys_are_harmless_data()
    {
        QTest::addColumn<Parser>("parser");
        QTest::addColumn<QByteArray>("json");
        // Known keys with values of the wrong type are mixed with an unknown nested one. The
        // parsers for measured values and flags are not among the rows because they refuse such
        // replies instead of reading defaults.
        const QByteArray junk = R"({"reqTarget": 17, "status": [1], "property": {"x": 1}, "position": "1",
                                    "error_code": {}, "ext2": "a", "uid": null, "unknown": [1, {"deep": true}],
                                    "control_PD_kd": false, "mos_temperature": "hot", "flag_do_use_store_pid_param": 1.5})";
        QTest::addRow("universal") << Parser(&Protocol::rx_universal_fun) << junk;
        QTest::addRow("get_comm") << Parser(&Protocol::rx_get_comm) << junk;
        QTest::addRow("pid") << Parser(&Protocol::rx_pid_param) << junk;
        QTest::addRow("config") << Parser(&Protocol::rx_config) << junk;
    }

    void unknown_and_mistyped_keys_are_harmless()
    {
        QFETCH(Parser, parser);
        QFETCH(QByteArray, json);
        bool ok = false;
        const RxData r = parse(parser, json, &ok);
        QVERIFY(ok);
        // Every value read under the lenient rules is a default; only the
        // markers may say what kind of reply it was.
        QStringList changed = changed_fields(r);
        // Names that are not in the list are simply not found, so one set of removals serves all
        // four parsers.
        changed.removeAll(QStringLiteral("set_ack"));
        changed.removeAll(QStringLiteral("error_words"));
        changed.removeAll(QStringLiteral("error_texts"));
        QCOMPARE(changed, QStringList{});
    }

    // A measured-value reply that lacks one of its values, or carries it as
    // something other than a number, measured nothing for it: the reply is
    // refused with a debug line and leaves nothing in the record, where it
    // used to read the value as 0 (a 0 °C temperature, a zero position).
    void measured_value_missing_data()
    {
        QTest::addColumn<Parser>("parser");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        // Each key listed for a reader is required. Twelve keys with seven kinds of damage give 84
        // rows.
        const struct
        {
            char const* name;
            Parser parser;
            char const* target;
            QStringList keys;
        } readers[] = {
            {"pvc", &Protocol::rx_get_pvc, "/measured", {"position", "velocity", "current"}},
            {"pvct", &Protocol::rx_get_pvct, "/PVCT", {"position", "velocity", "current", "torque"}},
            {"foc", &Protocol::rx_foc_target_pvc, "/foc_target_PVC", {"position", "velocity", "current"}},
            {"ntc",
             &Protocol::rx_get_ntc_temperature,
             "/get_ntc_temperature",
             {"mos_temperature", "armature_temperature"}},
        };
        // "RENAMED" is no JSON value but a signal to the loop below to send a good number under a
        // different key.
        const struct
        {
            char const* name;
            char const* value; // null: the key is left out
        } damages[] = {
            {"missing", nullptr}, {"renamed", "RENAMED"}, {"null", "null"}, {"string", "\"1.5\""},
            {"bool", "true"},     {"array", "[1.5]"},     {"object", "{}"},
        };
        for (auto const& r : readers) {
            for (QString const& key : r.keys) {
                for (auto const& d : damages) {
                    // For pvc, the key position and the damage "string", the loop builds a reply
                    // with position as the text "1.5" and with velocity and current as 12.5.
                    QStringList members{QStringLiteral("\"reqTarget\": \"%1\"").arg(QLatin1String(r.target))};
                    for (QString const& other : r.keys) {
                        // The other keys get a valid number, so the refusal can only come from the
                        // one under test. When renamed, position is sent as POSITION_X with 12.5,
                        // which shows that the right value under a wrong name does not help.
                        if (other != key)
                            members << QStringLiteral("\"%1\": 12.5").arg(other);
                        else if (d.value == nullptr)
                            continue;
                        else if (QByteArray(d.value) == "RENAMED")
                            members << QStringLiteral("\"%1_X\": 12.5").arg(other.toUpper());
                        else
                            members << QStringLiteral("\"%1\": %2").arg(other, QLatin1String(d.value));
                    }
                    QTest::addRow("%s %s %s", r.name, qPrintable(key), d.name)
                        << r.parser << ("{" + members.join(", ") + "}").toUtf8() << key;
                }
            }
        }
    }

    void measured_value_missing()
    {
        QFETCH(Parser, parser);
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        // A missing key and one of the wrong type share a message, so the rows differ only in the
        // key that has to be named.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("reply refused: " + key + " is missing or no number"));
        bool ok = true;
        parse(parser, json, &ok);
        QVERIFY(!ok);
    }

    // The same replies with every value present are read whole.
    void measured_values_complete_are_read()
    {
        bool ok = false;
        // A temperature of 0 is sent as a real number and must be accepted; only absence or a
        // wrong type leads to a refusal.
        const RxData ntc = parse(&Protocol::rx_get_ntc_temperature,
                                 R"({"mos_temperature": 0, "armature_temperature": -5})", &ok);
        QVERIFY(ok);
        QCOMPARE(ntc.armature_temperature, -5.0f);
        // The junk reply of unknown_and_mistyped_keys_are_harmless is refused.
        for (Parser parser : {Parser(&Protocol::rx_get_pvc), Parser(&Protocol::rx_get_pvct),
                              Parser(&Protocol::rx_foc_target_pvc), Parser(&Protocol::rx_get_ntc_temperature)}) {
            // One announcement covers one message, so it is repeated for each parser. The pattern
            // leaves the key open because the parsers stumble over different ones.
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("reply refused: .* is missing or no number"));
            // Set back to true each time so that the false of the previous parser cannot be
            // carried over.
            ok = true;
            const RxData r = parse(parser, R"({"reqTarget": 17, "position": "1", "mos_temperature": "hot"})", &ok);
            QVERIFY(!ok);
        }
    }

    void error_texts_follow_the_second_generation_table()
    {
        // The outer keys are word indexes and the inner keys are bit masks in hexadecimal. The v3
        // table has entries for the same bits with other texts, so reading from the wrong table
        // would show at once.
        QVERIFY(Protocol::error_code_init(R"({
            "v2_errcodes_map": {"0": {"80000000": "TOP ", "4": "A ", "8": "B "}, "1": {"1": "X "}},
            "v3_errcodes_map": {"0": {"80000000": "V3 ", "4": "WRONG TABLE "}}
        })"));
        // The text expected for a first word without any set bit.
        const QString no_error = QString::fromUtf8("无错误 NoError\r\n");

        // 12 is 0x4 plus 0x8, so the texts of both masks are joined into "A B ".
        const RxData one = parse(&Protocol::rx_get_error_code, R"({"error_code": 12})");
        QCOMPARE(one.error_texts, (QVector<QString>{QStringLiteral("A B ")}));

        const RxData clear = parse(&Protocol::rx_get_error_code, R"({"error_code": 0})");
        QCOMPARE(clear.error_texts, QVector<QString>{no_error});

        // An actuator that reports bit 31 is faulty, not fault-free.
        const RxData top = parse(&Protocol::rx_get_error_code, R"({"error_code": 2147483652})");
        // 2147483652 is 0x80000004, that is bit 31 together with the mask "4".
        QCOMPARE(top.error_words, QVector<int32_t>{int32_t(0x80000004u)});
        // Masks apply in the order of their key texts: "4" before "80000000".
        QCOMPARE(top.error_texts, (QVector<QString>{QStringLiteral("A TOP ")}));

        // The first word is 0x80000000 and the second is 1. The second is looked up in the table
        // under "1", where the mask 1 gives "X ".
        const RxData eight = parse(&Protocol::rx_get_error_code, R"({"error_code": 2147483648, "ext2": 1})");
        // There is one text per word, so the two lists can be read with the same index.
        QCOMPARE(eight.error_texts.size(), 8);
        QCOMPARE(eight.error_texts[0], QStringLiteral("TOP "));
        QCOMPARE(eight.error_texts[1], QStringLiteral("X "));
        // Word 2 is zero and has no table, and its text is empty. The text for no error is not
        // repeated for it.
        QCOMPARE(eight.error_texts[2], QString());

        // The tables are static and would otherwise stay loaded for later tests. A failed check
        // above returns early and skips this line.
        QVERIFY(Protocol::error_code_init("{}"));
    }

    void ctrl_configuration_lists_matching_types()
    {
        // The catalogue uses names, and Param translates them into the numbers that a reply
        // carries. V1 agrees with the reply in all nine values. V2 shares the direction and motor
        // type but lacks the rest, and ORX-80 has direction CCW, which is 1 and not -1.
        QVERIFY(Protocol::datafile_init(R"({
            "ActuatorType": {
                "ORX-60": {"SubVersion": {
                    "V1": {"ActuatorDirection": "CW", "MotorType": "M2", "MotorHardwareType": "H3",
                           "MotorDirection": "Fwd", "ActuatorCommHardwareType": "C4",
                           "ActuatorReductionRatio": 9.98, "MotorMaxSpeed": 15, "MotorMaxAcceleration": 1000.5,
                           "MotorMaxCurrent": 10.5},
                    "V2": {"ActuatorDirection": "CW", "MotorType": "M2"}}},
                "ORX-80": {"SubVersion": {
                    "V9": {"ActuatorDirection": "CCW"}}}
            },
            "Param": {"MotorType": {"M2": 2}, "MotorHardwareType": {"H3": 3}, "ActuatorCommHardwareType": {"C4": 4},
                      "ActuatorDirection": {"CW": -1, "CCW": 1}, "MotorDirection": {"Fwd": 1}}
        })"));
        // The reply names no actuator type. The candidates have to be found from the nine
        // parameters alone.
        const QByteArray reply = R"({"reqTarget": "/config", "property": "get_ctrl_config",
            "actuator_direction": -1, "motor_type": 2, "motor_hardware_type": 3, "motor_direction": 1,
            "actuator_comm_hardware_type": 4, "actuator_reduction_ratio": 9.98, "motor_max_speed": 15,
            "motor_max_acceleration": 1000.5, "motor_max_current": 10.5})";
        const RxData r = parse(&Protocol::rx_config, reply);
        // The lists hold only the entry that matches completely: V2, which agrees in two values
        // and has no others, is not offered.
        QCOMPARE(r.actuator_type_list, QStringList{QStringLiteral("ORX-60")});
        QCOMPARE(r.sub_version_list, QStringList{QStringLiteral("V1")});

        // The same catalogue is not consulted for the communication configuration.
        const RxData comm = parse(&Protocol::rx_config, R"({"property": "get_comm_config", "motor_type": 2})");
        QVERIFY(comm.actuator_type_list.isEmpty());

        // Replaces the shared catalogue so that later tests do not find these types in it. As with
        // the error tables, an earlier failure skips this.
        QVERIFY(Protocol::datafile_init("{}"));
    }

    void error_reply_with_junk_has_zero_words()
    {
        // ext2 is unreadable but present, so the reply still counts as eight words. Each
        // unreadable or missing one becomes 0.
        const RxData r = parse(&Protocol::rx_get_error_code, R"({"error_code": {}, "ext2": "a", "ext5": [1]})");
        QCOMPARE(r.error_words, (QVector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0}));
    }
};

// Creates a main function with a core application only, so the tests run without a display. The
// moc file is included after it because the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_GUILESS_MAIN(TestJsonReplies)
#include "tst_protocol_json_replies.moc"
