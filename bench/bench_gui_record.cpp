// The whole tool recording thirty simulated actuators: the main window
// finds them (one simulator on loopback), the monitor shows each one's
// position and velocity, and a CSV recording runs for a while. It reports,
// per actuator, how many samples a second the tool received (its position
// buffer's count) and how many of its position cells the file left empty;
// and for the actuators that sent at least 450 a second, the share of
// their cells filled.
//
//   bench_gui_record [seconds] [--busy N] [--no-fast] [--count N]
//
// seconds: length of the recording (default 60); --busy N: N busy loops
// beside it, children of this program (run it under `taskset` and they
// share its CPUs); --no-fast: the fast channel off (then the polls come
// every 15 ms, and no actuator reaches 450 a second); --count N: actuators
// (default 30). Plain program (offscreen); with ORX_BENCH_SHORT set (as the
// test command runs it) the recording lasts 3 s and no figure is judged: a
// crash or a hang still fails.
//
// Measured on a shared 8-core machine, `taskset -c 5,6,7` (the tool, the
// simulator and the busy loops share those three), fast channel on, 60 s,
// position cells filled for the actuators that sent at least 450 a second:
//   before (a cell filled only within one sampling period, the longest of
//   the four intervals before its last earlier sample):
//     no busy loop, load 14-18:   96.980% (27,338 of 905,190 empty)
//     2 busy loops, load 20-21:   88.722% (102,219 of 906,330 empty)
//   after (the bound of silence, 150 ms):
//     no busy loop, load 11-15:  100.000% (0 of 907,080 empty); one or two
//                                gaps over 50 ms a minute per actuator,
//                                the longest 116 ms
//     2 busy loops, load 20-24:   99.914% (754 of 879,540 empty), in the
//                                three actuators whose longest gaps were
//                                0.77 to 1.65 s
//   with 8 busy loops no actuator reaches 450 a second (the simulator
//   shares the CPUs); of all position cells, 86% were empty before, 0.9%
//   after.
#include "app/main_window_fixture.h"
#include "machine_load.h"
#include "sim_process.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

bool const short_run = qEnvironmentVariableIsSet("ORX_BENCH_SHORT");

