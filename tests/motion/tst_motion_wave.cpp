// Waveform generators and the waveform thread: reference values of every
// shape written from the sampling rules (not from the generators), the
// refusals of degenerate input, and generate/copy into an actuator's buffers
// through the registry, queued and direct.
#include "motion_fixture.h"
#include "motion/wave.h"
#include "motion/wave_thread.h"
#include "thread_cpu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace {

constexpr double full_turn = 6.283185306;
constexpr double half_turn = 3.141592653;

// Addresses of this test program's registry entries (never contacted).
QString const dev_a = QStringLiteral("127.0.50.11");
QString const dev_b = QStringLiteral("127.0.50.12");
QString const dev_unstarted = QStringLiteral("127.0.50.13");

} // namespace

Q_DECLARE_METATYPE(QVector<wave_data>)

class TestMotionWave : public QObject
{
    Q_OBJECT

private:
    // A registry with two started actuator threads (no channels: nothing is
    // ever sent) and one entry whose thread has not been made.
    struct Registry : MotionBench
    {
        Registry()
            : MotionBench({{dev_a, 2, QStringLiteral("aa")}, {dev_b, 3, QStringLiteral("bb")}}, false)
        {
            add({dev_unstarted, 2, QStringLiteral("cc")});
        }
    };

private slots:
    void initTestCase() { qRegisterMetaType<QVector<wave_data>>(); }

    // ---- generators: counts, times and values at named samples ----

    void shapes_data()
    {
        QTest::addColumn<QVector<wave_data>>("wave");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("time");

        auto const sine = wave::sin_generate(2.0, 0.5, 1.0, 25.0, 0.01, 10000);
        QTest::addRow("sine first") << sine << 100 << 0 << (std::sin(0.5) * 2.0 + 1.0) << qint64(0);
        QTest::addRow("sine 37") << sine << 100 << 37
                                 << (std::sin(37 * (full_turn / (10000.0 / 25.0)) + 0.5) * 2.0 + 1.0)
                                 << qint64(3700000);
        QTest::addRow("sine last") << sine << 100 << 99 << (std::sin(99 * (full_turn / 400.0) + 0.5) * 2.0 + 1.0)
                                   << qint64(9900000);
        QTest::addRow("sine third of a second") << wave::sin_generate(1, 0, 0, 1, 1.0 / 3.0, 10000) << 3334 << 3333
                                                << std::sin(3333 * (full_turn / 10000.0)) << qint64(333300000);
        QTest::addRow("sine amplitude 0 is constant")
            << wave::sin_generate(0, 0, 35.5, 1.0, 0.01, 10000) << 100 << 57 << 35.5 << qint64(5700000);
        QTest::addRow("sine other rate") << wave::sin_generate(1, 0, 0, 10, 0.5, 1000) << 500 << 3
                                         << std::sin(3 * (full_turn / 100.0)) << qint64(3000000);

        // Square 1 Hz: omega = 2pi/(N/(T f)) = 2pi/10000 per sample.
        auto const square = wave::square_generate(3.0, 0.0, 0.5, 1.0, 1.0, 10000);
        QTest::addRow("square starts at offset") << square << 10000 << 0 << 0.5 << qint64(0);
        QTest::addRow("square first half") << square << 10000 << 1 << 3.5 << qint64(100000);
        QTest::addRow("square mid first half") << square << 10000 << 2500 << 3.5 << qint64(250000000);
        QTest::addRow("square second half") << square << 10000 << 7500 << -2.5 << qint64(750000000);

        auto const triangle = wave::triangle_generate(2.0, 0.0, 1.0, 2.0, 1.0, 10000);
        double const w2 = full_turn / (10000.0 / 2.0);
        QTest::addRow("triangle 0") << triangle << 10000 << 0 << 1.0 << qint64(0);
        QTest::addRow("triangle quarter")
            << triangle << 10000 << 1250 << (std::asin(std::sin(1250 * w2)) * 2.0 / half_turn * 2 + 1.0)
            << qint64(125000000);
        QTest::addRow("triangle 600") << triangle << 10000 << 600
                                      << (std::asin(std::sin(600 * w2)) * 2.0 / half_turn * 2 + 1.0)
                                      << qint64(60000000);

        auto const trapezoid = wave::trapezoid_generate(1.0, 0.0, 0.0, 1.0, 1.0, 10000);
        double const w1 = full_turn / 10000.0;
        QTest::addRow("trapezoid ramp") << trapezoid << 10000 << 500 << std::asin(std::sin(500 * w1))
                                        << qint64(50000000);
        QTest::addRow("trapezoid top") << trapezoid << 10000 << 2500 << 1.0 << qint64(250000000);
        QTest::addRow("trapezoid bottom") << trapezoid << 10000 << 7500 << -1.0 << qint64(750000000);

        // Sawtooth 1 Hz: P = 10000, k = (i + 5000) mod 10000, slope 2A/P.
        auto const saw = wave::sawtooth_generate(2.0, 0.0, 1.0, 1.0, 2.0, 10000);
        QTest::addRow("sawtooth start") << saw << 20000 << 0 << 1.0 << qint64(0);
        QTest::addRow("sawtooth before drop")
            << saw << 20000 << 4999 << (1.0 + (9999 * 4.0 / 10000.0 - 2.0)) << qint64(499900000);
        QTest::addRow("sawtooth drop") << saw << 20000 << 5000 << -1.0 << qint64(500000000);
        QTest::addRow("sawtooth phase in samples") << wave::sawtooth_generate(2.0, 100.0, 1.0, 1.0, 1.0, 10000) << 10000
                                                   << 0 << (1.0 + (5100 * 4.0 / 10000.0 - 2.0)) << qint64(0);

        // Chirp: f advances by s before each sample.
        auto const chirp = wave::sin_change_frequency_generate(1.5, 0.25, 0.5, 1.0, 11.0, 2.0, 10000);
        double const s = ((11.0 - 1.0) / 20000.0) * 0.5;
        auto chirp_value = [&](int i) {
            double const f = 1.0 + s * (i + 1);
            return std::sin(full_turn / (10000.0 / f) * i + 0.25) * 1.5 + 0.5;
        };
        QTest::addRow("chirp 0") << chirp << 20000 << 0 << chirp_value(0) << qint64(0);
        QTest::addRow("chirp 1") << chirp << 20000 << 1 << chirp_value(1) << qint64(100000);
        QTest::addRow("chirp 19999") << chirp << 20000 << 19999 << chirp_value(19999) << qint64(1999900000);

        // Stepped sines: segment starts and a value inside each segment.
        auto const by_time = wave::sin_change_time_generate(1.0, 0.0, 0.0, 1.0, 1.0, 3.0, 1.0, 10000);
        QTest::addRow("by time segment 2 start") << by_time << 30000 << 10000 << 0.0 << qint64(1000000000);
        QTest::addRow("by time segment 3 start") << by_time << 30000 << 20000 << 0.0 << qint64(2000000000);
        QTest::addRow("by time in segment 2")
            << by_time << 30000 << 10001 << std::sin(full_turn / 5000.0) << qint64(1000100000);
        QTest::addRow("by time in segment 3")
            << by_time << 30000 << 20100 << std::sin(100 * full_turn / (10000.0 / 3)) << qint64(2010000000);
        QTest::addRow("by time half period") << wave::sin_change_time_generate(1, 0, 0, 1, 1, 1, 0.3, 10000) << 5000
                                             << 4999 << std::sin(4999 * full_turn / 10000.0) << qint64(499900000);
        QTest::addRow("by time downwards") << wave::sin_change_time_generate(1, 0, 0, 3, -1, 1, 1, 10000) << 30000
                                           << 20000 << 0.0 << qint64(2000000000);
        auto const by_cycle = wave::sin_change_cycle_generate(1.0, 0.0, 0.0, 1.0, 1.0, 2.0, 2, 10000);
        QTest::addRow("by cycle 2 Hz start") << by_cycle << 30000 << 20000 << 0.0 << qint64(2000000000);
        QTest::addRow("by cycle in 2 Hz")
            << by_cycle << 30000 << 20500 << std::sin(500 * full_turn / 5000.0) << qint64(2050000000);
    }

