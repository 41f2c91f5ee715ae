#include "link/dev_manager.h"

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/http_thread.h"
#include "link/udp_comm.h"
#include "link/udp_ctrl.h"
#include "link/udp_fast.h"
#include "link/udp_log.h"

#include <QDebug>
#include <QJsonValue>
#include <QMetaType>
#include <QPointer>
#include <QTimer>
#include <QWriteLocker>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>
#include <limits>

DevListManager::DevListManager()
    : QObject(nullptr)
{
    // Discovery replies cross from the comm thread by value.
    qRegisterMetaType<QHostAddress>("QHostAddress");
    connect(this, &DevListManager::add_dev_item_signal, this, &DevListManager::add_dev_item_slot);
}

DevListManager::~DevListManager()
{
    QWriteLocker locker(&lock);
    item_manager_vect.clear();
}

void DevListManager::add_dev_item_slot(QHostAddress host, QJsonObject root)
{
    int protocol_version = 2;
    const QJsonValue version = root.value(QStringLiteral("protocol_version"));
    if (version.isDouble()) {
        double const number = version.toDouble();
        // Only a whole number names a protocol; anything else names none.
        protocol_version = (std::isfinite(number) && number == std::trunc(number)
                            && number >= double(std::numeric_limits<int>::min())
                            && number <= double(std::numeric_limits<int>::max()))
                               ? int(number)
                               : 0;
    }
    auto const text = [&root](char const* key) {
        const QJsonValue value = root.value(QLatin1String(key));
        return value.isString() ? value.toString() : QString();
    };
    add_dev_item(host, text("type"), text("driver_version"), text("firmware_version"), text("mac_address"),
                 protocol_version);
}

void DevListManager::add_dev_item(QHostAddress const& address, QString const& type, QString const& driver_version,
                                  QString const& firmware_version, QString const& mac_address, int protocol_version)
{
    QWriteLocker locker(&lock);
    const quint32 key = address.toIPv4Address();
    for (auto const& entry : item_manager_vect) {
        if (entry->ipv4 != key)
            continue;
        if (entry->mac_address != mac_address) {
            // Nothing of the registry is touched below; let the channels read on.
            locker.unlock();
            emit duplicate_address_signal(address.toString().remove(QStringLiteral("::ffff:")));
        }
        return;
    }

    if (int(item_manager_vect.size()) >= max_devices) {
        qDebug() << "DevListManager: already" << max_devices << "actuators, the one at" << address.toString()
                 << "is not added";
        return;
    }

    auto entry = std::make_unique<DevItemManager>(address, type, driver_version, firmware_version, mac_address,
                                                  protocol_version);
    entry->motion.set_registry_lock(&lock);
    connect(entry.get(), &DevItemManager::rest_unconfirmed_signal, this, &DevListManager::rest_unconfirmed_signal);
    auto position = item_manager_vect.begin();
    while (position != item_manager_vect.end() && (*position)->ipv4 <= key)
        ++position;
    item_manager_vect.insert(position, std::move(entry));
}

void DevListManager::create_dev_item_thread(std::unique_ptr<UdpCommThread> const& comm,
                                            std::unique_ptr<UdpCtrlThread> const& ctrl,
                                            std::unique_ptr<UdpFastThread> const& fast,
                                            std::unique_ptr<UdpLogThread> const& log,
                                            std::unique_ptr<HttpThread> const& http)
{
    // The fast channel reads the registry and the threads itself; the
    // entries' motion owners end its streams through it.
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
        entry->motion.set_fast_channel(roads.fast.data());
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
    }
}

void DevListManager::clear_dev_item()
{
    bring_to_rest();
    QWriteLocker locker(&lock);
    for (auto const& entry : item_manager_vect) {
        if (entry->thread == nullptr)
            continue;
        entry->thread->quit();
        entry->thread->wait();
    }
    emit clearing_signal();
    item_manager_vect.clear();
}

void DevListManager::bring_to_rest()
{
    // The GUI thread is the registry's only writer; it reads it unlocked.
    QElapsedTimer waited;
    waited.start();
    QList<ActuatorThread*> told;
    QList<DevItemManager*> moving;
    for (auto const& entry : item_manager_vect) {
        bool const told_to_move = entry->motion.told_to_move();
        bool const running = entry->thread != nullptr && entry->thread->isRunning();
        if (entry->motion.rest() && running)
            told << entry->thread;
        if (told_to_move && running && entry->motion.watching_rest())
            moving << entry.get();
    }
    wait_for_words(told, waited);
    wait_for_rest(moving, waited);
}

void DevListManager::wait_for_rest(QList<DevItemManager*> const& moving, QElapsedTimer const& waited)
{
    if (moving.isEmpty())
        return;
    // The replies keep coming in the channels' threads meanwhile.
    for (;;) {
        bool resting = true;
        for (DevItemManager* entry : moving) {
            entry->motion.watch_rest();
            resting = resting && !entry->motion.watching_rest();
        }
        if (resting || waited.elapsed() >= rest_wait_ms)
            break;
        QThread::msleep(5);
    }
    for (DevItemManager* entry : moving) {
        if (entry->motion.watching_rest())
            qDebug() << "DevListManager:" << entry->ip_str << "has not reported rest; let go of after"
                     << waited.elapsed() << "ms";
    }
}

void DevListManager::wait_for_words(QList<ActuatorThread*> const& told, QElapsedTimer const& waited)
{
    if (told.isEmpty())
        return;
    // The words are on their way through the actuator threads, then the
    // control channel; each hands them on in order, so a mark queued behind
    // them in both says they left. Bounded: a stuck thread must not keep
    // the tool from ending.
    auto const marks = std::make_shared<std::atomic<int>>(0);
    for (ActuatorThread* thread : told)
        QMetaObject::invokeMethod(
            thread, [marks] { ++*marks; }, Qt::QueuedConnection);
    while (marks->load() < told.size() && waited.elapsed() < rest_wait_ms)
        QThread::msleep(1);
    QObject* const ctrl = ctrl_channel.data();
    if (ctrl == nullptr || marks->load() < told.size())
        return;
    auto const sent = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        ctrl, [sent] { *sent = true; }, Qt::QueuedConnection);
    while (!sent->load() && waited.elapsed() < rest_wait_ms)
        QThread::msleep(1);
    qDebug() << "DevListManager:" << told.size() << "actuators brought to rest in" << waited.elapsed() << "ms";
}

DevItemManager* DevListManager::get_selected_dev_manager() const
{
    return selection ? selection() : nullptr;
}

void DevListManager::set_selection_source(std::function<DevItemManager*()> source)
{
    selection = std::move(source);
}

QString DevListManager::get_selected_dev_ip() const
{
    DevItemManager* entry = get_selected_dev_manager();
    return entry != nullptr ? entry->ip_str : QString(QLatin1String(""));
}

DevItemManager* DevListManager::get_dev_manager(QHostAddress const& address) const
{
    for (auto const& entry : item_manager_vect) {
        if (entry->address.isEqual(address, QHostAddress::TolerantConversion))
            return entry.get();
    }
    return nullptr;
}

QVector<QString> DevListManager::get_all_dev_ip() const
{
    QVector<QString> result;
    result.reserve(int(item_manager_vect.size()));
    for (auto const& entry : item_manager_vect)
        result.append(entry->ip_str);
    return result;
}

std::vector<std::unique_ptr<DevItemManager>> const& DevListManager::get_item_manager_vect() const
{
    return item_manager_vect;
}
