// The fast channel: its 2 ms schedule, the polls and set-points it sends
// (exact bytes, captured by small peers on loopback), what it leaves alone,
// the replies it routes, and a run against the actuator simulator.
//
// Addresses: 127.0.7.x belongs to this program.

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "protocol/settings_flags.h"
#include "control_timer.h"
#include "link_sim.h"
#include "wire_tap.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

// Allocations made by one watched thread, counted by wrapping the C
// library's allocator for this program (not under a sanitizer, which has its
// own). The fast channel's tick must make none in the steady state.
#include "sanitizer.h"
#if defined(__GLIBC__) && !defined(ORX_SANITIZER_ALLOCATOR)
#define ORX_COUNT_ALLOCATIONS 1
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
std::atomic<long> watched_thread{0};
std::atomic<long> watched_allocations{0};
thread_local long own_thread_id = 0;

void note_allocation()
{
    long const watched = watched_thread.load(std::memory_order_relaxed);
    if (watched == 0)
        return;
    if (own_thread_id == 0)
        own_thread_id = ::syscall(SYS_gettid);
    if (own_thread_id == watched)
        watched_allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" void* malloc(size_t size)
{
    note_allocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    note_allocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size)
{
    note_allocation();
    return __libc_realloc(block, size);
}
#endif

namespace {

using ControlData = ActuatorThread::ActuatorControlData;

constexpr float K = 57.29578f;

QByteArray hex(char const* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Debug lines written while it lives.
class MessageLog
{
public:
    MessageLog()
    {
        {
            std::lock_guard<std::mutex> locker(sink_lock());
            current = this;
        }
        previous = qInstallMessageHandler(&MessageLog::handler);
    }
    ~MessageLog()
    {
        qInstallMessageHandler(previous);
        // The fast thread may be inside the handler right now: once this
        // lock is ours it is not, and it will not find this log again.
        std::lock_guard<std::mutex> locker(sink_lock());
        current = nullptr;
    }
    QStringList lines()
    {
        std::lock_guard<std::mutex> locker(sink_lock());
        return captured;
    }

private:
    // Guards `current` and every log's lines; never destroyed, so a message
    // written while statics are torn down still finds it.
    static std::mutex& sink_lock()
    {
        static std::mutex* const lock = new std::mutex;
        return *lock;
    }
    static void handler(QtMsgType, QMessageLogContext const&, QString const& text)
    {
        std::lock_guard<std::mutex> locker(sink_lock());
        if (current != nullptr)
            current->captured << text;
    }
    static inline MessageLog* current = nullptr;
    QtMessageHandler previous = nullptr;
    QStringList captured;
};

// Holds every actuator thread at the start of its run(), where it writes
// its first debug line, until released: a thread that a busy machine has
// not yet let run. Other lines pass.
class HeldStart
{
public:
    HeldStart() { previous = qInstallMessageHandler(&HeldStart::handler); }
    ~HeldStart()
    {
        release();
        qInstallMessageHandler(previous);
    }
    // True once a thread is held (within 10 s).
    bool holding() const
    {
        return QTest::qWaitFor([] { return held.load() > 0; }, 10000);
    }
    void release()
    {
        std::lock_guard<std::mutex> locker(lock);
        released = true;
        wake.notify_all();
    }

private:
    static void handler(QtMsgType, QMessageLogContext const&, QString const& text)
    {
        if (!text.startsWith(QStringLiteral("ActuatorThread线程ThreadID")))
            return;
        std::unique_lock<std::mutex> locker(lock);
        ++held;
        wake.wait_for(locker, std::chrono::seconds(30), [] { return released; });
    }
    static inline std::mutex lock;
    static inline std::condition_variable wake;
    static inline bool released = false;
    static inline std::atomic<int> held{0};
    QtMessageHandler previous = nullptr;
};

struct Received
{
    QByteArray data;
    qint64 time = 0;  // when the test read it, on the test clock
    qint64 stamp = 0; // when the kernel received it (ns, its own clock); 0: unknown
    quint16 from_port = 0;
};

// A stand-in actuator socket: records what the fast channel sends to one
// address and port.
class Peer
{
public:
    // The kernel stamps each datagram as it arrives: on loopback that is
    // while the sender sends, however late this thread gets to read it.
    bool bind(QString const& ip, quint16 port)
    {
        if (!socket.bind(QHostAddress(ip), port))
            return false;
        int const on = 1;
        stamped = ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
        return true;
    }

    // Collects for `ms` milliseconds of the clock.
    void collect(QElapsedTimer const& clock, qint64 ms)
    {
        qint64 const until = clock.elapsed() + ms;
        while (clock.elapsed() < until) {
            socket.waitForReadyRead(5);
            read_pending(clock);
        }
        read_pending(clock);
    }

    // Collects until `count` datagrams are in, or `ms` milliseconds passed.
    bool collect_count(QElapsedTimer const& clock, int count, qint64 ms)
    {
        qint64 const until = clock.elapsed() + ms;
        while (received.size() < count && clock.elapsed() < until) {
            socket.waitForReadyRead(5);
            read_pending(clock);
        }
        return received.size() >= count;
    }

    void read_pending(QElapsedTimer const& clock)
    {
        if (stamped) {
            read_stamped(clock);
            return;
        }
        while (socket.hasPendingDatagrams()) {
            Received r;
            r.data.resize(int(qMax<qint64>(socket.pendingDatagramSize(), 0)));
            QHostAddress from;
            qint64 const got = socket.readDatagram(r.data.data(), r.data.size(), &from, &r.from_port);
            if (got < 0)
                break;
            r.data.resize(int(got));
            r.time = clock.nsecsElapsed();
            received << r;
        }
    }

    QUdpSocket socket;
    QList<Received> received;

private:
    void read_stamped(QElapsedTimer const& clock)
    {
        for (;;) {
            char buffer[2048];
            char control[CMSG_SPACE(sizeof(struct timespec))];
            sockaddr_in from{};
            iovec io{buffer, sizeof buffer};
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            ssize_t const got = ::recvmsg(int(socket.socketDescriptor()), &message, MSG_DONTWAIT);
            if (got < 0)
                return;
            Received r;
            r.data = QByteArray(buffer, int(got));
            r.time = clock.nsecsElapsed();
            r.from_port = ntohs(from.sin_port);
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec t{};
                    std::memcpy(&t, CMSG_DATA(c), sizeof t);
                    r.stamp = qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
                }
            }
            received << r;
        }
    }

    bool stamped = false;
};

// Registry, actuator threads and the fast channel, as the main window wires
// them with the fast setting on; no other channel is connected, so whatever
// an actuator receives came from the fast channel.
class FastBed
{
public:
    explicit FastBed(QElapsedTimer& clock)
        : clock(clock)
        , fast(2335, registry, clock)
    {
        registry.clock = &clock;
    }

    ~FastBed()
    {
        stop();
        registry.clear_dev_item();
    }

    void add(QString const& ip, QString const& firmware, int protocol_version)
    {
        registry.add_dev_item(QHostAddress(ip), QStringLiteral("Actuator"), QStringLiteral("1.0.0"), firmware,
                              QStringLiteral("02:00:00:00:07:") + ip.section(QLatin1Char('.'), 3), protocol_version);
    }

    void start_threads() { registry.create_dev_item_thread(no_comm, no_ctrl, no_fast, no_log, no_http); }

    void start() { start_channel(fast, QThread::HighestPriority); }

    // Milliseconds from quit() to the end of the thread; -1 when it did not end.
    qint64 stop()
    {
        if (!fast.isRunning())
            return 0;
        QElapsedTimer t;
        t.start();
        fast.quit();
        if (!fast.wait(5000))
            return -1;
        return t.elapsed();
    }

    DevItemManager* entry(QString const& ip) const { return registry.get_dev_manager(QHostAddress(ip)); }
    ActuatorThread* thread(QString const& ip) const
    {
        DevItemManager* e = entry(ip);
        return e != nullptr ? e->thread : nullptr;
    }

    QElapsedTimer& clock;
    DevListManager registry;
    UdpFastThread fast;

private:
    std::unique_ptr<UdpCommThread> no_comm;
    std::unique_ptr<UdpCtrlThread> no_ctrl;
    std::unique_ptr<UdpFastThread> no_fast;
    std::unique_ptr<UdpLogThread> no_log;
    std::unique_ptr<HttpThread> no_http;
};

// Puts a wave into a play slot the way the waveform thread does.
void load_wave(ControlData::set_data_t& slot, QVector<QPair<qint64, float>> const& samples, qint64 start_time,
               float velocity_ff, float torque_ff, bool is_period = false, qint64 period = 0)
{
    QWriteLocker locker(&slot.lock);
    slot.samples.clear();
    for (auto const& s : samples) {
        ActuatorThread::TimeData d;
        d.time = s.first;
        d.value = s.second;
        slot.samples.append(d);
    }
    slot.start_time = start_time;
    slot.velocity_ff = velocity_ff;
    slot.torque_ff = torque_ff;
    slot.is_period = is_period;
    slot.period = period;
}

ControlData::set_data_t& slot_of(ControlData& cd, int mode)
{
    switch (mode) {
    case 1:
        return cd.position_set;
    case 2:
        return cd.velocity_set;
    case 3:
        return cd.current_set;
    case 4:
        return cd.pd_set;
    case 5:
        return cd.position_set;
    case 6:
        return cd.velocity_set;
    default:
        return cd.torque_set;
    }
}

// Mean spacing of the arrivals, by the kernel's stamps: the peer reads in
// bursts when the machine is busy, so the times it read them at say nothing
// of the sender's schedule. Without stamps the read times stand in.
qint64 mean_gap(QList<Received> const& list)
{
    if (list.size() < 2)
        return -1;
    if (list.first().stamp != 0 && list.last().stamp != 0)
        return (list.last().stamp - list.first().stamp) / (list.size() - 1);
    return (list.last().time - list.first().time) / (list.size() - 1);
}

// One datagram per 2 ms tick. On a starved machine the thread drops ticks
// by design, but then it must have said that it ran late.
bool one_per_tick(QList<Received> const& list, QStringList const& log, QString& why)
{
    qint64 const gap = mean_gap(list);
    bool const late_logged = std::any_of(
        log.begin(), log.end(), [](QString const& line) { return line.startsWith(QLatin1String("time jitter!")); });
    why = QStringLiteral("mean gap %1 ns, late ticks logged: %2").arg(gap).arg(late_logged);
    if (gap <= 1000000)
        return false;
    return gap < 2500000 || late_logged;
}

} // namespace

