/*
 * Compares two received records field by field and returns the names of those that differ, in the
 * order they are listed below, so that a failed check names the fields. One macro makes both the
 * comparison and the name from the same token, so the two cannot drift apart, and it is undefined
 * again before the function ends.
 */
#pragma once

#include "protocol/actuator_protocol.h"

#include <QStringList>

// The names of the fields in which two received records differ, every field
// of the record compared, so that a test can say "only these were written".
inline QStringList record_differences(ActuatorProtocol::ActuatorRxData const& got,
                                      ActuatorProtocol::ActuatorRxData const& want)
{
    // Stays empty when the two records agree in each field listed below, which is how a caller
    // tests for equality.
    QStringList out;
    // clang-format off
#define ORX_FIELD(f)                                                                                                   \
    if (!(got.f == want.f))                                                                                            \
        out << QStringLiteral(#f);
    // The list is kept by hand: a field added to the record but not here would differ unreported.
    // Each use expands to a complete if statement, so none needs a semicolon. The test is a
    // negated ==, so a plain float holding NaN is reported even against itself.
    ORX_FIELD(position) ORX_FIELD(velocity) ORX_FIELD(current) ORX_FIELD(torque)
    ORX_FIELD(foc_target_position) ORX_FIELD(foc_target_velocity) ORX_FIELD(foc_target_current)
    ORX_FIELD(mos_temperature) ORX_FIELD(armature_temperature) ORX_FIELD(vbus)
    ORX_FIELD(flag_do_use_store_motor_param) ORX_FIELD(flag_do_use_store_pid_param)
    ORX_FIELD(flag_actuator_double_encoder_enable)
    ORX_FIELD(control_position_kp) ORX_FIELD(control_velocity_kp) ORX_FIELD(control_velocity_ki)
    ORX_FIELD(control_PD_kp) ORX_FIELD(control_PD_kd)
    ORX_FIELD(control_position_kp_imm) ORX_FIELD(control_velocity_kp_imm) ORX_FIELD(control_velocity_ki_imm)
    ORX_FIELD(control_PD_kp_imm) ORX_FIELD(control_PD_kd_imm)
    ORX_FIELD(status) ORX_FIELD(firmware_version) ORX_FIELD(driver_version) ORX_FIELD(mac_address)
    ORX_FIELD(sn) ORX_FIELD(uid)
    ORX_FIELD(actuator_direction) ORX_FIELD(actuator_reduction_ratio) ORX_FIELD(motor_type)
    ORX_FIELD(motor_hardware_type) ORX_FIELD(motor_direction) ORX_FIELD(motor_max_speed)
    ORX_FIELD(motor_max_acceleration) ORX_FIELD(motor_max_current) ORX_FIELD(actuator_comm_hardware_type)
    ORX_FIELD(actuator_double_encoder_enable) ORX_FIELD(actuator_type_list) ORX_FIELD(sub_version_list)
    ORX_FIELD(actuator_type) ORX_FIELD(sub_version) ORX_FIELD(config_image) ORX_FIELD(DHCP_enable)
    ORX_FIELD(PCBA_sn) ORX_FIELD(gearbox_sn) ORX_FIELD(static_IP) ORX_FIELD(gateway) ORX_FIELD(subnet_mask)
    ORX_FIELD(dns_1) ORX_FIELD(dns_2) ORX_FIELD(error_words) ORX_FIELD(error_texts) ORX_FIELD(time)
    ORX_FIELD(log_text) ORX_FIELD(set_ack) ORX_FIELD(comm_config_flag)
#undef ORX_FIELD
    return out;
    // clang-format on
}
