// Costs of the monitor page: one refresh (cells, time curves, spectra and the
// replot it queues) for 1, 10 and 30 actuators with four quantities each,
// the spectrum alone for 2^10 to 2^20 points, the GUI thread's time per
// refresh for windows of 2 s to an hour of history, the share of a core the
// page takes at its real 15 ms pace, and the CSV writer for 30 actuators
// sampled at 500 Hz.
//
// Plain program (offscreen): prints its figures and exits. The actuator
// threads never run; this program fills their sample buffers as the
// actuator threads would. With ORX_BENCH_SHORT set (as the test command
// runs it) each part runs a few rounds on 6 s of history only (the headings
// still say 60 s) and no figure is judged: a crash or a hang still fails,
// and so does a part that did not see what it times (events_seen.h; status
// 1): curves that show no samples, a recording short of 95% of its rows,
// spectra that never showed.
//
// The paced runs (share, windows) list each refresh over a threshold with
// its span in CLOCK_MONOTONIC, to look up in a profile taken with
//   perf record -e cpu-clock -k CLOCK_MONOTONIC --call-graph dwarf ...
//   perf script --time FROM,TO
// beside a control (fixed work on the GUI thread) and a witness (a thread
// on another CPU) that tell a slower or stopped machine from slower code.
// On a virtual machine the host now and then stops every CPU for tens of
// milliseconds; the GUI thread's CPU clock counts that time as its own.

#include "events_seen.h"
#include "link/actuator_thread.h"
#include "machine_load.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "monitor/monitor.h"
#include "monitor/curve_plot.h"
#include "monitor/fft.h"
#include "app/dev_list.h"
#include "widgets/kit_resources.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

using CD = ActuatorThread::ActuatorControlData;

namespace {

// A few rounds of each part, to see that it runs (the test command).
bool const short_run = qEnvironmentVariableIsSet("ORX_BENCH_SHORT");
EventsSeen seen;

// The time plot's curves that hold samples, against those switched on.
void check_curves(char const* what, Monitor& page)
{
    QCustomPlot* const plot = page.time_plot->widget();
    int shown = 0;
    int holding = 0;
    for (int g = 0; g < plot->graphCount(); ++g) {
        if (!plot->graph(g)->visible())
            continue;
        ++shown;
        holding += plot->graph(g)->dataCount() > 0 ? 1 : 0;
    }
    seen.check(what, holding, shown);
    seen.require(what, shown > 0);
}
int rounds_of(int rounds)
{
    return short_run ? std::min(rounds, 3) : rounds;
}

double cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// CPU time of the calling (GUI) thread alone: what the page's refresh costs
// the event loop, whatever the spectrum worker does meanwhile.
double thread_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Minor page faults and system time of the calling thread so far: memory
// first touched during a refresh shows here, not in its user time. The
// kernel splits a thread's time into user and system by its ticks (4 ms
// here), so a refresh's system time is a few ticks' guess, not a measure.
// The times it gave way (waited) and was put aside for another thread
// tell a slow refresh's wall time apart from its own work.
struct thread_usage_t
{
    long faults = 0;
    double system_ms = 0.0;
    long yielded = 0;
    long preempted = 0;
};
thread_usage_t thread_usage()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {u.ru_minflt, u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3, u.ru_nvcsw, u.ru_nivcsw};
}

// Seconds of CLOCK_MONOTONIC, the clock `perf record -k CLOCK_MONOTONIC`
// stamps its samples with: a slow refresh's span printed in it is the
// `perf script --time from,to` that shows what ran in it.
double monotonic_s()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A fixed piece of work of the refresh's kind (reads and writes over a
// quarter of a megabyte, as the plot's buffers are), timed on the GUI thread
// just before and just after each refresh: a refresh that is slow while its
// control is as slow ran on a slower machine (a busy neighbour, evicted
// caches), not through more of the page's code.
double control_ms()
{
    static std::vector<quint32> block(64 * 1024, 1u);
    static quint32 sink = 0;
    double const t0 = thread_ms();
    quint32 x = sink;
    for (int pass = 0; pass < 4; ++pass) {
        for (quint32& v : block) {
            x = x * 1664525u + 1013904223u + v;
            v = x >> 3;
        }
    }
    sink = x;
    return thread_ms() - t0;
}

// A thread that sleeps a millisecond at a time on any CPU but the GUI
// thread's and notes each wake-up that comes late. When the whole machine
// stops (the host holds back every CPU of this virtual machine), the witness
// wakes late by as long, whatever the page was doing meanwhile, while the
// GUI thread's CPU clock runs on as if it had worked. A slow refresh during
// which the witness was held up for about as long was the machine's doing.
// Waking on whichever other CPU is idle, it is rarely late on its own by
// more than a millisecond or two.
class Witness
{
public:
    explicit Witness(int gui_cpu)
    {
        thread = std::thread([this, gui_cpu] {
            cpu_set_t cpus;
            CPU_ZERO(&cpus);
            int const count = std::max(1, int(std::thread::hardware_concurrency()));
            for (int c = 0; c < count; ++c) {
                if (c != gui_cpu || count == 1)
                    CPU_SET(c, &cpus);
            }
            pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus);
            run();
        });
    }
    ~Witness()
    {
        stop = true;
        thread.join();
    }
    // Milliseconds the witness was held up within [from, to] (CLOCK_MONOTONIC
    // seconds), and the longest single hold-up there.
    double held_up(double from, double to, double* longest = nullptr) const
    {
        std::lock_guard<std::mutex> locker(mutex);
        double sum = 0.0;
        double most = 0.0;
        for (late_t const& l : lates) {
            double const overlap = std::min(to, l.to) - std::max(from, l.from);
            if (overlap > 0.0) {
                sum += overlap;
                most = std::max(most, l.to - l.from);
            }
        }
        if (longest != nullptr)
            *longest = most * 1e3;
        return sum * 1e3;
    }
    // The witness's own CPU time so far, which the share of a core leaves out.
    double cpu_ms() const { return double(own_ns.load()) / 1e6; }

