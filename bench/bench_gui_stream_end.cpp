// How often a joint still turns after the sequence that ends its velocity
// stream, with the fast channel on: the long form of
// tests/motion/tst_motion_stream_end.cpp, with the same stand and runs
// (tests/joint_stand.h). For each stand (a second-generation actuator whose
// simulator reads its fast port 20 ms late, one that reads its ports in its
// own order, a third-generation one) and each sequence ("停止发送", exit,
// Disable then Enable on the series page), it makes the runs and prints how
// many left the joint turning, with the largest travel seen.
//
//   bench_gui_stream_end [runs] [stands] [net]
//
// runs: per stand and sequence (default 100); stands: a comma-separated
// list of "json-late", "json" and "register" (default all); net: the first
// three parts of the loopback addresses (default 127.0.62; the actuator is
// <net>.10, discovery <net>.250), so that two copies can run side by side.
// With ORX_BENCH_SHORT set (as the test command runs it) two runs of each,
// one of exit. Status 1 when a run could not be made, so that every run
// counted (events_seen.h). Only loopback is used;
// run it inside
//   unshare --net bash -c 'ip link set lo up; build/bin/bench_gui_stream_end'
//
// Measured on a busy 8-core machine (load about 25), 100 runs each, runs
// still turning, before the stream's closing set-point went on the fast
// channel / after:
//   json-late: Stop 97 / 0, exit 23 of 25 (then no run could be made) / 0,
//              series Disable then Enable 98 / 0
//   json:      Stop 9 / 0, exit 1 of 24 (then no run could be made) / 0,
//              series Disable then Enable 7 / 0
//   register:  after: Stop 0, exit 0, series Disable then Enable 0
#include "events_seen.h"
#include "joint_stand.h"
#include "widgets/kit_resources.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    init_shell_resources();
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    bool const short_run = !qEnvironmentVariableIsEmpty("ORX_BENCH_SHORT");
    int const runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : (short_run ? 2 : 100);
    QStringList const chosen = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(QLatin1Char(','))
                                        : QStringList{"json-late", "json", "register"};
    QString const net = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("127.0.62");

    struct
    {
        char const* key;
        int generation;
        int lag_ms;
    } const stands[] = {{"json-late", 2, 20}, {"json", 2, 0}, {"register", 3, 0}};
    EventsSeen seen;
    std::printf("%-10s %-28s %6s %8s %12s\n", "stand", "sequence", "runs", "turning", "worst (deg)");
    for (auto const& stand : stands) {
        if (!chosen.contains(QLatin1String(stand.key)))
            continue;
        for (StreamEnd how : {StreamEnd::stop, StreamEnd::exit, StreamEnd::series_disable_enable}) {
            int const wanted = how == StreamEnd::exit && short_run ? 1 : runs;
            Stand s(stand.generation, 0, net);
            s.fast = true;
            s.fast_lag_ms = stand.lag_ms;
            std::unique_ptr<SeriesPage> series;
            bool ready = s.start();
            if (ready && how == StreamEnd::series_disable_enable) {
                series = std::make_unique<SeriesPage>(s.rig->registry, s.clock, nullptr);
                ready = tick_in_series(*series, s);
            }
            ready = ready && s.enable();
            int made = 0;
            int turning = 0;
            double worst = 0.0;
            for (int i = 0; ready && i < wanted; ++i) {
                travel_t const after = end_a_stream(s, how, series.get(), i % 2 == 0);
                if (after.range < 0.0) {
                    ready = false;
                    break;
                }
                ++made;
                worst = std::max(worst, after.range);
                if (after.range >= held_deg) {
                    ++turning;
                    ready = stop_the_joint(s);
                }
            }
            if (!ready)
                std::fprintf(stderr, "%s, %s: a run could not be made\n", stand.key, stream_end_name(how));
            // Every run, not 95%: a run that could not be made leaves the
            // joint in a state the next would start from.
            seen.require(qPrintable(QStringLiteral("%1, %2: %3 of %4 runs made")
                                        .arg(QLatin1String(stand.key), QLatin1String(stream_end_name(how)))
                                        .arg(made)
                                        .arg(wanted)),
                         ready && made == wanted);
            std::printf("%-10s %-28s %6d %8d %12.1f\n", stand.key, stream_end_name(how), made, turning, worst);
            std::fflush(stdout);
            if (ready)
                s.ui().disable->click();
        }
    }
    return seen.status();
}
