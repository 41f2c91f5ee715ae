#include "link/udp_fast.h"

#include "link/actuator_thread.h"
#include "link/channel_socket.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_generation.h"
#include "protocol/actuator_protocol.h"
#include "protocol/orx_rmaio.h"

#include <QByteArray>
#include <QDebug>
#include <QHostAddress>
#include <QUdpSocket>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#endif

namespace {

namespace RMA = NS_ORX::NS_RMA;
namespace RMA_Addr = NS_ORX::NS_RMA::RMA_Addr;
using ControlData = ActuatorThread::ActuatorControlData;

// Degrees (and degrees per second) in the program, radians in registers.
constexpr float angle_factor = 57.29578f;

constexpr char poll_pvc = 0x1A;
constexpr char poll_pvct = 0x1D;
constexpr char poll_foc_target = 0x1F;
constexpr char frame_position = 0x0A;
constexpr char frame_velocity = 0x0B;
constexpr char frame_current = 0x0D;

uint32_t float_word(float value)
{
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

void put_float_be(char* at, float value)
{
    qToBigEndian<quint32>(float_word(value), at);
}

// Real-time priorities: the tick above the receiver, both below the kernel's
// own real-time threads. Without the right to a real-time class, a raised
// nice value where that is allowed, else the default.
constexpr int tick_fifo_priority = 50;
constexpr int receiver_fifo_priority = 40;
constexpr int tick_nice = -15;
constexpr int receiver_nice = -10;

// Under the real-time class the thread sleeps from the end of a tick until
// shortly before the next one and spins only from then on. Its class puts
// it before every ordinary thread of its CPU: what it spins, the GUI thread
// cannot have, and with few CPUs free a window's handler took ten times as
// long while the tick spun all but 0.2 ms of every 2 ms. It must still wake
// well before the tick: on a kernel that does not preempt itself, a woken
// thread waits until the task on its core leaves the kernel, which on a busy
// machine (a linker unmapping its files) has been seen to take
// milliseconds; `spin_ns` absorbs the usual part of that wait, and a tick
// later than that is caught up by the schedule. A rest shorter than
// `min_rest_ns` is not worth a sleep.
constexpr qint64 spin_ns = 500000;
constexpr qint64 min_rest_ns = 100000;

UdpFastThread::Scheduling take_cpu(int fifo_priority, int nice_value)
{
#ifdef Q_OS_LINUX
    // Without the capability, a user may still be granted real-time
    // priorities up to a limit (RLIMIT_RTPRIO, "rtprio" in limits.conf).
    rlimit limit{};
    int allowed = fifo_priority;
    if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && limit.rlim_cur < rlim_t(fifo_priority))
        allowed = int(limit.rlim_cur);
    for (int priority : {fifo_priority, allowed}) {
        if (priority < 1)
            continue;
        sched_param param{};
        param.sched_priority = priority;
        if (::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0) {
            // Sleeps end when asked, not up to 50 us later.
            ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
            return UdpFastThread::Scheduling::realtime;
        }
    }
    // On Linux the nice value of a thread id is that thread's alone.
    if (::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), nice_value) == 0)
        return UdpFastThread::Scheduling::raised;
#else
    Q_UNUSED(fifo_priority);
    Q_UNUSED(nice_value);
#endif
    return UdpFastThread::Scheduling::normal;
}

char const* scheduling_name(UdpFastThread::Scheduling s)
{
    switch (s) {
    case UdpFastThread::Scheduling::realtime:
        return "real-time";
    case UdpFastThread::Scheduling::raised:
        return "raised nice value";
    default:
        return "default";
    }
}

// Replies come from IPv4 actuators to a dual-stack socket, as mapped
// addresses; the registry knows them as plain IPv4.
QHostAddress address_of(sockaddr_storage const& from)
{
    if (from.ss_family == AF_INET) {
        auto const& a = reinterpret_cast<sockaddr_in const&>(from);
        return QHostAddress(ntohl(a.sin_addr.s_addr));
    }
    if (from.ss_family == AF_INET6) {
        auto const& a = reinterpret_cast<sockaddr_in6 const&>(from);
        if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr)) {
            quint32 v4 = 0;
            std::memcpy(&v4, a.sin6_addr.s6_addr + 12, sizeof v4);
            return QHostAddress(ntohl(v4));
        }
        return QHostAddress(reinterpret_cast<sockaddr const*>(&a));
    }
    return QHostAddress();
}

} // namespace

