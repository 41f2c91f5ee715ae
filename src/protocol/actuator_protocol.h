#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>
#include <map>

// Per-actuator protocol object: registry of named requests and replies, the
// codecs of every channel, and the process-wide catalogues of the data files.
class ActuatorProtocol
{
public:
    // ==== records ====
    // Parameters of one outgoing request. Pages fill only what their request
    // reads; everything else stays at its zero default. Units: degrees,
    // degrees per second, amperes, newton-metres; wire units are the codecs'
    // business.
    struct ActuatorTxData
    {
        QString ota_version;
        int32_t flag_do_use_store_motor_param = 0;
        int32_t flag_do_use_store_pid_param = 0;
        int32_t flag_actuator_double_encoder_enable = 0;
        float control_position_kp = 0.0f;
        float control_velocity_kp = 0.0f;
        float control_velocity_ki = 0.0f;
        float control_PD_kp = 0.0f;
        float control_PD_kd = 0.0f;
        float control_position_kp_imm = 0.0f;
        float control_velocity_kp_imm = 0.0f;
        float control_velocity_ki_imm = 0.0f;
        float control_PD_kp_imm = 0.0f;
        float control_PD_kd_imm = 0.0f;
        int32_t actuator_direction = 0;
        float actuator_reduction_ratio = 0.0f;
        int32_t motor_type = 0;
        int32_t motor_hardware_type = 0;
        int32_t motor_direction = 0;
        float motor_max_speed = 0.0f;
        float motor_max_acceleration = 0.0f;
        float motor_max_current = 0.0f;
        int32_t actuator_comm_hardware_type = 0;
        // Control-configuration setting; not the operation flag above, although
        // both travel under the same JSON key.
        int32_t actuator_double_encoder_enable = 0;
        QString actuator_type;
        QString sub_version;
        QString static_IP;
        bool DHCP_enable = false;
        QString PCBA_sn;
        QString gearbox_sn;
        QString gateway;
        QString subnet_mask;
        QString dns_1;
        QString dns_2;
        QString sn;
        QByteArray config_image;
        int32_t control_word = 0;
        int32_t mode_of_operation = 0;
        uint32_t rmaio_ctrl_word = 0;
        uint32_t rmaio_ctrl_mode = 0;
        float position = 0.0f;
        float velocity = 0.0f;
        float current = 0.0f;
        float torque = 0.0f;
        float velocity_ff = 0.0f;
        float current_ff = 0.0f;
        float torque_ff = 0.0f;
    };

    // Decoded content of one received datagram; a parser sets only what its
    // reply carries. Lives for one dispatch in the owner's thread only.
    struct ActuatorRxData
    {
        float position = 0.0f;
        float velocity = 0.0f;
        float current = 0.0f;
        float torque = 0.0f;
        float foc_target_position = 0.0f;
        float foc_target_velocity = 0.0f;
        float foc_target_current = 0.0f;
        float mos_temperature = 0.0f;
        float armature_temperature = 0.0f;
        float vbus = 0.0f;
        int32_t flag_do_use_store_motor_param = 0;
        int32_t flag_do_use_store_pid_param = 0;
        int32_t flag_actuator_double_encoder_enable = 0;
        float control_position_kp = 0.0f;
        float control_velocity_kp = 0.0f;
        float control_velocity_ki = 0.0f;
        float control_PD_kp = 0.0f;
        float control_PD_kd = 0.0f;
        float control_position_kp_imm = 0.0f;
        float control_velocity_kp_imm = 0.0f;
        float control_velocity_ki_imm = 0.0f;
        float control_PD_kp_imm = 0.0f;
        float control_PD_kd_imm = 0.0f;
        QString status;
        QString firmware_version;
        QString driver_version;
        QString mac_address;
        QString sn;
        QString uid;
        int32_t actuator_direction = 0;
        float actuator_reduction_ratio = 0.0f;
        int32_t motor_type = 0;
        int32_t motor_hardware_type = 0;
        int32_t motor_direction = 0;
        float motor_max_speed = 0.0f;
        float motor_max_acceleration = 0.0f;
        float motor_max_current = 0.0f;
        int32_t actuator_comm_hardware_type = 0;
        int32_t actuator_double_encoder_enable = 0;
        QStringList actuator_type_list;
        QStringList sub_version_list;
        QString actuator_type;
        QString sub_version;
        QByteArray config_image;
        bool DHCP_enable = false;
        QString PCBA_sn;
        QString gearbox_sn;
        QString static_IP;
        QString gateway;
        QString subnet_mask;
        QString dns_1;
        QString dns_2;
        QVector<int32_t> error_words;
        QVector<QString> error_texts;
        qint64 time = 0;
        QString log_text;
        int32_t set_ack = 0;
        int32_t comm_config_flag = 0;
    };

    // Channel a datagram arrived on; it decides how the reply key is taken.
    enum class Type : int32_t
    {
        JSON = 0,
        FAST = 1,
        LOG = 2,
        RMAIO = 3,
        HTTP = 4,
    };

    struct TxProtocol;
    struct RxProtocol;
    using TxFun = bool (ActuatorProtocol::*)(TxProtocol&);
    using RxFun = bool (ActuatorProtocol::*)(const QByteArray&, ActuatorRxData&);

    // One request of the registry; tx works on a copy of it.
    struct TxProtocol
    {
        QString protocol_name;
        QString method;
        QString req_target;
        TxFun fun_protocol = nullptr;
        ActuatorTxData tx_data;
        QByteArray data;
    };

    // One reply of the registry; rx decodes into a copy of rx_data.
    struct RxProtocol
    {
        QString protocol_name;
        QByteArray key;
        RxFun fun_protocol = nullptr;
        ActuatorRxData rx_data;
    };
    // ==== end records ====

    // ==== registry and dispatch ====
    // ==== end registry and dispatch ====

    // ==== JSON requests and replies ====
    // ==== end JSON requests and replies ====

    // ==== register-IO requests and replies ====
    // ==== end register-IO requests and replies ====

    // ==== fast frames, log text and configuration image ====
    // ==== end fast frames, log text and configuration image ====

    // ==== catalogues, error texts, type matching, versions ====
    // ==== end catalogues, error texts, type matching, versions ====
};

// ==== records (meta type) ====
// Requests cross from the pages into the actuator threads by value in queued
// signals; the shell registers the type under this name at start-up.
Q_DECLARE_METATYPE(ActuatorProtocol::ActuatorTxData)
// ==== end records (meta type) ====
