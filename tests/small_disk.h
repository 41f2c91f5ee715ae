// A real full disk for tests of saving: a filesystem of a few KiB (tmpfs)
// mounted on a folder of the test's own, in a mount namespace the test
// makes, so nothing outside the test ever sees it; then filled up.
//
// The namespace is the calling thread's: a process with threads moves only
// that thread, so the test writes (and has the tool write) from the thread
// that mounted, the GUI thread. Needs root; where no namespace can be made
// the caller skips.
#pragma once

#include "test_helpers.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

namespace small_disk {

// A private mount namespace for this thread, made once: the mounts below
// stay in it and never propagate to the machine's own.
inline bool own_mounts()
{
    static bool const made = ::unshare(CLONE_NEWNS) == 0
                             && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

// A tmpfs of `kib` KiB on `folder` (made when missing). Relative paths of a
// working directory set before the mount still lead to the folder beneath
// it: set the working directory after.
inline bool mount(QString const& folder, int kib)
{
    if (!own_mounts() || !QDir().mkpath(folder))
        return false;
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
           == 0;
}

inline void unmount(QString const& folder)
{
    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

// The mounted filesystem made read-only: nothing in it can be written,
// renamed or removed, not even by root.
inline bool read_only(QString const& folder)
{
    return ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
                   MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
           == 0;
}

// Mounted for one test function: unmounted when it ends, however it ends.
struct Mounted
{
    Mounted(QString const& where, int kib)
        : folder(where)
        , ok(mount(where, kib))
    {
    }
    ~Mounted()
    {
        if (ok)
            unmount(folder);
    }
    Mounted(Mounted const&) = delete;
    Mounted& operator=(Mounted const&) = delete;

    QString folder;
    bool ok;
};

// Fills the filesystem of `folder` with one file until not one byte more
// fits, then gives `spare` bytes back (whole pages: tmpfs counts pages).
// Unbuffered, so each write meets the disk at once.
inline bool fill(QString const& folder, qint64 spare = 0)
{
    const QString path = folder + QStringLiteral("/filler");
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray page(4096, 'f');
    while (filler.write(page) == page.size()) {
    }
    const QByteArray byte(1, 'f');
    while (filler.write(byte) == 1) {
    }
    filler.close();
    if (spare > 0)
        return QFile(path).resize(std::max<qint64>(0, QFileInfo(path).size() - spare));
    // Not one byte more fits.
    QFile probe(folder + QStringLiteral("/probe"));
    bool const full = probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && probe.write(byte) != 1;
    probe.close();
    probe.remove();
    return full;
}

} // namespace small_disk

// A small disk on a temporary folder of its own, unmounted when it goes;
// `why` says what could not be done, for the test's skip.
class SmallDisk
{
public:
    SmallDisk() = default;
    SmallDisk(SmallDisk const&) = delete;
    SmallDisk& operator=(SmallDisk const&) = delete;

    ~SmallDisk()
    {
        if (mounted)
            small_disk::unmount(dir.path());
    }

    bool mount(int kib)
    {
        if (!dir.isValid())
            return fail("no temporary folder");
        mounted = small_disk::mount(dir.path(), kib);
        return mounted || fail("no tmpfs in a mount namespace of our own (needs root)");
    }

    bool make_read_only() { return small_disk::read_only(dir.path()) || fail("cannot make it read-only"); }

    QString file_path(QString const& name) const { return QDir(dir.path()).filePath(name); }

    QString why;

private:
    bool fail(char const* reason)
    {
        why = QString::fromLatin1(reason) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }

    QTemporaryDir dir;
    bool mounted = false;
};
