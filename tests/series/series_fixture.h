// What the tests of the whole-robot pages (the series page and the
// self-check wizard) stand on: a registry whose entries get actuator
// threads that are never started, so that every request a page sends stays
// at the entry, where the test reads it.
#pragma once

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"

#include <QElapsedTimer>
#include <QHostAddress>

class SeriesRegistry
{
public:
    // The clock is started by the test, once its page is built.
    virtual ~SeriesRegistry() { registry.clear_dev_item(); }

    // A registry entry of that generation and those versions, with an
    // (unstarted) actuator thread when asked.
    DevItemManager* add_entry(QString const& ip, int generation, bool thread, QString const& fw, QString const& drv)
    {
        registry.add_dev_item(QHostAddress(ip), QStringLiteral("t"), drv, fw, QStringLiteral("mac-") + ip, generation);
        DevItemManager* entry = registry.get_dev_manager(QHostAddress(ip));
        if (thread)
            entry->thread = new ActuatorThread(entry->address, ip, fw, drv, clock, generation);
        return entry;
    }

    QElapsedTimer clock;
    DevListManager registry;
};
