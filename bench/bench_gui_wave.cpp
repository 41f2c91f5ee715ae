// Generation and copy of a 60 s wave (600,000 samples) into an actuator's
// buffers, and how long a registry writer (the GUI thread adding or clearing
// devices) has to wait meanwhile.
//
//   build/bin/bench_gui_wave [repetitions]
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "motion/wave.h"
#include "motion/wave_thread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int const reps = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QElapsedTimer clock;
    clock.start();
    QListWidget list;
    DevListManager registry;
    registry.init(&list);
    registry.clock = &clock;
    registry.add_dev_item(QHostAddress(QStringLiteral("127.0.50.200")), QStringLiteral("Actuator"), QStringLiteral("1"),
                          QStringLiteral("0.3.0.6"), QStringLiteral("aa"), 2);
    {
        std::unique_ptr<UdpCommThread> comm;
        std::unique_ptr<UdpCtrlThread> ctrl;
        std::unique_ptr<UdpFastThread> fast;
        std::unique_ptr<UdpLogThread> log;
        std::unique_ptr<HttpThread> http;
        registry.create_dev_item_thread(comm, ctrl, fast, log, http);
    }
    QString const ip = QStringLiteral("127.0.50.200");
    WaveThread wt(registry, clock);

    std::vector<double> gen_only, generate, copy, writer_wait;
    for (int r = 0; r < reps; ++r) {
        QElapsedTimer t;
        t.start();
        auto const w = wave::sin_generate(10, 0, 0, 1, 60, 10000);
        gen_only.push_back(t.nsecsElapsed() / 1e6);
        if (w.size() != 600000)
            return 1;

        // A writer that keeps trying, as the GUI thread would: the longest
        // stretch it is kept out is the registry's read-lock hold time.
        std::atomic<bool> stop{false};
        std::atomic<long long> longest{0};
        std::thread writer([&] {
            QElapsedTimer since;
            bool waiting = false;
            while (!stop.load()) {
                if (registry.lock.tryLockForWrite()) {
                    if (waiting) {
                        longest = std::max<long long>(longest.load(), since.nsecsElapsed());
                        waiting = false;
                    }
                    registry.lock.unlock();
                } else if (!waiting) {
                    waiting = true;
                    since.start();
                }
                std::this_thread::yield();
            }
            if (waiting)
                longest = std::max<long long>(longest.load(), since.nsecsElapsed());
        });
        t.restart();
        wt.wave_generate_slot(ip, QStringLiteral("正弦"), true, 0, 10, 0, 0, 1, 60, 0, 0, 0, 0, 0);
        generate.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        wt.wave_copy_slot(ip, QStringLiteral("position"), 0, 0);
        copy.push_back(t.nsecsElapsed() / 1e6);
        stop = true;
        writer.join();
        writer_wait.push_back(longest.load() / 1e6);
    }
    std::printf("60 s wave, 600000 samples, %d runs (median ms):\n", reps);
    std::printf("  generator alone            %8.2f\n", median(gen_only));
    std::printf("  wave_generate_slot (all)   %8.2f\n", median(generate));
    std::printf("  wave_copy_slot             %8.3f\n", median(copy));
    std::printf("  longest registry write wait %7.2f\n", median(writer_wait));
    registry.clear_dev_item();
    return 0;
}
