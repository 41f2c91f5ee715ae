// Wiring of the registry, entry by entry: for every request name the exact
// datagram `tx` hands to that name's send route, and for every reply key the
// record that the reply's handler receives. Each row pins one registry entry
// (its target, its builder or parser, its handler name), so two entries
// swapped fail a row. The expected bytes are written out here from the wire
// formats, never taken from the encoder.

#include "protocol/actuator_protocol.h"
#include "protocol/settings_flags.h"
#include "rx_record_diff.h"

#include <QtTest>

#include <initializer_list>
#include <utility>

using Protocol = ActuatorProtocol;
using TxData = ActuatorProtocol::ActuatorTxData;
using RxData = ActuatorProtocol::ActuatorRxData;
using Type = ActuatorProtocol::Type;

// Both types travel through the test tables as columns, and addColumn, the << operator and QFETCH
// need a metatype for that. The macro has to stand at global scope, so it cannot move into the
// unnamed namespace below.
Q_DECLARE_METATYPE(ActuatorProtocol::Type)
Q_DECLARE_METATYPE(ActuatorProtocol::ActuatorRxData)

namespace {

// Degrees per radian. The record uses only 2, -1 and 0.5 times this value; scaling by a power of
// two is exact in float, so dividing by K again gives exactly 2, -1 and 0.5, and the register rows
// can state exact bytes.
constexpr float K = 57.29578f;
// The same value goes into rx() and, through expect(), into each expected record, so a handler
// record without the passed time fails its row.
constexpr qint64 reception_time = 777000;

// Spaces are for the reader only and may group bytes or whole words: "5C 86" gives the two bytes
// 5C and 86. fromHex skips characters that are not hex digits instead of reporting them, so a
// typing slip here shortens or shifts the bytes.
QByteArray hex(char const* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// --- JSON requests in the indented form, written out member by member ---
// Members are given in the order they must appear; the helper only adds the
// indentation, the separators and the braces.
using Member = std::pair<char const*, QByteArray>;

// Values are inserted as they are, so each must already be JSON text, quoted by str() or laid out
// by array(). The rows list their keys in character code order, capitals before small letters:
// DHCP_enable, PCBA_sn, dns_1. The text is compared byte by byte, so order and the newline after
// the last brace both count.
QByteArray json_text(std::initializer_list<Member> members)
{
    QByteArray out = "{\n";
    int i = 0;
    for (Member const& m : members) {
        out += "    \"" + QByteArray(m.first) + "\": " + m.second;
        // The counter is raised before the test, so it holds the number of members written so far.
        // With two members the first gets ",\n" and the second only "\n", as JSON allows no
        // trailing comma.
        out += ++i < int(members.size()) ? ",\n" : "\n";
    }
    return out + "}\n";
}

// Adds the quotes but escapes nothing, so the text must not contain quotes, backslashes or control
// characters.
QByteArray str(char const* text)
{
    return QByteArray("\"") + text + "\"";
}

// Elements are indented by eight spaces and the closing bracket by four, which fits only a value
// placed directly in json_text's outer object. {8, 8, 8, 8} becomes four lines between the
// brackets.
QByteArray array(std::initializer_list<int> values)
{
    QByteArray out = "[\n";
    int i = 0;
    for (int v : values) {
        out += "        " + QByteArray::number(v);
        out += ++i < int(values.size()) ? ",\n" : "\n";
    }
    return out + "    ]";
}

// GET and SET include their JSON quotes and go straight into a Member. They are not meant for
// plain(), which takes the bare word and quotes it itself.
const QByteArray GET = str("GET");
const QByteArray SET = str("SET");
// A JSON boolean, so it has no quotes.
const QByteArray TRUE = "true";
const QByteArray EMPTY = str("");

// The smallest JSON request: a method and a target, with no property and no reply_enable. Many
// names differ only in the target, which is what these rows pin.
QByteArray plain(char const* method_text, char const* target)
{
    return json_text({{"method", str(method_text)}, {"reqTarget", str(target)}});
}

// The configuration image of the record: bytes 4-4095 a pattern, bytes 0-3
// a stale seal the builder must overwrite. Its CRC-32 (IEEE 802.3) over bytes
// 4-4095 is 0xA28DAE4D.
QByteArray record_image()
{
    // The fill value stays only in bytes 0-3, since the loop starts at 4; it is the stale seal.
    QByteArray image(4096, '\xAA');
    // Byte 4 is 28 (1C), byte 5 is 35 (23), and the sequence repeats after 256 bytes. The CRC
    // bytes written out in the request and reply tables belong to this exact pattern and length,
    // so a change here means new seal bytes in both places.
    for (int i = 4; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 7) & 0xFF);
    return image;
}

// One record for every request, each field a value of its own, so a builder
// reading the wrong field writes a different datagram.
TxData full_record()
{
    TxData d;
    // Shows up in two forms: as the property of the custom JSON updates and inside the file name
    // of the register generation's update text.
    d.ota_version = QStringLiteral("3.1.7");
    d.flag_do_use_store_motor_param = 11;
    d.flag_do_use_store_pid_param = 12;
    // This field and actuator_double_encoder_enable below leave under the same JSON key, this one
    // to /flag_of_operation as 13 and the other to /config as 26. The different values show a
    // builder that takes the wrong one.
    d.flag_actuator_double_encoder_enable = 13;
    // The gains and limits are sums of powers of two, so they are exact in float. Widened to
    // double they still print short (0.125, 1200.25), and their register bytes can be worked out
    // by hand.
    d.control_position_kp = 1.5f;
    d.control_velocity_kp = 2.5f;
    d.control_velocity_ki = 0.125f;
    d.control_PD_kp = 4.0f;
    d.control_PD_kd = 0.75f;
    // The _imm gains are separate fields with their own values. They feed both the JSON request
    // set_pid_param_imm and the register request rmaio_set_pidPD_imm.
    d.control_position_kp_imm = 5.5f;
    d.control_velocity_kp_imm = 6.25f;
    d.control_velocity_ki_imm = 0.375f;
    d.control_PD_kp_imm = 7.0f;
    d.control_PD_kd_imm = 8.5f;
    d.actuator_direction = 21;
    d.actuator_reduction_ratio = 9.5f;
    d.motor_type = 22;
    d.motor_hardware_type = 23;
    d.motor_direction = 24;
    d.motor_max_speed = 300.5f;
    d.motor_max_acceleration = 1200.25f;
    d.motor_max_current = 40.5f;
    d.actuator_comm_hardware_type = 25;
    d.actuator_double_encoder_enable = 26;
    d.actuator_type = QStringLiteral("ORX-A");
    d.sub_version = QStringLiteral("v2");
    // Addresses are held as dotted text but expected on the wire as arrays of four numbers, so the
    // rows also cover the splitting.
    d.static_IP = QStringLiteral("192.168.137.101");
    d.DHCP_enable = true;
    // The three serial numbers are set here for every row but are expected in the set_comm_config
    // datagram only when SettingsFlags::open_set_sn is on.
    d.PCBA_sn = QStringLiteral("P-1");
    d.gearbox_sn = QStringLiteral("G-1");
    d.gateway = QStringLiteral("192.168.137.1");
    d.subnet_mask = QStringLiteral("255.255.255.0");
    d.dns_1 = QStringLiteral("8.8.8.8");
    d.dns_2 = QStringLiteral("1.1.1.1");
    d.sn = QStringLiteral("S-1");
    d.config_image = record_image();
    d.control_word = 15;
    d.mode_of_operation = 8;
    // Has a value in both low bytes, so the byte order shows: the row expects 02 F0 00 00.
    d.rmaio_ctrl_word = 0xF002;
    d.rmaio_ctrl_mode = 5;
    // The angle fields are in degrees. JSON requests send them unchanged, register requests in
    // radians, so one record serves both kinds of row.
    d.position = 2.0f * K; // 2 rad
    d.velocity = -K;       // -1 rad/s
    d.current = 1.25f;
    d.torque = -2.5f;
    d.velocity_ff = 0.5f * K; // 0.5 rad/s
    d.current_ff = 0.25f;
    d.torque_ff = 3.0f;
    return d;
}

// --- Replies: every field of the handler's record compared ---

// The record a handler must receive: defaults, the reception time, and what
// the row sets.
RxData expect(std::function<void(RxData&)> const& fill)
{
    // Fields that the row does not set keep their defaults and are still compared. A parser that
    // writes one field too many therefore fails just as one that misses a field does.
    RxData r;
    r.time = reception_time;
    fill(r);
    return r;
}

// Names of reply handlers, which are not the request names: "config" and "flag_of_operation" each
// serve get and set requests. reply_records() subscribes to every name here; a handler left out
// would never be recorded and its row would fail.
char const* const reply_names[] = {
    "get_comm",
    "reboot_comm",
    "ota",
    "ota_test",
    "ota_devel",
    "ota_cloud",
    "ota_custom",
    "ota_driver",
    "ota_driver_test",
    "ota_driver_devel",
    "ota_driver_cloud",
    "ota_driver_custom",
    "get_error_code",
    "get_pvc",
    "get_pvct",
    "get_foc_target_pvc",
    "get_ntc_temperature",
    "flag_of_operation",
    "pid_param",
    "pid_param_imm",
    "set_abs_zero",
    "config",
    "fast_get_pvc",
    "fast_get_pvct",
    "fast_get_foc_target_pvc",
    "udp_log",
    "rmaio_get_rt",
    "rmaio_get_err",
    "rmaio_get_pidPD_imm",
    "rmaio_set_pidPD_imm",
    "rmaio_get_ctrl_config",
    "rmaio_set_ctrl_config",
};

// Text expected for one set bit of one error word: v2_text(1, 1) is "v2 word 1 bit1" plus the line
// ending. It must match the loaded JSON table letter for letter. For a word with several bits set
// the rows join these texts, lowest bit first.
const QString v2_text(int word, int bit)
{
    return QStringLiteral("v2 word %1 bit%2\r\n").arg(word).arg(bit);
}

const QString v3_text(int word, int bit)
{
    return QStringLiteral("v3 word %1 bit%2\r\n").arg(word).arg(bit);
}

// Expected for an error word of zero. The rows use the same text for both generations, so only
// words with bits set can tell the two tables apart.
const QString no_error = QStringLiteral("无错误 NoError\r\n");

} // namespace

