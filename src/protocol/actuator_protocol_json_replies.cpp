// Parsers of the JSON replies and their lenient value readers.
#include "protocol/actuator_protocol.h"

#include "common/json_reader.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace {

// Replies are read from their top-level object; anything else is not a reply.
bool json_reply_object(QByteArray const& data, QJsonObject& obj)
{
    QJsonParseError error;
    const QJsonDocument doc = read_json_document(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qDebug() << "json reply is not an object";
        return false;
    }
    obj = doc.object();
    return true;
}

// Whole number in [low, high], else nothing.
bool json_whole_number(QJsonValue const& value, double low, double high, double& out)
{
    if (!value.isDouble()) {
        return false;
    }
    double const d = value.toDouble();
    // The range test comes first, so the cast below cannot overflow.
    if (!(d >= low && d <= high) || static_cast<double>(static_cast<int64_t>(d)) != d) {
        return false;
    }
    out = d;
    return true;
}

// A JSON number a single holds: finite and within its range (NaN fails the
// comparison). The largest singles are values like any other here; some
// firmware writes the largest for "no limit".
bool json_float_fits(QJsonValue const& value)
{
    if (!value.isDouble())
        return true; // not a number at all: read leniently as 0
    return std::fabs(value.toDouble()) <= double(std::numeric_limits<float>::max());
}

// Reads the single-precision values of one reply and remembers a value that
// does not fit: such a reply is refused whole, since an infinite or clamped
// value would be shown or stored as if the actuator had sent it. A measured
// value (charted, recorded, judged) is held to the rule of every way a
// measurement arrives (3.4e38 is refused here as in a frame or a register).
class FloatReader
{
public:
    // A reply of measured values must carry every value it is read for: a
    // value that is missing or no number was not measured, and reading it as
    // 0 would chart and record a zero the actuator never reported.
    enum class Values { lenient, measured };

    FloatReader(QJsonObject const& obj, char const* reply, Values values = Values::lenient)
        : obj_(obj)
        , reply_(reply)
        , values_(values)
    {
    }

    float operator()(QString const& key)
    {
        const QJsonValue value = obj_.value(key);
        if (bad_key_.isEmpty()) {
            if (values_ == Values::measured && !value.isDouble()) {
                bad_key_ = key;
                missing_ = true;
            } else if (!json_float_fits(value)
                       || (values_ == Values::measured && !ActuatorProtocol::is_measurement(value.toDouble()))) {
                bad_key_ = key;
            }
        }
        return ActuatorProtocol::json_read_float(obj_, key);
    }

    // True when every value read fitted; otherwise one debug line.
    bool fits() const
    {
        if (bad_key_.isEmpty())
            return true;
        if (missing_)
            qDebug().noquote() << reply_ << "reply refused:" << bad_key_ << "is missing or no number";
        else
            qDebug().noquote() << reply_ << "reply refused:" << bad_key_ << "is no single-precision number";
        return false;
    }

private:
    QJsonObject const& obj_;
    char const* reply_;
    Values values_;
    QString bad_key_;
    bool missing_ = false;
};

constexpr FloatReader::Values measured = FloatReader::Values::measured;

} // namespace

float ActuatorProtocol::json_read_float(QJsonObject const& obj, QString const& key)
{
    const QJsonValue value = obj.value(key);
    return value.isDouble() && json_float_fits(value) ? static_cast<float>(value.toDouble()) : 0.0f;
}

int32_t ActuatorProtocol::json_read_int(QJsonObject const& obj, QString const& key)
{
    double d = 0.0;
    if (!json_whole_number(obj.value(key), -2147483648.0, 2147483647.0, d)) {
        return 0;
    }
    return static_cast<int32_t>(d);
}

QString ActuatorProtocol::json_read_string(QJsonObject const& obj, QString const& key)
{
    const QJsonValue value = obj.value(key);
    return value.isString() ? value.toString() : QString();
}

