#pragma once
// Actuator threads started with no channel behind them, for a test or a
// benchmark that feeds the threads itself (or only needs them to exist).
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"

#include <memory>

inline void start_threads_without_channels(DevListManager& registry)
{
    std::unique_ptr<UdpCommThread> const comm;
    std::unique_ptr<UdpCtrlThread> const ctrl;
    std::unique_ptr<UdpFastThread> const fast;
    std::unique_ptr<UdpLogThread> const log;
    std::unique_ptr<HttpThread> const http;
    registry.create_dev_item_thread(comm, ctrl, fast, log, http);
}