// Two data-driven tests, one for each direction, each followed by a completeness check. The _data
// functions fill the tables and also note what they covered in the member sets; Qt Test uses one
// object for the whole run, so the later checks can read those notes.
class TestProtocolWiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void request_datagrams_data();
    void request_datagrams();
    // Reads what request_datagrams_data() collected, so it must stay declared after
    // request_datagrams. Run on its own it finds an empty set and fails.
    void every_request_name_has_a_row();
    void reply_records_data();
    void reply_records();
    // Depends in the same way on reply_records_data() having run earlier in the same process.
    void every_reply_key_has_a_row();

private:
    // A set, so a request name with two rows, as set_comm_config has, counts once in the size
    // check.
    QSet<QString> request_rows_;
    // Holds dispatch keys as raw bytes, while the handler names are kept apart below: several rows
    // may share a key, such as values and acknowledgement, and the check needs both sides of the
    // registry entry.
    QSet<QByteArray> reply_keys_;
    QSet<QString> reply_handlers_;
};

// Runs once before the tests. The error table and the firmware host are static members of the
// protocol class, so what is set here holds for each Protocol object that the tests create later.
void TestProtocolWiring::initTestCase()
{
    // The two tables differ in every text, so a register reply read with the
    // JSON generation's table shows "v2" where "v3" is due.
    QFile file(QStringLiteral(ORX_TEST_DATA_DIR "/wiring/error_code_parsing.json"));
    // A failed check in initTestCase makes Qt Test skip the remaining test functions, so a missing
    // data file is reported here and not as a row of wrong error texts.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(Protocol::error_code_init(file.readAll()));
    // Pins the host that the two register update rows spell out in their expected text.
    Protocol::rmaio_firmware_host = QStringLiteral("files.example.invalid");
}

