// How long a program takes to end while a name look-up hangs: the test runs
// its own program once more, in a network and a mount namespace made for that
// run, where /etc/resolv.conf (bound over for it alone) names one name server,
// 127.0.0.1, which the program itself holds as a UDP socket that never
// answers. Nothing leaves the namespace: its only interface is loopback.
//
// The program, run so, finds its part by `exit_child_part()`, holds the dead
// name server (`DeadNameServer`), starts what it must, calls
// `say_quitting()` and ends; the test reads how long that end took. A run
// with nothing in flight, measured the same way, is its control.
//
// `run_part_in_own_namespace` runs a part so with any resolver files of its
// own (an /etc/hosts that gives a name the addresses a test wants).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

constexpr char exit_child_variable[] = "ORX_EXIT_CHILD_PART";

// The monotonic clock (on Linux one clock for every process), ms.
inline qint64 monotonic_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline QString exit_child_part()
{
    return qEnvironmentVariable(exit_child_variable);
}

// The name server of the namespace: takes queries, answers none.
struct DeadNameServer
{
    DeadNameServer() { bound = socket.bind(QHostAddress::LocalHost, 53); }
    QUdpSocket socket;
    bool bound = false;
};

// The name server of the namespace, on plain sockets so that it still works
// once the application object is gone: it takes queries and answers none
// until told to; then it answers those that came, every name with one IPv4
// address and no IPv6 one.
struct LateNameServer
{
    LateNameServer()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(53);
        bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~LateNameServer()
    {
        if (fd >= 0)
            ::close(fd);
    }
    LateNameServer(LateNameServer const&) = delete;
    LateNameServer& operator=(LateNameServer const&) = delete;

    // Answers every query that waits or comes within `ms` with `ipv4` (host
    // order); returns how many it answered.
    int answer_for(int ms, quint32 ipv4) const
    {
        int answered = 0;
        auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto const left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
                return answered;
            unsigned char query[512];
            sockaddr_in from{};
            socklen_t from_size = sizeof(from);
            ssize_t const n = ::recvfrom(fd, query, sizeof(query), 0, reinterpret_cast<sockaddr*>(&from), &from_size);
            // The head, then the question: its labels up to the empty one,
            // its type and its class.
            std::size_t at = 12;
            while (n > 0 && at < std::size_t(n) && query[at] != 0)
                at += query[at] + 1u;
            if (n < 12 || at + 5 > std::size_t(n))
                continue;
            std::size_t const question_end = at + 5;
            bool const ipv4_asked = query[at + 1] == 0 && query[at + 2] == 1;
            unsigned char reply[600];
            std::memcpy(reply, query, question_end);
            reply[2] = 0x81; // an answer, recursion asked for
            reply[3] = 0x80; // recursion available, no error
            reply[4] = 0;
            reply[5] = 1;
            reply[6] = 0;
            reply[7] = ipv4_asked ? 1 : 0;
            std::memset(reply + 8, 0, 4);
            std::size_t size = question_end;
            if (ipv4_asked) {
                unsigned char const record[] = {0xc0,
                                                0x0c,
                                                0,
                                                1,
                                                0,
                                                1,
                                                0,
                                                0,
                                                0,
                                                60,
                                                0,
                                                4,
                                                static_cast<unsigned char>(ipv4 >> 24),
                                                static_cast<unsigned char>(ipv4 >> 16),
                                                static_cast<unsigned char>(ipv4 >> 8),
                                                static_cast<unsigned char>(ipv4)};
                std::memcpy(reply + size, record, sizeof(record));
                size += sizeof(record);
            }
            if (::sendto(fd, reply, size, 0, reinterpret_cast<sockaddr*>(&from), from_size) > 0)
                ++answered;
        }
    }

    int fd = -1;
    bool bound = false;
};

// Marks the moment the program begins to end (the monotonic clock, shared by
// all processes), with a note the test checks (e.g. that the look-up was
// still in flight).
inline void say_quitting(QByteArray const& note)
{
    std::printf("quitting at %lld: %s\n", static_cast<long long>(monotonic_ms()), note.constData());
    std::fflush(stdout);
}

struct ExitTiming
{
    bool ran = false;
    bool namespaces_refused = false;
    qint64 exit_ms = -1; // from "quitting" to the process's end
    QByteArray note;
    QByteArray output;
};

