#include "link/udp_fast.h"

#include "link/actuator_thread.h"
#include "link/dev_item.h"
#include "link/dev_manager.h"
#include "protocol/actuator_protocol.h"
#include "protocol/orx_rmaio.h"

#include <QByteArray>
#include <QDebug>
#include <QHostAddress>
#include <QUdpSocket>
#include <QtEndian>

#include <cstring>

namespace {

namespace RMA = NS_ORX::NS_RMA;
namespace RMA_Addr = NS_ORX::NS_RMA::RMA_Addr;
using ControlData = ActuatorThread::ActuatorControlData;

// Degrees (and degrees per second) in the program, radians in registers.
constexpr float angle_factor = 57.29578f;

// Firmware older than this does not know the 0x1D poll (torque included).
QString const first_pvct_firmware = QStringLiteral("0.3.0.6");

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

    next_run_time_ns = period_ns * (clock.nsecsElapsed() / period_ns + 1);
    for (;;) {
        qint64 const now = clock.nsecsElapsed();
        if (now < next_run_time_ns) {
            do_spin();
        } else {
            do_timeout_loop(now);
            next_run_time_ns = next_tick_time(next_run_time_ns, now, period_ns);
        }
        if (quit_flag.load())
            break;
    }

    // The socket's notifier belongs to this thread; release it here.
    delete socket;
    socket = nullptr;
}

void UdpFastThread::do_spin()
{
    if (socket == nullptr || !socket->hasPendingDatagrams())
        return;
    qint64 const time = clock.nsecsElapsed();
    QByteArray datagram;
    QHostAddress sender;
    if (!read_channel_datagram(*socket, "UdpFast", datagram, sender))
        return;
    dev_list_manager.deliver_to_sender(sender, [&](DevItemManager* entry) {
        emit entry->udp_fast_signal(datagram, time);
    });
}

void UdpFastThread::do_timeout_loop(qint64 tick_time)
{
    // The send time of each set-point is read when it is sampled, not here.
    Q_UNUSED(tick_time);
    if (socket == nullptr)
        return;
    if (!dev_list_manager.lock.tryLockForRead())
        return; // the GUI thread is changing the registry: skip this tick

    auto const relaxed = std::memory_order_relaxed;
    // Registry order (ascending address), straight from the entries: the
    // same walk as over get_all_dev_ip() without a list and a look-up per
    // device on every tick.
    for (auto const& entry : dev_list_manager.get_item_manager_vect()) {
        ActuatorThread* thread = entry->thread;
        if (thread == nullptr)
            continue;
        if (!thread->is_wait_out())
            continue;
        ControlData& cd = thread->control_data;
        bool const third = entry->protocol_version == 3;
        QHostAddress const& address = entry->address;

        if (cd.position_flag.load(relaxed) || cd.velocity_flag.load(relaxed) || cd.current_flag.load(relaxed)
            || cd.torque_flag.load(relaxed) || cd.run_chart_flag.load(relaxed)) {
            if (third) {
                // Measured values, then temperatures and bus voltage.
                RMA::RMAIO_Pc2Orx packet;
                packet.generate_head(0, 0, 0, 2, 0, 0, 0);
                packet.add_read(RMA_Addr::reg_position, RMA_Addr::reg_position_count);
                packet.add_read(RMA_Addr::reg_mos_temperature, RMA_Addr::reg_mos_temperature_count);
                socket->writeDatagram(reinterpret_cast<char const*>(packet.send_data), packet.send_len, address,
                                      register_port);
            } else {
                char const poll = knows_pvct(entry->firmware_version) ? poll_pvct : poll_pvc;
                socket->writeDatagram(&poll, 1, address, port);
            }
        }

        if (!third
            && (cd.foc_target_position_flag.load(relaxed) || cd.foc_target_velocity_flag.load(relaxed)
                || cd.foc_target_current_flag.load(relaxed)))
            socket->writeDatagram(&poll_foc_target, 1, address, port);

        // The torque modes of third-generation actuators are not streamed
        // here, and mode 8 (or anything else) means nothing to send.
        int const mode = cd.output_mode.load(relaxed);
        ControlData::set_data_t* slot = mode >= 1 && mode <= 4 ? cd.play_slot(mode) : nullptr;
        if (slot == nullptr)
            continue;
        // Never waits: a slot the waveform thread is replacing yields nothing
        // for this tick.
        long long const now = clock.nsecsElapsed();
        ControlData::set_point_t sp;
        if (!cd.sample_set(*slot, now, 0, sp))
            continue;
        if (third)
            send_register_set_point(mode, sp.value, sp.velocity_ff, sp.torque_ff, address);
        else
            send_frame_set_point(mode, sp.value, sp.velocity_ff, sp.torque_ff, address);
        cd.add_timedata_rt(sp.value, now, slot->chart);
    }

    dev_list_manager.lock.unlock();
}

bool UdpFastThread::knows_pvct(QString const& firmware_version)
{
    // Entries never change their version, so each distinct text is compared
    // once; the tick then costs no allocation for it.
    for (auto const& known : pvct_cache) {
        if (known.first == firmware_version)
            return known.second;
    }
    bool const newer = ActuatorProtocol::compare_version(firmware_version, first_pvct_firmware) >= 0;
    if (pvct_cache.size() < 64)
        pvct_cache.append(qMakePair(firmware_version, newer));
    return newer;
}

void UdpFastThread::send_frame_set_point(int mode, float value, float velocity_ff, float torque_ff,
                                         QHostAddress const& address)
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
    socket->writeDatagram(frame, length, address, port);
}

void UdpFastThread::send_register_set_point(int mode, float value, float velocity_ff, float torque_ff,
                                            QHostAddress const& address)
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
    socket->writeDatagram(reinterpret_cast<char const*>(packet.send_data), packet.send_len, address, register_port);
}