private:
    void run()
    {
        while (!stop) {
            double const before = monotonic_s();
            timespec const pause{0, 1000000};
            nanosleep(&pause, nullptr);
            double const after = monotonic_s();
            // Late by over a millisecond: held up from when it should have woken.
            if (after - before > 0.002) {
                std::lock_guard<std::mutex> locker(mutex);
                lates.push_back({before + 0.001, after});
            }
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            own_ns = qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
        }
    }
    struct late_t
    {
        double from;
        double to;
    };
    mutable std::mutex mutex;
    std::vector<late_t> lates;
    std::atomic<bool> stop{false};
    std::atomic<qint64> own_ns{0};
    std::thread thread;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Setup
{
    QElapsedTimer clock;
    QListWidget list;
    DevListManager registry;
    DevList rows{registry};
    std::unique_ptr<Monitor> page;
    std::vector<ActuatorThread*> threads;

    explicit Setup(int actuators)
    {
        clock.start();
        rows.init(&list);
        registry.clock = &clock;
        for (int i = 0; i < actuators; ++i) {
            QString const ip = QStringLiteral("127.0.21.%1").arg(i + 1);
            registry.add_dev_item(QHostAddress(ip), "t", "1", "0.3.0.6", "m" + ip, 2);
            DevItemManager* entry = registry.get_dev_manager(QHostAddress(ip));
            entry->thread = new ActuatorThread(entry->address, ip, "0.3.0.6", "1", clock, 2);
            threads.push_back(entry->thread);
        }
        page = std::make_unique<Monitor>(registry, clock, nullptr);
        page->resize(1400, 860);
        page->show();
        page->refresh_timer->stop();
        // The frequency plot's own replots, timed apart from the refresh's.
        QCustomPlot* freq = page->freq_plot->widget();
        QObject::connect(freq, &QCustomPlot::beforeReplot, freq, [this] { freq_replot_from = thread_ms(); });
        QObject::connect(freq, &QCustomPlot::afterReplot, freq,
                         [this] { freq_replot_ms += thread_ms() - freq_replot_from; });
    }
    double freq_replot_from = 0.0;
    double freq_replot_ms = 0.0; // GUI thread CPU time in the frequency plot's replots so far

    // What has arrived at `hz` since the last call, each sample with its own
    // time, outside the timing: the value cells change every refresh, as
    // they do on a live actuator. By the clock, not a count per call: a
    // refresh that runs late finds more samples, and the window stays as
    // dense as a live one (a fixed count per call thinned the curves of a
    // slow run until they were stroked instead of filled per column).
    void arrive(int hz)
    {
        if (hz <= 0)
            return;
        qint64 const now = clock.nsecsElapsed();
        qint64 const step = 1000000000LL / hz;
        if (fed_until == 0)
            fed_until = now - 15000000LL;
        for (; fed_until + step <= now; fed_until += step) {
            for (ActuatorThread* t : threads)
                put(t->control_data, fed_until + step);
        }
    }
    // The four measured quantities' samples at `at`: a function of the time
    // alone, so that the history and what arrives later join up.
    static void put(CD& d, qint64 at)
    {
        float const x = float(double(at % 1000000000000LL) / 1e9);
        d.add_timedata_rt(30.0f * std::sin(6.28f * x), at, d.position);
        d.add_timedata_rt(188.0f * std::cos(6.28f * x), at, d.velocity);
        d.add_timedata_rt(0.5f * std::sin(12.56f * x), at, d.current);
        d.add_timedata_rt(0.2f * std::sin(12.56f * x), at, d.torque);
    }
    qint64 fed_until = 0;
    int rate = 500;

    // Where each refresh of the latest paced run lay in CLOCK_MONOTONIC
    // seconds, and the longest event handled between it and the next.
    struct span_t
    {
        double from = 0.0;
        double to = 0.0;
        double gap_from = 0.0;
        double gap_to = 0.0;
        double control = 0.0;       // control_ms() just before the refresh
        double control_after = 0.0; // and just after it
    };
    std::vector<span_t> spans;

    // Refreshes at the page's own pace: the samples of 15 ms arrive and the
    // control runs (neither timed; `feed_ms` gets their time, and that of the
    // control after the refresh), the refresh and the replot it queues run,
    // then the loop waits for the next 15 ms tick. Returns the GUI thread's
    // CPU time per refresh; `walls` gets the wall time of each (which
    // includes any time the thread was not running).
    // While it waits, the loop handles events as the page's event loop would.
    // `spectra` gets the part of each refresh's time that the frequency
    // plot's replot took, `page_costs` the part the page's refresh itself took,
    // and `gaps` the longest event handled while waiting for the next refresh
    // (the page draws a round of spectra there, in an event of its own).
    std::vector<double> paced(int refreshes, double* feed_ms = nullptr, std::vector<double>* replots = nullptr,
                              std::vector<double>* walls = nullptr, std::vector<double>* spectra = nullptr,
                              std::vector<double>* page_costs = nullptr, std::vector<double>* gaps = nullptr,
                              std::vector<thread_usage_t>* usages = nullptr)
    {
        std::vector<double> costs;
        spans.clear();
        QTimer tick; // wakes the wait below at the next refresh's time
        tick.setSingleShot(true);
        tick.setTimerType(Qt::PreciseTimer);
        QElapsedTimer wall;
        wall.start();
        double fed = 0.0;
        for (int i = 0; i < refreshes; ++i) {
            double const f0 = thread_ms();
            arrive(rate);
            span_t span;
            span.control = control_ms();
            span.from = monotonic_s();
            double const t0 = thread_ms();
            qint64 const w0 = wall.nsecsElapsed();
            thread_usage_t const u0 = thread_usage();
            fed += t0 - f0;
            double const s0 = freq_replot_ms;
            page->refresh();
            double const t1 = thread_ms();
            QCoreApplication::processEvents();
            costs.push_back(thread_ms() - t0);
            span.to = monotonic_s();
            if (walls != nullptr)
                walls->push_back((wall.nsecsElapsed() - w0) / 1e6);
            if (replots != nullptr)
                replots->push_back(thread_ms() - t1);
            if (spectra != nullptr)
                spectra->push_back(freq_replot_ms - s0);
            if (page_costs != nullptr)
                page_costs->push_back(t1 - t0);
            if (usages != nullptr) {
                thread_usage_t const u1 = thread_usage();
                usages->push_back({u1.faults - u0.faults, u1.system_ms - u0.system_ms, u1.yielded - u0.yielded,
                                   u1.preempted - u0.preempted});
            }
            span.control_after = control_ms();
            fed += span.control_after;
            qint64 const next = qint64(i + 1) * 15;
            double gap = 0.0;
            // Waits as the page's event loop does, asleep until an event or
            // the next tick: polling for events while waiting cost the
            // thread time the page itself does not spend.
            while (wall.elapsed() < next) {
                if (!tick.isActive())
                    tick.start(int(std::max<qint64>(1, next - wall.elapsed())));
                double const m0 = monotonic_s();
                double const g0 = thread_ms();
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                double const g = thread_ms() - g0;
                if (g > gap) {
                    gap = g;
                    span.gap_from = m0;
                    span.gap_to = monotonic_s();
                }
            }
            tick.stop();
            spans.push_back(span);
            if (gaps != nullptr)
                gaps->push_back(gap);
        }
        if (feed_ms != nullptr)
            *feed_ms = fed;
        return costs;
    }

    // `seconds` of history at `hz` ending now, for the four measured quantities.
    void fill(double seconds, int hz)
    {
        rate = hz;
        qint64 const now = clock.nsecsElapsed();
        qint64 const step = 1000000000LL / hz;
        long const n = long(seconds * hz);
        for (ActuatorThread* t : threads) {
            for (long k = 0; k < n; ++k)
                put(t->control_data, now - (n - k) * step);
        }
        fed_until = now;
    }
};

