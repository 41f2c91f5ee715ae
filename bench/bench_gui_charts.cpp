// One refresh of the motion page's six charts against a history of 10^3 to
// 10^7 samples per buffer, at 800 and 1600 px chart width, live and paused.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_gui_charts [max_exponent] [variant] [min_exponent]
//
// With ORX_BENCH_SHORT set (as the test command runs it) only the history of
// 10^3 samples, three refreshes each, and no figure is judged: a crash or a
// hang still fails, and so does a refresh that drew nothing on one of the
// charts or a history that holds fewer than 95% of its samples
// (events_seen.h; status 1).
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
#include "motion/band_graph.h"
#include "motion/run.h"
#include "ui_run.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QReadLocker>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <vector>

namespace {

using Cd = ActuatorThread::ActuatorControlData;

// Milliseconds of CPU time of this thread: the cost of a refresh whatever
// else the machine runs (painting offscreen happens in this thread).
double thread_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Every buffer shows the same history; the levels are shared, not copied.
void share(Cd::chart_data_t& from, Cd::chart_data_t& to)
{
    QWriteLocker lock(&to.lock);
    for (int l = 0; l < Cd::level_count; ++l)
        to.levels[l] = from.levels[l];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bool const short_run = qEnvironmentVariableIsSet("ORX_BENCH_SHORT");
    int const max_exp = argc > 1 ? atoi(argv[1]) : short_run ? 3 : 7;
    int const min_exp = argc > 3 ? atoi(argv[3]) : 3;
    QElapsedTimer clock;
    clock.start();
    QListWidget list;
    DevListManager registry;
    DevList rows{registry};
    rows.init(&list);
    registry.clock = &clock;
    QString const ip = QStringLiteral("127.0.50.201");
    registry.add_dev_item(QHostAddress(ip), QStringLiteral("Actuator"), QStringLiteral("1"), QStringLiteral("0.3.0.6"),
                          QStringLiteral("aa"), 2);
    rows.show_dev_item(list);
    auto run = std::make_unique<Run>(registry, clock, nullptr);
    start_threads_without_channels(registry);
    run->chart_timer->stop();
    run->resize(2400, 1200);
    run->show();
    list.setCurrentRow(0);
    emit list.itemClicked(list.item(0));
    // One device: the registry starts its thread at once.
    DevItemManager* const entry = registry.get_dev_manager(QHostAddress(ip));
    if (entry == nullptr || entry->thread == nullptr) {
        std::printf("the actuator thread did not start\n");
        return 1;
    }
    Cd& cd = entry->thread->control_data;
    cd.output_mode.store(1);
    Ui_Run& ui = *run->ui;
    QCustomPlot* const plots[] = {ui.gen_wave_qcp, ui.position_qcp, ui.velocity_qcp,
                                  ui.current_qcp,  ui.torque_qcp,   ui.temp_qcp};

    // Optional drawing variants to compare against the page's own settings.
    QString const variant = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    for (QCustomPlot* p : plots) {
        if (variant.contains(QLatin1String("fast")))
            p->setPlottingHint(QCP::phFastPolylines, true);
        if (variant.contains(QLatin1String("solidbg")))
            p->setBackground(QBrush(QColor(255, 255, 255, 30)));
        if (variant.contains(QLatin1String("aa")))
            p->setNotAntialiasedElements(QCP::aeNone);
    }
    EventsSeen seen;
    std::printf("history   width  mode     refresh ms  +replot ms  points drawn  bands  (CPU time of this thread)\n");
    qint64 filled = 0;
    qint64 const origin = 1000000000LL;
    for (int e = 3; e <= max_exp; ++e) {
        qint64 const n = qint64(std::pow(10, e));
        // 1 kHz samples: a noisy sine; appended to what is there already.
        for (qint64 i = filled; i < n; ++i)
            cd.add_timedata_rt(float(std::sin(i * 0.003) * 100 + (i % 7)), origin + i * 1000000, cd.position);
        filled = n;
        if (e < min_exp)
            continue;
        {
            QReadLocker lock(&cd.position.lock);
            seen.check("samples of the history",
                       double(cd.position.levels[0].size() + cd.position.trimmed[0] + cd.position.staged_count.load()),
                       double(n));
        }
        for (Cd::chart_data_t* c : {&cd.velocity, &cd.current, &cd.torque, &cd.mos_temperature,
                                    &cd.armature_temperature, &cd.position_set.chart, &cd.velocity_set.chart,
                                    &cd.current_set.chart, &cd.torque_set.chart, &cd.gen_wave_set.chart})
            share(cd.position, *c);
        for (int width : {800, 1600}) {
            for (QCustomPlot* p : plots)
                p->setFixedWidth(width);
            QCoreApplication::processEvents();
            for (bool paused : {false, true}) {
                run->chart_start_time = origin;
                ui.wave_pause->setChecked(false);
                run->refresh_charts();
                if (paused) {
                    ui.wave_pause->setChecked(true);
                    double const lo = (origin + n * 250000) / 1e9;
                    double const hi = (origin + n * 750000) / 1e9;
                    for (QCustomPlot* p : plots)
                        p->xAxis->setRange(lo, hi);
                    run->refresh_charts();
                }
                std::vector<double> refresh, total;
                int points = 0;
                Cd::chart_data_t* const all[] = {&cd.position,
                                                 &cd.velocity,
                                                 &cd.current,
                                                 &cd.torque,
                                                 &cd.mos_temperature,
                                                 &cd.armature_temperature,
                                                 &cd.position_set.chart,
                                                 &cd.velocity_set.chart,
                                                 &cd.current_set.chart,
                                                 &cd.torque_set.chart};
                for (int r = 0; r < (short_run ? 3 : 15); ++r) {
                    // Live, a frame's worth of new samples arrives first (33 at 1 kHz).
                    if (!paused) {
                        for (int k = 0; k < 33; ++k, ++filled) {
                            for (Cd::chart_data_t* c : all)
                                cd.add_timedata_rt(float(std::sin(filled * 0.003) * 100 + (filled % 7)),
                                                   origin + filled * 1000000, *c);
                        }
                    }
                    double const t0 = thread_ms();
                    run->refresh_charts();
                    refresh.push_back(thread_ms() - t0);
                    for (QCustomPlot* p : plots)
                        p->replot(QCustomPlot::rpImmediateRefresh);
                    total.push_back(thread_ms() - t0);
                }
                points = 0;
                int bands = 0;
                int drawn = 0;
                for (QCustomPlot* p : plots) {
                    int on_plot = 0;
                    for (int g = 0; g < p->graphCount(); ++g) {
                        on_plot += p->graph(g)->data()->size();
                        auto const* band = dynamic_cast<BandGraph const*>(p->graph(g));
                        bands += band != nullptr && band->drew_band() ? 1 : 0;
                    }
                    points += on_plot;
                    drawn += on_plot > 0 ? 1 : 0;
                }
                seen.check("charts that drew the history", drawn, double(std::size(plots)));
                std::printf("10^%d     %5d  %-7s  %9.2f  %10.2f  %8d  %5d", e, width, paused ? "paused" : "live",
                            median(refresh), median(total), points, bands);
                std::printf("\n");
                std::fflush(stdout);
            }
        }
    }
    run.reset();
    registry.clear_dev_item();
    return seen.status();
}
