// The fast channel's tick thread and the GUI thread on one CPU: the tick
// runs in the real-time class, so whatever it takes of that CPU the GUI
// thread cannot have. A piece of the GUI thread's work must take about as
// long beside the running channel as without it; a tick that waits for its
// next turn by spinning leaves the GUI thread a tenth of the CPU, and every
// handler of the window ten times as long.
//
// The channel sends nothing here: no actuator is registered.
#include "link/dev_manager.h"
#include "link/udp_fast.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <vector>

#include <sched.h>

namespace {

// A fixed piece of CPU work, as a handler of the window is: `rounds` passes
// over a quarter of a megabyte.
quint32 work(int rounds)
{
    static std::vector<quint32> block(64 * 1024, 1u);
    quint32 x = 7;
    for (int pass = 0; pass < rounds; ++pass) {
        for (quint32& v : block) {
            x = x * 1664525u + 1013904223u + v;
            v = x >> 3;
        }
    }
    return x;
}

// Wall time of the work, in ms, over `times` runs: their median, or with
// `least` their shortest (a busy neighbour only ever lengthens a run).
double median_ms(int rounds, int times, bool least = false)
{
    std::vector<double> walls;
    volatile quint32 sink = 0;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer wall;
        wall.start();
        sink = sink + work(rounds);
        walls.push_back(double(wall.nsecsElapsed()) / 1e6);
    }
    std::sort(walls.begin(), walls.end());
    return least ? walls.front() : walls[walls.size() / 2];
}

// Confines the calling thread, and the threads it starts, to the one CPU it
// runs on, until the scope ends.
struct OneCpu
{
    OneCpu()
    {
        sched_getaffinity(0, sizeof before, &before);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(std::max(0, sched_getcpu()), &one);
        confined = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCpu() { sched_setaffinity(0, sizeof before, &before); }
    cpu_set_t before{};
    bool confined = false;
};

} // namespace

class TstLinkFastShare : public QObject
{
    Q_OBJECT

private slots:
    void leaves_the_cpu_to_the_gui_thread();
};

void TstLinkFastShare::leaves_the_cpu_to_the_gui_thread()
{
    OneCpu cpu;
    QVERIFY(cpu.confined);
    // Work of about 20 ms here, whatever the machine's speed.
    int rounds = 1;
    while (median_ms(rounds, 3, true) < 20.0 && rounds < (1 << 16))
        rounds *= 2;

    QElapsedTimer clock;
    clock.start();
    DevListManager registry;
    registry.clock = &clock;
    std::vector<double> alone, beside;
    // The control and the channel in turn, so that a neighbour who loads
    // the machine for a while weighs on both alike.
    for (int turn = 0; turn < 3; ++turn) {
        alone.push_back(median_ms(rounds, 5));
        UdpFastThread fast(0, registry, clock, 0);
        fast.start();
        QTRY_VERIFY(fast.scheduling.load() != UdpFastThread::Scheduling::not_started);
        if (fast.scheduling.load() != UdpFastThread::Scheduling::realtime) {
            fast.quit();
            fast.wait();
            QSKIP("no real-time class for this process: the channel's thread is then one of the CPU's ordinary "
                  "threads");
        }
        // Past its start, in its steady round of ticks.
        QTest::qWait(100);
        beside.push_back(median_ms(rounds, 5));
        fast.quit();
        QVERIFY(fast.wait(5000));
    }
    std::sort(alone.begin(), alone.end());
    std::sort(beside.begin(), beside.end());
    double const control = alone[1];
    double const loaded = beside[1];
    qInfo("the work took %.1f ms alone and %.1f ms beside the fast channel (medians)", control, loaded);
    // A tick that spins between its 2 ms turns keeps the GUI thread to the
    // tenth it rests; one that sleeps until shortly before its turn leaves
    // it most of the CPU.
    QVERIFY2(loaded < 2.5 * control,
             qPrintable(QStringLiteral("%1 ms beside the channel, %2 ms alone").arg(loaded).arg(control)));
}

QTEST_GUILESS_MAIN(TstLinkFastShare)
#include "tst_link_fast_share.moc"