// Mean cost of one refresh and of the replot it queues, over `rounds`.
double refresh_cost(Setup& s, int rounds, double* replot_ms = nullptr)
{
    for (int i = 0; i < rounds_of(5); ++i) {
        s.page->refresh();
        QCoreApplication::processEvents();
    }
    rounds = rounds_of(rounds);
    double in_refresh = 0.0;
    double in_events = 0.0;
    for (int i = 0; i < rounds; ++i) {
        s.arrive(s.rate);
        double const t0 = cpu_ms();
        s.page->refresh();
        double const t1 = cpu_ms();
        QCoreApplication::processEvents(); // the queued replot
        in_refresh += t1 - t0;
        in_events += cpu_ms() - t1;
    }
    if (replot_ms != nullptr)
        *replot_ms = in_events / rounds;
    return (in_refresh + in_events) / rounds;
}

void bench_refresh(QList<int> const& rates, QList<int> const& counts, bool aliased)
{
    std::printf(
        "\n== refresh (the page's own work + the replot it queues), 4 quantities per actuator, 60 s of history,\n"
        "   newest 5 s shown, plot 1400 px wide; share of one core at one refresh per 15 ms.\n"
        "   67 Hz: the 15 ms poll; 500 Hz: the fast channel\n");
    std::printf("%-10s %-8s %-18s %12s %12s %12s\n", "actuators", "rate", "view", "ms/refresh", "of it replot",
                "core share");
    for (int hz : rates)
        for (int n : counts) {
            Setup s(n);
            if (aliased) {
                // What the curves would cost without antialiasing (not the page's look).
                for (char const* name : {"time_custom_plot", "frequency_custom_plot"})
                    s.page->findChild<QCustomPlot*>(name)->setNotAntialiasedElements(QCP::aePlottables);
            }
            s.fill(short_run ? 6.0 : 60.0, hz);
            for (int i = 0; i < n; ++i) {
                QString const ip = QStringLiteral("127.0.21.%1").arg(i + 1);
                for (int q : {0, 1, 2, 3})
                    s.page->add_(ip, q);
            }
            // The window is the newest 5 s of the history, held still; samples
            // that arrive while the refresh is timed land after it and change
            // only the cells.
            s.page->findChild<QCheckBox*>("x_realtime")->setChecked(false);
            double const end_s = s.clock.nsecsElapsed() / 1e9;
            s.page->time_plot->setXRange(end_s - 5.0, end_s);
            // Cells only: every row's curve switched off, its spectrum still asked for
            // but the frequency view closed.
            for (int r = 0; r < 4 * n; ++r)
                s.page->time_box(r)->setChecked(false);
            {
                double replot = 0.0;
                double const ms = refresh_cost(s, 60, &replot);
                std::printf("%-10d %-8s %-18s %12.2f %12.2f %11.0f%%\n", n, qPrintable(QStringLiteral("%1 Hz").arg(hz)),
                            "cells only", ms, replot, 100.0 * ms / 15.0);
            }
            for (int r = 0; r < 4 * n; ++r)
                s.page->time_box(r)->setChecked(true);
            for (bool spectrum : {false, true}) {
                s.page->findChild<QCheckBox*>("enable_freq_view")->setChecked(spectrum);
                s.page->findChild<QWidget*>("frequency_custom_plot")->setVisible(spectrum);
                double replot = 0.0;
                double const ms = refresh_cost(s, 60, &replot);
                std::printf("%-10d %-8s %-18s %12.2f %12.2f %11.0f%%\n", n, qPrintable(QStringLiteral("%1 Hz").arg(hz)),
                            spectrum ? "time + spectrum" : "time plot", ms, replot, 100.0 * ms / 15.0);
                check_curves("refresh: curves holding samples", *s.page);
            }
        }
}

