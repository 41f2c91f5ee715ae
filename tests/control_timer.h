#pragma once

// A check that nothing happened within a time judges against a control timer
// of the same thread instead of a bare wait: a thread's timers fire in the
// order they fall due, so once a control started now for `ms` has fired,
// every timer of this thread due before it has fired too, however long a
// busy machine kept the process from running. A bare wait can end before a
// starved event loop ever looked at its timers, and a check after it would
// pass unseen.

#include <QTimer>
#include <QtTest/QtTest>

#include <memory>

// True once the control has fired; false only if it never did within
// `ms` plus a minute (the thread's event loop is stuck).
[[nodiscard]] inline bool wait_past(int ms)
{
    auto fired = std::make_shared<bool>(false);
    QTimer::singleShot(ms, Qt::PreciseTimer, [fired] { *fired = true; });
    return QTest::qWaitFor([&fired] { return *fired; }, ms + 60000);
}
