#include "protocol/actuator_generation.h"

#include <QRegularExpression>

namespace {

constexpr int register_generation = 3;
constexpr int release_channels = 4;

} // namespace

bool ActuatorGeneration::register_protocol(int protocol_version)
{
    return protocol_version == register_generation;
}

ActuatorGeneration::request_t ActuatorGeneration::enable_request(int protocol_version, bool enable)
{
    request_t request;
    if (register_protocol(protocol_version)) {
        request.name = QStringLiteral("rmaio_set_ctrl_word");
        request.data.rmaio_ctrl_word = enable ? 0xF002 : 0xF001;
    } else {
        request.name = QStringLiteral("set_control_word");
        request.data.control_word = enable ? 15 : 6;
    }
    return request;
}

ActuatorProtocol::Type ActuatorGeneration::ctrl_reply_type(int protocol_version)
{
    return register_protocol(protocol_version) ? ActuatorProtocol::Type::RMAIO : ActuatorProtocol::Type::JSON;
}

ActuatorProtocol::Type ActuatorGeneration::fast_reply_type(int protocol_version)
{
    return register_protocol(protocol_version) ? ActuatorProtocol::Type::RMAIO : ActuatorProtocol::Type::FAST;
}

QString ActuatorGeneration::error_request(int protocol_version)
{
    return register_protocol(protocol_version) ? QStringLiteral("rmaio_get_err") : QStringLiteral("get_error_code");
}

bool ActuatorGeneration::temperatures_apart(int protocol_version)
{
    return !register_protocol(protocol_version);
}

bool ActuatorGeneration::reads_foc_targets(int protocol_version)
{
    return !register_protocol(protocol_version);
}

QJsonObject ActuatorGeneration::actuator_types(int protocol_version)
{
    return register_protocol(protocol_version) ? ActuatorProtocol::v3_actuator_type_json.get()
                                               : ActuatorProtocol::actuator_type_json.get();
}

bool ActuatorGeneration::release_channel(int kind)
{
    return kind >= 0 && kind < release_channels;
}

bool ActuatorGeneration::takes_release_channels(int protocol_version)
{
    return !register_protocol(protocol_version);
}

bool ActuatorGeneration::custom_upgrade_names_both(int protocol_version)
{
    return protocol_version == 2;
}

QString ActuatorGeneration::upgrade_request(int protocol_version, bool driver, int kind)
{
    static char const* const comm_names[release_channels] = {"ota", "ota_test", "ota_devel", "ota_cloud"};
    static char const* const drv_names[release_channels] = {"ota_driver", "ota_driver_test", "ota_driver_devel",
                                                            "ota_driver_cloud"};
    if (kind < 0)
        return QString();
    if (kind < release_channels)
        return QString::fromLatin1(driver ? drv_names[kind] : comm_names[kind]);
    if (register_protocol(protocol_version))
        return driver ? QStringLiteral("rmaio_ota_driver_custom") : QStringLiteral("rmaio_ota_custom");
    return driver ? QStringLiteral("ota_driver_custom") : QStringLiteral("ota_custom");
}

bool ActuatorGeneration::is_dotted_version(QString const& version)
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){1,7}$"));
    return dotted.match(version).hasMatch();
}

bool ActuatorGeneration::third_generation_firmware(QString const& version)
{
    return is_dotted_version(version) && version.section(QLatin1Char('.'), 0, 0).toInt() >= 3;
}

bool ActuatorGeneration::takes_firmware(int protocol_version, int kind, QString const& version)
{
    if (release_channel(kind))
        return takes_release_channels(protocol_version);
    return third_generation_firmware(version) == register_protocol(protocol_version);
}