void bench_spectrum()
{
    std::printf("\n== spectrum of one row (window of exactly N samples at 500 Hz, time curve off)\n");
    std::printf("%-10s %14s %14s\n", "N", "fft ms", "row ms");
    std::vector<kiss_fft_cpx> in(1 << 20), out(1 << 20);
    for (int p = 10; p <= (short_run ? 11 : 20); ++p) {
        int const n = 1 << p;
        for (int k = 0; k < n; ++k)
            in[k] = {float(std::sin(k * 0.01)), 0.0f};
        int const rounds = p <= 16 ? 50 : 5;
        double t0 = cpu_ms();
        for (int i = 0; i < rounds; ++i)
            fft::forward(in.data(), out.data(), n);
        double const fft_ms = (cpu_ms() - t0) / rounds;

        Setup s(1);
        CD& d = s.threads[0]->control_data;
        for (int k = 0; k <= n; ++k)
            d.add_timedata_rt(float(std::sin(k * 0.01)), 2000000LL * k, d.position);
        s.page->add_(QStringLiteral("127.0.21.1"), 0);
        s.page->time_box(0)->setChecked(false);
        s.page->findChild<QCheckBox*>("x_realtime")->setChecked(false);
        s.page->findChild<QCheckBox*>("enable_freq_view")->setChecked(true);
        s.page->findChild<QWidget*>("frequency_custom_plot")->show();
        s.page->time_plot->setXRange(0, n * 0.002);
        double const row_ms = refresh_cost(s, rounds);
        std::printf("2^%-8d %14.3f %14.3f\n", p, fft_ms, row_ms);
    }
}

void bench_recording()
{
    std::printf("\n== CSV recording, 30 actuators at 500 Hz, position/velocity/current/torque flagged\n");
    QTemporaryDir dir;
    QString const before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        Setup s(30);
        s.page->clock_start_time = QDateTime::currentDateTime();
        for (int i = 0; i < 30; ++i) {
            QString const ip = QStringLiteral("127.0.21.%1").arg(i + 1);
            for (int q : {0, 1, 2, 3})
                s.page->add_(ip, q);
        }
        s.fill(0.01, 500);
        s.page->record_start();
        s.page->recorder().timer()->stop();
        // Samples written as they arrive: one second of data per tick, in
        // slices (a tick per slice) when it is more than one slice takes.
        std::printf("%-26s %12s %14s %14s %8s\n", "tick", "rows", "tick ms", "rows/s", "slices");
        for (int second = 0; second < rounds_of(5); ++second) {
            qint64 const now = s.clock.nsecsElapsed();
            for (ActuatorThread* t : s.threads) {
                CD& d = t->control_data;
                for (int k = 0; k < 500; ++k) {
                    qint64 const at = now + k * 2000000LL + 1000000000LL * (second + 1);
                    d.add_timedata_rt(float(k), at, d.position);
                    d.add_timedata_rt(float(k), at, d.velocity);
                    d.add_timedata_rt(float(k), at, d.current);
                    d.add_timedata_rt(float(k), at, d.torque);
                }
            }
            QElapsedTimer wall;
            wall.start();
            int slices = 0;
            do {
                s.page->recorder().tick();
                ++slices;
            } while (s.page->recorder().timer()->interval() == 0);
            double const ms = wall.nsecsElapsed() / 1e6;
            std::printf("%-26s %12d %14.1f %14.0f %8d\n",
                        qPrintable(QStringLiteral("1 s of data, tick %1").arg(second + 1)), 500, ms,
                        500 / (ms / 1000.0), slices);
        }
        qint64 const size = QFileInfo(s.page->recorder().files().constLast()).size();
        int const rows = 500 * rounds_of(5);
        {
            QFile file(s.page->recorder().files().constLast());
            int lines = 0;
            if (file.open(QIODevice::ReadOnly)) {
                while (!file.readLine().isEmpty())
                    ++lines;
            }
            seen.check("recording: rows in the file", lines - 1, rows);
        }
        std::printf("file: %lld bytes for %d rows (%.0f bytes per row of %d columns)\n", size, rows,
                    double(size) / (rows + 1), 1 + 30 * 10);
        s.page->recorder().timer()->stop();
    }
    QDir::setCurrent(before);
}


