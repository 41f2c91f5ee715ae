// Helpers shared by the link tests that talk to the actuator simulator or
// to small fake peers over loopback.
#pragma once

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include "sim_process.h"

// Starts a channel thread the way the main window does: moved into itself.
template <typename Thread>
void start_channel(Thread& thread, QThread::Priority priority = QThread::NormalPriority)
{
    thread.moveToThread(&thread);
    thread.start(priority);
}

template <typename Thread>
bool stop_channel(Thread& thread, unsigned long timeout_ms = 5000)
{
    thread.quit();
    return thread.wait(timeout_ms);
}

// Waits, serving events, until the clock has run at least `ms`.
inline void wait_clock(QElapsedTimer const& clock, qint64 ms)
{
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}