    void shapes()
    {
        QFETCH(QVector<wave_data>, wave);
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(double, value);
        QFETCH(qint64, time);
        QCOMPARE(wave.size(), count);
        QCOMPARE(wave.at(index).time, time);
        QVERIFY2(std::fabs(wave.at(index).value - value) < 1e-9,
                 qPrintable(QStringLiteral("%1 != %2").arg(wave.at(index).value, 0, 'g', 12).arg(value, 0, 'g', 12)));
        // Every wave sits on one 100,000 ns grid (at 10,000 samples/s).
        qint64 const step = wave.size() > 1 ? wave.at(1).time - wave.at(0).time : 0;
        for (int i = 1; i < wave.size(); ++i)
            QCOMPARE(wave.at(i).time - wave.at(i - 1).time, step);
    }

    void empty_waves_data()
    {
        QTest::addColumn<QVector<wave_data>>("wave");
        QTest::addRow("sine 0 s") << wave::sin_generate(1, 0, 0, 1, 0, 10000);
        QTest::addRow("square negative") << wave::square_generate(1, 0, 0, 1, -1, 10000);
        QTest::addRow("chirp 0 s") << wave::sin_change_frequency_generate(1, 0, 0, 1, 2, 0, 10000);
        QTest::addRow("triangle NaN duration") << wave::triangle_generate(1, 0, 0, 1, std::nan(""), 10000);
        QTest::addRow("by time up with negative range") << wave::sin_change_time_generate(1, 0, 0, 3, 1, 1, 1, 10000);
        QTest::addRow("by time 0 step equal ends") << wave::sin_change_time_generate(1, 0, 0, 2, 0, 2, 1, 10000);
        QTest::addRow("by cycle negative range") << wave::sin_change_cycle_generate(1, 0, 0, 3, 1, 1, 1, 10000);
        QTest::addRow("by time no duration") << wave::sin_change_time_generate(1, 0, 0, 1, 1, 3, 0, 10000);
    }

    void empty_waves()
    {
        QFETCH(QVector<wave_data>, wave);
        QVERIFY(wave.isEmpty());
    }

    void wave_add_joins_on_the_grid()
    {
        QVector<wave_data> a{{1.0, 0}, {2.0, 100000}, {3.0, 200000}};
        QVector<wave_data> const b{{4.0, 0}, {5.0, 100000}};
        wave::wave_add(a, b);
        QCOMPARE(a.size(), 5);
        QCOMPARE(a.at(3).time, qint64(300000));
        QCOMPARE(a.at(4).time, qint64(400000));
        QCOMPARE(a.at(4).value, 5.0);
        QCOMPARE(b.at(0).time, qint64(0)); // the source is a copy
        QVector<wave_data> one{{1.0, 0}};
        wave::wave_add(one, b);
        QCOMPARE(one.at(1).time, qint64(100000));
    }

    // ---- degenerate input: prompt, no crash, and a refusal to show ----

