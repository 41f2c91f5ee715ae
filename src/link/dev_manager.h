#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QVector>

#include "owner/joint_table.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class ActuatorThread;
class DevItemManager;
class HttpThread;
class UdpCommThread;
class UdpCtrlThread;
class UdpFastThread;
class UdpLogThread;

// The one list of the actuators the tool knows: one entry per address that
// answered a discovery broadcast, kept in numeric address order. It lives in
// the GUI thread, which is its only writer; worker threads read it under
// `lock`. It knows no widget: the device list (shell) makes a row for each
// entry and tells which one is selected.
class DevListManager : public QObject
{
    Q_OBJECT

public:
    DevListManager();
    ~DevListManager() override;

    // As many actuators as the robot's subnet holds addresses (a /24): each
    // entry costs a thread, its sockets' share and a list row, so spoofed
    // discovery replies must not add more.
    static constexpr int max_devices = 254;

    void add_dev_item(QHostAddress const& address, QString const& type, QString const& driver_version,
                      QString const& firmware_version, QString const& mac_address, int protocol_version);
    void create_dev_item_thread(std::unique_ptr<UdpCommThread> const& comm, std::unique_ptr<UdpCtrlThread> const& ctrl,
                                std::unique_ptr<UdpFastThread> const& fast, std::unique_ptr<UdpLogThread> const& log,
                                std::unique_ptr<HttpThread> const& http);
    // Lets go of every entry. Every joint is first brought to rest
    // (ActuatorMotion::rest), and the words that do so are waited for. For
    // good (exit, restart), every joint that had been told to move and
    // still answers is then waited for, all at once, until it reports
    // rest, its rest set-points repeated meanwhile: at most rest_wait_ms in
    // all before the threads end. A clearing waits for no joint: a joint
    // whose Stop or Disable is not yet confirmed is named at once
    // (ends_unconfirmed_signal), and the next entry of its address, once
    // found again, takes that end over, so that it still lands.
    enum class LetGo { for_now, for_good };
    void clear_dev_item(LetGo how = LetGo::for_now);
    static constexpr int rest_wait_ms = 1000;

    // The entry of the device list's current row: null without a list, or
    // when the current row is no entry's.
    DevItemManager* get_selected_dev_manager() const;
    // The device list tells which entry is selected; an empty source, none.
    void set_selection_source(std::function<DevItemManager*()> source);
    QString get_selected_dev_ip() const;
    DevItemManager* get_dev_manager(QHostAddress const& address) const;
    QVector<QString> get_all_dev_ip() const;
    std::vector<std::unique_ptr<DevItemManager>> const& get_item_manager_vect() const;

    // Hands a received datagram to its sender's entry: `deliver(entry)` runs
    // under the read lock. Never waits for the GUI thread: while it changes
    // the registry the datagram is lost, like one from an unknown sender.
    template <class Deliver>
    void deliver_to_sender(QHostAddress const& sender, Deliver&& deliver)
    {
        if (!lock.tryLockForRead())
            return;
        if (DevItemManager* entry = get_dev_manager(sender))
            deliver(entry);
        lock.unlock();
    }

    // Runs `read` under the read lock if it can be had without waiting and
    // tells whether it ran. It cannot while the GUI thread is in the middle
    // of changing the list (a page's slot called from inside the change,
    // with entries half destroyed): such a page tries again in a later turn
    // of the event loop. `read` must not change the list nor end a stream.
    template <class Read>
    bool try_read(Read&& read)
    {
        if (!lock.tryLockForRead())
            return false;
        struct unlock_t
        {
            QReadWriteLock& lock;
            ~unlock_t() { lock.unlock(); }
        } const unlock{lock};
        std::forward<Read>(read)();
        return true;
    }

    // Rows and threads made at once when asked (enough for a whole robot),
    // and in each later turn of the GUI thread's event loop for the rest.
    static constexpr int at_once = 24;
    static constexpr int per_turn = 8;

    QElapsedTimer* clock = nullptr;
    QReadWriteLock lock;

signals:
    void add_dev_item_signal(QHostAddress host, QJsonObject root);
    // A new actuator thread, wired to the channels and to its entry but not
    // yet started: a page that shows the thread's events connects to it
    // here, in the GUI thread, so that it misses none of them. It comes
    // while the registry holds its write lock: a slot connects and does not
    // take `lock`.
    void thread_created_signal(ActuatorThread* thread);
    // Another device (another MAC) answered from a known address, given as
    // text; the entry keeps the first one. It comes outside the lock.
    void duplicate_address_signal(QString const& ip_text);
    // An entry's joint has not reported rest a few seconds after it was
    // brought to rest, or disabled (DevItemManager::rest_unconfirmed_signal).
    void rest_unconfirmed_signal(QString const& ip_text, bool disabled);
    // Entries let go of with their Stop or Disable not yet confirmed, by
    // address (clear_dev_item).
    void ends_unconfirmed_signal(QStringList const& ip_texts);
    // An upgrade's request did not go: its Disable was not seen to land
    // (DevItemManager::upgrade_refused_signal).
    void upgrade_refused_signal(QString const& ip_text);
    // Every thread has stopped and the entries go next, while the write lock
    // is held: what was made for an entry goes now.
    void clearing_signal();
    // Emitted for the device list: a row was clicked, the current row
    // changed. The pages follow the selection here.
    void device_clicked_signal();
    void current_device_changed_signal();

public slots:
    void add_dev_item_slot(QHostAddress host, QJsonObject root);

private:
    // Where a new thread's traffic goes; any may be missing (or gone by a
    // later turn).
    struct roads_t
    {
        QPointer<UdpCommThread> comm;
        QPointer<UdpCtrlThread> ctrl;
        QPointer<UdpFastThread> fast;
        QPointer<UdpLogThread> log;
        QPointer<HttpThread> http;
    };
    void start_threads(roads_t const& roads, int limit);
    void bring_to_rest(LetGo how);
    // What goes to the next entry of an address let go of with its end not
    // yet confirmed.
    void carry_ends();
    // Waits, until `waited` reaches rest_wait_ms, for the words queued to
    // `told` to have left through the threads and the control channel.
    void wait_for_words(QList<ActuatorThread*> const& told, QElapsedTimer const& waited);
    // Until `waited` reaches rest_wait_ms: each entry's wait for rest, in
    // turn, until none waits.
    void wait_for_rest(QList<DevItemManager*> const& moving, QElapsedTimer const& waited);

    std::function<DevItemManager*()> selection;
    // The control channel the actuator threads send through.
    QPointer<QObject> ctrl_channel;
    std::vector<std::unique_ptr<DevItemManager>> item_manager_vect;
    // The ends taken over by the next entry of each address (IPv4).
    std::map<quint32, joint::State> carried_ends;
};
