// One running actuator simulator, for every test program that needs one
// (the tool's tests and the simulator's own).
#pragma once

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

// One running actuator-sim; stopped (SIGTERM) when it goes out of scope.
class SimProcess
{
public:
    // Start-up of a simulator on a loaded machine; waited for only until it
    // says "ready".
    static constexpr int start_timeout_ms = 10000;

    ~SimProcess() { stop(); }

    // ORX_ACTUATOR_SIM names the program when set; otherwise the build's.
    static QString path()
    {
        const QByteArray env = qgetenv("ORX_ACTUATOR_SIM");
        if (!env.isEmpty())
            return QString::fromLocal8Bit(env);
#if defined(ORX_ACTUATOR_SIM)
        return QStringLiteral(ORX_ACTUATOR_SIM);
#else
        return QDir(QStringLiteral(ORX_BIN_DIR)).filePath(QStringLiteral("actuator-sim"));
#endif
    }

    // Starts it and waits for its "ready" line.
    bool start(QStringList const& arguments)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(path(), arguments);
        if (!process.waitForStarted(start_timeout_ms)) {
            qWarning() << "cannot start" << path() << process.errorString();
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (timer.elapsed() < start_timeout_ms) {
            if (process.bytesAvailable() == 0)
                process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
            if (out.contains("ready\n"))
                return true;
            if (process.state() != QProcess::Running)
                break;
        }
        qWarning() << "simulator did not start:" << out << process.readAllStandardError();
        return false;
    }

    // SIGTERM; true when it ended cleanly.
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