void TestProtocolWiring::request_datagrams_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("with_sn");
    QTest::addColumn<QByteArray>("expected");

    // Starts empty so that the set reflects only the rows added by this call.
    request_rows_.clear();
    // Adds the table row and notes the name in one step, so no row can be added without being
    // counted. The values are streamed in the order of the columns above: name, with_sn, expected.
    auto const row = [this](char const* name, QByteArray const& expected, bool with_sn = false) {
        request_rows_.insert(QString::fromLatin1(name));
        // The suffix gives the second set_comm_config row a tag of its own, so a failure names the
        // right variant.
        QTest::addRow("%s%s", name, with_sn ? " with serial numbers" : "")
            << QString::fromLatin1(name) << with_sn << expected;
    };

    // JSON requests.
    row("get_comm", plain("GET", "/"));
    // Shares method and target with get_ctrl_config; only the property tells the two requests
    // apart.
    row("get_comm_config",
        json_text({{"method", GET}, {"property", str("get_comm_config")}, {"reqTarget", str("/config")}}));
    // The serial numbers are set in the record but must be missing here, because with_sn is false
    // for this row.
    row("set_comm_config", json_text({{"DHCP_enable", TRUE},
                                      {"dns_1", array({8, 8, 8, 8})},
                                      {"dns_2", array({1, 1, 1, 1})},
                                      {"gateway", array({192, 168, 137, 1})},
                                      {"method", SET},
                                      {"property", EMPTY},
                                      {"reqTarget", str("/config")},
                                      {"static_IP", array({192, 168, 137, 101})},
                                      {"subnet_mask", array({255, 255, 255, 0})}}));
    // The same request with the flag on. The three extra keys sort in among the others: PCBA_sn
    // after DHCP_enable, gearbox_sn after gateway, sn after reqTarget.
    row("set_comm_config",
        json_text({{"DHCP_enable", TRUE},
                   {"PCBA_sn", str("P-1")},
                   {"dns_1", array({8, 8, 8, 8})},
                   {"dns_2", array({1, 1, 1, 1})},
                   {"gateway", array({192, 168, 137, 1})},
                   {"gearbox_sn", str("G-1")},
                   {"method", SET},
                   {"property", EMPTY},
                   {"reqTarget", str("/config")},
                   {"sn", str("S-1")},
                   {"static_IP", array({192, 168, 137, 101})},
                   {"subnet_mask", array({255, 255, 255, 0})}}),
        true);
    row("reboot_comm", plain("SET", "/reboot"));
    row("ota", plain("SET", "/ota"));
    row("ota_test", plain("SET", "/ota_test"));
    row("ota_devel", plain("SET", "/ota_devel"));
    row("ota_cloud", plain("SET", "/ota_cloud"));
    // Unlike the other update requests of this group, the custom ones carry the version, in
    // property.
    row("ota_custom", json_text({{"method", SET}, {"property", str("3.1.7")}, {"reqTarget", str("/ota_custom")}}));
    row("ota_driver", plain("SET", "/ota_driver"));
    row("ota_driver_test", plain("SET", "/ota_driver_test"));
    row("ota_driver_devel", plain("SET", "/ota_driver_devel"));
    row("ota_driver_cloud", plain("SET", "/ota_driver_cloud"));
    row("ota_driver_custom",
        json_text({{"method", SET}, {"property", str("3.1.7")}, {"reqTarget", str("/ota_driver_custom")}}));
    row("get_error_code", plain("GET", "/error_code"));
    // The target does not follow the request name here: get_pvc asks for /measured, while get_pvct
    // asks for /PVCT.
    row("get_pvc", plain("GET", "/measured"));
    row("get_pvct", plain("GET", "/PVCT"));
    row("get_foc_target_pvc", plain("GET", "/foc_target_PVC"));
    row("get_ntc_temperature", plain("GET", "/get_ntc_temperature"));
    row("get_flag_of_operation", plain("GET", "/flag_of_operation"));
    // The numbers are 11, 12 and 13 and not 0 or 1, so exchanging two flags changes the text.
    row("set_flag_of_operation", json_text({{"actuator_double_encoder_enable", "13"},
                                            {"flag_do_use_store_motor_param", "11"},
                                            {"flag_do_use_store_pid_param", "12"},
                                            {"method", SET},
                                            {"reply_enable", TRUE},
                                            {"reqTarget", str("/flag_of_operation")}}));
    row("get_pid_param", plain("GET", "/pid_param"));
    row("get_pid_param_imm", plain("GET", "/pid_param_imm"));
    // A whole number prints without a decimal point, so the gain 4.0f is expected as 4. The PD
    // keys come first because a capital P sorts before the small p of position.
    row("set_pid_param", json_text({{"control_PD_kd", "0.75"},
                                    {"control_PD_kp", "4"},
                                    {"control_position_kp", "1.5"},
                                    {"control_velocity_ki", "0.125"},
                                    {"control_velocity_kp", "2.5"},
                                    {"method", SET},
                                    {"reply_enable", TRUE},
                                    {"reqTarget", str("/pid_param")}}));
    row("set_pid_param_imm", json_text({{"control_PD_kd_imm", "8.5"},
                                        {"control_PD_kp_imm", "7"},
                                        {"control_position_kp_imm", "5.5"},
                                        {"control_velocity_ki_imm", "0.375"},
                                        {"control_velocity_kp_imm", "6.25"},
                                        {"method", SET},
                                        {"reply_enable", TRUE},
                                        {"reqTarget", str("/pid_param_imm")}}));
    row("get_ctrl_config",
        json_text({{"method", GET}, {"property", str("get_ctrl_config")}, {"reqTarget", str("/config")}}));
    // The integers run from 21 to 26 across fields that are easily confused, such as motor_type
    // (22) and motor_hardware_type (23), so any exchange shows.
    row("set_ctrl_config", json_text({{"actuator_comm_hardware_type", "25"},
                                      {"actuator_direction", "21"},
                                      {"actuator_double_encoder_enable", "26"},
                                      {"actuator_reduction_ratio", "9.5"},
                                      {"actuator_type", str("ORX-A")},
                                      {"method", SET},
                                      {"motor_direction", "24"},
                                      {"motor_hardware_type", "23"},
                                      {"motor_max_acceleration", "1200.25"},
                                      {"motor_max_current", "40.5"},
                                      {"motor_max_speed", "300.5"},
                                      {"motor_type", "22"},
                                      {"property", EMPTY},
                                      {"reply_enable", TRUE},
                                      {"reqTarget", str("/config")},
                                      {"sub_version", str("v2")}}));
    row("set_control_word", json_text({{"control_word", "15"},
                                       {"method", SET},
                                       {"property", EMPTY},
                                       {"reply_enable", TRUE},
                                       {"reqTarget", str("/control_word")}}));
    row("set_mode_of_operation", json_text({{"method", SET},
                                            {"mode_of_operation", "8"},
                                            {"property", EMPTY},
                                            {"reply_enable", TRUE},
                                            {"reqTarget", str("/mode_of_operation")}}));
    // Degrees go out unconverted; the float widened to double keeps its
    // exact value (2 x 57.29578f, -57.29578f, 0.5 x 57.29578f).
    row("set_velocity_control", json_text({{"current_ff", "0.25"},
                                           {"method", SET},
                                           {"property", EMPTY},
                                           {"reqTarget", str("/velocity_control")},
                                           {"velocity", "-57.295780181884766"}}));
    // Carries both feed-forward values, while the velocity request above carries only current_ff.
    // None of the three motion requests has reply_enable.
    row("set_position_control", json_text({{"current_ff", "0.25"},
                                           {"method", SET},
                                           {"position", "114.59156036376953"},
                                           {"property", EMPTY},
                                           {"reqTarget", str("/position_control")},
                                           {"velocity_ff", "28.647890090942383"}}));
    row("set_current_control",
        json_text({{"current", "1.25"}, {"method", SET}, {"property", EMPTY}, {"reqTarget", str("/current_control")}}));
    row("set_abs_zero", json_text({{"method", SET}, {"reply_enable", TRUE}, {"reqTarget", str("/set_abs_zero")}}));

    // Binary requests. Register writes: body head = register << 5 | (count - 1)
    // << 2 | command, little-endian; floats little-endian IEEE; angles in
    // radians (2, -1 and 0.5 after dividing by K).
    row("udp_log", hex("00"));
    // Two heads and no values. 2C 83 is 0x832C: register 0x419, count 4, command 0. 48 87 is
    // 0x8748: register 0x43A, count 3. The reply row for 2C 83 has the matching four and three
    // floats.
    row("rmaio_get_rt", hex("00 10 00 00 2C 83 48 87"));
    // 5C 86 is 0x865C: register 0x432 with count field 7, so eight words, one for each error word
    // of the reply.
    row("rmaio_get_err", hex("00 10 00 00 5C 86"));
    row("rmaio_get_pidPD_imm", hex("00 10 00 00 B0 84"));
    // B2 84 is 0x84B2: the register 0x425 and count 5 of the read above, but command 2 in the low
    // bits. The five floats follow in the order position kp, velocity kp, velocity ki, PD kp, PD
    // kd.
    row("rmaio_set_pidPD_imm", hex("00 10 00 00 B2 84 0000B040 0000C840 0000C03E 0000E040 00000841"));
    // 21 80 is register 0x401, count 1, command 1. The control word takes a full four-byte slot,
    // so 0xF002 is followed by two zero bytes.
    row("rmaio_set_ctrl_word", hex("00 90 00 00 21 80 02F00000"));
    row("rmaio_set_ctrl_mode", hex("00 90 00 00 01 80 05000000"));
    // Each value has its own head with count 1: position 2 rad at 0x40A, velocity_ff 0.5 at 0x40E,
    // current_ff 0.25 at 0x40F.
    row("rmaio_set_pffvffc", hex("00 90 00 00 41 81 00000040 C1 81 0000003F E1 81 0000803E"));
    row("rmaio_set_vffc", hex("00 90 00 00 61 81 000080BF E1 81 0000803E"));
    row("rmaio_set_c", hex("00 90 00 00 81 81 0000A03F"));
    // Differs from the next row only in the middle group: this one writes velocity (-1, register
    // 0x40B), the next velocity_ff (0.5, register 0x40E). Both end with torque_ff 3 at 0x410.
    row("rmaio_set_pvfft", hex("00 90 00 00 41 81 00000040 61 81 000080BF 01 82 00004040"));
    row("rmaio_set_pffvfft", hex("00 90 00 00 41 81 00000040 C1 81 0000003F 01 82 00004040"));
    row("rmaio_set_vfft", hex("00 90 00 00 61 81 000080BF 01 82 00004040"));
    row("rmaio_set_t", hex("00 90 00 00 A1 81 000020C0"));
    // The request has no bytes, yet tx() must still call the route once; request_datagrams()
    // counts exactly one datagram for it too.
    row("rmaio_get_ctrl_config", QByteArray());
    QByteArray sealed = record_image();
    // The CRC 0xA28DAE4D in little-endian order. It replaces the four AA bytes, and the other 4092
    // bytes must go out unchanged.
    sealed.replace(0, 4, hex("4D AE 8D A2"));
    row("rmaio_set_ctrl_config", sealed);
    row("rmaio_ota_custom", "https://files.example.invalid/v3/orxv3_basic_v3.1.7.bin");
    // The same text as the row before, so only the route name recorded in request_datagrams()
    // tells these two entries apart.
    row("rmaio_ota_driver_custom", "https://files.example.invalid/v3/orxv3_basic_v3.1.7.bin");
}

