/*
 * Builds the requests an actuator understands from its protocol version, and answers what that
 * version supports, so that callers need not compare versions themselves. Nearly every choice goes
 * through register_protocol(), which splits the versions in two: 3 takes the rmaio_ requests, any
 * other number the plainly named ones. The functions keep no state between calls and send nothing;
 * a request comes back as a name with its data filled in. An empty name means that there is no
 * such request for the given version or mode, so callers have to test it before sending. The last
 * functions decide which upgrade request and which firmware fit an actuator.
 */
#include "protocol/actuator_generation.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>

namespace {

constexpr int register_generation = 3;
// Upgrade kinds 0 to 3 are release channels, and 4 and up are custom images. The number also sizes
// both name tables in upgrade_request(), so a new channel needs a name in each of them; an entry
// left out would be a null pointer there.
constexpr int release_channels = 4;

} // namespace

// An exact match, not "3 or later": 0, 2 and 4 alike take the other branch throughout.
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

// Differs from ctrl_reply_type() for the versions other than 3 alone: there the fast channel has a
// reply format of its own, while version 3 uses one format for both.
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

bool ActuatorGeneration::has_torque_modes(int protocol_version)
{
    return register_protocol(protocol_version);
}

// Fills just the fields that the mode's request carries. A feedforward the mode has no use for is
// dropped without notice: modes 3 and 7 take neither, modes 2 and 6 no velocity_ff.
ActuatorGeneration::request_t ActuatorGeneration::set_point_request(int protocol_version, int mode, float value,
                                                                    float velocity_ff, float torque_ff)
{
    bool const third = register_protocol(protocol_version);
    request_t request;
    ActuatorProtocol::ActuatorTxData& tx = request.data;
    // Cases 5 to 7 below name rmaio_ requests without looking at the version again, so this check
    // is what keeps them from going to an actuator of another version.
    if (mode >= 5 && !has_torque_modes(protocol_version))
        return request;
    switch (mode) {
    case 1:
        tx.position = value;
        tx.velocity_ff = velocity_ff;
        // The number goes in as given, with no conversion: torque_ff is read as a current in modes
        // 1 to 3's style of request and as a torque where tx.torque_ff is filled.
        tx.current_ff = torque_ff;
        request.name = third ? QStringLiteral("rmaio_set_pffvffc") : QStringLiteral("set_position_control");
        break;
    case 2:
        tx.velocity = value;
        tx.current_ff = torque_ff;
        request.name = third ? QStringLiteral("rmaio_set_vffc") : QStringLiteral("set_velocity_control");
        break;
    case 3:
        tx.current = value;
        request.name = third ? QStringLiteral("rmaio_set_c") : QStringLiteral("set_current_control");
        break;
    case 4:
        tx.position = value;
        // With version 3 the velocity goes into tx.velocity, not tx.velocity_ff. Otherwise the
        // request is the same as that of mode 1, and what tells the two modes apart is the mode
        // word from mode_request().
        if (third) {
            tx.velocity = velocity_ff;
            tx.torque_ff = torque_ff;
            request.name = QStringLiteral("rmaio_set_pvfft");
        } else {
            tx.velocity_ff = velocity_ff;
            tx.current_ff = torque_ff;
            request.name = QStringLiteral("set_position_control");
        }
        break;
    case 5:
        tx.position = value;
        tx.velocity_ff = velocity_ff;
        tx.torque_ff = torque_ff;
        request.name = QStringLiteral("rmaio_set_pffvfft");
        break;
    case 6:
        tx.velocity = value;
        tx.torque_ff = torque_ff;
        request.name = QStringLiteral("rmaio_set_vfft");
        break;
    case 7:
        tx.torque = value;
        request.name = QStringLiteral("rmaio_set_t");
        break;
    default:
        break;
    }
    return request;
}

// Gives one set-point request for each way the version can command the quantity that `mode`
// belongs to, in the order of the row and with feedforwards of 0. A mode in no row gives an empty
// list.
QVector<ActuatorGeneration::request_t> ActuatorGeneration::set_points_for_quantity(int protocol_version, int mode,
                                                                                   float value)
{
    // The modes of each quantity; 0 fills a row and is no mode.
    static int const quantities[][3] = {{1, 4, 5}, {2, 6, 0}, {3, 7, 0}};
    QVector<request_t> requests;
    for (auto const& modes : quantities) {
        // Mode 0 is turned away first, since it would otherwise match the filler in the second and
        // third rows.
        if (mode == 0 || std::find(std::begin(modes), std::end(modes), mode) == std::end(modes))
            continue;
        for (int kindred : modes) {
            request_t const request = set_point_request(protocol_version, kindred, value, 0.0f, 0.0f);
            // Modes can share a request. Mode 4 with version 2 walks 1, 4, 5: 1 gives
            // set_position_control, 4 gives the same name and is skipped, 5 has an empty name, so
            // one request is left. With version 3 the same call gives three.
            bool const known = std::any_of(requests.cbegin(), requests.cend(),
                                           [&](request_t const& r) { return r.name == request.name; });
            if (!request.name.isEmpty() && !known)
                requests.append(request);
        }
    }
    return requests;
}

