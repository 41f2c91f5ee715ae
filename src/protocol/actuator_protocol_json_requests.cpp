// Builders of the JSON requests.
#include "protocol/actuator_protocol.h"

#include "protocol/settings_flags.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The actuators take Qt's indented form; QJsonObject keeps keys sorted, so
// the order in which members are inserted here does not matter.
QJsonObject json_request_head(ActuatorProtocol::TxProtocol const& entry)
{
    // Each builder starts from these two members, taken from its registry entry, and adds its own.
    // Inserting an existing key replaces its value, so a builder must not use "method" or
    // "reqTarget" for anything else.
    QJsonObject obj;
    obj.insert(QStringLiteral("method"), entry.method);
    obj.insert(QStringLiteral("reqTarget"), entry.req_target);
    return obj;
}

// Last step of each builder: it replaces entry.data as a whole, and those bytes are what tx_entry
// sends. A member put into obj after this call would not go out.
void json_request_store(ActuatorProtocol::TxProtocol& entry, QJsonObject const& obj)
{
    entry.data = QJsonDocument(obj).toJson();
}

// Widening keeps the float's exact value: 0.1f goes out as 0.10000000149011612.
QJsonValue json_number(float value)
{
    // JSON has no notation for NaN or infinity, and Qt writes such a value as null, so a caller
    // that needs a number on the wire must supply a finite one.
    return QJsonValue(static_cast<double>(value));
}

// "192.168.1.7" -> [192, 168, 1, 7]; every piece is kept, a piece that is not
// a 32-bit decimal integer becomes 0 ("" -> [0], "1..2" -> [1, 0, 2]).
QJsonArray json_address_array(QString const& text)
{
    // The array gets one element per piece, whatever their count, and values are not limited to
    // 0..255: "300.1" gives [300, 1].
    QJsonArray array;
    // Empty pieces must be kept so that the later ones hold their places; skipping them would turn
    // "1..2" into [1, 2].
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (QString const& piece : pieces) {
        bool ok = false;
        // With base 10 a leading zero does not mean octal: "010" reads as 10, while "0x0A" fails
        // and is stored as 0.
        int const value = piece.toInt(&ok, 10);
        array.append(ok ? value : 0);
    }
    return array;
}

} // namespace

// For requests that are fully described by method and target. It ignores entry.tx_data, so data
// passed to tx() has no effect here.
bool ActuatorProtocol::tx_universal_fun(TxProtocol& entry)
{
    json_request_store(entry, json_request_head(entry));
    return true;
}

// Like tx_universal_fun, with a request for an answer added; the registry uses it for
// set_abs_zero.
bool ActuatorProtocol::tx_universal_fun_need_reply(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("reply_enable"), true);
    json_request_store(entry, obj);
    return true;
}

// Shared by ota_custom and ota_driver_custom. The body has the same form for both, so only the
// reqTarget from the registry entry tells the two apart.
bool ActuatorProtocol::tx_ota_custom(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("property"), entry.tx_data.ota_version);
    json_request_store(entry, obj);
    return true;
}

// This read and tx_get_ctrl_config both go out as GET on /config; the "property" text is the only
// thing that distinguishes them.
bool ActuatorProtocol::tx_get_comm_config(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("property"), QStringLiteral("get_comm_config"));
    json_request_store(entry, obj);
    return true;
}

bool ActuatorProtocol::tx_get_ctrl_config(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("property"), QStringLiteral("get_ctrl_config"));
    json_request_store(entry, obj);
    return true;
}

// The wire key "actuator_double_encoder_enable" is filled from the field with the flag_ prefix.
// tx_set_ctrl_config sends the same key from a different field, so setting one field does not
// change the other request.
bool ActuatorProtocol::tx_flag_of_operation(TxProtocol& entry)
{
    ActuatorTxData const& d = entry.tx_data;
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("actuator_double_encoder_enable"), d.flag_actuator_double_encoder_enable);
    obj.insert(QStringLiteral("flag_do_use_store_motor_param"), d.flag_do_use_store_motor_param);
    obj.insert(QStringLiteral("flag_do_use_store_pid_param"), d.flag_do_use_store_pid_param);
    obj.insert(QStringLiteral("reply_enable"), true);
    json_request_store(entry, obj);
    return true;
}

