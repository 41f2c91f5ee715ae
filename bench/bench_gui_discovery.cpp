// The end of a search that brought a crowd: 252 entries (the replies of
// every host of the subnet, spoofed or not) get their rows and threads from
// the main window, in turns. Reports how late the GUI thread's 5 ms timer
// came at worst, and the most processor time the GUI thread spent between
// two of its ticks (its own work, which a busy machine does not stretch),
// each beside a quiet window of the same window just before.
//
//   bench_gui_discovery [--load N]
//
// Status 1 when not every entry got its row and thread (events_seen.h):
// the figures would then time a smaller crowd.
//
// --load N spins N busy threads (one per core for "under load"). Runs
// offscreen unless QT_QPA_PLATFORM says otherwise. Only loopback is used:
// the broadcast goes to 127.0.8.251, the entries are 127.0.8.2-253. The
// crowd and the probe are tests/discovery_crowd.h, shared with
// tst_app_discovery_load, which holds the own work against a control and
// counts it in instructions.
//
// Measured pinned to one core (taskset -c 3), median of 5, worst lateness /
// most own work between two ticks / whole arrival, on a quiet 8-core machine
// and with 8 busy loops beside:
//   rows with a style sheet each, each decoding its picture, inserted one
//   by one, registry built per thread: 56.7 / 47.2 / 727 ms; loaded 76.7 /
//   57.4 / 845 ms (at worst 130 ms late)
//   one style sheet on the list, pictures decoded once, rows inserted a
//   batch at a time, registry copied from a prototype: 36.3 / 25.0 / 450 ms;
//   loaded 44.6 / 27.8 / 522 ms (at worst 47 ms late)
#include "discovery_crowd.h"
#include "events_seen.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/udp_comm.h"
#include "widgets/kit_resources.h"
#include "app/main_window.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int load = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--load") == 0)
            load = std::max(0, std::atoi(argv[i + 1]));
    }
    QApplication app(argc, argv);
    init_shell_resources();
    QTemporaryDir work;
    QDir::setCurrent(work.path());

    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
    for (int i = 0; i < load; ++i)
        spinners.emplace_back([&stop] {
            volatile unsigned long n = 0;
            while (!stop.load(std::memory_order_relaxed))
                n = n + 1;
        });

    using namespace discovery_crowd;
    auto window = std::make_unique<MainWindow>(link());
    window->show();
    add_entries(*window);

    TickProbe probe;
    probe.one_more_tick();
    probe.one_more_tick();
    probe.reset();
    serve_until([] { return false; }, 500);
    double const quiet_late = probe.worst_late_ms();
    double const quiet_cpu = probe.worst_work_ms();

    probe.reset();
    QElapsedTimer took;
    took.start();
    end_search(*window);
    serve_until([&] { return all_made(*window); }, 60000);
    qint64 const made_ms = took.elapsed();
    EventsSeen seen;
    seen.require("not every one of the crowd got its row and thread within a minute", all_made(*window));
    probe.one_more_tick();
    std::printf("busy threads %d: %d rows and threads in %lld ms; GUI thread late by %.1f ms at worst (quiet: %.1f "
                "ms); its own work between two ticks %.1f ms at most (quiet: %.1f ms)\n",
                load, entries, static_cast<long long>(made_ms), probe.worst_late_ms(), quiet_late,
                probe.worst_work_ms(), quiet_cpu);

    window.reset();
    stop = true;
    for (std::thread& spinner : spinners)
        spinner.join();
    return seen.status();
}
