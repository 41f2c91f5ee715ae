#pragma once

#include <QElapsedTimer>
#include <QPair>
#include <QString>
#include <QVector>
#include <QThread>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class ActuatorControlData;
class DevItemManager;
class DevListManager;
class QHostAddress;
class QUdpSocket;

// The fast channel: when it is switched on it carries every actuator's
// high-rate traffic in place of the actuator threads' 15 ms timer. Every 2 ms
// on the shared clock it polls the measured values (and FOC targets) the
// pages ask for and sends each actuator the current set-point of its output
// mode; between ticks a companion receiver thread hands the replies to the
// sender's registry entry. There is no event loop.
//
// A tick must never wait for a thread of lower priority: it takes no lock
// that such a thread may hold for longer than a try, allocates nothing and
// touches no fresh page (see run() for how it keeps clear of each).
class UdpFastThread : public QThread
{
    Q_OBJECT

public:
    // `register_port` is where third-generation actuators take register-IO
    // packets; older actuators get their frames on `port`.
    UdpFastThread(quint16 port, DevListManager& dev_list_manager, QElapsedTimer& clock, quint16 register_port = 2340);
    ~UdpFastThread() override;
    UdpFastThread(UdpFastThread const&) = delete;
    UdpFastThread& operator=(UdpFastThread const&) = delete;

    // Asks the thread body to return after its current step. QThread::quit
    // would do nothing here (no event loop), hence the hiding.
    void quit();

    // One tick over every device of the registry.
    void do_timeout_loop(qint64 tick_time);

    // The set-point that ends a stream this channel played (mode 1 to 4),
    // sent at once from the caller's thread on the channel's own socket to
    // the port its frames went to: behind the stream's last set-point, so
    // that an actuator, whatever order it reads its ports in, never takes a
    // frame of the stream after it, nor after a word that follows it on
    // another port. The caller holds the registry for writing: no tick is
    // under way, every set-point of the stream has gone to the kernel, and
    // the stream is ended before the next. False when the channel is not
    // running or has no frame for the mode: the caller sends it otherwise.
    bool send_closing_set_point(DevItemManager const& entry, int mode, float value);
    // The modes whose set-points this channel plays (position, velocity,
    // current, and the position of the PD mode's frame).
    static bool plays_mode(int mode) { return mode >= 1 && mode <= 4; }

    // The plan after a tick that started at `now` while it was due at
    // `next_run_time`: the time of the next tick. A tick more than half a
    // period late writes the jitter line; one more than three periods late
    // drops the missed ticks and re-aligns to the next period boundary.
    static qint64 next_tick_time(qint64 next_run_time, qint64 now, qint64 period);

    // The longest step of a wave between two set-points, in periods
    // (ActuatorControlData::sample_set): ticks up to three periods late
    // catch up by themselves, so the wave moves on with them; ticks the
    // schedule dropped move it on by this much only.
    static constexpr qint64 longest_step_periods = 4;

    // Unanswered for this long, an actuator is polled only once per
    // silent_poll_ns until it answers (see tick_device).
    static constexpr long long silent_after_ns = 100000000LL;
    static constexpr long long silent_poll_ns = 100000000LL;

    quint16 port;
    qint64 period_ns = 2000000;
    qint64 next_run_time_ns = 0;
    QUdpSocket* socket = nullptr;
    QElapsedTimer& clock;
    DevListManager& dev_list_manager;
    std::atomic<bool> quit_flag{false};
    quint16 register_port;

    // How run() got its place on the CPU, for the benchmark and the log.
    enum class Scheduling { not_started, realtime, raised, normal };
    std::atomic<Scheduling> scheduling{Scheduling::not_started};

protected:
    void run() override;

private:
    // Receives until told to stop; runs in `receiver`.
    void receive_loop();
    // One pending datagram received and routed; false when none was pending.
    bool receive_one();
    // Who hears when a set-point's datagram left: its actuator's stream
    // clock, and its chart, which shows the set-point at the time the
    // joint could have it, not the earlier time it was taken.
    // (No member initialisers: a default argument of the class's own
    // functions could not use them; `{}` gives all nulls and zeros.)
    struct Leaving
    {
        std::atomic<long long>* left_at; // null: no one asks when it left
        ActuatorControlData* chart;      // null: not charted
        int mode;
        float value;
    };
    // Queues a datagram of the tick; flush_sends() hands the queued ones to
    // the kernel in one call, and tells `leaving` the clock once the kernel
    // has it.
    void send_to(char const* data, int length, QHostAddress const& address, quint16 to_port,
                 Leaving const& leaving = {});
    void flush_sends();
    // Between ticks: under the real-time class, rests once after a tick
    // when `due` is far enough off; the caller spins the rest of the way.
    void wait_for_tick(qint64 due);

    // Polls and the set-point of one device, queued for sending.
    void tick_device(DevItemManager& entry);

    // True when the firmware answers the 0x1D poll (measured torque too).
    bool knows_pvct(QString const& firmware_version);
    void send_frame_set_point(int mode, float value, float velocity_ff, float torque_ff, QHostAddress const& address,
                              Leaving const& leaving = {});
    void send_register_set_point(int mode, float value, float velocity_ff, float torque_ff, QHostAddress const& address,
                                 Leaving const& leaving = {});

    // Fast thread only: firmware versions already compared, with the result.
    QVector<QPair<QString, bool>> pvct_cache;

    // The bound socket's descriptor and address family, set by run() before
    // the receiver starts; -1 when there is no socket. Set and cleared under
    // `socket_use`, which a closing set-point sent from another thread holds
    // while it uses them.
    qintptr socket_fd = -1;
    int socket_family = 0;
    std::mutex socket_use;
    std::thread receiver;
    std::atomic<bool> receiver_quit{false};
    std::vector<char> receive_buffer; // receiver thread only
    bool sleeps_between_ticks = false;
    bool rested = false; // slept since the last tick

    // Datagrams of the tick not yet handed to the kernel (fast thread only).
    // Fixed storage, so a tick with any number of devices allocates nothing.
    struct OutgoingDatagram
    {
        std::array<char, 64> bytes;
        int length;
        std::array<char, 28> address; // a sockaddr_in or sockaddr_in6
        unsigned address_length;
        Leaving leaving;
    };
    static constexpr int send_batch_size = 16;
    static constexpr int flush_from = 3; // datagrams queued

    std::array<OutgoingDatagram, send_batch_size> outgoing{};
    int outgoing_count = 0;
};
