// The request/reply registry and the two dispatchers: every name and key is
// there, routes and handlers bind by name, and each way a dispatch can fail
// ends with its own debug lines and no call.

#include "protocol/actuator_protocol.h"

#include <QtTest>

using Protocol = ActuatorProtocol;
using Type = ActuatorProtocol::Type;

// QTest stores table columns in QVariant, so addColumn<Type>() and QFETCH(Type, ...) need this
// registration. The macro specializes a Qt template and has to stand at global scope, which is why
// it comes before the unnamed namespace.
Q_DECLARE_METATYPE(ActuatorProtocol::Type)

namespace {

// One expected request. An empty method marks a binary request: registry_holds_every_request reads
// method[0] to decide whether the stored data must be empty or one zero byte, so a JSON row may
// not leave the method out.
struct TxRow
{
    char const* name;
    // "GET" or "SET" for a JSON request, "" for a binary one.
    char const* method;
    // Not unique: get_comm_config and get_ctrl_config both GET "/config". Requests are therefore
    // looked up by name and not by target.
    char const* target;
};

// Requests as the registry must hold them: JSON with method and target,
// binary with neither.
const TxRow tx_rows[] = {
    {"get_comm", "GET", "/"},
    {"get_comm_config", "GET", "/config"},
    {"set_comm_config", "SET", "/config"},
    {"reboot_comm", "SET", "/reboot"},
    {"ota", "SET", "/ota"},
    {"ota_test", "SET", "/ota_test"},
    {"ota_devel", "SET", "/ota_devel"},
    {"ota_cloud", "SET", "/ota_cloud"},
    {"ota_custom", "SET", "/ota_custom"},
    {"ota_driver", "SET", "/ota_driver"},
    {"ota_driver_test", "SET", "/ota_driver_test"},
    {"ota_driver_devel", "SET", "/ota_driver_devel"},
    {"ota_driver_cloud", "SET", "/ota_driver_cloud"},
    {"ota_driver_custom", "SET", "/ota_driver_custom"},
    {"get_error_code", "GET", "/error_code"},
    {"get_pvc", "GET", "/measured"},
    {"get_pvct", "GET", "/PVCT"},
    {"get_foc_target_pvc", "GET", "/foc_target_PVC"},
    {"get_ntc_temperature", "GET", "/get_ntc_temperature"},
    {"get_flag_of_operation", "GET", "/flag_of_operation"},
    {"set_flag_of_operation", "SET", "/flag_of_operation"},
    {"get_pid_param", "GET", "/pid_param"},
    {"get_pid_param_imm", "GET", "/pid_param_imm"},
    {"set_pid_param", "SET", "/pid_param"},
    {"set_pid_param_imm", "SET", "/pid_param_imm"},
    {"get_ctrl_config", "GET", "/config"},
    {"set_ctrl_config", "SET", "/config"},
    {"set_control_word", "SET", "/control_word"},
    {"set_mode_of_operation", "SET", "/mode_of_operation"},
    {"set_velocity_control", "SET", "/velocity_control"},
    {"set_position_control", "SET", "/position_control"},
    {"set_current_control", "SET", "/current_control"},
    {"set_abs_zero", "SET", "/set_abs_zero"},
    {"udp_log", "", ""},
    {"rmaio_get_rt", "", ""},
    {"rmaio_get_err", "", ""},
    {"rmaio_get_pidPD_imm", "", ""},
    {"rmaio_set_pidPD_imm", "", ""},
    {"rmaio_set_ctrl_word", "", ""},
    {"rmaio_set_ctrl_mode", "", ""},
    {"rmaio_set_pffvffc", "", ""},
    {"rmaio_set_vffc", "", ""},
    {"rmaio_set_c", "", ""},
    {"rmaio_set_pvfft", "", ""},
    {"rmaio_set_pffvfft", "", ""},
    {"rmaio_set_vfft", "", ""},
    {"rmaio_set_t", "", ""},
    {"rmaio_get_ctrl_config", "", ""},
    {"rmaio_set_ctrl_config", "", ""},
    {"rmaio_ota_custom", "", ""},
    {"rmaio_ota_driver_custom", "", ""},
};

// One expected reply. The dispatcher finds a reply by `key`, the bytes that lead it on the wire,
// while handlers are bound by `name`. The two differ even for JSON: the reply "config" has the key
// "/config".
struct RxRow
{
    char const* name;
    // A QByteArray and not a C string, since the key of udp_log is a single zero byte, which a C
    // string would end at.
    QByteArray key;
};

// Builds binary data from int literals. A braced list of char would reject 0x83 as a narrowing
// conversion where char is signed; the cast keeps the bit pattern, so bytes({0x2C, 0x83}) is
// exactly two bytes.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

// The list is built on the first call and shared by the tests through a const reference. It holds
// 22 JSON replies, whose keys start with '/', and 10 binary ones; the literal 32 in the size
// checks below must follow when a row is added.
QList<RxRow> const& rx_rows()
{
    static QList<RxRow> const rows = {
        {"get_comm", "/"},
        {"reboot_comm", "/reboot"},
        {"ota", "/ota"},
        {"ota_test", "/ota_test"},
        {"ota_devel", "/ota_devel"},
        {"ota_cloud", "/ota_cloud"},
        {"ota_custom", "/ota_custom"},
        {"ota_driver", "/ota_driver"},
        {"ota_driver_test", "/ota_driver_test"},
        {"ota_driver_devel", "/ota_driver_devel"},
        {"ota_driver_cloud", "/ota_driver_cloud"},
        {"ota_driver_custom", "/ota_driver_custom"},
        {"get_error_code", "/error_code"},
        {"get_pvc", "/measured"},
        {"get_pvct", "/PVCT"},
        {"get_foc_target_pvc", "/foc_target_PVC"},
        {"get_ntc_temperature", "/get_ntc_temperature"},
        {"flag_of_operation", "/flag_of_operation"},
        {"pid_param", "/pid_param"},
        {"pid_param_imm", "/pid_param_imm"},
        {"set_abs_zero", "/set_abs_zero"},
        {"config", "/config"},
        {"fast_get_pvc", bytes({0x1A})},
        {"fast_get_pvct", bytes({0x1D})},
        {"fast_get_foc_target_pvc", bytes({0x1F})},
        {"udp_log", bytes({0x00})},
        {"rmaio_get_rt", bytes({0x2C, 0x83})},
        {"rmaio_get_err", bytes({0x5C, 0x86})},
        {"rmaio_get_pidPD_imm", bytes({0xB0, 0x84})},
        {"rmaio_set_pidPD_imm", bytes({0xA2, 0x84})},
        {"rmaio_get_ctrl_config", bytes({0xFF, 0xFF})},
        {"rmaio_set_ctrl_config", bytes({0xFE, 0xFF})},
    };
    return rows;
}

// A protocol object with a recording handler for every reply name.
struct Bound
{
    // The version string is arbitrary here; the receive tests do not look at it.
    Protocol protocol{QStringLiteral("0.3.0.6")};
    // `handled` and `records` grow together, one entry per handler call, so the same index in both
    // belongs to the same datagram.
    QStringList handled;
    QList<Protocol::ActuatorRxData> records;