// All five gains go out each time. A caller that wants to change one must fill in the other four
// as well, or they are sent with whatever tx_data holds.
bool ActuatorProtocol::tx_pid_param(TxProtocol& entry)
{
    ActuatorTxData const& d = entry.tx_data;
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

// Reads only the _imm fields, which are separate from those of tx_pid_param; filling in the plain
// gains changes nothing here.
bool ActuatorProtocol::tx_pid_param_imm(TxProtocol& entry)
{
    ActuatorTxData const& d = entry.tx_data;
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

bool ActuatorProtocol::tx_set_control_word(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("control_word"), entry.tx_data.control_word);
    obj.insert(QStringLiteral("property"), QString(""));
    obj.insert(QStringLiteral("reply_enable"), true);
    json_request_store(entry, obj);
    return true;
}

// Carries the mode alone. Set points travel in the requests for current, velocity and position
// control.
bool ActuatorProtocol::tx_set_mode_of_operation(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("mode_of_operation"), entry.tx_data.mode_of_operation);
    obj.insert(QStringLiteral("property"), QString(""));
    obj.insert(QStringLiteral("reply_enable"), true);
    json_request_store(entry, obj);
    return true;
}

// No "reply_enable" is sent here, nor in the velocity and position requests, unlike in
// tx_set_control_word and tx_set_mode_of_operation.
bool ActuatorProtocol::tx_set_current_control(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("current"), json_number(entry.tx_data.current));
    obj.insert(QStringLiteral("property"), QString(""));
    json_request_store(entry, obj);
    return true;
}

// Carries current_ff along with the velocity. tx_set_position_control reads the same field, so a
// caller that reuses one data record for both must check that the value still fits.
bool ActuatorProtocol::tx_set_velocity_control(TxProtocol& entry)
{
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("velocity"), json_number(entry.tx_data.velocity));
    obj.insert(QStringLiteral("current_ff"), json_number(entry.tx_data.current_ff));
    obj.insert(QStringLiteral("property"), QString(""));
    json_request_store(entry, obj);
    return true;
}

// The widest of the three set-point requests: position with velocity_ff and current_ff. All are
// sent on each call, including those left unchanged.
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

// Goes out as SET on /config, just like tx_set_comm_config, and with the same "property"; only the
// remaining members differ between the two. Keep the key names of both distinct when adding to
// either.
bool ActuatorProtocol::tx_set_ctrl_config(TxProtocol& entry)
{
    ActuatorTxData const& d = entry.tx_data;
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("actuator_comm_hardware_type"), d.actuator_comm_hardware_type);
    obj.insert(QStringLiteral("actuator_direction"), d.actuator_direction);
    obj.insert(QStringLiteral("actuator_double_encoder_enable"), d.actuator_double_encoder_enable);
    // Float fields pass through json_number, the others are inserted in their own type.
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

bool ActuatorProtocol::tx_set_comm_config(TxProtocol& entry)
{
    ActuatorTxData const& d = entry.tx_data;
    QJsonObject obj = json_request_head(entry);
    obj.insert(QStringLiteral("DHCP_enable"), d.DHCP_enable);
    // The addresses are sent whatever DHCP_enable says. Each becomes an array of numbers, not a
    // text.
    obj.insert(QStringLiteral("static_IP"), json_address_array(d.static_IP));
    obj.insert(QStringLiteral("gateway"), json_address_array(d.gateway));
    obj.insert(QStringLiteral("subnet_mask"), json_address_array(d.subnet_mask));
    obj.insert(QStringLiteral("dns_1"), json_address_array(d.dns_1));
    obj.insert(QStringLiteral("dns_2"), json_address_array(d.dns_2));
    obj.insert(QStringLiteral("property"), QString(""));
    // Serial numbers are factory data: only sent while the setting allows it.
    if (SettingsFlags::open_set_sn) {
        // While the setting is off these three keys are absent from the request, not sent with
        // blank values.
        obj.insert(QStringLiteral("sn"), d.sn);
        obj.insert(QStringLiteral("PCBA_sn"), d.PCBA_sn);
        obj.insert(QStringLiteral("gearbox_sn"), d.gearbox_sn);
    }
    json_request_store(entry, obj);
    return true;
}
