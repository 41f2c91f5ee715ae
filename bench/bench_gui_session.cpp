// A long mixed session with the whole simulated robot (sim/robot/robot.conf,
// the robot of `scripts/run --sim`), and how late the GUI thread comes to a
// 5 ms timer through it, against a control in the same run: the same window,
// the robot found, nothing else going on.
//
//   bench_gui_session [seconds] [--busy N] [--no-fast] [--size WxH]
//
// seconds: length of the session (default 600; the control takes a sixth of
// it more, half before and half after); --busy N: N busy loops run beside
// it, children of this program (they take its CPUs: run it under
// `taskset -c 6,7` and they share those two); --no-fast: the fast channel
// off (the monitor's curves then come at the polling's pace); --size: the
// window's size (default 1366x768).
//
// The session, in rounds until the time is up: the information page with
// the UDP log on; the motion page enabling a joint and generating a long
// sine (30 s, 300,000 samples) and playing it, charts on; the monitor with
// six curves at the fast channel's 500 Hz, their spectra and a CSV
// recording; the series page's version check and device-data export while
// the recording goes on; page switches between them. The fast channel is on.
//
// It reports the lateness (median, p99, worst, worst per minute) of session
// and control, RSS at the start and end, the one-minute load, and what held
// the GUI thread in the longest stalls: per-handler timing, i.e. every event
// the GUI thread handled for longer than 20 ms (receiver, its parent, the
// event type) and every scripted user action (a click handled in place)
// that took as long. For the code inside a handler, take a sampling profile
// meanwhile:
//   perf record -g -t <GUI thread id> ...
//
// It runs itself inside the namespace test bed (tests/netns_testbed.sh
// --robot sim/robot), as `scripts/run --sim` runs the tool: the tool's own
// broadcast finds the robot and nothing leaves the namespaces. Without root
// the bed cannot be made: the program says so and ends with status 0 (the
// test command's short run is then a skip). With ORX_BENCH_SHORT set (as the
// test command runs it) the session lasts 70 s, one round, and no figure is
// judged: a crash or a hang still fails.
//
// Measured on a shared 8-core machine (load 10-22 from other work on cores
// 0-5), `taskset -c 6,7`, GUI lateness worst / p99 in ms, session against
// its control:
//   before (fast channel's tick spinning at real-time priority, pages put
//   into the layout anew and nudged on every switch):
//     quiet, 300 s:          57 / 3.5   control 14 / 2.8
//     2 busy loops, 70 s:   421 / 44    control  9 / 3.8
//     8 busy loops, 70 s:  5453 / 18    control 11 / 4.7
//     8 busy loops, 300 s: 2119 / 43    control 25 / 3.4
//   after:
//     quiet, 600 s:          97 / 6.1   control 36 / 6.5
//     2 busy loops, 70 s:   111 / 2.4   control 10 / 1.6 (tick mended only)
//     8 busy loops, 600 s:  238 / 15    control 50 / 3.7
// What is left in the worst stalls: the window's paint after a page switch
// (an UpdateRequest of 10-30 ms of CPU), a replot of the monitor's curves,
// six curves added at once; on a busy machine each waits for a CPU too.
//
// It also reports four actions of ordinary use, each from the action until
// the window settled, against the control's worst: the PDF save of the
// motion page's charts, the batch add of 42 curves (three quantities of 14
// joints, beside the six), the series page while 48 curves record, and the
// switch back to the monitor with spectra and recording on. Short runs,
// `taskset -c 4,5`, worst ms (control's worst), load 12-28:
//   batch add, rows made in one handler / in 20 ms slices:
//     1366x768 offscreen, quiet:  1110 (10) / 97 (32)
//     1366x768 offscreen, 8 busy: 3175 (11) / 527 (17)
//     1920x1080 Xvfb, quiet:       597 (3)  / 87 (102)
//   PDF save, series page, switch to the monitor (before the PDF was made
//   beside the GUI thread), 1366x768 offscreen: quiet 89, 25, 36 (10);
//   8 busy loops 209, 237, 149 (11).
// With every mend (the PDF made beside the GUI thread, the dialog's one
// style sheet), 90 s runs, `taskset -c 4,5`, beyond the control's worst in
// ms, median (worst) of the runs: PDF save, batch add, series page, switch:
//   1366x768, quiet, 3 runs:    31 (39),  55 (61),  17 (26),  51 (61)
//   1920x1080, quiet, 1 run:    71,       83,       36,       77
//   1366x768, 8 busy, 4 runs:  162 (221), 203 (343), 141 (255), 161 (321)
//   1920x1080, 8 busy, 3 runs: 154 (155),  93 (106), 189 (291), 126 (791)
// The 791 ms: the monitor's refresh after the switch, 56 ms of CPU in 468
// ms, the GUI thread waiting for one of the two cores the ten busy threads
// shared.
// At load 40-57 (the machine shared) the recording wrote a fraction of its
// rows and the run says so instead of giving figures. Beside 8 busy loops
// the batch add's rows took seconds to make, and a recording asked for
// meanwhile began only once they were: 74-92% of the rows. From the click
// on: 99.7-100%.
#include "app/main_window_fixture.h"
#include "events_seen.h"
#include "lateness_probe.h"
#include "machine_load.h"
#include "sim_process.h"

