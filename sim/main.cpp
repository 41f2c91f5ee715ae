// actuator-sim: several simulated actuators in one process, each on its own
// IPv4 address, so the tool can be run and tested without hardware.
#include "sim_actuator.h"
#include "sim_file_server.h"
#include "sim_options.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace {

sigset_t handled_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGCONT, int(SIGRTMIN), int(SIGRTMIN) + 1})
        sigaddset(&set, number);
    return set;
}

// The signals are held back in every thread (each thread made later
// inherits the mask) and read from a descriptor in the event loop. Handlers
// would not do: a process held up with SIGUSR1 and SIGUSR2 both waiting
// runs the second's handler before the first's, and so ends with the link
// down after a SIGUSR2.
bool block_signals()
{
    sigset_t const set = handled_set();
    return ::pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

int signal_fd = -1;

// What waited together comes in one read, without its order: a SIGUSR2
// among it leaves the link up, as the last of a drop and restore in turn.
void take_signals()
{
    bool drop = false;
    bool restore = false;
    bool resumed = false;
    bool end = false;
    int hold_ms = 0;
    bool hand = false;
    int hand_deg_s = 0;
    signalfd_siginfo info[16];
    ssize_t got = 0;
    while ((got = ::read(signal_fd, info, sizeof info)) > 0) {
        for (std::size_t k = 0; k < std::size_t(got) / sizeof(signalfd_siginfo); ++k) {
            int const number = int(info[k].ssi_signo);
            drop = drop || number == SIGUSR1;
            restore = restore || number == SIGUSR2;
            resumed = resumed || number == SIGCONT;
            end = end || number == SIGINT || number == SIGTERM;
            if (number == SIGRTMIN)
                hold_ms = std::max(hold_ms, std::clamp(int(info[k].ssi_int), 0, 10000));
            // Queued in order: the last one read is the hand's latest move.
            if (number == SIGRTMIN + 1) {
                hand = true;
                hand_deg_s = std::clamp(int(info[k].ssi_int), -1000, 1000);
            }
        }
    }
    if (resumed)
        SimActuator::resumed_ns = monotonic_now_ns();
    if (drop || restore) {
        SimActuator::link_down = !restore;
        qDebug() << "sim: link" << (SimActuator::link_down ? "down" : "up");
    }
    if (hand) {
        SimActuator::put_hand(hand_deg_s);
        qDebug() << "sim: a hand turns every limp joint at" << hand_deg_s << "deg/s";
    }
    if (end) {
        QCoreApplication::quit();
        return;
    }
    // The process held up as a busy machine may hold it: it reads nothing
    // meanwhile, and then acts on what came as of when it came.
    if (hold_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
}

bool read_signals(QCoreApplication& app)
{
    sigset_t const set = handled_set();
    signal_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signal_fd < 0)
        return false;
    auto* notifier = new QSocketNotifier(signal_fd, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { take_signals(); });
    SimActuator::take_signals = take_signals;
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any thread exists, so that none takes the signals.
    if (!block_signals()) {
        std::fprintf(stderr, "actuator-sim: cannot block signals\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("actuator-sim"));

    SimOptions options;
    QString error;
    QString usage;
    bool help = false;
    if (!parse_sim_options(app.arguments(), options, error, help, usage)) {
        if (help) {
            std::fputs(qPrintable(usage), stdout);
            return 0;
        }
        std::fprintf(stderr, "actuator-sim: %s\n\n%s", qPrintable(error), qPrintable(usage));
        return 2;
    }
    if (!read_signals(app)) {
        std::fprintf(stderr, "actuator-sim: cannot read signals\n");
        return 1;
    }
    // A peer that closes its connection mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    QList<SimActuator*> actuators;
    for (int k = 0; k < options.count; ++k) {
        auto* actuator = new SimActuator(options, k, &app);
        if (!actuator->bind_all(error)) {
            std::fprintf(stderr, "actuator-sim: cannot bind %s\n", qPrintable(error));
            return 1;
        }
        actuators.append(actuator);
    }

    if (!options.file_server.isNull()) {
        auto* files = new SimFileServer(options.file_root, &app);
        if (!files->listen(options.file_server, options.http_port, error)
            || (!options.tls_certificate.isEmpty()
                && !files->listen_tls(options.file_server, options.https_port, options.tls_certificate, options.tls_key,
                                      error))) {
            std::fprintf(stderr, "actuator-sim: cannot serve files: %s\n", qPrintable(error));
            return 1;
        }
    }

    // Several simulators may share one broadcast address (parallel tests), so
    // the discovery socket shares its address; each one answers for its own actuators.
    QUdpSocket discovery;
    if (!discovery.bind(options.discovery_address, options.comm_port,
                        QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        std::fprintf(stderr, "actuator-sim: cannot bind discovery %s:%u: %s\n",
                     qPrintable(options.discovery_address.toString()), options.comm_port,
                     qPrintable(discovery.errorString()));
        return 1;
    }
    QObject::connect(&discovery, &QUdpSocket::readyRead, &app, [&discovery, &actuators] {
        while (discovery.hasPendingDatagrams()) {
            QByteArray datagram(static_cast<int>(qMax<qint64>(discovery.pendingDatagramSize(), 0)), '\0');
            QHostAddress peer;
            quint16 port = 0;
            const qint64 got = discovery.readDatagram(datagram.data(), datagram.size(), &peer, &port);
            if (got < 0)
                continue;
            datagram.resize(static_cast<int>(got));
            if (datagram != SimActuator::discovery_text) {
                qDebug() << "sim: not the discovery text on the discovery address:" << datagram.left(40);
                continue;
            }
            for (SimActuator* actuator : actuators)
                actuator->answer_discovery(peer, port);
        }
    });

    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
