#pragma once

// The processor time a thread has spent. A busy machine stretches the wall
// time of a piece of work but not the processor time its thread spends on
// it, so "the thread has been at work on it" is judged by this clock.

#include <QMetaObject>
#include <QObject>
#include <QtGlobal>

#include <pthread.h>
#include <time.h>

// The processor-time clock of the calling thread.
inline clockid_t this_thread_cpu_clock()
{
    clockid_t id{};
    if (pthread_getcpuclockid(pthread_self(), &id) != 0)
        qFatal("no processor-time clock for this thread");
    return id;
}

// The processor-time clock of the thread `context` lives in; that thread
// runs an event loop and is asked from inside.
inline clockid_t thread_cpu_clock(QObject* context)
{
    clockid_t id{};
    QMetaObject::invokeMethod(
        context, [&id] { id = this_thread_cpu_clock(); }, Qt::BlockingQueuedConnection);
    return id;
}

inline qint64 cpu_ns(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