UdpFastThread::UdpFastThread(quint16 port, DevListManager& dev_list_manager, QElapsedTimer& clock,
                             quint16 register_port)
    : QThread(nullptr)
    , port(port)
    , clock(clock)
    , dev_list_manager(dev_list_manager)
    , register_port(register_port)
{
}

UdpFastThread::~UdpFastThread()
{
    // Destroying a running QThread takes the process down; stop it first.
    if (isRunning()) {
        quit();
        wait();
    }
    delete socket; // normally released by run() already
}

void UdpFastThread::quit()
{
    quit_flag.store(true);
}

qint64 UdpFastThread::next_tick_time(qint64 next_run_time, qint64 now, qint64 period)
{
    qint64 const late = now - next_run_time;
    if (late > period / 2)
        qDebug() << "time jitter! next_run_time_ns: " << next_run_time << " get_time: " << now;
    // Up to three periods behind, the missed ticks run back to back until
    // the schedule is caught up; further behind, they are dropped.
    if (late > 3 * period)
        return period * (now / period + 1);
    return next_run_time + period;
}

void UdpFastThread::run()
{
    qDebug() << "UdpFastThread::run()";
    delete socket;
    // A bind that keeps failing must not keep the shutdown waiting.
    socket = bind_channel_socket("UdpFast", [this] { return quit_flag.load(); });
    if (socket == nullptr)
        return;
    qDebug() << "udp fast线程ThreadID: " << QThread::currentThreadId();

    // The tick sends and the receiver reads through the descriptor itself:
    // QUdpSocket builds an address object per datagram (an allocation) and
    // may only be used by the thread it lives in.
    {
        std::lock_guard<std::mutex> const use(socket_use);
        socket_fd = socket->socketDescriptor();
        sockaddr_storage local{};
        socklen_t local_length = sizeof local;
        socket_family = ::getsockname(int(socket_fd), reinterpret_cast<sockaddr*>(&local), &local_length) == 0
                            ? local.ss_family
                            : AF_INET6;
    }
    receive_buffer.assign(65536, 0);

    // QThread's priorities mean nothing to Linux's default scheduler; ask
    // for a real-time class where the process may have one.
    Scheduling const taken = take_cpu(tick_fifo_priority, tick_nice);
    scheduling.store(taken);
    sleeps_between_ticks = taken == Scheduling::realtime;
    qDebug() << "UdpFast scheduling:" << scheduling_name(taken);

    // Replies are routed by a thread of their own: handing a datagram to an
    // actuator thread posts an event (an allocation, and the lock of that
    // thread's event queue, which the actuator thread holds while it takes
    // its events), so the tick's thread must not do it.
    receiver_quit.store(false);
    receiver = std::thread([this] { receive_loop(); });

    next_run_time_ns = period_ns * (clock.nsecsElapsed() / period_ns + 1);
    for (;;) {
        qint64 const now = clock.nsecsElapsed();
        if (now < next_run_time_ns) {
            wait_for_tick(next_run_time_ns);
        } else {
            do_timeout_loop(now);
            next_run_time_ns = next_tick_time(next_run_time_ns, now, period_ns);
            rested = false;
        }
        if (quit_flag.load())
            break;
    }

    receiver_quit.store(true);
    receiver.join();
    {
        std::lock_guard<std::mutex> const use(socket_use);
        socket_fd = -1;
    }
    // The socket's notifier belongs to this thread; release it here.
    delete socket;
    socket = nullptr;
}

void UdpFastThread::wait_for_tick(qint64 due)
{
    // Without the real-time class it busy-waits throughout: the caller
    // looks at the clock again at once.
    if (!sleeps_between_ticks || rested)
        return;
    rested = true;
    qint64 const rest = due - clock.nsecsElapsed() - spin_ns;
    if (rest < min_rest_ns)
        return;
    timespec const span{time_t(rest / 1000000000), long(rest % 1000000000)};
    ::clock_nanosleep(CLOCK_MONOTONIC, 0, &span, nullptr);
}

