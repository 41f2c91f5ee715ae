// Where a stream of set-points stands in its wave. The rule alone, from a
// table of set-points in milliseconds; then streams that something holds
// up for a while (their own thread, the ctrl channel's thread, the
// registry's lock in the GUI thread): once they go on, the wave goes on
// from where the joint last got it. Judged by what reaches a stand-in
// actuator socket, stamped by the kernel as it arrives: a ramp of
// 100 deg/s, so that each value says where in the wave it was taken. Two
// set-points never move the wave on by more than the stream's longest
// step, nor by more than the time between their arrivals (give or take
// the channel's hand-over), held up or not: also where the fast channel's
// thread is held between taking a set-point and handing it to the kernel
// (the test's own sendmmsg, which the channel alone calls, waits once).
//
// Addresses: 127.0.94.x belongs to this program.
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/stream_clock.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "link/wave_slots.h"
#include "protocol/settings_flags.h"
#include "link_sim.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <time.h>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <atomic>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Milliseconds the next sendmmsg waits before it sends; 0: none.
std::atomic<int> hold_next_send_ms{0};

} // namespace

// A thread a busy machine stops for a while between taking a set-point
// and sending it, where the test chooses.
extern "C" int sendmmsg(int fd, struct mmsghdr* messages, unsigned int count, int flags)
{
    using send_t = int (*)(int, struct mmsghdr*, unsigned int, int);
    static send_t const real = reinterpret_cast<send_t>(dlsym(RTLD_NEXT, "sendmmsg"));
    if (int const hold = hold_next_send_ms.exchange(0); hold > 0)
        QThread::msleep(static_cast<unsigned long>(hold));
    return real(fd, messages, count, flags);
}

namespace {

using ControlData = ActuatorThread::ActuatorControlData;

constexpr double ramp_deg_per_s = 100.0;
constexpr qint64 hold_ms = 120;

// What the stand-in actuator received: the set-point's value and the
// kernel's stamp of its arrival (CLOCK_REALTIME ns).
struct arrival_t
{
    float value = 0.0f;
    qint64 stamp = 0;
};

// A stand-in actuator socket that keeps every set-point it is sent.
class Actuator
{
public:
    bool bind(QString const& ip, quint16 port)
    {
        if (!socket.bind(QHostAddress(ip), port))
            return false;
        int const on = 1;
        return ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
    }

    // Reads for `ms` milliseconds of `clock`.
    void collect(QElapsedTimer const& clock, qint64 ms)
    {
        qint64 const until = clock.elapsed() + ms;
        while (clock.elapsed() < until) {
            socket.waitForReadyRead(5);
            read_pending();
        }
        read_pending();
    }

    QList<arrival_t> received;

private:
    void read_pending()
    {
        for (;;) {
            char buffer[2048];
            char control[CMSG_SPACE(sizeof(struct timespec))];
            iovec io{buffer, sizeof buffer};
            msghdr message{};
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            ssize_t const got = ::recvmsg(int(socket.socketDescriptor()), &message, MSG_DONTWAIT);
            if (got < 0)
                return;
            arrival_t a;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec t{};
                    std::memcpy(&t, CMSG_DATA(c), sizeof t);
                    a.stamp = qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
                }
            }
            if (value_of(QByteArray(buffer, int(got)), a.value))
                received << a;
        }
    }

    // A position set-point: the JSON request on the ctrl port, the fast
    // channel's frame 0x0A (the position as a big-endian float), or a
    // third-generation actuator's register write whose first word is the
    // position target (a little-endian float in radians).
    static bool value_of(QByteArray const& datagram, float& value)
    {
        if (datagram.size() == 13 && datagram.at(0) == char(0x0A)) {
            quint32 const word = qFromBigEndian<quint32>(datagram.constData() + 1);
            std::memcpy(&value, &word, sizeof value);
            return true;
        }
        static QByteArray const position_write = QByteArray::fromHex("0090000041 81");
        if (datagram.size() >= position_write.size() + 4 && datagram.startsWith(position_write)) {
            quint32 const word = qFromLittleEndian<quint32>(datagram.constData() + position_write.size());
            float radians = 0.0f;
            std::memcpy(&radians, &word, sizeof radians);
            value = float(double(radians) * 180.0 / M_PI);
            return true;
        }
        QJsonObject const request = QJsonDocument::fromJson(datagram).object();
        if (request.value(QStringLiteral("reqTarget")).toString() != QLatin1String("/position_control"))
            return false;
        value = float(request.value(QStringLiteral("position")).toDouble());
        return true;
    }

    QUdpSocket socket;
};