class TstLinkFast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void schedule_data();
    void schedule();

    void measured_polls_data();
    void measured_polls();
    void foc_polls_data();
    void foc_polls();

    void set_points_data();
    void set_points();
    void set_points_wait_for_a_starting_thread();
    void looping_wave_data();
    void looping_wave();
    void nothing_sent_data();
    void nothing_sent();

    void replies_routed();
    void registry_busy();
    void quit_is_prompt();

    void simulated_actuators();
    void tick_neither_allocates_nor_faults();

private:
    QElapsedTimer clock;
};

void TstLinkFast::initTestCase()
{
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
    // As the settings window sets it before any worker thread exists: the
    // actuator threads leave polling and streaming to the fast channel.
    SettingsFlags::open_fast = true;
    clock.start();
}

void TstLinkFast::schedule_data()
{
    QTest::addColumn<qint64>("planned");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<bool>("jitter_line");
    QTest::addColumn<qint64>("next");

    qint64 const ms = 1000000;
    QTest::addRow("on time") << 10 * ms << 10 * ms << false << 12 * ms;
    QTest::addRow("0.3 ms late") << 10 * ms << 10 * ms + 300000 << false << 12 * ms;
    QTest::addRow("1 ms late exactly") << 10 * ms << 11 * ms << false << 12 * ms;
    QTest::addRow("1.5 ms late") << 10 * ms << 11 * ms + 500000 << true << 12 * ms;
    QTest::addRow("6 ms late exactly") << 10 * ms << 16 * ms << true << 12 * ms;
    QTest::addRow("7 ms late") << 10 * ms << 17 * ms << true << 18 * ms;
    QTest::addRow("7.5 ms late") << 10 * ms << 17 * ms + 500000 << true << 18 * ms;
    QTest::addRow("a second late") << 10 * ms << 1010 * ms + 1 << true << 1012 * ms;
}