    Bound()
    {
        for (RxRow const& row : rx_rows()) {
            const QString name = QString::fromLatin1(row.name);
            // The handler keeps `this`, so a Bound must stay where it was built: a copy would
            // still record into the first object. `name` is captured by value because it dies with
            // the loop pass. The result is not checked here; handlers_bind_by_reply_name does
            // that.
            protocol.register_rx_callback(name, [this, name](Protocol::ActuatorRxData const& r) {
                handled << name;
                records << r;
            });
        }
    }
};

} // namespace

// Each slot builds its own protocol object, so routes, handlers and altered registry entries do
// not leak from one test to the next. The tests call ignoreMessage() ahead of the dispatch: Qt
// then swallows the announced debug line and fails the test if it never comes, which is how the
// reason for a refusal is checked and not just the false result.
class TestProtocolRegistry : public QObject
{
    Q_OBJECT

private slots:
    // The size is compared first and the names are looked up after. As the names in tx_rows are
    // distinct, both together prove that the registry holds exactly these 51 requests: a surplus
    // entry breaks the size, a renamed one the lookup.
    void registry_holds_every_request()
    {
        Protocol protocol(QStringLiteral("0.3.0.6"));
        QCOMPARE(protocol.tx_protocol_map.size(), std::size(tx_rows));
        for (TxRow const& row : tx_rows) {
            auto const it = protocol.tx_protocol_map.find(QString::fromLatin1(row.name));
            // On failure QVERIFY2 prints the row's name and leaves the slot, so the end iterator
            // is not dereferenced below.
            QVERIFY2(it != protocol.tx_protocol_map.end(), row.name);
            Protocol::TxProtocol const& entry = it->second;
            QCOMPARE(entry.protocol_name, QString::fromLatin1(row.name));
            QCOMPARE(entry.method, QString::fromLatin1(row.method));
            QCOMPARE(entry.req_target, QString::fromLatin1(row.target));
            // JSON requests start empty, binary ones with one zero byte.
            QCOMPARE(entry.data, QByteArray(row.method[0] != '\0' ? 0 : 1, '\0'));
            // One number and one string stand for the whole default record. They matter because
            // tx(name) without a record sends what is stored here.
            QCOMPARE(entry.tx_data.control_word, 0);
            QVERIFY(entry.tx_data.static_IP.isEmpty());
        }
        QCOMPARE(protocol.firmware_version, QStringLiteral("0.3.0.6"));
        // Routes and handlers live in maps of their own, apart from the registry, and the
        // constructor binds none.
        QVERIFY(protocol.tx_callback_map.empty());
        QVERIFY(protocol.rx_callback_map.empty());
    }

