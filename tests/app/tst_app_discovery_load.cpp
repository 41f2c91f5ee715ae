// The GUI thread while a search that brought a crowd ends: the main window
// makes 252 rows and actuator threads in turns, and between two turns the
// thread must come back to its timers soon. Judged by the processor time
// the GUI thread spends between two ticks of a 5 ms timer (a busy machine
// does not stretch it) against a fixed piece of GUI work timed the same way
// in the same run, so a slower or busier machine moves both alike.
//
// Addresses of this program: 127.0.8.251 (a search nobody answers),
// 127.0.8.2-253 (the entries; nothing is sent to them before the test ends).
#include "discovery_crowd.h"
#include "app/main_startup.h"
#include "widgets/kit_resources.h"
#include "app/main_window.h"
#include "thread_cpu.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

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

private:
    static constexpr int control_count = 16;
    // Measured on a shared 8-core machine: before the rows' and threads'
    // cheaper starts 7.6-8.5 times the control (7.0-9.1 with a busy thread
    // per core), after them 4.8-5.3 times (2.8-4.7).
    static constexpr double bound = 6.0;
    QTemporaryDir work;
};

QTEST_MAIN(TstAppDiscoveryLoad)

#include "tst_app_discovery_load.moc"
