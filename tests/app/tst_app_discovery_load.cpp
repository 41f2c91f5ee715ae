// The GUI thread while a search that brought a crowd ends: the main window
// makes 252 rows and actuator threads in turns, and between two turns the
// thread must come back to its timers soon. Held two ways:
// - the processor time the GUI thread spends between two ticks of a 5 ms
//   timer (a busy machine does not stretch it) against a fixed piece of GUI
//   work timed the same way in the same run, so a slower or busier machine
//   moves both alike;
// - its work counted in instructions: callgrind counts the same for the same
//   work however busy or slow the machine, where processor time moves with
//   the caches and cores other work takes. Judged against control rows (a
//   styled row of three labels) counted the same way in the same run, so a
//   newer Qt or C library moves both alike; the rows and the threads apart,
//   so that either one's start growing dearer shows. That function runs
//   itself under valgrind: the outer run starts callgrind on it and reads the
//   counts it dumps; the inner run makes the rows and counts only the GUI
//   thread (collection is per thread and starts off).
//
// Addresses of this program: 127.0.8.251 (a search nobody answers),
// 127.0.8.2-253 (the entries; nothing is sent to them before the test ends).
#include "callgrind_counts.h"
#include "discovery_crowd.h"
#include "sanitizer.h"
#include "app/main_window.h"
#include "thread_cpu.h"
#include "widgets/kit_resources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <valgrind/callgrind.h>

#include <map>
#include <memory>


class TstAppDiscoveryLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        init_shell_resources();
        QVERIFY(work.isValid());
        QDir::setCurrent(work.path());
    }

    void crowd_leaves_the_gui_thread_its_timers()
    {
        using namespace discovery_crowd;
        // A machine busy with other work can crowd one arrival's ticks more
        // than the control's; a slower start of rows or threads is slower in
        // every arrival. So more arrivals are measured, each with a window
        // of its own, but only while the bound is missed.
        double work = 0.0;
        double control = 0.0;
        for (int round = 0; round < 3 && (round == 0 || work > bound * control); ++round) {
            auto window = std::make_unique<MainWindow>(link());
            window->show();
            add_entries(*window);
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            TickProbe probe;
            // The window's first layout and paint done before anything is timed.
            serve_until([] { return false; }, 500);
            // The control at every tick: it shares the moments, and the share of
            // a core, that the work between the ticks had.
            probe.set_beside([] { control_rows(control_count); });

            probe.reset();
            end_search(*window);
            serve_until([&] { return all_made(*window); }, 120000);
            QVERIFY(all_made(*window));
            probe.one_more_tick();

            // The work between two ticks against the control at each tick, both
            // on average over the arrival: every slower row or thread start
            // raises the one, and the machine's moments (a core shared, caches
            // taken by others) weigh on both alike.
            QVERIFY(probe.ticks() >= 3);
            work = 0.0;
            for (qint64 ns : probe.works())
                work += double(ns) / 1e6;
            control = 0.0;
            for (qint64 ns : probe.beside_works())
                control += double(ns) / 1e6;
            int const ticks = probe.ticks();
            qInfo().nospace() << "GUI thread while " << entries << " rows and threads were made: " << work / ticks
                              << " ms of its own work between two ticks on average over " << ticks << " ticks, "
                              << probe.worst_work_ms() << " ms at most, late by " << probe.worst_late_ms()
                              << " ms at worst; control (" << control_count
                              << " rows with a style sheet each, at every tick): " << control / ticks
                              << " ms on average; " << work / control << " times the control";
            work /= ticks;
            control /= ticks;
        }
        QVERIFY2(work <= bound * control,
                 qPrintable(QStringLiteral("%1 ms of work between two ticks on average, more than %2 times the "
                                           "control's %3 ms")
                                .arg(work)
                                .arg(bound)
                                .arg(control)));
    }


    void crowd_costs_a_few_control_rows_per_entry()
    {
#if defined(ORX_SANITIZER_ALLOCATOR)
        QSKIP("valgrind does not run a sanitizer's build");
#endif
        if (RUNNING_ON_VALGRIND) {
            count_the_crowd();
            return;
        }
        QString failure;
        auto const counts = callgrind_counts::counted_run(QString::fromLatin1(QTest::currentTestFunction()),
                                                          QStringLiteral("TstAppDiscoveryLoad"),
                                                          {"control", "rows", "threads"}, failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        double const control = double(counts.at(QStringLiteral("control"))) / (rounds * control_count);
        double const row = double(counts.at(QStringLiteral("rows"))) / discovery_crowd::entries;
        double const thread = double(counts.at(QStringLiteral("threads"))) / discovery_crowd::entries;
        qInfo().nospace() << "GUI thread, in instructions: a control row " << control / 1e6 << " M; a row " << row / 1e6
                          << " M, " << row / control << " control rows; an actuator thread " << thread / 1e6 << " M, "
                          << thread / control << " control rows";
        QVERIFY2(
            row <= row_bound * control,
            qPrintable(QStringLiteral("a row costs %1 control rows, more than %2").arg(row / control).arg(row_bound)));
        QVERIFY2(thread <= thread_bound * control,
                 qPrintable(QStringLiteral("an actuator thread costs %1 control rows, more than %2")
                                .arg(thread / control)
                                .arg(thread_bound)));
    }

private:
    // Under callgrind: the GUI thread's instructions for the control, then
    // for the rows and the threads of the crowd until each entry has its
    // own, each in a dump of its own.
    void count_the_crowd()
    {
        using namespace discovery_crowd;
        auto window = std::make_unique<MainWindow>(link());
        window->show();
        add_entries(*window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The window's first layout and paint, and the control's first
        // polish of its kind, done before anything is counted.
        serve_until([] { return false; }, 500);
        control_rows(control_count);

        // Counts what `work` and the events served until `done` holds cost
        // the GUI thread, in a dump named `label`.
        auto count = [](char const* label, auto work, auto done) {
            CALLGRIND_ZERO_STATS;
            CALLGRIND_TOGGLE_COLLECT;
            work();
            serve_until(done, 600000);
            CALLGRIND_TOGGLE_COLLECT;
            CALLGRIND_DUMP_STATS_AT(label);
        };
        count(
            "control",
            [] {
                for (int round = 0; round < rounds; ++round)
                    control_row_widgets(control_count);
            },
            [] { return true; });
        count(
            "rows", [&] { start_rows(*window); }, [&] { return all_rows_made(*window); });
        QVERIFY(all_rows_made(*window));
        count(
            "threads", [&] { start_threads(*window); }, [&] { return all_threads_made(*window); });
        QVERIFY(all_threads_made(*window));
    }

    static constexpr int control_count = 16;
    // The count: the control rows counted `rounds` times `control_count`.
    static constexpr int rounds = 4;
    // Counted here, the same to three figures in every run, idle or with a
    // busy thread on every core: a row 2.62 control rows, an actuator thread
    // 0.27. Before the rows' and threads' cheaper starts 6.71 and 0.54; with
    // only one of them undone, a row 3.62 (each row decoding its picture),
    // 4.37 (each row with a style sheet of its own) or 4.41 (rows inserted
    // one by one), a thread 0.52 (each building the protocol's tables).
    static constexpr double row_bound = 3.2;
    static constexpr double thread_bound = 0.4;
    // The load, measured on a shared 8-core machine: before the rows' and
    // threads' cheaper starts 7.6-8.5 times the control (7.0-9.1 with a busy thread
    // per core), after them 4.8-5.3 times (2.8-4.7).
    static constexpr double bound = 6.0;
    QTemporaryDir work;
};

QTEST_MAIN(TstAppDiscoveryLoad)

#include "tst_app_discovery_load.moc"