#include "ui_dialog_batch_add.h"
#include "ui_info.h"
#include "ui_monitor.h"
#include "ui_run.h"

#include <QApplication>
#include <QDir>
#include <QMetaEnum>
#include <QPointer>
#include <QProcess>
#include <QReadLocker>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

bool const short_run = qEnvironmentVariableIsSet("ORX_BENCH_SHORT");

double monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

long rss_kib()
{
    long kib = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            if (std::strncmp(line, "VmRSS:", 6) == 0)
                kib = std::atol(line + 6);
        }
        std::fclose(f);
    }
    return kib;
}

// One stretch the GUI thread spent in a single handler (or a scripted
// action), with what it was.
struct held_t
{
    double from_ms;
    double ms;
    QString what;
    double cpu_ms; // the GUI thread's own CPU time in it: the rest it waited for a CPU
};

double thread_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

std::vector<held_t> held;
int notify_depth = 0;
double const held_threshold_ms = 20.0;

// Times every event the GUI thread handles at the outermost level: the
// per-handler timing of the report.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (notify_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        QEvent::Type const type = event->type();
        // A handler may delete its own receiver (a timer's owner that ends
        // in its timeout): the receiver is named only if it still lives.
        QPointer<QObject> const alive(type != QEvent::DeferredDelete ? receiver : nullptr);
        ++notify_depth;
        double const t0 = monotonic_ms();
        double const c0 = thread_cpu_ms();
        bool const done = QApplication::notify(receiver, event);
        double const ms = monotonic_ms() - t0;
        double const cpu = thread_cpu_ms() - c0;
        --notify_depth;
        if (ms >= held_threshold_ms) {
            char const* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(int(type));
            QString what = name != nullptr ? QLatin1String(name) : QStringLiteral("event %1").arg(int(type));
            if (alive != nullptr) {
                QObject* parent = receiver->parent();
                what += QStringLiteral(" to %1 \"%2\"")
                            .arg(QLatin1String(receiver->metaObject()->className()), receiver->objectName());
                if (parent != nullptr)
                    what += QStringLiteral(" in %1 \"%2\"")
                                .arg(QLatin1String(parent->metaObject()->className()), parent->objectName());
            }
            held.push_back({t0, ms, what, cpu});
        }
        return done;
    }
};

// A user's action run in place (a click's handler runs inside it): timed
// as a handler is.
void act(char const* what, std::function<void()> const& action)
{
    double const t0 = monotonic_ms();
    double const c0 = thread_cpu_ms();
    ++notify_depth;
    action();
    --notify_depth;
    double const ms = monotonic_ms() - t0;
    if (ms >= held_threshold_ms)
        held.push_back({t0, ms, QStringLiteral("action: %1").arg(QLatin1String(what)), thread_cpu_ms() - c0});
}

// Runs the event loop until `done` holds (looked at every 5 ms) or `ms`
// have passed, asleep in between as the program's own loop is. (Qt Test's
// waits sleep 10 ms at a time outside the loop: every timer of the window
// would come late by as much, the probe's too.) False on the time limit.
bool run_loop(std::function<bool()> const& done, int ms)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    if (done())
        return true;
    limit.start(ms);
    look.start();
    loop.exec();
    return done();
}

