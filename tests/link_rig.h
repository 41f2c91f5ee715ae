// The transport as the main window assembles it: registry, comm, ctrl and
// log channels (and the fast channel when the setting is on as the rig is
// made), and the end-of-search handler that starts the devices'
// threads (after `list_rows`, where a test of the pages lists them: see
// list_rig.h). Events of every actuator thread are collected for the tests.
#pragma once

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"
#include "link_sim.h"
#include "protocol/settings_flags.h"

#include <QSet>
#include <QtTest>

#include <functional>
#include <memory>


struct RigEvent
{
    QString str;
    QString state;
    QString ip;
    bool run = false; // came on update_run_signal
};

class Rig
{
public:
    // A null `broadcast` keeps the comm channel's own default.
    Rig(QElapsedTimer& clock, QHostAddress const& broadcast)
        : clock(clock)
    {
        qRegisterMetaType<QHostAddress>("QHostAddress");
        qRegisterMetaType<ActuatorProtocol::ActuatorTxData>("ActuatorProtocol::ActuatorTxData");
        registry.clock = &clock;
        comm = broadcast.isNull() ? std::make_unique<UdpCommThread>(2334, registry, clock)
                                  : std::make_unique<UdpCommThread>(2334, registry, clock, broadcast);
        ctrl = std::make_unique<UdpCtrlThread>(2333, registry, clock);
        log = std::make_unique<UdpLogThread>(6666, registry, clock);
        start_channel(*comm);
        start_channel(*ctrl, QThread::HighPriority);
        start_channel(*log);
        // Its 2 ms loop then polls and streams for every actuator, in place
        // of the actuator threads' timer.
        if (SettingsFlags::open_fast) {
            fast = std::make_unique<UdpFastThread>(2335, registry, clock);
            start_channel(*fast, QThread::HighestPriority);
        }
        QObject::connect(comm.get(), &UdpCommThread::dev_find_ok_slot, &registry, [this] { search_ended(); });
        // A search of more actuators than the registry starts at once starts
        // the rest in later turns of the event loop: their events count too.
        QObject::connect(&registry, &DevListManager::thread_created_signal, &registry,
                         [this](ActuatorThread* thread) { hook(thread); });
    }

    ~Rig() { shut_down(); }

    // The main window's shutdown: registry first, then the channels.
    bool shut_down()
    {
        if (comm == nullptr)
            return true;
        registry.clear_dev_item(DevListManager::LetGo::for_good);
        bool ok = stop_channel(*comm);
        ok = stop_channel(*ctrl) && ok;
        ok = stop_channel(*log) && ok;
        if (fast != nullptr)
            ok = stop_channel(*fast) && ok;
        if (http)
            ok = stop_channel(*http) && ok;
        http.reset();
        comm.reset();
        ctrl.reset();
        log.reset();
        fast.reset();
        return ok;
    }

    // The HTTP thread as the main window starts it (third-generation
    // configuration images and firmware), for a test that upgrades such an
    // actuator; before the search, so that the actuator threads are wired to
    // it. Its toasts are kept as "title/body".
    void start_http(int ota_port = HttpThread::default_ota_port)
    {
        http = std::make_unique<HttpThread>(registry, ota_port);
        QObject::connect(http.get(), &HttpThread::udp_comm_send_signal, comm.get(), &UdpCommThread::udp_comm_send_slot);
        QObject::connect(http.get(), &HttpThread::get_state_signal, &registry,
                         [this](QString const& title, QString const& body, QMap<QString, QVariant> const&) {
                             http_toasts << title + QLatin1Char('/') + body;
                         });
        start_channel(*http, QThread::HighPriority);
    }

    void dev_find() { QMetaObject::invokeMethod(comm.get(), &UdpCommThread::dev_find, Qt::QueuedConnection); }

    // One search, from request to threads started.
    bool search(int timeout_ms = 5000)
    {
        int const before = ends;
        dev_find();
        QElapsedTimer waited;
        waited.start();
        while (ends == before && waited.elapsed() < timeout_ms)
            QTest::qWait(20);
        return ends > before;
    }

    DevItemManager* entry(QString const& ip) const { return registry.get_dev_manager(QHostAddress(ip)); }

    // Waits for an event of that name from that device, after `from`. The
    // default is for a reply that must come: a busy machine may hold a
    // GUI thread up for seconds before it takes one.
    bool wait_event(QString const& name, QString const& ip, int from, int timeout_ms = 15000, RigEvent* found = nullptr)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            for (int i = from; i < events.size(); ++i) {
                if (events.at(i).str == name && events.at(i).ip == ip) {
                    if (found != nullptr)
                        *found = events.at(i);
                    return true;
                }
            }
            if (waited.elapsed() >= timeout_ms)
                return false;
            QTest::qWait(10);
        }
    }

    QElapsedTimer& clock;
    DevListManager registry;
    // The main window's device list at a search's end, before the threads.
    std::function<void()> list_rows;
    std::unique_ptr<UdpCommThread> comm;
    std::unique_ptr<UdpCtrlThread> ctrl;
    std::unique_ptr<UdpLogThread> log;
    std::unique_ptr<HttpThread> http; // only after start_http
    QStringList http_toasts;
    std::unique_ptr<UdpFastThread> fast;
    QList<RigEvent> events;
    int ends = 0;

private:
    void search_ended()
    {
        if (list_rows)
            list_rows();
        registry.create_dev_item_thread(comm, ctrl, fast, log, http);
        for (auto const& entry : registry.get_item_manager_vect()) {
            if (entry->thread != nullptr)
                hook(entry->thread);
        }
        ++ends;
    }

    void hook(ActuatorThread* thread)
    {
        if (hooked.contains(thread))
            return;
        hooked.insert(thread);
        QObject::connect(thread, &ActuatorThread::update_info_signal, &registry,
                         [this](QString const& str, QString const& state, QString const& ip) {
                             events << RigEvent{str, state, ip, false};
                         });
        QObject::connect(thread, &ActuatorThread::update_run_signal, &registry,
                         [this](QString const& str, QString const& state, QString const& ip) {
                             events << RigEvent{str, state, ip, true};
                         });
        QObject::connect(thread, &QObject::destroyed, &registry, [this, thread] { hooked.remove(thread); });
    }

    QSet<ActuatorThread*> hooked;
};

// The first position the actuator reports that was measured `ms` or more
// after now on `clock`: how a joint moved over a time is read from the
// samples' own times, which a busy machine does not shift as it does a
// wait. Its time is -1 when none came within a generous time-out.
inline ActuatorThread::TimeData position_after(ActuatorThread::ActuatorControlData& cd, QElapsedTimer const& clock,
                                               int ms)
{
    qint64 const from = clock.nsecsElapsed() + qint64(ms) * 1000000;
    ActuatorThread::TimeData sample;
    bool const came = QTest::qWaitFor(
        [&] {
            bool ok = false;
            sample = cd.get_timedata_back(cd.position, ok);
            return ok && sample.time >= from;
        },
        ms + 30000);
    if (!came) {
        qWarning() << "no position measured" << ms << "ms after" << (from / 1000000 - ms) << "ms";
        sample.time = -1;
    }
    return sample;
}
