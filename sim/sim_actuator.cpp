#include "sim_actuator.h"

#include "sim_crc32.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <linux/sockios.h>
#include <sys/ioctl.h>

const QByteArray SimActuator::discovery_text = QByteArrayLiteral("Is any velmora smart server here?");

namespace {

constexpr double rad_per_deg = 3.14159265358979323846 / 180.0;

// Every actuator of the process, for a signal that acts on all of them.
QList<SimActuator*>& every_actuator()
{
    static QList<SimActuator*> all;
    return all;
}
// Every simulated actuator leaves the factory with these, in its control
// configuration and (third generation) in its configuration image.
constexpr double factory_reduction_ratio = 9.98;
constexpr double factory_max_current = 10.5;
constexpr double factory_max_speed_rpm = 3000; // at the motor

// The factory speed limit at the output shaft.
double factory_max_speed_rad_s()
{
    return factory_max_speed_rpm * 2.0 * 3.14159265358979323846 / 60.0 / factory_reduction_ratio;
}

std::array<int, 4> octets(quint32 ip)
{
    return {int((ip >> 24) & 0xFF), int((ip >> 16) & 0xFF), int((ip >> 8) & 0xFF), int(ip & 0xFF)};
}

QByteArray float_be(double value)
{
    float const f = static_cast<float>(value);
    quint32 bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    QByteArray out(4, '\0');
    qToBigEndian(bits, reinterpret_cast<uchar*>(out.data()));
    return out;
}

float float_from_be(char const* bytes)
{
    const quint32 bits = qFromBigEndian<quint32>(reinterpret_cast<uchar const*>(bytes));
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

QList<int> version_parts(QString const& version)
{
    QList<int> parts;
    for (QString const& part : version.split(QLatin1Char('.')))
        parts.append(part.toInt());
    return parts;
}

QString bumped(QString const& version)
{
    QStringList parts = version.split(QLatin1Char('.'));
    if (parts.isEmpty() || version.isEmpty())
        return QStringLiteral("0.0.0.1");
    parts.last() = QString::number(parts.last().toInt() + 1);
    return parts.join(QLatin1Char('.'));
}

bool dotted_version(QString const& text)
{
    static const QRegularExpression dotted(QStringLiteral("^\\d{1,5}(\\.\\d{1,5}){1,5}$"));
    return dotted.match(text).hasMatch();
}

// A firmware image of the simulated robot begins with the line
// "actuator-sim firmware <version>", as a real image carries its version in
// its head. The version, or empty for any other image.
QString firmware_image_version(QByteArray const& image)
{
    static const QByteArray head("actuator-sim firmware ");
    if (!image.startsWith(head))
        return QString();
    int const end = image.indexOf('\n');
    const QString version = QString::fromLatin1(image.mid(head.size(), end < 0 ? -1 : end - head.size())).trimmed();
    return dotted_version(version) ? version : QString();
}

// Third-generation versions begin with 3 or more, older ones with 0.
bool third_generation_version(QString const& version)
{
    return version.section(QLatin1Char('.'), 0, 0).toInt() >= 3;
}

} // namespace

SimActuator::SimActuator(SimOptions const& opts, int idx, QObject* parent)
    : QObject(parent)
    , options(opts)
    , index(idx)
    , gen(opts.generation_of(idx))
    , own_address(opts.address_of(idx))
    , faults(opts.seed * 1000003u + static_cast<std::uint64_t>(idx), opts.drop, opts.corrupt, opts.delay_ms)
    , firmware_version(opts.firmware_version_of(idx))
    , driver_version(opts.driver_version_of(idx))
{
    clock.start();
    every_actuator().append(this);
    connect(this, &QObject::destroyed, [this] { every_actuator().removeAll(this); });
    const quint32 ip = own_address.toIPv4Address();
    auto const bytes = octets(ip);
    // Identity derives from the address, so actuators stay distinct across simulator runs too.
    mac_address = QStringLiteral("02:4F:%1:%2:%3:%4")
                      .arg(bytes[0], 2, 16, QLatin1Char('0'))
                      .arg(bytes[1], 2, 16, QLatin1Char('0'))
                      .arg(bytes[2], 2, 16, QLatin1Char('0'))
                      .arg(bytes[3], 2, 16, QLatin1Char('0'))
                      .toUpper();
    uid = QStringLiteral("5349%1%2")
              .arg(ip, 8, 16, QLatin1Char('0'))
              .arg(quint32(ip * 2654435761u), 12, 16, QLatin1Char('0'))
              .toUpper();
    type = gen == 3 ? QStringLiteral("Actuator") : QStringLiteral("ORX-SIM-G%1").arg(gen);

    comm_config.static_ip = bytes;
    comm_config.gateway = {bytes[0], bytes[1], bytes[2], 1};
    comm_config.dns_1 = comm_config.gateway;
    comm_config.dns_2 = {0, 0, 0, 0};
    comm_config.sn = QStringLiteral("SIM%1%2").arg(gen).arg(ip % 100000000u, 8, 10, QLatin1Char('0'));
    comm_config.pcba_sn = QStringLiteral("PCBA%1").arg(ip % 100000000u, 8, 10, QLatin1Char('0'));
    comm_config.gearbox_sn = QStringLiteral("GB%1").arg(ip % 100000000u, 8, 10, QLatin1Char('0'));

    ctrl_config.actuator_type = QStringLiteral("SIM-%1").arg(gen == 1 ? 8 : 14);
    ctrl_config.sub_version = QStringLiteral("V1");
    ctrl_config.actuator_direction = 1;
    ctrl_config.motor_type = 1;
    ctrl_config.motor_hardware_type = 1;
    ctrl_config.motor_direction = 0;
    ctrl_config.actuator_comm_hardware_type = 1;
    ctrl_config.actuator_reduction_ratio = factory_reduction_ratio;
    ctrl_config.motor_max_speed = factory_max_speed_rpm;
    ctrl_config.motor_max_acceleration = 10000;
    ctrl_config.motor_max_current = factory_max_current;
    motor.set_limits(ctrl_config.motor_max_current, factory_max_speed_rad_s());
    motor.set_gains(stored_gains);

    if (gen == 3)
        config_image = factory_config_image();
}

QByteArray SimActuator::factory_config_image()
{
    QByteArray image(config_image_size, '\0');
    auto put_word = [&image](int word, quint32 value) {
        qToLittleEndian(value, reinterpret_cast<uchar*>(image.data() + 4 * word));
    };
    auto put_float = [&put_word](int word, float value) {
        quint32 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        put_word(word, bits);
    };
    // The actuator's basic words, as the tool's word map places them: 1
    // direction, 2 reduction ratio, 3 and 4 the position range, 5 the speed,
    // 6 the current and 7 the torque limit (8, the acceleration limit, is
    // one the model does not have and stays 0).
    put_word(1, 3u);
    put_float(2, static_cast<float>(factory_reduction_ratio));
    put_float(3, static_cast<float>(MotorModel::position_limit));
    put_float(4, static_cast<float>(-MotorModel::position_limit));
    put_float(5, static_cast<float>(factory_max_speed_rad_s()));
    put_float(6, static_cast<float>(factory_max_current));
    put_float(7, static_cast<float>(factory_max_current * MotorModel::torque_constant));
    // Winding (81..95) and MOS (101..115) NTC segment coefficients.
    for (int k = 0; k < 15; ++k) {
        put_float(81 + k, 0.01f * static_cast<float>(k + 1));
        put_float(101 + k, 0.02f * static_cast<float>(k + 1));
    }
    sim_image_seal(image);
    return image;
}

namespace {
// The kernel stamps what reaches a socket once asked for a stamp (the
// first ask finds none): asked as the socket is bound, so that every
// datagram from the tool carries the moment it came.
void ask_arrival_stamps(QUdpSocket* socket)
{
    timespec stamp{};
    [[maybe_unused]] int const ignored = ::ioctl(int(socket->socketDescriptor()), SIOCGSTAMPNS, &stamp);
}

} // namespace

bool SimActuator::bind_all(QString& error)
{
    auto open = [this, &error](QUdpSocket*& socket, quint16 port) {
        socket = new QUdpSocket(this);
        if (!socket->bind(own_address, port)) {
            error = QStringLiteral("%1:%2: %3").arg(own_address.toString()).arg(port).arg(socket->errorString());
            return false;
        }
        ask_arrival_stamps(socket);
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { read(socket); });
        return true;
    };
    if (!open(comm_socket, options.comm_port))
        return false;
    if (!open(log_socket, options.log_port))
        return false;
    if (gen == 3) {
        if (!open(register_socket, options.rmaio_port))
            return false;
        http_server = new SimHttpServer([this](SimHttpServer::Request const& r) { return handle_http(r); }, this);
        if (!http_server->listen(own_address, options.http_port)) {
            error = QStringLiteral("%1:%2 (http): %3")
                        .arg(own_address.toString())
                        .arg(options.http_port)
                        .arg(http_server->error_text());
            return false;
        }
    } else {
        if (!open(ctrl_socket, options.ctrl_port))
            return false;
        if (!open(fast_socket, options.fast_port))
            return false;
    }
    return true;
}

