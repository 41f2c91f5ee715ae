#pragma once

// Settings window. Its process-wide flags are read by the protocol layer and
// the transport long before (and independently of) the window itself, so they
// live here as plain statics that default to "off, Chinese".
class MainMore
{
public:
    // Set once from temp/software_config.json when the settings window is
    // built, before any worker thread exists; never changed during a run.
    static inline bool open_fast = false;
    static inline bool open_set_sn = false;
    static inline bool open_config_alter = false;
    // 0 Chinese, 1 English; follows the language combo in the GUI thread.
    static inline int translate = 0;
};
