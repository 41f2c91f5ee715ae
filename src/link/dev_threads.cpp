// Starting each actuator's thread and wiring it to the channels, and each
// joint's motion owner to the fast channel: the one place of the registry
// that knows the channels, which themselves know only the registry.
#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QWriteLocker>

namespace {

// How `entry`'s motion owner reaches the fast channel.
ActuatorMotion::FastRoad fast_road(QReadWriteLock& lock, QPointer<UdpFastThread> const& fast,
                                   DevItemManager const& entry)
{
    // The fast channel plays a stream while it holds the registry for
    // reading: taking it once for writing waits out a set-point being sent
    // at that moment, and no tick sends while it is held. Only a set-point
    // that closes a stream takes it, in a mode the channel plays.
    DevItemManager const* const joint = &entry;
    QReadWriteLock* const registry = &lock;
    return {[registry] { QWriteLocker barrier(registry); },
            [registry, fast, joint](int mode, float value) {
                if (fast.isNull() || !UdpFastThread::plays_mode(mode))
                    return false;
                QWriteLocker no_tick(registry);
                return fast->send_closing_set_point(*joint, mode, value);
            }};
}

} // namespace

void DevListManager::create_dev_item_thread(std::unique_ptr<UdpCommThread> const& comm,
                                            std::unique_ptr<UdpCtrlThread> const& ctrl,
                                            std::unique_ptr<UdpFastThread> const& fast,
                                            std::unique_ptr<UdpLogThread> const& log,
                                            std::unique_ptr<HttpThread> const& http)
{
    // The fast channel reads the registry and the threads itself; the
    // entries' motion owners end its streams through the road below.
    if (clock == nullptr) {
        qDebug() << "DevListManager: no shared clock, no actuator threads started";
        return;
    }
    start_threads(roads_t{comm.get(), ctrl.get(), fast.get(), log.get(), http.get()}, at_once);
}

void DevListManager::start_threads(roads_t const& roads, int limit)
{
    auto const& comm = roads.comm;
    auto const& ctrl = roads.ctrl;
    auto const& log = roads.log;
    auto const& http = roads.http;
    ctrl_channel = ctrl.data();

    QWriteLocker locker(&lock);
    int started = 0;
    for (auto const& entry : item_manager_vect) {
        if (entry->thread != nullptr)
            continue;
        if (started == limit) {
            // The rest in later turns of the event loop, as with the rows.
            QTimer::singleShot(0, this, [this, roads] { start_threads(roads, per_turn); });
            return;
        }
        ++started;
        auto* thread = new ActuatorThread(entry->address, entry->ip_str, entry->firmware_version, entry->driver_version,
                                          *clock, entry->protocol_version);
        entry->thread = thread;
        if (roads.fast)
            entry->motion.set_fast_road(fast_road(lock, roads.fast, *entry));
        thread->moveToThread(thread);

        // A missing channel (tests, partial set-ups) simply leaves that road
        // unconnected.
        if (http) {
            connect(thread, &ActuatorThread::http_ctrl_send_signal, http.data(), &HttpThread::http_send_slot);
            connect(thread, &ActuatorThread::http_ota_signal, http.data(), &HttpThread::http_ota_slot);
        }
        if (ctrl)
            connect(thread, &ActuatorThread::udp_ctrl_send_signal, ctrl.data(), &UdpCtrlThread::udp_ctrl_send_slot);
        if (comm)
            connect(thread, &ActuatorThread::udp_comm_send_signal, comm.data(), &UdpCommThread::udp_comm_send_slot);
        if (log)
            connect(thread, &ActuatorThread::udp_log_send_signal, log.data(), &UdpLogThread::udp_log_send_slot);
        // Received datagrams go into the thread's bounded inbox right in the
        // receiving thread, rather than one queued event each: a peer
        // sending faster than the thread decodes must not grow the heap.
        using Channel = ActuatorThread::Channel;
        auto const inbox = [thread](Channel channel) {
            return [thread, channel](QByteArray const& data, qlonglong time) {
                thread->take_datagram(channel, data, time);
            };
        };
        connect(entry.get(), &DevItemManager::http_signal, thread, inbox(Channel::http), Qt::DirectConnection);
        connect(entry.get(), &DevItemManager::udp_ctrl_signal, thread, inbox(Channel::ctrl), Qt::DirectConnection);
        connect(
            entry.get(), &DevItemManager::udp_comm_signal, thread,
            [thread](QByteArray const& data) { thread->take_datagram(Channel::comm, data, 0); }, Qt::DirectConnection);
        connect(entry.get(), &DevItemManager::udp_fast_signal, thread, inbox(Channel::fast), Qt::DirectConnection);
        connect(entry.get(), &DevItemManager::udp_log_signal, thread, inbox(Channel::log), Qt::DirectConnection);
        connect(entry.get(), &DevItemManager::tx_signal, thread, &ActuatorThread::udp_tx_slot);
        connect(entry.get(), &DevItemManager::tx_data_signal, thread, &ActuatorThread::udp_tx_data_slot);
        emit thread_created_signal(thread);

        thread->start(QThread::HighPriority);
        // An end taken over from the entry before this one goes on.
        entry->motion.thread_started();
    }
}
