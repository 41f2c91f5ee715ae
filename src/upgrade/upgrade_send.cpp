#include "upgrade/upgrade_confirmation.h"

#include "link/dev_item.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"

bool UpgradeConfirmation::send_upgrade(DevItemManager& entry, bool driver, OtaType kind, QString const& version,
                                       std::function<void(QString const&)> const& asked)
{
    // The confirmed version decides, whatever the button offered.
    if (!ActuatorGeneration::takes_firmware(entry.protocol_version, kind, version))
        return false;
    entry.motion.disable();
    // An actuator upgrading while enabled, or still turning, may drop what
    // it holds or drive on unchecked: the request goes only once the
    // Disable has been seen to land, and from then on nothing of the motion
    // owner's follows it into the upgrade. Not seen to land, the request
    // does not go, and the registry says so (upgrade_refused_signal).
    DevItemManager* const joint = &entry;
    entry.motion.upgrade_after_disable([joint, driver, kind, version, asked] {
        ota_with_fast_port(joint->thread);
        QString const request = ActuatorGeneration::upgrade_request(joint->protocol_version, driver, kind);
        if (ActuatorGeneration::release_channel(kind)) {
            if (asked)
                asked(request);
            emit joint->tx_signal(request);
        } else if (!request.isEmpty()) {
            ActuatorProtocol::ActuatorTxData data;
            data.ota_version = version;
            if (asked)
                asked(request);
            emit joint->tx_data_signal(request, data);
        }
    });
    return true;
}
