// The rest set-points a joint's owner repeats while it waits for the joint
// to report rest cost the other threads nothing: every receive path and the
// fast channel's tick take the registry's lock for reading without waiting,
// and a refusal drops a datagram or skips a tick. With the fast channel on,
// a reader tries the lock for 10 s beside the repeats and for 10 s beside
// none (the control, in the same run): it is refused no more often.
// Simulator on loopback, 127.0.85.x (discovery 127.0.85.250).
#include "link/actuator_motion.h"
#include "link_rig.h"
#include "protocol/actuator_generation.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <signal.h>

namespace {

// What a reader trying the registry's lock met over a time.
struct refusals_t
{
    long tries = 0;
    long refused = 0;
    long windows = 0;        // runs of refusals in a row
    double longest_ms = 0.0; // the longest such run
    QString text() const
    {
        return QStringLiteral("%1 refusals in %2 windows (longest %3 ms) in %4 tries")
            .arg(refused)
            .arg(windows)
            .arg(longest_ms, 0, 'f', 3)
            .arg(tries);
    }
};

// Tries the lock for reading as the channels do, without waiting, for `ms`
// from another thread, while this one serves its events (the repeats run on
// its timers).
refusals_t read_beside(QReadWriteLock& lock, int ms)
{
    refusals_t r;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        bool refusing = false;
        auto since = std::chrono::steady_clock::now();
        while (!done.load()) {
            ++r.tries;
            if (lock.tryLockForRead()) {
                lock.unlock();
                if (refusing) {
                    double const took =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
                    r.longest_ms = std::max(r.longest_ms, took);
                }
                refusing = false;
                continue;
            }
            ++r.refused;
            if (!refusing) {
                ++r.windows;
                since = std::chrono::steady_clock::now();
            }
            refusing = true;
        }
    });
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QTest::qWait(20);
    done = true;
    reader.join();
    return r;
}

} // namespace

class TestLinkRestRepeats : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SettingsFlags::open_fast = false; }

    // The joint turns from a velocity given once, the link drops, and Stop
    // starts the repeats, which go on as long as the joint cannot report
    // rest.
    void repeats_take_no_lock_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<int>("index");
        QTest::addRow("json") << 2 << 0;
        QTest::addRow("register") << 3 << 1;
    }
    void repeats_take_no_lock()
    {
        QFETCH(int, generation);
        QFETCH(int, index);
        QString const ip = QStringLiteral("127.0.85.%1").arg(10 + index);
        SettingsFlags::open_fast = true;
        SimProcess sim;
        QVERIFY(sim.start({"--count", "1", "--first-address", ip, "--generations", QString::number(generation),
                           "--discovery-address", "127.0.85.250", "--http-port", QString::number(28850 + index)}));
        QElapsedTimer clock;
        clock.start();
        Rig rig(clock, QHostAddress(QStringLiteral("127.0.85.250")));
        QVERIFY(rig.fast != nullptr);
        wait_clock(clock, 1300);
        QVERIFY(rig.search());
        DevItemManager* const entry = rig.entry(ip);
        QVERIFY(entry != nullptr && entry->thread != nullptr);
        ActuatorThread::ActuatorControlData& cd = entry->thread->control_data;
        cd.position_flag = true;

        entry->motion.enable();
        for (ActuatorGeneration::request_t const& request :
             {ActuatorGeneration::mode_request(generation, 2),
              ActuatorGeneration::set_point_request(generation, 2, 60.0f, 0.0f, 0.0f)})
            entry->motion.set_point(request.name, request.data);
        ActuatorThread::TimeData const from = position_after(cd, clock, 0);
        QVERIFY(from.time >= 0);
        ActuatorThread::TimeData const later = position_after(cd, clock, 500);
        QVERIFY2(std::fabs(later.value - from.value) > 10.0f, "the joint does not turn");

        pid_t const pid = pid_t(sim.process.processId());
        QVERIFY(::kill(pid, SIGUSR1) == 0);
        QTest::qWait(200);
        refusals_t const control = read_beside(rig.registry.lock, 10000);
        qInfo() << "beside no repeats:" << control.text();

        entry->motion.stop();
        QVERIFY(entry->motion.watching_rest());
        refusals_t const repeats = read_beside(rig.registry.lock, 10000);
        qInfo() << "beside 10 s of repeats:" << repeats.text();
        QVERIFY2(entry->motion.watching_rest(), "the repeats ended though the joint never reported rest");
        ::kill(pid, SIGUSR2);
        QVERIFY2(repeats.refused <= control.refused, qPrintable(repeats.text() + " / " + control.text()));
        // Once the link is back, the repeats bring the joint to rest.
        QVERIFY(QTest::qWaitFor([&] { return !entry->motion.watching_rest(); }, 5000));
    }
};

QTEST_GUILESS_MAIN(TestLinkRestRepeats)
#include "tst_link_rest_repeats.moc"