void SimActuator::answer_discovery(QHostAddress const& peer, quint16 port)
{
    QJsonObject reply;
    reply.insert(QStringLiteral("reqTarget"), QStringLiteral("/broadcast"));
    reply.insert(QStringLiteral("mac_address"), mac_address);
    reply.insert(QStringLiteral("firmware_version"), firmware_version);
    reply.insert(QStringLiteral("driver_version"), driver_version);
    reply.insert(QStringLiteral("type"), type);
    reply.insert(QStringLiteral("uid"), uid);
    // First-generation actuators predate the key; the tool then assumes 2.
    if (gen >= 2)
        reply.insert(QStringLiteral("protocol_version"), gen);
    // Discovery is never subject to fault injection: a test needs a known set of devices.
    comm_socket->writeDatagram(QJsonDocument(reply).toJson(QJsonDocument::Compact), peer, port);
}

void SimActuator::send(QUdpSocket* socket, QByteArray reply, QHostAddress const& peer, quint16 port,
                       FaultInjector::Shape shape)
{
    if (!faults.pass(reply, shape))
        return;
    if (faults.delay_ms() > 0) {
        QTimer::singleShot(faults.delay_ms(), socket,
                           [socket, reply, peer, port] { socket->writeDatagram(reply, peer, port); });
        return;
    }
    socket->writeDatagram(reply, peer, port);
}