// One run of this program as a part, in namespaces of its own.
struct PartRun
{
    bool namespaces_refused = false;
    bool ended = false; // within the time given
    bool clean = false; // ended normally with exit code 0
    qint64 end_ms = -1; // the monotonic clock at its end
    QByteArray output;
};

// Runs this program as `part` in a network and a mount namespace made for
// that run, which go with it: its only interface is loopback; each file of
// `files` (a path under /etc and its content) is bound over for that run
// alone.
inline PartRun run_part_in_own_namespace(QString const& part, QList<QPair<QString, QByteArray>> const& files,
                                         int timeout_ms)
{
    PartRun run;
    QTemporaryDir dir;
    if (!dir.isValid())
        return run;
    QString script = QStringLiteral("ip link set lo up || exit 77; ");
    for (int i = 0; i < files.size(); ++i) {
        QFile file(dir.filePath(QString::number(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(files.at(i).second) != files.at(i).second.size())
            return run;
        script += QStringLiteral("mount --bind '%1' '%2' || exit 77; ").arg(file.fileName(), files.at(i).first);
    }
    script += QStringLiteral("exec \"$0\"");

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(exit_child_variable), part);
    // The thread sanitizer's runtime waits a second at the end of a program
    // whose threads still run, to catch races at the end: that wait is not
    // the program's own, and these runs time the end.
    QString const tsan = environment.value(QStringLiteral("TSAN_OPTIONS"));
    environment.insert(QStringLiteral("TSAN_OPTIONS"),
                       tsan + (tsan.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("atexit_sleep_ms=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("--mount"), QStringLiteral("sh"),
                                            QStringLiteral("-c"), script, QCoreApplication::applicationFilePath()});
    if (!child.waitForStarted(5000))
        return run;
    run.ended = child.waitForFinished(timeout_ms);
    run.end_ms = monotonic_ms();
    if (!run.ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.output = child.readAllStandardOutput() + child.readAllStandardError();
    bool const normal = child.exitStatus() == QProcess::NormalExit;
    run.namespaces_refused = normal && child.exitCode() == 77;
    run.clean = run.ended && normal && child.exitCode() == 0;
    return run;
}

// Runs this program as `part` behind the dead name server; a resolver that
// waits `resolver_timeout_s` per query, as a long-configured one does.
inline ExitTiming time_exit_behind_dead_resolver(QString const& part, int resolver_timeout_s, int timeout_ms)
{
    ExitTiming timing;
    PartRun const run = run_part_in_own_namespace(
        part,
        {{QStringLiteral("/etc/resolv.conf"), QByteArray("nameserver 127.0.0.1\noptions timeout:")
                                                  + QByteArray::number(resolver_timeout_s) + " attempts:1\n"}},
        timeout_ms);
    timing.output = run.output;
    timing.namespaces_refused = run.namespaces_refused;
    int const mark = timing.output.indexOf("quitting at ");
    if (!run.ended || mark < 0)
        return timing;
    QByteArray const line = timing.output.mid(mark + 12, timing.output.indexOf('\n', mark) - mark - 12);
    int const colon = line.indexOf(':');
    timing.exit_ms = run.end_ms - line.left(colon).toLongLong();
    timing.note = line.mid(colon + 1).trimmed();
    timing.ran = run.clean;
    return timing;
}

// The program's end behind a dead name server with `part` in flight, against
// the same end with nothing in flight (`control`): within a second more.
#define ORX_VERIFY_EXIT_NOT_HELD(part, control, resolver_timeout_s)                                                 \
    do {                                                                                                            \
        ExitTiming const quiet = time_exit_behind_dead_resolver(control, resolver_timeout_s, 120000);               \
        if (quiet.namespaces_refused)                                                                               \
            QSKIP("namespaces cannot be made here (needs root, unshare and iproute2)");                             \
        QVERIFY2(quiet.ran, quiet.output.constData());                                                              \
        ExitTiming const held = time_exit_behind_dead_resolver(part, resolver_timeout_s, 120000);                   \
        QVERIFY2(held.ran, held.output.constData());                                                                \
        QCOMPARE(held.note, QByteArray("in flight"));                                                               \
        qInfo() << "exit with" << part << "in flight:" << held.exit_ms << "ms; nothing in flight:" << quiet.exit_ms \
                << "ms";                                                                                            \
        QVERIFY2(held.exit_ms <= quiet.exit_ms + 1000,                                                              \
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(held.exit_ms).arg(quiet.exit_ms)));           \
    } while (false)
