#pragma once

#include <QElapsedTimer>
#include <QPair>
#include <QString>
#include <QVector>
#include <QThread>

#include <atomic>

class DevListManager;
class QHostAddress;
class QUdpSocket;

// The fast channel: when it is switched on it carries every actuator's
// high-rate traffic in place of the actuator threads' 15 ms timer. Every 2 ms
// on the shared clock it polls the measured values (and FOC targets) the
// pages ask for and sends each actuator the current set-point of its output
// mode; between ticks it hands replies to the sender's registry entry. There
// is no event loop: the thread busy-waits so that ticks start on time.
class UdpFastThread : public QThread
{
    Q_OBJECT

public:
    // `register_port` is where third-generation actuators take register-IO
    // packets; older actuators get their frames on `port`.
    UdpFastThread(quint16 port, DevListManager& dev_list_manager, QElapsedTimer& clock,
                  quint16 register_port = 2340);
    ~UdpFastThread() override;
    UdpFastThread(UdpFastThread const&) = delete;
    UdpFastThread& operator=(UdpFastThread const&) = delete;

    // Asks the thread body to return after its current step. QThread::quit
    // would do nothing here (no event loop), hence the hiding.
    void quit();

    // Receive and route at most one pending datagram.
    void do_spin();
    // One tick over every device of the registry.
    void do_timeout_loop(qint64 tick_time);

    // The plan after a tick that started at `now` while it was due at
    // `next_run_time`: the time of the next tick. A tick more than half a
    // period late writes the jitter line; one more than three periods late
    // drops the missed ticks and re-aligns to the next period boundary.
    static qint64 next_tick_time(qint64 next_run_time, qint64 now, qint64 period);

    quint16 port;
    qint64 period_ns = 2000000;
    qint64 next_run_time_ns = 0;
    QUdpSocket* socket = nullptr;
    QElapsedTimer& clock;
    DevListManager& dev_list_manager;
    std::atomic<bool> quit_flag{false};
    quint16 register_port;

protected:
    void run() override;

private:
    // True when the firmware answers the 0x1D poll (measured torque too).
    bool knows_pvct(QString const& firmware_version);
    void send_frame_set_point(int mode, float value, float velocity_ff, float torque_ff,
                              QHostAddress const& address);
    void send_register_set_point(int mode, float value, float velocity_ff, float torque_ff,
                                 QHostAddress const& address);

    // Fast thread only: firmware versions already compared, with the result.
    QVector<QPair<QString, bool>> pvct_cache;
};
