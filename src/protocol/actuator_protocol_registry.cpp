// Registry of named requests and replies, and the dispatch of both.
#include "protocol/actuator_protocol.h"

#include "common/json_reader.h"

#include <QDebug>
#include <QJsonDocument>

// Only the two protocol maps are copied. The callback maps start empty, so routes and handlers
// must be registered on each object before tx or rx can succeed.
ActuatorProtocol::ActuatorProtocol(QString const& firmware_version_)
    : firmware_version(firmware_version_)
{
    // The registry is the same for every device: built once, then copied.
    // Building it for each of a search's hundreds of devices took most of
    // a device thread's start on the GUI thread.
    static ActuatorProtocol const prototype(prototype_tag{});
    // The entries hold pointers to member functions, not to an object, so the copies run on the
    // object that uses them.
    rx_protocol_map = prototype.rx_protocol_map;
    tx_protocol_map = prototype.tx_protocol_map;
}

// Fills both maps. Request names and reply names are separate sets: get_pid_param and
// set_pid_param are two requests, but both are answered through the reply named pid_param.
// Callbacks must be registered under the name of the right set.
ActuatorProtocol::ActuatorProtocol(prototype_tag)
{
    const QString get = QStringLiteral("GET");
    const QString set = QStringLiteral("SET");
    // Binary requests start with one zero byte; their builders replace it
    // (the log route sends it as it stands).
    const QByteArray bin(1, '\0');

    add_tx_protocol("get_comm", get, "/", &ActuatorProtocol::tx_universal_fun);
    // Four requests use /config. The two reads differ in the "property" their builders add, the
    // two writes in their other members, so the builder given here matters as much as the target.
    add_tx_protocol("get_comm_config", get, "/config", &ActuatorProtocol::tx_get_comm_config);
    add_tx_protocol("set_comm_config", set, "/config", &ActuatorProtocol::tx_set_comm_config);
    add_tx_protocol("reboot_comm", set, "/reboot", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota", set, "/ota", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota_test", set, "/ota_test", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota_devel", set, "/ota_devel", &ActuatorProtocol::tx_universal_fun);
    add_tx_protocol("ota_cloud", set, "/ota_cloud", &ActuatorProtocol::tx_universal_fun);
    // The custom variants need a builder of their own because they carry a version from tx_data;
    // the other ota requests are fixed.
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
    // Reading and writing use one target; the method tells them apart.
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
    add_tx_protocol("set_abs_zero", set, "/set_abs_zero", &ActuatorProtocol::tx_universal_fun_need_reply);

    // Binary requests (register-IO, log, configuration image, third-generation
    // firmware address).
    add_tx_protocol("udp_log", bin, &ActuatorProtocol::tx_bypass_fun);
    // These builders work on entry.data and entry.tx_data; method and target stay unset in binary
    // entries.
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

    // JSON replies are found by their exact reqTarget, including case and the leading slash, which
    // key_fits_channel requires on this channel.
    add_rx_protocol("get_comm", "/", &ActuatorProtocol::rx_get_comm);
    add_rx_protocol("reboot_comm", "/reboot", &ActuatorProtocol::rx_universal_fun);
    for (char const* ota : {"ota", "ota_test", "ota_devel", "ota_cloud", "ota_custom", "ota_driver", "ota_driver_test",
                            "ota_driver_devel", "ota_driver_cloud", "ota_driver_custom"}) {
        // Name and key come from one string, so they cannot drift apart: "ota_test" is registered
        // under "/ota_test".
        add_rx_protocol(ota, QByteArray("/") + ota, &ActuatorProtocol::rx_universal_fun);
    }
    add_rx_protocol("get_error_code", "/error_code", &ActuatorProtocol::rx_get_error_code);
    add_rx_protocol("get_pvc", "/measured", &ActuatorProtocol::rx_get_pvc);
    add_rx_protocol("get_pvct", "/PVCT", &ActuatorProtocol::rx_get_pvct);
    add_rx_protocol("get_foc_target_pvc", "/foc_target_PVC", &ActuatorProtocol::rx_foc_target_pvc);
    add_rx_protocol("get_ntc_temperature", "/get_ntc_temperature", &ActuatorProtocol::rx_get_ntc_temperature);
    // One entry takes the replies to both the read and the write, since the key holds the target
    // but not the method.
    add_rx_protocol("flag_of_operation", "/flag_of_operation", &ActuatorProtocol::rx_flag_of_operation);
    add_rx_protocol("pid_param", "/pid_param", &ActuatorProtocol::rx_pid_param);
    add_rx_protocol("pid_param_imm", "/pid_param_imm", &ActuatorProtocol::rx_pid_param_imm);
    add_rx_protocol("set_abs_zero", "/set_abs_zero", &ActuatorProtocol::rx_universal_fun);
    // All four /config requests share this target, so rx_config is the decoder for whatever
    // arrives under it.
    add_rx_protocol("config", "/config", &ActuatorProtocol::rx_config);

    // Keys of the fast channel are the first byte of the datagram. A new one must be a single
    // nonzero byte to pass key_fits_channel.
    add_rx_protocol("fast_get_pvc", QByteArray("\x1A", 1), &ActuatorProtocol::rx_fast_get_pvc);
    add_rx_protocol("fast_get_pvct", QByteArray("\x1D", 1), &ActuatorProtocol::rx_fast_get_pvct);
    add_rx_protocol("fast_get_foc_target_pvc", QByteArray("\x1F", 1), &ActuatorProtocol::rx_fast_get_foc_target_pvc);
    // The explicit length is essential: built from a plain C string, this key would be empty. Log
    // dispatch goes by the name "udp_log" and not by this key, so the name must not change alone.
    add_rx_protocol("udp_log", QByteArray("\x00", 1), &ActuatorProtocol::rx_udp_log);
    // Register-IO keys are the little-endian first body head of the reply.
    add_rx_protocol("rmaio_get_rt", QByteArray("\x2C\x83", 2), &ActuatorProtocol::rx_rmaio_get_rt);
    // Low byte first: 5C 86 stands for 0x865C, and B0 84 below for 0x84B0.
    add_rx_protocol("rmaio_get_err", QByteArray("\x5C\x86", 2), &ActuatorProtocol::rx_rmaio_get_err);
    add_rx_protocol("rmaio_get_pidPD_imm", QByteArray("\xB0\x84", 2), &ActuatorProtocol::rx_rmaio_get_pidPD_imm);
    add_rx_protocol("rmaio_set_pidPD_imm", QByteArray("\xA2\x84", 2), &ActuatorProtocol::rx_bypass_fun);
    // Markers the HTTP thread writes over an image transfer's result.
    add_rx_protocol("rmaio_get_ctrl_config", QByteArray("\xFF\xFF", 2), &ActuatorProtocol::rx_get_ctrl_config);
    // FF FF and FE FF are also written out in key_fits_channel; both places must change together,
    // or the HTTP channel no longer finds these entries.
    add_rx_protocol("rmaio_set_ctrl_config", QByteArray("\xFE\xFF", 2), &ActuatorProtocol::rx_set_ctrl_config);
}

// Form for JSON requests. No data is stored, because the builder produces the whole body at send
// time.
void ActuatorProtocol::add_tx_protocol(QString const& name, QString const& method, QString const& req_target, TxFun fun)
{
    TxProtocol entry;
    entry.protocol_name = name;
    entry.method = method;
    entry.req_target = req_target;
    entry.fun_protocol = fun;
    // Assignment through [] replaces an earlier entry of the same name without notice, so names
    // must be unique.
    tx_protocol_map[name] = entry;
}

// Form for binary requests. The given bytes are the starting content of entry.data that the
// builder receives.
void ActuatorProtocol::add_tx_protocol(QString const& name, QByteArray const& data, TxFun fun)
{
    TxProtocol entry;
    entry.protocol_name = name;
    entry.fun_protocol = fun;
    entry.data = data;
    tx_protocol_map[name] = entry;
}

// Stored under the key and not the name, because the key is what can be read from an arriving
// datagram.
void ActuatorProtocol::add_rx_protocol(QString const& name, QByteArray const& key, RxFun fun)
{
    RxProtocol entry;
    entry.protocol_name = name;
    entry.key = key;
    entry.fun_protocol = fun;
    // The replies of all channels share this map, so a key used twice loses its first entry even
    // if the two belong to different channels.
    rx_protocol_map[key] = entry;
}

// Returns false for a name without a registry entry. Registering again replaces the earlier route.
// An empty callback is accepted here and refused later by tx_entry.
bool ActuatorProtocol::register_tx_callback(QString const& name, TxCallback callback)
{
    // Requests are keyed by their name.
    if (tx_protocol_map.count(name) == 0)
        return false;
    tx_callback_map[name] = std::move(callback);
    return true;
}

// Replies are keyed by their bytes, so the name has to be searched for. Only names of reply
// entries are accepted: "pid_param" works, "get_pid_param" does not.
bool ActuatorProtocol::register_rx_callback(QString const& name, RxCallback callback)
{
    for (auto const& item : rx_protocol_map) {
        if (item.second.protocol_name == name) {
            rx_callback_map[name] = std::move(callback);
            return true;
        }
    }
    return false;
}

// Sends with the tx_data of the registry entry; meant for requests whose builder needs no values
// from the caller.
bool ActuatorProtocol::tx(QString const& name)
{
    return tx_entry(name, nullptr);
}

// The address is used only during this call; tx_entry copies the data before the builder runs.
bool ActuatorProtocol::tx(QString const& name, ActuatorTxData const& data)
{
    return tx_entry(name, &data);
}

// Common path of both tx forms: find the entry, copy it, check builder and route, fill in the
// data, build, send. True means that the packet was handed to the route; it says nothing about
// delivery or a reply.
bool ActuatorProtocol::tx_entry(QString const& name, ActuatorTxData const* data)
{
    auto const found = tx_protocol_map.find(name);
    if (found == tx_protocol_map.end()) {
        qDebug().noquote() << QStringLiteral("执行器协议中无名为") + name + QStringLiteral("的协议");
        return false;
    }
    // Work on a copy: the registry entry is the template for every send.
    TxProtocol entry = found->second;
    if (entry.protocol_name.isEmpty()) {
        qDebug().noquote() << name + QStringLiteral("的tx_protocol.protocol_name为空字符串");
        return false;
    }
    if (entry.fun_protocol == nullptr) {
        qDebug().noquote() << name + QStringLiteral("的tx_protocol.fun_protocol为空指针");
        return false;
    }
    // Tested before building, so a request without a route stops here. An empty function object
    // counts as not registered.
    auto const route = tx_callback_map.find(name);
    if (route == tx_callback_map.end() || !route->second) {
        qDebug().noquote() << name + QStringLiteral("的tx_protocol.fun_callback为空指针(未注册回调函数)");
        return false;
    }
    if (data != nullptr) {
        // Has to precede the builder, which takes its values from entry.tx_data.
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
    // The route receives only the finished bytes; name, method and target are no longer visible to
    // it except inside a JSON body.
    send(entry.data);
    return true;
}

// Tells whether a key may be looked up for a channel, judged by its form: a leading slash for
// JSON, one nonzero byte for FAST, two bytes other than the image markers for RMAIO, and just the
// markers for HTTP.
bool ActuatorProtocol::key_fits_channel(QByteArray const& key, Type type)
{
    // Keys of different channels share one map; a datagram may only reach a
    // reply of its own channel (a fast frame led by 00 is not a log line, a
    // register packet led by FF FF is not an image read).
    bool const image_marker = key == QByteArray("\xFF\xFF", 2) || key == QByteArray("\xFE\xFF", 2);
    switch (type) {
    case Type::JSON:
        // Also refuses the empty key that rx produces when a reply has no text under "reqTarget".
        return key.startsWith('/');
    case Type::FAST:
        return key.size() == 1 && key.at(0) != '\0';
    case Type::RMAIO:
        return key.size() == 2 && !image_marker;
    case Type::HTTP:
        return image_marker;
    case Type::LOG:
        // Falls through to false: log lines are dispatched by name in rx and never looked up by
        // key.
        break;
    }
    return false;
}

// Takes the key from the datagram in the way its channel prescribes, finds the reply entry, checks
// that a handler is registered and passes on to rx_entry. False means that nothing was delivered;
// the cause is logged except when decoding fails.
bool ActuatorProtocol::rx(QByteArray const& data, Type const& type, qint64 const& time)
{
    if (data.isEmpty()) {
        qDebug() << "data.size() == 0";
        return false;
    }
    // The cast to unsigned turns negative values into large ones, so one comparison covers both
    // ends. It relies on HTTP being the highest enumerator; one added after it would be ignored
    // here, with true as the result.
    if (static_cast<uint32_t>(type) > static_cast<uint32_t>(Type::HTTP)) {
        return true;
    }

    // Handled before any key is taken, because a log datagram is passed whole to its decoder
    // whatever its first byte is.
    if (type == Type::LOG) {
        for (auto const& item : rx_protocol_map) {
            if (item.second.protocol_name != QLatin1String("udp_log")) {
                continue;
            }
            auto const handler = rx_callback_map.find(item.second.protocol_name);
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
            // A copy keeps the entry intact while the decoder and the handler run.
            const RxProtocol entry = item.second;
            if (!rx_entry(data, entry, time)) {
                return false;
            }
        }
        return true;
    }

    QByteArray key;
    // left() and mid() return fewer bytes when the data is short, without an error. This flag
    // stops such a partial key from being looked up.
    bool key_complete = true;
    switch (type) {
    case Type::JSON: {
        QJsonParseError error;
        const QJsonDocument doc = read_json_document(data, &error);
        if (error.error != QJsonParseError::NoError) {
            qDebug() << "json parse error";
            return false;
        }
        // For a document that is not an object, object() is empty and the target undefined; the
        // key then stays empty and the reply is reported as unknown.
        const QJsonValue target = doc.object().value(QStringLiteral("reqTarget"));
        key = target.isString() ? target.toString().toUtf8() : QByteArray();
        break;
    }
    case Type::FAST:
        // Needs no length check, as empty data was refused at the top.
        key = data.left(1);
        break;
    case Type::RMAIO:
        // The key sits behind the first four bytes: in 00 00 00 00 2C 83 it is 2C 83, which
        // selects rmaio_get_rt. Six bytes are therefore the minimum.
        key = data.mid(4, 2);
        key_complete = data.size() >= 6;
        break;
    case Type::HTTP:
        // The two marker bytes stand at the very start of the data, unlike a register key.
        key = data.left(2);
        key_complete = data.size() >= 2;
        break;
    case Type::LOG:
        break;
    }

    // The condition covers both tests, since && binds tighter than ?:. A key that is incomplete or
    // foreign to the channel is treated just like an unknown one.
    auto const found = key_complete && key_fits_channel(key, type) ? rx_protocol_map.find(key) : rx_protocol_map.end();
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
            // The key is logged as hex pairs, for example "2C 83", because its bytes need not be
            // printable.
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
    // The handler is looked for before decoding, so a datagram nobody listens to costs no
    // decoding. The name links the two maps: the entry is found by key, the handler by the entry's
    // name.
    auto const handler = rx_callback_map.find(entry.protocol_name);
    if (handler == rx_callback_map.end()) {
        qDebug().noquote() << "rx_protocol.protocol_name = " + entry.protocol_name;
        qDebug() << "rx_callback_map.count(rx_protocol.protocol_name) == 0";
        return false;
    }
    // A name can be registered with an empty function, and calling that would throw
    // std::bad_function_call if it is a std::function.
    if (!handler->second) {
        qDebug().noquote() << "rx_protocol.protocol_name = " + entry.protocol_name;
        qDebug() << "fun_callback == nullptr";
        return false;
    }
    return rx_entry(data, entry, time);
}

// Last step for log lines and keyed replies alike: decode, stamp, deliver. The caller has already
// checked that fun_protocol is not null.
bool ActuatorProtocol::rx_entry(QByteArray const& data, RxProtocol const& entry, qint64 const& time)
{
    // Every datagram is decoded into its own fresh record.
    ActuatorRxData record = entry.rx_data;
    // A decoder that returns false ends the dispatch; a partly filled record never reaches the
    // handler.
    if (!(this->*entry.fun_protocol)(data, record)) {
        return false;
    }
    // Set after decoding, so the time passed in by the caller overrides anything the decoder may
    // have stored there.
    record.time = time;
    // Looked up again because the decoder has run since the check in rx and, being a member
    // function, has access to this map.
    auto const handler = rx_callback_map.find(entry.protocol_name);
    if (handler == rx_callback_map.end() || !handler->second) {
        return false;
    }
    // The local copy keeps the function alive if the handler registers another one under its own
    // name while it runs.
    const RxCallback handle = handler->second;
    // The record is local to this call, so a handler that needs the values later must keep its own
    // copy.
    handle(record);
    return true;
}
