/*
 * Turns named actuator requests into packets and incoming datagrams into records, and hands both
 * on through callbacks registered by name. The constructor fills two tables: requests are found by
 * name, replies by a key cut from the datagram in a way that depends on its channel. tx copies a
 * table entry, adds the caller's values, runs the entry's builder and gives the bytes to the
 * route; rx decodes into a fresh record and gives that to the handler. A name without a callback
 * is refused. The type and error catalogues are shared by all instances, loaded separately, and
 * replaced as whole sets.
 */
#include "protocol/actuator_protocol.h"

#include "shell/main_more.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

// --- Registry and dispatch ---
ActuatorProtocol::ActuatorProtocol(const QString& firmware_version_)
    : firmware_version(firmware_version_)
{
    // The method strings go unchanged into the "method" member of the JSON requests below; the
    // binary requests have none.
    const QString get = QStringLiteral("GET");
    const QString set = QStringLiteral("SET");
    // Binary requests start with one zero byte; their builders replace it
    // (the log route sends it as it stands).
    const QByteArray bin(1, '\0');

    // Requests are looked up by their first argument, so two of them may share a target: reading
    // the communication and the control configuration both use GET "/config", and their builders
    // add a "property" that tells them apart.
    add_tx_protocol("get_comm", get, "/", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("get_comm_config", get, "/config", &ActuatorProtocol::tx_get_comm_config);
    add_tx_protocol("set_comm_config", set, "/config", &ActuatorProtocol::tx_set_comm_config);
    add_tx_protocol("reboot_comm", set, "/reboot", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota", set, "/ota", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota_test", set, "/ota_test", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota_devel", set, "/ota_devel", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota_cloud", set, "/ota_cloud", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota_custom", set, "/ota_custom", &ActuatorProtocol::tx_ota_custom);
    add_tx_protocol("ota_driver", set, "/ota_driver", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota_driver_test", set, "/ota_driver_test", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota_driver_devel", set, "/ota_driver_devel", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota_driver_cloud", set, "/ota_driver_cloud", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota_driver_custom", set, "/ota_driver_custom", &ActuatorProtocol::tx_ota_custom);
    add_tx_protocol("get_error_code", get, "/error_code", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("get_pvc", get, "/measured", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("get_pvct", get, "/PVCT", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("get_foc_target_pvc", get, "/foc_target_PVC", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("get_ntc_temperature", get, "/get_ntc_temperature", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("get_flag_of_operation", get, "/flag_of_operation", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("set_flag_of_operation", set, "/flag_of_operation", &ActuatorProtocol::tx_flag_of_operation);
    add_tx_protocol("get_pid_param", get, "/pid_param", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("get_pid_param_imm", get, "/pid_param_imm", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("set_pid_param", set, "/pid_param", &ActuatorProtocol::tx_pid_param);
    add_tx_protocol("set_pid_param_imm", set, "/pid_param_imm", &ActuatorProtocol::tx_pid_param_imm);
    add_tx_protocol("get_ctrl_config", get, "/config", &ActuatorProtocol::tx_get_ctrl_config);
    add_tx_protocol("set_ctrl_config", set, "/config", &ActuatorProtocol::tx_set_ctrl_config);
    add_tx_protocol("set_control_word", set, "/control_word", &ActuatorProtocol::tx_set_control_word);
    add_tx_protocol("set_mode_of_operation", set, "/mode_of_operation", &ActuatorProtocol::tx_set_mode_of_operation);
    add_tx_protocol("set_velocity_control", set, "/velocity_control", &ActuatorProtocol::tx_set_velocity_control);
    add_tx_protocol("set_position_control", set, "/position_control", &ActuatorProtocol::tx_set_position_control);
    add_tx_protocol("set_current_control", set, "/current_control", &ActuatorProtocol::tx_set_current_control);
    // Uses the builder that also asks for an answer, because rx has an entry for "/set_abs_zero"
    // whose handler waits on that reply.
    add_tx_protocol("set_abs_zero", set, "/set_abs_zero", &ActuatorProtocol::tx_universal_fun_need_reply);

    // Binary requests (register-IO, log, configuration image, third-generation
    // firmware address).
    add_tx_protocol("udp_log", bin, &ActuatorProtocol::tx_bypass_fun);
    // From here on the builder makes the whole packet. The name is what callers and routes use; it
    // does not appear in the bytes sent.
    add_tx_protocol("rmaio_get_rt", bin, &ActuatorProtocol::tx_rmaio_get_rt);
    add_tx_protocol("rmaio_get_err", bin, &ActuatorProtocol::tx_rmaio_get_err);
    add_tx_protocol("rmaio_get_pidPD_imm", bin, &ActuatorProtocol::tx_rmaio_get_pidPD_imm);
    add_tx_protocol("rmaio_set_pidPD_imm", bin, &ActuatorProtocol::tx_rmaio_set_pidPD_imm);
    add_tx_protocol("rmaio_set_ctrl_word", bin, &ActuatorProtocol::tx_rmaio_set_ctrl_word);
    add_tx_protocol("rmaio_set_ctrl_mode", bin, &ActuatorProtocol::tx_rmaio_set_ctrl_mode);
    add_tx_protocol("rmaio_set_pffvffc", bin, &ActuatorProtocol::tx_rmaio_set_pffvffc);
    add_tx_protocol("rmaio_set_vffc", bin, &ActuatorProtocol::tx_rmaio_set_vffc);
    add_tx_protocol("rmaio_set_c", bin, &ActuatorProtocol::tx_rmaio_set_c);
    add_tx_protocol("rmaio_set_pvfft", bin, &ActuatorProtocol::tx_rmaio_set_pvfft);
    add_tx_protocol("rmaio_set_pffvfft", bin, &ActuatorProtocol::tx_rmaio_set_pffvfft);
    add_tx_protocol("rmaio_set_vfft", bin, &ActuatorProtocol::tx_rmaio_set_vfft);
    add_tx_protocol("rmaio_set_t", bin, &ActuatorProtocol::tx_rmaio_set_t);
    add_tx_protocol("rmaio_get_ctrl_config", bin, &ActuatorProtocol::tx_rmaio_get_ctrl_config);
    add_tx_protocol("rmaio_set_ctrl_config", bin, &ActuatorProtocol::tx_rmaio_set_ctrl_config);
    add_tx_protocol("rmaio_ota_custom", bin, &ActuatorProtocol::tx_rmaio_ota_custom);
    add_tx_protocol("rmaio_ota_driver_custom", bin, &ActuatorProtocol::tx_rmaio_ota_driver_custom);

    // Replies are found by key, while handlers are registered under the name in the first
    // argument. A read and a write that answer on one target therefore share one entry and one
    // handler, such as "pid_param" for both requests on "/pid_param"; the decoder sets set_ack to
    // tell them apart.
    add_rx_protocol("get_comm", "/", &ActuatorProtocol::rx_get_comm);
    add_rx_protocol("reboot_comm", "/reboot", &ActuatorProtocol::rx_universal_fun);
    for (const char* ota : {"ota", "ota_test", "ota_devel", "ota_cloud", "ota_custom", "ota_driver",
                            "ota_driver_test", "ota_driver_devel", "ota_driver_cloud", "ota_driver_custom"}) {
        // Works because each of these names equals its target without the slash: "ota_test"
        // answers as "/ota_test". An upgrade request whose name and target differ needs a line of
        // its own.
        add_rx_protocol(ota, QByteArray("/") + ota, &ActuatorProtocol::rx_universal_fun);
    }
    add_rx_protocol("get_error_code", "/error_code", &ActuatorProtocol::rx_get_error_code);
    add_rx_protocol("get_pvc", "/measured", &ActuatorProtocol::rx_get_pvc);
    add_rx_protocol("get_pvct", "/PVCT", &ActuatorProtocol::rx_get_pvct);
    add_rx_protocol("get_foc_target_pvc", "/foc_target_PVC", &ActuatorProtocol::rx_foc_target_pvc);
    add_rx_protocol("get_ntc_temperature", "/get_ntc_temperature", &ActuatorProtocol::rx_get_ntc_temperature);
    add_rx_protocol("flag_of_operation", "/flag_of_operation", &ActuatorProtocol::rx_flag_of_operation);
    add_rx_protocol("pid_param", "/pid_param", &ActuatorProtocol::rx_pid_param);
    add_rx_protocol("pid_param_imm", "/pid_param_imm", &ActuatorProtocol::rx_pid_param_imm);
    add_rx_protocol("set_abs_zero", "/set_abs_zero", &ActuatorProtocol::rx_universal_fun);
    add_rx_protocol("config", "/config", &ActuatorProtocol::rx_config);

    // The keys of fast frames are one raw byte. The length is given explicitly in each binary key,
    // since a zero byte, as in the log key below, would otherwise end the string and leave an
    // empty key.
    add_rx_protocol("fast_get_pvc", QByteArray("\x1A", 1), &ActuatorProtocol::rx_fast_get_pvc);
    add_rx_protocol("fast_get_pvct", QByteArray("\x1D", 1), &ActuatorProtocol::rx_fast_get_pvct);
    add_rx_protocol("fast_get_foc_target_pvc", QByteArray("\x1F", 1), &ActuatorProtocol::rx_fast_get_foc_target_pvc);
    add_rx_protocol("udp_log", QByteArray("\x00", 1), &ActuatorProtocol::rx_udp_log);
    // Register-IO keys are the little-endian first body head of the reply.
    add_rx_protocol("rmaio_get_rt", QByteArray("\x2C\x83", 2), &ActuatorProtocol::rx_rmaio_get_rt);
    // The two bytes stand in the order in which they arrive, low byte first: 5C 86 is the head
    // 0x865C.
    add_rx_protocol("rmaio_get_err", QByteArray("\x5C\x86", 2), &ActuatorProtocol::rx_rmaio_get_err);
    add_rx_protocol("rmaio_get_pidPD_imm", QByteArray("\xB0\x84", 2), &ActuatorProtocol::rx_rmaio_get_pidPD_imm);
    // This reply only confirms the write, so it needs no decoding, yet it must have an entry or rx
    // would reject it as unknown.
    add_rx_protocol("rmaio_set_pidPD_imm", QByteArray("\xA2\x84", 2), &ActuatorProtocol::rx_bypass_fun);
    // Markers the HTTP thread writes over an image transfer's result.
    add_rx_protocol("rmaio_get_ctrl_config", QByteArray("\xFF\xFF", 2), &ActuatorProtocol::rx_get_ctrl_config);
    // The write marker has a key of its own so that a finished upload reaches another handler than
    // a downloaded image does.
    add_rx_protocol("rmaio_set_ctrl_config", QByteArray("\xFE\xFF", 2), &ActuatorProtocol::rx_set_ctrl_config);
}

// Registers a JSON request. Assigning through the map index means that a second registration under
// the same name replaces the first one whole. `data` stays empty here; the builder fills it in the
// copy made for each send.
void ActuatorProtocol::add_tx_protocol(const QString& name, const QString& method, const QString& req_target,
                                       TxFun fun)
{
    TxProtocol entry;
    entry.protocol_name = name;
    entry.method = method;
    entry.req_target = req_target;
    entry.fun_protocol = fun;
    tx_protocol_map[name] = entry;
}

// Registers a binary request. Method and target stay empty, and `data` is the starting content a
// builder may keep, as tx_bypass_fun does, or replace.
void ActuatorProtocol::add_tx_protocol(const QString& name, const QByteArray& data, TxFun fun)
{
    TxProtocol entry;
    entry.protocol_name = name;
    entry.fun_protocol = fun;
    entry.data = data;
    tx_protocol_map[name] = entry;
}

// Registers a reply under the bytes that identify it. A second entry with the same key replaces
// the first, so keys must differ across all channels, not just within one.
void ActuatorProtocol::add_rx_protocol(const QString& name, const QByteArray& key, RxFun fun)
{
    RxProtocol entry;
    entry.protocol_name = name;
    entry.key = key;
    entry.fun_protocol = fun;
    rx_protocol_map[key] = entry;
}

// Sets the route for a request. The registry is searched first, so a misspelt name returns false
// and stores nothing instead of leaving a callback that no request can reach. Registering again
// replaces the earlier route.
bool ActuatorProtocol::register_tx_callback(const QString& name, TxCallback callback)
{
    for (const auto& item : tx_protocol_map) {
        if (item.second.protocol_name == name) {
            tx_callback_map[name] = std::move(callback);
            return true;
        }
    }
    return false;
}

// Sets the handler for a reply, compared by the entry's name and not by its key. The name must be
// one from the reply table: "flag_of_operation" is accepted, while the request name
// "get_flag_of_operation" returns false.
bool ActuatorProtocol::register_rx_callback(const QString& name, RxCallback callback)
{
    for (const auto& item : rx_protocol_map) {
        if (item.second.protocol_name == name) {
            rx_callback_map[name] = std::move(callback);
            return true;
        }
    }
    return false;
}

// Sends a request without values of its own; the builder then works with the tx_data held in the
// registry entry.
bool ActuatorProtocol::tx(const QString& name)
{
    return tx_entry(name, nullptr);
}

// The values are passed on by address but copied inside tx_entry before the builder runs, so the
// caller's object is left unchanged.
bool ActuatorProtocol::tx(const QString& name, const ActuatorTxData& data)
{
    return tx_entry(name, &data);
}

// The common path of both tx forms: find the entry, check it, check the route, build, send. True
// means that the packet was handed to the route; it says nothing about whether the actuator
// received or accepted it.
bool ActuatorProtocol::tx_entry(const QString& name, const ActuatorTxData* data)
{
    const auto found = tx_protocol_map.find(name);
    if (found == tx_protocol_map.end()) {
        qDebug().noquote() << QStringLiteral("执行器协议中无名为") + name + QStringLiteral("的协议");
        return false;
    }
    // Work on a copy: the registry entry is the template for every send.
    TxProtocol entry = found->second;
    // An entry stored by add_tx_protocol carries its own name and builder, so this check and the
    // next guard against a registration made with an empty name or a null function.
    if (entry.protocol_name.isEmpty()) {
        qDebug().noquote() << name + QStringLiteral("的tx_protocol.protocol_name为空字符串");
        return false;
    }
    if (entry.fun_protocol == nullptr) {
        qDebug().noquote() << name + QStringLiteral("的tx_protocol.fun_protocol为空指针");
        return false;
    }
    // The route is checked before anything is built. A name without a route and a route registered
    // as an empty callback are treated alike.
    const auto route = tx_callback_map.find(name);
    if (route == tx_callback_map.end() || !route->second) {
        qDebug().noquote() << name + QStringLiteral("的tx_protocol.fun_callback为空指针(未注册回调函数)");
        return false;
    }
    // Replaces all values of the copy at once. Fields the caller did not set keep the defaults of
    // the caller's own object, not those of the registry entry.
    if (data != nullptr) {
        entry.tx_data = *data;
    }
    // A builder refuses only a request it cannot build whole (a short
    // configuration image); sending its empty packet would turn into an
    // empty write on the actuator.
    if (!(this->*entry.fun_protocol)(entry)) {
        qDebug().noquote() << name + QStringLiteral("的数据包无法生成，未发送");
        return false;
    }
    // A route may rebind routes while it runs; call our own copy.
    const TxCallback send = route->second;
    // Runs in the caller's thread, before tx returns; whatever the route does to reach another
    // thread is its own matter.
    send(entry.data);
    return true;
}

// Tells whether a key has the form its channel uses: a leading slash for JSON, one non-zero byte
// for fast frames, two bytes that are not an image marker for register replies, and a marker for
// HTTP results. rx asks this before it searches the shared map.
bool ActuatorProtocol::key_fits_channel(const QByteArray& key, Type type)
{
    // Keys of different channels share one map; a datagram may only reach a
    // reply of its own channel (a fast frame led by 00 is not a log line, a
    // register packet led by FF FF is not an image read).
    const bool image_marker = key == QByteArray("\xFF\xFF", 2) || key == QByteArray("\xFE\xFF", 2);
    // Log datagrams end in the false below: rx serves them by name before it forms a key, so no
    // key belongs to that channel.
    switch (type) {
    case Type::JSON:
        return key.startsWith('/');
    case Type::FAST:
        return key.size() == 1 && key.at(0) != '\0';
    case Type::RMAIO:
        return key.size() == 2 && !image_marker;
    case Type::HTTP:
        return image_marker;
    case Type::LOG:
        break;
    }
    return false;
}

// Takes one datagram from the channel given by `type` and brings it to its handler. False means
// that it was empty, malformed, unknown, without a handler or refused by its decoder; in those
// cases no handler runs. `time` is passed through to the record untouched.
bool ActuatorProtocol::rx(const QByteArray& data, const Type& type, const qint64& time)
{
    if (data.isEmpty()) {
        qDebug() << "data.size() == 0";
        return false;
    }
    // A type numbered above HTTP is reported as handled, with no decoding and no callback.
    if (static_cast<uint32_t>(type) > static_cast<uint32_t>(Type::HTTP)) {
        return true;
    }

    // Log text has no key at its front, so the entry is found by its name instead. The key it is
    // registered under only gives it a place in the map.
    if (type == Type::LOG) {
        for (const auto& item : rx_protocol_map) {
            if (item.second.protocol_name != QLatin1String("udp_log")) {
                continue;
            }
            // A missing or empty handler ends the search with false before any text is decoded.
            const auto handler = rx_callback_map.find(item.second.protocol_name);
            if (handler == rx_callback_map.end() || !handler->second) {
                qDebug().noquote() << "rx_protocol.protocol_name = " + item.second.protocol_name;
                qDebug() << "fun_callback == nullptr";
                return false;
            }
            if (item.second.fun_protocol == nullptr) {
                qDebug().noquote() << "rx_protocol.protocol_name = " + item.second.protocol_name;
                qDebug() << "rx_protocol.fun_protocol == nullptr";
                return false;
            }
            const RxProtocol entry = item.second;
            if (!rx_entry(data, entry, time)) {
                return false;
            }
        }
        return true;
    }

    // Holds the bytes that identify the reply; each channel keeps them in another place.
    QByteArray key;
    // Cleared when a datagram ends before its two-byte key does. JSON and fast frames do not need
    // it: the datagram is known not to be empty, so one byte is there, and a JSON key is judged by
    // its slash.
    bool key_complete = true;
    switch (type) {
    case Type::JSON: {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
        if (error.error != QJsonParseError::NoError) {
            qDebug() << "json parse error";
            return false;
        }
        // An array at the top gives an empty object here, and a target that is missing or not text
        // gives an empty key. Both fail the slash test later and end as an unknown reply.
        const QJsonValue target = doc.object().value(QStringLiteral("reqTarget"));
        key = target.isString() ? target.toString().toUtf8() : QByteArray();
        break;
    }
    case Type::FAST:
        key = data.left(1);
        break;
    // The first body head follows four leading bytes, so the key is bytes 4 and 5. A datagram of
    // five bytes would yield a key of one byte; the size test makes sure that it is never looked
    // up.
    case Type::RMAIO:
        key = data.mid(4, 2);
        key_complete = data.size() >= 6;
        break;
    // The marker occupies the first two bytes of the transfer's result, so the key is read at the
    // very front.
    case Type::HTTP:
        key = data.left(2);
        key_complete = data.size() >= 2;
        break;
    case Type::LOG:
        break;
    }

    // Both conditions come before the search: a cut-off key or one of another channel counts as
    // unknown even if the map holds it. A register reply with FF FF at bytes 4 and 5, for example,
    // does not reach the image decoder.
    const auto found = key_complete && key_fits_channel(key, type) ? rx_protocol_map.find(key) : rx_protocol_map.end();
    // Only the log text differs by channel; the result is false for each of them.
    if (found == rx_protocol_map.end()) {
        switch (type) {
        case Type::JSON:
            qDebug().noquote() << "rx req_target = " + QString::fromUtf8(key);
            qDebug() << "rx_protocol_map.count(req_target) == 0";
            break;
        case Type::FAST:
            qDebug() << "rx_protocol_map.count(index) == 0";
            break;
        default:
            // Prints the key as spaced upper-case hex, so the bytes 2C 83 appear as "body_head 2C
            // 83", in arrival order rather than as one number.
            qDebug().noquote() << (key.isEmpty() ? QByteArray("body_head") : "body_head " + key.toHex(' ').toUpper());
            qDebug() << "rx_protocol_map.count(body_head) == 0";
            break;
        }
        return false;
    }

    // A copy, like every dispatch: the handler may touch the registry.
    const RxProtocol entry = found->second;
    if (entry.protocol_name.isEmpty()) {
        qDebug() << "rx_protocol.protocol_name == \"\"";
        return false;
    }
    if (entry.fun_protocol == nullptr) {
        qDebug().noquote() << "rx_protocol.protocol_name = " + entry.protocol_name;
        qDebug() << "rx_protocol.fun_protocol == nullptr";
        return false;
    }
    // The handler is checked before decoding, so a reply nobody has registered for costs no work.
    // Having no registration and having registered an empty callback are logged separately.
    const auto handler = rx_callback_map.find(entry.protocol_name);
    if (handler == rx_callback_map.end()) {
        qDebug().noquote() << "rx_protocol.protocol_name = " + entry.protocol_name;
        qDebug() << "rx_callback_map.count(rx_protocol.protocol_name) == 0";
        return false;
    }
    if (!handler->second) {
        qDebug().noquote() << "rx_protocol.protocol_name = " + entry.protocol_name;
        qDebug() << "fun_callback == nullptr";
        return false;
    }
    return rx_entry(data, entry, time);
}

// Decodes, stamps and delivers one datagram. If the decoder returns false the handler does not
// run, so a handler never sees a record whose decoder has refused the data.
bool ActuatorProtocol::rx_entry(const QByteArray& data, const RxProtocol& entry, const qint64& time)
{
    // Every datagram is decoded into its own fresh record.
    ActuatorRxData record = entry.rx_data;
    if (!(this->*entry.fun_protocol)(data, record)) {
        return false;
    }
    // Set after decoding, so that the arrival time given by the caller stands whatever the decoder
    // has written.
    record.time = time;
    const auto handler = rx_callback_map.find(entry.protocol_name);
    if (handler == rx_callback_map.end() || !handler->second) {
        return false;
    }
    // The handler is copied before the call, because it may register a new callback under its own
    // name and so replace the stored one while it is still running.
    const RxCallback handle = handler->second;
    handle(record);
    return true;
}

// --- JSON requests and replies ---
namespace {

// The actuators take Qt's indented form; QJsonObject keeps keys sorted, so
// the order in which members are inserted here does not matter.
QJsonObject json_request_head(const ActuatorProtocol::TxProtocol& entry)
{
    // Starts each JSON request with its method and target; the builders add their own members and
    // finish with json_request_store.
    QJsonObject obj;
    obj.insert(QStringLiteral("method"), entry.method);
    obj.insert(QStringLiteral("reqTarget"), entry.req_target);
    return obj;
}

// Turns the finished object into the bytes to send. This overwrites `data`, so it has to be the
// last step of a builder: members added to the object afterwards would not go out.
void json_request_store(ActuatorProtocol::TxProtocol& entry, const QJsonObject& obj)
{
    entry.data = QJsonDocument(obj).toJson();
}

// Widening keeps the float's exact value: 0.1f goes out as 0.10000000149011612.
QJsonValue json_number(float value)
{
    // JSON has no form for NaN or infinity; Qt writes such a value as null.
    return QJsonValue(static_cast<double>(value));
}

// "192.168.1.7" -> [192, 168, 1, 7]; every piece is kept, a piece that is not
// a 32-bit decimal integer becomes 0 ("" -> [0], "1..2" -> [1, 0, 2]).
QJsonArray json_address_array(const QString& text)
{
    // The number of pieces is not forced to four here, and the only limit on a piece is the range
    // of int, so "300" stays 300. A text that is not a plain dotted address therefore still gives
    // an array.
    QJsonArray array;
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (const QString& piece : pieces) {
        bool ok = false;
        const int value = piece.toInt(&ok, 10);
        array.append(ok ? value : 0);
    }
    return array;
}

// Replies are read from their top-level object; anything else is not a reply.
bool json_reply_object(const QByteArray& data, QJsonObject& obj)
{
    // Parses a reply for the decoders below. `obj` is written only on success, so the caller must
    // return on false without using it.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qDebug() << "json reply is not an object";
        return false;
    }
    obj = doc.object();
    return true;
}

// Whole number in [low, high], else nothing.
bool json_whole_number(const QJsonValue& value, double low, double high, double& out)
{
    // Accepts a JSON number without a fraction inside the given range: 3.0 passes, 3.5 fails
    // because casting it gives 3. Text such as "3" fails too. `out` keeps its earlier value on
    // failure.
    if (!value.isDouble()) {
        return false;
    }
    // The range test is written in the negated form so that a NaN, which fails both comparisons,
    // is refused as well.
    const double d = value.toDouble();
    // The range test comes first, so the cast below cannot overflow.
    if (!(d >= low && d <= high) || static_cast<double>(static_cast<int64_t>(d)) != d) {
        return false;
    }
    out = d;
    return true;
}

} // namespace

// A missing key, a null or a number sent as text reads as 0, so a caller cannot tell these from a
// real zero; decoders that need to know test the key with contains first.
float ActuatorProtocol::json_read_float(const QJsonObject& obj, const QString& key)
{
    const QJsonValue value = obj.value(key);
    return value.isDouble() ? static_cast<float>(value.toDouble()) : 0.0f;
}

// Reads a whole number that fits 32 bits, and gives 0 for anything else. It neither rounds nor
// wraps: 2.5 and 3000000000 both become 0.
int32_t ActuatorProtocol::json_read_int(const QJsonObject& obj, const QString& key)
{
    double d = 0.0;
    if (!json_whole_number(obj.value(key), -2147483648.0, 2147483647.0, d)) {
        return 0;
    }
    return static_cast<int32_t>(d);
}

// A value that is not text, numbers included, gives an empty string.
QString ActuatorProtocol::json_read_string(const QJsonObject& obj, const QString& key)
{
    const QJsonValue value = obj.value(key);
    return value.isString() ? value.toString() : QString();
}

// Strict: only a JSON true counts. A number 1 or the text "true" reads as false.
bool ActuatorProtocol::json_read_bool(const QJsonObject& obj, const QString& key)
{
    const QJsonValue value = obj.value(key);
    return value.isBool() && value.toBool();
}

QString ActuatorProtocol::json_read_address(const QJsonObject& obj, const QString& key)
{
    const QJsonArray array = obj.value(key).toArray();
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        double d = 0.0;
        const bool whole = i < array.size() && json_whole_number(array.at(i), -2147483648.0, 2147483647.0, d);
        parts << QString::number(whole ? static_cast<int32_t>(d) : 0);
    }
    return parts.join(QLatin1Char('.'));
}

// Reads a 32-bit error word that firmware may write as a signed or as an unsigned number. The
// allowed range spans both, and the result is the same bit pattern either way: 2147483648 and
// -2147483648 both give the word with only the top bit set.
int32_t ActuatorProtocol::json_read_error_word(const QJsonObject& obj, const QString& key)
{
    const QJsonValue value = obj.value(key);
    double d = 0.0;
    if (json_whole_number(value, -2147483648.0, 4294967295.0, d)) {
        // Words above 2^31-1 arrive unsigned; keep their bit pattern.
        return d < 0 ? static_cast<int32_t>(d) : static_cast<int32_t>(static_cast<uint32_t>(d));
    }
    // A number that is no 32-bit word is logged and then read as 0. A missing key or a value of
    // another type gives 0 without a log line.
    if (value.isDouble()) {
        qDebug().noquote() << "error word is not a 32-bit word:" << key << QString::number(value.toDouble(), 'g', 17);
    }
    return 0;
}

// Builds a request made up of the head alone. One function serves many names because the method
// and the target come from the registry entry.
bool ActuatorProtocol::tx_universal_fun(TxProtocol& entry)
{
    json_request_store(entry, json_request_head(entry));
    return true;
}

// Like tx_universal_fun, but asks the actuator to answer, which this request does not get by
// default.
bool ActuatorProtocol::tx_universal_fun_need_reply(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("reply_enable"), true);
    json_request_store(entry, obj);
    return true;
}

// Serves both firmware kinds: the target in the entry, "/ota_custom" or "/ota_driver_custom",
// decides which one is upgraded, and "property" carries the version.
bool ActuatorProtocol::tx_ota_custom(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("property"), entry.tx_data.ota_version);
    json_request_store(entry, obj);
    return true;
}

// The property names which of the two reads on "/config" is meant. rx_config finds the same text
// in the reply and chooses the fields to decode by it.
bool ActuatorProtocol::tx_get_comm_config(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("property"), QStringLiteral("get_comm_config"));
    json_request_store(entry, obj);
    return true;
}

// Counterpart of tx_get_comm_config on the same target; only the property differs, so the two
// texts must stay distinct.
bool ActuatorProtocol::tx_get_ctrl_config(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("property"), QStringLiteral("get_ctrl_config"));
    json_request_store(entry, obj);
    return true;
}

// The encoder switch is taken from flag_actuator_double_encoder_enable, although its JSON key
// lacks the prefix. tx_set_ctrl_config sends the same key from a different field, so a caller has
// to fill the field that belongs to the request it sends.
bool ActuatorProtocol::tx_flag_of_operation(TxProtocol& entry)
{
    const ActuatorTxData& d = entry.tx_data;
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("actuator_double_encoder_enable"), d.flag_actuator_double_encoder_enable);
    obj.insert(QStringLiteral("flag_do_use_store_motor_param"), d.flag_do_use_store_motor_param);
    obj.insert(QStringLiteral("flag_do_use_store_pid_param"), d.flag_do_use_store_pid_param);
    obj.insert(QStringLiteral("reply_enable"), true);
    json_request_store(entry, obj);
    return true;
}

// Sends the stored gains. All five go out each time, so a gain the caller left unset is sent with
// its default; read the gains first to change just one.
bool ActuatorProtocol::tx_pid_param(TxProtocol& entry)
{
    const ActuatorTxData& d = entry.tx_data;
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("control_position_kp"), json_number(d.control_position_kp));
    obj.insert(QStringLiteral("control_velocity_kp"), json_number(d.control_velocity_kp));
    obj.insert(QStringLiteral("control_velocity_ki"), json_number(d.control_velocity_ki));
    obj.insert(QStringLiteral("control_PD_kp"), json_number(d.control_PD_kp));
    obj.insert(QStringLiteral("control_PD_kd"), json_number(d.control_PD_kd));
    obj.insert(QStringLiteral("reply_enable"), true);
    json_request_store(entry, obj);
    return true;
}

// Sends the gains in force, from the fields ending in "_imm" and under keys with the same ending.
// Filling the fields without it has no effect on this request.
bool ActuatorProtocol::tx_pid_param_imm(TxProtocol& entry)
{
    const ActuatorTxData& d = entry.tx_data;
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("control_position_kp_imm"), json_number(d.control_position_kp_imm));
    obj.insert(QStringLiteral("control_velocity_kp_imm"), json_number(d.control_velocity_kp_imm));
    obj.insert(QStringLiteral("control_velocity_ki_imm"), json_number(d.control_velocity_ki_imm));
    obj.insert(QStringLiteral("control_PD_kp_imm"), json_number(d.control_PD_kp_imm));
    obj.insert(QStringLiteral("control_PD_kd_imm"), json_number(d.control_PD_kd_imm));
    obj.insert(QStringLiteral("reply_enable"), true);
    json_request_store(entry, obj);
    return true;
}

// The word goes out as a JSON number, for example 15 to switch the output on or 6 to switch it
// off. An answer is requested, unlike for the set-points below.
bool ActuatorProtocol::tx_set_control_word(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("control_word"), entry.tx_data.control_word);
    obj.insert(QStringLiteral("property"), QString(""));
    obj.insert(QStringLiteral("reply_enable"), true);
    json_request_store(entry, obj);
    return true;
}