// Each refresh of a paced run over `over_ms` of GUI-thread CPU time, with
// what it spent where and its span in CLOCK_MONOTONIC, and each event
// between refreshes over it.
void print_over(double over_ms, std::vector<double> const& costs, std::vector<double> const& page_costs,
                std::vector<double> const& replots, std::vector<thread_usage_t> const& usages,
                std::vector<double> const& gaps, std::vector<Setup::span_t> const& spans, Witness const& witness)
{
    std::vector<double> controls;
    std::vector<double> slow_controls;
    for (size_t i = 0; i < costs.size(); ++i) {
        double const control = std::max(spans[i].control, spans[i].control_after);
        controls.push_back(control);
        if (costs[i] > over_ms)
            slow_controls.push_back(control);
    }
    if (!spans.empty()) {
        double longest = 0.0;
        double const held = witness.held_up(spans.front().from, spans.back().to, &longest);
        std::printf("   the witness (1 ms sleeps on another CPU) was held up %.1f ms in all, at most %.1f ms at once\n",
                    held, longest);
    }
    if (!slow_controls.empty())
        std::printf(
            "   the control beside each refresh (the slower of before and after): median %.3f ms; beside the %zu "
            "over %g ms: median %.3f ms\n",
            median(controls), slow_controls.size(), over_ms, median(slow_controls));
    for (size_t i = 0; i < costs.size(); ++i) {
        if (costs[i] > over_ms)
            std::printf("   over %g ms: refresh %zu (%.0f ms into the run): cpu %.2f ms, refresh itself %.2f, "
                        "replot %.2f, system %.2f ms, %ld minor faults, %ld waits, %ld preemptions, control %.3f "
                        "and %.3f ms, witness held up %.2f ms; monotonic %.6f,%.6f\n",
                        over_ms, i, double(i) * 15.0, costs[i], page_costs[i], replots[i], usages[i].system_ms,
                        usages[i].faults, usages[i].yielded, usages[i].preempted, spans[i].control,
                        spans[i].control_after, witness.held_up(spans[i].from, spans[i].to), spans[i].from,
                        spans[i].to);
        if (gaps[i] > over_ms)
            std::printf("   over %g ms: an event after refresh %zu: cpu %.2f ms, witness held up %.2f ms; monotonic "
                        "%.6f,%.6f\n",
                        over_ms, i, gaps[i], witness.held_up(spans[i].gap_from, spans[i].gap_to), spans[i].gap_from,
                        spans[i].gap_to);
    }
}

// Thirty rows (one per actuator) with an hour of 500 Hz history; windows from
// 2 s to the whole hour, scrolling with now, spectrum off and on.
void bench_windows(QList<int> const& widths, double over_ms)
{
    std::printf("\n== GUI thread per refresh, 30 rows (30 actuators, position), an hour of 500 Hz history,\n"
                "   x axis scrolling, plot 1400 px wide, paced at 15 ms; CPU time of the GUI thread\n");
    std::printf("%-10s %-10s %12s %12s %12s %12s %10s %6s\n", "window", "spectrum", "cpu median", "cpu max",
                "wall median", "wall max", "spectra", "load");
    Setup s(30);
    s.rate = 500;
    {
        qint64 const now = s.clock.nsecsElapsed();
        long const n = 3600L * 500;
        for (ActuatorThread* t : s.threads) {
            CD& d = t->control_data;
            for (long k = 0; k < n; ++k)
                d.add_timedata_rt(30.0f * std::sin(6.28f * float(k) / 500.0f) + 0.01f * float(k % 97),
                                  now - (n - k) * 2000000LL, d.position);
        }
        s.fed_until = now;
    }
    for (int i = 0; i < 30; ++i)
        s.page->add_(QStringLiteral("127.0.21.%1").arg(i + 1), 0);
    Witness const witness(sched_getcpu());
    for (int w : widths) {
        for (bool spectrum : {false, true}) {
            s.page->findChild<QCheckBox*>("enable_freq_view")->setChecked(spectrum);
            s.page->findChild<QWidget*>("frequency_custom_plot")->setVisible(spectrum);
            double const end_s = s.clock.nsecsElapsed() / 1e9;
            s.page->time_plot->setXRange(end_s - w, end_s);
            s.paced(5);
            // Long enough for several rounds of spectra of the widest window.
            int const refreshes = spectrum ? std::max(60, w / 10) : 60;
            std::vector<double> walls;
            std::vector<double> replots;
            std::vector<double> spectra;
            std::vector<double> page_costs;
            std::vector<double> gaps;
            std::vector<thread_usage_t> usages;
            std::vector<double> const costs = s.paced(refreshes, nullptr, &replots, &walls, &spectra, &page_costs,
                                                      &gaps, &usages);
            std::printf("%-10s %-10s %12.2f %12.2f %12.2f %12.2f %10s %6.1f\n",
                        qPrintable(QStringLiteral("%1 s").arg(w)), spectrum ? "on" : "off", median(costs),
                        *std::max_element(costs.begin(), costs.end()), median(walls),
                        *std::max_element(walls.begin(), walls.end()),
                        spectrum ? (s.page->spectrum_busy() ? "under way" : "shown") : "-", load_average());
            print_over(over_ms, costs, page_costs, replots, usages, gaps, s.spans, witness);
            check_curves("windows: curves holding samples", *s.page);
        }
    }
}

