/*
 * Keeps one entry per actuator address, in ascending IPv4 order, built from the JSON of discovery
 * replies. Clearing runs in a fixed order: the joints are told to rest, ends not yet confirmed are
 * saved, the threads are stopped and the entries destroyed. A saved end outlives its entry and
 * goes to the next one added at the same address. Changes to the list happen under the write lock,
 * while the GUI thread, its only writer, reads it unlocked.
 */
#include "link/dev_manager.h"

#include "link/actuator_thread.h"
#include "link/dev_item.h"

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
    // A missing or non-numeric version leaves 2. A number is range-checked before the cast, which
    // would be undefined outside int: 3.0 gives 3, while 2.5 or 1e12 gives 0.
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
        // The same MAC is the known actuator answering again: its entry stays as first filled in.
        // Another MAC at this address is only announced, and the first entry stays too.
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
    connect(entry.get(), &DevItemManager::rest_unconfirmed_signal, this, &DevListManager::rest_unconfirmed_signal);
    connect(entry.get(), &DevItemManager::upgrade_refused_signal, this, &DevListManager::upgrade_refused_signal);
    // Adopted once, then forgotten, so a later entry at this address does not receive the same end
    // again.
    auto const kept = carried_ends.find(key);
    if (kept != carried_ends.end()) {
        // The end given to the entry before this one is still to land.
        entry->motion.adopt(kept->second);
        carried_ends.erase(kept);
    }
    // Keeps the list sorted: with keys 10, 20 and 30, a new 25 stops at 30 and goes in before it.
    auto position = item_manager_vect.begin();
    while (position != item_manager_vect.end() && (*position)->ipv4 <= key)
        ++position;
    item_manager_vect.insert(position, std::move(entry));
}

// The orders to rest travel through the actuator threads' event loops, so they must go out before
// quit(). The write lock is taken only after the waiting, which leaves the channel threads free to
// read the registry and deliver the replies being watched for.
void DevListManager::clear_dev_item(LetGo how)
{
    bring_to_rest(how);
    carry_ends();
    QWriteLocker locker(&lock);
    for (auto const& entry : item_manager_vect) {
        if (entry->thread == nullptr)
            continue;
        entry->thread->quit();
        entry->thread->wait();
    }
    // Emitted between stopping the threads and destroying the entries, so a directly connected
    // slot can still reach them; the write lock is held meanwhile.
    emit clearing_signal();
    item_manager_vect.clear();
}

void DevListManager::carry_ends()
{
    QStringList unconfirmed;
    for (auto const& entry : item_manager_vect) {
        if (!entry->motion.unconfirmed_end())
            continue;
        // Replaces an end kept earlier for this address; only the latest one is carried.
        carried_ends[entry->ipv4] = entry->motion.carried();
        unconfirmed << entry->ip_str;
    }
    if (unconfirmed.isEmpty())
        return;
    qDebug() << "DevListManager: let go of with the end not confirmed:" << unconfirmed;
    emit ends_unconfirmed_signal(unconfirmed);
}

void DevListManager::bring_to_rest(LetGo how)
{
    // The GUI thread is the registry's only writer; it reads it unlocked.
    QElapsedTimer waited;
    waited.start();
    QList<ActuatorThread*> told;
    QList<DevItemManager*> moving;
    for (auto const& entry : item_manager_vect) {
        // Taken before rest() is called, so it tells what the joint was doing until now.
        bool const told_to_move = entry->motion.told_to_move();
        bool const running = entry->thread != nullptr && entry->thread->isRunning();
        // rest() stands on the left of && so that it is called for every entry, even one whose
        // thread is not running; only the wait is limited to running threads.
        if (entry->motion.rest() && running)
            told << entry->thread;
        if (how == LetGo::for_good && told_to_move && running && entry->motion.watching_rest())
            moving << entry.get();
    }
    // Both waits measure against the same timer, so they share one rest_wait_ms: if the words take
    // 200 ms, the joints have 200 ms less to report rest.
    wait_for_words(told, waited);
    wait_for_rest(moving, waited);
}

void DevListManager::wait_for_rest(QList<DevItemManager*> const& moving, QElapsedTimer const& waited)
{
    if (moving.isEmpty())
        return;
    // The replies keep coming in the channels' threads meanwhile.
    for (;;) {
        // Every joint is looked at on each pass, with no early exit, and at least once even when
        // the time is already used up.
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
    // Each lambda holds its own share of the counter, so a mark that runs after the wait has given
    // up still writes to live memory.
    for (ActuatorThread* thread : told)
        QMetaObject::invokeMethod(
            thread, [marks] { ++*marks; }, Qt::QueuedConnection);
    while (marks->load() < told.size() && waited.elapsed() < rest_wait_ms)
        QThread::msleep(1);
    QObject* const ctrl = ctrl_channel.data();
    // The second mark is queued only once all threads have passed theirs; sooner, it could
    // overtake words not yet handed to the control channel.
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

// An empty source is allowed: the selection then reads as null and its address as an empty string.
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
        // The tolerant comparison lets an IPv4 address match its IPv4-mapped IPv6 form. The
        // registry keeps ownership, so the pointer is good only until the entries are cleared.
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
