// How punctual the fast channel's 2 ms ticks are, and what it costs, with 1,
// 10 and 30 simulated actuators, next to a minimal busy-wait loop that only
// sends one datagram per tick (the best this machine can do).
//
// Lateness is seen from outside: a probe socket is registered as the device
// with the lowest address, so the first datagram of every tick is its poll;
// a receiving thread stamps each arrival on the shared clock and replays the
// schedule (2 ms steps, re-aligned past 6 ms) to find how late the tick
// started. A second probe, the highest address, receives the last poll of
// the tick: the gap between the two is the time the tick spends on its
// devices. The minimal loop sends to the first probe the same way. CPU time
// is read per thread from /proc (nanoseconds on the CPU).
//
// Every simulated actuator is charted (measured-value poll), shows a FOC
// target (older generations) and plays a looping position wave, so each
// tick sends the most it can: three datagrams to an older actuator, two to
// a third-generation one.
//
// The last run adds what the pages do to the same 30 actuators: a reader
// thread holds the read lock of every charted buffer for 8 ms of every 33 ms
// (a chart refresh), and the main thread, standing in for the GUI thread,
// stays busy computing and allocating a frame's worth of memory every 33 ms.
// The minimal loop runs first and last: a run counts only where the machine
// itself was quiet enough, and the load columns say how busy it was (load
// average and the share of all cores in use, from /proc).
//
// Plain program: prints its figures and exits, with status 1 when a run
// could not be made (no simulator, no probe, threads that did not start) or
// when a probe received fewer than 95% of the ticks the run's time holds
// (events_seen.h). With ORX_BENCH_SHORT set (as the test command runs it)
// each run lasts a second and no figure but the count of ticks is judged: a
// crash or a hang still fails. Only loopback addresses (127.0.7.x) are
// used; run it inside
//   unshare --net bash -c 'ip link set lo up; build/bin/bench_link_fast'
// Options: seconds per run (default 60), then the simulator's path (default
// next to this program), then the runs to make as a comma-separated list of
// "min", "1", "10", "30" and "30load" (default all, in that order, and the
// minimal loop again at the end), then "silent-probes": the probes do not
// answer, as before they did, and the count of ticks fails the run.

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
#include "machine_load.h"
#include "protocol/settings_flags.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr qint64 period = 2000000;
constexpr double pi = 3.14159265358979323846;
QString const head_probe_ip = QStringLiteral("127.0.7.100");
QString const tail_probe_ip = QStringLiteral("127.0.7.200");
QString const first_sim_ip = QStringLiteral("127.0.7.101");

// A blocking receiver. Each datagram carries the kernel's receive time; on
// loopback that is taken while the sender is still in its send call, so it
// is the send time, whatever the receiving thread's own wake-up delay. It is
// moved from the system clock onto the shared clock.
//
// It answers each poll as an actuator does (the poll's opcode and its
// values), so the fast channel polls it every tick: an actuator that does
// not answer is polled only every 100 ms, and a silent probe would time a
// tenth of a percent of the ticks.
class Probe
{
public:
    Probe(QElapsedTimer const& clock, QString const& ip, bool answers)
        : clock(clock)
        , answers(answers)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(2335);
        ::inet_pton(AF_INET, ip.toLatin1().constData(), &a.sin_addr);
        timeval tv{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        int const size = 1 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        int const on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // System clock minus the shared clock, in nanoseconds.
        timespec rt{};
        ::clock_gettime(CLOCK_REALTIME, &rt);
        offset = qint64(rt.tv_sec) * 1000000000 + rt.tv_nsec - clock.nsecsElapsed();
        arrivals.reserve(1 << 20);
        worker = std::thread([this] { receive(); });
    }
    ~Probe()
    {
        stop();
        ::close(fd);
    }
    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }

    bool bound = false;
    std::atomic<bool> recording{false};
    std::vector<qint64> arrivals; // read once stopped