// One row whose window holds exactly N samples: the GUI thread's time per
// refresh while its spectra are made, and how long one takes to show.
void bench_spectrum_sizes()
{
    std::printf("\n== spectrum sizes, one row, window of N samples at 500 Hz, paced at 15 ms\n");
    std::printf("%-10s %12s %12s %12s %12s %16s %6s\n", "N", "cpu median", "cpu max", "wall median", "wall max",
                "first shown ms", "load");
    for (int p = 10; p <= (short_run ? 10 : 20); ++p) {
        int const n = 1 << p;
        Setup s(1);
        CD& d = s.threads[0]->control_data;
        for (int k = 0; k <= n; ++k)
            d.add_timedata_rt(float(std::sin(k * 0.01)), 2000000LL * k, d.position);
        s.page->add_(QStringLiteral("127.0.21.1"), 0);
        s.page->findChild<QCheckBox*>("x_realtime")->setChecked(false);
        s.page->time_plot->setXRange(0, n * 0.002);
        s.rate = 0;
        // The page's first refreshes lay it out; the spectrum is switched on after them.
        s.paced(5);
        s.page->findChild<QCheckBox*>("enable_freq_view")->setChecked(true);
        s.page->findChild<QWidget*>("frequency_custom_plot")->show();
        QElapsedTimer shown;
        shown.start();
        std::vector<double> costs;
        std::vector<double> walls;
        double first = -1.0;
        while (shown.elapsed() < 3000 && (first < 0 || costs.size() < size_t(rounds_of(40)))) {
            std::vector<double> const one = s.paced(1, nullptr, nullptr, &walls);
            costs.push_back(one.front());
            if (first < 0 && s.page->freq_plot->widget()->graph(0)->dataCount() > 0)
                first = shown.nsecsElapsed() / 1e6;
        }
        std::printf("2^%-8d %12.2f %12.2f %12.2f %12.2f %16.0f %6.1f\n", p, median(costs),
                    *std::max_element(costs.begin(), costs.end()), median(walls),
                    *std::max_element(walls.begin(), walls.end()), first, load_average());
        seen.require("spectrum sizes: the spectrum never showed", first >= 0.0);
    }
}

