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

// One running actuator-sim; stopped (SIGTERM) when it goes out of scope.
class SimProcess
{
public:
    ~SimProcess() { stop(); }

    static QString path() { return QDir(QStringLiteral(ORX_BIN_DIR)).filePath(QStringLiteral("actuator-sim")); }

    bool start(QStringList const& arguments)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(path(), arguments);
        if (!process.waitForStarted(5000)) {
            qWarning() << "cannot start" << path() << process.errorString();
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (timer.elapsed() < 10000) {
            if (process.waitForReadyRead(100))
                out += process.readAllStandardOutput();
            if (out.contains("ready\n"))
                return true;
            if (process.state() != QProcess::Running)
                break;
        }
        qWarning() << "simulator did not start:" << out << process.readAllStandardError();
        return false;
    }

    bool stop()
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(1000);
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QProcess process;
};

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