private:
    void receive()
    {
        char buffer[64];
        alignas(cmsghdr) char control[256];
        while (running) {
            iovec io{buffer, sizeof buffer};
            sockaddr_in from{};
            msghdr m{};
            m.msg_name = &from;
            m.msg_namelen = sizeof from;
            m.msg_iov = &io;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            ssize_t const got = ::recvmsg(fd, &m, 0);
            if (got < 0)
                continue;
            if (answers && got == 1)
                answer(buffer[0], from);
            if (!recording)
                continue;
            qint64 stamp = clock.nsecsElapsed();
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts{};
                    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                    stamp = qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec - offset;
                }
            }
            arrivals.push_back(stamp);
        }
    }

    // A resting joint's measured values (or FOC targets), big-endian floats
    // after the opcode: four for 0x1D, three for 0x1A and 0x1F.
    void answer(char opcode, sockaddr_in const& to) const
    {
        int const values = opcode == 0x1D ? 4 : opcode == 0x1A || opcode == 0x1F ? 3 : 0;
        if (values == 0)
            return;
        char reply[1 + 4 * 4] = {opcode};
        ::sendto(fd, reply, size_t(1 + 4 * values), 0, reinterpret_cast<sockaddr const*>(&to), sizeof to);
    }

    QElapsedTimer const& clock;
    bool const answers;
    int fd = -1;
    qint64 offset = 0;
    std::atomic<bool> running{true};
    std::thread worker;
};

// The limit: spin on the clock, send one datagram per tick, same schedule.
class MinimalTick : public QThread
{
public:
    explicit MinimalTick(QElapsedTimer& clock)
        : clock(clock)
    {
        setObjectName(QStringLiteral("MinimalTick"));
    }
    std::atomic<bool> quit_flag{false};

protected:
    void run() override
    {
        QUdpSocket socket;
        if (!socket.bind(0))
            return;
        QHostAddress const probe(head_probe_ip);
        char const byte = 0x1D;
        qint64 next = period * (clock.nsecsElapsed() / period + 1);
        while (!quit_flag.load()) {
            qint64 const now = clock.nsecsElapsed();
            if (now < next)
                continue;
            socket.writeDatagram(&byte, 1, probe, 2335);
            next = now - next > 3 * period ? period * (now / period + 1) : next + period;
        }
    }

private:
    QElapsedTimer& clock;
};

struct Stats
{
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Stats stats_of(std::vector<double> v)
{
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, size_t(0.99 * double(v.size())))];
    s.max = v.back();
    return s;
}

// Replays the channel's schedule over the arrivals: lateness in microseconds.
std::vector<double> lateness_of(std::vector<qint64> const& arrivals, int* realigned, int* resynced)
{
    std::vector<double> late;
    if (arrivals.empty())
        return late;
    late.reserve(arrivals.size());
    qint64 planned = arrivals.front() / period * period;
    for (qint64 a : arrivals) {
        qint64 const l = a - planned;
        late.push_back(double(l) / 1000.0);
        if (l > 3 * period) {
            planned = period * (a / period + 1);
            ++*realigned;
        } else if (l < -period / 2) {
            // Out of step with the sender (should not happen): start over.
            late.pop_back();
            planned = a / period * period + period;
            ++*resynced;
        } else {
            planned += period;
        }
    }
    return late;
}

// Nanoseconds on the CPU of the first thread of this process with that name.
qint64 thread_cpu_ns(QString const& name)
{
    QDir const tasks(QStringLiteral("/proc/self/task"));
    for (QString const& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || QString::fromLatin1(comm.readAll()).trimmed() != name)
            continue;
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        return QString::fromLatin1(stat.readAll()).section(QLatin1Char(' '), 0, 0).toLongLong();
    }
    return -1;
}

qint64 process_cpu_ns()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (qint64(u.ru_utime.tv_sec) + qint64(u.ru_stime.tv_sec)) * 1000000000
           + (qint64(u.ru_utime.tv_usec) + qint64(u.ru_stime.tv_usec)) * 1000;
}

qint64 child_cpu_ns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    QString const text = QString::fromLatin1(stat.readAll());
    QStringList const fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    if (fields.size() < 13)
        return -1;
    qint64 const ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks * (1000000000 / ::sysconf(_SC_CLK_TCK));
}

