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

// The same judgement for the timers of another thread (a channel, a
// worker): the control is started in that thread, so once it has fired,
// every timer of that thread due before it has fired too, however little
// of the machine the thread got meanwhile. `context` lives in that thread.
[[nodiscard]] inline bool wait_past_in(QObject& context, int ms)
{
    auto fired = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        &context,
        [fired, ms, &context] { QTimer::singleShot(ms, Qt::PreciseTimer, &context, [fired] { *fired = true; }); },
        Qt::QueuedConnection);
    return QTest::qWaitFor([&fired] { return fired->load(); }, ms + 60000);
}

// The same, for a caller that holds the object by pointer.
[[nodiscard]] inline bool wait_past(QObject* context, int ms)
{
    return wait_past_in(*context, ms);
}

// The thread of `context` has finished what it was handling and had a turn
// of its event loop, and what it handed on to this thread has arrived: a
// check that nothing more came then judges what the thread did, not how far
// a busy machine let it get.
// Two calls, because the first may run in the same turn as, and before, a
// socket that became readable meanwhile; the second comes after that turn.
inline void drain(QObject& context)
{
    for (int turn = 0; turn < 2; ++turn)
        QMetaObject::invokeMethod(
            &context, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}
