#pragma once

#include "protocol/actuator_protocol.h"

#include <QJsonObject>
#include <QString>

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