    // Looks the replies up by wire key and then compares the name, so two swapped keys are noticed
    // although both exist. An empty firmware version must not change what is registered.
    void registry_holds_every_reply()
    {
        Protocol protocol(QString{});
        QCOMPARE(protocol.rx_protocol_map.size(), size_t(32));
        for (RxRow const& row : rx_rows()) {
            auto const it = protocol.rx_protocol_map.find(row.key);
            QVERIFY2(it != protocol.rx_protocol_map.end(), row.name);
            QCOMPARE(it->second.protocol_name, QString::fromLatin1(row.name));
            // The entry repeats its own map key; both have to agree.
            QCOMPARE(it->second.key, row.key);
            QCOMPARE(it->second.rx_data.set_ack, 0);
            QVERIFY(it->second.rx_data.error_words.isEmpty());
        }
    }

    // A null builder or parser would come to light only when that name is dispatched, so the
    // function pointers are checked for the whole table. at() throws if the name or key is
    // missing, which also fails the test.
    void every_builder_and_parser_is_wired()
    {
        Protocol protocol(QString{});
        for (TxRow const& row : tx_rows) {
            QVERIFY2(protocol.tx_protocol_map.at(QString::fromLatin1(row.name)).fun_protocol != nullptr, row.name);
        }
        for (RxRow const& row : rx_rows()) {
            QVERIFY2(protocol.rx_protocol_map.at(row.key).fun_protocol != nullptr, row.name);
        }
    }

    // A route is accepted only for a name in the request registry. The refusals must leave no
    // trace: the count is still 51 after them, so a mistyped name does not create a route that
    // nothing can reach.
    void routes_bind_by_request_name()
    {
        Protocol protocol(QString{});
        for (TxRow const& row : tx_rows) {
            QVERIFY2(protocol.register_tx_callback(QString::fromLatin1(row.name), [](QByteArray const&) {}), row.name);
        }
        QCOMPARE(protocol.tx_callback_map.size(), std::size(tx_rows));
        QVERIFY(!protocol.register_tx_callback(QStringLiteral("no_such_request"), [](QByteArray const&) {}));
        // "config" is a reply name; the requests are called get_ctrl_config and set_ctrl_config.
        // The two name spaces are not mixed.
        QVERIFY(!protocol.register_tx_callback(QStringLiteral("config"), [](QByteArray const&) {}));
        QCOMPARE(protocol.tx_callback_map.count(QStringLiteral("no_such_request")), size_t(0));
        QCOMPARE(protocol.tx_callback_map.size(), std::size(tx_rows));
    }

    // Counterpart of routes_bind_by_request_name for replies. Several requests may share one reply
    // handler: "config" stands for the replies with the target "/config", whichever request asked.
    void handlers_bind_by_reply_name()
    {
        Protocol protocol(QString{});
        for (RxRow const& row : rx_rows()) {
            QVERIFY2(
                protocol.register_rx_callback(QString::fromLatin1(row.name), [](Protocol::ActuatorRxData const&) {}),
                row.name);
        }
        QCOMPARE(protocol.rx_callback_map.size(), size_t(32));
        // Request names that have no reply of their own are not reply names.
        QVERIFY(
            !protocol.register_rx_callback(QStringLiteral("set_control_word"), [](Protocol::ActuatorRxData const&) {}));
        // "/config" is the key of a reply, not its name, so binding by key is refused as well.
        QVERIFY(!protocol.register_rx_callback(QStringLiteral("/config"), [](Protocol::ActuatorRxData const&) {}));
        QCOMPARE(protocol.rx_callback_map.size(), size_t(32));
    }

    // Names must match exactly: "get_com" is one letter short and "GET_COMM" differs in case. The
    // correct name has a route, so a looser lookup would show up in `calls`. Both overloads of
    // tx() are covered, with and without a record.
    void tx_unknown_name()
    {
        Protocol protocol(QString{});
        int calls = 0;
        protocol.register_tx_callback(QStringLiteral("get_comm"), [&](QByteArray const&) { ++calls; });
        QTest::ignoreMessage(QtDebugMsg, "执行器协议中无名为get_com的协议");
        QVERIFY(!protocol.tx(QStringLiteral("get_com")));
        QTest::ignoreMessage(QtDebugMsg, "执行器协议中无名为GET_COMM的协议");
        QVERIFY(!protocol.tx(QStringLiteral("GET_COMM"), Protocol::ActuatorTxData{}));
        QCOMPARE(calls, 0);
    }

