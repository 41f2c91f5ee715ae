#pragma once

// A filesystem of a few KiB that a test fills up or makes read-only, to see
// what the tool does when a write fails for real. It is mounted in a mount
// namespace of the test's own: the test program runs itself once more under
// unshare(1), so nothing outside sees the mount and it goes with the process.
// Root does not heed permissions, so a read-only folder is a read-only mount.

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QtTest/QtTest>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Exit code of a run that could not get a mount namespace (not root, no
// unshare): the test skips.
constexpr int own_mounts_skip_status = 77;

// True in the run that has a mount namespace of its own.
inline bool inside_own_mounts()
{
    return qgetenv("ORX_OWN_MOUNTS") == "1";
}

// Runs this very program again in a mount namespace of its own, with the
// test function (and row, "function:row") named. Its exit code; -1 when it
// did not start or end within `timeout_ms`.
inline int rerun_with_own_mounts(QString const& function, int timeout_ms)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (::geteuid() != 0 || unshare.isEmpty())
        return own_mounts_skip_status;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORX_OWN_MOUNTS"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                          QCoreApplication::applicationFilePath(), function});
    if (!child.waitForStarted(10000) || !child.waitForFinished(timeout_ms)) {
        qWarning() << "own mounts:" << child.errorString();
        child.kill();
        child.waitForFinished(5000);
        return -1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

// The current test function (and row) once more in a mount namespace of its
// own; the caller returns after this where !inside_own_mounts().
#define ORX_RERUN_WITH_OWN_MOUNTS(timeout_ms)                                                                   \
    do {                                                                                                        \
        QString function = QString::fromLatin1(QTest::currentTestFunction());                                   \
        if (QTest::currentDataTag() != nullptr)                                                                 \
            function += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());                        \
        int const mounts_status = rerun_with_own_mounts(function, timeout_ms);                                  \
        if (mounts_status == own_mounts_skip_status)                                                            \
            QSKIP("no mount namespace can be made here (needs root and unshare); the small disk is not tried"); \
        QCOMPARE(mounts_status, 0);                                                                             \
    } while (false)

// A tmpfs of `kib` KiB on the folder `path` (which must exist), unmounted
// when this goes. Only inside_own_mounts().
class SmallDisk
{
public:
    SmallDisk(QString const& path, int kib)
        : path(QFile::encodeName(path))
    {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0777";
        mounted = inside_own_mounts()
                  && ::mount("tmpfs", this->path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    SmallDisk(SmallDisk const&) = delete;
    SmallDisk& operator=(SmallDisk const&) = delete;

    bool ok() const { return mounted; }

    // Takes every free block with one file; true when none is left.
    bool fill()
    {
        QFile filler(QString::fromLocal8Bit(path) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        // The last partial block, a byte at a time.
        while (filler.write("f", 1) == 1) {
        }
        filler.close();
        return free_bytes() == 0;
    }

    bool make_read_only()
    {
        return ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

    qint64 free_bytes() const
    {
        struct statvfs s
        {
        };
        if (::statvfs(path.constData(), &s) != 0)
            return -1;
        return qint64(s.f_bavail) * qint64(s.f_frsize);
    }

private:
    QByteArray path;
    bool mounted = false;
};