void SimActuator::send_json(QUdpSocket* socket, QJsonObject const& reply, QHostAddress const& peer, quint16 port)
{
    send(socket, QJsonDocument(reply).toJson(QJsonDocument::Compact), peer, port, FaultInjector::Shape::Json);
}

void SimActuator::put_hand(double deg_s)
{
    for (SimActuator* actuator : every_actuator()) {
        // What came before the hand ran without it.
        actuator->act_on_waiting();
        actuator->sync_model();
        actuator->motor.set_hand(deg_s * rad_per_deg);
    }
}

bool SimActuator::link_down = false;
qint64 SimActuator::resumed_ns = 0;
void (*SimActuator::take_signals)() = nullptr;

namespace {
// When the datagram just read from `socket` reached it, on `clock`, or
// when a stall it came during ended: now when the kernel has no stamp.
qint64 arrival_ns(QUdpSocket* socket, SimClock const& clock)
{
    timespec stamp{};
    if (::ioctl(int(socket->socketDescriptor()), SIOCGSTAMPNS, &stamp) != 0)
        return clock.nsecsElapsed();
    // The kernel stamps on the wall clock. Its distance to CLOCK_MONOTONIC
    // is read between two readings of the wall clock, the closest of three
    // tries: a pause between two readings, on a busy machine, would move
    // the datagram by its length, and datagrams that came microseconds
    // apart on different ports would be acted on out of order.
    auto const ns = [](timespec const& t) { return qint64(t.tv_sec) * 1000000000LL + qint64(t.tv_nsec); };
    qint64 best_width = std::numeric_limits<qint64>::max();
    qint64 real_minus_monotonic = 0;
    qint64 monotonic = 0;
    for (int attempt = 0; attempt < 3 && best_width > 2000; ++attempt) {
        timespec before{};
        timespec after{};
        ::clock_gettime(CLOCK_REALTIME, &before);
        qint64 const reading = monotonic_now_ns();
        ::clock_gettime(CLOCK_REALTIME, &after);
        qint64 const width = ns(after) - ns(before);
        if (width < best_width) {
            best_width = width;
            real_minus_monotonic = ns(before) + width / 2 - reading;
            monotonic = reading;
        }
    }
    qint64 const came = ns(stamp) - real_minus_monotonic;
    if (came > monotonic)
        return clock.from_monotonic(monotonic); // the wall clock was set back meanwhile
    return clock.from_monotonic(std::max(came, SimActuator::resumed_ns));
}

// Reads what waits in a socket into `came`, each datagram with when it
// came (none while the link is down).
void take_pending(QUdpSocket* socket, SimClock const& clock, std::vector<SimActuator::Came>& came)
{
    // Bounded, so that a flood cannot grow the process: what is left is
    // read on the socket's next notice.
    constexpr int most_per_read = 4096;
    for (int read = 0; read < most_per_read && socket->hasPendingDatagrams(); ++read) {
        const qint64 size = socket->pendingDatagramSize();
        QByteArray datagram(static_cast<int>(qMax<qint64>(size, 0)), '\0');
        QHostAddress peer;
        quint16 port = 0;
        const qint64 got = socket->readDatagram(datagram.data(), datagram.size(), &peer, &port);
        if (got < 0)
            continue;
        datagram.resize(static_cast<int>(got));
        // Read after the datagram: a stall may have begun and ended since
        // the last one, and what came during it acts from its end.
        if (SimActuator::take_signals != nullptr)
            SimActuator::take_signals();
        if (SimActuator::link_down)
            continue;
        came.push_back(SimActuator::Came{arrival_ns(socket, clock), socket, datagram, peer, port});
    }
}
} // namespace