    // Takes one request through three states: no route, an empty callable as route, and a working
    // route. The first two must end with the same debug line.
    void tx_without_route_then_with_route()
    {
        Protocol protocol(QString{});
        QTest::ignoreMessage(QtDebugMsg, "get_comm的tx_protocol.fun_callback为空指针(未注册回调函数)");
        QVERIFY(!protocol.tx(QStringLiteral("get_comm")));

        // An empty callable counts as no route.
        QVERIFY(protocol.register_tx_callback(QStringLiteral("get_comm"), Protocol::TxCallback{}));
        QTest::ignoreMessage(QtDebugMsg, "get_comm的tx_protocol.fun_callback为空指针(未注册回调函数)");
        QVERIFY(!protocol.tx(QStringLiteral("get_comm")));

        QByteArray packet;
        QVERIFY(protocol.register_tx_callback(QStringLiteral("get_comm"), [&](QByteArray const& b) { packet = b; }));
        QVERIFY(protocol.tx(QStringLiteral("get_comm")));
        // The size pins the complete text of the simplest JSON request, one without a record. A
        // change of spacing or field order that alters the length is noticed here.
        QCOMPARE(packet.size(), 46);
    }

    // Adds defective entries by hand, since the registry built by the constructor has none. The
    // overload with method and target makes a JSON request, the one with a byte array a binary
    // request.
    void tx_entry_without_name_or_builder()
    {
        Protocol protocol(QString{});
        int calls = 0;
        protocol.add_tx_protocol(QStringLiteral("no_builder"), QStringLiteral("GET"), QStringLiteral("/x"), nullptr);
        // With a route bound, the missing builder is what remains to stop the call.
        QVERIFY(protocol.register_tx_callback(QStringLiteral("no_builder"), [&](QByteArray const&) { ++calls; }));
        QTest::ignoreMessage(QtDebugMsg, "no_builder的tx_protocol.fun_protocol为空指针");
        QVERIFY(!protocol.tx(QStringLiteral("no_builder")));

        // An entry with an empty name can only be reached under the empty name.
        protocol.add_tx_protocol(QString(), QByteArray(1, '\0'), &Protocol::tx_universal_fun);
        QTest::ignoreMessage(QtDebugMsg, "的tx_protocol.protocol_name为空字符串");
        QVERIFY(!protocol.tx(QString()));
        QCOMPARE(calls, 0);
    }

    // A name has one route. Binding it again overwrites the old callable instead of adding a
    // second receiver, so `first` stays 0.
    void second_route_replaces_the_first()
    {
        Protocol protocol(QString{});
        int first = 0;
        int second = 0;
        protocol.register_tx_callback(QStringLiteral("get_pvc"), [&](QByteArray const&) { ++first; });
        protocol.register_tx_callback(QStringLiteral("get_pvc"), [&](QByteArray const&) { ++second; });
        QVERIFY(protocol.tx(QStringLiteral("get_pvc")));
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
    }

    // The record passed to tx() is used for that call and must not be written back into the
    // registry entry. If it were, the second call, which passes none, would send 15 again instead
    // of the default 0.
    void tx_runs_the_route_with_the_callers_record_only_for_that_call()
    {
        Protocol protocol(QString{});
        QList<QByteArray> packets;
        protocol.register_tx_callback(QStringLiteral("set_control_word"), [&](QByteArray const& b) { packets << b; });
        Protocol::ActuatorTxData data;
        data.control_word = 15;
        QVERIFY(protocol.tx(QStringLiteral("set_control_word"), data));
        QVERIFY(protocol.tx(QStringLiteral("set_control_word")));
        QCOMPARE(packets.size(), 2);
        // The comma belongs to the search text: without it, 15 would also be found in 150.
        QVERIFY(packets[0].contains("\"control_word\": 15,"));
        QVERIFY(packets[1].contains("\"control_word\": 0,"));
    }

    // The builder must hand on the byte stored in the registry unchanged.
    void log_request_sends_its_zero_byte()
    {
        Protocol protocol(QString{});
        // "unset" tells a route that never ran from one that delivered a wrong or empty packet.
        QByteArray packet("unset");
        protocol.register_tx_callback(QStringLiteral("udp_log"), [&](QByteArray const& b) { packet = b; });
        QVERIFY(protocol.tx(QStringLiteral("udp_log")));
        QCOMPARE(packet, QByteArray(1, '\0'));
    }

    // An empty packet is a valid request here: tx() returns true and runs the route. The registry
    // entry starts with one zero byte, so the builder has to clear the data and not just leave it
    // alone.
    void image_read_request_is_empty()
    {
        Protocol protocol(QString{});
        QByteArray packet("unset");
        protocol.register_tx_callback(QStringLiteral("rmaio_get_ctrl_config"),
                                      [&](QByteArray const& b) { packet = b; });
        QVERIFY(protocol.tx(QStringLiteral("rmaio_get_ctrl_config")));
        QVERIFY(packet.isEmpty());
    }

    // ---- receiving ----

    void rx_failures_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Type>("type");
        QTest::addColumn<QStringList>("lines");

