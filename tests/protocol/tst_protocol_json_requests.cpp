// Every JSON request as the actuator receives it, byte for byte.
// The expected datagrams are written out by hand in the indented form the
// actuators take: members in key order, four spaces per level, one trailing
// line feed.

#include "protocol/actuator_protocol.h"
#include "protocol/settings_flags.h"

#include <QtTest>

using TxData = ActuatorProtocol::ActuatorTxData;

// Drives an ActuatorProtocol by request name and compares what its transmit callback receives with
// handwritten bytes. datagram_data() fills a table of requests, and datagram() runs once per row,
// passing the row to sent(), which builds a new protocol, hooks the callback and returns the
// captured packet. The later slots check what one row cannot show: a setting that changes between
// two sends, a value with no JSON form, and the registry entry after a send.
// SettingsFlags::open_set_sn is shared by the whole process, so it is set before a send and reset
// by cleanup().
class TestJsonRequests : public QObject
{
    Q_OBJECT

private:
    // Sends one request through the registry and returns what reached the route.
    static QByteArray sent(QString const& name, TxData const* data, bool* ok = nullptr)
    {
        // A new protocol for each call, so a callback registered for one request cannot receive
        // the bytes of another.
        ActuatorProtocol protocol(QStringLiteral("0.3.0.6"));
        QByteArray packet;
        int calls = 0;
        // The packet is read straight after tx() with no event loop in between, so the callback
        // has to run inside tx(). The count is kept because a second call would overwrite the
        // first packet unnoticed.
        protocol.register_tx_callback(name, [&](QByteArray const& bytes) {
            packet = bytes;
            ++calls;
        });
        // Null data selects the overload that takes only a name, which is a different case from
        // passing a default TxData.
        bool const result = data != nullptr ? protocol.tx(name, *data) : protocol.tx(name);
        // Success means that tx() returned true and the callback ran exactly once. Callers that
        // leave ok null see a failed send only as an empty packet.
        if (ok != nullptr) {
            *ok = result && calls == 1;
        }
        return packet;
    }

private slots:
    // Qt Test runs this after every row and every test function, even when a failed check has left
    // the function early, so a row that turns the serials on cannot affect the next one.
    void cleanup() { SettingsFlags::open_set_sn = false; }

    void datagram_data()
    {
        // The values streamed into each row must follow this column order and these types, and
        // datagram() fetches them by the same names. The TxData column also needs that type to be
        // known to QMetaType.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("by_name_only");
        QTest::addColumn<TxData>("data");
        QTest::addColumn<bool>("open_set_sn");
        QTest::addColumn<QByteArray>("expected");

        // Only fills the data column of the by-name rows; datagram() passes null for those and
        // never sends this object.
        const TxData none;

        struct Plain
        {
            char const* name;
            char const* method;
            char const* target;
        };
        // Requests that consist of nothing but method and target. The target cannot be derived
        // from the name: get_pvc reads /measured, while get_pvct reads /PVCT.
        const Plain plain[] = {
            {"get_comm", "GET", "/"},
            {"reboot_comm", "SET", "/reboot"},
            {"get_error_code", "GET", "/error_code"},
            {"get_pvc", "GET", "/measured"},
            {"get_pvct", "GET", "/PVCT"},
            {"get_foc_target_pvc", "GET", "/foc_target_PVC"},
            {"get_ntc_temperature", "GET", "/get_ntc_temperature"},
            {"get_flag_of_operation", "GET", "/flag_of_operation"},
            {"get_pid_param", "GET", "/pid_param"},
            {"get_pid_param_imm", "GET", "/pid_param_imm"},
            {"ota", "SET", "/ota"},
            {"ota_test", "SET", "/ota_test"},
            {"ota_devel", "SET", "/ota_devel"},
            {"ota_cloud", "SET", "/ota_cloud"},
            {"ota_driver", "SET", "/ota_driver"},
            {"ota_driver_test", "SET", "/ota_driver_test"},
            {"ota_driver_devel", "SET", "/ota_driver_devel"},
            {"ota_driver_cloud", "SET", "/ota_driver_cloud"},
        };
        for (Plain const& p : plain) {
            // The chain starts with a QByteArray so that each + appends text instead of adding
            // pointers.
            const QByteArray expected = QByteArray("{\n    \"method\": \"") + p.method + "\",\n    \"reqTarget\": \""
                                        + p.target + "\"\n}\n";
            QTest::addRow("%s", p.name) << p.name << true << none << false << expected;
        }

        // The same request as the first table row, spelled out whole so that it does not depend on
        // the concatenation above. The bytes are 2 for the opening line, 21 for each member line
        // and 2 for the closing line, 46 in total.
        QTest::addRow("get_comm exact 46 bytes")
            << "get_comm" << true << none << false
            << QByteArray("{\n    \"method\": \"GET\",\n    \"reqTarget\": \"/\"\n}\n");

        // The raw string opens directly before the brace and closes after a line break, which
        // gives no leading line feed and exactly one trailing one. reply_enable sorts before
        // reqTarget because p comes before q.
        QTest::addRow("set_abs_zero") << "set_abs_zero" << true << none << false << QByteArray(R"({
    "method": "SET",
    "reply_enable": true,
    "reqTarget": "/set_abs_zero"
}
)");