bool ActuatorProtocol::json_read_bool(QJsonObject const& obj, QString const& key)
{
    const QJsonValue value = obj.value(key);
    return value.isBool() && value.toBool();
}

QString ActuatorProtocol::json_read_address(QJsonObject const& obj, QString const& key)
{
    const QJsonArray array = obj.value(key).toArray();
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        double d = 0.0;
        bool const whole = i < array.size() && json_whole_number(array.at(i), -2147483648.0, 2147483647.0, d);
        parts << QString::number(whole ? static_cast<int32_t>(d) : 0);
    }
    return parts.join(QLatin1Char('.'));
}

int32_t ActuatorProtocol::json_read_error_word(QJsonObject const& obj, QString const& key)
{
    const QJsonValue value = obj.value(key);
    double d = 0.0;
    if (json_whole_number(value, -2147483648.0, 4294967295.0, d)) {
        // Words above 2^31-1 arrive unsigned; keep their bit pattern.
        return d < 0 ? static_cast<int32_t>(d) : static_cast<int32_t>(static_cast<uint32_t>(d));
    }
    if (value.isDouble()) {
        qDebug().noquote() << "error word is not a 32-bit word:" << key << QString::number(value.toDouble(), 'g', 17);
    }
    return 0;
}

bool ActuatorProtocol::rx_universal_fun(QByteArray const& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    rx_data.status = json_read_string(obj, QStringLiteral("status"));
    return true;
}

bool ActuatorProtocol::rx_get_comm(QByteArray const& data, ActuatorRxData& rx_data)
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

bool ActuatorProtocol::rx_get_pvc(QByteArray const& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    FloatReader read_float(obj, "get_pvc", measured);
    rx_data.position = read_float(QStringLiteral("position"));
    rx_data.velocity = read_float(QStringLiteral("velocity"));
    rx_data.current = read_float(QStringLiteral("current"));
    return read_float.fits();
}

bool ActuatorProtocol::rx_get_pvct(QByteArray const& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    FloatReader read_float(obj, "get_pvct", measured);
    rx_data.position = read_float(QStringLiteral("position"));
    rx_data.velocity = read_float(QStringLiteral("velocity"));
    rx_data.current = read_float(QStringLiteral("current"));
    rx_data.torque = read_float(QStringLiteral("torque"));
    return read_float.fits();
}

bool ActuatorProtocol::rx_foc_target_pvc(QByteArray const& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    FloatReader read_float(obj, "get_foc_target_pvc", measured);
    rx_data.foc_target_position = read_float(QStringLiteral("position"));
    rx_data.foc_target_velocity = read_float(QStringLiteral("velocity"));
    rx_data.foc_target_current = read_float(QStringLiteral("current"));
    return read_float.fits();
}

bool ActuatorProtocol::rx_get_ntc_temperature(QByteArray const& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    FloatReader read_float(obj, "get_ntc_temperature", measured);
    rx_data.mos_temperature = read_float(QStringLiteral("mos_temperature"));
    rx_data.armature_temperature = read_float(QStringLiteral("armature_temperature"));
    return read_float.fits();
}

bool ActuatorProtocol::rx_flag_of_operation(QByteArray const& data, ActuatorRxData& rx_data)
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
    // A read is answered with all three flags; one that lacks a flag, or
    // carries it as something else than a whole number, was damaged on its
    // way, and reading that flag as 0 would show it switched off.
    for (QString const& key : {motor, pid, encoder}) {
        double d = 0.0;
        if (!json_whole_number(obj.value(key), -2147483648.0, 2147483647.0, d)) {
            qDebug().noquote() << "flag_of_operation reply refused:" << key << "is missing or no whole number";
            return false;
        }
    }
    rx_data.set_ack = 0;
    rx_data.flag_do_use_store_motor_param = json_read_int(obj, motor);
    rx_data.flag_do_use_store_pid_param = json_read_int(obj, pid);
    rx_data.flag_actuator_double_encoder_enable = json_read_int(obj, encoder);
    return true;
}