void SimActuator::read(QUdpSocket* socket)
{
    // Each socket is read on its own notice only: Qt stops telling of a
    // socket whose notice found nothing read from it. What is read waits
    // for the notices of the other sockets that are ready as well, and is
    // then acted on in the order it came across all of them: the model
    // moves on to each datagram's arrival, so one port acted on before
    // another would run the joint past set-points that had come on the
    // other meanwhile, and then take them all in one step (a busy machine
    // holds the simulator up for tens of milliseconds).
    take_pending(socket, clock, waiting);
    if (!waiting.empty() && !act_queued) {
        act_queued = true;
        QMetaObject::invokeMethod(this, &SimActuator::act_on_waiting, Qt::QueuedConnection);
    }
}

void SimActuator::act_on_waiting()
{
    act_queued = false;
    // A port whose notice has not yet run may hold a datagram that came
    // before those read: the act waits for its notice (the event loop runs
    // the notices of the ports ready before it comes back to the act), a
    // few times at most, as a notice Qt no longer gives must not hold
    // the joint's words for good.
    constexpr int most_deferred = 8;
    if (act_deferred < most_deferred) {
        for (QUdpSocket* socket : {comm_socket, ctrl_socket, fast_socket, register_socket, log_socket}) {
            if (socket != nullptr && socket->hasPendingDatagrams()) {
                ++act_deferred;
                act_queued = true;
                QMetaObject::invokeMethod(this, &SimActuator::act_on_waiting, Qt::QueuedConnection);
                return;
            }
        }
    }
    act_deferred = 0;
    std::vector<Came> came;
    came.swap(waiting);
    std::stable_sort(came.begin(), came.end(), [](Came const& a, Came const& b) { return a.at < b.at; });
    // Bounded: 10 s of lag at the tool's 2 ms ticks is 5000 polls and
    // 5000 frames.
    constexpr std::size_t most_held = 16384;
    for (Came const& d : came) {
        if (d.socket == fast_socket && options.fast_lag_ms > 0) {
            if (fast_backlog.size() >= most_held)
                qDebug() << "sim" << own_address.toString() << "fast: backlog full, datagram dropped";
            else
                fast_backlog.push_back(
                    HeldDatagram{d.at + qint64(options.fast_lag_ms) * 1000000, d.datagram, d.peer, d.port});
            continue;
        }
        arrived_ns = d.at;
        if (d.socket == comm_socket) {
            if (d.datagram == discovery_text)
                answer_discovery(d.peer, d.port);
            else
                handle_json(comm_socket, Channel::Comm, d.datagram, d.peer, d.port);
        } else if (d.socket == ctrl_socket) {
            handle_json(ctrl_socket, Channel::Ctrl, d.datagram, d.peer, d.port);
        } else if (d.socket == fast_socket) {
            handle_fast(d.datagram, d.peer, d.port);
        } else if (d.socket == register_socket) {
            handle_register_packet(d.datagram, d.peer, d.port);
        } else if (d.socket == log_socket) {
            if (d.datagram.size() != 1)
                qDebug() << "sim" << own_address.toString() << "log request of" << d.datagram.size()
                         << "bytes, answered anyway";
            send(log_socket, next_log_line(), d.peer, d.port, FaultInjector::Shape::Text);
        }
        arrived_ns = -1;
    }
    if (options.fast_lag_ms > 0)
        handle_fast_backlog();
}

