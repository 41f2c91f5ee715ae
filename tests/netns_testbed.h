// Shared by the tests that run themselves once more inside the network
// namespace test bed (tests/netns_testbed.sh): the simulated actuators sit in
// their own namespace on 192.168.137.x, the test program in the "pc"
// namespace on 192.168.137.1, and nothing reaches a real network.
#pragma once

#include "link_sim.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QProcess>
#include <QString>
#include <QStringList>

// Exit code of the bed script where namespaces cannot be made (not root, no
// iproute2): the test skips.
constexpr int testbed_skip_status = 77;

// True only inside the bed's "pc" namespace: the bed's marker, the
// namespace's own name, and 192.168.137.1 on one of its interfaces. A test
// sends nothing to the product's own addresses unless this holds.
inline bool inside_testbed(QString& why)
{
    if (qgetenv("ORX_TESTBED") != "1") {
        why = QStringLiteral("ORX_TESTBED is not set");
        return false;
    }
    QProcess identify;
    identify.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("identify")});
    identify.waitForFinished(5000);
    const QByteArray name = identify.readAllStandardOutput().trimmed();
    if (name.isEmpty() || name != qgetenv("ORX_TESTBED_NETNS")) {
        why = QStringLiteral("not in the test bed's namespace (ip netns identify: '%1')").arg(QString::fromUtf8(name));
        return false;
    }
    for (QNetworkInterface const& interface : QNetworkInterface::allInterfaces()) {
        for (QNetworkAddressEntry const& entry : interface.addressEntries()) {
            if (entry.ip() == QHostAddress(QStringLiteral("192.168.137.1")))
                return true;
        }
    }
    why = QStringLiteral("no interface holds 192.168.137.1");
    return false;
}

// Runs this very program again inside the bed, next to simulated actuators
// started with `sim_arguments`. Returns the exit code of that run, or -1
// when it could not be started or did not end within `timeout_ms`.
inline int rerun_in_testbed(QStringList const& sim_arguments, int timeout_ms)
{
    QProcess bed;
    bed.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments{QStringLiteral("--sim"), SimProcess::path()};
    arguments << sim_arguments << QStringLiteral("--") << QCoreApplication::applicationFilePath();
    bed.start(QStringLiteral(ORX_SOURCE_DIR "/tests/netns_testbed.sh"), arguments);
    if (!bed.waitForStarted(5000) || !bed.waitForFinished(timeout_ms)) {
        qWarning() << "test bed:" << bed.errorString();
        bed.kill();
        bed.waitForFinished(5000);
        return -1;
    }
    return bed.exitStatus() == QProcess::NormalExit ? bed.exitCode() : -1;
}

#define ORX_RERUN_IN_TESTBED(sim_arguments, timeout_ms)                                                     \
    do {                                                                                                    \
        int const bed_status = rerun_in_testbed(sim_arguments, timeout_ms);                                 \
        if (bed_status == testbed_skip_status)                                                              \
            QSKIP("network namespaces cannot be created here (needs root and iproute2); test bed not run"); \
        QCOMPARE(bed_status, 0);                                                                            \
    } while (false)
