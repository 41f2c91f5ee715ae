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
    using TxCallback = std::function<void(const QByteArray&)>;
    using RxCallback = std::function<void(const ActuatorRxData&)>;

    // Builds the complete registry; routes and handlers are bound afterwards
    // by the owner (register_tx_callback / register_rx_callback).
    explicit ActuatorProtocol(const QString& firmware_version);
    ~ActuatorProtocol() = default;
    ActuatorProtocol(const ActuatorProtocol&) = delete;
    ActuatorProtocol& operator=(const ActuatorProtocol&) = delete;

    void add_tx_protocol(const QString& name, const QString& method, const QString& req_target, TxFun fun);
    void add_tx_protocol(const QString& name, const QByteArray& data, TxFun fun);
    void add_rx_protocol(const QString& name, const QByteArray& key, RxFun fun);

    bool register_tx_callback(const QString& name, TxCallback callback);
    bool register_rx_callback(const QString& name, RxCallback callback);

    bool tx(const QString& name);
    bool tx(const QString& name, const ActuatorTxData& data);
    bool rx(const QByteArray& data, const Type& type, const qint64& time);

    QString firmware_version;
    // Ordered maps: replies by key (byte-wise), requests by name.
    std::map<QByteArray, RxProtocol> rx_protocol_map;
    std::map<QString, TxProtocol> tx_protocol_map;
    std::map<QString, RxCallback> rx_callback_map;
    std::map<QString, TxCallback> tx_callback_map;

private:
    bool tx_entry(const QString& name, const ActuatorTxData* data);
    bool rx_entry(const QByteArray& data, const RxProtocol& entry, const qint64& time);
    static bool key_fits_channel(const QByteArray& key, Type type);

public:
    // ==== end registry and dispatch ====

    // ==== JSON requests and replies ====
    // Builders: each writes one indented JSON object into entry.data.
    bool tx_universal_fun(TxProtocol& entry);
    bool tx_universal_fun_need_reply(TxProtocol& entry);
    bool tx_ota_custom(TxProtocol& entry);
    bool tx_get_comm_config(TxProtocol& entry);
    bool tx_get_ctrl_config(TxProtocol& entry);
    bool tx_flag_of_operation(TxProtocol& entry);
    bool tx_pid_param(TxProtocol& entry);
    bool tx_pid_param_imm(TxProtocol& entry);
    bool tx_set_control_word(TxProtocol& entry);
    bool tx_set_mode_of_operation(TxProtocol& entry);
    bool tx_set_current_control(TxProtocol& entry);
    bool tx_set_velocity_control(TxProtocol& entry);
    bool tx_set_position_control(TxProtocol& entry);
    bool tx_set_ctrl_config(TxProtocol& entry);
    bool tx_set_comm_config(TxProtocol& entry);

    // Parsers: lenient readers of one reply object. They only refuse bytes
    // that are not a JSON object at all, which the dispatcher never hands them.
    bool rx_universal_fun(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_get_comm(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_get_pvc(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_get_pvct(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_foc_target_pvc(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_get_ntc_temperature(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_flag_of_operation(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_pid_param(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_pid_param_imm(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_get_pid_param(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_get_pid_param_imm(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_get_error_code(const QByteArray& data, ActuatorRxData& rx_data);
    bool rx_config(const QByteArray& data, ActuatorRxData& rx_data);

    // Lenient value readers shared by the JSON parsers.
    static float json_read_float(const QJsonObject& obj, const QString& key);
    static int32_t json_read_int(const QJsonObject& obj, const QString& key);
    static QString json_read_string(const QJsonObject& obj, const QString& key);
    static bool json_read_bool(const QJsonObject& obj, const QString& key);
    static QString json_read_address(const QJsonObject& obj, const QString& key);
    // An error word is a 32-bit pattern: values from 2^31 to 2^32-1 keep
    // their bits (bit 31 is a real fault bit), not collapse to "no error".
    static int32_t json_read_error_word(const QJsonObject& obj, const QString& key);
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