bool ActuatorProtocol::rx_get_pid_param(QByteArray const& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    FloatReader read_float(obj, "pid_param");
    rx_data.control_position_kp = read_float(QStringLiteral("control_position_kp"));
    rx_data.control_velocity_kp = read_float(QStringLiteral("control_velocity_kp"));
    rx_data.control_velocity_ki = read_float(QStringLiteral("control_velocity_ki"));
    rx_data.control_PD_kp = read_float(QStringLiteral("control_PD_kp"));
    rx_data.control_PD_kd = read_float(QStringLiteral("control_PD_kd"));
    return read_float.fits();
}

bool ActuatorProtocol::rx_pid_param(QByteArray const& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    for (char const* key :
         {"control_position_kp", "control_velocity_kp", "control_velocity_ki", "control_PD_kp", "control_PD_kd"}) {
        if (obj.contains(QLatin1String(key))) {
            rx_data.set_ack = 0;
            return rx_get_pid_param(data, rx_data);
        }
    }
    rx_data.set_ack = 1;
    return true;
}

bool ActuatorProtocol::rx_get_pid_param_imm(QByteArray const& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    FloatReader read_float(obj, "pid_param_imm");
    rx_data.control_position_kp_imm = read_float(QStringLiteral("control_position_kp_imm"));
    rx_data.control_velocity_kp_imm = read_float(QStringLiteral("control_velocity_kp_imm"));
    rx_data.control_velocity_ki_imm = read_float(QStringLiteral("control_velocity_ki_imm"));
    rx_data.control_PD_kp_imm = read_float(QStringLiteral("control_PD_kp_imm"));
    rx_data.control_PD_kd_imm = read_float(QStringLiteral("control_PD_kd_imm"));
    return read_float.fits();
}

bool ActuatorProtocol::rx_pid_param_imm(QByteArray const& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    // The PD gains are not part of the test: the actuator's acknowledgement
    // of a SET may echo them.
    for (char const* key : {"control_position_kp_imm", "control_velocity_kp_imm", "control_velocity_ki_imm"}) {
        if (obj.contains(QLatin1String(key))) {
            rx_data.set_ack = 0;
            return rx_get_pid_param_imm(data, rx_data);
        }
    }
    rx_data.set_ack = 1;
    return true;
}

bool ActuatorProtocol::rx_get_error_code(QByteArray const& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    rx_data.error_words.append(json_read_error_word(obj, QStringLiteral("error_code")));
    // Extended firmware reports eight words; "ext2" tells them apart.
    if (obj.contains(QStringLiteral("ext2"))) {
        for (char const* key : {"ext2", "ext3", "ext4", "ext5", "ext6", "ext7", "ext8"}) {
            rx_data.error_words.append(json_read_error_word(obj, QLatin1String(key)));
        }
    }
    // JSON error words use the second-generation table.
    rx_data.error_texts = MotorErrorCode::get_error_info(rx_data.error_words, 2);
    return true;
}

bool ActuatorProtocol::rx_config(QByteArray const& data, ActuatorRxData& rx_data)
{
    QJsonObject obj;
    if (!json_reply_object(data, obj)) {
        return false;
    }
    const QString property = json_read_string(obj, QStringLiteral("property"));
    if (property == QLatin1String("get_comm_config")) {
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
        FloatReader read_float(obj, "config");
        rx_data.actuator_reduction_ratio = read_float(QStringLiteral("actuator_reduction_ratio"));
        rx_data.motor_max_speed = read_float(QStringLiteral("motor_max_speed"));
        rx_data.motor_max_acceleration = read_float(QStringLiteral("motor_max_acceleration"));
        rx_data.motor_max_current = read_float(QStringLiteral("motor_max_current"));
        if (!read_float.fits())
            return false;
        convert_actuator_type(rx_data);
    }
    return true;
}
