#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include "link/guarded.h"

// Latest identity and configuration values one actuator reported. Only its
// actuator thread's reply handlers write them (and the thread's constructor,
// before the thread starts); pages read them from the GUI thread. Each value
// is guarded on its own, and the values the actuator reports together are
// one record read in one copy: a page gets a consistent set by one `get()`
// and takes no lock itself.
class ActuatorInfoData
{
public:
    // The error words and their texts, one text per word.
    struct error_code_t
    {
        QVector<int> words;
        QVector<QString> texts;
    };

    // One set of controller gains: those stored in the actuator, or the
    // immediate ones it runs with now.
    struct gains_t
    {
        float control_position_kp = 0.0f;
        float control_velocity_kp = 0.0f;
        float control_velocity_ki = 0.0f;
        float control_PD_kp = 0.0f;
        float control_PD_kd = 0.0f;
    };

    // The network settings of the actuator's communication board.
    struct network_t
    {
        bool DHCP_enable = false;
        QString static_IP;
        QString gateway;
        QString subnet_mask;
        QString dns_1;
        QString dns_2;
    };

    // The actuator's log: `history` keeps the newest part, whole lines, at
    // most log_history_limit characters (1 MiB), so a chatty actuator cannot
    // exhaust memory over a long session; `text` is the last datagram's.
    struct log_t
    {
        QString history;
        QString text;
    };
    static constexpr int log_history_limit = 512 * 1024;

    Guarded<QString> firmware_version;
    Guarded<QString> driver_version;
    Guarded<QString> mac_address;
    Guarded<QString> uid;
    Guarded<QString> PCBA_sn;
    Guarded<QString> gearbox_sn;
    Guarded<QString> sn;

    Guarded<error_code_t> error_code;

    Guarded<int> flag_do_use_store_motor_param;
    Guarded<int> flag_do_use_store_pid_param;
    Guarded<int> flag_actuator_double_encoder_enable;

    Guarded<gains_t> pid_param;
    Guarded<gains_t> pid_param_imm;

    Guarded<network_t> comm_config;

    Guarded<int> actuator_direction;
    Guarded<float> actuator_reduction_ratio;
    Guarded<int> motor_type;
    Guarded<int> motor_hardware_type;
    Guarded<int> motor_direction;
    Guarded<float> motor_max_speed;
    Guarded<float> motor_max_acceleration;
    Guarded<float> motor_max_current;
    // Catalogue lists, replaced whole.
    Guarded<QList<QString>> actuator_type_list;
    Guarded<QList<QString>> sub_version_list;
    Guarded<QString> actuator_type;
    Guarded<QString> sub_version;
    Guarded<int> actuator_comm_hardware_type;
    Guarded<int> actuator_double_encoder_enable;

    Guarded<log_t> log;
    // Appends one datagram's text as a line of the history (the actuator
    // thread).
    void add_log_line(QString const& text);
    // The history as it is now: a shared copy, cheap to take.
    QString log_history() const { return log.get().history; }

    Guarded<QByteArray> config_image;
};