// Registry, one actuator thread and the channel that carries its stream:
// the ctrl channel, or with `fast` the fast channel (the setting on, so
// the thread's own 15 ms stream stands down).
class StreamBed
{
public:
    StreamBed(QElapsedTimer& clock, bool fast, bool registers = false)
        : fast_on(fast)
        , registers(registers)
    {
        qRegisterMetaType<QHostAddress>("QHostAddress");
        registry.clock = &clock;
        SettingsFlags::open_fast = fast;
        if (fast)
            fast_channel = std::make_unique<UdpFastThread>(2335, registry, clock);
        else
            ctrl = std::make_unique<UdpCtrlThread>(2333, registry, clock);
    }
    ~StreamBed()
    {
        if (ctrl)
            stop_channel(*ctrl);
        if (fast_channel) {
            fast_channel->quit();
            fast_channel->wait();
        }
        registry.clear_dev_item();
        SettingsFlags::open_fast = false;
    }

    void add_and_start(QString const& ip)
    {
        registry.add_dev_item(QHostAddress(ip), QStringLiteral("Actuator"), QStringLiteral("1.0.0"),
                              registers ? QStringLiteral("3.0.1.2") : QStringLiteral("0.3.0.6"),
                              QStringLiteral("02:00:00:00:94:01"), registers ? 3 : 2);
        if (ctrl)
            start_channel(*ctrl, QThread::HighPriority);
        registry.create_dev_item_thread(no_comm, ctrl, fast_channel, no_log, no_http);
        if (fast_channel)
            start_channel(*fast_channel, QThread::HighestPriority);
    }

    bool const fast_on;
    bool const registers; // a third-generation actuator
    DevListManager registry;
    std::unique_ptr<UdpCtrlThread> ctrl;
    std::unique_ptr<UdpFastThread> fast_channel;

private:
    std::unique_ptr<UdpCommThread> no_comm;
    std::unique_ptr<UdpLogThread> no_log;
    std::unique_ptr<HttpThread> no_http;
};

// A ramp of 100 deg/s for 10 s, from `start` on the shared clock, as the
// position set-points of `cd`.
void play_ramp(ControlData& cd, qint64 start)
{
    {
        QWriteLocker locker(&cd.position_set.lock);
        cd.position_set.samples.clear();
        for (int i = 0; i <= 100000; ++i) {
            ActuatorThread::TimeData d;
            d.time = qint64(i) * 100000; // every 0.1 ms
            d.value = float(ramp_deg_per_s * i * 1e-4);
            cd.position_set.samples.append(d);
        }
        cd.position_set.start_time = start;
        cd.position_set.is_period = false;
    }
    cd.output_mode.store(1);
}

enum class Hold { nothing, actuator_thread, ctrl_channel, registry, fast_send };

// The kernel's stamps are on this clock.
qint64 wall_clock_ns()
{
    timespec real{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    return qint64(real.tv_sec) * 1000000000LL + real.tv_nsec;
}

} // namespace

Q_DECLARE_METATYPE(Hold)

