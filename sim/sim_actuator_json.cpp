// The JSON interface of first- and second-generation actuators (comm and ctrl
// ports) and the comm-port requests third-generation actuators still take.
#include "sim_actuator.h"
#include "common/json_reader.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUdpSocket>

#include <cmath>
#include <limits>

namespace {

// The motor model works in radians and the JSON requests in degrees, so set-points are multiplied
// by this and measurements divided by it: 90 degrees goes in as about 1.5708 and comes out as 90
// again. Currents and torque pass unscaled.
constexpr double rad_per_deg = 3.14159265358979323846 / 180.0;

// Strict readers: a request whose value is missing or of the wrong type is
// refused as a whole, so a fault in the tool's encoder shows up here.
bool read_number(QJsonObject const& o, char const* key, double& out)
{
    // A missing key yields an undefined value, which is not a double either, so one type test
    // covers both absent and mistyped values. Text holding digits is refused, not converted.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return false;
    out = v.toDouble();
    return true;
}

// JSON has a single number type, so an integer is recognised by its lack of a fraction: 3.0 is
// taken as 3 and 3.5 is refused. The range test must precede the cast, because converting a double
// that int cannot hold, such as 2147483648, is undefined.
bool read_int(QJsonObject const& o, char const* key, int& out)
{
    double d = 0;
    if (!read_number(o, key, d) || d != std::floor(d) || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(d);
    return true;
}

bool read_string(QJsonObject const& o, char const* key, QString& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool read_bool(QJsonObject const& o, char const* key, bool& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

bool read_address(QJsonObject const& o, char const* key, std::array<int, 4>& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray())
        return false;
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        return false;
    // Collected aside so that out stays untouched when a later element fails: [10, 20, 30, 300] is
    // refused at its fourth element and none of the first three reaches the caller.
    std::array<int, 4> parsed{};
    for (int i = 0; i < 4; ++i) {
        const QJsonValue e = a.at(i);
        if (!e.isDouble() || e.toDouble() != std::floor(e.toDouble()) || e.toDouble() < 0 || e.toDouble() > 255)
            return false;
        parsed[static_cast<size_t>(i)] = static_cast<int>(e.toDouble());
    }
    out = parsed;
    return true;
}

QJsonArray address_array(std::array<int, 4> const& a)
{
    return QJsonArray{a[0], a[1], a[2], a[3]};
}

// The status is fixed at OK because a refused request gets no reply at all rather than an error
// status. Callers add their fields and return the object only when the request succeeded.
QJsonObject base_reply(QString const& target)
{
    QJsonObject reply;
    reply.insert(QStringLiteral("reqTarget"), target);
    reply.insert(QStringLiteral("status"), QStringLiteral("OK"));
    return reply;
}

// An exact, case-sensitive match. A path outside the list falls through to the ctrl-port part of
// json_set and is refused there.
bool is_ota_target(QString const& target)
{
    static const QStringList targets{QStringLiteral("/ota"),
                                     QStringLiteral("/ota_test"),
                                     QStringLiteral("/ota_devel"),
                                     QStringLiteral("/ota_cloud"),
                                     QStringLiteral("/ota_custom"),
                                     QStringLiteral("/ota_driver"),
                                     QStringLiteral("/ota_driver_test"),
                                     QStringLiteral("/ota_driver_devel"),
                                     QStringLiteral("/ota_driver_cloud"),
                                     QStringLiteral("/ota_driver_custom")};
    return targets.contains(target);
}

} // namespace

// One datagram carries one request. It is parsed, checked for method and target, compared with the
// withholding options and handed to json_get or json_set, and whatever object they return goes
// back to the sender's address and port. A failure on the way ends in a log line and no answer.
void SimActuator::handle_json(QUdpSocket* socket, Channel channel, QByteArray const& datagram, QHostAddress const& peer,
                              quint16 port)
{
    QJsonParseError error{};
    const QJsonDocument document = read_json_document(datagram, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qDebug() << "sim" << own_address.toString() << "not a JSON object:" << datagram.left(64);
        return;
    }
    const QJsonObject request = document.object();
    QString method;
    QString target;
    if (!read_string(request, "method", method) || !read_string(request, "reqTarget", target)) {
        qDebug() << "sim" << own_address.toString() << "request without method or reqTarget:" << datagram.left(64);
        return;
    }
    // Several requests share the path /config, so the options see its property instead: a GET of
    // the network settings is known as get_comm_config. A missing property gives an empty name
    // here and is refused later by the handler.
    const QString named = target == QLatin1String("/config") ? request.value(QLatin1String("property")).toString()
                                                             : target;
    // Checked before the request is dispatched, so a withheld SET is not carried out either. The
    // effect is that of a lost request, not only of a lost answer.
    if (options.withholds(own_address, named)) {
        qDebug() << "sim" << own_address.toString() << "withholds its answer to" << named;
        return;
    }
    // Comes before both handlers because they read and change the motor model. The register
    // interface makes the same call before it touches a register.
    sync_model();
    // Stays empty for a refused request, for an unknown method and for set-points accepted without
    // an answer. Nothing is sent in these cases, so the sender cannot tell them apart.
    std::optional<QJsonObject> reply;
    if (method == QLatin1String("GET"))
        reply = json_get(target, request, channel);
    else if (method == QLatin1String("SET"))
        reply = json_set(target, request, channel, peer);
    else
        qDebug() << "sim" << own_address.toString() << "unknown method" << method;
    if (reply)
        send_json(socket, *reply, peer, port);
}

// An empty result means no answer. The path "/" and get_comm_config belong to the comm port,
// get_ctrl_config and the targets listed further down to the ctrl port; a request on the wrong one
// is logged and ignored.
std::optional<QJsonObject> SimActuator::json_get(QString const& target, QJsonObject const& request, Channel channel)
{
    auto wrong_port = [&] {
        qDebug() << "sim" << own_address.toString() << "GET" << target << "arrived on the"
                 << (channel == Channel::Comm ? "comm" : "ctrl") << "port, ignored";
        return std::nullopt;
    };

    if (target == QLatin1String("/")) {
        if (channel != Channel::Comm)
            return wrong_port();
        QJsonObject reply = base_reply(target);
        reply.insert(QStringLiteral("firmware_version"), firmware_version);
        reply.insert(QStringLiteral("driver_version"), driver_version);
        reply.insert(QStringLiteral("mac_address"), mac_address);
        reply.insert(QStringLiteral("uid"), uid);
        return reply;
    }
    // This path is served on both ports, so the port can be checked only once the property is
    // known. The reply begun below is dropped if that check fails.
    if (target == QLatin1String("/config")) {
        QString property;
        if (!read_string(request, "property", property)) {
            qDebug() << "sim" << own_address.toString() << "GET /config without property";
            return std::nullopt;
        }
        QJsonObject reply = base_reply(target);
        reply.insert(QStringLiteral("property"), property);
        if (property == QLatin1String("get_comm_config")) {
            if (channel != Channel::Comm)
                return wrong_port();
            reply.insert(QStringLiteral("DHCP_enable"), comm_config.dhcp);
            reply.insert(QStringLiteral("static_IP"), address_array(comm_config.static_ip));
            reply.insert(QStringLiteral("gateway"), address_array(comm_config.gateway));
            reply.insert(QStringLiteral("subnet_mask"), address_array(comm_config.subnet_mask));
            reply.insert(QStringLiteral("dns_1"), address_array(comm_config.dns_1));
            reply.insert(QStringLiteral("dns_2"), address_array(comm_config.dns_2));
            reply.insert(QStringLiteral("sn"), comm_config.sn);
            reply.insert(QStringLiteral("PCBA_sn"), comm_config.pcba_sn);
            reply.insert(QStringLiteral("gearbox_sn"), comm_config.gearbox_sn);
            return reply;
        }
        if (property == QLatin1String("get_ctrl_config")) {
            if (channel != Channel::Ctrl)
                return wrong_port();
            CtrlConfig const& c = ctrl_config;
            reply.insert(QStringLiteral("actuator_type"), c.actuator_type);
            reply.insert(QStringLiteral("sub_version"), c.sub_version);
            reply.insert(QStringLiteral("actuator_direction"), c.actuator_direction);
            reply.insert(QStringLiteral("motor_type"), c.motor_type);
            reply.insert(QStringLiteral("motor_hardware_type"), c.motor_hardware_type);
            reply.insert(QStringLiteral("motor_direction"), c.motor_direction);
            reply.insert(QStringLiteral("actuator_comm_hardware_type"), c.actuator_comm_hardware_type);
            reply.insert(QStringLiteral("actuator_double_encoder_enable"), c.actuator_double_encoder_enable);
            reply.insert(QStringLiteral("actuator_reduction_ratio"), c.actuator_reduction_ratio);
            reply.insert(QStringLiteral("motor_max_speed"), c.motor_max_speed);
            reply.insert(QStringLiteral("motor_max_acceleration"), c.motor_max_acceleration);
            reply.insert(QStringLiteral("motor_max_current"), c.motor_max_current);
            return reply;
        }
        qDebug() << "sim" << own_address.toString() << "GET /config with unknown property" << property;
        return std::nullopt;
    }

    // Everything below is the ctrl port's.
    static const QStringList ctrl_targets{QStringLiteral("/error_code"),
                                          QStringLiteral("/measured"),
                                          QStringLiteral("/PVCT"),
                                          QStringLiteral("/foc_target_PVC"),
                                          QStringLiteral("/get_ntc_temperature"),
                                          QStringLiteral("/flag_of_operation"),
                                          QStringLiteral("/pid_param"),
                                          QStringLiteral("/pid_param_imm")};
    // Tested before the port, so an unknown path is logged as unknown on either port. A new target
    // needs an entry in this list and a branch below; with the entry alone it would be answered
    // with a bare OK.
    if (!ctrl_targets.contains(target)) {
        qDebug() << "sim" << own_address.toString() << "GET of unknown target" << target;
        return std::nullopt;
    }
    if (channel != Channel::Ctrl)
        return wrong_port();

    QJsonObject reply = base_reply(target);
    if (target == QLatin1String("/error_code")) {
        auto const words = motor.error_words();
        reply.insert(QStringLiteral("error_code"), words[0]);
        // First-generation firmware reports the single word only.
        if (gen >= 2) {
            // The keys count from 2 because error_code is the first word: words[1] goes out as
            // ext2 and words[7] as ext8.
            for (int i = 1; i < 8; ++i)
                reply.insert(QStringLiteral("ext%1").arg(i + 1), words[static_cast<size_t>(i)]);
        }
    } else if (target == QLatin1String("/measured") || target == QLatin1String("/PVCT")) {
        if (target == QLatin1String("/PVCT") && !firmware_at_least(QStringLiteral("0.3.0.6"))) {
            qDebug() << "sim" << own_address.toString() << "/PVCT unknown to firmware" << firmware_version;
            return std::nullopt;
        }
        reply.insert(QStringLiteral("position"), motor.position() / rad_per_deg);
        reply.insert(QStringLiteral("velocity"), motor.velocity() / rad_per_deg);
        reply.insert(QStringLiteral("current"), motor.current());
        if (target == QLatin1String("/PVCT"))
            reply.insert(QStringLiteral("torque"), motor.torque());
    } else if (target == QLatin1String("/foc_target_PVC")) {
        reply.insert(QStringLiteral("position"), motor.foc_target_position() / rad_per_deg);
        reply.insert(QStringLiteral("velocity"), motor.foc_target_velocity() / rad_per_deg);
        reply.insert(QStringLiteral("current"), motor.foc_target_current());
    } else if (target == QLatin1String("/get_ntc_temperature")) {
        reply.insert(QStringLiteral("mos_temperature"), motor.mos_temperature());
        reply.insert(QStringLiteral("armature_temperature"), motor.armature_temperature());
    } else if (target == QLatin1String("/flag_of_operation")) {
        reply.insert(QStringLiteral("flag_do_use_store_motor_param"), flag_do_use_store_motor_param);
        reply.insert(QStringLiteral("flag_do_use_store_pid_param"), flag_do_use_store_pid_param);
        // Comes from the flag that SET /flag_of_operation stores, not from the ctrl_config member
        // that get_ctrl_config reports under the same key. Changing one in json_set does not
        // change the other.
        reply.insert(QStringLiteral("actuator_double_encoder_enable"), flag_double_encoder);
    } else if (target == QLatin1String("/pid_param")) {
        // These are the stored gains, which a SET of /pid_param_imm leaves alone. The next branch
        // reports the gains the motor is using, so the two can differ after an immediate change.
        reply.insert(QStringLiteral("control_position_kp"), stored_gains.position_kp);
        reply.insert(QStringLiteral("control_velocity_kp"), stored_gains.velocity_kp);
        reply.insert(QStringLiteral("control_velocity_ki"), stored_gains.velocity_ki);
        reply.insert(QStringLiteral("control_PD_kp"), stored_gains.pd_kp);
        reply.insert(QStringLiteral("control_PD_kd"), stored_gains.pd_kd);
    } else if (target == QLatin1String("/pid_param_imm")) {
        MotorModel::Gains const& g = motor.current_gains();
        reply.insert(QStringLiteral("control_position_kp_imm"), g.position_kp);
        reply.insert(QStringLiteral("control_velocity_kp_imm"), g.velocity_kp);
        reply.insert(QStringLiteral("control_velocity_ki_imm"), g.velocity_ki);
        reply.insert(QStringLiteral("control_PD_kp_imm"), g.pd_kp);
        reply.insert(QStringLiteral("control_PD_kd_imm"), g.pd_kd);
    }
    return reply;
}

// Reboot and firmware updates are sorted out first, then /config, whose keys decide the port, then
// the targets of the ctrl port. The branches handled here check their values in full before they
// change the motor or a stored setting, so a refusal leaves both as they were.
std::optional<QJsonObject> SimActuator::json_set(QString const& target, QJsonObject const& request, Channel channel,
                                                 QHostAddress const& peer)
{
    const QString who = own_address.toString();
    auto refuse = [&](char const* why) {
        qDebug() << "sim" << who << "SET" << target << "refused:" << why;
        return std::nullopt;
    };
    auto wrong_port = [&] {
        return refuse(channel == Channel::Comm ? "arrived on the comm port" : "arrived on the ctrl port");
    };

    if (target == QLatin1String("/reboot") || is_ota_target(target)) {
        if (channel != Channel::Comm)
            return wrong_port();
        // The acknowledgement is sent by handle_json after this method returns, which means that
        // reboot() has already run by then.
        if (target == QLatin1String("/reboot")) {
            reboot();
            return base_reply(target);
        }
        return start_ota(target, request, peer);
    }
    if (target == QLatin1String("/config")) {
        QString property;
        // A missing property is refused along with a non-empty one. Unlike a GET, the SET does not
        // name what it addresses, so the keys tested below have to identify it.
        if (!read_string(request, "property", property) || !property.isEmpty())
            return refuse("property must be the empty text");
        // static_IP marks a network configuration and actuator_type a control configuration. The
        // order decides for a request with both: it is treated as a network configuration and its
        // control values are ignored.
        if (request.contains(QStringLiteral("static_IP"))) {
            if (channel != Channel::Comm)
                return wrong_port();
            return set_comm_config(request);
        }
        if (request.contains(QStringLiteral("actuator_type"))) {
            if (channel != Channel::Ctrl)
                return wrong_port();
            return set_ctrl_config(request);
        }
        return refuse("neither a network nor a control configuration");
    }
    // Unlike in json_get, the port is checked before the target is known to exist, so an unknown
    // path arriving on the comm port is logged as a wrong port.
    if (channel != Channel::Ctrl)
        return wrong_port();

    // Control word, mode and set-points: accepted silently, unless asked to
    // answer them the way some firmware does.
    auto unanswered = [&]() -> std::optional<QJsonObject> {
        // Reached only once a request has been accepted, so answer_all_sets never turns a refusal
        // into an OK. Flags, gains and the absolute zero are acknowledged whatever this option
        // says.
        if (options.answer_all_sets)
            return base_reply(target);
        return std::nullopt;
    };

    if (target == QLatin1String("/flag_of_operation")) {
        // Read into locals so that a bad third flag does not leave the first two changed. The
        // values are not limited to 0 and 1: a whole number that fits an int is stored and
        // reported back as it came.
        int motor_param = 0;
        int pid_param = 0;
        int encoder = 0;
        if (!read_int(request, "flag_do_use_store_motor_param", motor_param)
            || !read_int(request, "flag_do_use_store_pid_param", pid_param)
            || !read_int(request, "actuator_double_encoder_enable", encoder))
            return refuse("missing or mistyped flag");
        flag_do_use_store_motor_param = motor_param;
        flag_do_use_store_pid_param = pid_param;
        flag_double_encoder = encoder;
        return base_reply(target); // the acknowledgement carries no values
    }
    if (target == QLatin1String("/pid_param") || target == QLatin1String("/pid_param_imm")) {
        bool const imm = target.endsWith(QLatin1String("_imm"));
        // Row 0 holds the stored names and row 1 the _imm ones. The columns fix the order of v and
        // so of the Gains initialiser below; moving a key here would put its value into a
        // different gain.
        char const* const keys[2][5] = {
            {"control_position_kp", "control_velocity_kp", "control_velocity_ki", "control_PD_kp", "control_PD_kd"},
            {"control_position_kp_imm", "control_velocity_kp_imm", "control_velocity_ki_imm", "control_PD_kp_imm",
             "control_PD_kd_imm"}};
        double v[5] = {};
        // All five gains must be present, so one gain cannot be changed alone over JSON. The
        // register interface can do that, as each gain has its own register there.
        for (int i = 0; i < 5; ++i) {
            if (!read_number(request, keys[imm ? 1 : 0][i], v[i]))
                return refuse("missing or mistyped gain");
        }
        const MotorModel::Gains gains{v[0], v[1], v[2], v[3], v[4]};
        if (imm) {
            motor.set_gains(gains);
        } else {
            // Stored gains take effect at once and survive a reboot.
            stored_gains = gains;
            motor.set_gains(gains);
        }
        return base_reply(target);
    }
    if (target == QLatin1String("/control_word")) {
        int word = 0;
        if (!read_int(request, "control_word", word))
            return refuse("missing or mistyped control_word");
        // These words are not the ones register 1025 accepts. The second argument below tells
        // apply_control_word which interface the word came from: false here, true in
        // write_register.
        if (word != 15 && word != 6 && word != 163)
            return refuse("unknown control word");
        apply_control_word(word, false);
        return unanswered();
    }
    if (target == QLatin1String("/mode_of_operation")) {
        int mode = 0;
        if (!read_int(request, "mode_of_operation", mode))
            return refuse("missing or mistyped mode_of_operation");
        // Recorded before the mode is checked, so an unknown one still appears as its number: 9 is
        // recorded as mode=9 and then refused, with the motor's mode unchanged.
        took("json", QStringLiteral("mode=%1").arg(mode == 1   ? QStringLiteral("position")
                                                   : mode == 3 ? QStringLiteral("velocity")
                                                   : mode == 4 ? QStringLiteral("current")
                                                   : mode == 7 ? QStringLiteral("pd")
                                                               : QString::number(mode)));
        // The numbering differs from that of register 1024: 1 means position here and current
        // there. Only 7, the pd mode, is the same in both.
        switch (mode) {
        case 1:
            motor.set_mode(MotorModel::Mode::Position);
            break;
        case 3:
            motor.set_mode(MotorModel::Mode::Velocity);
            break;
        case 4:
            motor.set_mode(MotorModel::Mode::Current);
            break;
        case 7:
            motor.set_mode(MotorModel::Mode::Pd);
            break;
        default:
            return refuse("unknown mode");
        }
        return unanswered();
    }
    if (target == QLatin1String("/position_control")) {
        double position = 0;
        double velocity_ff = 0;
        double current_ff = 0;
        if (!read_number(request, "position", position) || !read_number(request, "velocity_ff", velocity_ff)
            || !read_number(request, "current_ff", current_ff))
            return refuse("missing or mistyped set-point");
        // Recorded as received, in degrees, and also when the joint is disabled and the set-point
        // has no effect.
        took("json", QStringLiteral("position=%1").arg(position));
        // A disabled joint ignores the set-point, yet the request still counts as accepted. Both
        // feed-forwards are required and set along with the position, so none from an earlier
        // request lingers.
        if (motor.is_enabled()) {
            motor.set_position_target(position * rad_per_deg);
            motor.set_velocity_ff(velocity_ff * rad_per_deg);
            motor.set_current_ff(current_ff);
        }
        return unanswered();
    }
    if (target == QLatin1String("/velocity_control")) {
        double velocity = 0;
        double current_ff = 0;
        if (!read_number(request, "velocity", velocity) || !read_number(request, "current_ff", current_ff))
            return refuse("missing or mistyped set-point");
        took("json", QStringLiteral("velocity=%1").arg(velocity));
        if (motor.is_enabled()) {
            // The target is converted to radians per second, while current_ff goes in as it is and
            // replaces the current feed-forward left by an earlier /position_control.
            motor.set_velocity_target(velocity * rad_per_deg);
            motor.set_current_ff(current_ff);
        }
        return unanswered();
    }
    if (target == QLatin1String("/current_control")) {
        double current = 0;
        if (!read_number(request, "current", current))
            return refuse("missing or mistyped set-point");
        took("json", QStringLiteral("current=%1").arg(current));
        if (motor.is_enabled())
            motor.set_current_target(current);
        return unanswered();
    }
    if (target == QLatin1String("/set_abs_zero")) {
        // Works on a disabled joint as well, since it is not a set-point.
        motor.zero_position();
        note(QStringLiteral("absolute zero set"));
        return base_reply(target);
    }
    return refuse("unknown target");
}

std::optional<QJsonObject> SimActuator::set_comm_config(QJsonObject const& request)
{
    // Starts as a copy, so serial numbers absent from the request keep their present values, and a
    // refusal part way through leaves comm_config as it was.
    CommConfig next = comm_config;
    if (!read_bool(request, "DHCP_enable", next.dhcp) || !read_address(request, "static_IP", next.static_ip)
        || !read_address(request, "gateway", next.gateway) || !read_address(request, "subnet_mask", next.subnet_mask)
        || !read_address(request, "dns_1", next.dns_1) || !read_address(request, "dns_2", next.dns_2)) {
        qDebug() << "sim" << own_address.toString() << "SET /config (network) refused: missing or malformed value";
        return std::nullopt;
    }
    // Serial numbers come all three or not at all.
    int const sn_keys = int(request.contains(QStringLiteral("sn"))) + int(request.contains(QStringLiteral("PCBA_sn")))
                        + int(request.contains(QStringLiteral("gearbox_sn")));
    // With sn and gearbox_sn alone the count is 2 and the request is refused. With none of the
    // three the copied numbers simply stay.
    if (sn_keys == 3) {
        if (!read_string(request, "sn", next.sn) || !read_string(request, "PCBA_sn", next.pcba_sn)
            || !read_string(request, "gearbox_sn", next.gearbox_sn)) {
            qDebug() << "sim" << own_address.toString() << "SET /config (network) refused: mistyped serial number";
            return std::nullopt;
        }
    } else if (sn_keys != 0) {
        qDebug() << "sim" << own_address.toString() << "SET /config (network) refused: incomplete serial numbers";
        return std::nullopt;
    }
    // Stored only: the simulated actuator keeps listening where it was started.
    comm_config = next;
    note(QStringLiteral("network configuration stored"));
    QJsonObject reply = base_reply(QStringLiteral("/config"));
    reply.insert(QStringLiteral("property"), QString());
    return reply;
}

std::optional<QJsonObject> SimActuator::set_ctrl_config(QJsonObject const& request)
{
    // Starts from defaults instead of ctrl_config, because each field that get_ctrl_config reports
    // is required here. A member added to CtrlConfig must be read below too, or each SET would put
    // it back to its default.
    CtrlConfig next;
    if (!read_string(request, "actuator_type", next.actuator_type)
        || !read_string(request, "sub_version", next.sub_version)
        || !read_int(request, "actuator_direction", next.actuator_direction)
        || !read_int(request, "motor_type", next.motor_type)
        || !read_int(request, "motor_hardware_type", next.motor_hardware_type)
        || !read_int(request, "motor_direction", next.motor_direction)
        || !read_int(request, "actuator_comm_hardware_type", next.actuator_comm_hardware_type)
        || !read_int(request, "actuator_double_encoder_enable", next.actuator_double_encoder_enable)
        || !read_number(request, "actuator_reduction_ratio", next.actuator_reduction_ratio)
        || !read_number(request, "motor_max_speed", next.motor_max_speed)
        || !read_number(request, "motor_max_acceleration", next.motor_max_acceleration)
        || !read_number(request, "motor_max_current", next.motor_max_current)) {
        qDebug() << "sim" << own_address.toString() << "SET /config (control) refused: missing or mistyped value";
        return std::nullopt;
    }
    ctrl_config = next;
    // motor_max_speed is in revolutions per minute on the motor side, and the limit is in radians
    // per second behind the gearbox: 3000 with a ratio of 100 is about 314.16 at the motor and
    // 3.14 at the joint. A ratio of zero or less cannot be divided by sensibly, so the limits in
    // force stay while the configuration is still stored.
    if (next.actuator_reduction_ratio > 0)
        motor.set_limits(next.motor_max_current,
                         next.motor_max_speed * 2.0 * 3.14159265358979323846 / 60.0 / next.actuator_reduction_ratio);
    note(QStringLiteral("control configuration stored"));
    QJsonObject reply = base_reply(QStringLiteral("/config"));
    reply.insert(QStringLiteral("property"), QString());
    return reply;
}
