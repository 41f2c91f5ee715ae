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
    ota_with_fast_port(entry.thread);
    QString const request = ActuatorGeneration::upgrade_request(entry.protocol_version, driver, kind);
    if (ActuatorGeneration::release_channel(kind)) {
        if (asked)
            asked(request);
        emit entry.tx_signal(request);
    } else if (!request.isEmpty()) {
        ActuatorProtocol::ActuatorTxData data;
        data.ota_version = version;
        if (asked)
            asked(request);
        emit entry.tx_data_signal(request, data);
    }
    // The actuator upgrades from here on: no repeat of the Disable, no rest
    // set-point of the motion owner's may follow the request into it.
    entry.motion.hand_over();
    return true;
}