// The mode is passed on as given; which numbers exist depends on the actuator's generation, see
// ActuatorGeneration::mode_request.
bool ActuatorProtocol::tx_set_mode_of_operation(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("mode_of_operation"), entry.tx_data.mode_of_operation);
    obj.insert(QStringLiteral("property"), QString(""));
    obj.insert(QStringLiteral("reply_enable"), true);
    json_request_store(entry, obj);
    return true;
}

// Set-points carry no reply_enable, so these frequent requests do not ask for an answer.
bool ActuatorProtocol::tx_set_current_control(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("current"), json_number(entry.tx_data.current));
    obj.insert(QStringLiteral("property"), QString(""));
    json_request_store(entry, obj);
    return true;
}

// The feed-forward current is sent each time, also when it is 0.
bool ActuatorProtocol::tx_set_velocity_control(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("velocity"), json_number(entry.tx_data.velocity));
    obj.insert(QStringLiteral("current_ff"), json_number(entry.tx_data.current_ff));
    obj.insert(QStringLiteral("property"), QString(""));
    json_request_store(entry, obj);
    return true;
}

// Sends the target with both feed-forward values. Unlike the register requests further down, the
// JSON ones pass position and velocity on without a change of unit.
bool ActuatorProtocol::tx_set_position_control(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("position"), json_number(entry.tx_data.position));
    obj.insert(QStringLiteral("velocity_ff"), json_number(entry.tx_data.velocity_ff));
    obj.insert(QStringLiteral("current_ff"), json_number(entry.tx_data.current_ff));
    obj.insert(QStringLiteral("property"), QString(""));
    json_request_store(entry, obj);
    return true;
}