        // Emptiness is tested before the type. That is why type 9 fails here, while an unknown
        // type with data is accepted in rx_type_above_four_is_accepted_and_ignored.
        const QStringList empty_lines{QStringLiteral("data.size() == 0")};
        QTest::addRow("empty json") << QByteArray() << Type::JSON << empty_lines;
        QTest::addRow("empty fast") << QByteArray() << Type::FAST << empty_lines;
        QTest::addRow("empty log") << QByteArray() << Type::LOG << empty_lines;
        QTest::addRow("empty rmaio") << QByteArray() << Type::RMAIO << empty_lines;
        QTest::addRow("empty http") << QByteArray() << Type::HTTP << empty_lines;
        QTest::addRow("empty type 9") << QByteArray() << static_cast<Type>(9) << empty_lines;

        // Broken text is refused as a whole, even where the target could still be read: the
        // truncated row names "/measured" and lacks just its closing brace.
        const QStringList parse_error{QStringLiteral("json parse error")};
        QTest::addRow("not json") << QByteArray("hello") << Type::JSON << parse_error;
        QTest::addRow("truncated json") << QByteArray(R"({"reqTarget": "/measured", "position": 1)") << Type::JSON
                                        << parse_error;
        QTest::addRow("json with trailing garbage")
            << QByteArray(R"({"reqTarget": "/"} x)") << Type::JSON << parse_error;

        // The two lines of an unknown target: first the target as it was read, then the failed
        // lookup.
        auto no_target = [](QString const& key) {
            return QStringList{QStringLiteral("rx req_target = ") + key,
                               QStringLiteral("rx_protocol_map.count(req_target) == 0")};
        };
        // The first five are targets of SET requests that have no reply entry. "/CONFIG" shows
        // that case counts, and "config" is a reply name used where a key is needed.
        for (char const* target : {"/control_word", "/mode_of_operation", "/velocity_control", "/position_control",
                                   "/current_control", "/broadcast", "/CONFIG", "config"}) {
            QTest::addRow("json target %s", target)
                << (QByteArray(R"({"reqTarget": ")") + target + "\"}") << Type::JSON << no_target(target);
        }
        // A missing target, a target that is no string and a document that is no object are all
        // read as an empty target. They end in the lookup and not in the parse error, because the
        // text itself is valid JSON.
        QTest::addRow("json without reqTarget") << QByteArray(R"({"status": "ok"})") << Type::JSON << no_target("");
        QTest::addRow("json reqTarget a number") << QByteArray(R"({"reqTarget": 5})") << Type::JSON << no_target("");
        QTest::addRow("json array document") << QByteArray(R"(["/config"])") << Type::JSON << no_target("");
        // A JSON target must not reach the fast replies by their byte keys.
        QTest::addRow("json target 1A") << QByteArray(R"({"reqTarget": "\u001a"})") << Type::JSON
                                        << no_target(QStringLiteral("\x1a"));

        // A fast datagram is looked up by its first byte. 0x00 is the key of udp_log, but counts
        // only under LOG; JSON text leads with '{', which is no fast key.
        const QStringList no_index{QStringLiteral("rx_protocol_map.count(index) == 0")};
        QTest::addRow("fast 1B") << bytes({0x1B, 0, 0, 0}) << Type::FAST << no_index;
        QTest::addRow("fast 00 is not a log line") << bytes({0x00, 'a', 'b'}) << Type::FAST << no_index;
        QTest::addRow("fast json text") << QByteArray(R"({"reqTarget": "/"})") << Type::FAST << no_index;