// Jitter lines of the fast channel during a run.
QMutex log_mutex;
int jitter_lines = 0;
bool counting = false;
void count_jitter(QtMsgType type, QMessageLogContext const&, QString const& text)
{
    if (type != QtDebugMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    QMutexLocker locker(&log_mutex);
    if (counting && text.startsWith(QLatin1String("time jitter!")))
        ++jitter_lines;
}

struct Row
{
    QString name;
    Stats late;
    Stats span;
    int ticks = 0;
    int tail_ticks = -1; // polls the last device received (fast runs)
    double expected = 0; // ticks the run's time holds
    int realigned = 0;
    int resynced = 0;
    int jitter = -1;
    double thread_cpu = 0;  // share of one core
    double process_cpu = 0; // cores
    double sim_cpu = -1;    // cores
    int over_500us = 0;
    int over_1ms = 0;
    double load1 = 0; // load average over the run's last minute
    double busy = 0;  // share of all cores in use during the run
    QString scheduling = QStringLiteral("-");
    bool ran = false; // the run was made and its figures are below
};

// Whole-machine figures around a run: the 1-minute load average at its end
// and the share of all cores that were busy (every process, not only ours).
struct MachineLoad
{
    qint64 busy = 0;
    qint64 total = 0;

    static MachineLoad now()
    {
        MachineLoad m;
        QFile stat(QStringLiteral("/proc/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return m;
        QStringList const f = QString::fromLatin1(stat.readLine()).simplified().split(QLatin1Char(' '));
        for (int i = 1; i < f.size(); ++i) {
            qint64 const v = f.at(i).toLongLong();
            m.total += v;
            if (i != 4 && i != 5) // idle and iowait
                m.busy += v;
        }
        return m;
    }
};

void note_machine(Row& row, MachineLoad const& before)
{
    MachineLoad const after = MachineLoad::now();
    row.load1 = load_average();
    row.busy = after.total > before.total ? double(after.busy - before.busy) / double(after.total - before.total) : 0;
}

void count_late(Row& row, std::vector<double> const& late)
{
    for (double l : late) {
        if (l > 500.0)
            ++row.over_500us;
        if (l > 1000.0)
            ++row.over_1ms;
    }
}

void print_row(Row const& r)
{
    std::printf("%-26s %6d %8.1f %8.1f %8.1f %5d %5d %6d %6d %6s", qPrintable(r.name), r.ticks, r.late.median,
                r.late.p99, r.late.max, r.over_500us, r.over_1ms, r.realigned, r.resynced,
                r.jitter < 0 ? "-" : qPrintable(QString::number(r.jitter)));
    if (r.span.max > 0)
        std::printf(" %8.1f %8.1f %8.1f", r.span.median, r.span.p99, r.span.max);
    else
        std::printf(" %8s %8s %8s", "-", "-", "-");
    std::printf(" %6.0f%% %6.2f %6s %6.2f %5.0f%% %s\n", 100.0 * r.thread_cpu, r.process_cpu,
                r.sim_cpu < 0 ? "-" : qPrintable(QString::number(r.sim_cpu, 'f', 2)), r.load1, 100.0 * r.busy,
                qPrintable(r.scheduling));
    std::fflush(stdout);
}

Row run_minimal(QElapsedTimer& clock, int seconds)
{
    Row row;
    row.name = QStringLiteral("minimal loop");
    Probe probe(clock, head_probe_ip, false);
    if (!probe.bound) {
        std::printf("cannot bind the probe at %s\n", qPrintable(head_probe_ip));
        return row;
    }
    MinimalTick tick(clock);
    tick.start(QThread::HighestPriority);
    QThread::msleep(300);
    probe.recording = true;
    MachineLoad const machine0 = MachineLoad::now();
    qint64 const cpu0 = thread_cpu_ns(QStringLiteral("MinimalTick"));
    qint64 const proc0 = process_cpu_ns();
    qint64 const t0 = clock.nsecsElapsed();
    QThread::sleep(unsigned(seconds));
    note_machine(row, machine0);
    qint64 const cpu1 = thread_cpu_ns(QStringLiteral("MinimalTick"));
    qint64 const proc1 = process_cpu_ns();
    qint64 const wall = clock.nsecsElapsed() - t0;
    probe.recording = false;
    tick.quit_flag = true;
    tick.wait();
    probe.stop();

    std::vector<double> const late = lateness_of(probe.arrivals, &row.realigned, &row.resynced);
    row.late = stats_of(late);
    count_late(row, late);
    row.ticks = int(probe.arrivals.size());
    row.expected = double(wall) / double(period);
    row.thread_cpu = double(cpu1 - cpu0) / double(wall);
    row.process_cpu = double(proc1 - proc0) / double(wall);
    row.ran = true;
    return row;
}

// A chart refresh as the motion and monitor pages do it every 33 ms, made
// heavy: the read locks of every charted buffer (measured values, FOC target,
// and the play slot's chart of what was sent) are held together for 8 ms
// while the levels are walked.
class ChartReader : public QThread
{
public:
    explicit ChartReader(DevListManager& registry)
    {
        setObjectName(QStringLiteral("ChartReader"));
        for (auto const& entry : registry.get_item_manager_vect()) {
            ActuatorThread::ActuatorControlData& cd = entry->thread->control_data;
            for (auto* chart : {&cd.position, &cd.velocity, &cd.current, &cd.torque, &cd.mos_temperature,
                                &cd.armature_temperature, &cd.vbus, &cd.foc_target_position, &cd.foc_target_velocity,
                                &cd.foc_target_current, &cd.position_set.chart})
                charts.push_back(chart);
        }
    }
    std::atomic<bool> quit_flag{false};
    double checksum = 0;

protected:
    void run() override
    {
        QElapsedTimer t;
        t.start();
        qint64 frame = 0;
        while (!quit_flag.load()) {
            for (auto* chart : charts)
                chart->lock.lockForRead();
            qint64 const until = t.nsecsElapsed() + 8000000;
            for (auto* chart : charts) {
                QVector<ActuatorThread::TimeData> const& level = chart->levels[0];
                for (int i = qMax(0, level.size() - 200); i < level.size(); ++i)
                    checksum += double(level.at(i).value);
            }
            while (t.nsecsElapsed() < until)
                QThread::usleep(500);
            for (auto* chart : charts)
                chart->lock.unlock();
            frame += 33000000;
            qint64 const rest = frame - t.nsecsElapsed();
            if (rest > 0)
                QThread::usleep(unsigned(rest / 1000));
        }
    }

private:
    std::vector<ActuatorThread::ActuatorControlData::chart_data_t*> charts;
};

// The GUI thread of a page that redraws: it computes without pause and, once
// per 33 ms frame, builds and drops a few megabytes (a plot's point arrays),
// handling its posted events in between.
double busy_gui(QElapsedTimer& clock, qint64 until)
{
    double sink = 0;
    qint64 next_frame = clock.nsecsElapsed();
    while (clock.nsecsElapsed() < until) {
        if (clock.nsecsElapsed() >= next_frame) {
            next_frame += 33000000;
            QVector<double> points(512 * 1024);
            for (int i = 0; i < points.size(); i += 512)
                points[i] = double(i);
            sink += points.at(points.size() - 512);
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < 1000; ++i)
            sink += std::sqrt(double(i) + sink * 1e-9);
    }
    return sink;
}

// Registry and fast channel as the main window runs them with the setting
// on; the simulated actuators answer polls, their threads decode the replies.
Row run_fast(QElapsedTimer& clock, int seconds, int actuators, QString const& sim_path, bool page_load,
             bool probes_answer)
{
    Row row;
    row.name = QStringLiteral("fast, %1 actuator%2").arg(actuators).arg(actuators == 1 ? "" : "s");
    if (page_load)
        row.name += QStringLiteral(" +pages");

    QProcess sim;
    // Its debug lines would fill the pipe and stall it; only "ready" matters.
    sim.setStandardErrorFile(QProcess::nullDevice());
    sim.start(sim_path, {QStringLiteral("--count"), QString::number(actuators), QStringLiteral("--first-address"),
                         first_sim_ip, QStringLiteral("--generations"), QStringLiteral("2,2,3"),
                         QStringLiteral("--discovery-address"), QStringLiteral("127.0.7.250")});
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains("ready\n") && waited.elapsed() < 10000 && sim.state() != QProcess::NotRunning) {
        sim.waitForReadyRead(100);
        out += sim.readAllStandardOutput();
    }
    if (!out.contains("ready\n")) {
        std::printf("simulator did not start: %s\n", sim.readAllStandardError().constData());
        return row;
    }

    Probe head(clock, head_probe_ip, probes_answer);
    Probe tail(clock, tail_probe_ip, probes_answer);
    if (!head.bound || !tail.bound) {
        std::printf("cannot bind the probes\n");
        return row;
    }

    DevListManager registry;
    registry.clock = &clock;
    registry.add_dev_item(QHostAddress(head_probe_ip), QStringLiteral("Actuator"), QString(), QStringLiteral("0.3.0.6"),
                          QStringLiteral("probe-head"), 2);
    registry.add_dev_item(QHostAddress(tail_probe_ip), QStringLiteral("Actuator"), QString(), QStringLiteral("0.3.0.6"),
                          QStringLiteral("probe-tail"), 2);
    quint32 const first = QHostAddress(first_sim_ip).toIPv4Address();
    for (int i = 0; i < actuators; ++i) {
        bool const third = i % 3 == 2;
        registry.add_dev_item(QHostAddress(first + quint32(i)), QStringLiteral("Actuator"), QString(),
                              third ? QStringLiteral("3.0.1.2") : QStringLiteral("0.3.0.6"),
                              QStringLiteral("sim-%1").arg(i), third ? 3 : 2);
    }
    start_threads_without_channels(registry);
    // The registry starts a few threads per turn of the event loop: the
    // rest come in the turns that follow.
    auto const all_started = [&registry] {
        for (auto const& entry : registry.get_item_manager_vect()) {
            if (entry->thread == nullptr)
                return false;
        }
        return true;
    };
    QElapsedTimer starting;
    starting.start();
    while (!all_started() && starting.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!all_started()) {
        std::printf("the actuator threads did not all start\n");
        registry.clear_dev_item();
        sim.terminate();
        sim.waitForFinished(5000);
        return row;
    }

    for (auto const& entry : registry.get_item_manager_vect()) {
        ActuatorThread::ActuatorControlData& cd = entry->thread->control_data;
        cd.run_chart_flag = true;
        if (entry->mac_address.startsWith(QLatin1String("probe")))
            continue;
        cd.foc_target_position_flag = true;
        {
            // One second of sine, looping.
            QWriteLocker locker(&cd.position_set.lock);
            for (int k = 0; k < 1000; ++k) {
                ActuatorThread::TimeData d;
                d.time = qint64(k) * 1000000;
                d.value = float(30.0 * std::sin(2.0 * pi * k / 1000.0));
                cd.position_set.samples.append(d);
            }
            cd.position_set.is_period = true;
            cd.position_set.period = 1000000000;
            cd.position_set.start_time = clock.nsecsElapsed();
        }
        cd.output_mode = 1;
    }

    UdpFastThread fast(2335, registry, clock);
    fast.moveToThread(&fast);
    fast.start(QThread::HighestPriority);
    QThread::msleep(300);
    switch (fast.scheduling.load()) {
    case UdpFastThread::Scheduling::realtime:
        row.scheduling = QStringLiteral("rt");
        break;
    case UdpFastThread::Scheduling::raised:
        row.scheduling = QStringLiteral("nice");
        break;
    default:
        row.scheduling = QStringLiteral("other");
        break;
    }

    {
        QMutexLocker locker(&log_mutex);
        jitter_lines = 0;
        counting = true;
    }
    std::unique_ptr<ChartReader> reader;
    if (page_load) {
        reader = std::make_unique<ChartReader>(registry);
        reader->start();
    }
    head.recording = true;
    tail.recording = true;
    MachineLoad const machine0 = MachineLoad::now();
    qint64 const cpu0 = thread_cpu_ns(QStringLiteral("UdpFastThread"));
    qint64 const proc0 = process_cpu_ns();
    qint64 const sim0 = child_cpu_ns(sim.processId());
    qint64 const t0 = clock.nsecsElapsed();
    if (page_load)
        busy_gui(clock, t0 + qint64(seconds) * 1000000000);
    else
        QThread::sleep(unsigned(seconds));
    note_machine(row, machine0);
    qint64 const cpu1 = thread_cpu_ns(QStringLiteral("UdpFastThread"));
    qint64 const proc1 = process_cpu_ns();
    qint64 const sim1 = child_cpu_ns(sim.processId());
    qint64 const wall = clock.nsecsElapsed() - t0;
    head.recording = false;
    tail.recording = false;
    {
        QMutexLocker locker(&log_mutex);
        counting = false;
        row.jitter = jitter_lines;
    }

    if (reader) {
        reader->quit_flag = true;
        reader->wait();
    }
    fast.quit();
    fast.wait();
    registry.clear_dev_item();
    head.stop();
    tail.stop();
    sim.terminate();
    sim.waitForFinished(5000);

    std::vector<double> const late = lateness_of(head.arrivals, &row.realigned, &row.resynced);
    row.late = stats_of(late);
    count_late(row, late);
    row.ticks = int(head.arrivals.size());
    row.tail_ticks = int(tail.arrivals.size());
    row.expected = double(wall) / double(period);
    // Each tail poll left in the same tick as the last head poll before it.
    std::vector<double> span;
    size_t h = 0;
    for (qint64 t : tail.arrivals) {
        while (h + 1 < head.arrivals.size() && head.arrivals[h + 1] <= t)
            ++h;
        if (h < head.arrivals.size() && head.arrivals[h] <= t && t - head.arrivals[h] < period)
            span.push_back(double(t - head.arrivals[h]) / 1000.0);
    }
    row.span = stats_of(span);
    row.thread_cpu = double(cpu1 - cpu0) / double(wall);
    row.process_cpu = double(proc1 - proc0) / double(wall);
    if (sim0 >= 0 && sim1 >= 0)
        row.sim_cpu = double(sim1 - sim0) / double(wall);
    row.ran = true;
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
    qInstallMessageHandler(count_jitter);
    SettingsFlags::open_fast = true;

    QStringList const args = QCoreApplication::arguments();
    int const seconds = args.size() > 1                                ? qMax(1, args.at(1).toInt())
                        : qEnvironmentVariableIsSet("ORX_BENCH_SHORT") ? 1
                                                                       : 60;
    QString const sim_path =
        args.size() > 2 ? args.at(2)
                        : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("actuator-sim"));

    QStringList const runs = args.size() > 3 ? args.at(3).split(QLatin1Char(','))
                                             : QStringList{"min", "1", "10", "30", "30load", "min"};
    // The probes kept silent, to see the count of ticks fail the run.
    bool const probes_answer = !args.mid(4).contains(QStringLiteral("silent-probes"));

    QElapsedTimer clock;
    clock.start();

    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ::sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("fast channel, %d s per run, %d CPUs usable\n", seconds, CPU_COUNT(&cpus));
    std::printf("lateness: tick start after its planned time (us); span: first to last poll of a tick (us)\n");
    std::printf("%-26s %6s %8s %8s %8s %5s %5s %6s %6s %6s %8s %8s %8s %7s %6s %6s %6s %6s %s\n", "run", "ticks",
                "late50", "late99", "lateMax", ">.5ms", ">1ms", "realgn", "resync", "jitter", "span50", "span99",
                "spanMax", "thread", "proc", "sim", "load1", "busy", "class");

    std::vector<Row> rows;
    for (QString const& run : runs) {
        if (run == QLatin1String("min"))
            rows.push_back(run_minimal(clock, seconds));
        else if (run == QLatin1String("30load"))
            rows.push_back(run_fast(clock, seconds, 30, sim_path, true, probes_answer));
        else
            rows.push_back(run_fast(clock, seconds, qMax(1, run.toInt()), sim_path, false, probes_answer));
        print_row(rows.back());
    }
    bool const all_ran = std::all_of(rows.begin(), rows.end(), [](Row const& r) { return r.ran; });
    if (!all_ran)
        std::printf("\nnot every run could be made: see above\n");
    // Every tick of the run's time should have reached the first probe, and
    // the last one too on a fast run.
    EventsSeen seen;
    for (Row const& r : rows) {
        if (!r.ran)
            continue;
        // The minimal loop is the control, at normal priority: on a busy
        // machine it misses ticks the fast channel keeps, which says the
        // ratios are not worth much, not that the channel went unseen.
        if (r.tail_ticks < 0) {
            if (r.ticks < EventsSeen::share_needed * r.expected)
                std::printf("the control (%s) saw %d of %.0f ticks: the machine was too busy for the ratios below\n",
                            qPrintable(r.name), r.ticks, r.expected);
            continue;
        }
        seen.check(qPrintable(r.name + QStringLiteral(": ticks at the first device")), r.ticks, r.expected);
        seen.check(qPrintable(r.name + QStringLiteral(": ticks at the last device")), r.tail_ticks, r.expected);
    }
    if (rows.empty())
        return seen.status();

    Row const& base = rows.front();
    std::printf("\nratio to the first minimal loop (median, p99, max lateness):\n");
    for (size_t i = 1; i < rows.size(); ++i) {
        Row const& r = rows[i];
        if (r.name == base.name)
            continue;
        auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("%-26s %6.2f %6.2f %6.2f\n", qPrintable(r.name), ratio(r.late.median, base.late.median),
                    ratio(r.late.p99, base.late.p99), ratio(r.late.max, base.late.max));
    }
    return all_ran && seen.all_seen() ? 0 : 1;
}