void TstLinkFast::schedule()
{
    QFETCH(qint64, planned);
    QFETCH(qint64, now);
    QFETCH(bool, jitter_line);
    QFETCH(qint64, next);

    QStringList lines;
    qint64 got = 0;
    {
        MessageLog log;
        got = UdpFastThread::next_tick_time(planned, now, 2000000);
        lines = log.lines();
    }
    QCOMPARE(got, next);
    if (jitter_line) {
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0),
                 QStringLiteral("time jitter! next_run_time_ns:  %1  get_time:  %2").arg(planned).arg(now));
    } else {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    }
}

void TstLinkFast::measured_polls_data()
{
    // clang-format off
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QByteArray>("expected");

    QTest::addRow("0.3.0.5 gets 1A") << 2 << "0.3.0.5" << "position" << quint16(2335) << hex("1A");
    QTest::addRow("0.3.0.6 gets 1D") << 2 << "0.3.0.6" << "velocity" << quint16(2335) << hex("1D");
    QTest::addRow("0.3.0.10 gets 1D") << 2 << "0.3.0.10" << "current" << quint16(2335) << hex("1D");
    QTest::addRow("0.3.1 (fewer parts) gets 1A") << 2 << "0.3.1" << "torque" << quint16(2335) << hex("1A");
    QTest::addRow("generation 1 charted") << 1 << "0.2.9.9" << "run_chart" << quint16(2335) << hex("1A");
    QTest::addRow("generation 3 register read") << 3 << "3.0.1.2" << "run_chart" << quint16(2340)
                                                << hex("00 10 00 00 2C 83 48 87");
    QTest::addRow("generation 3 torque") << 3 << "3.0.1.2" << "torque" << quint16(2340)
                                         << hex("00 10 00 00 2C 83 48 87");
    // clang-format on
}

void TstLinkFast::measured_polls()
{
    QFETCH(int, protocol_version);
    QFETCH(QString, firmware);
    QFETCH(QString, flag);
    QFETCH(quint16, port);
    QFETCH(QByteArray, expected);

    QString const ip = QStringLiteral("127.0.7.20");
    Peer peer;
    QVERIFY(peer.bind(ip, port));
    Peer other;
    QVERIFY(other.bind(ip, port == 2335 ? 2340 : 2335));

    FastBed bed(clock);
    bed.add(ip, firmware, protocol_version);
    bed.start_threads();
    ControlData& cd = bed.thread(ip)->control_data;
    std::atomic<bool>* flags[] = {&cd.position_flag, &cd.velocity_flag, &cd.current_flag, &cd.torque_flag,
                                  &cd.run_chart_flag};
    char const* names[] = {"position", "velocity", "current", "torque", "run_chart"};
    for (int i = 0; i < 5; ++i) {
        if (flag == QLatin1String(names[i]))
            flags[i]->store(true);
    }
    MessageLog log;
    bed.start();

    QVERIFY(peer.collect_count(clock, 50, 3000));
    other.collect(clock, 10);
    QCOMPARE(bed.stop() >= 0, true);
    for (Received const& r : qAsConst(peer.received))
        QCOMPARE(r.data.toHex(' '), expected.toHex(' '));
    QVERIFY2(other.received.isEmpty(), "a poll went to the other port");
    // One poll per tick: about 2 ms apart.
    QString why;
    QVERIFY2(one_per_tick(peer.received, log.lines(), why), qPrintable(why));
}

void TstLinkFast::foc_polls_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("sent");

    for (int flag = 0; flag < 3; ++flag) {
        QTest::addRow("older actuator, FOC flag %d", flag) << 2 << flag << true;
        QTest::addRow("generation 3, FOC flag %d", flag) << 3 << flag << false;
    }
}

void TstLinkFast::foc_polls()
{
    QFETCH(int, protocol_version);
    QFETCH(int, flag);
    QFETCH(bool, sent);

    QString const ip = QStringLiteral("127.0.7.21");
    Peer fast_port;
    QVERIFY(fast_port.bind(ip, 2335));
    Peer register_port;
    QVERIFY(register_port.bind(ip, 2340));

    FastBed bed(clock);
    bed.add(ip, protocol_version == 3 ? QStringLiteral("3.0.1.2") : QStringLiteral("0.3.0.6"), protocol_version);
    bed.start_threads();
    ControlData& cd = bed.thread(ip)->control_data;
    std::atomic<bool>* flags[] = {&cd.foc_target_position_flag, &cd.foc_target_velocity_flag,
                                  &cd.foc_target_current_flag};
    flags[flag]->store(true);
    bed.start();

    if (sent) {
        QVERIFY(fast_port.collect_count(clock, 30, 3000));
        for (Received const& r : qAsConst(fast_port.received))
            QCOMPARE(r.data, hex("1F"));
    } else {
        fast_port.collect(clock, 100);
        QVERIFY(fast_port.received.isEmpty());
    }
    register_port.collect(clock, 5);
    QVERIFY(bed.stop() >= 0);
    QVERIFY(register_port.received.isEmpty());
}

