#pragma once

// Runs a test object's functions in shares, so that ctest can run a long
// program as several processes at once: "-share K/N" runs share K of N,
// without it every function runs. `share_of` names the share of each test
// function (0 to N-1); a function it does not place goes to share 0, so a
// new function always runs somewhere.
//
// The shares' simulated actuators sit on the same loopback addresses and
// ports, so each share first moves into a network namespace of its own
// with only loopback up. Where the process may not make one (not root), the
// shares take turns through a lock file instead: slower, never wrong.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QtTest/QtTest>

#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_shares {

inline QList<QByteArray> functions(QObject const& test)
{
    static QList<QByteArray> const fixtures = {"initTestCase", "cleanupTestCase", "init", "cleanup"};
    QList<QByteArray> names;
    QMetaObject const* meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0 || fixtures.contains(name) || name.endsWith("_data"))
            continue;
        names << name;
    }
    return names;
}

// A fresh network namespace with loopback up, for this process and the
// simulators it starts; false where it cannot be made.
inline bool own_loopback()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return false;
    int const fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    ::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

// Held until the process ends: the other shares wait for it. Opened for
// reading only, so a lock file another user left behind still serves.
inline void take_turn(char const* program)
{
    const QByteArray path = QFile::encodeName(
        QDir::temp().filePath(QFileInfo(QString::fromLocal8Bit(program)).fileName() + ".shares.lock"));
    int const fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        qWarning("no lock file %s: shares may collide", path.constData());
}

// `share_of(name, index)` gets the function's name and its place among the
// functions; it returns the share it belongs to.
inline int run(QObject& test, int argc, char** argv, int shares,
               std::function<int(QByteArray const& name, int index)> const& share_of)
{
    std::vector<char*> args(argv, argv + argc);
    int share = -1;
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        if (QByteArray(args[i]) != "-share")
            continue;
        QList<QByteArray> const parts = QByteArray(args[i + 1]).split('/');
        bool ok = parts.size() == 2 && parts[1].toInt() == shares;
        share = ok ? parts[0].toInt(&ok) : -1;
        if (!ok || share < 0 || share >= shares) {
            qCritical("-share takes K/%d with K from 0 to %d", shares, shares - 1);
            return 1;
        }
        args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        break;
    }
    std::vector<QByteArray> chosen;
    if (share >= 0) {
        if (!own_loopback())
            take_turn(argv[0]);
        QList<QByteArray> const names = functions(test);
        for (int i = 0; i < names.size(); ++i) {
            int const s = share_of(names[i], i);
            if ((s >= 0 && s < shares ? s : 0) == share)
                chosen.push_back(names[i]);
        }
        if (chosen.empty()) {
            // No names would mean every function: say so instead.
            qCritical("share %d of %d has no functions", share, shares);
            return 1;
        }
        for (QByteArray& name : chosen)
            args.push_back(name.data());
    }
    return QTest::qExec(&test, int(args.size()), args.data());
}

} // namespace test_shares
