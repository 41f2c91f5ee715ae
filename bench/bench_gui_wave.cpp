// Generation and copy of a 60 s wave (600,000 samples) into an actuator's
// buffers, and how long a registry writer (the GUI thread adding or clearing
// devices) has to wait meanwhile; then the stepped sines, whose time must
// follow their sample count as a plain sine's does, up to the largest
// request the tool accepts (6,000,000 samples).
//
//   build/bin/bench_gui_wave [repetitions]
//
// With ORX_BENCH_SHORT set (as the test command runs it) one run of each and
// only the first stepped sine, and no figure is judged: a crash or a hang
// still fails, and so does a wave, copy or preview timed that holds fewer
// than 95% of its samples (events_seen.h; status 1).
#include "channel_free_threads.h"
#include "events_seen.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "app/dev_list.h"
#include "motion/wave.h"
#include "motion/wave_thread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QReadLocker>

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
    bool const short_run = qEnvironmentVariableIsSet("ORX_BENCH_SHORT");
    int const reps = argc > 1 ? std::max(1, atoi(argv[1])) : short_run ? 1 : 5;
    QElapsedTimer clock;
    clock.start();
    QListWidget list;
    DevListManager registry;
    DevList rows{registry};
    rows.init(&list);
    registry.clock = &clock;
    registry.add_dev_item(QHostAddress(QStringLiteral("127.0.50.200")), QStringLiteral("Actuator"), QStringLiteral("1"),
                          QStringLiteral("0.3.0.6"), QStringLiteral("aa"), 2);
    start_threads_without_channels(registry);
    QString const ip = QStringLiteral("127.0.50.200");
    WaveThread wt(registry, clock);

    EventsSeen seen;
    DevItemManager* const entry = registry.get_dev_manager(QHostAddress(ip));
    if (entry == nullptr || entry->thread == nullptr) {
        std::printf("the actuator thread did not start\n");
        return 1;
    }
    ActuatorThread::ActuatorControlData& cd = entry->thread->control_data;
    auto samples_in = [](ActuatorThread::ActuatorControlData::set_data_t& set) {
        QReadLocker lock(&set.lock);
        return double(set.samples.size());
    };
    auto preview_size = [&cd] {
        QReadLocker lock(&cd.gen_wave_set.chart.lock);
        return cd.gen_wave_set.chart.levels[0].size();
    };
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
        seen.check("samples generated", samples_in(cd.gen_wave_set), 600000);
        seen.check("samples of the preview", preview_size(), 600000);
        t.restart();
        wt.wave_copy_slot(ip, QStringLiteral("position"), 0, 0);
        copy.push_back(t.nsecsElapsed() / 1e6);
        seen.check("samples copied", samples_in(cd.position_set), 600000);
        stop = true;
        writer.join();
        writer_wait.push_back(longest.load() / 1e6);
    }
    std::printf("60 s wave, 600000 samples, %d runs (median ms):\n", reps);
    std::printf("  generator alone            %8.2f\n", median(gen_only));
    std::printf("  wave_generate_slot (all)   %8.2f\n", median(generate));
    std::printf("  wave_copy_slot             %8.3f\n", median(copy));
    std::printf("  longest registry write wait %7.2f\n", median(writer_wait));

    // Stepped sines: generator alone and the whole request (generation,
    // exchange and preview) against a plain sine of as many samples.
    struct Stepped
    {
        char const* name;
        bool by_time;
        double f0, df, f1, change;
    };
    Stepped const stepped[] = {
        {"by time 100-5000 Hz step 0.1, 1 ms", true, 100, 0.1, 5000, 0.001},
        {"by time 100-5000 Hz step 0.05, 1 ms", true, 100, 0.05, 5000, 0.001},
        {"by time 100-5000 Hz step 0.025, 1 ms", true, 100, 0.025, 5000, 0.001},
        {"by time 5000-5005.9 Hz step 1e-6, 1e-9 s", true, 5000, 1e-6, 5005.9, 1e-9},
        {"by cycle 10-100 Hz step 0.01, 2 cycles", false, 10, 0.01, 100, 2},
        {"by cycle 1-5000 Hz step 0.1, 1 cycle", false, 1, 0.1, 5000, 1},
    };
    // The whole request in a running waveform thread, as the page makes it:
    // until the thread is free for the next request (the wave can be played),
    // and until its preview is drawn.
    WaveThread running(registry, clock);
    running.moveToThread(&running);
    running.start();
    std::printf("\nstepped sines, %d runs (median ms; plain sine of as many samples alongside;\n"
                "request: the waveform thread free again; preview: drawn whole):\n",
                reps);
    std::printf("  %-42s %9s %9s %9s %9s %9s %9s\n", "request", "samples", "stepped", "plain", "ns/sample", "request",
                "preview");
    for (Stepped const& st : stepped) {
        if (short_run && &st != stepped)
            break;
        qint64 const count = st.by_time ? wave::sin_change_time_count(st.f0, st.df, st.f1, st.change)
                                        : wave::sin_change_cycle_count(st.f0, st.df, st.f1, int(st.change));
        if (count <= 0) {
            std::printf("  %-42s refused\n", st.name);
            continue;
        }
        std::vector<double> gen, plain, request, preview;
        for (int r = 0; r < reps; ++r) {
            QElapsedTimer t;
            t.start();
            auto const w = st.by_time
                               ? wave::sin_change_time_generate(1, 0, 0, st.f0, st.df, st.f1, st.change, 10000)
                               : wave::sin_change_cycle_generate(1, 0, 0, st.f0, st.df, st.f1, int(st.change), 10000);
            gen.push_back(t.nsecsElapsed() / 1e6);
            if (w.size() != count)
                return 1;
            t.restart();
            auto const p = wave::sin_generate(1, 0, 0, 1, double(count) / 10000.0, 10000);
            plain.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            QString const type = st.by_time ? QStringLiteral("时间变频正弦") : QStringLiteral("周期变频正弦");
            QMetaObject::invokeMethod(
                &running,
                [&] {
                    running.wave_generate_slot(ip, type, false, 0, 1, 0, 0, 0, 0, st.f0, st.f1, st.df, st.change,
                                               st.change);
                },
                Qt::BlockingQueuedConnection);
            request.push_back(t.nsecsElapsed() / 1e6);
            while (preview_size() != count && t.elapsed() < 60000)
                QThread::msleep(1);
            preview.push_back(t.nsecsElapsed() / 1e6);
            seen.check(st.name, preview_size(), double(count));
        }
        std::printf("  %-42s %9lld %9.2f %9.2f %9.1f %9.2f %9.2f\n", st.name, static_cast<long long>(count),
                    median(gen), median(plain), median(gen) * 1e6 / double(count), median(request), median(preview));
    }
    running.quit();
    running.wait();
    registry.clear_dev_item();
    return seen.status();
}
