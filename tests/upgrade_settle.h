// An upgrade's request goes once its Disable has been seen to land and the
// joint is still: a test of the pages' upgrade requests, over entries whose
// actuator threads do not run, stands in for joints at rest that answer.
#pragma once

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"

#include <QElapsedTimer>
#include <QtTest>

// Every entry with a thread reports a joint at rest every 10 ms until no
// upgrade (nor any other watch) waits, for at most `limit_ms`.
inline void answer_at_rest_until_upgrades_go(DevListManager& registry, int limit_ms = 3000)
{
    QElapsedTimer waited;
    waited.start();
    for (bool waiting = true; waiting && waited.elapsed() < limit_ms;) {
        waiting = false;
        for (auto const& entry : registry.get_item_manager_vect()) {
            if (entry->thread == nullptr || entry->thread->clock == nullptr)
                continue;
            ActuatorControlData& cd = entry->thread->control_data;
            long long const now = entry->thread->clock->nsecsElapsed();
            for (ActuatorControlData::chart_data_t* chart : {&cd.position, &cd.velocity, &cd.current})
                cd.add_timedata_rt(0.0f, now, *chart);
            waiting = waiting || entry->motion.watching_rest();
        }
        QTest::qWait(10);
    }
}
