// The end of a search that brought a crowd: 252 entries (the replies of
// every host of the subnet, spoofed or not) get their rows and threads from
// the main window, in turns. Reports how late the GUI thread's 5 ms timer
// came at worst, and the most processor time the GUI thread spent between
// two of its ticks (its own work, which a busy machine does not stretch),
// each beside a quiet window of the same window just before.
//
//   bench_gui_discovery [--load N]
//
// --load N spins N busy threads (one per core for "under load"). Runs
// offscreen unless QT_QPA_PLATFORM says otherwise. Only loopback is used:
// the broadcast goes to 127.0.8.251, the entries are 127.0.8.2-253.
//
// Measured on a shared 8-core machine (load 4-12 from other work), worst
// lateness / most own work between two ticks:
//   rows with a style sheet each, registry built per thread, send ring
//   written by the GUI thread: 66-80 / 71-85 ms; --load 8: 240 / 89 ms
//   one style sheet on the list, registry copied from a prototype, ring
//   first written by the actuator thread: 32-52 / 37-57 ms; --load 8:
//   42-128 / 39-80 ms, once 300 / 150 ms
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/udp_comm.h"
#include "widgets/kit_resources.h"
#include "app/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <time.h>

namespace {

qint64 thread_cpu_ns()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Serves events until `done` holds or `ms` passed.
template <typename Done>
void serve_until(Done done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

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

    MainWindow::LinkSetup_t link;
    link.broadcast = QHostAddress(QStringLiteral("127.0.8.251"));
    auto window = std::make_unique<MainWindow>(link);
    window->show();
    for (int host = 2; host <= 253; ++host)
        window->dev_list_manager.add_dev_item(QHostAddress(QStringLiteral("127.0.8.%1").arg(host)),
                                              QStringLiteral("Actuator"), QStringLiteral("1.2.0.0"),
                                              QStringLiteral("0.3.0.6"), QStringLiteral("m%1").arg(host), 2);

    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 last_cpu = thread_cpu_ns();
    qint64 worst = 0;
    qint64 worst_cpu = 0;
    int ticks = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        qint64 const now = clock.nsecsElapsed();
        qint64 const cpu = thread_cpu_ns();
        worst = std::max(worst, now - last - 5000000);
        worst_cpu = std::max(worst_cpu, cpu - last_cpu);
        last = now;
        last_cpu = cpu;
        ++ticks;
    });
    probe.start();
    serve_until([&] { return ticks >= 2; }, 5000);
    auto const reset = [&] {
        worst = 0;
        worst_cpu = 0;
        last = clock.nsecsElapsed();
        last_cpu = thread_cpu_ns();
    };

    reset();
    serve_until([] { return false; }, 500);
    double const quiet_late = double(worst) / 1e6;
    double const quiet_cpu = double(worst_cpu) / 1e6;

    auto* list = window->findChild<QListWidget*>(QStringLiteral("dev_list"));
    auto const all_made = [&] {
        if (list == nullptr || list->count() < 252)
            return false;
        for (auto const& entry : window->dev_list_manager.get_item_manager_vect()) {
            if (entry->thread == nullptr)
                return false;
        }
        return true;
    };
    reset();
    QElapsedTimer took;
    took.start();
    emit window->udp_comm_thread->dev_find_ok_slot();
    serve_until(all_made, 60000);
    qint64 const made_ms = took.elapsed();
    bool const made = all_made();
    int const made_at = ticks;
    serve_until([&] { return ticks > made_at; }, 5000);
    std::printf("busy threads %d: 252 rows and threads in %lld ms; GUI thread late by %.1f ms at worst (quiet: %.1f "
                "ms); its own work between two ticks %.1f ms at most (quiet: %.1f ms)\n",
                load, static_cast<long long>(made_ms), double(worst) / 1e6, quiet_late, double(worst_cpu) / 1e6,
                quiet_cpu);

    window.reset();
    stop = true;
    for (std::thread& spinner : spinners)
        spinner.join();
    return made ? 0 : 1;
}
