// actuator-sim: several simulated actuators in one process, each on its own
// IPv4 address, so the tool can be run and tested without hardware.
#include "sim_actuator.h"
#include "sim_file_server.h"
#include "sim_options.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};

void on_signal(int number)
{
    // SIGUSR1 drops the link, SIGUSR2 brings it back, anything else ends.
    char const byte = number == SIGUSR1 ? 'd' : number == SIGUSR2 ? 'u' : 'q';
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] auto const written = ::write(signal_pipe[1], &byte, 1);
}

bool install_signal_handlers(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0)
        return false;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        if (::read(signal_pipe[0], &byte, 1) != 1)
            return;
        if (byte == 'd' || byte == 'u') {
            SimActuator::link_down = byte == 'd';
            qDebug() << "sim: link" << (SimActuator::link_down ? "down" : "up");
            return;
        }
        app.quit();
    });
    struct sigaction action
    {
    };
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0
           && ::sigaction(SIGUSR1, &action, nullptr) == 0 && ::sigaction(SIGUSR2, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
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
    if (!install_signal_handlers(app)) {
        std::fprintf(stderr, "actuator-sim: cannot install signal handlers\n");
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
    int const rc = app.exec();
    ::close(signal_pipe[0]);
    ::close(signal_pipe[1]);
    return rc;
}