ActuatorGeneration::request_t ActuatorGeneration::mode_request(int protocol_version, int mode)
{
    // The numbers each generation gives the modes 1 to 7; 0 where it has none.
    static int const register_modes[] = {3, 2, 1, 7, 6, 5, 4};
    static int const json_modes[] = {1, 3, 4, 7, 0, 0, 0};
    request_t request;
    // Keeps the index mode - 1 inside both tables.
    if (mode < 1 || mode > 7)
        return request;
    if (register_protocol(protocol_version)) {
        request.name = QStringLiteral("rmaio_set_ctrl_mode");
        request.data.rmaio_ctrl_mode = register_modes[mode - 1];
    } else if (json_modes[mode - 1] != 0) {
        // Mode 4 becomes 7 here, and 7 in the register table too, but mode 2 becomes 3 here and 2
        // there: the numbers are not interchangeable between versions.
        request.name = QStringLiteral("set_mode_of_operation");
        request.data.mode_of_operation = json_modes[mode - 1];
    }
    return request;
}

// Shares its request name with enable_request(); the value of the word alone makes it a
// calibration.
ActuatorGeneration::request_t ActuatorGeneration::calibrate_request(int protocol_version)
{
    request_t request;
    if (register_protocol(protocol_version)) {
        request.name = QStringLiteral("rmaio_set_ctrl_word");
        request.data.rmaio_ctrl_word = 0x101F;
    } else {
        request.name = QStringLiteral("set_control_word");
        request.data.control_word = 163;
    }
    return request;
}

bool ActuatorGeneration::calibrates_in_sequence(int protocol_version)
{
    return !register_protocol(protocol_version);
}

ActuatorGeneration::request_t ActuatorGeneration::zero_request(int protocol_version)
{
    request_t request;
    if (register_protocol(protocol_version)) {
        request.name = QStringLiteral("rmaio_set_ctrl_word");
        request.data.rmaio_ctrl_word = 0x104F;
    } else {
        request.name = QStringLiteral("set_abs_zero");
        // This request is complete by its name, so no data is to go with it.
        request.has_data = false;
    }
    return request;
}

bool ActuatorGeneration::zero_answered(int protocol_version)
{
    return !register_protocol(protocol_version);
}

QString ActuatorGeneration::read_gains_request(int protocol_version)
{
    return register_protocol(protocol_version) ? QStringLiteral("rmaio_get_pidPD_imm")
                                               : QStringLiteral("get_pid_param_imm");
}

QString ActuatorGeneration::write_gains_request(int protocol_version)
{
    return register_protocol(protocol_version) ? QStringLiteral("rmaio_set_pidPD_imm")
                                               : QStringLiteral("set_pid_param_imm");
}

// The firmware version matters just for versions other than 3, where it decides whether torque is
// among the values asked for.
QString ActuatorGeneration::values_request(int protocol_version, QString const& firmware_version)
{
    if (register_protocol(protocol_version))
        return QStringLiteral("rmaio_get_rt");
    return ActuatorProtocol::reports_torque(firmware_version) ? QStringLiteral("get_pvct") : QStringLiteral("get_pvc");
}

bool ActuatorGeneration::has_stored_gains(int protocol_version)
{
    return !register_protocol(protocol_version);
}

bool ActuatorGeneration::has_operation_flags(int protocol_version)
{
    return !register_protocol(protocol_version);
}

bool ActuatorGeneration::has_config_image(int protocol_version)
{
    return register_protocol(protocol_version);
}

QString ActuatorGeneration::config_read_request(int protocol_version)
{
    return has_config_image(protocol_version) ? QStringLiteral("rmaio_get_ctrl_config")
                                              : QStringLiteral("get_ctrl_config");
}

bool ActuatorGeneration::answers_setup_read(int protocol_version, QString const& request)
{
    if (request == QLatin1String("get_comm_config"))
        return true;
    if (request == QLatin1String("get_flag_of_operation"))
        return has_operation_flags(protocol_version);
    // The name asked about is compared with the one this version uses: version 3 reads its
    // configuration under rmaio_get_ctrl_config, so get_ctrl_config gives false.
    if (request == QLatin1String("get_ctrl_config"))
        return config_read_request(protocol_version) == request;
    return false;
}

bool ActuatorGeneration::upgrades_comm_apart(int protocol_version)
{
    return !register_protocol(protocol_version);
}

bool ActuatorGeneration::takes_register_port(int protocol_version)
{
    return register_protocol(protocol_version);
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
    // Not the opposite of register_protocol(): version 1 gives false here as well.
    return protocol_version == 2;
}

// The channel names do not depend on the version, so a name comes back even where
// takes_release_channels() is false; the caller has to ask that first.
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
    // Two to eight groups of digits: "3.0.1" passes, "3" and "v3.1" do not. Nine digits at most
    // keep each group within an int, which the toInt() in third_generation_firmware() relies on.
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){1,7}$"));
    return dotted.match(version).hasMatch();
}

bool ActuatorGeneration::third_generation_firmware(QString const& version)
{
    // Compared as a number, so "10.2" counts as third generation although "10" sorts before "3" as
    // text.
    return is_dotted_version(version) && version.section(QLatin1Char('.'), 0, 0).toInt() >= 3;
}

bool ActuatorGeneration::takes_firmware(int protocol_version, int kind, QString const& version)
{
    if (release_channel(kind))
        return takes_release_channels(protocol_version);
    // Both sides have to agree: "3.1.0" fits version 3, while "2.9.0" gives false there and fits
    // version 2. For a release channel the version text was not looked at.
    return third_generation_firmware(version) == register_protocol(protocol_version);
}