void UdpFastThread::receive_loop()
{
#ifdef Q_OS_LINUX
    ::pthread_setname_np(::pthread_self(), "UdpFastReceive");
#endif
    take_cpu(receiver_fifo_priority, receiver_nice);
    while (!receiver_quit.load()) {
        pollfd ready{int(socket_fd), POLLIN, 0};
        // The time-out only bounds how long a quit waits.
        if (::poll(&ready, 1, 10) <= 0)
            continue;
        while (!receiver_quit.load() && receive_one()) {
        }
    }
}

bool UdpFastThread::receive_one()
{
    qint64 const time = clock.nsecsElapsed();
    sockaddr_storage from{};
    socklen_t from_length = sizeof from;
    ssize_t const got = ::recvfrom(int(socket_fd), receive_buffer.data(), receive_buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &from_length);
    if (got < 0) {
        int const error = errno;
        if (error == EINTR)
            return true;
        if (error != EAGAIN && error != EWOULDBLOCK) {
            // Take the pending error off the socket so the next poll waits.
            int pending = 0;
            socklen_t length = sizeof pending;
            ::getsockopt(int(socket_fd), SOL_SOCKET, SO_ERROR, &pending, &length);
            qDebug() << "UdpFast: cannot read a datagram:" << std::strerror(error);
        }
        return false;
    }
    QByteArray const datagram(receive_buffer.data(), int(got));
    QHostAddress const sender = address_of(from);
    dev_list_manager.deliver_to_sender(sender,
                                       [&](DevItemManager* entry) { emit entry->udp_fast_signal(datagram, time); });
    return true;
}

void UdpFastThread::send_to(char const* data, int length, QHostAddress const& address, quint16 to_port,
                            Leaving const& leaving)
{
    if (length < 0 || size_t(length) > outgoing[0].bytes.size()) {
        qDebug() << "UdpFast: datagram of" << length << "bytes not sent";
        return;
    }
    if (outgoing_count == send_batch_size)
        flush_sends();
    OutgoingDatagram& out = outgoing[size_t(outgoing_count)];
    bool const v4 = address.protocol() == QAbstractSocket::IPv4Protocol;
    if (socket_family == AF_INET6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(to_port);
        if (v4) {
            quint32 const v4_be = htonl(address.toIPv4Address());
            a.sin6_addr.s6_addr[10] = 0xff;
            a.sin6_addr.s6_addr[11] = 0xff;
            std::memcpy(a.sin6_addr.s6_addr + 12, &v4_be, sizeof v4_be);
        } else {
            Q_IPV6ADDR const v6 = address.toIPv6Address();
            std::memcpy(a.sin6_addr.s6_addr, v6.c, sizeof v6.c);
        }
        static_assert(sizeof a <= sizeof out.address, "address storage too small");
        std::memcpy(out.address.data(), &a, sizeof a);
        out.address_length = sizeof a;
    } else {
        if (!v4)
            return; // an IPv4 socket cannot reach it
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(to_port);
        a.sin_addr.s_addr = htonl(address.toIPv4Address());
        std::memcpy(out.address.data(), &a, sizeof a);
        out.address_length = sizeof a;
    }
    std::memcpy(out.bytes.data(), data, size_t(length));
    out.length = length;
    out.leaving = leaving;
    ++outgoing_count;
}

void UdpFastThread::flush_sends()
{
    std::array<mmsghdr, send_batch_size> headers{};
    std::array<iovec, send_batch_size> parts{};
    int const count = outgoing_count;
    outgoing_count = 0;
    for (int i = 0; i < count; ++i) {
        OutgoingDatagram& out = outgoing[size_t(i)];
        parts[size_t(i)] = iovec{out.bytes.data(), size_t(out.length)};
        msghdr& m = headers[size_t(i)].msg_hdr;
        m.msg_name = out.address.data();
        m.msg_namelen = out.address_length;
        m.msg_iov = &parts[size_t(i)];
        m.msg_iovlen = 1;
    }
    // Send errors are not examined: the next tick sends again. A datagram
    // the kernel refuses ends the call, so go on past it.
    for (int done = 0; done < count;) {
        int const sent = ::sendmmsg(int(socket_fd), headers.data() + done, unsigned(count - done), 0);
        int const next = done + (sent > 0 ? sent : 1);
        long long const left = clock.nsecsElapsed();
        for (; done < next; ++done) {
            Leaving const& leaving = outgoing[size_t(done)].leaving;
            if (leaving.left_at != nullptr)
                leaving.left_at->store(left, std::memory_order_relaxed);
            // Charted by the actuator thread (see queue_sent_value).
            if (leaving.chart != nullptr)
                leaving.chart->queue_sent_value(leaving.mode, leaving.value, left);
        }
    }
}

