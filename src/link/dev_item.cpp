/*
 * Ties one actuator's identity, worker thread and motion together: what the motion orders leaves
 * as this entry's signals, and the entry owns the thread and deletes it at its end.
 */
#include "link/dev_item.h"

#include "link/actuator_thread.h"

#include <QDebug>

// `motion` is declared last, so the members handed to it are already initialised; `thread` is
// still null then. `this->protocol_version` names the member, which the parameter of the same name
// would otherwise hide.
DevItemManager::DevItemManager(QHostAddress const& address, QString const& type, QString const& driver_version,
                               QString const& firmware_version, QString const& mac_address, int protocol_version)
    : QObject(nullptr)
    , address(address)
    , ip_str(address.toString().remove(QStringLiteral("::ffff:")))
    , ipv4(address.toIPv4Address())
    , type(type)
    , driver_version(driver_version)
    , firmware_version(firmware_version)
    , mac_address(mac_address)
    , protocol_version(protocol_version)
    , motion(ActuatorMotion::Joint{ip_str, this->protocol_version, thread,
                                   [this](QString const& name, ActuatorProtocol::ActuatorTxData const& data) {
                                       emit tx_data_signal(name, data);
                                   },
                                   [this](QString const& name) { emit tx_signal(name); },
                                   [this](bool disabled) { emit rest_unconfirmed_signal(ip_str, disabled); },
                                   [this] { emit upgrade_refused_signal(ip_str); }})
{
}

DevItemManager::~DevItemManager()
{
    qDebug() << "DevItemManager::~DevItemManager()";
    // Destroying a running QThread aborts the process; the registry stops
    // every thread before it lets go of its entries, this is the last guard.
    if (thread != nullptr && thread->isRunning()) {
        qDebug() << "DevItemManager: thread of" << ip_str << "still running, stopping it";
        // quit() only asks the event loop to end; wait() blocks, without a time limit, until the
        // thread has finished.
        thread->quit();
        thread->wait();
    }
    delete thread;
}
