#pragma once

// How late the GUI thread comes to its timers while some work runs: the
// judgement of every test that holds a piece of work off the GUI thread.

#include "thread_cpu.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

// The GUI thread's lateness: a 5 ms timer notes how much later than due
// each of its ticks comes. On a machine busy with other work any thread is
// now and then held up for a scheduler's while, flood or not; the judgement
// therefore takes the lateness that 90% of the ticks keep within (a GUI
// thread buried under a backlog is late on nearly every tick), and the
// worst tick is reported alongside. It also notes the processor time the
// thread spent between two ticks: the work that held the probe off, which a
// busy machine stretches far less than the wall time.
class LatenessProbe
{
public:
    LatenessProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            qint64 const now = clock.nsecsElapsed();
            lateness.push_back(std::max<qint64>(0, now - last - 5000000));
            at.push_back(now);
            last = now;
            qint64 const cpu_now = cpu_ns(cpu);
            cpu_between.push_back(cpu_now - last_cpu);
            last_cpu = cpu_now;
        });
        clock.start();
        last = clock.nsecsElapsed();
        last_cpu = cpu_ns(cpu);
        timer.start();
    }

    // Lateness in ms since the last reset: the worst tick, and the one that
    // 90% of the ticks keep within.
    double worst_ms() const
    {
        return lateness.empty() ? 0.0 : double(*std::max_element(lateness.begin(), lateness.end())) / 1e6;
    }
    double p90_ms() const
    {
        if (lateness.empty())
            return 0.0;
        std::vector<qint64> sorted = lateness;
        std::sort(sorted.begin(), sorted.end());
        return double(sorted[sorted.size() * 9 / 10]) / 1e6;
    }
    // The most processor time the thread spent between two ticks since the
    // last reset, in ms.
    double worst_cpu_ms() const
    {
        return cpu_between.empty() ? 0.0 : double(*std::max_element(cpu_between.begin(), cpu_between.end())) / 1e6;
    }
    // The processor time the thread spent in the worst tick's gap, in ms:
    // the rest of that gap it waited, or was not given a processor.
    double cpu_of_worst_ms() const
    {
        if (lateness.empty())
            return 0.0;
        auto const worst = std::max_element(lateness.begin(), lateness.end()) - lateness.begin();
        return double(cpu_between[size_t(worst)]) / 1e6;
    }
    void reset()
    {
        lateness.clear();
        at.clear();
        cpu_between.clear();
        last = clock.nsecsElapsed();
        last_cpu = cpu_ns(cpu);
    }
    int ticks() const { return int(lateness.size()); }
    // Tick i since the last reset: when it came (CLOCK_MONOTONIC ms, the
    // clock QElapsedTimer keeps here) and how late.
    // (From a reading of that clock now: msecsSinceReference() drops the
    // reference's part of a millisecond.)
    double tick_at_ms(int i) const
    {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6
               - double(clock.nsecsElapsed() - at[size_t(i)]) / 1e6;
    }
    double lateness_ms(int i) const { return double(lateness[size_t(i)]) / 1e6; }
    // The worst since the last reset, and a reset.
    double take_worst_ms()
    {
        double const ms = worst_ms();
        reset();
        return ms;
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    std::vector<qint64> lateness;
    std::vector<qint64> at;
    clockid_t const cpu = this_thread_cpu_clock();
    qint64 last_cpu = 0;
    std::vector<qint64> cpu_between;
};
