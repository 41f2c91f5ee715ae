// The GUI thread while the monitor page holds many curves: undocking the
// page into a window of its own, and a search that ends while its rows
// stand, may hold the thread little longer than the tool idle with the same
// curves does, measured in the same run, by a bound that grows with the
// control rows' time where a slower build or a busy machine makes those
// slower. 136 curves: 34 actuators with four
// quantities each, fed at 1 kHz by a thread of the test as the actuator
// threads would. The undock's own work is also counted in instructions
// under callgrind against control rows, a measure no busy machine moves.
//
// Addresses of this program: 127.0.8.251 (a search nobody answers),
// 127.0.8.2-40 (the entries; nothing answers them).
#include "callgrind_counts.h"
#include "discovery_crowd.h"
#include "lateness_probe.h"
#include "main_window_fixture.h"
#include "sanitizer.h"

#include <valgrind/callgrind.h>

#include <atomic>
#include <thread>

namespace {

constexpr int actuators = 34;
constexpr int quantities_per_actuator = 4; // position, velocity, current, torque
constexpr int curves = actuators * quantities_per_actuator;

void add_entries(MainWindow& window)
{
    for (int host = 2; host < 2 + actuators; ++host)
        window.dev_list_manager.add_dev_item(QHostAddress(QStringLiteral("127.0.8.%1").arg(host)),
                                             QStringLiteral("Actuator"), QStringLiteral("1.2.0.0"),
                                             QStringLiteral("0.3.0.6"), QStringLiteral("m%1").arg(host), 2);
}

// Samples of every curve, 1 kHz each, on the tool's clock, until stopped.
class Feeder
{
public:
    explicit Feeder(MainWindow& window)
    {
        for (auto const& entry : window.dev_list_manager.get_item_manager_vect())
            data.push_back(&entry->thread->control_data);
        clock = &window.clock;
        worker = std::thread([this] { run(); });
    }
    ~Feeder()
    {
        stop = true;
        worker.join();
    }

private:
    void run()
    {
        using CD = ActuatorThread::ActuatorControlData;
        CD::chart_data_t CD::*const buffers[] = {&CD::position, &CD::velocity, &CD::current, &CD::torque};
        qint64 last = clock->nsecsElapsed();
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            qint64 const now = clock->nsecsElapsed();
            for (qint64 t = last + 1000000; t <= now; t += 1000000) {
                float const v = float(std::sin(double(t) / 1e9));
                for (CD* cd : data) {
                    for (auto buffer : buffers)
                        cd->add_timedata_rt(v, t, cd->*buffer);
                }
                last = t;
            }
        }
    }

    std::vector<ActuatorThread::ActuatorControlData*> data;
    QElapsedTimer const* clock = nullptr;
    std::atomic<bool> stop{false};
    std::thread worker;
};

// Serves events for `ms`, then the worst lateness of the GUI thread's 5 ms
// timer since `probe` was reset.
double worst_over(LatenessProbe& probe, int ms)
{
    discovery_crowd::serve_until([] { return false; }, ms);
    return probe.worst_ms();
}

// The main window with 136 curves in its monitor page, shown docked, fed
// and drawn for a few seconds; measures of the GUI thread's lateness, each
// against the tool idle just before it.
struct CrowdedMonitor
{
    DesktopRecorder desktop;
    WorkDir work;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(loopback_link(silent_discovery));
    std::unique_ptr<Feeder> feeder;
    LatenessProbe probe;
    int next_host = 2 + actuators;