class TstLinkStreamClock : public QObject
{
    Q_OBJECT

private slots:
    void next_data()
    {
        QTest::addColumn<qint64>("previous"); // ms; -1: none
        QTest::addColumn<qint64>("behind");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("longest");
        QTest::addColumn<qint64>("left"); // -1: as taken
        QTest::addColumn<qint64>("behind_after");
        // previous, behind, now, start, longest, left -> behind after
        QTest::addRow("first set-point of a wave") << -1LL << 0LL << 100LL << 0LL << 20LL << -1LL << 0LL;
        QTest::addRow("first set-point after a hold") << -1LL << 0LL << 900LL << 0LL << 20LL << -1LL << 0LL;
        QTest::addRow("on time") << 100LL << 0LL << 115LL << 0LL << 20LL << -1LL << 0LL;
        QTest::addRow("late, within the longest step") << 100LL << 0LL << 120LL << 0LL << 20LL << -1LL << 0LL;
        QTest::addRow("held 95 ms") << 100LL << 0LL << 195LL << 0LL << 20LL << -1LL << 75LL;
        QTest::addRow("held again, already behind") << 100LL << 20LL << 195LL << 0LL << 20LL << -1LL << 95LL;
        QTest::addRow("on time, already behind") << 100LL << 20LL << 115LL << 0LL << 20LL << -1LL << 20LL;
        QTest::addRow("held before the start") << 100LL << 0LL << 400LL << 500LL << 20LL << -1LL << 0LL;
        QTest::addRow("held across the start") << 100LL << 0LL << 300LL << 150LL << 20LL << -1LL << 130LL;
        QTest::addRow("held, behind, across the start") << 100LL << 50LL << 300LL << 150LL << 20LL << -1LL << 130LL;
        QTest::addRow("the previous one left 60 ms late") << 100LL << 0LL << 170LL << 0LL << 20LL << 160LL << 58LL;
        QTest::addRow("the previous one left on time") << 100LL << 0LL << 115LL << 0LL << 20LL << 101LL << 0LL;
        QTest::addRow("the previous one left at the hand-over") << 100LL << 0LL << 115LL << 0LL << 20LL << 102LL << 0LL;
        QTest::addRow("the previous one left just past the hand-over")
            << 100LL << 0LL << 115LL << 0LL << 20LL << 103LL << 1LL;
        QTest::addRow("the previous one left just now") << 100LL << 0LL << 160LL << 0LL << 20LL << 160LL << 58LL;
        QTest::addRow("a leaving time before the taking is none")
            << 100LL << 0LL << 195LL << 0LL << 20LL << 90LL << 75LL;
        QTest::addRow("fast ticks dropped") << 100LL << 0LL << 112LL << 0LL << 8LL << -1LL << 4LL;
        QTest::addRow("fast ticks three periods late") << 100LL << 0LL << 107LL << 0LL << 8LL << -1LL << 0LL;
        QTest::addRow("fast ticks back to back") << 100LL << 0LL << 100LL << 0LL << 8LL << -1LL << 0LL;
    }
    void next()
    {
        QFETCH(qint64, previous);
        QFETCH(qint64, behind);
        QFETCH(qint64, now);
        QFETCH(qint64, start);
        QFETCH(qint64, longest);
        QFETCH(qint64, left);
        QFETCH(qint64, behind_after);
        qint64 const ms = 1000000;
        auto const ns = [ms](qint64 v) { return v < 0 ? v : v * ms; };
        StreamClock::state_t const after = StreamClock::next({ns(previous), ns(behind)}, ns(now), ns(start),
                                                             ns(longest), ns(left));
        QCOMPARE(after.previous, ns(now));
        QCOMPARE(after.behind, ns(behind_after));
    }