// Runs once per row with a fresh Protocol, sends the full record under the row's name and checks
// the return value, the number of datagrams, the route and then the bytes.
void TestProtocolWiring::request_datagrams()
{
    QFETCH(QString, name);
    QFETCH(bool, with_sn);
    QFETCH(QByteArray, expected);

    // A route for every request name, each recording under its own name, so
    // a datagram handed to the wrong route shows.
    Protocol protocol(QStringLiteral("0.3.0.6"));
    QList<QPair<QString, QByteArray>> sent;
    for (auto const& entry : protocol.tx_protocol_map) {
        // A copy, captured by value, because the callback runs later, when the loop variable is
        // gone.
        const QString route = entry.first;
        QVERIFY(protocol.register_tx_callback(route, [&sent, route](QByteArray const& d) { sent.append({route, d}); }));
    }

    // The flag is global. It is put back right after tx() and before the first check, because
    // QVERIFY and QCOMPARE leave the function on failure and would otherwise carry this row's
    // setting into the next ones.
    bool const saved = SettingsFlags::open_set_sn;
    SettingsFlags::open_set_sn = with_sn;
    const TxData record = full_record();
    bool const ok = protocol.tx(name, record);
    SettingsFlags::open_set_sn = saved;

    QVERIFY(ok);
    // Catches a datagram sent twice as well as one not sent. It must come before sent.first(),
    // which needs a non-empty list.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().first, name);
    QByteArray const& got = sent.first().second;
    // JSON is compared as text and everything else as spaced hex, so a failure prints something
    // readable. The empty datagram and the update texts take the hex branch as well.
    if (expected.startsWith('{'))
        QCOMPARE(QString::fromUtf8(got), QString::fromUtf8(expected));
    else
        QCOMPARE(got.toHex(' '), expected.toHex(' '));
    // The caller's record is not changed (the image is sealed in a copy).
    QCOMPARE(record.config_image, record_image());
}