// Lets the event loop run for `ms`.
void dwell(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The gaps between an actuator's position samples from `from` on: how many
// exceed 50 ms and the longest, in ms.
struct gaps_t
{
    int over_50ms = 0;
    double longest_ms = 0.0;
};

gaps_t gaps(ActuatorThread* thread, qint64 from)
{
    gaps_t out;
    QReadLocker const hold(&thread->control_data.position.lock);
    auto const& level = thread->control_data.position.levels[0];
    for (int i = 1; i < level.size(); ++i) {
        if (level.at(i - 1).time < from)
            continue;
        qint64 const gap = level.at(i).time - level.at(i - 1).time;
        out.over_50ms += gap > 50000000 ? 1 : 0;
        out.longest_ms = std::max(out.longest_ms, double(gap) / 1e6);
    }
    return out;
}

long long received(ActuatorThread* thread)
{
    QReadLocker const hold(&thread->control_data.position.lock);
    return thread->control_data.position.trimmed[0] + thread->control_data.position.levels[0].size();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qRegisterMetaType<QHostAddress>("QHostAddress");
    init_shell_resources();
    QStringList const args = QCoreApplication::arguments();
    int seconds = short_run ? 3 : 60;
    int busy = 0;
    int count = 30;
    bool fast = true;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--busy") && i + 1 < args.size())
            busy = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--count") && i + 1 < args.size())
            count = std::max(1, std::min(200, args.at(++i).toInt()));
        else if (args.at(i) == QLatin1String("--no-fast"))
            fast = false;
        else
            seconds = std::max(1, args.at(i).toInt());
    }

    SimProcess sim;
    if (!sim.start(simulator_arguments(QStringLiteral("127.0.8.10"),
                                       QString(QStringLiteral("2,")).repeated(count).chopped(1), sim_discovery))) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    std::vector<std::unique_ptr<QProcess>> loops;
    for (int i = 0; i < busy; ++i) {
        loops.push_back(std::make_unique<QProcess>());
        loops.back()->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }

    WorkDir work(fast ? QByteArray(R"({"open_fast": true})") : QByteArray(R"({"open_fast": false})"));
    DesktopRecorder desktop;
    QString const chosen = QDir(work.dir.path()).filePath(QStringLiteral("record.csv"));
    Monitor::save_file_seam = [&](QWidget*, QString const&, QString const&, QString const&) { return chosen; };
    int status = 0;
    {
        auto window = std::make_unique<MainWindow>(loopback_link(sim_discovery));
        window->resize(1366, 768);
        window->show();
        FormView const f = form(*window);
        for (int i = 0; i < 5 && f.dev_list->count() != count; ++i)
            search(*window);
        QList<ActuatorThread*> const threads = actuator_threads(*window);
        if (f.dev_list->count() != count || threads.contains(nullptr)) {
            std::fprintf(stderr, "the search found %d of %d actuators\n", f.dev_list->count(), count);
            return 1;
        }
        single_click(f.monitor_btn);
        dwell(500);
        Monitor& monitor = *window->monitor;
        QStringList ips;
        for (ActuatorThread* t : threads)
            ips << t->ip_str;
        for (QString const& ip : ips) {
            monitor.add_(ip, 0);
            monitor.add_(ip, 1);
        }
        dwell(3000); // the polls of every row under way
        std::map<QString, long long> at_start;
        for (ActuatorThread* t : threads)
            at_start[t->ip_str] = received(t);
        double const load_before = load_average();
        qint64 const started_at = window->clock.nsecsElapsed();
        monitor.record_start();
        if (!monitor.is_recording()) {
            std::fprintf(stderr, "the recording did not start\n");
            return 1;
        }
        dwell(seconds * 1000);
        std::map<QString, long long> sent;
        for (ActuatorThread* t : threads)
            sent[t->ip_str] = received(t) - at_start[t->ip_str];
        monitor.record_stop();
        QElapsedTimer stopping;
        stopping.start();
        while (monitor.is_recording() && stopping.elapsed() < 30000)
            dwell(10);
        double const load_after = load_average();
        if (monitor.is_recording()) {
            std::fprintf(stderr, "the stop did not end\n");
            return 1;
        }

        // The position column of each entry, and its empty cells.
        QFile file(chosen);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no copy under the chosen name\n");
            return 1;
        }
        QList<QByteArray> const header = file.readLine().trimmed().split(',');
        std::map<QString, int> column;
        for (int c = 0; c < header.size(); ++c) {
            QString const name = QString::fromUtf8(header.at(c));
            // "IP<key> Position(deg)", not the FOC target's position.
            if (name.endsWith(QLatin1String(" Position(deg)")) && name.count(QLatin1Char(' ')) == 1)
                column[name.mid(2, name.indexOf(QLatin1Char(' ')) - 2)] = c;
        }
        if (qEnvironmentVariableIsSet("ORX_RECORD_SHOW"))
            std::printf("%s\n", file.peek(600).constData());
        std::map<QString, long long> empty;
        long long rows = 0;
        while (!file.atEnd()) {
            QByteArray const line = file.readLine().trimmed();
            if (line.isEmpty())
                continue;
            QList<QByteArray> const cells = line.split(',');
            ++rows;
            for (auto const& c : column)
                empty[c.first] += c.second < cells.size() && cells.at(c.second).isEmpty() ? 1 : 0;
        }
        std::printf("%d actuators, fast channel %s, %d busy loops, %d s recording: %lld rows; load %.1f before, "
                    "%.1f after\n",
                    count, fast ? "on" : "off", busy, seconds, rows, load_before, load_after);
        long long steady_cells = 0;
        long long steady_empty = 0;
        int steady = 0;
        for (QString const& ip : ips) {
            QString const key = Monitor::device_key(ip);
            double const rate = double(sent[ip]) / seconds;
            ActuatorThread* thread = threads.at(ips.indexOf(ip));
            gaps_t const g = gaps(thread, started_at);
            std::printf("  %-14s %6.1f samples/s  %6lld of %lld position cells empty; %d gaps over 50 ms, the "
                        "longest %.1f ms\n",
                        qPrintable(ip), rate, empty[key], rows, g.over_50ms, g.longest_ms);
            if (rate >= 450.0) {
                ++steady;
                steady_cells += rows;
                steady_empty += empty[key];
            }
        }
        double const filled = steady_cells > 0 ? 100.0 * double(steady_cells - steady_empty) / double(steady_cells)
                                               : 0.0;
        std::printf("actuators sending at least 450 samples/s: %d; their cells filled: %.3f%% (%lld of %lld empty)\n",
                    steady, filled, steady_empty, steady_cells);
        if (!short_run && fast && steady_cells > 0 && filled < 99.9)
            status = 2;
    }
    for (auto& loop : loops) {
        loop->kill();
        loop->waitForFinished(2000);
    }
    return status;
}