// Lets the event loop run for `ms`, as the window does while the user looks.
void dwell(int ms)
{
    if (ms > 0)
        run_loop([] { return false; }, ms);
}

// Waits for a step of the session to end; one that does not is noted
// (the session goes on: its lateness is still measured).
void wait_for(char const* what, std::function<bool()> const& done, int ms)
{
    if (!run_loop(done, ms))
        std::printf("  (%s: not done within %d ms)\n", what, ms);
}

// A click on a page's button; the page shows when the button announces
// the single click, 200 ms later, in a handler the event timing sees.
void show_page(NavigationButton* button)
{
    QSignalSpy announced(button, &NavigationButton::singleClicked);
    act("page button pressed", [&] {
        send_mouse(button, QEvent::MouseButtonPress);
        send_mouse(button, QEvent::MouseButtonRelease);
    });
    wait_for(
        "page shown", [&] { return !announced.isEmpty(); }, 5000);
}

struct span_t
{
    double from_ms;
    double to_ms;
};

// The probe's ticks within the spans: lateness in ms, with each tick's time.
struct ticks_t
{
    std::vector<double> at_ms;
    std::vector<double> late_ms;
};

ticks_t ticks_within(LatenessProbe const& probe, std::vector<span_t> const& spans)
{
    ticks_t out;
    for (int i = 0; i < probe.ticks(); ++i) {
        double const at = probe.tick_at_ms(i);
        for (span_t const& s : spans) {
            if (at >= s.from_ms && at < s.to_ms) {
                out.at_ms.push_back(at);
                out.late_ms.push_back(probe.lateness_ms(i));
                break;
            }
        }
    }
    return out;
}

// A stretch of the session the report judges on its own: an action a user
// makes in ordinary use, from the action until the window is settled.
struct marked_t
{
    char const* what;
    double from_ms;
    double to_ms;
};
std::vector<marked_t> marked;

// Runs `action` as `act` does and marks it with the `settle_ms` after it
// (the work it left for later turns of the event loop, and the paint).
void marked_act(char const* what, std::function<void()> const& action, int settle_ms)
{
    double const from = monotonic_ms();
    act(what, action);
    dwell(settle_ms);
    marked.push_back({what, from, monotonic_ms()});
}

double worst_of(LatenessProbe const& probe, double from_ms, double to_ms)
{
    double worst = 0.0;
    for (int i = 0; i < probe.ticks(); ++i) {
        double const at = probe.tick_at_ms(i);
        if (at >= from_ms && at < to_ms)
            worst = std::max(worst, probe.lateness_ms(i));
    }
    return worst;
}

// Rows of the CSV files the recordings wrote (the first line of each is
// its head).
long long rows_recorded(QStringList const& files)
{
    long long rows = 0;
    for (QString const& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        long long lines = 0;
        while (!file.readLine().isEmpty())
            ++lines;
        rows += std::max(0LL, lines - 1);
    }
    return rows;
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
}

void report(char const* name, ticks_t const& t)
{
    double const worst = t.late_ms.empty() ? 0.0 : *std::max_element(t.late_ms.begin(), t.late_ms.end());
    std::printf("%-8s %7zu ticks  median %7.2f  p99 %7.2f  worst %8.1f ms\n", name, t.late_ms.size(),
                quantile(t.late_ms, 0.5), quantile(t.late_ms, 0.99), worst);
}

// sim/robot/robot.conf's actuators, in its order, with their generations.
QList<QPair<QString, int>> robot_actuators()
{
    QList<QPair<QString, int>> out;
    QFile file(QStringLiteral(ORX_SOURCE_DIR "/sim/robot/robot.conf"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (QString const& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        QStringList const fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() == 3 && fields.at(0) == QLatin1String("actuator"))
            out.append({fields.at(1), fields.at(2).toInt()});
    }
    return out;
}

int run_outside(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QProcess bed;
    bed.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments{QStringLiteral("--sim"),   SimProcess::path(),
                          QStringLiteral("--robot"), QStringLiteral(ORX_SOURCE_DIR "/sim/robot"),
                          QStringLiteral("--"),      QCoreApplication::applicationFilePath()};
    arguments << QCoreApplication::arguments().mid(1);
    bed.start(QStringLiteral(ORX_SOURCE_DIR "/tests/netns_testbed.sh"), arguments);
    if (!bed.waitForStarted(5000) || !bed.waitForFinished(-1))
        return 1;
    int const status = bed.exitStatus() == QProcess::NormalExit ? bed.exitCode() : 1;
    if (status == testbed_skip_status) {
        std::printf("network namespaces cannot be made here (needs root and iproute2): no session run\n");
        return 0;
    }
    return status;
}

} // namespace