// Sends the named control configuration as one complete set. The fields are not checked against
// the catalogue here, so the type, sub-version and motor data must already belong together when
// the caller fills them in.
bool ActuatorProtocol::tx_set_ctrl_config(TxProtocol& entry)
{
    const ActuatorTxData& d = entry.tx_data;
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("actuator_comm_hardware_type"), d.actuator_comm_hardware_type);
    obj.insert(QStringLiteral("actuator_direction"), d.actuator_direction);
    obj.insert(QStringLiteral("actuator_double_encoder_enable"), d.actuator_double_encoder_enable);
    obj.insert(QStringLiteral("actuator_reduction_ratio"), json_number(d.actuator_reduction_ratio));
    obj.insert(QStringLiteral("actuator_type"), d.actuator_type);
    obj.insert(QStringLiteral("motor_direction"), d.motor_direction);
    obj.insert(QStringLiteral("motor_hardware_type"), d.motor_hardware_type);
    obj.insert(QStringLiteral("motor_max_acceleration"), json_number(d.motor_max_acceleration));
    obj.insert(QStringLiteral("motor_max_current"), json_number(d.motor_max_current));
    obj.insert(QStringLiteral("motor_max_speed"), json_number(d.motor_max_speed));
    obj.insert(QStringLiteral("motor_type"), d.motor_type);
    obj.insert(QStringLiteral("property"), QString(""));
    obj.insert(QStringLiteral("reply_enable"), true);
    obj.insert(QStringLiteral("sub_version"), d.sub_version);
    json_request_store(entry, obj);
    return true;
}

