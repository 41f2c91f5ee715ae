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

#include <atomic>
#include <memory>

// True once the control has fired; false only if it never did within
// `ms` plus a minute (the thread's event loop is stuck).
[[nodiscard]] inline bool wait_past(int ms)
{
    auto fired = std::make_shared<bool>(false);
    QTimer::singleShot(ms, Qt::PreciseTimer, [fired] { *fired = true; });
    return QTest::qWaitFor([&fired] { return *fired; }, ms + 60000);
}

// The same for the timers of another thread: the control starts in the
// thread of `context` once that thread has run what was queued before, so
// it fires after every timer of that thread that fell due before it.
[[nodiscard]] inline bool wait_past(QObject* context, int ms)
{
    auto fired = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        context,
        [fired, ms] { QTimer::singleShot(ms, Qt::PreciseTimer, [fired] { fired->store(true); }); },
        Qt::QueuedConnection);
    return QTest::qWaitFor([&fired] { return fired->load(); }, ms + 60000);
}