    void hold_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<Hold>("hold");
        QTest::addColumn<int>("host");
        QTest::addColumn<bool>("registers");
        QTest::addRow("15 ms stream, nothing held") << false << Hold::nothing << 10 << false;
        QTest::addRow("15 ms stream, its thread held") << false << Hold::actuator_thread << 11 << false;
        QTest::addRow("15 ms stream, the ctrl channel held") << false << Hold::ctrl_channel << 12 << false;
        QTest::addRow("15 ms stream, the registry held") << false << Hold::registry << 13 << false;
        QTest::addRow("fast channel, nothing held") << true << Hold::nothing << 14 << false;
        QTest::addRow("fast channel, the registry held") << true << Hold::registry << 15 << false;
        QTest::addRow("fast channel, a set-point's send held") << true << Hold::fast_send << 16 << false;
        QTest::addRow("fast channel, registers, nothing held") << true << Hold::nothing << 17 << true;
        QTest::addRow("fast channel, registers, a set-point's send held") << true << Hold::fast_send << 18 << true;
    }
    void hold()
    {
        QFETCH(bool, fast);
        QFETCH(Hold, hold);
        QFETCH(int, host);
        QFETCH(bool, registers);
        QString const ip = QStringLiteral("127.0.94.%1").arg(host);
        QElapsedTimer clock;
        clock.start();
        Actuator actuator;
        QVERIFY(actuator.bind(ip, registers ? 2340 : fast ? 2335 : 2333));
        StreamBed bed(clock, fast, registers);
        bed.add_and_start(ip);
        DevItemManager* const entry = bed.registry.get_dev_manager(QHostAddress(ip));
        QVERIFY(entry != nullptr && entry->thread != nullptr);
        qint64 const wall_minus_clock = wall_clock_ns() - clock.nsecsElapsed();
        play_ramp(entry->thread->control_data, clock.nsecsElapsed());
        actuator.collect(clock, 300);

        switch (hold) {
        case Hold::nothing:
            break;
        case Hold::actuator_thread:
            QMetaObject::invokeMethod(
                entry->thread, [] { QThread::msleep(hold_ms); }, Qt::QueuedConnection);
            break;
        case Hold::ctrl_channel:
            QMetaObject::invokeMethod(
                bed.ctrl.get(), [] { QThread::msleep(hold_ms); }, Qt::QueuedConnection);
            break;
        case Hold::registry:
            // As a GUI thread that writes the registry for that long.
            bed.registry.lock.lockForWrite();
            QThread::msleep(hold_ms);
            bed.registry.lock.unlock();
            break;
        case Hold::fast_send:
            hold_next_send_ms.store(int(hold_ms));
            break;
        }
        actuator.collect(clock, 400);
        ControlData& cd = bed.registry.get_dev_manager(QHostAddress(ip))->thread->control_data;
        cd.output_mode.store(8);

        QList<arrival_t> const& got = actuator.received;
        QVERIFY2(got.size() > 20, qPrintable(QString::number(got.size())));
        qint64 const longest_step = fast ? UdpFastThread::longest_step_periods * bed.fast_channel->period_ns
                                         : ActuatorThread::stream_longest_step_ns;
        // The wave's sample grid and the float's rounding.
        qint64 const grid = 300000;
        qint64 longest_gap = 0;
        QStringList too_far;
        for (int i = 1; i < got.size(); ++i) {
            qint64 const gap = got.at(i).stamp - got.at(i - 1).stamp;
            qint64 const moved = qint64(double(got.at(i).value - got.at(i - 1).value) / ramp_deg_per_s * 1e9);
            longest_gap = std::max(longest_gap, gap);
            qint64 const allowed = std::min(longest_step, gap + StreamClock::hand_over_ns) + grid;
            if (moved > allowed || moved < -grid)
                too_far << QStringLiteral("%1 ms of the wave in %2 ms (at %3 deg)")
                               .arg(moved / 1e6, 0, 'f', 1)
                               .arg(gap / 1e6, 0, 'f', 1)
                               .arg(got.at(i).value, 0, 'f', 2);
        }
        qInfo() << got.size() << "set-points, the longest time between two" << longest_gap / 1e6 << "ms";
        // The hold shows at the actuator: the row holds what it says.
        if (hold != Hold::nothing)
            QVERIFY2(longest_gap >= (hold_ms - 20) * 1000000, qPrintable(QString::number(longest_gap / 1e6)));
        QVERIFY2(too_far.isEmpty(), qPrintable(too_far.join(QStringLiteral("; "))));

        // The motion chart shows each set-point the actuator received, and
        // never before it reached the actuator: not at the earlier time it
        // was taken, which a hold puts 120 ms before the joint had it. Nor
        // later than the next one arrived, which is taken only once this one
        // has left: not at the time it was charted, which the actuator
        // thread does at its next step.
        QVector<ActuatorThread::TimeData> charted;
        // Two set-points are at least 2 ms (0.2 deg) of the wave apart.
        auto const charted_at = [&charted](arrival_t const& a) {
            return std::find_if(charted.cbegin(), charted.cend(), [&a](ActuatorThread::TimeData const& d) {
                return std::fabs(d.value - a.value) < 0.05f;
            });
        };
        auto const take_chart = [&] {
            cd.move_staged(cd.position_set.chart);
            QReadLocker const reading(&cd.position_set.chart.lock);
            charted = cd.position_set.chart.levels[0];
            return charted_at(got.constLast()) != charted.cend();
        };
        QTRY_VERIFY_WITH_TIMEOUT(take_chart(), 5000);
        // The two clocks, compared once, may drift apart by a little over
        // the row's second.
        qint64 const clocks = 1000000;
        QStringList misplaced;
        std::vector<qint64> after_arrival;
        for (int i = 0; i < got.size(); ++i) {
            arrival_t const& a = got.at(i);
            auto const same = charted_at(a);
            if (same == charted.cend()) {
                misplaced << QStringLiteral("%1 deg never charted").arg(a.value, 0, 'f', 2);
                continue;
            }
            qint64 const charted_stamp = same->time + wall_minus_clock;
            after_arrival.push_back(charted_stamp - a.stamp);
            if (a.stamp - charted_stamp > 2 * clocks)
                misplaced << QStringLiteral("%1 deg charted %2 ms before it arrived")
                                 .arg(a.value, 0, 'f', 2)
                                 .arg((a.stamp - charted_stamp) / 1e6, 0, 'f', 1);
            if (i + 1 < got.size() && charted_stamp - got.at(i + 1).stamp > clocks)
                misplaced << QStringLiteral("%1 deg charted %2 ms after the next one arrived")
                                 .arg(a.value, 0, 'f', 2)
                                 .arg((charted_stamp - got.at(i + 1).stamp) / 1e6, 0, 'f', 1);
        }
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(QStringLiteral("; "))));
        // A 15 ms stream's next set-point is taken a step after this one
        // left, so that bound leaves a step open: the time it left is the
        // moment it reached the actuator, give or take a thread the machine
        // stops now and then, which the middle of the row does not feel.
        std::nth_element(after_arrival.begin(), after_arrival.begin() + long(after_arrival.size() / 2),
                         after_arrival.end());
        qint64 const middle = after_arrival.at(after_arrival.size() / 2);
        QVERIFY2(
            middle <= 5 * clocks,
            qPrintable(
                QStringLiteral("charted %1 ms after arrival, in the middle of the row").arg(middle / 1e6, 0, 'f', 1)));
    }

    // What a hold took stays with the wave that was held: the next wave
    // loaded (a constant of the motion page, here a ramp looping every
    // 10 s from the clock's 0) plays on the shared clock again, from its
    // first set-point on.
    void a_new_wave_plays_on_the_clock()
    {
        QString const ip = QStringLiteral("127.0.94.20");
        QElapsedTimer clock;
        clock.start();
        Actuator actuator;
        QVERIFY(actuator.bind(ip, 2333));
        StreamBed bed(clock, false);
        bed.add_and_start(ip);
        DevItemManager* const entry = bed.registry.get_dev_manager(QHostAddress(ip));
        QVERIFY(entry != nullptr && entry->thread != nullptr);
        ControlData& cd = entry->thread->control_data;
        play_ramp(cd, clock.nsecsElapsed());
        actuator.collect(clock, 300);
        QMetaObject::invokeMethod(
            entry->thread, [] { QThread::msleep(hold_ms); }, Qt::QueuedConnection);
        actuator.collect(clock, 300);
        QVERIFY2(cd.position_set.held_back.load() >= (hold_ms - 40) * 1000000,
                 qPrintable(QString::number(cd.position_set.held_back.load())));

        QVector<ActuatorThread::TimeData> looped;
        for (int i = 0; i < 100000; ++i) {
            ActuatorThread::TimeData d;
            d.time = qint64(i) * 100000;
            d.value = float(1000.0 + ramp_deg_per_s * i * 1e-4);
            looped.append(d);
        }
        WaveSlots::load_t load;
        load.slot = WaveSlots::Slot::position;
        qint64 const wall_minus_clock = wall_clock_ns() - clock.nsecsElapsed();
        QVERIFY(WaveSlots::play_constant(bed.registry, ip, looped, 10000000000LL, load, 1));
        QCOMPARE(cd.position_set.held_back.load(), 0LL);
        actuator.received.clear();
        actuator.collect(clock, 200);
        cd.output_mode.store(8);
        auto const first = std::find_if(actuator.received.cbegin(), actuator.received.cend(),
                                        [](arrival_t const& a) { return a.value >= 1000.0f; });
        QVERIFY(first != actuator.received.cend());
        // Taken before it came; how much before is the channel's hand-over.
        qint64 const came = (first->stamp - wall_minus_clock) % 10000000000LL;
        qint64 const taken = qint64(double(first->value - 1000.0f) / ramp_deg_per_s * 1e9);
        QVERIFY2(taken <= came + 1000000 && came - taken < ActuatorThread::stream_longest_step_ns,
                 qPrintable(QStringLiteral("taken at %1 ms, came at %2 ms").arg(taken / 1e6).arg(came / 1e6)));
    }
};

QTEST_MAIN(TstLinkStreamClock)
#include "tst_link_stream_clock.moc"