int run_inside(int argc, char** argv)
{
    TimedApplication app(argc, argv);
    QString why;
    if (!inside_testbed(why)) {
        std::fprintf(stderr, "refusing to broadcast: %s\n", qPrintable(why));
        return 1;
    }
    qRegisterMetaType<QHostAddress>("QHostAddress");
    init_shell_resources();
    QStringList const args = QCoreApplication::arguments();
    int seconds = short_run ? 70 : 600;
    int busy = 0;
    bool fast = true;
    QSize size(1366, 768);
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--busy") && i + 1 < args.size())
            busy = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--no-fast"))
            fast = false;
        else if (args.at(i) == QLatin1String("--size") && i + 1 < args.size()) {
            QStringList const wh = args.at(++i).split(QLatin1Char('x'));
            if (wh.size() == 2)
                size = QSize(wh.at(0).toInt(), wh.at(1).toInt());
        } else
            seconds = std::max(30, args.at(i).toInt());
    }
    int const control_ms = std::max(10, seconds / 6) * 1000 / 2; // before and after

    std::vector<std::unique_ptr<QProcess>> loops;
    for (int i = 0; i < busy; ++i) {
        loops.push_back(std::make_unique<QProcess>());
        loops.back()->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }

    // The working folder as `scripts/run --sim` makes it, with the fast
    // channel on; the data files fetched from the robot's file server once,
    // as a first start does before its restart.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QDir().mkpath(QStringLiteral("temp"));
    WorkDir::write(QStringLiteral("temp/software_config.json"),
                   QByteArray("{\n    \"cloud_server\": \"http://192.168.137.200\",\n    \"open_fast\": ")
                       + (fast ? "true" : "false") + "\n}\n");
    DesktopRecorder desktop;
    {
        // Reads the settings (the cloud server, the fast channel) as a start does.
        SettingsWindow settings(nullptr);
    }
    DataFileUpdater::robot_type_reader = &RobotCheck::robot_type_file_init;
    bool restarted = false;
    DataFileUpdater::restart_seam = [&restarted] { restarted = true; };
    {
        DataFileUpdater first;
        first.start();
        if (!QTest::qWaitFor([&] { return restarted; }, 60000)) {
            std::fprintf(stderr, "the data files were not fetched\n");
            return 1;
        }
    }
    DataFileUpdater::restart_seam = [] {};
    QString const export_path = work.filePath(QStringLiteral("export.csv"));
    SeriesPage::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return export_path; };
    int record_number = 0;
    Monitor::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) {
        return work.filePath(QStringLiteral("record_%1.csv").arg(++record_number));
    };

    // The batch add ticks position, velocity and current of the first 14
    // actuators (42 curves) and presses OK.
    Monitor::batch_dialog_seam = [](DialogBatchAdd& dialog) {
        for (int row = 0; row < 14 && row < dialog.ui->tableWidget->rowCount(); ++row)
            for (int column : {1, 2, 3})
                emit dialog.ui->tableWidget->cellClicked(row, column);
        emit dialog.ui->buttonBox->accepted();
    };

    MainWindow window;
    window.resize(size);
    window.run->ask_pdf_file_name = [&work](QWidget*) { return work.filePath(QStringLiteral("charts.pdf")); };
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    FormView const f = form(window);
    auto const robot = robot_actuators();
    dwell(1400); // a search so soon after the start is ignored
    // A reply lost on a busy machine leaves an actuator out: searched again,
    // as a user would.
    for (int i = 0; i < 5 && f.dev_list->count() != robot.size(); ++i) {
        if (!search(window))
            break;
    }
    if (f.dev_list->count() != robot.size()) {
        std::fprintf(stderr, "the search found %d of %d actuators\n", f.dev_list->count(), int(robot.size()));
        return 1;
    }
    wait_for(
        "actuator threads",
        [&] {
            for (auto const& entry : window.dev_list_manager.get_item_manager_vect())
                if (entry->thread == nullptr)
                    return false;
            return true;
        },
        10000);
    int const rows = f.dev_list->count();
    auto row_of = [&](QString const& ip) { return listed_addresses(f.dev_list).indexOf(ip); };
    // A second-generation joint to drive (the fast channel plays to it), and
    // three joints of either generation for the monitor.
    QString const driven = robot.at(3).first;
    QStringList const charted = {robot.at(4).first, robot.at(20).first, robot.at(21).first};

    LatenessProbe probe;
    long const rss_start = rss_kib();
    std::vector<span_t> control, session;
    std::vector<double> loads;
    auto idle = [&](int ms) {
        double const from = monotonic_ms();
        dwell(ms);
        control.push_back({from, monotonic_ms()});
        loads.push_back(load_average());
    };
    std::printf("session of %d s with %d actuators, %d busy loops, fast channel %s; control %d s before and after\n",
                seconds, rows, busy, fast ? "on" : "off", control_ms / 1000);
    std::fflush(stdout);
    idle(control_ms);

    Ui_Run& run = *window.run->ui;
    Ui_Info& info = *window.info->ui;
    Ui_Connect& series = *window.series_page->ui;
    Monitor& monitor = *window.monitor;
    double const session_from = monotonic_ms();
    double const session_end = session_from + seconds * 1000.0;
    int round = 0;
    double recorded_ms = 0.0;
    // Samples the recording's reference buffer (the first curve's: the
    // position of the first charted joint) took while it recorded.
    double reference_samples = 0.0;
    auto reference_taken = [&] {
        DevItemManager* entry = window.dev_list_manager.get_dev_manager(QHostAddress(charted.at(0)));
        if (entry == nullptr || entry->thread == nullptr)
            return 0.0;
        auto& chart = entry->thread->control_data.position;
        QReadLocker lock(&chart.lock);
        return double(chart.levels[0].size()) + double(chart.trimmed[0]) + double(chart.staged_count.load());
    };
    auto left_ms = [&] { return session_end - monotonic_ms(); };
    auto step = [&](int ms) { dwell(int(std::max(0.0, std::min(double(ms), left_ms())))); };
    while (left_ms() > 0) {
        std::printf("round %d at %.0f s, load %.1f\n", round + 1, (monotonic_ms() - session_from) / 1e3,
                    load_average());
        std::fflush(stdout);
        // Information page: an actuator's values and its UDP log.
        act("select for information", [&] { f.dev_list->setCurrentRow((round * 7) % rows); });
        show_page(f.info_btn);
        act("UDP log on", [&] { info.udp_log_flg->setChecked(true); });
        step(8000);
        act("UDP log off", [&] { info.udp_log_flg->setChecked(false); });

        // Motion page: enable the joint, a long sine generated and played.
        act("select for motion", [&] { f.dev_list->setCurrentRow(row_of(driven)); });
        show_page(f.run_btn);
        step(1000);
        act("enable", [&] { run.enable->click(); });
        wait_for(
            "enable", [&] { return !window.run->enable_timer.isActive(); }, 5000);
        step(500);
        act("generate wave", [&] {
            run.wave_type->setCurrentText(QStringLiteral("正弦"));
            run.amplitude->setText(QStringLiteral("20"));
            run.vertical->setText(QStringLiteral("0"));
            run.frequency->setText(QStringLiteral("0.5"));
            run.time_sum->setText(QStringLiteral("30"));
            run.start_time->setText(QStringLiteral("0.2"));
            run.gen_wave->click();
        });
        step(3000);
        act("play wave", [&] { run.set_position_advanced->click(); });
        step(short_run ? 5000 : 20000);
        marked_act(
            "PDF save", [&] { run.export_pdf->click(); }, 1500);
        step(short_run ? 1500 : 3500);
        act("stop wave", [&] { run.set_stop_advanced->click(); });
        step(1000);
        act("disable", [&] { run.disable->click(); });

        // Monitor: six curves and 42 more by the batch add, their spectra,
        // a recording.
        show_page(f.monitor_btn);
        if (monitor.ui->tableWidget->rowCount() == 0) {
            act("add curves", [&] {
                for (QString const& ip : {charted.at(0), charted.at(1)})
                    for (int q : {0, 1, 2})
                        monitor.add_(ip, q);
            });
            step(1000);
            marked_act(
                "batch add of 42 curves", [&] { monitor.ui->toolButton_batch_add->click(); }, 1500);
            act("spectra on", [&] {
                for (int r = 0; r < monitor.ui->tableWidget->rowCount(); ++r)
                    if (QCheckBox* box = monitor.freq_box(r))
                        box->setChecked(true);
                if (!monitor.ui->enable_freq_view->isChecked())
                    monitor.ui->enable_freq_view->click();
            });
        }
        double const recording_from = monotonic_ms();
        double const reference_from = reference_taken();
        act("recording on", [&] { monitor.ui->toolButton_save->click(); });
        step(short_run ? 8000 : 20000);

        // Series page: version check and device-data export, the recording
        // going on meanwhile.
        {
            double const from = monotonic_ms();
            show_page(f.series_btn);
            step(short_run ? 6000 : 10000);
            marked.push_back({"series page, 48 curves recording", from, monotonic_ms()});
        }
        act("version check", [&] {
            QCheckBox* all = window.series_page->findChild<QCheckBox*>(QStringLiteral("checkBox_body_p1"));
            if (all != nullptr && !all->isChecked())
                all->click();
            if (!series.comm_combobox_choose->isChecked())
                series.comm_combobox_choose->click();
            int const listed = series.comm_combobox_edit->findText(QStringLiteral("0.3.0.6"));
            if (listed >= 0)
                series.comm_combobox_edit->setCurrentIndex(listed);
            series.pushButton_check_version->click();
        });
        wait_for(
            "version check", [&] { return !window.series_page->verify_timer.isActive(); }, 10000);
        act("export", [&] { series.export_actuator_info->click(); });
        wait_for(
            "export", [&] { return !window.series_page->export_timer.isActive(); }, 15000);

        // Back on the monitor, then page switches, the recording going on.
        {
            double const from = monotonic_ms();
            show_page(f.monitor_btn);
            dwell(1500);
            marked.push_back({"switch to the monitor (spectra, recording)", from, monotonic_ms()});
        }
        step(short_run ? 1500 : 13500);
        for (int i = 0; i < 8 && left_ms() > 0; ++i) {
            QList<NavigationButton*> const pages = {f.info_btn, f.run_btn, f.monitor_btn, f.series_btn};
            show_page(pages.at(i % pages.size()));
            step(600);
        }
        show_page(f.monitor_btn);
        step(short_run ? 2000 : 10000);
        act("recording off", [&] { monitor.ui->toolButton_save->click(); });
        recorded_ms += monotonic_ms() - recording_from;
        reference_samples += reference_taken() - reference_from;
        ++round;
        if (short_run)
            break;
    }
    session.push_back({session_from, monotonic_ms()});
    loads.push_back(load_average());
    long const rss_end = rss_kib();

    // The control again, the window as idle as at the start: the monitor's
    // curves gone, no actuator selected.
    show_page(f.info_btn);
    act("clear curves", [&] {
        monitor.ui->tableWidget->selectAll();
        monitor.delete_slot();
    });
    f.dev_list->setCurrentRow(-1);
    dwell(2000);
    idle(control_ms);

    ticks_t const c = ticks_within(probe, control);
    ticks_t const s = ticks_within(probe, session);
    std::printf("\nGUI thread lateness (5 ms timer), %d rounds, load %.1f-%.1f:\n", round,
                *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()));
    report("control", c);
    report("session", s);
    std::printf("worst per minute of the session (ms):");
    for (double from = session_from; from < session.back().to_ms; from += 60000.0) {
        double worst = 0.0;
        for (size_t i = 0; i < s.at_ms.size(); ++i)
            if (s.at_ms[i] >= from && s.at_ms[i] < from + 60000.0)
                worst = std::max(worst, s.late_ms[i]);
        std::printf(" %.0f", worst);
    }
    std::printf("\nRSS: %ld MiB at the start, %ld MiB at the end\n", rss_start / 1024, rss_end / 1024);

    // The actions of ordinary use, each against the control's worst.
    double const control_worst = c.late_ms.empty() ? 0.0 : *std::max_element(c.late_ms.begin(), c.late_ms.end());
    std::printf("\nactions of ordinary use: worst lateness from the action until settled, and beyond the control's "
                "worst (%.1f ms):\n",
                control_worst);
    std::vector<char const*> labels;
    for (marked_t const& m : marked) {
        if (std::find(labels.begin(), labels.end(), m.what) == labels.end())
            labels.push_back(m.what);
    }
    for (char const* what : labels) {
        double worst = 0.0;
        int times = 0;
        for (marked_t const& m : marked) {
            if (m.what == what) {
                worst = std::max(worst, worst_of(probe, m.from_ms, m.to_ms));
                ++times;
            }
        }
        std::printf("  %-44s %3d times  worst %7.1f ms  beyond the control %7.1f ms\n", what, times, worst,
                    worst - control_worst);
    }

    // What the session exists to time beside the window: the curves of the
    // fast channel (or the polls), written row by row into the recording.
    EventsSeen seen;
    QStringList records;
    for (int i = 1; i <= record_number; ++i)
        records << work.filePath(QStringLiteral("record_%1.csv").arg(i));
    double const written = double(rows_recorded(records));
    // A row per sample of the reference buffer: the samples that came are
    // what the recording had to write (how many the fast channel brings on
    // a busy machine is bench_link_fast's to count; here it is shown).
    std::printf("recording: %.0f rows in %.1f s (%.0f a second), for %.0f samples of its reference buffer (%.0f a "
                "second; the %s brings %.0f)\n",
                written, recorded_ms / 1e3, recorded_ms > 0 ? written / (recorded_ms / 1e3) : 0.0, reference_samples,
                recorded_ms > 0 ? reference_samples / (recorded_ms / 1e3) : 0.0, fast ? "fast channel" : "polling",
                fast ? 500.0 : 1000.0 / 15.0);
    seen.check("rows recorded for the samples that came", written, reference_samples);
    seen.require("no samples came while it recorded", reference_samples > 0.0);
    seen.require("the probe ticked in the control and in the session", !c.late_ms.empty() && !s.late_ms.empty());

    // The longest stalls, and what the GUI thread was handling in them.
    std::vector<size_t> order(s.late_ms.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return s.late_ms[a] > s.late_ms[b]; });
    std::printf("\nlongest stalls (at s into the session: lateness; handlers over %.0f ms in it, with their own CPU "
                "time):\n",
                held_threshold_ms);
    for (size_t k = 0; k < std::min<size_t>(12, order.size()); ++k) {
        double const at = s.at_ms[order[k]];
        double const late = s.late_ms[order[k]];
        std::printf("  %7.1f s: %7.1f ms late\n", (at - session_from) / 1e3, late);
        for (held_t const& h : held) {
            if (h.from_ms + h.ms >= at - late - 5.0 && h.from_ms <= at)
                std::printf("             %7.1f ms (%5.1f ms CPU)  %s\n", h.ms, h.cpu_ms, qPrintable(h.what));
        }
    }
    // Which handlers held it longest, all told.
    struct sum_t
    {
        int times = 0;
        double longest = 0.0;
        double longest_cpu = 0.0;
    };
    std::map<QString, sum_t> by_handler;
    for (held_t const& h : held) {
        sum_t& e = by_handler[h.what];
        ++e.times;
        e.longest = std::max(e.longest, h.ms);
        e.longest_cpu = std::max(e.longest_cpu, h.cpu_ms);
    }
    std::vector<std::pair<QString, sum_t>> sorted(by_handler.begin(), by_handler.end());
    std::sort(sorted.begin(), sorted.end(),
              [](auto const& a, auto const& b) { return a.second.longest > b.second.longest; });
    std::printf("\nhandlers over %.0f ms (times, longest ms, most CPU ms in one):\n", held_threshold_ms);
    for (size_t k = 0; k < std::min<size_t>(20, sorted.size()); ++k)
        std::printf("  %5d %8.1f %8.1f  %s\n", sorted[k].second.times, sorted[k].second.longest,
                    sorted[k].second.longest_cpu, qPrintable(sorted[k].first));
    std::fflush(stdout);

    for (auto& loop : loops) {
        loop->kill();
        loop->waitForFinished(2000);
    }
    return seen.status();
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("ORX_TESTBED"))
        return run_outside(argc, argv);
    return run_inside(argc, argv);
}