        TxData ota;
        ota.ota_version = QStringLiteral("0.3.1.2");
        QTest::addRow("ota_custom") << "ota_custom" << false << ota << false << QByteArray(R"({
    "method": "SET",
    "property": "0.3.1.2",
    "reqTarget": "/ota_custom"
}
)");
        QTest::addRow("ota_driver_custom") << "ota_driver_custom" << false << ota << false << QByteArray(R"({
    "method": "SET",
    "property": "0.3.1.2",
    "reqTarget": "/ota_driver_custom"
}
)");
        // Without data the property member stays in the datagram as an empty text; it is not
        // dropped.
        QTest::addRow("ota_custom by name") << "ota_custom" << true << none << false << QByteArray(R"({
    "method": "SET",
    "property": "",
    "reqTarget": "/ota_custom"
}
)");
        // A quote and a control character in a text are escaped.
        TxData odd_version;
        odd_version.ota_version = QStringLiteral("a\"b\\c\n\x01");
        QTest::addRow("ota_custom escaped text") << "ota_custom" << false << odd_version << false
                                                 << QByteArray("{\n    \"method\": \"SET\",\n"
                                                               "    \"property\": \"a\\\"b\\\\c\\n\\u0001\",\n"
                                                               "    \"reqTarget\": \"/ota_custom\"\n}\n");

        // Both configuration reads go to /config, and only property tells them apart. The lines
        // take 2, 21, 35, 27 and 2 bytes, 87 in total.
        QTest::addRow("get_comm_config 87 bytes") << "get_comm_config" << true << none << false << QByteArray(R"({
    "method": "GET",
    "property": "get_comm_config",
    "reqTarget": "/config"
}
)");
        QTest::addRow("get_ctrl_config") << "get_ctrl_config" << true << none << false << QByteArray(R"({
    "method": "GET",
    "property": "get_ctrl_config",
    "reqTarget": "/config"
}
)");

        TxData flags;
        flags.flag_do_use_store_motor_param = 1;
        flags.flag_do_use_store_pid_param = 0;
        // This field is the one written under the key actuator_double_encoder_enable. The field
        // that bears the key's own name holds 7, so reading the wrong one would show 7 instead of
        // 1.
        flags.flag_actuator_double_encoder_enable = 1;
        flags.actuator_double_encoder_enable = 7; // not the operation flag
        QTest::addRow("set_flag_of_operation") << "set_flag_of_operation" << false << flags << false << QByteArray(R"({
    "actuator_double_encoder_enable": 1,
    "flag_do_use_store_motor_param": 1,
    "flag_do_use_store_pid_param": 0,
    "method": "SET",
    "reply_enable": true,
    "reqTarget": "/flag_of_operation"
}
)");

        TxData pid;
        // 0.1 has no exact single. Widened to double, the nearest one is written as
        // 0.10000000149011612, whereas 2.0, 0.5 and -1.25 are exact and stay short.
        pid.control_position_kp = 0.1f;
        pid.control_velocity_kp = 2.0f;
        pid.control_velocity_ki = 0.5f;
        pid.control_PD_kp = -1.25f;
        pid.control_PD_kd = 300.0f;
        // Keys sort by character code, so the capital P of control_PD_kd comes before the small p
        // of control_position_kp.
        QTest::addRow("set_pid_param") << "set_pid_param" << false << pid << false << QByteArray(R"({
    "control_PD_kd": 300,
    "control_PD_kp": -1.25,
    "control_position_kp": 0.10000000149011612,
    "control_velocity_ki": 0.5,
    "control_velocity_kp": 2,
    "method": "SET",
    "reply_enable": true,
    "reqTarget": "/pid_param"
}
)");
        // Sending by name does not leave the gains out: all five go out as 0.
        QTest::addRow("set_pid_param by name is all zero")
            << "set_pid_param" << true << none << false << QByteArray(R"({
    "control_PD_kd": 0,
    "control_PD_kp": 0,
    "control_position_kp": 0,
    "control_velocity_ki": 0,
    "control_velocity_kp": 0,
    "method": "SET",
    "reply_enable": true,
    "reqTarget": "/pid_param"
}
)");

        TxData imm;
        // Only the _imm fields are filled here. A builder that read the plain gains would write
        // zeros and fail the row.
        imm.control_position_kp_imm = 1.5f;
        imm.control_velocity_kp_imm = 0.25f;
        imm.control_velocity_ki_imm = 4.0f;
        imm.control_PD_kp_imm = 0.1f;
        imm.control_PD_kd_imm = 0.0f;
        QTest::addRow("set_pid_param_imm") << "set_pid_param_imm" << false << imm << false << QByteArray(R"({
    "control_PD_kd_imm": 0,
    "control_PD_kp_imm": 0.10000000149011612,
    "control_position_kp_imm": 1.5,
    "control_velocity_ki_imm": 4,
    "control_velocity_kp_imm": 0.25,
    "method": "SET",
    "reply_enable": true,
    "reqTarget": "/pid_param_imm"
}
)");

        TxData word;
        word.control_word = 15;
        QTest::addRow("set_control_word") << "set_control_word" << false << word << false << QByteArray(R"({
    "control_word": 15,
    "method": "SET",
    "property": "",
    "reply_enable": true,
    "reqTarget": "/control_word"
}
)");
        QTest::addRow("set_control_word by name") << "set_control_word" << true << none << false << QByteArray(R"({
    "control_word": 0,
    "method": "SET",
    "property": "",
    "reply_enable": true,
    "reqTarget": "/control_word"
}
)");

        TxData mode;
        mode.mode_of_operation = 7;
        QTest::addRow("set_mode_of_operation") << "set_mode_of_operation" << false << mode << false << QByteArray(R"({
    "method": "SET",
    "mode_of_operation": 7,
    "property": "",
    "reply_enable": true,
    "reqTarget": "/mode_of_operation"
}
)");

        // One object serves the three motion requests, with a different value in each field, so a
        // request that picks a wrong field or carries an extra one is noticed. None of the three
        // carries reply_enable.
        TxData motion;
        motion.current = -2.5f;
        motion.velocity = 90.0f;
        motion.position = 0.1f;
        motion.velocity_ff = 12.75f;
        motion.current_ff = 0.5f;
        motion.torque = 3.0f; // read by no JSON request
        QTest::addRow("set_current_control") << "set_current_control" << false << motion << false << QByteArray(R"({
    "current": -2.5,
    "method": "SET",
    "property": "",
    "reqTarget": "/current_control"
}
)");
        QTest::addRow("set_velocity_control") << "set_velocity_control" << false << motion << false << QByteArray(R"({
    "current_ff": 0.5,
    "method": "SET",
    "property": "",
    "reqTarget": "/velocity_control",
    "velocity": 90
}
)");
        QTest::addRow("set_position_control") << "set_position_control" << false << motion << false << QByteArray(R"({
    "current_ff": 0.5,
    "method": "SET",
    "position": 0.10000000149011612,
    "property": "",
    "reqTarget": "/position_control",
    "velocity_ff": 12.75
}
)");

        TxData ctrl;
        ctrl.actuator_comm_hardware_type = 2;
        ctrl.actuator_direction = -1;
        // The reverse of the flag_of_operation row: this request takes the field without the
        // prefix, and the prefixed one is set to 0 to expose a mix-up.
        ctrl.actuator_double_encoder_enable = 1;
        ctrl.flag_actuator_double_encoder_enable = 0;
        // The nearest single to 9.98 widens to 9.979999542236328, which is the text expected
        // below.
        ctrl.actuator_reduction_ratio = 9.98f;
        ctrl.actuator_type = QStringLiteral("ORX-60");
        ctrl.motor_direction = 1;
        ctrl.motor_hardware_type = 3;
        ctrl.motor_max_acceleration = 1000.0f;
        ctrl.motor_max_current = 10.5f;
        ctrl.motor_max_speed = 15.0f;
        ctrl.motor_type = 4;
        ctrl.sub_version = QStringLiteral("V1");
        QTest::addRow("set_ctrl_config") << "set_ctrl_config" << false << ctrl << false << QByteArray(R"({
    "actuator_comm_hardware_type": 2,
    "actuator_direction": -1,
    "actuator_double_encoder_enable": 1,
    "actuator_reduction_ratio": 9.979999542236328,
    "actuator_type": "ORX-60",
    "method": "SET",
    "motor_direction": 1,
    "motor_hardware_type": 3,
    "motor_max_acceleration": 1000,
    "motor_max_current": 10.5,
    "motor_max_speed": 15,
    "motor_type": 4,
    "property": "",
    "reply_enable": true,
    "reqTarget": "/config",
    "sub_version": "V1"
}
)");

        TxData comm;
        comm.DHCP_enable = true;
        comm.static_IP = QStringLiteral("192.168.137.101");
        comm.gateway = QStringLiteral("192.168.137.1");
        comm.subnet_mask = QStringLiteral("255.255.255.0");
        // Addresses are split at the dots into numbers. An empty part counts as 0, so this becomes
        // 1, 0, 2.
        comm.dns_1 = QStringLiteral("1..2");
        // Parts that are not numbers become 0 as well, giving 0, 0.
        comm.dns_2 = QStringLiteral("a.b");
        comm.sn = QStringLiteral("ORX0001");
        comm.PCBA_sn = QStringLiteral("P-9");
        // A null text must still be written as an empty string once the serials are on.
        comm.gearbox_sn = QString();
        // These members sort last in both rows, even after sn. The text begins with a line break
        // because the part before it ends in a comma.
        char const* comm_common_tail = R"(
    "static_IP": [
        192,
        168,
        137,
        101
    ],
    "subnet_mask": [
        255,
        255,
        255,
        0
    ]
}
)";
        // The serials are filled in comm, yet their keys must be absent altogether while the
        // setting is off.
        QTest::addRow("set_comm_config serials off") << "set_comm_config" << false << comm << false << (QByteArray(R"({
    "DHCP_enable": true,
    "dns_1": [
        1,
        0,
        2
    ],
    "dns_2": [
        0,
        0
    ],
    "gateway": [
        192,
        168,
        137,
        1
    ],
    "method": "SET",
    "property": "",
    "reqTarget": "/config",)") + comm_common_tail);
        // The same data with the setting on: the three serial keys appear, each at its sorted
        // place and not as a group.
        QTest::addRow("set_comm_config serials on") << "set_comm_config" << false << comm << true << (QByteArray(R"({
    "DHCP_enable": true,
    "PCBA_sn": "P-9",
    "dns_1": [
        1,
        0,
        2
    ],
    "dns_2": [
        0,
        0
    ],
    "gateway": [
        192,
        168,
        137,
        1
    ],
    "gearbox_sn": "",
    "method": "SET",
    "property": "",
    "reqTarget": "/config",
    "sn": "ORX0001",)") + comm_common_tail);
        // An unset address is an array holding a single 0, not an empty array: splitting an empty
        // text still leaves one empty part.
        QTest::addRow("set_comm_config by name") << "set_comm_config" << true << none << false << QByteArray(R"({
    "DHCP_enable": false,
    "dns_1": [
        0
    ],
    "dns_2": [
        0
    ],
    "gateway": [
        0
    ],
    "method": "SET",
    "property": "",
    "reqTarget": "/config",
    "static_IP": [
        0
    ],
    "subnet_mask": [
        0
    ]
}
)");
        TxData short_ip;
        // Three parts give three elements; the array is not padded to four.
        short_ip.static_IP = QStringLiteral("192.168.1");
        // A number too large for a 32-bit integer becomes 0, while signs are accepted, so the
        // result is 0, -5, 7.
        short_ip.gateway = QStringLiteral("99999999999.-5.+7");
        QTest::addRow("set_comm_config short and odd addresses")
            << "set_comm_config" << false << short_ip << false << QByteArray(R"({
    "DHCP_enable": false,
    "dns_1": [
        0
    ],
    "dns_2": [
        0
    ],
    "gateway": [
        0,
        -5,
        7
    ],
    "method": "SET",
    "property": "",
    "reqTarget": "/config",
    "static_IP": [
        192,
        168,
        1
    ],
    "subnet_mask": [
        0
    ]
}
)");
    }

    void datagram()
    {
        QFETCH(QString, name);
        QFETCH(bool, by_name_only);
        QFETCH(TxData, data);
        QFETCH(bool, open_set_sn);
        QFETCH(QByteArray, expected);

        // Has to precede sent(), since the setting is read while the datagram is being built.
        SettingsFlags::open_set_sn = open_set_sn;
        bool ok = false;
        const QByteArray packet = sent(name, by_name_only ? nullptr : &data, &ok);
        // Checked before the bytes, so a refused or repeated send is reported as such and not as a
        // text mismatch.
        QVERIFY(ok);
        QCOMPARE(packet, expected);
    }

    void sizes_of_the_two_fixed_requests()
    {
        QCOMPARE(sent(QStringLiteral("get_comm"), nullptr).size(), 46);
        QCOMPARE(sent(QStringLiteral("get_comm_config"), nullptr).size(), 87);
    }

    void gain_of_two_is_written_as_integer()
    {
        TxData data;
        data.control_position_kp = 2.0f;
        const QByteArray packet = sent(QStringLiteral("set_pid_param"), &data);
        // The comma and line feed belong to the search text, so neither 2.0 nor 20 would match.
        QVERIFY(packet.contains("    \"control_position_kp\": 2,\n"));
    }

    void serial_setting_is_read_at_every_build()
    {
        // The same protocol object follows the setting from one send to the next.
        ActuatorProtocol protocol(QString{});
        QByteArray packet;
        protocol.register_tx_callback(QStringLiteral("set_comm_config"), [&](QByteArray const& b) { packet = b; });
        TxData data;
        // Only sn is filled, which lets the checks below show that an unset serial is still
        // written, as an empty text.
        data.sn = QStringLiteral("X");
        SettingsFlags::open_set_sn = true;
        QVERIFY(protocol.tx(QStringLiteral("set_comm_config"), data));
        QVERIFY(packet.contains("\"sn\": \"X\""));
        QVERIFY(packet.contains("\"PCBA_sn\": \"\""));
        SettingsFlags::open_set_sn = false;
        QVERIFY(protocol.tx(QStringLiteral("set_comm_config"), data));
        // The opening quote in the search text keeps it from matching the end of PCBA_sn. The
        // second send must have replaced the packet, because the first one contains this key.
        QVERIFY(!packet.contains("\"sn\""));
        QVERIFY(!packet.contains("PCBA_sn"));
        QVERIFY(!packet.contains("gearbox_sn"));
    }

    void non_finite_value_is_written_as_null()
    {
        TxData data;
        // JSON has no infinity. The request is still sent, with null in place of the number.
        data.current = std::numeric_limits<float>::infinity();
        const QByteArray packet = sent(QStringLiteral("set_current_control"), &data);
        QVERIFY(packet.contains("    \"current\": null,\n"));
    }

    void builder_does_not_touch_the_registry_entry()
    {
        // The braces make this an object; with empty parentheses after QString the line would
        // declare a function.
        ActuatorProtocol protocol(QString{});
        protocol.register_tx_callback(QStringLiteral("set_pid_param"), [](QByteArray const&) {});
        TxData data;
        data.control_PD_kd = 5.0f;
        QVERIFY(protocol.tx(QStringLiteral("set_pid_param"), data));
        ActuatorProtocol::TxProtocol const& entry = protocol.tx_protocol_map.at(QStringLiteral("set_pid_param"));
        // The gain of 5 given to tx() must not remain in the entry, and neither may the built
        // datagram: data stays empty and the stored gain stays 0.
        QVERIFY(entry.data.isEmpty());
        QCOMPARE(entry.tx_data.control_PD_kd, 0.0f);
    }
};

// Runs the tests with a core application and no display. The moc output is included after the
// class because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestJsonRequests)
#include "tst_protocol_json_requests.moc"