    // Fed, the curves drawn for a few seconds; not fed where only the GUI
    // thread's instructions are counted (a feeder under valgrind would take
    // the machine).
    bool open(bool fed = true)
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        add_entries(*window);
        if (!searched())
            return false;
        for (QString const& ip : window->dev_list_manager.get_all_dev_ip()) {
            for (int q = 0; q < quantities_per_actuator; ++q)
                monitor().add_(ip, q);
        }
        if (table().rowCount() != curves)
            return false;
        if (fed)
            feeder = std::make_unique<Feeder>(*window);
        single_click(form(*window).monitor_btn);
        // A few seconds of curves drawn before anything is timed.
        worst_over(probe, fed ? 3000 : 500);
        return monitor().isVisible();
    }
    ~CrowdedMonitor() { feeder.reset(); }

    Monitor& monitor() { return *window->monitor; }
    QTableWidget& table() { return *monitor().findChild<QTableWidget*>(QStringLiteral("tableWidget")); }

    // The end of a search, and every entry's row and thread made.
    bool searched()
    {
        discovery_crowd::end_search(*window);
        int const entries = window->dev_list_manager.get_all_dev_ip().size();
        discovery_crowd::serve_until(
            [&] {
                return discovery_crowd::device_list_widget(*window).count() >= entries
                       && discovery_crowd::all_threads_made(*window);
            },
            60000);
        return discovery_crowd::all_threads_made(*window);
    }

    // The wall time of as many control rows as the page has curves, the
    // best of three rounds: widget work of a fixed size, which a slower
    // build or a busy machine slows as it slows the undock.
    double control_rows_ms()
    {
        double best = std::numeric_limits<double>::max();
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            discovery_crowd::control_row_widgets(curves);
            best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        }
        return best;
    }

    // The worst lateness of the tool idle for two seconds.
    double idle()
    {
        probe.reset();
        return worst_over(probe, 2000);
    }

    // What `work` held the GUI thread, the idle tool just before it, and how
    // much beyond idle is allowed: bound_ms, or rows_bound times the
    // control rows of the same moment where a slower build or a busy
    // machine makes those slower.
    struct measured_t
    {
        double held = 0.0;
        double idle = 0.0;
        double allowed = 0.0;
        bool within() const { return held <= idle + allowed; }
        QString text() const
        {
            return QStringLiteral("held the GUI thread %1 ms, the idle tool %2 ms, allowed %3 ms beyond")
                .arg(held, 0, 'f', 1)
                .arg(idle, 0, 'f', 1)
                .arg(allowed, 0, 'f', 1);
        }
    };
    // Measures `work` against the idle tool just before it: measured again,
    // up to three times, only while the bound is missed (a busy machine may
    // hold any moment up). The last figures.
    template <typename Work>
    measured_t measure(char const* what, Work work)
    {
        measured_t m;
        for (int round = 0; round < 3; ++round) {
            m.idle = idle();
            double const rows = control_rows_ms();
            m.allowed = std::max(bound_ms, rows_bound * rows);
            probe.reset();
            work(round);
            m.held = worst_over(probe, 1500);
            qInfo().nospace() << what << ": the GUI thread held " << m.held << " ms at worst, the tool idle with "
                              << curves << " curves " << m.idle << " ms, " << m.held - m.idle << " ms beyond; "
                              << curves << " control rows " << rows << " ms";
            if (m.within())
                break;
        }
        return m;
    }

    // The plain build here: the undock 41-44 ms beyond idle, 136 control
    // rows 20-22 ms; bound_ms is about 9 times those rows. A sanitizer's
    // build beside a busy machine: the undock 210-700 ms beyond idle.
    static constexpr double rows_bound = 9.0;
    static constexpr double bound_ms = 200.0;
};

} // namespace

class TstAppMonitorLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { init_shell_resources(); }

    // A search ends: the rows' device choices take the list it found, the
    // same devices or one more.
    void search_with_many_rows_leaves_the_gui_thread_its_timers()
    {
        CrowdedMonitor crowd;
        QVERIFY(crowd.open());
        QStringList before;
        for (int r = 0; r < crowd.table().rowCount(); ++r)
            before << crowd.monitor().device_combo(r)->currentText();

        auto const same = crowd.measure("search, the same devices", [&](int) { QVERIFY(crowd.searched()); });
        auto const more = crowd.measure("search, one more device", [&](int) {
            QString const ip = QStringLiteral("127.0.8.%1").arg(crowd.next_host++);
            crowd.window->dev_list_manager.add_dev_item(QHostAddress(ip), QStringLiteral("Actuator"),
                                                        QStringLiteral("1.2.0.0"), QStringLiteral("0.3.0.6"),
                                                        QStringLiteral("m") + ip, 2);
            QVERIFY(crowd.searched());
        });
        for (auto const& m : {same, more})
            QVERIFY2(m.within(), qPrintable(QStringLiteral("a search ") + m.text()));
        // Every row still shows its device, among all that were found.
        int const found = crowd.window->dev_list_manager.get_all_dev_ip().size();
        for (int r = 0; r < crowd.table().rowCount(); ++r) {
            QComboBox* combo = crowd.monitor().device_combo(r);
            QCOMPARE(combo->currentText(), before.at(r));
            QCOMPARE(combo->count(), found);
        }
    }

    void undock_with_many_curves_leaves_the_gui_thread_its_timers()
    {
        CrowdedMonitor crowd;
        QVERIFY(crowd.open());
        auto const m = crowd.measure("undock", [&](int round) {
            if (round > 0) {
                single_click(form(*crowd.window).monitor_btn); // docked again
                QVERIFY(crowd.monitor().parentWidget() != nullptr);
                worst_over(crowd.probe, 1000);
            }
            double_click(form(*crowd.window).monitor_btn);
            QVERIFY(crowd.monitor().isWindow() && crowd.monitor().isVisible());
        });
        QVERIFY2(m.within(), qPrintable(QStringLiteral("the undock ") + m.text()));
    }

    // The undock's own work counted in instructions (see callgrind_counts.h),
    // per curve, against control rows counted the same way in the same run
    // (small styled rows of three labels, built, polished and laid out): the
    // measure that holds the cheaper undock whatever the machine.
    void undock_costs_a_few_control_rows_per_curve()
    {
#if defined(ORX_SANITIZER_ALLOCATOR)
        QSKIP("valgrind does not run a sanitizer's build");
#endif
        if (RUNNING_ON_VALGRIND) {
            count_the_undock();
            return;
        }
        QString failure;
        auto const counts = callgrind_counts::counted_run(QString::fromLatin1(QTest::currentTestFunction()),
                                                          QStringLiteral("TstAppMonitorLoad"), {"control", "undock"},
                                                          failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        double const control = double(counts.at(QStringLiteral("control"))) / (control_rounds * control_count);
        double const curve = double(counts.at(QStringLiteral("undock"))) / curves;
        qInfo().nospace() << "GUI thread, in instructions: a control row " << control / 1e6 << " M; the undock "
                          << double(counts.at(QStringLiteral("undock"))) / 1e9 << " G, " << curve / 1e6
                          << " M a curve, " << curve / control << " control rows";
        QVERIFY2(curve <= curve_bound * control,
                 qPrintable(QStringLiteral("the undock costs %1 control rows a curve, more than %2")
                                .arg(curve / control)
                                .arg(curve_bound)));
    }

private:
    // Under callgrind: the control, then the undock handler, each in a dump
    // of its own.
    void count_the_undock()
    {
        CrowdedMonitor crowd;
        QVERIFY(crowd.open(false));
        // The control's first polish of its kind done before it is counted.
        discovery_crowd::control_row_widgets(control_count);
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        for (int round = 0; round < control_rounds; ++round)
            discovery_crowd::control_row_widgets(control_count);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT("control");
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        emit form(*crowd.window).monitor_btn->doubleClicked();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT("undock");
        QVERIFY(crowd.monitor().isWindow() && crowd.monitor().isVisible());
    }

    static constexpr int control_count = 16;
    static constexpr int control_rounds = 4;
    static constexpr double curve_bound = 2.6;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstAppMonitorLoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_monitor_load.moc"