    void refusals_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVector<double>>("p"); // start, amp, phase, vert, f, T, f0, f1, df, ct, cc
        QTest::addColumn<bool>("refused");
        auto row = [](char const* name, char const* type, QVector<double> p, bool refused) {
            QTest::addRow("%s", name) << QString::fromUtf8(type) << p << refused;
        };
        double const nan = std::nan("");
        double const inf = HUGE_VAL;
        row("sine fine", "正弦", {0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0}, false);
        row("sine 0 Hz", "正弦", {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}, true);
        row("square above rate", "方波", {0, 1, 0, 0, 20000, 1, 0, 0, 0, 0, 0}, true);
        row("sawtooth above rate", "锯齿波", {0, 1, 0, 0, 10001, 1, 0, 0, 0, 0, 0}, true);
        row("sawtooth at rate", "锯齿波", {0, 1, 0, 0, 10000, 1, 0, 0, 0, 0, 0}, false);
        row("triangle negative Hz", "三角波", {0, 1, 0, 0, -1, 1, 0, 0, 0, 0, 0}, true);
        row("amplitude NaN", "正弦", {0, nan, 0, 0, 1, 1, 0, 0, 0, 0, 0}, true);
        row("start time inf", "梯形波", {inf, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0}, true);
        row("duration NaN", "正弦", {0, 1, 0, 0, 1, nan, 0, 0, 0, 0, 0}, true);
        row("ten minutes", "正弦", {0, 1, 0, 0, 1, 600, 0, 0, 0, 0, 0}, false);
        row("a year", "正弦", {0, 1, 0, 0, 1, 3.2e7, 0, 0, 0, 0, 0}, true);
        row("chirp fine", "线性变频正弦", {0, 1, 0, 0, 0, 10, 0, 100, 0, 0, 0}, false);
        row("chirp beyond rate", "线性变频正弦", {0, 1, 0, 0, 0, 10, 1, 20000, 0, 0, 0}, true);
        row("chirp too long", "线性变频正弦", {0, 1, 0, 0, 0, 1e6, 1, 2, 0, 0, 0}, true);
        row("by time fine", "时间变频正弦", {0, 1, 0, 0, 0, 0, 1, 3, 1, 1, 0}, false);
        row("by time step 0", "时间变频正弦", {0, 1, 0, 0, 0, 0, 1, 3, 0, 1, 0}, true);
        row("by time from 0 Hz", "时间变频正弦", {0, 1, 0, 0, 0, 0, 0, 3, 1, 1, 0}, true);
        row("by time below 0 Hz", "时间变频正弦", {0, 1, 0, 0, 0, 0, 1, -3, -1, 1, 0}, true);
        row("by time tiny step", "时间变频正弦", {0, 1, 0, 0, 0, 0, 1, 3, 1e-9, 1, 0}, true);
        row("by time high Hz long", "时间变频正弦", {0, 1, 0, 0, 0, 0, 9000, 9000, 1, 1e4, 0}, true);
        row("by cycle fine", "周期变频正弦", {0, 1, 0, 0, 0, 0, 1, 2, 1, 0, 2}, false);
        row("by cycle from 0 Hz", "周期变频正弦", {0, 1, 0, 0, 0, 0, 0, 2, 1, 0, 2}, true);
        row("by cycle step 0", "周期变频正弦", {0, 1, 0, 0, 0, 0, 1, 2, 0, 0, 2}, true);
        row("by cycle NaN step", "周期变频正弦", {0, 1, 0, 0, 0, 0, 1, 2, nan, 0, 2}, true);
        row("by cycle too many cycles", "周期变频正弦", {0, 1, 0, 0, 0, 0, 0.001, 0.001, 1, 0, 1e6}, true);
        row("unknown type", "噪声", {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}, false);
        // Samples go out as floats: beyond float range they would be infinite.
        row("amplitude beyond float", "正弦", {0, 1e39, 0, 0, 1, 1, 0, 0, 0, 0, 0}, true);
        row("offset beyond float", "方波", {0, 1, 0, 3.5e38, 1, 1, 0, 0, 0, 0, 0}, true);
        row("amplitude and offset beyond float", "三角波", {0, 2e38, 0, -2e38, 1, 1, 0, 0, 0, 0, 0}, true);
        row("stepped amplitude beyond float", "时间变频正弦", {0, -1e39, 0, 0, 0, 0, 1, 3, 1, 1, 0}, true);
        row("largest float amplitude", "正弦", {0, 3.4e38, 0, 0, 1, 1, 0, 0, 0, 0, 0}, false);
    }

    // A flag set half way through a long generation ends it there, with
    // nothing, within a few milliseconds.
    // A cancel is seen within milliseconds wherever it comes, also while the
    // wave's buffer is still fresh memory: on some machines the page faults
    // of the largest wave's 96 MB take hundreds of milliseconds, which a
    // generation must not sit through before its next look at the flag.
    void generation_cancelled_while_it_runs_data()
    {
        QTest::addColumn<int>("shape");  // 0 sine, 1 stepped sine, 2 stepped sine of one segment
        QTest::addColumn<bool>("early"); // the flag early in the fill rather than half way
        QTest::addRow("sine of 6,000,000 samples") << 0 << false;
        QTest::addRow("stepped sine of 5,900,000 samples") << 1 << false;
        QTest::addRow("sine of 6,000,000 samples, flag in its first tenth") << 0 << true;
        QTest::addRow("stepped sine of one 6,000,000-sample segment, flag in its first tenth") << 2 << true;
    }

    void generation_cancelled_while_it_runs()
    {
        QFETCH(int, shape);
        QFETCH(bool, early);
        auto generate = [shape](std::atomic<bool> const* cancel) {
            switch (shape) {
            case 1:
                return wave::sin_change_time_generate(1, 0, 0, 5000, 1e-6, 5005.9, 1e-9, 10000, cancel);
            case 2:
                return wave::sin_change_time_generate(1, 0, 0, 1, 1, 1, 600, 10000, cancel);
            default:
                return wave::sin_generate(1, 0, 0, 1, 600, 10000, cancel);
            }
        };
        std::atomic<bool> cancel{false};
        // How long the generation went on after the flag is judged by the
        // processor time this thread spent from the flag to the return: a
        // busy machine that holds the thread back adds wall time, not that.
        clockid_t const generator_clock = this_thread_cpu_clock();
        auto generator_ns = [generator_clock] { return cpu_ns(generator_clock); };
        QElapsedTimer t;
        t.start();
        qint64 const whole_cpu_before = generator_ns();
        int const whole_size = generate(&cancel).size();
        QVERIFY(whole_size >= 5900000);
        qint64 const whole_ns = t.nsecsElapsed();
        qint64 const whole_cpu = generator_ns() - whole_cpu_before;
        // The controls, all on this build and this machine, in this run.
        // What a generation cannot avoid after the flag: giving back its
        // buffer of the whole wave, touched in full or hardly at all. It is
        // cheap, but a sanitizer's allocator poisons and recycles such a
        // buffer at a cost of tens of milliseconds, which varies with what
        // it holds: the most of a few. What it cannot avoid before its first
        // look: allocating that buffer, which such an allocator also pays
        // for in shadow memory: the most of a few. And what fresh memory
        // costs here: a whole wave's buffer allocated and filled with zeros,
        // the least of a few.
        struct controls_t
        {
            qint64 allocate = 0;
            qint64 give_back = 0;
            qint64 fresh = std::numeric_limits<qint64>::max();
        };
        auto const measure_controls = [&] {
            controls_t c;
            for (int i = 0; i < 3; ++i) {
                qint64 const before_reserve = generator_ns();
                QVector<wave_data> reserved;
                reserved.reserve(whole_size);
                qint64 const reserved_at = generator_ns();
                c.allocate = std::max(c.allocate, reserved_at - before_reserve);
                reserved = QVector<wave_data>();
                qint64 const before_fill = generator_ns();
                c.give_back = std::max(c.give_back, before_fill - reserved_at);
                QVector<wave_data> buffer(whole_size);
                qint64 const before = generator_ns();
                c.fresh = std::min(c.fresh, before - before_fill);
                buffer = QVector<wave_data>();
                c.give_back = std::max(c.give_back, generator_ns() - before);
            }
            return c;
        };
        // Touching the buffer, beyond allocating it: what a generation that
        // looked at its flag only after touching its whole buffer would
        // still have ahead of it after an early flag, nearly all of it. The
        // flag is seen within half of that (at least 5 ms): measured here, a
        // slower build or machine scales the bound with the work it judges.
        auto const touch_of = [](controls_t const& c) { return std::max<qint64>(0, c.fresh - c.allocate); };
        auto const bound_of = [&](controls_t const& c) { return std::max<qint64>(5000000, touch_of(c) / 2); };
        controls_t const first_controls = measure_controls();
        // A machine short of free memory now and then makes a page fault
        // wait for the kernel to reclaim some, which the thread's processor
        // time counts: one such moment after the flag is no fault of the
        // generation. The best of a few runs counts, each judged against the
        // controls measured right after it (what memory costs drifts with
        // what the machine does meanwhile); a generation that does not look
        // at its flag in time is late in every run.
        double best_share = std::numeric_limits<double>::max();
        QString closest;
        int conclusive = 0;
        for (int attempt = 0; attempt < 8 && conclusive < 5 && best_share >= 1.0; ++attempt) {
            cancel = false;
            std::atomic<qint64> start_cpu{generator_ns()};
            std::atomic<qint64> set_at{0};
            std::atomic<qint64> set_cpu{0};
            t.restart();
            // Once the generation has done half of a whole wave's work, well
            // inside the sample loop (a stepped sine first counts its
            // samples); or once it has allocated its buffer and spent a
            // tenth of what touching it costs, while the buffer is still
            // being touched for the first time. The allocation comes before
            // any look at the flag can: a flag set inside it would charge
            // the generation with it. Both are read on the generating
            // thread's processor clock, so a busy machine does not move the
            // flag past the end.
            qint64 const flag_after = early ? first_controls.allocate + touch_of(first_controls) / 10 : whole_cpu / 2;
            std::thread setter([&] {
                while (generator_ns() - start_cpu < flag_after && t.nsecsElapsed() < 4 * whole_ns)
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                set_cpu = generator_ns();
                set_at = t.nsecsElapsed();
                cancel = true;
            });
            QVector<wave_data> const got = generate(&cancel); // freed after the clock is read
            qint64 const returned_at = t.nsecsElapsed();
            qint64 const returned_cpu = generator_ns();
            bool const empty = got.isEmpty();
            setter.join();
            controls_t const after = measure_controls();
            qInfo() << "whole" << whole_ns / 1e6 << "ms (" << whole_cpu / 1e6 << "ms of work); flag set at"
                    << set_at / 1e6 << "ms (" << (set_cpu - start_cpu) / 1e6 << "ms of work), returned at"
                    << returned_at / 1e6 << "ms, having worked" << (returned_cpu - set_cpu) / 1e6
                    << "ms after it; fresh memory for a whole wave costs" << after.fresh / 1e6 << "ms (allocating it"
                    << after.allocate / 1e6 << "ms), giving it back" << after.give_back / 1e6 << "ms";
            // A whole wave that came back just after the flag may have been
            // done before the flag was set (a busy machine may wake the
            // setter late): such a run proves nothing and is tried again.
            if (!empty && returned_at < set_at + 5000000)
                continue;
            ++conclusive;
            QVERIFY2(empty, "a generation went on after its cancel flag was set");
            qint64 const excess = returned_cpu - set_cpu - after.give_back;
            qint64 const bound = bound_of(after);
            double const share = double(excess) / double(bound);
            if (share < best_share) {
                best_share = share;
                closest = QStringLiteral("%1 ms of work after it beyond giving back its buffer (bound %2 ms: half "
                                         "of what touching a whole wave's fresh buffer costs here)")
                              .arg(excess / 1e6)
                              .arg(bound / 1e6);
            }
        }
        if (conclusive == 0)
            QSKIP("the flag never came before the end of the generation; machine too busy");
        QVERIFY2(best_share < 1.0, qPrintable(QStringLiteral("a generation took long to see its cancel flag: %1, in "
                                                             "the best of %2 runs")
                                                  .arg(closest)
                                                  .arg(conclusive)));
    }

    // Stepped sines of many short segments take time in proportion to their
    // samples, as a plain sine of as many samples does (measured alongside).
    void stepped_sines_are_linear_data()
    {
        QTest::addColumn<bool>("by_time");
        QTest::addColumn<QVector<double>>("p"); // start Hz, step, end Hz, change time or cycles
        QTest::addRow("by time 100-5000 Hz, 1 ms") << true << QVector<double>{100, 0.1, 5000, 0.001};
        QTest::addRow("by time one sample per segment") << true << QVector<double>{5000, 1e-6, 5005.9, 1e-9};
        QTest::addRow("by cycle 1 cycle from 10 Hz") << false << QVector<double>{10, 0.5, 5000, 1};
    }

    void stepped_sines_are_linear()
    {
        QFETCH(bool, by_time);
        QFETCH(QVector<double>, p);
        qint64 const count = by_time ? wave::sin_change_time_count(p[0], p[1], p[2], p[3])
                                     : wave::sin_change_cycle_count(p[0], p[1], p[2], int(p[3]));
        QVERIFY2(count > 100000, qPrintable(QString::number(count)));
        QElapsedTimer t;
        t.start();
        QVector<wave_data> const stepped = by_time
                                               ? wave::sin_change_time_generate(1, 0, 0, p[0], p[1], p[2], p[3], 10000)
                                               : wave::sin_change_cycle_generate(1, 0, 0, p[0], p[1], p[2], int(p[3]),
                                                                                 10000);
        qint64 const stepped_ns = t.nsecsElapsed();
        t.restart();
        QVector<wave_data> const plain = wave::sin_generate(1, 0, 0, 1, double(count) / 10000.0, 10000);
        qint64 const plain_ns = t.nsecsElapsed();
        QCOMPARE(stepped.size(), int(count));
        QCOMPARE(plain.size(), int(count));
        QCOMPARE(stepped.last().time, (count - 1) * 100000);
        qInfo() << count << "samples: stepped" << stepped_ns / 1e6 << "ms, plain sine" << plain_ns / 1e6 << "ms";
        // Each segment also costs a little walking; far below a factor of 20.
        QVERIFY2(stepped_ns < 20 * plain_ns + 50000000LL,
                 qPrintable(QString("%1 ms against %2 ms").arg(stepped_ns / 1e6).arg(plain_ns / 1e6)));
    }

    // The stepped sines are the segments sin_generate makes, joined by wave_add.
    void stepped_sines_are_their_joined_segments_data()
    {
        QTest::addColumn<bool>("by_time");
        QTest::addColumn<QVector<double>>("p"); // amp, phase, vert, start Hz, step, end Hz, change time or cycles
        QTest::addRow("by time up") << true << QVector<double>{2, 0.3, 1, 1, 0.7, 9, 0.37};
        QTest::addRow("by time one-sample first segment") << true << QVector<double>{1, 0, 0, 5000, 1, 5300, 1e-9};
        QTest::addRow("by time down") << true << QVector<double>{1, 0.1, -2, 40, -3.5, 2, 0.05};
        QTest::addRow("by cycle up") << false << QVector<double>{1.5, 0, 0.5, 3, 2.5, 30, 3};
    }

    void stepped_sines_are_their_joined_segments()
    {
        QFETCH(bool, by_time);
        QFETCH(QVector<double>, p);
        QVector<wave_data> expected;
        double f = p[3];
        for (int j = 0; double(j) <= (p[5] - p[3]) / p[4]; ++j) {
            double const d = by_time ? wave::change_time_segment(f, p[6]) : double(int(p[6])) / f;
            QVector<wave_data> const segment = wave::sin_generate(p[0], p[1], p[2], f, d, 10000);
            if (expected.isEmpty())
                expected = segment;
            else
                wave::wave_add(expected, segment);
            f = f + p[4];
        }
        QVector<wave_data> const got = by_time ? wave::sin_change_time_generate(p[0], p[1], p[2], p[3], p[4], p[5],
                                                                                p[6], 10000)
                                               : wave::sin_change_cycle_generate(p[0], p[1], p[2], p[3], p[4], p[5],
                                                                                 int(p[6]), 10000);
        QVERIFY(expected.size() > 10);
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            if (got.at(i).time != expected.at(i).time || got.at(i).value != expected.at(i).value)
                QFAIL(qPrintable(QString("sample %1 differs").arg(i)));
        }
    }

    // A set cancel flag ends a long generation at once, with nothing.
    void cancelled_generation_returns_nothing_data()
    {
        QTest::addColumn<int>("type");          // index in the waveform thread's table
        QTest::addColumn<QVector<double>>("p"); // amp, f or start Hz, T or step, end Hz, change time or cycles
        QTest::addRow("sine") << 2 << QVector<double>{1, 1, 600, 0, 0};
        QTest::addRow("sawtooth") << 7 << QVector<double>{1, 1, 600, 0, 0};
        QTest::addRow("chirp") << 3 << QVector<double>{1, 1, 600, 100, 0};
        QTest::addRow("by time") << 4 << QVector<double>{1, 100, 0.1, 5000, 0.001};
        QTest::addRow("by cycle") << 5 << QVector<double>{1, 10, 0.01, 100, 2};
    }

    void cancelled_generation_returns_nothing()
    {
        QFETCH(int, type);
        QFETCH(QVector<double>, p);
        auto generate = [&](std::atomic<bool> const* cancel) {
            switch (type) {
            case 2:
                return wave::sin_generate(p[0], 0, 0, p[1], p[2], 10000, cancel);
            case 7:
                return wave::sawtooth_generate(p[0], 0, 0, p[1], p[2], 10000, cancel);
            case 3:
                return wave::sin_change_frequency_generate(p[0], 0, 0, p[1], p[3], p[2], 10000, cancel);
            case 4:
                return wave::sin_change_time_generate(p[0], 0, 0, p[1], p[2], p[3], p[4], 10000, cancel);
            default:
                return wave::sin_change_cycle_generate(p[0], 0, 0, p[1], p[2], p[3], int(p[4]), 10000, cancel);
            }
        };
        std::atomic<bool> cancel{true};
        QElapsedTimer t;
        t.start();
        QVERIFY(generate(&cancel).isEmpty());
        qint64 const cancelled_ns = t.nsecsElapsed();
        cancel = false;
        t.restart();
        QVERIFY(generate(&cancel).size() > 500000);
        qint64 const whole_ns = t.nsecsElapsed();
        QVERIFY2(cancelled_ns * 5 < whole_ns, qPrintable(QString("%1 against %2").arg(cancelled_ns).arg(whole_ns)));
    }

    void refusals()
    {
        QFETCH(QString, type);
        QFETCH(QVector<double>, p);
        QFETCH(bool, refused);
        QElapsedTimer t;
        t.start();
        QString const why = WaveThread::refusal(type, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9],
                                                p[10]);
        QCOMPARE(!why.isEmpty(), refused);
        // The generators themselves must return promptly on the same input.
        QVector<wave_data> w;
        switch (WaveThread::wave_type_index(type)) {
        case 0:
            w = wave::square_generate(p[1], p[2], p[3], p[4], p[5], 10000);
            break;
        case 1:
            w = wave::triangle_generate(p[1], p[2], p[3], p[4], p[5], 10000);
            break;
        case 2:
            w = wave::sin_generate(p[1], p[2], p[3], p[4], p[5], 10000);
            break;
        case 3:
            w = wave::sin_change_frequency_generate(p[1], p[2], p[3], p[6], p[7], p[5], 10000);
            break;
        case 4:
            w = wave::sin_change_time_generate(p[1], p[2], p[3], p[6], p[8], p[7], p[9], 10000);
            break;
        case 5:
            w = wave::sin_change_cycle_generate(p[1], p[2], p[3], p[6], p[8], p[7], int(p[10]), 10000);
            break;
        case 6:
            w = wave::trapezoid_generate(p[1], p[2], p[3], p[4], p[5], 10000);
            break;
        case 7:
            w = wave::sawtooth_generate(p[1], p[2], p[3], p[4], p[5], 10000);
            break;
        default:
            break;
        }
        QVERIFY(w.size() <= wave::max_samples);
        QVERIFY2(t.elapsed() < 5000, "a generator did not return promptly");
    }

    void sawtooth_without_a_period_is_empty()
    {
        QVERIFY(wave::sawtooth_generate(1, 0, 0, 20000, 1, 10000).isEmpty());
        QVERIFY(wave::sawtooth_generate(1, 0, 0, 0, 1, 10000).isEmpty());
        QVERIFY(wave::sawtooth_generate(1, std::nan(""), 0, 1, 1, 10000).isEmpty());
    }

    // ---- the waveform thread ----

    void type_names_in_both_languages_data()
    {
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::addColumn<int>("index");
        QTest::addRow("square") << "方波"
                                << "square" << 0;
        QTest::addRow("triangle") << "三角波"
                                  << "triangle" << 1;
        QTest::addRow("sine") << "正弦"
                              << "sine" << 2;
        QTest::addRow("chirp") << "线性变频正弦"
                               << "linear chirp" << 3;
        QTest::addRow("by time") << "时间变频正弦"
                                 << "stepped sine, timed" << 4;
        QTest::addRow("by cycle") << "周期变频正弦"
                                  << "stepped sine, by periods" << 5;
        QTest::addRow("trapezoid") << "梯形波"
                                   << "trapezoid" << 6;
        QTest::addRow("sawtooth") << "锯齿波"
                                  << "sawtooth" << 7;
    }

    void type_names_in_both_languages()
    {
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        QFETCH(int, index);
        QCOMPARE(WaveThread::wave_type_index(chinese), index);
        QCOMPARE(WaveThread::wave_type_index(english), -1);
        QTranslator en;
        QVERIFY(en.load(QStringLiteral("://Language/linguist_en.qm")));
        QCoreApplication::installTranslator(&en);
        int const english_index = WaveThread::wave_type_index(english);
        int const chinese_index = WaveThread::wave_type_index(chinese);
        QCoreApplication::removeTranslator(&en);
        QCOMPARE(english_index, index);
        QCOMPARE(chinese_index, -1);
    }

    void generate_fills_buffer_and_preview()
    {
        Registry r;
        WaveThread wt(r.registry, r.clock);
        wt.wave_generate_slot(dev_a, QStringLiteral("正弦"), false, 2.0, 1.0, 0.0, 0.5, 2.0, 0.25, 0, 0, 0, 0, 0);
        Cd& cd = r.cd(dev_a);
        auto const samples = samples_of(cd.gen_wave_set);
        QCOMPARE(samples.size(), 2500);
        QCOMPARE(samples.at(1).time, qint64(100000));
        QCOMPARE(samples.at(1).value, float(std::sin(full_turn / 5000.0) + 0.5));
        {
            QReadLocker lock(&cd.gen_wave_set.lock);
            QCOMPARE(cd.gen_wave_set.is_period, false);
            QCOMPARE(cd.gen_wave_set.start_time, qint64(2000000000));
            QCOMPARE(cd.gen_wave_set.period, qint64(250000000)); // set even without looping
        }
        // The preview: the same values at their play times on the clock.
        bool ok = false;
        auto const back = cd.get_timedata_back(cd.gen_wave_set.chart, ok);
        QVERIFY(ok);
        QCOMPARE(back.time, qint64(2000000000) + 2499 * 100000);
        QCOMPARE(level0_size(cd.gen_wave_set.chart), 2500);

        // A second generation replaces both; the other actuator is untouched.
        wt.wave_generate_slot(dev_a, QStringLiteral("方波"), true, 0.0, 1.0, 0.0, 0.0, 1.0, 0.01, 0, 0, 0, 0, 0);
        QCOMPARE(samples_of(cd.gen_wave_set).size(), 100);
        QCOMPARE(level0_size(cd.gen_wave_set.chart), 100);
        QCOMPARE(samples_of(r.cd(dev_b).gen_wave_set).size(), 0);
    }

    void nothing_changes_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("frequency");
        QTest::addRow("unknown type") << dev_a << "噪声" << 1.0;
        QTest::addRow("unknown address") << "127.0.50.99"
                                         << "正弦" << 1.0;
        QTest::addRow("not an address") << "no.such.host"
                                        << "正弦" << 1.0;
        QTest::addRow("refused request") << dev_a << "锯齿波" << 0.0;
    }

    void nothing_changes()
    {
        QFETCH(QString, ip);
        QFETCH(QString, type);
        QFETCH(double, frequency);
        Registry r;
        WaveThread wt(r.registry, r.clock);
        wt.wave_generate_slot(dev_a, QStringLiteral("正弦"), true, 1.0, 1.0, 0.0, 0.0, 1.0, 0.01, 0, 0, 0, 0, 0);
        wt.wave_generate_slot(ip, type, false, 3.0, 1.0, 0.0, 0.0, frequency, 1.0, 0, 0, 0, 0, 0);
        Cd& cd = r.cd(dev_a);
        QCOMPARE(samples_of(cd.gen_wave_set).size(), 100);
        QReadLocker lock(&cd.gen_wave_set.lock);
        QCOMPARE(cd.gen_wave_set.start_time, qint64(1000000000));
        QCOMPARE(cd.gen_wave_set.is_period, true);
    }

    void generation_for_an_unstarted_thread_changes_nothing()
    {
        Registry r;
        WaveThread wt(r.registry, r.clock);
        wt.wave_generate_slot(dev_unstarted, QStringLiteral("正弦"), true, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0);
        wt.wave_copy_slot(dev_unstarted, QStringLiteral("position"), 1, 1);
        QVERIFY(r.registry.get_dev_manager(QHostAddress(dev_unstarted))->thread == nullptr);
    }

    void copy_fills_play_slot_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("slot"); // 0 position 1 velocity 2 current 3 PD 4 torque
        QTest::addColumn<float>("torque_ff");
        QTest::addColumn<float>("velocity_ff");
        QTest::addRow("position") << "position" << 0 << 1.5f << 2.5f;
        QTest::addRow("velocity") << "velocity" << 1 << 1.5f << -7.0f;
        QTest::addRow("current") << "current" << 2 << -7.0f << -7.0f;
        QTest::addRow("PD") << "PD" << 3 << 1.5f << 2.5f;
        QTest::addRow("torque") << "torque" << 4 << -7.0f << -7.0f;
    }

    void copy_fills_play_slot()
    {
        QFETCH(QString, type);
        QFETCH(int, slot);
        QFETCH(float, torque_ff);
        QFETCH(float, velocity_ff);
        Registry r;
        Cd& cd = r.cd(dev_a);
        Cd::set_data_t* play[] = {&cd.position_set, &cd.velocity_set, &cd.current_set, &cd.pd_set, &cd.torque_set};
        for (Cd::set_data_t* s : play) {
            s->torque_ff = -7.0f; // marks "unchanged"
            s->velocity_ff = -7.0f;
        }
        WaveThread wt(r.registry, r.clock);
        wt.wave_generate_slot(dev_a, QStringLiteral("三角波"), true, 4.0, 1.0, 0.0, 0.0, 5.0, 0.2, 0, 0, 0, 0, 0);
        wt.wave_copy_slot(dev_a, type, 1.5f, 2.5f);
        for (int i = 0; i < 5; ++i) {
            Cd::set_data_t& s = *play[i];
            QReadLocker lock(&s.lock);
            if (i != slot) {
                QVERIFY2(s.samples.isEmpty(), "another play slot was written");
                continue;
            }
            QCOMPARE(s.samples.size(), 2000);
            QCOMPARE(s.samples.at(7).value, samples_of(cd.gen_wave_set).at(7).value);
            QCOMPARE(s.is_period, true);
            QCOMPARE(s.start_time, qint64(4000000000));
            QCOMPARE(s.period, qint64(200000000));
            QCOMPARE(s.torque_ff, torque_ff);
            QCOMPARE(s.velocity_ff, velocity_ff);
            QCOMPARE(level0_size(s.chart), 0); // values sent only
        }
        // Copying again keeps the slot; a wrong type leaves everything.
        wt.wave_copy_slot(dev_a, QStringLiteral("Position"), 9.0f, 9.0f);
        QCOMPARE(play[slot]->torque_ff, torque_ff);
        QCOMPARE(cd.output_mode.load(), 0);
    }

    void play_switches_mode_after_copy()
    {
        Registry r;
        Cd& cd = r.cd(dev_a);
        WaveThread wt(r.registry, r.clock);
        wt.wave_generate_slot(dev_a, QStringLiteral("正弦"), true, 0, 1, 0, 0, 1, 0.01, 0, 0, 0, 0, 0);
        wt.wave_play_slot(dev_a, QStringLiteral("velocity"), 0, 0, 2);
        QCOMPARE(cd.output_mode.load(), 2);
        QCOMPARE(samples_of(cd.velocity_set).size(), 100);
        wt.wave_play_slot(dev_a, QStringLiteral("bogus"), 0, 0, 1);
        QCOMPARE(cd.output_mode.load(), 2);
    }

    // Requests queued in the waveform thread run in order: a copy sent right
    // after a long generation copies the complete wave, and the last of two
    // generations wins whole.
    void queued_requests_run_in_order()
    {
        Registry r;
        auto wt = std::make_unique<WaveThread>(r.registry, r.clock);
        wt->moveToThread(wt.get());
        wt->start();
        WaveThread* const w = wt.get();
        auto gen = [&](QString const& type, double frequency, double time_sum) {
            QMetaObject::invokeMethod(
                w,
                [=] {
                    w->wave_generate_slot(dev_a, type, true, 0.0, 1.0, 0.0, 0.0, frequency, time_sum, 0, 0, 0, 0, 0);
                },
                Qt::QueuedConnection);
        };
        gen(QStringLiteral("正弦"), 1.0, 30.0);
        QMetaObject::invokeMethod(
            w, [=] { w->wave_copy_slot(dev_a, QStringLiteral("position"), 0.0f, 0.0f); }, Qt::QueuedConnection);
        gen(QStringLiteral("方波"), 2.0, 0.5);
        Cd& cd = r.cd(dev_a);
        // Meanwhile streaming never sees a partial wave: either none or all.
        QElapsedTimer t;
        t.start();
        while (samples_of(cd.gen_wave_set).size() != 5000 && t.elapsed() < 20000) {
            int const n = samples_of(cd.gen_wave_set).size();
            QVERIFY2(n == 0 || n == 300000, qPrintable(QString::number(n)));
            QThread::msleep(1);
        }
        wt->quit();
        QVERIFY(wt->wait(20000));
        QCOMPARE(samples_of(cd.position_set).size(), 300000);
        QCOMPARE(samples_of(cd.gen_wave_set).size(), 5000);
        QCOMPARE(level0_size(cd.gen_wave_set.chart), 5000);
    }

    // A generation in the waveform thread and direct ones in this thread for
    // the same actuator never mix their samples or previews.
    void concurrent_generations_do_not_interleave()
    {
        Registry r;
        auto wt = std::make_unique<WaveThread>(r.registry, r.clock);
        wt->moveToThread(wt.get());
        wt->start();
        for (int round = 0; round < 3; ++round) {
            WaveThread* const w = wt.get();
            QMetaObject::invokeMethod(
                w,
                [=] {
                    w->wave_generate_slot(dev_a, QStringLiteral("正弦"), true, 0, 0, 0, 1.0, 1.0, 5.0, 0, 0, 0, 0, 0);
                },
                Qt::QueuedConnection);
            WaveThread local(r.registry, r.clock);
            local.wave_generate_slot(dev_a, QStringLiteral("正弦"), true, 0, 0, 0, 2.0, 1, 0.01, 0, 0, 0, 0, 0);
        }
        // The waveform thread has taken every request once one queued behind
        // them has run.
        std::atomic<bool> requests_taken{false};
        QMetaObject::invokeMethod(
            wt.get(), [&requests_taken] { requests_taken = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(requests_taken.load(), 20000);
        Cd& cd = r.cd(dev_a);
        // It draws a preview in slices between its requests, a slower machine
        // in more turns: it has drawn the last one once the chart holds as
        // many samples as the wave.
        auto const preview_drawn = [&] {
            int const wave = samples_of(cd.gen_wave_set).size();
            QReadLocker lock(&cd.gen_wave_set.chart.lock);
            return cd.gen_wave_set.chart.levels[0].size() == wave;
        };
        QTRY_VERIFY_WITH_TIMEOUT(preview_drawn(), 20000);
        wt->quit();
        QVERIFY(wt->wait(20000));
        auto const samples = samples_of(cd.gen_wave_set);
        QVERIFY(samples.size() == 100 || samples.size() == 50000);
        float const v = samples.first().value;
        for (auto const& s : samples)
            QCOMPARE(s.value, v);
        QReadLocker lock(&cd.gen_wave_set.chart.lock);
        QCOMPARE(cd.gen_wave_set.chart.levels[0].size(), samples.size());
        for (auto const& s : cd.gen_wave_set.chart.levels[0])
            QCOMPARE(s.value, v);
    }
};

QTEST_MAIN(TestMotionWave)
#include "tst_motion_wave.moc"