void TstLinkFast::set_points_data()
{
    QTest::addColumn<int>("protocol_version");
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("velocity_ff");
    QTest::addColumn<float>("torque_ff");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QByteArray>("expected");

    // Older actuators: opcode, then big-endian single floats as they are.
    QTest::addRow("older position") << 2 << 1 << 1.0f << 2.0f << -1.0f << quint16(2335)
                                    << hex("0A 3F800000 40000000 BF800000");
    QTest::addRow("older velocity") << 2 << 2 << 1.0f << 2.0f << -1.0f << quint16(2335) << hex("0B 3F800000 BF800000");
    QTest::addRow("older current 0.5") << 2 << 3 << 0.5f << 2.0f << -1.0f << quint16(2335) << hex("0D 3F000000");
    QTest::addRow("older PD") << 2 << 4 << -2.0f << 0.5f << 0.25f << quint16(2335)
                              << hex("0A C0000000 3F000000 3E800000");
    QTest::addRow("generation 1 current") << 1 << 3 << -0.5f << 0.0f << 0.0f << quint16(2335) << hex("0D BF000000");
    // Generation 3: one unanswered write packet, single-register bodies,
    // little-endian words, angles in radians.
    QTest::addRow("register position") << 3 << 1 << K << 2.0f * K << 0.5f << quint16(2340)
                                       << hex("00 90 00 00 41 81 0000803F C1 81 00000040 E1 81 0000003F");
    QTest::addRow("register velocity") << 3 << 2 << K << 2.0f * K << 0.5f << quint16(2340)
                                       << hex("00 90 00 00 61 81 0000803F E1 81 0000003F");
    QTest::addRow("register current 1.0")
        << 3 << 3 << 1.0f << 2.0f << 0.5f << quint16(2340) << hex("00 90 00 00 81 81 00 00 80 3F");
    QTest::addRow("register PD") << 3 << 4 << K << 2.0f * K << 0.5f << quint16(2340)
                                 << hex("00 90 00 00 41 81 0000803F C1 81 00000040 01 82 0000003F");
}

void TstLinkFast::set_points()
{
    QFETCH(int, protocol_version);
    QFETCH(int, mode);
    QFETCH(float, value);
    QFETCH(float, velocity_ff);
    QFETCH(float, torque_ff);
    QFETCH(quint16, port);
    QFETCH(QByteArray, expected);

    QString const ip = QStringLiteral("127.0.7.30");
    Peer peer;
    QVERIFY(peer.bind(ip, port));
    Peer other;
    QVERIFY(other.bind(ip, port == 2335 ? 2340 : 2335));

    FastBed bed(clock);
    bed.add(ip, protocol_version == 3 ? QStringLiteral("3.0.1.2") : QStringLiteral("0.3.0.6"), protocol_version);
    bed.start_threads();
    ControlData& cd = bed.thread(ip)->control_data;
    ControlData::set_data_t& slot = slot_of(cd, mode);
    load_wave(slot, {{0, value}}, clock.nsecsElapsed(), velocity_ff, torque_ff);
    cd.output_mode.store(mode);
    MessageLog log;
    bed.start();

    QVERIFY(peer.collect_count(clock, 30, 3000));
    other.collect(clock, 5);
    QVERIFY(bed.stop() >= 0);
    for (Received const& r : qAsConst(peer.received))
        QCOMPARE(r.data.toHex(' '), expected.toHex(' '));
    QVERIFY(other.received.isEmpty());
    QString why;
    QVERIFY2(one_per_tick(peer.received, log.lines(), why), qPrintable(why));

    // What was sent is charted, at the send time, by the actuator thread
    // within one of its 15 ms steps: judged once a control timer of that
    // thread, started after the channel stopped, has outlasted two steps,
    // however long a busy machine holds the thread back.
    auto charted = [&slot] {
        QReadLocker locker(&slot.chart.lock);
        return slot.chart.levels[0].size();
    };
    QVERIFY(wait_past_in(*bed.thread(ip), 30));
    QVERIFY2(charted() >= peer.received.size(),
             qPrintable(QStringLiteral("%1 charted, %2 sent").arg(charted()).arg(peer.received.size())));
    bool ok = false;
    ActuatorThread::TimeData const last = cd.get_timedata_back(slot.chart, ok);
    QVERIFY(ok);
    QCOMPARE(last.value, value);
    QVERIFY(last.time >= peer.received.first().time - 3000000);
    QVERIFY(last.time <= clock.nsecsElapsed());
}

// An actuator thread that has not yet begun to run cannot chart what the
// fast channel would send it: nothing is sent to it until it can, and
// every set-point the actuator receives is in the chart.
void TstLinkFast::set_points_wait_for_a_starting_thread()
{
    QString const ip = QStringLiteral("127.0.7.32");
    Peer peer;
    QVERIFY(peer.bind(ip, 2335));
    auto const set_points = [&peer] {
        return std::count_if(peer.received.cbegin(), peer.received.cend(),
                             [](Received const& r) { return r.data.size() == 5 && r.data.at(0) == char(0x0D); });
    };

    HeldStart held;
    FastBed bed(clock);
    bed.add(ip, QStringLiteral("0.3.0.6"), 2);
    bed.start_threads();
    QVERIFY(held.holding());
    ControlData& cd = bed.thread(ip)->control_data;
    load_wave(cd.current_set, {{0, 0.5f}}, clock.nsecsElapsed(), 0.0f, 0.0f);
    cd.output_mode.store(3);
    cd.position_flag.store(true); // a poll every tick shows the ticks go by
    bed.start();
    // Ten ticks while the thread is held.
    QVERIFY(peer.collect_count(clock, 10, 10000));
    auto const sent_while_held = set_points();
    held.release();
    QVERIFY(QTest::qWaitFor(
        [&] {
            peer.collect(clock, 5);
            return set_points() >= sent_while_held + 30;
        },
        10000));
    QVERIFY(bed.stop() >= 0);
    peer.collect(clock, 5);

    auto charted = [&cd] {
        QReadLocker locker(&cd.current_set.chart.lock);
        return cd.current_set.chart.levels[0].size();
    };
    QVERIFY(wait_past_in(*bed.thread(ip), 30));
    QVERIFY2(charted() >= set_points(), qPrintable(QStringLiteral("%1 charted, %2 sent, %3 of them while the thread "
                                                                  "had not begun to run")
                                                       .arg(charted())
                                                       .arg(set_points())
                                                       .arg(sent_while_held)));
    QCOMPARE(sent_while_held, 0);
}

