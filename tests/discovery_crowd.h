#pragma once

// The end of a search that brought a crowd: 252 entries (every host of a
// subnet answering, spoofed or not), whose rows and actuator threads the
// main window makes in turns, and a probe of how the GUI thread keeps up
// meanwhile. Shared by the discovery bench and the test that holds its
// figure. Loopback only: the search goes to 127.0.8.251, which nobody
// answers, and the entries are 127.0.8.2-253.

#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/udp_comm.h"
#include "app/main_window.h"
#include "thread_cpu.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLabel>
#include <QListWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace discovery_crowd {

constexpr int entries = 252;

inline MainWindow::LinkSetup_t link()
{
    MainWindow::LinkSetup_t setup;
    setup.broadcast = QHostAddress(QStringLiteral("127.0.8.251"));
    return setup;
}

// The entries a search brought, as the comm channel adds them, before it
// says the search is over.
inline void add_entries(MainWindow& window)
{
    for (int host = 2; host < 2 + entries; ++host)
        window.dev_list_manager.add_dev_item(QHostAddress(QStringLiteral("127.0.8.%1").arg(host)),
                                             QStringLiteral("Actuator"), QStringLiteral("1.2.0.0"),
                                             QStringLiteral("0.3.0.6"), QStringLiteral("m%1").arg(host), 2);
}

// The comm channel says the search is over: the window makes the rows and
// the threads, in turns.
inline void end_search(MainWindow& window)
{
    emit window.udp_comm_thread->dev_find_ok_slot();
}

inline QListWidget& device_list_widget(MainWindow& window)
{
    auto* list = window.findChild<QListWidget*>(QStringLiteral("dev_list"));
    Q_ASSERT(list != nullptr);
    return *list;
}

// The two halves of the end of a search, apart: the device list's rows, then
// the actuator threads, each made in turns of the event loop.
inline void start_rows(MainWindow& window)
{
    window.device_list.show_dev_item(device_list_widget(window));
}

inline void start_threads(MainWindow& window)
{
    window.dev_list_manager.create_dev_item_thread(window.udp_comm_thread, window.udp_ctrl_thread,
                                                   window.udp_fast_thread, window.udp_log_thread, window.http_thread);
}

// Every entry has its row in the device list.
inline bool all_rows_made(MainWindow& window)
{
    return device_list_widget(window).count() >= entries;
}

// Every entry has its actuator thread.
inline bool all_threads_made(MainWindow& window)
{
    for (auto const& entry : window.dev_list_manager.get_item_manager_vect()) {
        if (entry->thread == nullptr)
            return false;
    }
    return true;
}

// Every entry has its row in the device list and its actuator thread.
inline bool all_made(MainWindow& window)
{
    return all_rows_made(window) && all_threads_made(window);
}

// The control of a row: `count` small rows of three labels, each row with a
// style sheet of its own, built, polished and laid out (not painted: a fresh
// picture each time made the control's own cost vary more than the work's).
// Work of the kind a turn of the device list does, of a fixed size and from
// no code under test.
inline void control_row_widgets(int count)
{
    for (int i = 0; i < count; ++i) {
        QWidget row;
        row.setStyleSheet(QStringLiteral("QLabel{font-size: 12px; color: rgb(255,255,255); background-color: "
                                         "rgba(255,255,255,0);} QWidget{background-color: rgb(19,30,42);}"));
        auto* layout = new QVBoxLayout(&row);
        for (int line = 0; line < 3; ++line)
            layout->addWidget(new QLabel(QStringLiteral("IP:127.0.8.%1 %2").arg(i).arg(line), &row));
        row.ensurePolished();
        row.resize(row.sizeHint());
        row.layout()->activate();
    }
}

// The control of a thread: `count` threads started and ended, the kernel's
// and Qt's share of starting an actuator thread.
inline void control_threads(int count)
{
    for (int i = 0; i < count; ++i) {
        QThread thread;
        thread.start();
        thread.quit();
        thread.wait();
    }
}

// A turn's worth of both: `count` rows and two threads.
inline void control_rows(int count)
{
    control_row_widgets(count);
    control_threads(2);
}

// Serves events until `done` holds or `ms` passed.
template <typename Done>
void serve_until(Done done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A 5 ms timer of the GUI thread that notes, per tick, how late it came
// and how much processor time the thread spent since the tick before: the
// longest piece of work the thread did without turning to its timers. A
// busy machine stretches the lateness, not the processor time.
class TickProbe
{
public:
    TickProbe()
    {
        clock.start();
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(period_ms);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            qint64 const now = clock.nsecsElapsed();
            qint64 const cpu = cpu_ns(thread_clock);
            late.push_back(std::max<qint64>(0, now - last - qint64(period_ms) * 1000000));
            work.push_back(cpu - last_cpu);
            last = now;
            last_cpu = cpu;
            if (beside) {
                // Timed apart and left out of the next tick's work.
                beside();
                last_cpu = cpu_ns(thread_clock);
                beside_work.push_back(last_cpu - cpu);
            }
        });
        timer.start();
        reset();
    }

    // A fixed piece of work done at every tick, whose processor time is
    // noted apart: a control measured at the same moments as the work
    // between the ticks, on whatever share of a core the thread had then.
    void set_beside(std::function<void()> work_at_tick) { beside = std::move(work_at_tick); }

    // Forget the ticks so far; the next one counts from now.
    void reset()
    {
        late.clear();
        work.clear();
        beside_work.clear();
        last = clock.nsecsElapsed();
        last_cpu = cpu_ns(thread_clock);
    }

    int ticks() const { return int(work.size()); }
    // Serves events until one more tick came, so that work done since the
    // last tick is counted (at most `ms`).
    void one_more_tick(int ms = 5000)
    {
        int const seen = ticks();
        serve_until([&] { return ticks() > seen; }, ms);
    }
    double worst_late_ms() const { return most(late); }
    double worst_work_ms() const { return most(work); }
    // The processor time between each two ticks, and of the work beside at each tick.
    std::vector<qint64> const& works() const { return work; }
    std::vector<qint64> const& beside_works() const { return beside_work; }

    static constexpr int period_ms = 5;

private:
    static double most(std::vector<qint64> const& values)
    {
        return values.empty() ? 0.0 : double(*std::max_element(values.begin(), values.end())) / 1e6;
    }

    QTimer timer;
    QElapsedTimer clock;
    clockid_t const thread_clock = this_thread_cpu_clock();
    qint64 last = 0;
    qint64 last_cpu = 0;
    std::vector<qint64> late;
    std::vector<qint64> work;
    std::function<void()> beside;
    std::vector<qint64> beside_work;
};

} // namespace discovery_crowd
