#pragma once

// The settings that change what the lower layers do: the protocol builds
// serial numbers into "set_comm_config" only when they may be edited, and
// the actuator threads leave the high-rate polls to the fast channel when it
// is in use. The settings window writes them once, from
// temp/software_config.json, while it is built, before any worker thread
// exists; nothing changes them during a run, so they are read without a
// lock. A missing file or key leaves them off.
struct SettingsFlags
{
    // The fast channel does the high-rate polls and streaming.
    static inline bool open_fast = false;
    // Serial numbers may be edited and are sent with the network settings.
    static inline bool open_set_sn = false;
    // The information page's control-configuration editors are enabled.
    static inline bool open_config_alter = false;
};