void TstLinkFast::looping_wave_data()
{
    QTest::addColumn<bool>("is_period");
    QTest::addColumn<qint64>("period");
    QTest::addColumn<bool>("repeats");

    QTest::addRow("loop of 30 ms") << true << qint64(30000000) << true;
    QTest::addRow("no loop") << false << qint64(30000000) << false;
    QTest::addRow("loop with period 0") << true << qint64(0) << false;
    QTest::addRow("loop with negative period") << true << qint64(-5000000) << false;
}

// Wave 1.0 at 0, 2.0 at 10 ms, 3.0 at 20 ms, played as current set-points.
void TstLinkFast::looping_wave()
{
    QFETCH(bool, is_period);
    QFETCH(qint64, period);
    QFETCH(bool, repeats);

    QString const ip = QStringLiteral("127.0.7.31");
    Peer peer;
    QVERIFY(peer.bind(ip, 2335));

    FastBed bed(clock);
    bed.add(ip, QStringLiteral("0.3.0.6"), 2);
    bed.start_threads();
    ControlData& cd = bed.thread(ip)->control_data;
    load_wave(cd.current_set, {{0, 1.0f}, {10000000, 2.0f}, {20000000, 3.0f}}, clock.nsecsElapsed(), 0.0f, 0.0f,
              is_period, period);
    cd.output_mode.store(3);
    bed.start();
    // One set-point a tick, ticks at least 2 ms apart: 75 of them span 150 ms
    // of the wave at least, five of its loops, however slowly a busy machine
    // lets them come.
    QVERIFY(peer.collect_count(clock, 75, 10000));
    QVERIFY(bed.stop() >= 0);

    // After the first 3.0 the wave either starts over (2.0 again) or holds.
    bool seen_end = false;
    bool again = false;
    for (Received const& r : qAsConst(peer.received)) {
        QCOMPARE(r.data.size(), 5);
        QCOMPARE(r.data.at(0), char(0x0D));
        float v = 0.0f;
        quint32 const word = qFromBigEndian<quint32>(r.data.constData() + 1);
        std::memcpy(&v, &word, sizeof v);
        if (v == 3.0f)
            seen_end = true;
        else if (seen_end && v == 2.0f)
            again = true;
    }
    QVERIFY(seen_end);
    QCOMPARE(again, repeats);
}

void TstLinkFast::nothing_sent_data()
{
    QTest::addColumn<QString>("case_name");
    QTest::addColumn<int>("mode");

    QTest::addRow("output mode 0") << "mode" << 0;
    for (int mode = 5; mode <= 8; ++mode)
        QTest::addRow("output mode %d", mode) << "mode" << mode;
    QTest::addRow("empty play slot") << "empty" << 3;
    QTest::addRow("held back") << "held" << 3;
    QTest::addRow("no thread yet") << "no thread" << 3;
    QTest::addRow("play slot busy") << "busy" << 3;
}

void TstLinkFast::nothing_sent()
{
    QFETCH(QString, case_name);
    QFETCH(int, mode);

    QString const ip = QStringLiteral("127.0.7.40");
    QString const witness_ip = QStringLiteral("127.0.7.41");
    Peer fast_port;
    QVERIFY(fast_port.bind(ip, 2335));
    Peer register_port;
    QVERIFY(register_port.bind(ip, 2340));
    // A second, ordinary device shows that the channel is ticking meanwhile.
    Peer witness;
    QVERIFY(witness.bind(witness_ip, 2335));

    FastBed bed(clock);
    bed.add(witness_ip, QStringLiteral("0.3.0.6"), 2);
    if (case_name != QLatin1String("no thread"))
        bed.add(ip, QStringLiteral("3.0.1.2"), mode >= 5 ? 3 : 2);
    bed.start_threads();
    if (case_name == QLatin1String("no thread"))
        bed.add(ip, QStringLiteral("0.3.0.6"), 2);
    QVERIFY(bed.entry(ip) != nullptr);
    bed.thread(witness_ip)->control_data.run_chart_flag.store(true);

    ActuatorThread* thread = bed.thread(ip);
    ControlData::set_data_t* slot = nullptr;
    if (thread != nullptr) {
        ControlData& cd = thread->control_data;
        slot = &slot_of(cd, mode);
        if (case_name != QLatin1String("empty"))
            load_wave(*slot, {{0, 0.5f}}, clock.nsecsElapsed(), 1.0f, 1.0f);
        if (case_name == QLatin1String("held")) {
            thread->set_wait_mtime(60000);
            cd.run_chart_flag.store(true);
            cd.foc_target_current_flag.store(true);
        }
        cd.output_mode.store(mode);
        if (case_name == QLatin1String("busy"))
            slot->lock.lockForWrite();
    }
    bed.start();
    QVERIFY(witness.collect_count(clock, 40, 3000));
    fast_port.collect(clock, 5);
    register_port.collect(clock, 5);
    if (case_name == QLatin1String("busy"))
        slot->lock.unlock();
    QVERIFY(bed.stop() >= 0);

    QVERIFY(fast_port.received.isEmpty());
    QVERIFY(register_port.received.isEmpty());
    if (slot != nullptr) {
        bool ok = true;
        slot->chart.lock.lockForRead();
        int const charted = slot->chart.levels[0].size() + slot->chart.staged_count.load();
        slot->chart.lock.unlock();
        QCOMPARE(charted, 0);
        Q_UNUSED(ok);
    }
}