void SimActuator::handle_fast_backlog()
{
    if (fast_backlog_timer == nullptr) {
        fast_backlog_timer = new QTimer(this);
        fast_backlog_timer->setSingleShot(true);
        fast_backlog_timer->setTimerType(Qt::PreciseTimer);
        connect(fast_backlog_timer, &QTimer::timeout, this, &SimActuator::handle_fast_backlog);
    }
    while (!fast_backlog.empty() && fast_backlog.front().due_ns <= clock.nsecsElapsed()) {
        HeldDatagram const held = fast_backlog.front();
        fast_backlog.pop_front();
        // Read that late: the actuator acts on it when it reads it.
        arrived_ns = held.due_ns;
        handle_fast(held.datagram, held.peer, held.port);
        arrived_ns = -1;
    }
    if (fast_backlog.empty() || fast_backlog_timer->isActive())
        return;
    qint64 const wait_ns = fast_backlog.front().due_ns - clock.nsecsElapsed();
    fast_backlog_timer->start(int(qMax<qint64>(0, (wait_ns + 999999) / 1000000)));
}

void SimActuator::sync_model()
{
    qint64 const now = clock.nsecsElapsed();
    // Up to when the datagram being handled came, never back: datagrams
    // of other sockets may have been handled first.
    qint64 const to = std::max(model_time_ns, arrived_ns >= 0 ? std::min(arrived_ns, now) : now);
    motor.advance(static_cast<double>(to - model_time_ns) * 1e-9);
    // Whole milliseconds only: the remainder is carried to the next sync.
    model_time_ns += (to - model_time_ns) / 1000000 * 1000000;
    if (motor.consume_calibration_done())
        note(QStringLiteral("calibration finished"));
}

bool SimActuator::firmware_at_least(QString const& version) const
{
    QList<int> mine = version_parts(firmware_version);
    QList<int> other = version_parts(version);
    while (mine.size() < other.size())
        mine.append(0);
    while (other.size() < mine.size())
        other.append(0);
    for (int i = 0; i < mine.size(); ++i) {
        if (mine.at(i) != other.at(i))
            return mine.at(i) > other.at(i);
    }
    return true;
}

void SimActuator::note(QString const& line)
{
    // Bounded, so a tool that never reads the log cannot grow the process.
    if (pending_log.size() >= 64)
        pending_log.removeFirst();
    pending_log.append(line);
}

