// What the tests of the motion page stand on: a registry of actuators whose
// threads run but reach no network (no channel is made, so nothing is ever
// sent), the device list's rows, and the page built before the threads, as
// the main window builds it. The tests vary the entries (address,
// generation) and whether there is a page at all.
#pragma once

#include "channel_free_threads.h"
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "motion/run.h"
#include "selection_rows.h"
#include "test_helpers.h"
#include "ui_run.h"
#include "motion/wave_thread.h"
#include "widgets/notify_manager.h"
#include "widgets/notify_window.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QtTest>

#include <memory>

using Cd = ActuatorThread::ActuatorControlData;
using Tx = ActuatorProtocol::ActuatorTxData;

// One registry entry of an offline bench; its version strings are the ones
// a search of that generation finds.
struct MotionEntry
{
    QString ip;
    int generation = 2;
    QString mac;

    QString firmware() const { return generation == 3 ? QStringLiteral("3.0.1.2") : QStringLiteral("0.3.0.6"); }
};

class MotionBench
{
public:
    // Without `with_page` the bench is the registry alone: no page, and no
    // rows for a page to follow.
    explicit MotionBench(QList<MotionEntry> const& entries, bool with_page = true)
    {
        qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
        clock.start();
        rows.init(&list);
        registry.clock = &clock;
        for (MotionEntry const& e : entries)
            add(e);
        if (with_page) {
            rows.show_dev_item(list);
            run = std::make_unique<Run>(registry, clock, nullptr);
        }
        start_threads_without_channels(registry);
    }
    virtual ~MotionBench()
    {
        run.reset();
        registry.clear_dev_item();
    }

    // An entry whose thread is made by no one.
    void add(MotionEntry const& e)
    {
        registry.add_dev_item(QHostAddress(e.ip), QStringLiteral("Actuator"), QStringLiteral("1"), e.firmware(), e.mac,
                              e.generation);
    }

    // As a click on the device list's row.
    void select_row(int row)
    {
        list.setCurrentRow(row);
        emit list.itemClicked(list.item(row));
    }
    Cd& cd(QString const& ip) { return registry.get_dev_manager(QHostAddress(ip))->thread->control_data; }
    Ui_Run& ui() { return *run->ui; }

    QElapsedTimer clock;
    QListWidget list;
    DevListManager registry;
    SelectionRows rows{registry};
    std::unique_ptr<Run> run;
};

// The recorded page: two actuators, one of each protocol.
inline QString const old_ip = QStringLiteral("127.0.50.21");   // JSON protocol
inline QString const third_ip = QStringLiteral("127.0.50.22"); // register protocol

struct Sent
{
    QString ip;
    QString name;
    Tx data;
    qint64 ms;
};

// The bench's two actuators (one of each protocol), their page with its
// toasts; what the page sends is recorded at the entries.
struct MotionPage : MotionBench
{
    MotionPage()
        : MotionBench({{old_ip, 2, QStringLiteral("aa")}, {third_ip, 3, QStringLiteral("bb")}})
    {
        notify.setMaxCount(100000);
        notify.setDisplayTime(600000);
        run->notify_manager = &notify;
        run->notify_data = &ok_data;
        for (auto const& e : registry.get_item_manager_vect()) {
            DevItemManager* entry = e.get();
            QObject::connect(entry, &DevItemManager::tx_data_signal, &list,
                             [this, entry](QString const& name, Tx const& data) {
                                 sent.append({entry->ip_str, name, data, clock.elapsed()});
                             });
            QObject::connect(entry, &DevItemManager::tx_signal, &list, [this, entry](QString const& name) {
                sent.append({entry->ip_str, name, Tx(), clock.elapsed()});
            });
        }
    }
    ~MotionPage() override
    {
        run.reset();
        registry.clear_dev_item();
        for (NotifyWindow* w : notify.shownToasts())
            delete w;
    }

    void select(QString const& ip) { select_row(ip == old_ip ? 0 : 1); }
    void deselect() { list.setCurrentRow(-1); }
    QString last_toast() const { return last_toast_body(notify); }
    int toasts() const { return notify.shownToasts().size(); }
    QStringList names() const
    {
        QStringList out;
        for (Sent const& s : sent)
            out << s.name;
        return out;
    }
    void fresh_position(QString const& ip, float value)
    {
        cd(ip).add_timedata_rt(value, clock.nsecsElapsed(), cd(ip).position);
    }

    NotifyManager notify;
    QVariantMap ok_data{{QStringLiteral("icon"), QStringLiteral(":img/ok.svg")}};
    QList<Sent> sent;
};

inline QVector<ActuatorThread::TimeData> samples_of(Cd::set_data_t& set)
{
    QReadLocker lock(&set.lock);
    return set.samples;
}

// A copy of its own, made under the lock: a copy that shared the vector
// would leave the thread that fills it checking a reference count the
// thread sanitizer cannot order against this thread's reads (see below).
inline QVector<ActuatorThread::TimeData> level0_of(Cd::chart_data_t& chart)
{
    QReadLocker lock(&chart.lock);
    QVector<ActuatorThread::TimeData> const& level = chart.levels[0];
    return QVector<ActuatorThread::TimeData>(level.cbegin(), level.cend());
}

// Counted under the lock, without a copy: a copy shares the vector with the
// thread that fills it, and Qt's check of whether it is still shared is one
// the thread sanitizer cannot order.
inline int level0_size(Cd::chart_data_t& chart)
{
    QReadLocker lock(&chart.lock);
    return chart.levels[0].size();
}

inline void connect_wave(Run& run, WaveThread& wt)
{
    WaveThread* w = &wt;
    QObject::connect(&run, &Run::wave_generate_signal, w, &WaveThread::wave_generate_slot);
    QObject::connect(&run, &Run::wave_play_signal, w,
                     [w](QString const& ip, QString const& type, double tff, double vff, int mode, qint64 ticket) {
                         w->wave_play_slot(ip, type, float(tff), float(vff), mode, ticket);
                     });
}

// Stopped and waited for however the test ends.
inline std::shared_ptr<WaveThread> start_wave_thread(Run& run, DevListManager& registry, QElapsedTimer& clock)
{
    auto* wt = new WaveThread(registry, clock);
    connect_wave(run, *wt);
    wt->moveToThread(wt);
    wt->start();
    return std::shared_ptr<WaveThread>(wt, [](WaveThread* t) {
        t->quit();
        t->wait();
        delete t;
    });
}
inline std::shared_ptr<WaveThread> start_wave_thread(MotionBench& p)
{
    return start_wave_thread(*p.run, p.registry, p.clock);
}
inline void stop_wave_thread(std::shared_ptr<WaveThread>& wt)
{
    wt.reset();
}
