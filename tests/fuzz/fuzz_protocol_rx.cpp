// libFuzzer target: any bytes, on any channel type, through the reply
// dispatcher and every parser it can reach. The first input byte picks the
// channel type (values above 4 included), the rest is the datagram.

#include "protocol/actuator_protocol.h"

#include <QMessageLogContext>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

ActuatorProtocol* protocol = nullptr;
float volatile float_sink = 0.0f;
volatile std::size_t size_sink = 0;

void discard_messages(QtMsgType, QMessageLogContext const&, QString const&) { }

// Reads every field so that a record holding freed or uninitialised memory
// shows up under the sanitizers, and checks the one cross-field invariant the
// handlers rely on.
void handler(ActuatorProtocol::ActuatorRxData const& r)
{
    float_sink = r.position + r.velocity + r.current + r.torque + r.foc_target_position + r.foc_target_velocity
                 + r.foc_target_current + r.mos_temperature + r.armature_temperature + r.vbus + r.control_position_kp
                 + r.control_velocity_kp + r.control_velocity_ki + r.control_PD_kp + r.control_PD_kd
                 + r.control_position_kp_imm + r.control_velocity_kp_imm + r.control_velocity_ki_imm
                 + r.control_PD_kp_imm + r.control_PD_kd_imm + r.actuator_reduction_ratio + r.motor_max_speed
                 + r.motor_max_acceleration + r.motor_max_current;
    std::size_t n = static_cast<std::size_t>(r.flag_do_use_store_motor_param + r.flag_do_use_store_pid_param
                                             + r.flag_actuator_double_encoder_enable + r.actuator_direction
                                             + r.motor_type + r.motor_hardware_type + r.motor_direction
                                             + r.actuator_comm_hardware_type + r.actuator_double_encoder_enable
                                             + r.set_ack + r.comm_config_flag + (r.DHCP_enable ? 1 : 0));
    for (QString const* s : {&r.status, &r.firmware_version, &r.driver_version, &r.mac_address, &r.sn, &r.uid,
                             &r.actuator_type, &r.sub_version, &r.PCBA_sn, &r.gearbox_sn, &r.static_IP, &r.gateway,
                             &r.subnet_mask, &r.dns_1, &r.dns_2, &r.log_text})
        n += static_cast<std::size_t>(s->toUtf8().size());
    for (QString const& s : r.actuator_type_list)
        n += static_cast<std::size_t>(s.size());
    for (QString const& s : r.sub_version_list)
        n += static_cast<std::size_t>(s.size());
    for (QString const& s : r.error_texts)
        n += static_cast<std::size_t>(s.toUtf8().size());
    for (int32_t w : r.error_words)
        n += static_cast<std::size_t>(static_cast<uint32_t>(w));
    for (char c : r.config_image)
        n += static_cast<unsigned char>(c);
    size_sink = n + static_cast<std::size_t>(r.time);

    if (r.error_texts.size() != r.error_words.size())
        std::abort(); // one text per error word, same index
    if (r.actuator_type_list.size() != r.sub_version_list.size())
        std::abort(); // matched types and sub-versions go in pairs
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(discard_messages);
    protocol = new ActuatorProtocol(QStringLiteral("1.0.0"));
    for (auto const& entry : protocol->rx_protocol_map)
        protocol->register_rx_callback(entry.second.protocol_name, handler);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    auto const type = static_cast<ActuatorProtocol::Type>(data[0] % 6);
    const QByteArray datagram(reinterpret_cast<char const*>(data + 1), static_cast<int>(size - 1));
    const qint64 time = 1000;
    protocol->rx(datagram, type, time);
    return 0;
}