void UdpFastThread::do_timeout_loop(qint64 tick_time)
{
    // The send time of each set-point is read when it is sampled, not here.
    Q_UNUSED(tick_time);
    if (socket_fd < 0)
        return;
    if (!dev_list_manager.lock.tryLockForRead())
        return; // the GUI thread is changing the registry: skip this tick

    // Registry order (ascending address), straight from the entries: the
    // same walk as over get_all_dev_ip() without a list and a look-up per
    // device on every tick. The first device's datagrams leave at once, so
    // that the tick starts on time; after that they leave a device or two
    // at a time, which takes the kernel a good deal less than one call each.
    bool started = false;
    for (auto const& entry : dev_list_manager.get_item_manager_vect()) {
        tick_device(*entry);
        if (outgoing_count >= flush_from || (!started && outgoing_count > 0)) {
            flush_sends();
            started = true;
        }
    }

    flush_sends();
    dev_list_manager.lock.unlock();
}

void UdpFastThread::tick_device(DevItemManager& entry)
{
    auto const relaxed = std::memory_order_relaxed;
    ActuatorThread* thread = entry.thread;
    if (thread == nullptr)
        return;
    if (!thread->is_wait_out())
        return;
    ControlData& cd = thread->control_data;
    bool const registers = ActuatorGeneration::takes_register_port(entry.protocol_version);
    QHostAddress const& address = entry.address;

    // An actuator that has stopped answering (a dropped link, a stalled
    // actuator) is polled at a much lower rate until it answers again: a
    // poll every tick would fill its receive queue within a second, and a
    // set-point that ends a stream, sent into that queue, would be lost
    // among them. Set-points go out regardless.
    long long const now = clock.nsecsElapsed();
    bool const polls_due = thread->unanswered_for(now) < silent_after_ns
                           || now - thread->last_poll_time() >= silent_poll_ns;
    if (polls_due
        && (cd.position_flag.load(relaxed) || cd.velocity_flag.load(relaxed) || cd.current_flag.load(relaxed)
            || cd.torque_flag.load(relaxed) || cd.run_chart_flag.load(relaxed) || cd.rest_watch_flag.load(relaxed))) {
        if (registers) {
            // Measured values, then temperatures and bus voltage.
            RMA::RMAIO_Pc2Orx packet;
            packet.generate_head(0, 0, 0, 2, 0, 0, 0);
            packet.add_read(RMA_Addr::reg_position, RMA_Addr::reg_position_count);
            packet.add_read(RMA_Addr::reg_mos_temperature, RMA_Addr::reg_mos_temperature_count);
            send_to(reinterpret_cast<char const*>(packet.send_data), packet.send_len, address, register_port);
        } else {
            char const poll = knows_pvct(entry.firmware_version) ? poll_pvct : poll_pvc;
            send_to(&poll, 1, address, port);
        }
        thread->note_poll_sent(clock.nsecsElapsed());
    }

    if (polls_due && ActuatorGeneration::reads_foc_targets(entry.protocol_version)
        && (cd.foc_target_position_flag.load(relaxed) || cd.foc_target_velocity_flag.load(relaxed)
            || cd.foc_target_current_flag.load(relaxed))) {
        send_to(&poll_foc_target, 1, address, port);
        thread->note_poll_sent(clock.nsecsElapsed());
    }

    // The torque modes of third-generation actuators are not streamed
    // here, and mode 8 (or anything else) means nothing to send.
    int const mode = cd.output_mode.load(relaxed);
    ControlData::set_data_t* slot = mode >= 1 && mode <= 4 ? cd.play_slot(mode) : nullptr;
    if (slot == nullptr)
        return;
    // An actuator thread a busy machine has not yet let run could not chart
    // the set-point: it would be sent and missing from the chart.
    if (!cd.takes_sent_values())
        return;
    // Never waits: a slot the waveform thread is replacing yields nothing
    // for this tick. A set-point leaves in the tick it is taken in, unless
    // the machine stops this thread in between; the wave then moves on from
    // when it left, as the joint saw it.
    ControlData::set_point_t sp;
    if (!cd.sample_set(*slot, now, longest_step_periods * period_ns, thread->fast_set_point_left.load(relaxed), 0, sp))
        return;
    Leaving const leaving{&thread->fast_set_point_left, &cd, mode, sp.value};
    if (registers)
        send_register_set_point(mode, sp.value, sp.velocity_ff, sp.torque_ff, address, leaving);
    else
        send_frame_set_point(mode, sp.value, sp.velocity_ff, sp.torque_ff, address, leaving);
}