        // The dispatcher prints the bytes it took as body head. With none there, the line is
        // "body_head" without a trailing blank, so that case has its own text.
        auto no_head = [](QString const& hex) {
            return QStringList{hex.isEmpty() ? QStringLiteral("body_head") : QStringLiteral("body_head ") + hex,
                               QStringLiteral("rx_protocol_map.count(body_head) == 0")};
        };
        // The body head is the two bytes after the four-byte packet head. Three bytes leave
        // nothing of it and five leave one byte, and a single byte must not be matched against the
        // one-byte keys, as the row with 00 shows.
        QTest::addRow("rmaio 3 bytes") << bytes({0x00, 0x10, 0x00}) << Type::RMAIO << no_head("");
        QTest::addRow("rmaio 5 bytes") << bytes({0x00, 0x10, 0x00, 0x00, 0x2C}) << Type::RMAIO << no_head("2C");
        QTest::addRow("rmaio 5 bytes led by log key")
            << bytes({0x00, 0x10, 0x00, 0x00, 0x00}) << Type::RMAIO << no_head("00");
        QTest::addRow("rmaio unknown head")
            << bytes({0x00, 0x10, 0x00, 0x00, 0x2D, 0x83, 0, 0, 0, 0}) << Type::RMAIO << no_head("2D 83");
        // FF FF is the key of rmaio_get_ctrl_config, but it may be reached as HTTP only.
        QTest::addRow("rmaio image marker")
            << bytes({0x00, 0x10, 0x00, 0x00, 0xFF, 0xFF, 1, 2, 3, 4}) << Type::RMAIO << no_head("FF FF");
        // HTTP data has no packet head, so the body head is read at offset 0. 2C 83 is known under
        // RMAIO and refused here; "1A 00" is compared as two bytes and so misses the one-byte key
        // 1A.
        QTest::addRow("http 1 byte") << bytes({0xFF}) << Type::HTTP << no_head("FF");
        QTest::addRow("http register head") << bytes({0x2C, 0x83, 0, 0}) << Type::HTTP << no_head("2C 83");
        QTest::addRow("http 1A") << bytes({0x1A, 0x00}) << Type::HTTP << no_head("1A 00");
    }

    // Bound has a handler for each reply name, so a missing handler cannot be what makes rx()
    // return false.
    void rx_failures()
    {
        QFETCH(QByteArray, data);
        QFETCH(Type, type);
        QFETCH(QStringList, lines);

        Bound bound;
        for (QString const& line : lines) {
            // The announcements must be made before rx() runs, since the lines are printed during
            // the call.
            QTest::ignoreMessage(QtDebugMsg, line.toUtf8().constData());
        }
        QVERIFY(!bound.protocol.rx(data, type, 5));
        QVERIFY(bound.handled.isEmpty());
    }

    // An unknown type with data returns true without running a handler. True therefore means "not
    // refused", not "a handler ran"; both datagrams would reach a handler under their proper type.
    void rx_type_above_four_is_accepted_and_ignored()
    {
        Bound bound;
        QVERIFY(bound.protocol.rx(QByteArray(R"({"reqTarget": "/"})"), static_cast<Type>(5), 1));
        QVERIFY(bound.protocol.rx(bytes({0x1A}), static_cast<Type>(-1), 1));
        QVERIFY(bound.handled.isEmpty());
    }

    // The time is not taken from the datagram: the caller passes it to rx() and the record carries
    // it unchanged, 0 included.
    void rx_json_reaches_its_handler_with_time()
    {
        Bound bound;
        QVERIFY(
            bound.protocol.rx(QByteArray(R"({"reqTarget": "/measured", "position": 1.5, "velocity": 0, "current": 0})"),
                              Type::JSON, 123456789));
        QCOMPARE(bound.handled, QStringList{QStringLiteral("get_pvc")});
        // JSON values arrive as they are written; 1.5 stays 1.5, with no angle conversion as in
        // the register replies.
        QCOMPARE(bound.records[0].position, 1.5f);
        QCOMPARE(bound.records[0].time, qint64(123456789));

        // Comm-channel datagrams are handed on with time 0.
        QVERIFY(bound.protocol.rx(QByteArray(R"({"reqTarget": "/", "status": "ok"})"), Type::JSON, 0));
        QCOMPARE(bound.handled.last(), QStringLiteral("get_comm"));
        QCOMPARE(bound.records.last().time, qint64(0));
        QCOMPARE(bound.records.last().status, QStringLiteral("ok"));
    }

    void rx_every_json_reply_reaches_its_handler_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("name");
        for (RxRow const& row : rx_rows()) {
            // Picks the JSON replies out of the shared list. None of the binary keys starts with
            // the byte of '/', so the test yields exactly the 22 JSON rows.
            if (row.key.startsWith('/')) {
                QTest::addRow("%s", row.name) << row.key << QString::fromLatin1(row.name);
            }
        }
    }

    void rx_every_json_reply_reaches_its_handler()
    {
        QFETCH(QByteArray, target);
        QFETCH(QString, name);
        Bound bound;
        // A measured-value reply reaches its handler only with its values.
        QMap<QString, QByteArray> const values = {
            {"get_pvc", R"(, "position": 1, "velocity": 2, "current": 3)"},
            {"get_pvct", R"(, "position": 1, "velocity": 2, "current": 3, "torque": 4)"},
            {"get_foc_target_pvc", R"(, "position": 1, "velocity": 2, "current": 3)"},
            {"get_ntc_temperature", R"(, "mos_temperature": 1, "armature_temperature": 2)"},
        };
        QVERIFY(bound.protocol.rx(QByteArray(R"({"reqTarget": ")") + target + "\"" + values.value(name) + "}",
                                  Type::JSON, 7));
        // Comparing the whole list also proves that no second handler ran.
        QCOMPARE(bound.handled, QStringList{name});
    }

    // Parsers append to error_words, so each datagram needs a copy of the empty record in the
    // registry. With a shared record the second reply would show 3 and 4, and an old error would
    // never go away.
    void rx_records_are_fresh_for_every_datagram()
    {
        Bound bound;
        QVERIFY(bound.protocol.rx(QByteArray(R"({"reqTarget": "/error_code", "error_code": 3})"), Type::JSON, 1));
        QVERIFY(bound.protocol.rx(QByteArray(R"({"reqTarget": "/error_code", "error_code": 4})"), Type::JSON, 2));
        QCOMPARE(bound.records.size(), 2);
        QCOMPARE(bound.records[1].error_words, QVector<int32_t>{4});
        // The stored record is the template for later datagrams and must stay empty.
        QVERIFY(bound.protocol.rx_protocol_map.at("/error_code").rx_data.error_words.isEmpty());
    }

    // A missing handler and an empty one are told apart by their debug lines. The datagram has
    // none of the measured values, yet the expected lines are about the handler: the handler is
    // looked up before the parser can refuse the data.
    void rx_without_handler()
    {
        Protocol protocol(QString{});
        QTest::ignoreMessage(QtDebugMsg, "rx_protocol.protocol_name = get_pvc");
        QTest::ignoreMessage(QtDebugMsg, "rx_callback_map.count(rx_protocol.protocol_name) == 0");
        QVERIFY(!protocol.rx(QByteArray(R"({"reqTarget": "/measured"})"), Type::JSON, 1));

        QVERIFY(protocol.register_rx_callback(QStringLiteral("get_pvc"), Protocol::RxCallback{}));
        QTest::ignoreMessage(QtDebugMsg, "rx_protocol.protocol_name = get_pvc");
        QTest::ignoreMessage(QtDebugMsg, "fun_callback == nullptr");
        QVERIFY(!protocol.rx(QByteArray(R"({"reqTarget": "/measured"})"), Type::JSON, 1));
    }

    // Adding an entry under a key already in use replaces it; that is how "/measured" loses its
    // parser here.
    void rx_entry_without_parser_or_name()
    {
        Protocol protocol(QString{});
        int calls = 0;
        protocol.add_rx_protocol(QStringLiteral("get_pvc"), "/measured", nullptr);
        protocol.register_rx_callback(QStringLiteral("get_pvc"), [&](Protocol::ActuatorRxData const&) { ++calls; });
        QTest::ignoreMessage(QtDebugMsg, "rx_protocol.protocol_name = get_pvc");
        QTest::ignoreMessage(QtDebugMsg, "rx_protocol.fun_protocol == nullptr");
        QVERIFY(!protocol.rx(QByteArray(R"({"reqTarget": "/measured"})"), Type::JSON, 1));

        // No handler can have been bound for this entry, so the line about the empty name also
        // shows that the name is checked before the handler.
        protocol.add_rx_protocol(QString(), "/nameless", &Protocol::rx_universal_fun);
        QTest::ignoreMessage(QtDebugMsg, "rx_protocol.protocol_name == \"\"");
        QVERIFY(!protocol.rx(QByteArray(R"({"reqTarget": "/nameless"})"), Type::JSON, 1));
        QCOMPARE(calls, 0);
    }

    // Under LOG the first byte selects nothing and is part of the text: "abc" arrives complete,
    // and a line that starts with 0x1A is not taken for a fast reply.
    void rx_log_goes_to_the_log_reply_whatever_it_holds()
    {
        Bound bound;
        QVERIFY(bound.protocol.rx(QByteArray("abc"), Type::LOG, 11));
        QVERIFY(bound.protocol.rx(bytes({0x1A, 'x'}), Type::LOG, 12));
        // The inner parentheses keep the comma of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(bound.handled, (QStringList{QStringLiteral("udp_log"), QStringLiteral("udp_log")}));
        QCOMPARE(bound.records[0].log_text, QStringLiteral("abc"));
        QCOMPARE(bound.records[1].time, qint64(12));
    }

    // The log path reports a handler that was never bound as "fun_callback == nullptr", the line
    // that JSON replies give only for an empty callable.
    void rx_log_without_handler()
    {
        Protocol protocol(QString{});
        QTest::ignoreMessage(QtDebugMsg, "rx_protocol.protocol_name = udp_log");
        QTest::ignoreMessage(QtDebugMsg, "fun_callback == nullptr");
        QVERIFY(!protocol.rx(QByteArray("abc"), Type::LOG, 1));
    }

    // Replaces the log entry, whose key is one zero byte, by one without a parser. The dispatcher
    // must test the pointer before it calls through it, in the log path as well.
    void rx_log_without_parser_does_not_crash()
    {
        Protocol protocol(QString{});
        protocol.add_rx_protocol(QStringLiteral("udp_log"), QByteArray(1, '\0'), nullptr);
        int calls = 0;
        protocol.register_rx_callback(QStringLiteral("udp_log"), [&](Protocol::ActuatorRxData const&) { ++calls; });
        QTest::ignoreMessage(QtDebugMsg, "rx_protocol.protocol_name = udp_log");
        QTest::ignoreMessage(QtDebugMsg, "rx_protocol.fun_protocol == nullptr");
        QVERIFY(!protocol.rx(QByteArray("abc"), Type::LOG, 1));
        QCOMPARE(calls, 0);
    }

    // Unlike the other types, LOG returns true when its entry is gone: the line is dropped without
    // being counted as a failure.
    void rx_log_without_log_entry_still_succeeds()
    {
        Protocol protocol(QString{});
        protocol.rx_protocol_map.erase(QByteArray(1, '\0'));
        QVERIFY(protocol.rx(QByteArray("abc"), Type::LOG, 1));
    }

    // A known first byte is not enough. The frame needs 13 bytes, one for the key and three floats
    // of four; the parser refuses 12, and its refusal has to keep the handler from running.
    void rx_fast_frame_of_wrong_size_runs_no_handler()
    {
        Bound bound;
        QTest::ignoreMessage(QtDebugMsg, "pvc_get_data.size() != 13");
        QVERIFY(!bound.protocol.rx(QByteArray(12, '\x1A'), Type::FAST, 1));
        QVERIFY(bound.handled.isEmpty());

        // Fast frames hold big-endian floats: 3F 80 00 00 is 1.0, 40 00 00 00 is 2.0 and C0 40 00
        // 00 is -3.0.
        QVERIFY(bound.protocol.rx(bytes({0x1A, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0xC0, 0x40, 0, 0}), Type::FAST, 9));
        QCOMPARE(bound.handled, QStringList{QStringLiteral("fast_get_pvc")});
        QCOMPARE(bound.records[0].position, 1.0f);
        QCOMPARE(bound.records[0].current, -3.0f);
        QCOMPARE(bound.records[0].time, qint64(9));
    }

    // Sizes follow from the contents: 1D needs 17 bytes (key and four floats), 1F needs 13, the
    // error reply eight words and the gains five. Zeros are enough, because the test is about
    // which handler runs.
    void rx_binary_replies_reach_their_handlers_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("name");

        QTest::addRow("fast 1A") << bytes({0x1A, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0xC0, 0x40, 0, 0}) << Type::FAST
                                 << "fast_get_pvc";
        QTest::addRow("fast 1D") << (bytes({0x1D}) + QByteArray(16, '\0')) << Type::FAST << "fast_get_pvct";
        QTest::addRow("fast 1F") << (bytes({0x1F}) + QByteArray(12, '\0')) << Type::FAST << "fast_get_foc_target_pvc";
        // Register replies: head 00 10 00 00, then the first body head decides.
        QTest::addRow("rmaio measured") << (bytes({0x00, 0x10, 0x00, 0x00, 0x2C, 0x83}) + QByteArray(16, '\0')
                                            + bytes({0x48, 0x87}) + QByteArray(12, '\0'))
                                        << Type::RMAIO << "rmaio_get_rt";
        QTest::addRow("rmaio errors") << (bytes({0x00, 0x10, 0x00, 0x00, 0x5C, 0x86}) + QByteArray(32, '\0'))
                                      << Type::RMAIO << "rmaio_get_err";
        QTest::addRow("rmaio gains") << (bytes({0x00, 0x10, 0x00, 0x00, 0xB0, 0x84}) + QByteArray(20, '\0'))
                                     << Type::RMAIO << "rmaio_get_pidPD_imm";
        // A write acknowledgement holds a status word in place of register values.
        QTest::addRow("rmaio gains written")
            << bytes({0x00, 0x10, 0x00, 0x00, 0xA2, 0x84, 0, 0, 0, 0}) << Type::RMAIO << "rmaio_set_pidPD_imm";
        // The image is 4096 bytes with its two marker bytes included.
        QTest::addRow("image read") << (bytes({0xFF, 0xFF}) + QByteArray(4094, '\0')) << Type::HTTP
                                    << "rmaio_get_ctrl_config";
        QTest::addRow("image written") << bytes({0xFE, 0xFF}) << Type::HTTP << "rmaio_set_ctrl_config";
    }

    void rx_binary_replies_reach_their_handlers()
    {
        QFETCH(QByteArray, data);
        QFETCH(Type, type);
        QFETCH(QString, name);
        Bound bound;
        // The HTTP rows are dispatched with time 0 and the others with 77; either has to come back
        // unchanged.
        const qint64 time = type == Type::HTTP ? 0 : 77;
        QVERIFY(bound.protocol.rx(data, type, time));
        QCOMPARE(bound.handled, QStringList{name});
        QCOMPARE(bound.records[0].time, time);
    }

    // The first handler replaces its own map entry while it runs. The dispatcher must therefore
    // call a copy of the callable: if it ran the one in the map, rebinding would destroy the
    // captures still in use. The new handler takes over from the next datagram.
    void handler_that_rebinds_itself_is_safe()
    {
        Protocol protocol(QString{});
        int first = 0;
        int second = 0;
        protocol.register_rx_callback(QStringLiteral("get_comm"), [&](Protocol::ActuatorRxData const&) {
            ++first;
            protocol.register_rx_callback(QStringLiteral("get_comm"),
                                          [&](const Protocol::ActuatorRxData&) { ++second; });
        });
        QVERIFY(protocol.rx(QByteArray(R"({"reqTarget": "/"})"), Type::JSON, 1));
        QVERIFY(protocol.rx(QByteArray(R"({"reqTarget": "/"})"), Type::JSON, 1));
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
    }
};

// Runs the slots under a QCoreApplication, without a display. The moc output is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same translation
// unit.
QTEST_GUILESS_MAIN(TestProtocolRegistry)
#include "tst_protocol_registry.moc"