// The page at its real pace with 30 actuators x 4 quantities at 500 Hz, the
// newest 5 s shown, spectrum on: CPU time of the whole process (GUI thread
// and spectrum worker) over wall time, less what feeding the samples and
// the control beside each refresh and the witness took.
void bench_share(int rounds, double over_ms)
{
    std::printf("\n== share of one core, 30 x 4 curves at 500 Hz, 60 s of history, newest 5 s shown\n"
                "   (scrolling), plot 1400 px wide, spectrum on, 15 ms pace, %d s per run\n",
                rounds * 15 / 1000);
    Setup s(30);
    s.fill(short_run ? 6.0 : 60.0, 500);
    for (int i = 0; i < 30; ++i)
        for (int q : {0, 1, 2, 3})
            s.page->add_(QStringLiteral("127.0.21.%1").arg(i + 1), q);
    double const end_s = s.clock.nsecsElapsed() / 1e9;
    s.page->time_plot->setXRange(end_s - 5.0, end_s);
    Witness const witness(sched_getcpu());
    for (bool spectrum : {false, true}) {
        s.page->findChild<QCheckBox*>("enable_freq_view")->setChecked(spectrum);
        s.page->findChild<QWidget*>("frequency_custom_plot")->setVisible(spectrum);
        s.paced(rounds_of(20));
        // A short run's few seconds may hold no whole round of 120 spectra
        // on a slow machine: it sees the first round shown before it times.
        double const before_warm_up = s.freq_replot_ms;
        QElapsedTimer warm_up;
        warm_up.start();
        while (short_run && spectrum && s.freq_replot_ms == before_warm_up && warm_up.elapsed() < 60000)
            s.paced(20);
        bool const shown_in_warm_up = s.freq_replot_ms > before_warm_up;
        QElapsedTimer wall;
        wall.start();
        double const c0 = cpu_ms();
        double const w0 = witness.cpu_ms();
        double fed = 0.0;
        std::vector<double> replots;
        std::vector<double> walls;
        std::vector<double> spectra;
        std::vector<double> page_costs;
        std::vector<double> gaps;
        double const drawn0 = s.freq_replot_ms;
        std::vector<thread_usage_t> usages;
        std::vector<double> const costs = s.paced(rounds, &fed, &replots, &walls, &spectra, &page_costs, &gaps,
                                                  &usages);
        double const drawn = s.freq_replot_ms - drawn0;
        double const cpu = cpu_ms() - c0 - fed - (witness.cpu_ms() - w0);
        double const elapsed = wall.nsecsElapsed() / 1e6;
        std::printf("spectrum %-4s share %5.1f%%   GUI thread per refresh: cpu median %.2f ms (of it replot %.2f ms), "
                    "max %.2f ms; wall median %.2f ms, max %.2f ms; load %.1f\n",
                    spectrum ? "on" : "off", 100.0 * cpu / elapsed, median(costs), median(replots),
                    *std::max_element(costs.begin(), costs.end()), median(walls),
                    *std::max_element(walls.begin(), walls.end()), load_average());
        // The refreshes that drew the spectra again, apart from the others.
        std::vector<double> with, without, with_spectra, with_refresh;
        for (size_t i = 0; i < costs.size(); ++i) {
            if (spectra[i] > 0.0) {
                with.push_back(costs[i]);
                with_spectra.push_back(spectra[i]);
                with_refresh.push_back(page_costs[i]);
            } else {
                without.push_back(costs[i]);
            }
        }
        auto top = [](std::vector<double> const& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
        std::printf("   %zu refreshes drew the spectra: cpu median %.2f ms, max %.2f ms (of it the spectra's replot "
                    "median %.2f, max %.2f; the refresh itself median %.2f, max %.2f); the other %zu: median %.2f, "
                    "max %.2f ms\n",
                    with.size(), median(with), top(with), median(with_spectra), top(with_spectra), median(with_refresh),
                    top(with_refresh), without.size(), median(without), top(without));
        std::printf("   between refreshes, the longest event: median %.2f ms, max %.2f ms; the frequency plot's "
                    "replots took %.1f ms in all\n",
                    median(gaps), top(gaps), drawn);
        print_over(over_ms, costs, page_costs, replots, usages, gaps, s.spans, witness);
        check_curves("share: curves holding samples", *s.page);
        if (spectrum)
            seen.require("share: the spectra were never shown", drawn > 0.0 || (short_run && shown_in_warm_up));
    }
}


// A picture of the page as the share run shows it: `actuators` x 4 dense
// curves at 500 Hz, 60 s of history, the newest 20 s shown (10,000 samples a
// curve, denser than the pixels), to compare how the curves read; or at
// another rate and window (67 Hz and 5 s: sparse curves, stroked). The
// samples lie on a 2 ms grid of the clock and the window ends on a whole
// second; the spectra are made from that window once it is held still. So
// two builds show the same samples in the same window whatever the load,
// and their pictures compare pixel by pixel.
struct shot_t
{
    QString path;
    int actuators = 8;
    bool english = false;
    QSize size{1920, 1080};
    bool spectrum = true;
    int hz = 500;          // the samples' rate
    double width_s = 20.0; // the window shown
};

void bench_shot(shot_t const& shot)
{
    Setup s(shot.actuators);
    // The window ends on a whole second: 10 s on the clock, or 6 s after
    // the page was made if that took longer, for some seconds of live
    // refreshes before it.
    qint64 const second = 1000000000LL;
    qint64 const end_ns = std::max<qint64>(10, s.clock.nsecsElapsed() / second + 6) * second;
    // 60 s of history at the window's end, from the same time in every run:
    // the buffers' coarser levels then sum up the same samples.
    qint64 const step = 1000000000LL / shot.hz;
    s.rate = shot.hz;
    s.fed_until = end_ns - 60 * second;
    auto const feed_to = [&s, step](qint64 to) {
        for (; s.fed_until + step <= to; s.fed_until += step) {
            for (ActuatorThread* t : s.threads)
                Setup::put(t->control_data, s.fed_until + step);
        }
    };
    feed_to(s.clock.nsecsElapsed());
    s.page->clock_start_time = QDateTime::currentDateTime();
    for (int i = 0; i < shot.actuators; ++i)
        for (int q : {0, 1, 2, 3})
            s.page->add_(QStringLiteral("127.0.21.%1").arg(i + 1), q);
    // The page gives each row a colour by chance; fixed ones here, set as
    // the colour dialog sets them, so that two pictures differ only where
    // the drawing does.
    QTableWidget* table = s.page->findChild<QTableWidget*>("tableWidget");
    for (int r = 0; r < table->rowCount(); ++r)
        table->item(r, s.page->colour_column)->setBackground(QColor::fromHsv(r * 47 % 360, 150, 255));
    // The language is switched on the open page, as the settings window does.
    std::unique_ptr<QTranslator> english;
    if (shot.english) {
        init_translation_resources();
        english = std::make_unique<QTranslator>();
        if (!english->load(QStringLiteral("://Language/linguist_en.qm"))) {
            std::printf("shot %s: the English translation did not load\n", qPrintable(shot.path));
            return;
        }
        qApp->installTranslator(english.get());
        s.page->redraw_ui_slots();
    }
    s.page->findChild<QCheckBox*>("enable_freq_view")->setChecked(shot.spectrum);
    s.page->findChild<QWidget*>("frequency_custom_plot")->setVisible(shot.spectrum);
    s.page->resize(shot.size);
    double const width_s = shot.width_s;
    double const start_s = s.clock.nsecsElapsed() / 1e9;
    s.page->time_plot->setXRange(start_s - width_s, start_s);

    // Live refreshes at the page's pace up to the window's end. A refresh
    // that runs late must not feed samples past the window's end: the clock
    // is read again just before the samples arrive.
    qint64 const margin = 2000000;
    for (qint64 next = s.clock.nsecsElapsed(); next + 15000000LL < end_ns; next += 15000000LL) {
        while (s.clock.nsecsElapsed() < next) {
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        if (s.clock.nsecsElapsed() >= end_ns - margin)
            break;
        s.arrive(shot.hz);
        s.page->refresh();
        QCoreApplication::processEvents();
    }
    if (s.fed_until > end_ns) {
        std::printf("shot %s: not saved, the live refreshes fed samples past the window's end\n",
                    qPrintable(shot.path));
        return;
    }
    while (s.clock.nsecsElapsed() < end_ns)
        QThread::usleep(200);
    // The samples up to the window's end and no further: the value cells
    // show the same sample in every run.
    feed_to(end_ns);
    QCheckBox* realtime = s.page->findChild<QCheckBox*>("x_realtime");
    realtime->setChecked(false);
    s.page->time_plot->setXRange(end_ns / 1e9 - width_s, end_ns / 1e9);
    // Refreshes of the still window: a round of spectra begun before it
    // ends first; a round begins on the still window within a spectrum
    // interval after that and is waited for until it is shown.
    auto const refresh = [&s] {
        s.page->refresh();
        QCoreApplication::processEvents();
        QThread::usleep(15000);
    };
    QElapsedTimer still;
    still.start();
    while (s.page->spectrum_busy() && still.elapsed() < 60000)
        refresh();
    still.restart();
    while (still.elapsed() < 4 * Monitor::spectrum_interval_ns / 1000000)
        refresh();
    while (s.page->spectrum_busy() && still.elapsed() < 60000)
        refresh();
    if (s.page->spectrum_busy()) {
        std::printf("shot %s: not saved, the spectra of the still window were not shown within a minute\n",
                    qPrintable(shot.path));
        return;
    }
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 100) {
        QCoreApplication::processEvents();
        QThread::usleep(1000);
    }
    if (shot.spectrum)
        s.page->freq_plot->rescaleAxes();
    QCoreApplication::processEvents();
    // Shown as the live page shows it; no refresh runs after this.
    realtime->setChecked(true);
    std::printf("shot %s: window %.0f s to %.0f s on the clock, %s\n", qPrintable(shot.path), end_ns / 1e9 - width_s,
                end_ns / 1e9, s.page->grab().save(shot.path) ? "saved" : "not saved");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    init_shell_resources();
    // Optional: which parts to run ("refresh,spectrum,recording", or
    // "windows", "sizes", "share"; "aliased" draws the curves without
    // antialiasing), the data rates and the actuator counts of the refresh
    // table, e.g.
    //   bench_gui_monitor refresh 500 30
    //   bench_gui_monitor windows 2,100,3600
    //   taskset -c 3 bench_gui_monitor share 300   (refreshes per run)
    //   taskset -c 3 bench_gui_monitor share 300 8 (and each refresh over 8 ms)
    //   bench_gui_monitor windows 2,100 8          (the same for the windows)
    QString const parts = argc > 1    ? QString::fromLatin1(argv[1])
                          : short_run ? QStringLiteral("refresh,spectrum,recording,sizes,share")
                                      : QStringLiteral("refresh,spectrum,recording");
    auto numbers = [&](int i, QList<int> fallback) {
        if (argc <= i)
            return fallback;
        QList<int> out;
        for (QString const& n : QString::fromLatin1(argv[i]).split(QLatin1Char(',')))
            out.append(n.toInt());
        return out;
    };
    std::printf("CPUs this run may use: %d\n", QThread::idealThreadCount());
    if (parts.contains(QLatin1String("refresh")))
        bench_refresh(numbers(2, {67, 500}), numbers(3, short_run ? QList<int>{1, 30} : QList<int>{1, 10, 30}),
                      parts.contains(QLatin1String("aliased")));
    if (parts.contains(QLatin1String("spectrum")))
        bench_spectrum();
    if (parts.contains(QLatin1String("recording")))
        bench_recording();
    if (parts == QLatin1String("shot") && argc > 2) {
        // shot PATH [ACTUATORS] [zh|en] [WIDTHxHEIGHT] [on|off (spectrum)] [HZ] [WINDOW_S], e.g.
        //   bench_gui_monitor shot /tmp/m.png 2 en 1366x768 off
        //   bench_gui_monitor shot /tmp/m.png 30 zh 1920x1080 off 67 5   (sparse curves)
        shot_t shot;
        shot.path = QString::fromLocal8Bit(argv[2]);
        if (argc > 3)
            shot.actuators = QString::fromLatin1(argv[3]).toInt();
        if (argc > 4)
            shot.english = QLatin1String(argv[4]) == QLatin1String("en");
        if (argc > 5) {
            QStringList const size = QString::fromLatin1(argv[5]).split(QLatin1Char('x'));
            if (size.size() == 2)
                shot.size = QSize(size[0].toInt(), size[1].toInt());
        }
        if (argc > 6)
            shot.spectrum = QLatin1String(argv[6]) != QLatin1String("off");
        if (argc > 7)
            shot.hz = std::max(1, QString::fromLatin1(argv[7]).toInt());
        if (argc > 8)
            shot.width_s = std::max(0.1, QString::fromLatin1(argv[8]).toDouble());
        bench_shot(shot);
    }
    if (parts.contains(QLatin1String("windows")))
        bench_windows(numbers(2, {2, 10, 100, 1000, 3600}), argc > 3 ? QString::fromLatin1(argv[3]).toDouble() : 10.0);
    if (parts.contains(QLatin1String("sizes")))
        bench_spectrum_sizes();
    if (parts.contains(QLatin1String("share")))
        bench_share(argc > 2 ? QString::fromLatin1(argv[2]).toInt() : rounds_of(300),
                    argc > 3 ? QString::fromLatin1(argv[3]).toDouble() : 10.0);
    return seen.status();
}