void SimActuator::took(char const* road, QString const& what)
{
    if (!options.word_log)
        return;
    sync_model();
    qint64 const came_ns = arrived_ns >= 0 ? arrived_ns : clock.nsecsElapsed();
    double const came_ms = clock.monotonic_ms(came_ns);
    QString const line = QStringLiteral("word %1 %2 %3 %4 (%5 vel=%6deg/s)\n")
                             .arg(own_address.toString())
                             .arg(came_ms, 0, 'f', 3)
                             .arg(QLatin1String(road), what)
                             .arg(motor.is_enabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                             .arg(motor.velocity() / rad_per_deg, 0, 'f', 1);
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

QByteArray SimActuator::next_log_line()
{
    sync_model();
    QString line;
    if (!pending_log.isEmpty()) {
        line = pending_log.takeFirst();
    } else {
        static char const* const mode_names[] = {"position",        "velocity",        "current", "pd",
                                                 "torque-position", "torque-velocity", "torque"};
        line = QStringLiteral("%1 %2 pos=%3deg vel=%4deg/s cur=%5A mos=%6C coil=%7C vbus=%8V err=0x%9")
                   .arg(motor.is_enabled()
                            ? QStringLiteral("enabled")
                            : (motor.is_calibrating() ? QStringLiteral("calibrating") : QStringLiteral("disabled")))
                   .arg(QLatin1String(mode_names[static_cast<int>(motor.mode())]))
                   .arg(motor.position() / rad_per_deg, 0, 'f', 2)
                   .arg(motor.velocity() / rad_per_deg, 0, 'f', 2)
                   .arg(motor.current(), 0, 'f', 3)
                   .arg(motor.mos_temperature(), 0, 'f', 1)
                   .arg(motor.armature_temperature(), 0, 'f', 1)
                   .arg(motor.bus_voltage(), 0, 'f', 1)
                   .arg(motor.error_words()[0], 0, 16);
    }
    // Firmware writes C strings: the zero terminator travels too.
    QByteArray out = QStringLiteral("[%1] ").arg(clock.elapsed() / 1000.0, 0, 'f', 3).toUtf8() + line.toUtf8();
    out.append('\0');
    return out;
}

void SimActuator::handle_fast(QByteArray const& datagram, QHostAddress const& peer, quint16 port)
{
    if (datagram.isEmpty()) {
        qDebug() << "sim" << own_address.toString() << "fast: empty datagram";
        return;
    }
    sync_model();
    auto const op = static_cast<quint8>(datagram.at(0));
    auto expect = [&](int length) {
        if (datagram.size() == length)
            return true;
        qDebug() << "sim" << own_address.toString() << "fast: opcode" << Qt::hex << op << Qt::dec << "with"
                 << datagram.size() << "bytes, expected" << length;
        return false;
    };
    switch (op) {
    case 0x1A:
    case 0x1D:
    case 0x1F: {
        if (!expect(1))
            return;
        if (op == 0x1D && !firmware_at_least(QStringLiteral("0.3.0.6"))) {
            qDebug() << "sim" << own_address.toString() << "fast: 0x1D unknown to firmware" << firmware_version;
            return;
        }
        QByteArray frame(1, static_cast<char>(op));
        if (op == 0x1F) {
            frame += float_be(motor.foc_target_position() / rad_per_deg);
            frame += float_be(motor.foc_target_velocity() / rad_per_deg);
            frame += float_be(motor.foc_target_current());
        } else {
            frame += float_be(motor.position() / rad_per_deg);
            frame += float_be(motor.velocity() / rad_per_deg);
            frame += float_be(motor.current());
            if (op == 0x1D)
                frame += float_be(motor.torque());
        }
        send(fast_socket, frame, peer, port, FaultInjector::Shape::Binary);
        return;
    }
    case 0x0A: // position (or PD) target, velocity feed-forward, feed-forward current
        if (!expect(13))
            return;
        took("fast", QStringLiteral("position=%1").arg(float_from_be(datagram.constData() + 1)));
        if (!motor.is_enabled())
            return;
        motor.set_position_target(float_from_be(datagram.constData() + 1) * rad_per_deg);
        motor.set_velocity_ff(float_from_be(datagram.constData() + 5) * rad_per_deg);
        motor.set_current_ff(float_from_be(datagram.constData() + 9));
        return;
    case 0x0B:
        if (!expect(9))
            return;
        took("fast", QStringLiteral("velocity=%1").arg(float_from_be(datagram.constData() + 1)));
        if (!motor.is_enabled())
            return;
        motor.set_velocity_target(float_from_be(datagram.constData() + 1) * rad_per_deg);
        motor.set_current_ff(float_from_be(datagram.constData() + 5));
        return;
    case 0x0D:
        if (!expect(5))
            return;
        took("fast", QStringLiteral("current=%1").arg(float_from_be(datagram.constData() + 1)));
        if (!motor.is_enabled())
            return;
        motor.set_current_target(float_from_be(datagram.constData() + 1));
        return;
    default:
        qDebug() << "sim" << own_address.toString() << "fast: unknown opcode" << Qt::hex << op;
        return;
    }
}

void SimActuator::apply_control_word(int word, bool register_form)
{
    sync_model();
    int const enable_word = register_form ? 0xF002 : 15;
    int const disable_word = register_form ? 0xF001 : 6;
    int const calibrate_word = register_form ? 0x101F : 163;
    took(register_form ? "register" : "json", word == enable_word    ? QStringLiteral("enable")
                                              : word == disable_word ? QStringLiteral("disable")
                                              : word == calibrate_word
                                                  ? QStringLiteral("calibrate")
                                                  : QStringLiteral("control=0x%1").arg(word, 0, 16));
    if (word == enable_word) {
        if (!motor.enable())
            note(QStringLiteral("enable refused: %1")
                     .arg(motor.is_calibrating() ? QStringLiteral("calibrating") : QStringLiteral("error latched")));
    } else if (word == disable_word) {
        motor.disable();
    } else if (word == calibrate_word) {
        if (motor.start_calibration())
            note(QStringLiteral("calibration started"));
        else
            note(QStringLiteral("calibration refused: disable first"));
    } else if (register_form && word == 0x104F) {
        motor.zero_position();
        note(QStringLiteral("absolute zero set"));
    }
}

void SimActuator::reboot()
{
    motor.disable();
    motor.set_gains(stored_gains);
    note(QStringLiteral("rebooted, firmware %1, driver %2").arg(firmware_version, driver_version));
}

void SimActuator::finish_ota(bool driver, QString const& new_version)
{
    QString& version = driver ? driver_version : firmware_version;
    const QString old = version;
    version = new_version;
    ota_running = false;
    note(QStringLiteral("%1 firmware upgraded from %2 to %3")
             .arg(driver ? QStringLiteral("driver") : QStringLiteral("communication"), old, new_version));
    reboot();
}

QString SimActuator::channel_version(QString const& target) const
{
    bool const driver = target.startsWith(QLatin1String("/ota_driver"));
    const QString current = driver ? driver_version : firmware_version;
    // A release channel's firmware is the one the robot's file server names
    // for it, as a real actuator fetches its channel's firmware from the
    // cloud; without such a file, the next version.
    if (options.file_root.isEmpty())
        return bumped(current);
    QFile file(QDir(options.file_root).filePath(QStringLiteral("ota_config.json")));
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return bumped(current);
    const QString channel = target.section(QLatin1Char('_'), driver ? 2 : 1);
    static QMap<QString, QString> const entries{{QString(), QStringLiteral("factory")},
                                                {QStringLiteral("test"), QStringLiteral("test")},
                                                {QStringLiteral("devel"), QStringLiteral("devel")},
                                                {QStringLiteral("cloud"), QStringLiteral("other")}};
    const QJsonObject release = QJsonDocument::fromJson(file.readAll())
                                    .object()
                                    .value(entries.value(channel))
                                    .toObject()
                                    .value(driver ? QStringLiteral("orx_driver") : QStringLiteral("orx_comm"))
                                    .toObject();
    // The file puts one character (a "v") before each version.
    const QString version = release.value(QStringLiteral("version")).toString().mid(1);
    return dotted_version(version) ? version : bumped(current);
}

std::optional<QJsonObject> SimActuator::start_ota(QString const& target, QJsonObject const& request,
                                                  QHostAddress const& peer)
{
    took("json", QStringLiteral("upgrade=%1").arg(target));
    bool const driver = target.startsWith(QLatin1String("/ota_driver"));
    bool const custom = target.endsWith(QLatin1String("_custom"));
    QJsonObject reply;
    reply.insert(QStringLiteral("reqTarget"), target);
    if (ota_running) {
        reply.insert(QStringLiteral("status"), QStringLiteral("busy"));
        return reply;
    }
    QString new_version = custom ? bumped(driver ? driver_version : firmware_version) : channel_version(target);
    if (custom) {
        const QJsonValue property = request.value(QStringLiteral("property"));
        if (!property.isString()) {
            qDebug() << "sim" << own_address.toString() << target << "without a text property";
            return std::nullopt;
        }
        const QString text = property.toString();
        if (text.startsWith(QLatin1String("http://"))) {
            const QUrl url(text, QUrl::StrictMode);
            QHostAddress host;
            QHostAddress sender = peer;
            bool mapped = false;
            const quint32 v4 = sender.toIPv4Address(&mapped);
            if (mapped)
                sender = QHostAddress(v4);
            // Only the PC that gave the instruction may serve the image.
            if (!url.isValid() || !host.setAddress(url.host()) || host != sender) {
                note(QStringLiteral("%1 refused: %2 is not the sender %3").arg(target.mid(1), text, sender.toString()));
                reply.insert(QStringLiteral("status"), QStringLiteral("error"));
                return reply;
            }
            ota_running = true;
            motor.disable();
            SimHttpFetch::start(
                own_address, url,
                [this, driver, target, text, new_version](bool ok, QByteArray const& body, QString const& error) {
                    if (!ok) {
                        ota_running = false;
                        note(QStringLiteral("%1 failed: fetch of %2: %3").arg(target.mid(1), text, error));
                        return;
                    }
                    note(QStringLiteral("%1: fetched %2 bytes (crc32 %3) from %4")
                             .arg(target.mid(1))
                             .arg(body.size())
                             .arg(sim_crc32(body.constData(), body.size()), 8, 16, QLatin1Char('0'))
                             .arg(text));
                    // An image of the simulated robot names its version;
                    // any other image counts as the next one.
                    QString version = firmware_image_version(body);
                    if (!version.isEmpty() && third_generation_version(version) != (gen == 3)) {
                        ota_running = false;
                        note(QStringLiteral("%1 refused: the image is firmware %2 of another generation")
                                 .arg(target.mid(1), version));
                        return;
                    }
                    if (version.isEmpty())
                        version = new_version;
                    QTimer::singleShot(options.ota_delay_ms, this,
                                       [this, driver, version] { finish_ota(driver, version); });
                },
                this);
            reply.insert(QStringLiteral("status"), QStringLiteral("OK"));
            return reply;
        }
        if (!dotted_version(text)) {
            note(QStringLiteral("%1 refused: %2 is neither a version nor an http URL").arg(target.mid(1), text));
            reply.insert(QStringLiteral("status"), QStringLiteral("error"));
            return reply;
        }
        // A real actuator takes only firmware of its own generation.
        if (third_generation_version(text) != (gen == 3)) {
            note(QStringLiteral("%1 refused: %2 is firmware of another generation").arg(target.mid(1), text));
            reply.insert(QStringLiteral("status"), QStringLiteral("error"));
            return reply;
        }
        new_version = text;
    }
    ota_running = true;
    motor.disable();
    note(QStringLiteral("%1 started: %2 -> %3")
             .arg(target.mid(1), driver ? driver_version : firmware_version, new_version));
    QTimer::singleShot(options.ota_delay_ms, this, [this, driver, new_version] { finish_ota(driver, new_version); });
    reply.insert(QStringLiteral("status"), QStringLiteral("OK"));
    return reply;
}

SimHttpServer::Response SimActuator::handle_http(SimHttpServer::Request const& request)
{
    SimHttpServer::Response response;
    response.delay_ms = faults.delay_ms();
    if (request.path != "/param_list") {
        response.status = 404;
        return response;
    }
    if (request.method == "GET") {
        QByteArray body = config_image;
        if (!faults.pass(body, FaultInjector::Shape::Binary)) {
            response.drop = true;
            return response;
        }
        response.content_type = "application/octet-stream";
        response.body = body;
        return response;
    }
    if (request.method == "PUT") {
        if (!sim_image_seal_ok(request.body)) {
            qDebug() << "sim" << own_address.toString() << "PUT /param_list refused:" << request.body.size()
                     << "bytes, seal" << (request.body.size() == config_image_size ? "wrong" : "not checked");
            note(QStringLiteral("configuration image refused"));
            response.status = 400;
            response.body = "bad image\n";
            return response;
        }
        config_image = request.body;
        note(QStringLiteral("configuration image stored"));
        QByteArray ack = "stored\n";
        if (!faults.pass(ack, FaultInjector::Shape::Text)) {
            response.drop = true;
            return response;
        }
        if (ack != "stored\n")
            response.status = 500; // a malformed answer to a write: the status is what the tool reads
        response.body = ack;
        return response;
    }
    response.status = 405;
    return response;
}