bool UdpFastThread::send_closing_set_point(DevItemManager const& entry, int mode, float value)
{
    std::lock_guard<std::mutex> const use(socket_use);
    if (socket_fd < 0 || !plays_mode(mode))
        return false;
    // The tick's queue is free: the tick fills and empties it while it
    // holds the registry for reading, and the caller holds it for writing.
    if (ActuatorGeneration::takes_register_port(entry.protocol_version))
        send_register_set_point(mode, value, 0.0f, 0.0f, entry.address);
    else
        send_frame_set_point(mode, value, 0.0f, 0.0f, entry.address);
    bool const queued = outgoing_count > 0;
    flush_sends();
    return queued;
}

bool UdpFastThread::knows_pvct(QString const& firmware_version)
{
    // Entries never change their version, so each distinct text is compared
    // once; the tick then costs no allocation for it.
    for (auto const& known : pvct_cache) {
        if (known.first == firmware_version)
            return known.second;
    }
    // Only firmware that reports the torque knows the 0x1D poll.
    bool const newer = ActuatorProtocol::reports_torque(firmware_version);
    if (pvct_cache.size() < 64)
        pvct_cache.append(qMakePair(firmware_version, newer));
    return newer;
}

void UdpFastThread::send_frame_set_point(int mode, float value, float velocity_ff, float torque_ff,
                                         QHostAddress const& address, Leaving const& leaving)
{
    char frame[13];
    int length = 0;
    switch (mode) {
    case 1:
    case 4:
        frame[0] = frame_position;
        put_float_be(frame + 1, value);
        put_float_be(frame + 5, velocity_ff);
        put_float_be(frame + 9, torque_ff);
        length = 13;
        break;
    case 2:
        frame[0] = frame_velocity;
        put_float_be(frame + 1, value);
        put_float_be(frame + 5, torque_ff);
        length = 9;
        break;
    case 3:
        frame[0] = frame_current;
        put_float_be(frame + 1, value);
        length = 5;
        break;
    default:
        return;
    }
    send_to(frame, length, address, port, leaving);
}

void UdpFastThread::send_register_set_point(int mode, float value, float velocity_ff, float torque_ff,
                                            QHostAddress const& address, Leaving const& leaving)
{
    RMA::RMAIO_Pc2Orx packet;
    // Written without feedback: set-points are not answered.
    packet.generate_head(0, 0, 0, 2, 0, 1, 0);
    auto write = [&packet](uint16_t reg, float v) {
        uint32_t const word = float_word(v);
        packet.add_write_only(reg, &word, 1);
    };
    switch (mode) {
    case 1:
        write(RMA_Addr::reg_position_target, value / angle_factor);
        write(RMA_Addr::reg_velocity_ff, velocity_ff / angle_factor);
        write(RMA_Addr::reg_current_ff, torque_ff);
        break;
    case 2:
        write(RMA_Addr::reg_velocity_target, value / angle_factor);
        write(RMA_Addr::reg_current_ff, torque_ff);
        break;
    case 3:
        write(RMA_Addr::reg_current_target, value);
        break;
    case 4:
        write(RMA_Addr::reg_position_target, value / angle_factor);
        write(RMA_Addr::reg_velocity_ff, velocity_ff / angle_factor);
        write(RMA_Addr::reg_torque_ff, torque_ff);
        break;
    default:
        return;
    }
    send_to(reinterpret_cast<char const*>(packet.send_data), packet.send_len, address, register_port, leaving);
}