void TstLinkFast::replies_routed()
{
    QString const ip = QStringLiteral("127.0.7.50");
    QString const stranger_ip = QStringLiteral("127.0.7.51");
    Peer peer;
    QVERIFY(peer.bind(ip, 2335));
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress(stranger_ip), 0));

    FastBed bed(clock);
    bed.add(ip, QStringLiteral("0.3.0.6"), 2);
    bed.start_threads();
    DevItemManager* entry = bed.entry(ip);
    // The fast channel emits on its own thread; a spy would append there
    // while this thread reads it. What it hands on is taken queued instead.
    QObject receiver;
    QList<QPair<QByteArray, qlonglong>> got;
    connect(
        entry, &DevItemManager::udp_fast_signal, &receiver,
        [&got](QByteArray const& data, qlonglong time) {
            got.append({data, time});
        },
        Qt::QueuedConnection);
    entry->thread->control_data.run_chart_flag.store(true);
    bed.start();

    QVERIFY(peer.collect_count(clock, 1, 3000));
    quint16 const fast_port = peer.received.first().from_port;
    QVERIFY(fast_port != 0);

    QByteArray const reply = hex("1D 3F800000 40000000 40400000 40800000");
    QByteArray const odd = hex("1D 0102");
    stranger.writeDatagram(hex("1D 00000000 00000000 00000000 00000000"), QHostAddress::LocalHost, fast_port);
    qint64 const before = clock.nsecsElapsed();
    // An empty datagram must not stay in the way of the next ones.
    peer.socket.writeDatagram(QByteArray(), QHostAddress::LocalHost, fast_port);
    peer.socket.writeDatagram(reply, QHostAddress::LocalHost, fast_port);
    peer.socket.writeDatagram(odd, QHostAddress::LocalHost, fast_port);
    // The last datagram sent has been handed on: the stranger's, sent
    // first, was read before it.
    QTRY_VERIFY_WITH_TIMEOUT(!got.isEmpty() && got.last().first == odd, 3000);
    QVERIFY(bed.stop() >= 0);
    QCoreApplication::processEvents();

    QCOMPARE(got.size(), 3); // the stranger's datagram went nowhere
    QCOMPARE(got.at(0).first, QByteArray());
    QCOMPARE(got.at(1).first, reply);
    QCOMPARE(got.at(2).first, odd);
    qint64 const time = got.at(1).second;
    QVERIFY(time >= before);
    QVERIFY(time <= clock.nsecsElapsed());

    // The actuator thread decodes the reply it was handed.
    bool ok = false;
    ActuatorThread::TimeData last;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 3000) {
        last = entry->thread->control_data.get_timedata_back(entry->thread->control_data.torque, ok);
        if (ok)
            break;
        QTest::qWait(10);
    }
    QVERIFY(ok);
    QCOMPARE(last.value, 4.0f);
}

void TstLinkFast::registry_busy()
{
    QString const ip = QStringLiteral("127.0.7.52");
    Peer peer;
    QVERIFY(peer.bind(ip, 2335));

    FastBed bed(clock);
    bed.add(ip, QStringLiteral("0.3.0.6"), 2);
    bed.start_threads();
    DevItemManager* entry = bed.entry(ip);
    QSignalSpy spy(entry, &DevItemManager::udp_fast_signal);
    entry->thread->control_data.run_chart_flag.store(true);
    bed.start();
    QVERIFY(peer.collect_count(clock, 1, 3000));
    quint16 const fast_port = peer.received.first().from_port;

    // While the GUI thread writes the registry, ticks are skipped and a
    // reply that arrives is lost; nothing waits for the lock.
    // The write lock is ours only once the tick that read the registry has
    // let go, and a tick sends what it queued before it lets go: all sent
    // before the lock is in the peer's socket now.
    bed.registry.lock.lockForWrite();
    peer.read_pending(clock);
    int const before = peer.received.size();
    peer.socket.writeDatagram(hex("1D 3F800000 40000000 40400000 40800000"), QHostAddress::LocalHost, fast_port);
    peer.collect(clock, 60);
    int const during = peer.received.size() - before;
    bed.registry.lock.unlock();
    QVERIFY(peer.collect_count(clock, before + during + 10, 3000));
    QVERIFY(bed.stop() >= 0);

    QCOMPARE(during, 0);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
}

void TstLinkFast::quit_is_prompt()
{
    QStringList ips;
    for (int i = 0; i < 10; ++i)
        ips << QStringLiteral("127.0.7.%1").arg(60 + i);
    FastBed bed(clock);
    for (QString const& ip : qAsConst(ips))
        bed.add(ip, QStringLiteral("0.3.0.6"), 2);
    bed.start_threads();
    for (QString const& ip : qAsConst(ips)) {
        ControlData& cd = bed.thread(ip)->control_data;
        cd.run_chart_flag.store(true);
        load_wave(cd.position_set, {{0, 1.0f}}, clock.nsecsElapsed(), 0.0f, 0.0f);
        cd.output_mode.store(1);
    }
    bed.start();
    // Streaming: every device's set-point has gone out at least once.
    for (QString const& ip : qAsConst(ips)) {
        ControlData& cd = bed.thread(ip)->control_data;
        bool ok = false;
        QTRY_VERIFY_WITH_TIMEOUT((cd.get_timedata_back(cd.position_set.chart, ok), ok), 5000);
    }
    QVERIFY(bed.fast.isRunning());
    qint64 const took = bed.stop();
    QVERIFY2(took >= 0 && took < 250, qPrintable(QString::number(took)));

    // Told to stop before it ever runs, it ends right after binding.
    UdpFastThread early(2335, bed.registry, clock);
    early.quit();
    start_channel(early, QThread::HighestPriority);
    QVERIFY(early.wait(2000));
}

