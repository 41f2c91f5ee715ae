// A filesystem of a few KiB of the test's own, for writes that must fail
// as on a full disk or in a read-only folder: a tmpfs mounted in a mount
// namespace the calling thread makes, so nothing outside the test sees it.
// Needs root (CAP_SYS_ADMIN); where it cannot be made, mount() says why and
// the test skips. The namespace is the calling thread's: the writes to the
// folder must be made on that thread (the GUI thread, in the page tests).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

// A file's bytes (empty when it cannot be read), to compare a file kept
// across a failed save.
inline QByteArray bytes_of_file(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SmallDisk
{
public:
    SmallDisk() = default;
    SmallDisk(SmallDisk const&) = delete;
    SmallDisk& operator=(SmallDisk const&) = delete;

    ~SmallDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }

    // Mounts `kib` KiB (whole pages) over a fresh folder; false with `why`
    // set where it cannot.
    bool mount(int kib)
    {
        if (!dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        if (!own_namespace())
            return false;
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
        if (::mount("orx-small-disk", QFile::encodeName(dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
            != 0)
            return fail(QStringLiteral("tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno)));
        mounted = true;
        return true;
    }

    // From now on nothing can be written, created or removed in it, not
    // even by root.
    bool make_read_only()
    {
        if (::mount(nullptr, QFile::encodeName(dir.path()).constData(), nullptr,
                    MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
            != 0)
            return fail(QStringLiteral("read-only: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return true;
    }

    QString file_path(QString const& name) const { return QDir(dir.path()).filePath(name); }

    QString why;

private:
    bool own_namespace()
    {
        if (::unshare(CLONE_NEWNS) != 0)
            return fail(QStringLiteral("no mount namespace: ") + QString::fromLocal8Bit(std::strerror(errno)));
        // Mounts made here stay here.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return fail(QStringLiteral("private mounts: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return true;
    }

    bool fail(QString const& reason)
    {
        why = reason;
        return false;
    }

    QTemporaryDir dir;
    bool mounted = false;
};