// Both tables ran their rows before these checks (Qt runs the functions in
// the order declared): every registered name and key had a row.
void TestProtocolWiring::every_request_name_has_a_row()
{
    Protocol protocol(QStringLiteral("0.3.0.6"));
    // A new registry entry needs a row and a higher number here and below.
    QCOMPARE(int(protocol.tx_protocol_map.size()), 51);
    for (auto const& entry : protocol.tx_protocol_map)
        QVERIFY2(request_rows_.contains(entry.first), qPrintable(entry.first));
    // The loop shows that each registered name has a row. With 51 names on both sides, no row can
    // use an unregistered name.
    QCOMPARE(request_rows_.size(), 51);
}

void TestProtocolWiring::every_reply_key_has_a_row()
{
    Protocol protocol(QStringLiteral("0.3.0.6"));
    QCOMPARE(int(protocol.rx_protocol_map.size()), 32);
    for (auto const& entry : protocol.rx_protocol_map) {
        // Keys may be unprintable bytes such as 00 or 1A, so the message shows them in hex.
        QVERIFY2(reply_keys_.contains(entry.first), entry.first.toHex(' ').constData());
        QVERIFY2(reply_handlers_.contains(entry.second.protocol_name), qPrintable(entry.second.protocol_name));
    }
    // Together with the loop this makes the two key sets equal: a row whose datagram yields an
    // unknown key raises the count above 32.
    QCOMPARE(reply_keys_.size(), 32);
}