// Three simulated actuators, one of each generation: each is polled every
// tick, answers, and its actuator thread charts what it reported.
void TstLinkFast::simulated_actuators()
{
    // What the simulator answered is read off the wire: a simulator a busy
    // machine holds back answers late, and the channel then polls it at its
    // slower rate for a silent actuator, so the replies in a second are not
    // the channel's ticks. Every reply it did send must reach its entry.
    WireTap tap(QHostAddress(QStringLiteral("127.0.0.0")), 1 << 24);
    if (!tap.start())
        QSKIP("no packet socket (needs CAP_NET_RAW): the wire cannot be read");
    SimProcess sim;
    QVERIFY(sim.start({"--count", "3", "--first-address", "127.0.7.10", "--generations", "1,2,3", "--discovery-address",
                       "127.0.7.250"}));
    QStringList const ips = {"127.0.7.10", "127.0.7.11", "127.0.7.12"};
    QStringList const firmware = {"0.2.9.9", "0.3.0.6", "3.0.1.2"};

    struct Tally
    {
        QList<qint64> times;
        QSet<char> kinds;
    };
    QVector<Tally> tally(3);

    FastBed bed(clock);
    for (int i = 0; i < 3; ++i)
        bed.add(ips.at(i), firmware.at(i), i + 1);
    bed.start_threads();
    for (int i = 0; i < 3; ++i) {
        DevItemManager* entry = bed.entry(ips.at(i));
        QObject::connect(entry, &DevItemManager::udp_fast_signal, &bed.registry,
                         [&tally, i](QByteArray const& data, qlonglong time) {
                             tally[i].times << time;
                             if (!data.isEmpty())
                                 tally[i].kinds.insert(data.at(0));
                         });
        ControlData& cd = entry->thread->control_data;
        cd.run_chart_flag.store(true);
        cd.foc_target_position_flag.store(true);
    }
    // The simulator's replies on the wire, per actuator, and the polls sent;
    // counted as the datagrams come, each once (a busy machine makes the
    // waits below long, and the tap's list with them).
    QVector<quint32> addresses;
    for (QString const& ip : ips)
        addresses << QHostAddress(ip).toIPv4Address();
    int counted = 0;
    QVector<int> replies_seen(3), polls_seen(3);
    auto wire = [&] {
        QList<WireTap::datagram_t> const fresh = tap.taken_from(counted);
        counted += fresh.size();
        for (WireTap::datagram_t const& d : fresh) {
            quint32 const from = d.from.toIPv4Address();
            quint32 const to = d.to.toIPv4Address();
            for (int i = 0; i < 3; ++i) {
                if (from == addresses.at(i) && to != from)
                    ++replies_seen[i];
                else if (to == addresses.at(i) && from != to)
                    ++polls_seen[i];
            }
        }
    };
    auto fewest = [](QVector<int> const& counts) { return *std::min_element(counts.begin(), counts.end()); };

    bed.start();
    // A second, and until every actuator has answered a hundred polls.
    qint64 const start = clock.elapsed();
    wait_clock(clock, start + 1000);
    QTRY_VERIFY_WITH_TIMEOUT((wire(), fewest(replies_seen) >= 100), 30000);
    for (int i = 0; i < 3; ++i) {
        ControlData& cd = bed.thread(ips.at(i))->control_data;
        cd.run_chart_flag.store(false);
        cd.foc_target_position_flag.store(false);
    }
    qint64 const ticks = (clock.elapsed() - start) / 2;
    // Polls no longer go out: once the simulator has answered each one, and
    // the channel has handed on what came, the counts are final. A tap that
    // a busy machine held back misses datagrams (more than the kernel's
    // count of what it turned away, in a loaded suite run), never invents
    // one: every reply it saw must have been handed on, and no entry gets
    // more replies than the channel's ticks polled for.
    (void)QTest::qWaitFor([&] { return (wire(), replies_seen == polls_seen); }, 20000);
    QVector<int> const replies = replies_seen;
    auto delivered = [&] {
        QVector<int> counts;
        for (Tally const& t : qAsConst(tally))
            counts << t.times.size();
        return counts;
    };
    auto all_handed = [&] {
        QVector<int> const counts = delivered();
        for (int i = 0; i < 3; ++i) {
            if (counts.at(i) < replies.at(i))
                return false;
        }
        return true;
    };
    // Judged below, with the counts.
    (void)QTest::qWaitFor(all_handed, 10000);
    QVERIFY(bed.stop() >= 0);
    QCoreApplication::processEvents();
    QVector<int> const handed = delivered();
    QVERIFY2(all_handed(),
             qPrintable(QStringLiteral("replies handed on %1, %2, %3; seen on the wire %4, %5, %6 (the tap lost %7)")
                            .arg(handed.at(0))
                            .arg(handed.at(1))
                            .arg(handed.at(2))
                            .arg(replies.at(0))
                            .arg(replies.at(1))
                            .arg(replies.at(2))
                            .arg(tap.lost())));
    for (int i = 0; i < 3; ++i) {
        // Older actuators are polled twice a tick, generation 3 once.
        int const per_tick = i < 2 ? 2 : 1;
        QVERIFY2(handed.at(i) <= (ticks + 10) * per_tick,
                 qPrintable(QStringLiteral("%1: %2 replies in %3 ticks").arg(ips.at(i)).arg(handed.at(i)).arg(ticks)));
    }
    QCOMPARE(tally.at(0).kinds, (QSet<char>{0x1A, 0x1F}));
    QCOMPARE(tally.at(1).kinds, (QSet<char>{0x1D, 0x1F}));
    QCOMPARE(tally.at(2).kinds, (QSet<char>{0x00}));

    // The replies were decoded by the actuator threads.
    for (QString const& ip : ips) {
        ControlData& cd = bed.thread(ip)->control_data;
        bool ok = false;
        QTRY_VERIFY_WITH_TIMEOUT((cd.get_timedata_back(cd.position, ok), ok), 3000);
    }
    QVERIFY(sim.stop());
}