// Writes the network settings. The addresses travel as arrays of numbers, the form
// json_read_address takes them back from. The caller must fill all five, because an empty text
// goes out as [0].
bool ActuatorProtocol::tx_set_comm_config(TxProtocol& entry)
{
    const ActuatorTxData& d = entry.tx_data;
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("DHCP_enable"), d.DHCP_enable);
    obj.insert(QStringLiteral("static_IP"), json_address_array(d.static_IP));
    obj.insert(QStringLiteral("gateway"), json_address_array(d.gateway));
    obj.insert(QStringLiteral("subnet_mask"), json_address_array(d.subnet_mask));
    obj.insert(QStringLiteral("dns_1"), json_address_array(d.dns_1));
    obj.insert(QStringLiteral("dns_2"), json_address_array(d.dns_2));
    obj.insert(QStringLiteral("property"), QString(""));
    // Serial numbers are factory data: only sent while the setting allows it.
    if (MainMore::open_set_sn) {
        // With the setting off these three keys are left out altogether rather than sent with
        // empty values.
        obj.insert(QStringLiteral("sn"), d.sn);
        obj.insert(QStringLiteral("PCBA_sn"), d.PCBA_sn);
        obj.insert(QStringLiteral("gearbox_sn"), d.gearbox_sn);
    }
    json_request_store(entry, obj);
    return true;
}

// Decodes replies of which only the status matters. A reply without a status still counts as
// decoded and leaves the text empty, so judging the status is up to the handler.
bool ActuatorProtocol::rx_universal_fun(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    rx_data.status = json_read_string(obj, QStringLiteral("status"));
    return true;
}

// Decodes the discovery answer. Members that the firmware does not report stay empty and do not
// make the reply fail.
bool ActuatorProtocol::rx_get_comm(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    rx_data.status = json_read_string(obj, QStringLiteral("status"));
    rx_data.firmware_version = json_read_string(obj, QStringLiteral("firmware_version"));
    rx_data.driver_version = json_read_string(obj, QStringLiteral("driver_version"));
    rx_data.mac_address = json_read_string(obj, QStringLiteral("mac_address"));
    rx_data.uid = json_read_string(obj, QStringLiteral("uid"));
    return true;
}

// Missing values read as 0 and the reply still counts as decoded. The torque field is left
// untouched, so a handler has to know from the request whether a torque was reported.
bool ActuatorProtocol::rx_get_pvc(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    rx_data.position = json_read_float(obj, QStringLiteral("position"));
    rx_data.velocity = json_read_float(obj, QStringLiteral("velocity"));
    rx_data.current = json_read_float(obj, QStringLiteral("current"));
    return true;
}

// Like rx_get_pvc with the torque added, for firmware that reports it under a target of its own.
bool ActuatorProtocol::rx_get_pvct(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    rx_data.position = json_read_float(obj, QStringLiteral("position"));
    rx_data.velocity = json_read_float(obj, QStringLiteral("velocity"));
    rx_data.current = json_read_float(obj, QStringLiteral("current"));
    rx_data.torque = json_read_float(obj, QStringLiteral("torque"));
    return true;
}

// The reply uses the same three keys as the measured values. They go into the foc_target fields,
// so that a target is not taken for a measurement; the reply's target path is what separates the
// two.
bool ActuatorProtocol::rx_foc_target_pvc(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    rx_data.foc_target_position = json_read_float(obj, QStringLiteral("position"));
    rx_data.foc_target_velocity = json_read_float(obj, QStringLiteral("velocity"));
    rx_data.foc_target_current = json_read_float(obj, QStringLiteral("current"));
    return true;
}

// The second generation and the first have this as a separate reply; rx_rmaio_get_rt fills the
// same two fields from the measured registers.
bool ActuatorProtocol::rx_get_ntc_temperature(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    rx_data.mos_temperature = json_read_float(obj, QStringLiteral("mos_temperature"));
    rx_data.armature_temperature = json_read_float(obj, QStringLiteral("armature_temperature"));
    return true;
}

// One decoder for the read and the write of the flags, since both answer on "/flag_of_operation".
bool ActuatorProtocol::rx_flag_of_operation(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    const QString motor = QStringLiteral("flag_do_use_store_motor_param");
    const QString pid = QStringLiteral("flag_do_use_store_pid_param");
    const QString encoder = QStringLiteral("actuator_double_encoder_enable");
    // A SET is acknowledged without values, a GET answered with them.
    if (!obj.contains(motor) && !obj.contains(pid) && !obj.contains(encoder)) {
        rx_data.set_ack = 1;
        return true;
    }
    // One of the three keys is enough to make this an answer with values; a flag missing beside it
    // reads as 0.
    rx_data.set_ack = 0;
    rx_data.flag_do_use_store_motor_param = json_read_int(obj, motor);
    rx_data.flag_do_use_store_pid_param = json_read_int(obj, pid);
    rx_data.flag_actuator_double_encoder_enable = json_read_int(obj, encoder);
    return true;
}

// Takes the raw bytes and parses them itself, so that it stands alone as a decoder. rx_pid_param
// has already parsed the same text once when it calls this.
bool ActuatorProtocol::rx_get_pid_param(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    rx_data.control_position_kp = json_read_float(obj, QStringLiteral("control_position_kp"));
    rx_data.control_velocity_kp = json_read_float(obj, QStringLiteral("control_velocity_kp"));
    rx_data.control_velocity_ki = json_read_float(obj, QStringLiteral("control_velocity_ki"));
    rx_data.control_PD_kp = json_read_float(obj, QStringLiteral("control_PD_kp"));
    rx_data.control_PD_kd = json_read_float(obj, QStringLiteral("control_PD_kd"));
    return true;
}

// Tells an answer with gains from a bare acknowledgement by looking for any of the five keys. With
// set_ack at 1 the gain fields hold no reported values, so a handler must look at it before using
// them.
bool ActuatorProtocol::rx_pid_param(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    for (const char* key :
         {"control_position_kp", "control_velocity_kp", "control_velocity_ki", "control_PD_kp", "control_PD_kd"}) {
        if (obj.contains(QLatin1String(key))) {
            rx_data.set_ack = 0;
            return rx_get_pid_param(data, rx_data);
        }
    }
    rx_data.set_ack = 1;
    return true;
}

// Counterpart of rx_get_pid_param for the gains in force. It reads the PD gains too, although
// their presence plays no part in the test made by rx_pid_param_imm.
bool ActuatorProtocol::rx_get_pid_param_imm(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    rx_data.control_position_kp_imm = json_read_float(obj, QStringLiteral("control_position_kp_imm"));
    rx_data.control_velocity_kp_imm = json_read_float(obj, QStringLiteral("control_velocity_kp_imm"));
    rx_data.control_velocity_ki_imm = json_read_float(obj, QStringLiteral("control_velocity_ki_imm"));
    rx_data.control_PD_kp_imm = json_read_float(obj, QStringLiteral("control_PD_kp_imm"));
    rx_data.control_PD_kd_imm = json_read_float(obj, QStringLiteral("control_PD_kd_imm"));
    return true;
}

// Decides between values and acknowledgement. A reply holding only control_PD_kp_imm and
// control_PD_kd_imm is taken as an acknowledgement, so its two values are not stored.
bool ActuatorProtocol::rx_pid_param_imm(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    // The PD gains are not part of the test: the actuator's acknowledgement
    // of a SET may echo them.
    for (const char* key : {"control_position_kp_imm", "control_velocity_kp_imm", "control_velocity_ki_imm"}) {
        if (obj.contains(QLatin1String(key))) {
            rx_data.set_ack = 0;
            return rx_get_pid_param_imm(data, rx_data);
        }
    }
    rx_data.set_ack = 1;
    return true;
}

// Collects the error words in a fixed order, because the place of a word in the list decides which
// part of the error table explains it: "error_code" is word 0, "ext2" word 1, and so on up to
// "ext8" as word 7.
bool ActuatorProtocol::rx_get_error_code(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    rx_data.error_words.append(json_read_error_word(obj, QStringLiteral("error_code")));
    // Extended firmware reports eight words; "ext2" tells them apart.
    if (obj.contains(QStringLiteral("ext2"))) {
        // A missing word is appended as 0 rather than skipped; skipping it would move the later
        // words onto the wrong table entries.
        for (const char* key : {"ext2", "ext3", "ext4", "ext5", "ext6", "ext7", "ext8"}) {
            rx_data.error_words.append(json_read_error_word(obj, QLatin1String(key)));
        }
    }
    // JSON error words use the second-generation table.
    rx_data.error_texts = MotorErrorCode::get_error_info(rx_data.error_words, 2);
    return true;
}

