#pragma once

#include <QString>

// Which quantities of one device go into the monitor's CSV recording, kept
// per device key (the last octet of the device's address).
struct save_mark
{
    QString ip;
    bool position = false;
    bool velocity = false;
    bool current = false;
    bool torque = false;
    bool mos_temperature = false;
    bool armature_temperature = false;
    bool foc_target_position = false;
    bool foc_target_velocity = false;
    bool foc_target_current = false;
    bool error_code = false;
};