#ifdef ORX_COUNT_ALLOCATIONS
namespace {

// Thread id of this process's thread with that name; 0 when there is none.
long thread_named(QString const& name)
{
    QDir const tasks(QStringLiteral("/proc/self/task"));
    for (QString const& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromLatin1(comm.readAll()).trimmed() == name)
            return tid.toLong();
    }
    return 0;
}

// Minor plus major page faults of one thread so far; -1 when unreadable.
qint64 page_faults_of(long tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    QString const text = QString::fromLatin1(stat.readAll());
    QStringList const fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    if (fields.size() < 10)
        return -1;
    return fields.at(7).toLongLong() + fields.at(9).toLongLong();
}

} // namespace
#endif

// Once running, a tick must not wait for the allocator or the kernel's page
// handling, both of which other threads of the process hold locks of: with
// actuators answering, charted and playing waves, the fast thread makes no
// allocation and takes no page fault in a second of ticks.
void TstLinkFast::tick_neither_allocates_nor_faults()
{
#ifndef ORX_COUNT_ALLOCATIONS
    QSKIP("allocations are counted only with the C library's own allocator");
#else
    SimProcess sim;
    QVERIFY(sim.start({"--count", "6", "--first-address", "127.0.7.70", "--generations", "1,2,3", "--discovery-address",
                       "127.0.7.250"}));
    QStringList const firmware = {"0.2.9.9", "0.3.0.6", "3.0.1.2"};
    FastBed bed(clock);
    for (int i = 0; i < 6; ++i)
        bed.add(QStringLiteral("127.0.7.%1").arg(70 + i), firmware.at(i % 3), i % 3 + 1);
    bed.start_threads();
    for (int i = 0; i < 6; ++i) {
        ControlData& cd = bed.thread(QStringLiteral("127.0.7.%1").arg(70 + i))->control_data;
        cd.run_chart_flag.store(true);
        cd.foc_target_position_flag.store(true);
        int const mode = i % 4 + 1;
        QVector<QPair<qint64, float>> wave;
        for (int k = 0; k < 100; ++k)
            wave << qMakePair(qint64(k) * 1000000, float(k));
        load_wave(slot_of(cd, mode), wave, clock.nsecsElapsed(), 0.5f, 0.25f, true, 100000000);
        cd.output_mode.store(mode);
    }
    MessageLog log;
    bed.start();
    long tid = 0;
    QTRY_VERIFY_WITH_TIMEOUT((tid = thread_named(QStringLiteral("UdpFastThread"))) != 0, 3000);
    // Past the first ticks, which meet each device once: every device has
    // been polled and answered, and sent its set-points.
    for (int i = 0; i < 6; ++i) {
        ControlData& cd = bed.thread(QStringLiteral("127.0.7.%1").arg(70 + i))->control_data;
        bool ok = false;
        QTRY_VERIFY_WITH_TIMEOUT((cd.get_timedata_back(cd.position, ok), ok), 5000);
        QTRY_VERIFY_WITH_TIMEOUT((cd.get_timedata_back(slot_of(cd, i % 4 + 1).chart, ok), ok), 5000);
    }

    auto late_lines = [&log] {
        QStringList const lines = log.lines();
        return std::count_if(lines.begin(), lines.end(),
                             [](QString const& line) { return line.startsWith(QLatin1String("time jitter!")); });
    };
    auto const late_before = late_lines();
    qint64 const faults_before = page_faults_of(tid);
    watched_allocations.store(0);
    watched_thread.store(tid);
    QTest::qWait(1000); // the second of ticks watched: a measurement, not a wait for something
    watched_thread.store(0);
    qint64 const faults = page_faults_of(tid) - faults_before;
    long const allocations = watched_allocations.load();
    auto const late = late_lines() - late_before;
    QVERIFY(bed.stop() >= 0);
    QVERIFY(sim.stop());
    QVERIFY(faults_before >= 0);

    // A tick more than 1 ms late writes its line, and writing a line
    // allocates (about ten blocks); only a machine too busy to keep the
    // schedule excuses what those lines account for.
    if (late > 0 && allocations <= 16 * late && faults <= late)
        QSKIP(qPrintable(QStringLiteral("%1 ticks ran late on this machine (%2 allocations, %3 faults)")
                             .arg(late)
                             .arg(allocations)
                             .arg(faults)));
    QCOMPARE(allocations, 0L);
    QCOMPARE(faults, 0LL);

    // The replies still reached the actuator threads, and what was sent
    // reached the charts.
    for (int i = 0; i < 6; ++i) {
        ControlData& cd = bed.thread(QStringLiteral("127.0.7.%1").arg(70 + i))->control_data;
        bool ok = false;
        QTRY_VERIFY_WITH_TIMEOUT((cd.get_timedata_back(cd.position, ok), ok), 3000);
        QTRY_VERIFY_WITH_TIMEOUT((cd.get_timedata_back(slot_of(cd, i % 4 + 1).chart, ok), ok), 3000);
    }
#endif
}

QTEST_MAIN(TstLinkFast)
#include "tst_link_fast.moc"