// Sorts the replies on "/config" by their property: communication settings, control configuration
// or acknowledgement. A property other than these leaves the record at its defaults and still
// reaches the handler.
bool ActuatorProtocol::rx_config(const QByteArray& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    const QString property = json_read_string(obj, QStringLiteral("property"));
    if (property == QLatin1String("get_comm_config")) {
        // set_ack at 0 together with comm_config_flag at 1 tells the handler that the network
        // fields are the ones filled in.
        rx_data.set_ack = 0;
        rx_data.comm_config_flag = 1;
        rx_data.DHCP_enable = json_read_bool(obj, QStringLiteral("DHCP_enable"));
        rx_data.PCBA_sn = json_read_string(obj, QStringLiteral("PCBA_sn"));
        rx_data.gearbox_sn = json_read_string(obj, QStringLiteral("gearbox_sn"));
        rx_data.sn = json_read_string(obj, QStringLiteral("sn"));
        rx_data.static_IP = json_read_address(obj, QStringLiteral("static_IP"));
        rx_data.gateway = json_read_address(obj, QStringLiteral("gateway"));
        rx_data.subnet_mask = json_read_address(obj, QStringLiteral("subnet_mask"));
        rx_data.dns_1 = json_read_address(obj, QStringLiteral("dns_1"));
        rx_data.dns_2 = json_read_address(obj, QStringLiteral("dns_2"));
    } else if (property.isEmpty()) {
        // Both SETs of "/config" are acknowledged with an empty property.
        rx_data.set_ack = 1;
    } else if (property == QLatin1String("get_ctrl_config")) {
        // Both flags are 0 here, so the handler reads the control fields and not the network ones.
        rx_data.set_ack = 0;
        rx_data.comm_config_flag = 0;
        rx_data.actuator_type = json_read_string(obj, QStringLiteral("actuator_type"));
        rx_data.sub_version = json_read_string(obj, QStringLiteral("sub_version"));
        rx_data.actuator_direction = json_read_int(obj, QStringLiteral("actuator_direction"));
        rx_data.motor_type = json_read_int(obj, QStringLiteral("motor_type"));
        rx_data.motor_hardware_type = json_read_int(obj, QStringLiteral("motor_hardware_type"));
        rx_data.motor_direction = json_read_int(obj, QStringLiteral("motor_direction"));
        rx_data.actuator_comm_hardware_type = json_read_int(obj, QStringLiteral("actuator_comm_hardware_type"));
        rx_data.actuator_double_encoder_enable = json_read_int(obj, QStringLiteral("actuator_double_encoder_enable"));
        rx_data.actuator_reduction_ratio = json_read_float(obj, QStringLiteral("actuator_reduction_ratio"));
        rx_data.motor_max_speed = json_read_float(obj, QStringLiteral("motor_max_speed"));
        rx_data.motor_max_acceleration = json_read_float(obj, QStringLiteral("motor_max_acceleration"));
        rx_data.motor_max_current = json_read_float(obj, QStringLiteral("motor_max_current"));
        // Has to come after the fields above, since it compares them with the catalogue. It adds
        // lists of matching types beside the type the actuator reports and does not overwrite that
        // one.
        convert_actuator_type(rx_data);
    }
    return true;
}

// --- Register-IO requests and replies ---
#include "protocol/orx_rmaio.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

namespace RMA = NS_ORX::NS_RMA;
namespace RMA_Addr = NS_ORX::NS_RMA::RMA_Addr;

