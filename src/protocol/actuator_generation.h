#pragma once

#include "protocol/actuator_protocol.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

// What the pages must know about an actuator's generation, said once. An
// actuator names its generation in its discovery answer ("protocol_version",
// DevItemManager::protocol_version): the third generation speaks the
// register protocol (the "rmaio_" requests) and keeps its control
// configuration as one image; the first and second speak the JSON protocol.
// A page asks here instead of comparing generation numbers itself.
class ActuatorGeneration
{
public:
    // A request ready for DevItemManager::tx_data_signal.
    struct request_t
    {
        QString name;
        ActuatorProtocol::ActuatorTxData data;
        // False for a request sent by its name alone
        // (DevItemManager::tx_signal).
        bool has_data = true;
    };

    // The third generation: register-protocol requests, configuration image.
    static bool register_protocol(int protocol_version);

    // Switches the actuator's output on (enable) or off: the control word
    // 0xF002 or 0xF001 of "rmaio_set_ctrl_word", or 15 or 6 of
    // "set_control_word".
    static request_t enable_request(int protocol_version, bool enable);

    // What the replies on the control channel, and on the fast channel, are
    // to be read as: register-protocol packets, or JSON and fast frames.
    static ActuatorProtocol::Type ctrl_reply_type(int protocol_version);
    static ActuatorProtocol::Type fast_reply_type(int protocol_version);
    // The request that reads the error words.
    static QString error_request(int protocol_version);
    // Whether the temperatures take a request of their own; the third
    // generation's measured values carry them.
    static bool temperatures_apart(int protocol_version);
    // Whether the targets the motor controller follows (position, velocity,
    // current) can be read; the register protocol has no such read.
    static bool reads_foc_targets(int protocol_version);
    // The actuator types and their sub-versions a generation is configured
    // from. The first generation is configured like the second: both take
    // the named JSON configuration and share its catalogue.
    static QJsonObject actuator_types(int protocol_version);

    // Set-points and control modes. `mode` counts as the output mode of the
    // sample buffers does: 1 position (velocity and current feed-forward),
    // 2 velocity, 3 current, 4 PD position, and on the third generation
    // 5 position with torque feed-forward, 6 velocity with torque
    // feed-forward, 7 torque.
    // Whether the torque modes (5 to 7) exist.
    static bool has_torque_modes(int protocol_version);
    // The request that carries one set-point of `mode`; the name is empty
    // for a mode the generation lacks.
    static request_t set_point_request(int protocol_version, int mode, float value, float velocity_ff, float torque_ff);
    // One set-point at `value` for each control mode that sets the same
    // quantity as `mode` (the position, the velocity, or the current and the
    // torque), each request once: before an enable no mode keeps a target
    // of its own.
    static QVector<request_t> set_points_for_quantity(int protocol_version, int mode, float value);
    // The request that switches the actuator to control mode `mode`; the
    // name is empty for a mode the generation lacks.
    static request_t mode_request(int protocol_version, int mode);
    // The request that starts a calibration of the encoders: the control
    // word 0x101F of "rmaio_set_ctrl_word", or 163 of "set_control_word".
    static request_t calibrate_request(int protocol_version);
    // Whether a calibration is a timed sequence (the disable word, the
    // calibration word repeated from 0.3 s to 0.6 s, the disable word again
    // until 1 s) rather than the one calibration word.
    static bool calibrates_in_sequence(int protocol_version);
    // The request that makes the present position the zero: the control
    // word 0x104F, or "set_abs_zero" by its name alone.
    static request_t zero_request(int protocol_version);
    // Whether the zero request is answered; the control word is not.
    static bool zero_answered(int protocol_version);
    // The requests that read and write the gains in force (the immediate
    // ones, not the stored ones); both carry the same record fields.
    static QString read_gains_request(int protocol_version);
    static QString write_gains_request(int protocol_version);
    // The request that polls the measured values; the older generations'
    // firmware that reports the torque answers a request of its own.
    static QString values_request(int protocol_version, QString const& firmware_version);

    // What a generation keeps and answers.
    // Whether the gains are also stored (read and written apart from the
    // ones in force) and the operation flags say which set is used.
    static bool has_stored_gains(int protocol_version);
    static bool has_operation_flags(int protocol_version);
    // Whether the control configuration is one image, read over HTTP and
    // written whole from a preset file, rather than named fields.
    static bool has_config_image(int protocol_version);
    // The request that reads the control configuration (the image, or the
    // named fields).
    static QString config_read_request(int protocol_version);
    // Whether an actuator of this generation answers one of the JSON reads
    // of its identity and set-up ("get_comm_config", "get_flag_of_operation",
    // "get_ctrl_config"), which a whole-robot export sends to every
    // actuator: the third generation answers the identity read on its comm
    // port, but keeps neither operation flags nor named configuration
    // fields. False for any other name.
    static bool answers_setup_read(int protocol_version, QString const& request);
    // Whether the communication firmware is upgraded apart from the driver
    // firmware; the third generation runs one image, upgraded through the
    // driver's request.
    static bool upgrades_comm_apart(int protocol_version);
    // Whether the actuator takes its requests on the register port, on the
    // control and the fast channel alike, rather than JSON on the control
    // port and fast frames on the fast port.
    static bool takes_register_port(int protocol_version);

    // Upgrades. `kind` counts as the upgrade window does: 0 to 3 are the
    // release channels (factory, test, devel, cloud) of the cloud file
    // server, any larger number a version the user names.
    static bool release_channel(int kind);
    // The release channels hold only firmware of the older generations.
    static bool takes_release_channels(int protocol_version);
    // Whether a custom upgrade names the versions of both firmware in one
    // confirmation (the second generation) or of one firmware alone.
    static bool custom_upgrade_names_both(int protocol_version);
    // The request that upgrades the communication (or the driver) firmware;
    // a custom one carries the version in `ota_version`. Empty for a
    // negative kind.
    static QString upgrade_request(int protocol_version, bool driver, int kind);
    // A version the user names for a custom upgrade: dotted decimal
    // numbers, nothing else.
    static bool is_dotted_version(QString const& version);
    // Firmware of the third generation: a version whose first number is 3 or
    // more (their lists write three or four numbers, 3.1.0 or 3.0.1.2).
    static bool third_generation_firmware(QString const& version);
    // Whether an actuator of this generation may be sent firmware of this
    // kind and version: the release channels hold only older-generation
    // firmware, and a custom version only goes to actuators of its own
    // generation. Firmware of another generation bricks an actuator.
    static bool takes_firmware(int protocol_version, int kind, QString const& version);
};