void TestProtocolWiring::reply_records_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<Type>("type");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<RxData>("expected");

    reply_keys_.clear();
    reply_handlers_.clear();
    // The key a datagram is dispatched by, as each channel takes it.
    auto const key_of = [](QByteArray const& datagram, Type type) -> QByteArray {
        // Works the key out of the row's own datagram, apart from the dispatcher under test. A new
        // channel type needs a case here, or its rows all yield the empty key.
        switch (type) {
        case Type::JSON:
            // Text that does not parse, or has no reqTarget, gives an empty key and no exception;
            // the completeness check then reports the mismatch.
            return QJsonDocument::fromJson(datagram).object().value("reqTarget").toString().toUtf8();
        case Type::FAST:
            return datagram.left(1);
        case Type::LOG:
            // Log text carries no key of its own, so the channel stands under one fixed zero byte
            // whatever the text says.
            return QByteArray(1, '\0');
        case Type::RMAIO:
            // Skips the four leading bytes and takes the first body head: 00 10 00 00 2C 83 gives
            // 2C 83. Later heads in the same datagram play no part.
            return datagram.mid(4, 2);
        case Type::HTTP:
            return datagram.left(2);
        }
        return QByteArray();
    };
    // Notes key and handler name for the completeness check while adding the row. The title is
    // passed through "%s", so a percent sign in it would not be read as a format.
    auto const row = [&](char const* title, QByteArray const& datagram, Type type, char const* handler,
                         RxData const& expected) {
        reply_keys_.insert(key_of(datagram, type));
        reply_handlers_.insert(QString::fromLatin1(handler));
        QTest::addRow("%s", title) << datagram << type << QString::fromLatin1(handler) << expected;
    };

    // --- JSON replies ---
    row("/ get_comm",
        R"({"reqTarget": "/", "status": "up", "firmware_version": "0.3.1.2", "driver_version": "1.2.3",
            "mac_address": "AA:BB", "uid": "U-9", "sn": "not read"})",
        Type::JSON, "get_comm", expect([](RxData& r) {
            // The datagram also has an sn member, but the expected record leaves sn at its
            // default, so a parser that copied it would fail.
            r.status = "up";
            r.firmware_version = "0.3.1.2";
            r.driver_version = "1.2.3";
            r.mac_address = "AA:BB";
            r.uid = "U-9";
        }));
    row("/reboot", R"({"reqTarget": "/reboot", "status": "rebooting"})", Type::JSON, "reboot_comm",
        expect([](RxData& r) { r.status = "rebooting"; }));
    for (char const* ota : {"ota", "ota_test", "ota_devel", "ota_cloud", "ota_custom", "ota_driver", "ota_driver_test",
                            "ota_driver_devel", "ota_driver_cloud", "ota_driver_custom"}) {
        // A named variable, since its characters are used as the row title through constData().
        const QByteArray target = QByteArray("/") + ota;
        // The status text begins with the update's own name, so each of the ten replies has
        // different contents as well as a different handler.
        row(target.constData(), R"({"reqTarget": ")" + target + R"(", "status": ")" + ota + R"( started"})", Type::JSON,
            ota, expect([ota](RxData& r) { r.status = QString::fromLatin1(ota) + " started"; }));
    }
    // JSON error words read the JSON generation's table.
    row("/error_code",
        R"({"reqTarget": "/error_code", "error_code": 1, "ext2": 2, "ext3": 0, "ext4": 3, "ext5": 1,
            "ext6": 2, "ext7": 0, "ext8": 1})",
        Type::JSON, "get_error_code", expect([](RxData& r) {
            // error_code is word 0 and ext2 to ext8 are words 1 to 7; there is no ext1 in the
            // reply.
            r.error_words = {1, 2, 0, 3, 1, 2, 0, 1};
            // One text per word: 1 sets bit 0, 2 sets bit 1, 3 sets both and joins two texts, and
            // 0 gives the no-error text.
            r.error_texts = {v2_text(0, 0), v2_text(1, 1), no_error, v2_text(3, 0) + v2_text(3, 1),
                             v2_text(4, 0), v2_text(5, 1), no_error, v2_text(7, 0)};
        }));
    // The measured replies carry all four values, so a parser of the other
    // reply writes a different set of fields.
    const QByteArray four = R"("position": 1.5, "velocity": -2.5, "current": 0.25, "torque": 4.5)";
    // The torque in the datagram must be ignored here, so it is absent from the expected record.
    row("/measured", R"({"reqTarget": "/measured", )" + four + "}", Type::JSON, "get_pvc", expect([](RxData& r) {
            r.position = 1.5f;
            r.velocity = -2.5f;
            r.current = 0.25f;
        }));
    row("/PVCT", R"({"reqTarget": "/PVCT", )" + four + "}", Type::JSON, "get_pvct", expect([](RxData& r) {
            r.position = 1.5f;
            r.velocity = -2.5f;
            r.current = 0.25f;
            r.torque = 4.5f;
        }));
    // The same numbers as the two rows above, but they must land in the foc_target fields and
    // leave the measured ones at their defaults.
    row("/foc_target_PVC", R"({"reqTarget": "/foc_target_PVC", )" + four + "}", Type::JSON, "get_foc_target_pvc",
        expect([](RxData& r) {
            r.foc_target_position = 1.5f;
            r.foc_target_velocity = -2.5f;
            r.foc_target_current = 0.25f;
        }));
    row("/get_ntc_temperature",
        R"({"reqTarget": "/get_ntc_temperature", "mos_temperature": 41.5, "armature_temperature": 60.25})", Type::JSON,
        "get_ntc_temperature", expect([](RxData& r) {
            r.mos_temperature = 41.5f;
            r.armature_temperature = 60.25f;
        }));
    row("/flag_of_operation values",
        R"({"reqTarget": "/flag_of_operation", "flag_do_use_store_motor_param": 1,
            "flag_do_use_store_pid_param": 2, "actuator_double_encoder_enable": 3})",
        Type::JSON, "flag_of_operation", expect([](RxData& r) {
            r.flag_do_use_store_motor_param = 1;
            r.flag_do_use_store_pid_param = 2;
            r.flag_actuator_double_encoder_enable = 3;
        }));
    // Same key and handler as the row above. A reply with status instead of values sets only
    // set_ack; the status text itself is not copied into the record.
    row("/flag_of_operation acknowledgement", R"({"reqTarget": "/flag_of_operation", "status": "OK"})", Type::JSON,
        "flag_of_operation", expect([](RxData& r) { r.set_ack = 1; }));
    row("/pid_param values",
        R"({"reqTarget": "/pid_param", "control_position_kp": 1.5, "control_velocity_kp": 2.5,
            "control_velocity_ki": 0.125, "control_PD_kp": 4, "control_PD_kd": 0.75})",
        Type::JSON, "pid_param", expect([](RxData& r) {
            r.control_position_kp = 1.5f;
            r.control_velocity_kp = 2.5f;
            r.control_velocity_ki = 0.125f;
            r.control_PD_kp = 4.0f;
            r.control_PD_kd = 0.75f;
        }));
    row("/pid_param acknowledgement", R"({"reqTarget": "/pid_param", "status": "OK"})", Type::JSON, "pid_param",
        expect([](RxData& r) { r.set_ack = 1; }));
    row("/pid_param_imm values",
        R"({"reqTarget": "/pid_param_imm", "control_position_kp_imm": 5.5, "control_velocity_kp_imm": 6.25,
            "control_velocity_ki_imm": 0.375, "control_PD_kp_imm": 7, "control_PD_kd_imm": 8.5})",
        Type::JSON, "pid_param_imm", expect([](RxData& r) {
            r.control_position_kp_imm = 5.5f;
            r.control_velocity_kp_imm = 6.25f;
            r.control_velocity_ki_imm = 0.375f;
            r.control_PD_kp_imm = 7.0f;
            r.control_PD_kd_imm = 8.5f;
        }));
    // Carries gains next to the status on purpose: the acknowledgement takes precedence and the
    // gains must stay at their defaults.
    row("/pid_param_imm acknowledgement",
        R"({"reqTarget": "/pid_param_imm", "status": "OK", "control_PD_kp_imm": 7, "control_PD_kd_imm": 8.5})",
        Type::JSON, "pid_param_imm", expect([](RxData& r) { r.set_ack = 1; }));
    // Here status is copied as text and set_ack stays untouched, unlike in the acknowledgement
    // rows.
    row("/set_abs_zero", R"({"reqTarget": "/set_abs_zero", "status": "zeroed"})", Type::JSON, "set_abs_zero",
        expect([](RxData& r) { r.status = "zeroed"; }));
    // Three kinds of reply share /config, told apart by their contents. This one also sets
    // comm_config_flag, and its address arrays become dotted text.
    row("/config communication",
        R"({"reqTarget": "/config", "property": "get_comm_config", "DHCP_enable": true, "PCBA_sn": "P-1",
            "gearbox_sn": "G-1", "sn": "S-1", "static_IP": [192, 168, 137, 101], "gateway": [192, 168, 137, 1],
            "subnet_mask": [255, 255, 255, 0], "dns_1": [8, 8, 8, 8], "dns_2": [1, 1, 1, 1]})",
        Type::JSON, "config", expect([](RxData& r) {
            r.comm_config_flag = 1;
            r.DHCP_enable = true;
            r.PCBA_sn = "P-1";
            r.gearbox_sn = "G-1";
            r.sn = "S-1";
            r.static_IP = "192.168.137.101";
            r.gateway = "192.168.137.1";
            r.subnet_mask = "255.255.255.0";
            r.dns_1 = "8.8.8.8";
            r.dns_2 = "1.1.1.1";
        }));
    row("/config acknowledgement", R"({"reqTarget": "/config", "property": "", "status": "OK"})", Type::JSON, "config",
        expect([](RxData& r) { r.set_ack = 1; }));
    // The counterpart for the control settings: comm_config_flag keeps its default, so a receiver
    // can tell this record from the communication one.
    row("/config control",
        R"({"reqTarget": "/config", "property": "get_ctrl_config", "actuator_type": "ORX-A", "sub_version": "v2",
            "actuator_direction": 21, "motor_type": 22, "motor_hardware_type": 23, "motor_direction": 24,
            "actuator_comm_hardware_type": 25, "actuator_double_encoder_enable": 26,
            "actuator_reduction_ratio": 9.5, "motor_max_speed": 300.5, "motor_max_acceleration": 1200.25,
            "motor_max_current": 40.5})",
        Type::JSON, "config", expect([](RxData& r) {
            r.actuator_type = "ORX-A";
            r.sub_version = "v2";
            r.actuator_direction = 21;
            r.motor_type = 22;
            r.motor_hardware_type = 23;
            r.motor_direction = 24;
            r.actuator_comm_hardware_type = 25;
            r.actuator_double_encoder_enable = 26;
            r.actuator_reduction_ratio = 9.5f;
            r.motor_max_speed = 300.5f;
            r.motor_max_acceleration = 1200.25f;
            r.motor_max_current = 40.5f;
        }));

    // --- Fast frames: poll byte, then big-endian floats ---
    row("fast 1A", hex("1A 3FC00000 C0200000 3E800000"), Type::FAST, "fast_get_pvc", expect([](RxData& r) {
            // 3FC00000 is 1.5, C0200000 is -2.5 and 3E800000 is 0.25, most significant byte first,
            // the reverse of the register replies.
            r.position = 1.5f;
            r.velocity = -2.5f;
            r.current = 0.25f;
        }));
    // One float more than 1A: 40900000 is 4.5, the torque.
    row("fast 1D", hex("1D 3FC00000 C0200000 3E800000 40900000"), Type::FAST, "fast_get_pvct", expect([](RxData& r) {
            r.position = 1.5f;
            r.velocity = -2.5f;
            r.current = 0.25f;
            r.torque = 4.5f;
        }));
    row("fast 1F", hex("1F 3FC00000 C0200000 3E800000"), Type::FAST, "fast_get_foc_target_pvc", expect([](RxData& r) {
            r.foc_target_position = 1.5f;
            r.foc_target_velocity = -2.5f;
            r.foc_target_current = 0.25f;
        }));

    // --- Log text ---
    row("log", QByteArray("abc\0def", 7), Type::LOG, "udp_log", expect([](RxData& r) { r.log_text = "abc"; }));

    // --- Register replies: little-endian, angles in radians ---
    row("2C 83 measured", hex("00 10 00 00 2C 83 00000040 000080BF 0000A03F 000020C0 48 87 00002642 00007042 00004042"),
        Type::RMAIO, "rmaio_get_rt", expect([](RxData& r) {
            // The angles arrive as 2 and -1 rad and are expected in degrees. The second head, 48
            // 87, sits after the first four floats; the three behind it are 41.5, 60 and 48.
            r.position = 2.0f * K;
            r.velocity = -K;
            r.current = 1.25f;
            r.torque = -2.5f;
            r.mos_temperature = 41.5f;
            r.armature_temperature = 60.0f;
            r.vbus = 48.0f;
        }));
    // Register error words read the third generation's table.
    row("5C 86 errors",
        hex("00 10 00 00 5C 86 01000000 02000000 00000000 03000000 01000000 02000000 00000000 01000000"), Type::RMAIO,
        "rmaio_get_err", expect([](RxData& r) {
            // The same word values as in the JSON row, so the two rows differ only in the table
            // that supplies the texts.
            r.error_words = {1, 2, 0, 3, 1, 2, 0, 1};
            r.error_texts = {v3_text(0, 0), v3_text(1, 1), no_error, v3_text(3, 0) + v3_text(3, 1),
                             v3_text(4, 0), v3_text(5, 1), no_error, v3_text(7, 0)};
        }));
    row("B0 84 gains", hex("00 10 00 00 B0 84 0000B040 0000C840 0000C03E 0000E040 00000841"), Type::RMAIO,
        "rmaio_get_pidPD_imm", expect([](RxData& r) {
            r.control_position_kp_imm = 5.5f;
            r.control_velocity_kp_imm = 6.25f;
            r.control_velocity_ki_imm = 0.375f;
            r.control_PD_kp_imm = 7.0f;
            r.control_PD_kd_imm = 8.5f;
        }));
    // The head A2 84 names the same register 0x425 as the write request, but with count 1 and not
    // 5. The handler is still called, with a record that has nothing but the time set.
    row("A2 84 gains written", hex("00 10 00 00 A2 84 00000000"), Type::RMAIO, "rmaio_set_pidPD_imm",
        expect([](RxData&) {}));

    // --- Configuration-image results ---
    QByteArray image = record_image();
    // The image as the handler should receive it, with its complete seal.
    image.replace(0, 4, hex("4D AE 8D A2"));
    QByteArray marked = image;
    // The marker that serves as dispatch key lies over the first two seal bytes, 4D AE. The
    // expected record holds the full seal, so those two bytes must be restored on the way to the
    // handler.
    marked.replace(0, 2, hex("FF FF"));
    row("FF FF image read", marked, Type::HTTP, "rmaio_get_ctrl_config",
        expect([image](RxData& r) { r.config_image = image; }));
    // Only the two marker bytes arrive, and the handler gets a record with no image.
    row("FE FF image written", hex("FE FF"), Type::HTTP, "rmaio_set_ctrl_config", expect([](RxData&) {}));
}

// Subscribes to every reply name, feeds in one datagram and checks which handlers ran before it
// compares the record field by field.
void TestProtocolWiring::reply_records()
{
    QFETCH(QByteArray, datagram);
    QFETCH(Type, type);
    QFETCH(QString, handler);
    QFETCH(RxData, expected);

    Protocol protocol(QStringLiteral("0.3.0.6"));
    QStringList handled;
    RxData got;
    for (char const* name : reply_names) {
        const QString reply = QString::fromLatin1(name);
        // The name is captured by value because it ends with the loop pass, while the callback
        // runs only in rx() below.
        QVERIFY(protocol.register_rx_callback(reply, [&, reply](RxData const& r) {
            handled << reply;
            got = r;
        }));
    }
    QVERIFY(protocol.rx(datagram, type, reception_time));
    // Compares the whole list, so a wrong handler, a second call and no call at all each fail
    // here, before got is looked at.
    QCOMPARE(handled, QStringList{handler});
    // Returns the names of the fields that differ, so the failure message says which ones and not
    // just that the records are unequal.
    const QStringList differences = record_differences(got, expected);
    QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("fields differ: ") + differences.join(", ")));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestProtocolWiring)
#include "tst_protocol_wiring.moc"