// Registers carry floats as their IEEE-754 bit pattern.
uint32_t rmaio_float_word(float value)
{
    // Copies the bits instead of casting, because a cast would convert the number: 1.0f becomes
    // the word 0x3F800000, not 1. memcpy is also the form that breaks no aliasing rule.
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// The reverse of rmaio_float_word: 0x3F800000 reads as 1.0f.
float rmaio_word_float(uint32_t word)
{
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// The byte array takes its own copy of the first send_len bytes, so it stays valid when the
// packet, a local of the builder, is gone.
QByteArray rmaio_packet(const RMA::RMAIO_Pc2Orx& packet)
{
    return QByteArray(reinterpret_cast<const char*>(packet.send_data), packet.send_len);
}

// Reads and the write with feedback: atomic wait 2, answered.
void rmaio_answered_head(RMA::RMAIO_Pc2Orx& packet)
{
    // Must run before any body is added; each builder here makes the head first.
    packet.generate_head(0, 0, 0, 2, 0, 0, 0);
}

// One register and the word to be written to it, so that a set-point can be listed as address and
// value pairs.
struct rmaio_reg_value_t
{
    uint16_t addr;
    uint32_t word;
};

// Set-points go out unanswered, one single-register body per value, so the
// actuator applies them in the order given.
QByteArray rmaio_write_only_packet(std::initializer_list<rmaio_reg_value_t> values)
{
    // The caller's order of the pairs is the order of the bodies, so a builder can put the target
    // ahead of its feed-forward values.
    RMA::RMAIO_Pc2Orx packet;
    // Differs from the answered head in the sixth argument alone, which is 1 for a request that
    // gets no answer. Nothing comes back through rx for these packets.
    packet.generate_head(0, 0, 0, 2, 0, 1, 0);
    for (const rmaio_reg_value_t& v : values)
        packet.add_write_only(v.addr, &v.word, 1);
    return rmaio_packet(packet);
}

// Builds an answered read of `count` consecutive registers starting at `addr`; the matching
// decoder finds them in the reply under the same addresses.
QByteArray rmaio_read_packet(uint16_t addr, uint8_t count)
{
    RMA::RMAIO_Pc2Orx packet;
    rmaio_answered_head(packet);
    packet.add_read(addr, count);
    return rmaio_packet(packet);
}

// Decodes one reply into `reply`. The record holds at most one packet's worth
// of bytes; anything longer is not copied, and parse refuses it by its length.
void rmaio_parse(const QByteArray& data, RMA::RMAIO_Orx2Pc& reply)
{
    // Keeps the true size and the copied size apart: the copy is limited by the buffer, while
    // parse must still learn that the datagram was longer.
    const std::size_t size = static_cast<std::size_t>(data.size());
    const std::size_t copied = std::min(size, sizeof reply.recv_data);
    if (copied > 0)
        std::memcpy(reply.recv_data, data.constData(), copied);
    // Limited before the cast, because the 16-bit parameter would wrap otherwise: a size of 65540
    // would arrive as 4 and pass for a short packet instead of an overlong one.
    reply.parse(static_cast<uint16_t>(std::min<std::size_t>(size, 0xFFFF)));
}

// The registers of a reply are indexed by their own address, so decoders use the same constants as
// the builders plus an offset.
float rmaio_reg_float(const RMA::RMAIO_Orx2Pc& reply, uint16_t reg)
{
    return rmaio_word_float(reply.regs[reg]);
}

} // namespace

// Puts the version into the file name as it is given, so "3.1.0" ends in "orxv3_basic_v3.1.0.bin".
// The form is not checked here; ActuatorGeneration::is_dotted_version is the test for a version
// typed by a user.
QString ActuatorProtocol::rmaio_firmware_address(const QString& ota_version)
{
    return QStringLiteral("https://") + rmaio_firmware_host + QStringLiteral("/v3/orxv3_basic_v") + ota_version
        + QStringLiteral(".bin");
}

// Fetches the measured values and the temperatures in one packet, which spares a separate
// temperature request. The position read has to stay first: rx recognises the reply by its first
// body head alone.
bool ActuatorProtocol::tx_rmaio_get_rt(TxProtocol& entry)
{
    RMA::RMAIO_Pc2Orx packet;
    rmaio_answered_head(packet);
    packet.add_read(RMA_Addr::reg_position, RMA_Addr::reg_position_count);
    packet.add_read(RMA_Addr::reg_mos_temperature, RMA_Addr::reg_mos_temperature_count);
    entry.data = rmaio_packet(packet);
    return true;
}

// Reads the block of error registers in one go; rx_rmaio_get_err unpacks the same range.
bool ActuatorProtocol::tx_rmaio_get_err(TxProtocol& entry)
{
    entry.data = rmaio_read_packet(RMA_Addr::reg_error, RMA_Addr::reg_error_count);
    return true;
}

// Reads the five gains in force as one block, position gain first.
bool ActuatorProtocol::tx_rmaio_get_pidPD_imm(TxProtocol& entry)
{
    entry.data = rmaio_read_packet(RMA_Addr::reg_pidPD_imm, RMA_Addr::reg_pidPD_imm_count);
    return true;
}

bool ActuatorProtocol::tx_rmaio_set_pidPD_imm(TxProtocol& entry)
{
    // The order of the words is the order of the registers and has to agree with the offsets 0 to
    // 4 in rx_rmaio_get_pidPD_imm. Swapping two entries here would write one gain into another's
    // register.
    const ActuatorTxData& d = entry.tx_data;
    const uint32_t words[RMA_Addr::reg_pidPD_imm_count] = {
        rmaio_float_word(d.control_position_kp_imm), rmaio_float_word(d.control_velocity_kp_imm),
        rmaio_float_word(d.control_velocity_ki_imm), rmaio_float_word(d.control_PD_kp_imm),
        rmaio_float_word(d.control_PD_kd_imm)};
    RMA::RMAIO_Pc2Orx packet;
    rmaio_answered_head(packet);
    // Written with feedback, unlike the set-points, so that the handler of "rmaio_set_pidPD_imm"
    // learns that the gains have arrived.
    packet.add_write_feedback(RMA_Addr::reg_pidPD_imm, words, RMA_Addr::reg_pidPD_imm_count);
    entry.data = rmaio_packet(packet);
    return true;
}

// The control word is an integer and is written as it is, without the float conversion of the
// set-points; 0xF002, for instance, switches the output on. No answer follows, so the caller has
// to read the state to confirm it.
bool ActuatorProtocol::tx_rmaio_set_ctrl_word(TxProtocol& entry)
{
    entry.data = rmaio_write_only_packet({{RMA_Addr::reg_ctrl_word, entry.tx_data.rmaio_ctrl_word}});
    return true;
}

// The mode number goes straight into its register. It is this register's own code, a field
// separate from the mode_of_operation of the JSON request.
bool ActuatorProtocol::tx_rmaio_set_ctrl_mode(TxProtocol& entry)
{
    entry.data = rmaio_write_only_packet({{RMA_Addr::reg_ctrl_mode, entry.tx_data.rmaio_ctrl_mode}});
    return true;
}

// Position with velocity and current feed-forward. Position and velocity are divided by
// rmaio_angle_factor for the register, and rx_rmaio_get_rt multiplies by it, so a value that is
// written and read back returns in the caller's unit. Currents are not scaled.
bool ActuatorProtocol::tx_rmaio_set_pffvffc(TxProtocol& entry)
{
    const ActuatorTxData& d = entry.tx_data;
    entry.data = rmaio_write_only_packet({
        {RMA_Addr::reg_position_target, rmaio_float_word(d.position / rmaio_angle_factor)},
        {RMA_Addr::reg_velocity_ff, rmaio_float_word(d.velocity_ff / rmaio_angle_factor)},
        {RMA_Addr::reg_current_ff, rmaio_float_word(d.current_ff)},
    });
    return true;
}

// Velocity target with current feed-forward. It uses d.velocity and the target register, whereas
// the position requests with feed-forward use d.velocity_ff and another register.
bool ActuatorProtocol::tx_rmaio_set_vffc(TxProtocol& entry)
{
    const ActuatorTxData& d = entry.tx_data;
    entry.data = rmaio_write_only_packet({
        {RMA_Addr::reg_velocity_target, rmaio_float_word(d.velocity / rmaio_angle_factor)},
        {RMA_Addr::reg_current_ff, rmaio_float_word(d.current_ff)},
    });
    return true;
}

// Writes the current target alone, unscaled.
bool ActuatorProtocol::tx_rmaio_set_c(TxProtocol& entry)
{
    entry.data = rmaio_write_only_packet({{RMA_Addr::reg_current_target, rmaio_float_word(entry.tx_data.current)}});
    return true;
}

// Sends position and velocity both as targets, with torque feed-forward. The next builder differs
// from this one only in the velocity: there it is a feed-forward value, from another field and to
// another register.
bool ActuatorProtocol::tx_rmaio_set_pvfft(TxProtocol& entry)
{
    const ActuatorTxData& d = entry.tx_data;
    entry.data = rmaio_write_only_packet({
        {RMA_Addr::reg_position_target, rmaio_float_word(d.position / rmaio_angle_factor)},
        {RMA_Addr::reg_velocity_target, rmaio_float_word(d.velocity / rmaio_angle_factor)},
        {RMA_Addr::reg_torque_ff, rmaio_float_word(d.torque_ff)},
    });
    return true;
}

// Position with velocity and torque feed-forward. The torque is not scaled; only the two angular
// values are divided by the factor.
bool ActuatorProtocol::tx_rmaio_set_pffvfft(TxProtocol& entry)
{
    const ActuatorTxData& d = entry.tx_data;
    entry.data = rmaio_write_only_packet({
        {RMA_Addr::reg_position_target, rmaio_float_word(d.position / rmaio_angle_factor)},
        {RMA_Addr::reg_velocity_ff, rmaio_float_word(d.velocity_ff / rmaio_angle_factor)},
        {RMA_Addr::reg_torque_ff, rmaio_float_word(d.torque_ff)},
    });
    return true;
}

// The torque counterpart of tx_rmaio_set_vffc: same velocity register, but the feed-forward goes
// to the torque register.
bool ActuatorProtocol::tx_rmaio_set_vfft(TxProtocol& entry)
{
    const ActuatorTxData& d = entry.tx_data;
    entry.data = rmaio_write_only_packet({
        {RMA_Addr::reg_velocity_target, rmaio_float_word(d.velocity / rmaio_angle_factor)},
        {RMA_Addr::reg_torque_ff, rmaio_float_word(d.torque_ff)},
    });
    return true;
}

// Writes the torque target alone, unscaled like the current.
bool ActuatorProtocol::tx_rmaio_set_t(TxProtocol& entry)
{
    entry.data = rmaio_write_only_packet({{RMA_Addr::reg_torque_target, rmaio_float_word(entry.tx_data.torque)}});
    return true;
}

// The send route turns the empty packet into an HTTP GET of the image.
bool ActuatorProtocol::tx_rmaio_get_ctrl_config(TxProtocol& entry)
{
    // Clearing matters because the copy still holds the single zero byte from the registry, and
    // the route recognises the request by its empty packet.
    entry.data.clear();
    return true;
}

bool ActuatorProtocol::tx_rmaio_ota_custom(TxProtocol& entry)
{
    // The packet is the address as text, not a register packet; the route for this name must treat
    // it as such.
    entry.data = rmaio_firmware_address(entry.tx_data.ota_version).toUtf8();
    return true;
}

// Same image as the communication upgrade; the send route marks the kind.
bool ActuatorProtocol::tx_rmaio_ota_driver_custom(TxProtocol& entry)
{
    // Since the bytes equal those of the communication upgrade, the kind can only be told from the
    // name the route is registered under.
    entry.data = rmaio_firmware_address(entry.tx_data.ota_version).toUtf8();
    return true;
}

bool ActuatorProtocol::tx_bypass_fun(TxProtocol& entry)
{
    // Leaves `data` as registered, so the one zero byte is what goes out.
    Q_UNUSED(entry)
    return true;
}

bool ActuatorProtocol::rx_rmaio_get_rt(const QByteArray& data, ActuatorRxData& rx_data)
{
    // Unpacks the two blocks requested by tx_rmaio_get_rt. From the first register on they hold
    // position, velocity, current and torque, then MOS temperature, armature temperature and bus
    // voltage.
    RMA::RMAIO_Orx2Pc reply;
    rmaio_parse(data, reply);
    // Position and velocity are brought from the register's unit to that of the pages; current,
    // torque and the other values are taken as they are.
    rx_data.position = rmaio_reg_float(reply, RMA_Addr::reg_position) * rmaio_angle_factor;
    rx_data.velocity = rmaio_reg_float(reply, RMA_Addr::reg_position + 1) * rmaio_angle_factor;
    rx_data.current = rmaio_reg_float(reply, RMA_Addr::reg_position + 2);
    rx_data.torque = rmaio_reg_float(reply, RMA_Addr::reg_position + 3);
    rx_data.mos_temperature = rmaio_reg_float(reply, RMA_Addr::reg_mos_temperature);
    rx_data.armature_temperature = rmaio_reg_float(reply, RMA_Addr::reg_mos_temperature + 1);
    rx_data.vbus = rmaio_reg_float(reply, RMA_Addr::reg_mos_temperature + 2);
    return true;
}

bool ActuatorProtocol::rx_rmaio_get_err(const QByteArray& data, ActuatorRxData& rx_data)
{
    // Appends the words in register order, as the error table expects. The cast to a signed number
    // keeps the bits, and get_error_info casts back before it tests them.
    RMA::RMAIO_Orx2Pc reply;
    rmaio_parse(data, reply);
    for (uint16_t k = 0; k < RMA_Addr::reg_error_count; ++k)
        rx_data.error_words.append(static_cast<int32_t>(reply.regs[RMA_Addr::reg_error + k]));
    // The 3 selects the third generation's table; the JSON decoder passes 2 for the same kind of
    // list.
    rx_data.error_texts = MotorErrorCode::get_error_info(rx_data.error_words, 3);
    return true;
}

bool ActuatorProtocol::rx_rmaio_get_pidPD_imm(const QByteArray& data, ActuatorRxData& rx_data)
{
    // Reads the gains at the offsets at which tx_rmaio_set_pidPD_imm writes them, so a set that
    // was read can be sent back unchanged.
    RMA::RMAIO_Orx2Pc reply;
    rmaio_parse(data, reply);
    rx_data.control_position_kp_imm = rmaio_reg_float(reply, RMA_Addr::reg_pidPD_imm);
    rx_data.control_velocity_kp_imm = rmaio_reg_float(reply, RMA_Addr::reg_pidPD_imm + 1);
    rx_data.control_velocity_ki_imm = rmaio_reg_float(reply, RMA_Addr::reg_pidPD_imm + 2);
    rx_data.control_PD_kp_imm = rmaio_reg_float(reply, RMA_Addr::reg_pidPD_imm + 3);
    rx_data.control_PD_kd_imm = rmaio_reg_float(reply, RMA_Addr::reg_pidPD_imm + 4);
    return true;
}

// The reply carries nothing to decode; it only makes its handler run.
bool ActuatorProtocol::rx_bypass_fun(const QByteArray& data, ActuatorRxData& rx_data)
{
    Q_UNUSED(data)
    Q_UNUSED(rx_data)
    return true;
}

// --- Fast frames, log text and configuration image ---
#include <QtEndian>

#include <cstring>

// The common CRC-32 (reflected polynomial, start value all ones, result inverted), as zlib
// computes it: the nine characters "123456789" give 0xCBF43926. Null or empty input gives 0, which
// is also what the inverted start value would be. The length is 16 bits wide, so one call covers
// at most 65535 bytes.
quint32 crc32(unsigned char* data, unsigned short length)
{
    if (data == nullptr || length == 0)
        return 0;
    quint32 crc = 0xFFFFFFFFu;
    for (unsigned short i = 0; i < length; ++i) {
        crc ^= data[i];
        // Works through the byte bit by bit, lowest first, and folds in the polynomial whenever a
        // set bit is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

namespace
{
// Fast frames carry floats with the high byte first, unlike the little-endian register packets: 3F
// 80 00 00 is 1.0. The offset may be unaligned. Four bytes must exist from there on, which the
// callers make sure of by testing the frame size first.
float fast_frame_float(const QByteArray& data, int offset)
{
    const quint32 bits = qFromBigEndian<quint32>(data.constData() + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

// One index byte and three floats make 1 + 3 * 4 = 13 bytes, with the floats at 1, 5 and 9. The
// exact size is required, so a cut-off or longer frame is dropped rather than read in part.
bool ActuatorProtocol::rx_fast_get_pvc(const QByteArray& data, ActuatorRxData& rx_data)
{
    if (data.size() != 13) {
        qDebug() << "pvc_get_data.size() != 13";
        return false;
    }
    rx_data.position = fast_frame_float(data, 1);
    rx_data.velocity = fast_frame_float(data, 5);
    rx_data.current = fast_frame_float(data, 9);
    return true;
}

// A fourth float, the torque at offset 13, makes this frame 1 + 4 * 4 = 17 bytes long.
bool ActuatorProtocol::rx_fast_get_pvct(const QByteArray& data, ActuatorRxData& rx_data)
{
    if (data.size() != 17) {
        qDebug() << "pvct_get_data.size() != 17";
        return false;
    }
    rx_data.position = fast_frame_float(data, 1);
    rx_data.velocity = fast_frame_float(data, 5);
    rx_data.current = fast_frame_float(data, 9);
    rx_data.torque = fast_frame_float(data, 13);
    return true;
}

// Same layout as rx_fast_get_pvc; the index byte alone marks the values as targets, so they go
// into the foc_target fields.
bool ActuatorProtocol::rx_fast_get_foc_target_pvc(const QByteArray& data, ActuatorRxData& rx_data)
{
    if (data.size() != 13) {
        qDebug() << "foc_target_pvc_get_data.size() != 13";
        return false;
    }
    rx_data.foc_target_position = fast_frame_float(data, 1);
    rx_data.foc_target_velocity = fast_frame_float(data, 5);
    rx_data.foc_target_current = fast_frame_float(data, 9);
    return true;
}

bool ActuatorProtocol::rx_fast_get_error(const QByteArray& data, ActuatorRxData& rx_data)
{
    Q_UNUSED(data)
    Q_UNUSED(rx_data)
    return true;
}

bool ActuatorProtocol::tx_fast_fun(TxProtocol& entry)
{
    Q_UNUSED(entry)
    return true;
}

// Takes the text up to the first zero byte, or the whole datagram if there is none: the bytes of
// "ab", a zero and "cd" give "ab". A datagram that begins with a zero byte yields an empty text
// and still reaches the handler.
bool ActuatorProtocol::rx_udp_log(const QByteArray& data, ActuatorRxData& rx_data)
{
    const int end = data.indexOf('\0');
    rx_data.log_text = QString::fromUtf8(data.constData(), end < 0 ? data.size() : end);
    return true;
}

// Computes the checksum over the image without the checksum field at its front, so the result does
// not depend on what that field holds. Bytes beyond config_image_size are not covered. A short
// image gives 0, which is no usable checksum; the callers below test the size themselves.
quint32 ActuatorProtocol::config_image_crc(const QByteArray& image)
{
    if (image.size() < config_image_size)
        return 0;
    // crc32 does not write through its pointer; the cast only meets its
    // signature.
    auto* body = reinterpret_cast<unsigned char*>(const_cast<char*>(image.constData())) + config_image_crc_bytes;
    // The cast to 16 bits keeps the value, as the image of 4096 bytes lies far below the limit of
    // 65535.
    return crc32(body, static_cast<unsigned short>(config_image_size - config_image_crc_bytes));
}

// Writes the checksum into the first four bytes, low byte first. Sealing twice changes nothing
// more, since the field is outside the range it covers. An image that is too short is left as it
// was.
bool ActuatorProtocol::seal_config_image(QByteArray& image)
{
    if (image.size() < config_image_size)
        return false;
    const quint32 crc = config_image_crc(image);
    // data() gives the array its own copy first if it is shared, so other holders of the same
    // image do not see the change.
    qToLittleEndian<quint32>(crc, image.data());
    return true;
}

// Compares the stored checksum with a fresh one. The size is tested first, as reading the field
// needs four bytes and the checksum needs the full image.
bool ActuatorProtocol::check_config_image(const QByteArray& image)
{
    if (image.size() < config_image_size)
        return false;
    return qFromLittleEndian<quint32>(image.constData()) == config_image_crc(image);
}

bool ActuatorProtocol::tx_rmaio_set_ctrl_config(TxProtocol& entry)
{
    // Drops the registry's zero byte at once, so that no leftover content remains when the image
    // is refused below.
    entry.data.clear();
    // Sealed in a copy: the caller need not compute the checksum after editing an image, whatever
    // its first four bytes hold.
    QByteArray image = entry.tx_data.config_image;
    // A short image cannot carry a valid seal and would overwrite the
    // actuator's configuration with a truncated one: send nothing instead.
    if (!seal_config_image(image)) {
        qDebug() << "config_image.size() != 4096," << image.size();
        return false;
    }
    entry.data = image;
    return true;
}

// The marker has overwritten the first two bytes of the image, which belong to the checksum field.
// Sealing computes that field anew from the rest and so removes the marker. As a result
// check_config_image holds for the stored image by construction and is no test of the transfer.
bool ActuatorProtocol::rx_get_ctrl_config(const QByteArray& data, ActuatorRxData& rx_data)
{
    QByteArray image = data;
    if (!seal_config_image(image)) {
        qDebug() << "config_image.size() < 4096," << data.size();
        return false;
    }
    rx_data.config_image = image;
    return true;
}

// The marker alone says that the write has ended, so there is nothing to store and the handler
// simply runs.
bool ActuatorProtocol::rx_set_ctrl_config(const QByteArray& data, ActuatorRxData& rx_data)
{
    Q_UNUSED(data)
    Q_UNUSED(rx_data)
    return true;
}

// --- Catalogues, error texts, type matching, versions ---
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Owner of every catalogue set ever published. Sets are never freed, which
// is what lets readers hold a bare pointer or reference while the GUI
// thread publishes a newer set.
template <typename Set>
class CatalogueStore
{
public:
    // Reads without a lock. The acquire pairs with the release in publish, so a reader that sees
    // the new pointer also sees the finished set behind it. The pointer is never null, since it
    // starts at empty_set.
    const Set* current() const { return published.load(std::memory_order_acquire); }

    // Takes over a finished set and makes it the current one. The lock orders writers among
    // themselves only; readers do not wait for it.
    void publish(std::unique_ptr<Set> set)
    {
        QMutexLocker locker(&writer_lock);
        // The bare pointer is taken before the set is moved into `kept`, because `set` is null
        // after the move.
        const Set* fresh = set.get();
        kept.push_back(std::move(set));
        // Comes last, when the set is already owned by the store, so that readers cannot meet a
        // set without an owner.
        published.store(fresh, std::memory_order_release);
    }

private:
    // What readers get before the first publish: lookups then find nothing and give their
    // fallback, such as "Unknown", and callers need no null check.
    const Set empty_set{};
    std::atomic<const Set*> published{&empty_set};
    QMutex writer_lock;
    // Grows by one set with each load and is not trimmed, so reloading a data file costs memory
    // each time. Removing old sets would leave readers with dangling pointers.
    std::vector<std::unique_ptr<Set>> kept;
};

// The stores are never destroyed, so a lookup made while other statics are
// torn down at exit still finds a set.
CatalogueStore<ActuatorProtocol::ParamCatalogues>& param_store()
{
    // Built on first use; the language guarantees that this happens once even when several threads
    // arrive together.
    static auto* store = new CatalogueStore<ActuatorProtocol::ParamCatalogues>;
    return *store;
}

CatalogueStore<ActuatorProtocol::ErrorCatalogues>& error_store()
{
    // A store apart from the one above, so either data file can be loaded again without touching
    // the other's catalogues.
    static auto* store = new CatalogueStore<ActuatorProtocol::ErrorCatalogues>;
    return *store;
}

// The detailed configuration window names its rows with these labels; each
// row finds its choices under the key beside it. Keys are spelled as the
// data file stores them.
struct ConfigLabel
{
    // The untranslated source text; datafile_init translates it before it becomes a map key.
    const char* label;
    const char* key;
};

// Several rows may share one key, as both sensor types do, because they offer the same choices.
// The macro only marks the text for the translation tools; its context has to match the one given
// to translate in datafile_init, or the labels stay untranslated.
const ConfigLabel config_labels[] = {
    {QT_TRANSLATE_NOOP("QObject", "方向"), "Dirction"},
    {QT_TRANSLATE_NOOP("QObject", "FOC传感器类型"), "SensorType"},
    {QT_TRANSLATE_NOOP("QObject", "出轴传感器类型"), "SensorType"},
    {QT_TRANSLATE_NOOP("QObject", "FOC传感器是否反向"), "SensorIsReversal"},
    {QT_TRANSLATE_NOOP("QObject", "出轴传感器是否反向"), "SensorIsReversal"},
    {QT_TRANSLATE_NOOP("QObject", "控制模式"), "CtrlMode"},
    {QT_TRANSLATE_NOOP("QObject", "FOC角度源选择"), "FocThetaSorce"},
    {QT_TRANSLATE_NOOP("QObject", "摩擦补偿使能"), "Enable"},
    {QT_TRANSLATE_NOOP("QObject", "负载转矩补偿"), "whetherornot"},
    {QT_TRANSLATE_NOOP("QObject", "齿槽转矩补偿使能"), "Enable"},
    {QT_TRANSLATE_NOOP("QObject", "输出轴编码器使能"), "Enable"},
    {QT_TRANSLATE_NOOP("QObject", "是否为中央对齐模式"), "whetherornot"},
    {QT_TRANSLATE_NOOP("QObject", "绕组NTC启用标志"), "CoilNtcType"},
    {QT_TRANSLATE_NOOP("QObject", "软限位使能"), "Enable"},
    {QT_TRANSLATE_NOOP("QObject", "预驱类型"), "GateDriverType"},
};

// A JSON document, or an error already reported. An array root reads as an
// empty object: every catalogue of that file then becomes empty.
bool parse_data_file(const QByteArray& content, QJsonObject& root)
{
    // Shared by both data files. On false `root` is unchanged, and the caller returns before it
    // publishes anything.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull()) {
        qDebug() << "json parse error";
        return false;
    }
    root = doc.isObject() ? doc.object() : QJsonObject();
    return true;
}

// First name (in key order) whose code equals value; non-numbers count as 0.
QString enumeration_name(const QJsonObject& catalogue, double value)
{
    // Qt keeps object keys sorted, so of two names with the same code the alphabetically first one
    // is returned, whatever their order in the file. No match, an empty catalogue included, gives
    // "Unknown".
    for (auto it = catalogue.constBegin(); it != catalogue.constEnd(); ++it) {
        if (it.value().toDouble(0.0) == value)
            return it.key();
    }
    return QStringLiteral("Unknown");
}

// Code of a name as a whole number; an absent name, a non-number or a
// fraction gives 0.
qint64 enumeration_code(const QJsonObject& catalogue, const QString& name)
{
    // The result 0 is ambiguous: it may be the code of the name or mean that the name is unknown.
    // In convert_actuator_type an unknown name therefore agrees with a reported 0.
    const QJsonValue v = catalogue.value(name);
    if (!v.isDouble())
        return 0;
    // The range is tested on the double before the cast, since casting a value outside the
    // integer's range is undefined.
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < double(std::numeric_limits<qint32>::min())
        || d > double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint64(d);
}

// Used to compare numbers by their first six significant digits. A reported 0.1f widens to
// 0.10000000149..., which would differ from the 0.1 of the file, but both print as "0.1".
QString six_digits(double value)
{
    return QString::number(value, 'g', 6);
}

// Error-table masks are hexadecimal 32-bit patterns ("0x" optional). Read
// them unsigned so that the top bit is a mask like any other; anything that
// is not such a number reads as 0 and never matches.
quint32 read_mask(const QString& key)
{
    // Example: "0x80000000" gives 2147483648, which a signed reading would refuse, while "0xZZ"
    // gives 0.
    QStringView digits(key);
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    // Reached for an empty key and for a bare "0x".
    if (digits.isEmpty())
        return 0;
    // Wider than the result, so that a ninth significant digit shows up as a value above 32 bits
    // instead of being shifted out. Leading zeros do no harm.
    quint64 value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        int nibble;
        if (u >= '0' && u <= '9')
            nibble = u - '0';
        else if (u >= 'a' && u <= 'f')
            nibble = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            nibble = u - 'A' + 10;
        else
            return 0;
        value = (value << 4) | quint64(nibble);
        // Tested after each digit, which keeps the value below 2^36 and rules out an overflow
        // however long the key is.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return quint32(value);
}

// Texts of every mask of a mask-shape object that shares a bit with bits.
QString mask_texts(const QJsonObject& masks, quint32 bits)
{
    // For bits 5 and the masks "0x1", "0x4" and "0x8" the first two texts are joined. A mask of
    // several bits matches as soon as one of them is set. The order is that of the keys as text,
    // so "0x10" comes before "0x2"; no match gives an empty text.
    QString text;
    for (auto it = masks.constBegin(); it != masks.constEnd(); ++it) {
        if ((read_mask(it.key()) & bits) != 0)
            text += it.value().toString();
    }
    return text;
}

const QString& no_error_text()
{
    static const QString text = QStringLiteral("无错误 NoError\r\n");
    return text;
}

// Explains one word. The table's key is the word's position in the list, in decimal. An object
// there maps masks straight to texts; an array first splits the word into a level and the
// remaining bits.
QString error_text(const QJsonObject& table, int position, quint32 word)
{
    const QJsonValue entry = table.value(QString::number(position));
    if (entry.isObject()) {
        if (word == 0)
            return no_error_text();
        return mask_texts(entry.toObject(), word);
    }
    if (entry.isArray()) {
        // The two lowest bits are the level, the others the error bits. The word 6 gives level "2"
        // and rest 4, so the masks listed under "2" are tested against 4.
        const QString level = QString::number(word & 3u);
        const quint32 rest = word & ~3u;
        // Without error bits the level has no meaning of its own: the words 1, 2 and 3 count as no
        // error just as 0 does.
        if (rest == 0)
            return no_error_text();
        QString text;
        const QJsonArray levels = entry.toArray();
        // Each element may hold masks for this level, and the texts of all that do are joined in
        // array order.
        for (const QJsonValue element : levels) {
            const QJsonValue masks = element.toObject().value(level);
            if (masks.isObject())
                text += mask_texts(masks.toObject(), rest);
        }
        return text;
    }
    // A position the table does not know gives an empty text, which is distinct from the "no
    // error" text.
    return QString();
}

// Value of the leading decimal digits of one version part; 0 when there are
// none, when they include digits of another script, or on overflow.
qint32 version_part_value(const QString& part)
{
    // Reads "12rc3" as 12 and "rc3" as 0, so a suffix does not influence a comparison.
    qint64 value = 0;
    bool readable = true;
    int i = 0;
    for (; i < part.size() && part.at(i).isDigit(); ++i) {
        const char16_t u = part.at(i).unicode();
        // isDigit also accepts the digits of other scripts. They make the whole part unreadable,
        // and the loop goes on merely to pass over them.
        if (u < '0' || u > '9') {
            readable = false;
            continue;
        }
        if (readable) {
            value = value * 10 + (u - '0');
            // Checked after each digit, and adding stops once the limit is passed, so the 64-bit
            // value itself cannot overflow on a long run of digits.
            if (value > std::numeric_limits<qint32>::max())
                readable = false;
        }
    }
    return readable ? qint32(value) : 0;
}
} // namespace

// The set returned stays valid for the life of the program but may be superseded at any time. Code
// that makes several related lookups should fetch it once and keep the pointer, so that they all
// see the same load.
const ActuatorProtocol::ParamCatalogues* ActuatorProtocol::ParamCatalogues::current()
{
    return param_store().current();
}

// Same rules as for the parameter catalogues: not null, never freed, possibly superseded.
const ActuatorProtocol::ErrorCatalogues* ActuatorProtocol::ErrorCatalogues::current()
{
    return error_store().current();
}

// Loads the parameter file into a new set and publishes it. On a parse error it returns false and
// the set in use stays. A section that is missing or not an object becomes an empty catalogue and
// is not reported, so true does not mean that the file is complete.
bool ActuatorProtocol::datafile_init(const QByteArray& content)
{
    QJsonObject root;
    if (!parse_data_file(content, root))
        return false;

    auto set = std::make_unique<ParamCatalogues>();
    set->actuator_type_json = root.value(QStringLiteral("ActuatorType")).toObject();
    const QJsonObject param = root.value(QStringLiteral("Param")).toObject();
    set->motor_type_json = param.value(QStringLiteral("MotorType")).toObject();
    set->motor_hardware_type_json = param.value(QStringLiteral("MotorHardwareType")).toObject();
    set->actuator_comm_hardware_type_json = param.value(QStringLiteral("ActuatorCommHardwareType")).toObject();
    set->actuator_direction_json = param.value(QStringLiteral("ActuatorDirection")).toObject();
    set->motor_direction_json = param.value(QStringLiteral("MotorDirection")).toObject();
    set->v3_config_json = root.value(QStringLiteral("V3_config")).toObject();
    set->v3_actuator_type_json = root.value(QStringLiteral("V3_ActuatorType")).toObject();
    set->sn_check_condition_json = root.value(QStringLiteral("sn_check_condition")).toObject();

    // The labels are translated at load time, with the translation installed then. After a change
    // of language the file has to be loaded again before labels in the new language are found.
    for (const ConfigLabel& entry : config_labels) {
        const QString label = QCoreApplication::translate("QObject", entry.label);
        // If two source labels translate to the same text, the first row of the table keeps it.
        if (!set->config_map.contains(label))
            set->config_map.insert(label, QString::fromLatin1(entry.key));
    }

    // Last, because readers may use the set from this moment on and it must not change any more.
    param_store().publish(std::move(set));
    return true;
}

// Works like datafile_init for the error tables: a file that does not parse leaves the earlier
// tables in use.
bool ActuatorProtocol::error_code_init(const QByteArray& content)
{
    QJsonObject root;
    if (!parse_data_file(content, root))
        return false;

    auto set = std::make_unique<ErrorCatalogues>();
    set->v2_error_json = root.value(QStringLiteral("v2_errcodes_map")).toObject();
    set->v3_error_json = root.value(QStringLiteral("v3_errcodes_map")).toObject();
    error_store().publish(std::move(set));
    return true;
}

// Looks the code up in the current catalogue at each call, so a reload takes effect at once. An
// unknown code, or any code before the first load, gives "Unknown".
QString ActuatorProtocol::ActuatorDirection::get_string(int32_t value)
{
    return enumeration_name(ParamCatalogues::current()->actuator_direction_json, double(value));
}

QString ActuatorProtocol::ActuatorCommHardwareType::get_string(int32_t value)
{
    return enumeration_name(ParamCatalogues::current()->actuator_comm_hardware_type_json, double(value));
}

QString ActuatorProtocol::MotorType::get_string(int32_t value)
{
    return enumeration_name(ParamCatalogues::current()->motor_type_json, double(value));
}

QString ActuatorProtocol::MotorDirection::get_string(int32_t value)
{
    return enumeration_name(ParamCatalogues::current()->motor_direction_json, double(value));
}

// Takes an unsigned value, unlike its neighbours; a double holds each 32-bit number of either kind
// exactly, so the comparison loses nothing.
QString ActuatorProtocol::MotorHardwareType::get_string(uint32_t value)
{
    return enumeration_name(ParamCatalogues::current()->motor_hardware_type_json, double(value));
}

// Gives the number behind a choice of the configuration window. `key` is the name of the list of
// choices, the value config_map holds for a row's label; `label` is the choice itself. An unknown
// key, an unknown label or a value that is no number gives 0.
int ActuatorProtocol::find_V3_config::get_value(const QString& key, const QString& label)
{
    const QJsonObject choices = ParamCatalogues::current()->v3_config_json.value(key).toObject();
    const QJsonValue v = choices.value(label);
    if (!v.isDouble())
        return 0;
    // Drops a fraction toward zero, so 2.7 gives 2, unlike enumeration_code, which turns a
    // fraction into 0.
    const double d = std::trunc(v.toDouble());
    if (!std::isfinite(d))
        return 0;
    // Out-of-range choices saturate rather than wrap.
    return int(std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The reverse of get_value. Where two choices share a number the alphabetically first name comes
// back, so a round trip may end at another label than it began with.
QString ActuatorProtocol::find_V3_config::get_string(const QString& key, int value)
{
    const QJsonObject choices = ParamCatalogues::current()->v3_config_json.value(key).toObject();
    return enumeration_name(choices, double(value));
}

// Returns one text for each word, at the same index, so a caller can show them side by side.
// Generation 3 selects its own table and any other number the second generation's.
QVector<QString> ActuatorProtocol::MotorErrorCode::get_error_info(const QVector<qint32>& words, int generation)
{
    // Fetched once for the whole list, so that the texts do not mix two loads if new tables are
    // published meanwhile.
    const ErrorCatalogues* set = ErrorCatalogues::current();
    const QJsonObject& table = generation == 3 ? set->v3_error_json : set->v2_error_json;
    QVector<QString> texts;
    texts.reserve(words.size());
    for (int i = 0; i < words.size(); ++i)
        texts.append(error_text(table, i, quint32(words.at(i))));
    return texts;
}

// Finds the catalogue entries that fit the reported configuration and lists them in `rx`. Both
// lists grow together, so equal indexes belong together. No match leaves them empty, and several
// types may match, as the reported values need not be unique.
void ActuatorProtocol::convert_actuator_type(ActuatorRxData& rx)
{
    const ParamCatalogues* set = ParamCatalogues::current();
    // The firmware version was given to the constructor. It decides below whether the
    // communication hardware is compared and how closely the current must agree.
    const bool newer_firmware = compare_version(firmware_version, QStringLiteral("0.3.0.0")) >= 0;

    // The file names its values ("MotorType" holds a name) while the actuator reports codes, so
    // the name is first turned into its code in the matching catalogue.
    const auto same_code = [](const QJsonObject& catalogue, const QJsonObject& entry, const char* field, qint32 reported) {
        return enumeration_code(catalogue, entry.value(QLatin1String(field)).toString()) == qint64(reported);
    };
    // Compares at six significant digits, because the report has passed through a float and the
    // file's number has not.
    const auto same_number = [](const QJsonObject& entry, const char* field, float reported) {
        return six_digits(entry.value(QLatin1String(field)).toDouble(0.0)) == six_digits(double(reported));
    };

    // A reference into the set is enough here, as published sets are neither changed nor freed.
    const QJsonObject& types = set->actuator_type_json;
    for (auto type = types.constBegin(); type != types.constEnd(); ++type) {
        const QJsonObject sub_versions = type.value().toObject().value(QStringLiteral("SubVersion")).toObject();
        for (auto sub = sub_versions.constBegin(); sub != sub_versions.constEnd(); ++sub) {
            const QJsonObject entry = sub.value().toObject();
            if (!same_code(set->actuator_direction_json, entry, "ActuatorDirection", rx.actuator_direction)
                || !same_code(set->motor_direction_json, entry, "MotorDirection", rx.motor_direction)
                || !same_code(set->motor_type_json, entry, "MotorType", rx.motor_type)
                || !same_code(set->motor_hardware_type_json, entry, "MotorHardwareType", rx.motor_hardware_type))
                continue;
            if (newer_firmware
                && !same_code(set->actuator_comm_hardware_type_json, entry, "ActuatorCommHardwareType",
                              rx.actuator_comm_hardware_type))
                continue;
            if (!same_number(entry, "ActuatorReductionRatio", rx.actuator_reduction_ratio)
                || !same_number(entry, "MotorMaxSpeed", rx.motor_max_speed)
                || !same_number(entry, "MotorMaxAcceleration", rx.motor_max_acceleration))
                continue;
            // Newer firmware has to report the table's current to six digits. For older firmware a
            // difference of up to 1.0 passes: with 60 in the table, 60.8 matches and 61.5 does
            // not.
            if (newer_firmware) {
                if (!same_number(entry, "MotorMaxCurrent", rx.motor_max_current))
                    continue;
            } else if (std::fabs(entry.value(QStringLiteral("MotorMaxCurrent")).toDouble(0.0)
                                 - double(rx.motor_max_current))
                       > 1.0) {
                continue;
            }
            rx.actuator_type_list.append(type.key());
            rx.sub_version_list.append(sub.key());
            // Leaves the sub-versions of this type only, so a type appears at most once, with the
            // first sub-version in key order that fits. The search goes on with the next type.
            break;
        }
    }
}

// Returns 1, 0 or -1 for a newer, equal or older `a`. Parts are compared as numbers, so "0.10" is
// newer than "0.9", which a comparison as text would get wrong.
int ActuatorProtocol::compare_version(const QString& a, const QString& b)
{
    const QStringList parts_a = a.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList parts_b = b.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts_a.size() != parts_b.size())
        return parts_a.size() > parts_b.size() ? 1 : -1;
    for (int i = 0; i < parts_a.size(); ++i) {
        // An empty or unreadable part counts as 0, so "1..2" equals "1.0.2".
        const qint32 va = version_part_value(parts_a.at(i));
        const qint32 vb = version_part_value(parts_b.at(i));
        if (va != vb)
            return va > vb ? 1 : -1;
    }
    return 0;
}
