#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QReadWriteLock>
#include <QString>
#include <QThread>
#include <QUrl>
#include <QVector>

#include "link/actuator_control_data.h"
#include "link/actuator_info_data.h"
#include "protocol/actuator_protocol.h"

#include <array>
#include <atomic>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>

class QTimer;

// One worker thread per discovered actuator. All of that actuator's traffic
// is built, routed, decoded and stored in this thread's event loop. Everything
// the tool measures on the actuator and every waveform it plays to it lives in
// `control_data`; the latest identity and configuration values live in
// `info_data`. The pages read both directly: a sample buffer under its own
// lock, an identity or configuration value as one copy by its getter.
class ActuatorThread : public QThread
{
    Q_OBJECT

public:
    // The buffers live in a file of their own; every reader names them
    // through the thread that fills them.
    using ActuatorControlData = ::ActuatorControlData;
    using TimeData = ActuatorControlData::TimeData;

    // Latest identity and configuration values, also in a file of their own.
    using ActuatorInfoData = ::ActuatorInfoData;

    // Built in the GUI thread by the device registry; the timers are handed
    // to the thread and start firing once its event loop runs (run()).
    ActuatorThread(QHostAddress const& address, QString const& ip_str, QString const& firmware_version,
                   QString const& driver_version, QElapsedTimer& clock, int protocol_version);
    ~ActuatorThread() override;
    ActuatorThread(ActuatorThread const&) = delete;
    ActuatorThread& operator=(ActuatorThread const&) = delete;

    ActuatorControlData control_data;
    ActuatorInfoData info_data;
    ActuatorProtocol protocol;
    QHostAddress address;
    QString ip_str;
    int protocol_version = 0;
    QTimer* poll_timer = nullptr;
    QTimer* temperature_timer = nullptr;
    QElapsedTimer* clock = nullptr;
    // Nanoseconds on the shared clock; polls and set-points wait until the
    // clock has passed it. Written by the GUI thread, read here and by the
    // fast channel.
    std::atomic<long long> wait_deadline{0};

    // Send routes: hand a built packet to the channel that carries it.
    void send_to_udp_comm(QByteArray const& data);
    void send_to_udp_ctrl(QByteArray const& data);
    void send_to_udp_log(QByteArray const& data);
    void send_getconfig_http_ctrl(QByteArray const& data);
    void send_setconfig_http_ctrl(QByteArray const& data);
    void rmaio_ota_custom(QByteArray const& data);
    void rmaio_ota_driver_custom(QByteArray const& data);

    // Reply handlers: store what the reply carries, then announce it.
    void get_comm(ActuatorProtocol::ActuatorRxData const& data);
    void reboot_comm(ActuatorProtocol::ActuatorRxData const& data);
    void ota(ActuatorProtocol::ActuatorRxData const& data);
    void get_error_code(ActuatorProtocol::ActuatorRxData const& data);
    void get_pvc(ActuatorProtocol::ActuatorRxData const& data);
    void get_pvct(ActuatorProtocol::ActuatorRxData const& data);
    void get_foc_target_pvc(ActuatorProtocol::ActuatorRxData const& data);
    void get_ntc_temperature(ActuatorProtocol::ActuatorRxData const& data);
    void flag_of_operation(ActuatorProtocol::ActuatorRxData const& data);
    void pid_param(ActuatorProtocol::ActuatorRxData const& data);
    void pid_param_imm(ActuatorProtocol::ActuatorRxData const& data);
    void set_abs_zero(ActuatorProtocol::ActuatorRxData const& data);
    void rx_config(ActuatorProtocol::ActuatorRxData const& data);
    void fast_get_pvc(ActuatorProtocol::ActuatorRxData const& data);
    void fast_get_pvct(ActuatorProtocol::ActuatorRxData const& data);
    void fast_get_foc_target_pvc(ActuatorProtocol::ActuatorRxData const& data);
    void udp_log(ActuatorProtocol::ActuatorRxData const& data);
    void rmaio_get_rt(ActuatorProtocol::ActuatorRxData const& data);
    void rmaio_get_pidPD_imm(ActuatorProtocol::ActuatorRxData const& data);
    void rmaio_set_pidPD_imm(ActuatorProtocol::ActuatorRxData const& data);
    void rmaio_get_ctrl_config(ActuatorProtocol::ActuatorRxData const& data);
    void rmaio_set_ctrl_config(ActuatorProtocol::ActuatorRxData const& data);

    // The ctrl channel's thread, once it has handed one of this actuator's
    // datagrams to the kernel (or dropped it), at `now` on the shared clock.
    void note_ctrl_handled(long long now);

    // Why a page holds this actuator's polls and set-points back for a while:
    // a write of the information page waits for its acknowledgement without
    // polls crossing it; the self-check's flag write likewise, for a shorter
    // time; an upgrade while the fast channel runs gets no set-point from it
    // for a year, in practice until the devices are cleared.
    enum class HoldBack { write_acknowledgement, self_check_write, upgrade };
    static long long hold_back_ms(HoldBack reason);

    // The bound of silence of a sample buffer: how far apart two samples of
    // an actuator that goes on sending may lie, so that a sample stands for
    // the times this near after it and no farther. Ten of the quantity's
    // nominal poll periods, at least 150 ms: a few lost replies, a burst
    // read at once or a thread descheduled on a busy machine stay well
    // inside it, a dropped link does not. The fast channel polls every
    // 2 ms, but an actuator that has not answered for 100 ms only every
    // 100 ms until it does: a moment's stall on a busy machine leaves a gap
    // of a little over 100 ms in the samples of an actuator that goes on
    // sending, which 150 ms still spans. `column` null: a play slot's chart
    // of the set-points sent, one per poll.
    static qint64 silence_bound_ns(ActuatorControlData::chart_data_t ActuatorControlData::*column,
                                   int protocol_version);
    static constexpr qint64 least_silence_bound_ns = 150000000;
    static constexpr int silence_bound_polls = 10;
    // Holds polls and set-points back for the reason's time (GUI thread only).
    void hold_back_polls(HoldBack reason);
    // Holds polls and set-points back until `ms` milliseconds from now; never
    // shortens a hold-back already in force. GUI thread only.
    void set_wait_mtime(long long const& ms);
    // True once the shared clock has passed the hold-back deadline.
    bool is_wait_out();

    // The longest step of the wave between two of the 15 ms timer's
    // set-points (ActuatorControlData::sample_set). Beyond a coarse timer's
    // usual lateness, so that it never holds the wave back; short enough
    // that a joint a long hold brought to rest follows the steps after it
    // at the wave's own speed: 30 ms steps took it 10% beyond, 20 ms ones
    // within 4%.
    static constexpr long long stream_longest_step_ns = 20000000LL;

    // Bodies of the 15 ms and the 1000 ms timer; they run in this thread.
    void poll_step();
    void temperature_step();

    // The channel a received datagram came on; it says how it is decoded.
    enum class Channel { ctrl, comm, fast, log, http };

    // Hands a received datagram to this thread; any thread may call it. The
    // datagrams waiting for this thread are bounded (inbox_datagrams,
    // inbox_bytes): a peer sending faster than they are decoded loses its
    // oldest datagrams, never the newest, and memory stays flat. The loss is
    // counted and written to the debug output at most once a second.
    void take_datagram(Channel channel, QByteArray const& data, qlonglong time);
    static constexpr int inbox_datagrams = 1024;
    static constexpr qint64 inbox_bytes = 1024 * 1024;
    // Datagrams dropped from the inbox so far.
    long long inbox_dropped() const { return inbox_dropped_count.load(std::memory_order_relaxed); }

    // Announcements (update_info_signal, update_run_signal) that may wait
    // for the thread that built this one at a time. Past that, a new one is
    // dropped (counted, reported like the inbox's): a page reads the newest
    // values from the records anyway, and the GUI thread is never buried
    // under announcements it cannot keep up with.
    static constexpr int announcements_waiting_limit = 256;
    long long announcements_dropped() const { return announcements_dropped_count.load(std::memory_order_relaxed); }

    // Whether the actuator still answers, judged by its polls: a poll marks
    // the time it went out unless an earlier one is still unanswered, and
    // any datagram received from the actuator clears the mark. Both marks are
    // plain atomics, so the channel threads, the fast channel and this
    // thread set them without waiting for anybody. Times are nanoseconds on
    // the shared clock.
    void note_poll_sent(long long now);
    void note_answer(long long now);
    // How long a poll has waited for an answer at `now`; 0 while the
    // actuator answers (or nothing asked it anything).
    long long unanswered_for(long long now) const;
    // When the actuator last answered; 0 for never since the search.
    long long last_answer_time() const { return last_answer_at.load(std::memory_order_relaxed); }
    // When a poll last went out; 0 for never.
    long long last_poll_time() const { return last_poll_at.load(std::memory_order_relaxed); }

signals:
    void http_ota_signal(QUrl const& http_address, QHostAddress const& ip, int version);
    void http_ctrl_send_signal(QUrl const& http_address, QByteArray const& data, bool get);
    void udp_ctrl_send_signal(QByteArray const& data, QHostAddress const& ip);
    void udp_comm_send_signal(QByteArray const& data, QHostAddress const& ip);
    void udp_log_send_signal(QByteArray const& data, QHostAddress const& ip);
    void update_info_signal(QString const& str, QString const& state, QString const& ip_str);
    void update_run_signal(QString const& str, QString const& state, QString const& ip_str);

public slots:
    bool udp_tx_slot(QString const& protocol_name);
    bool udp_tx_data_slot(QString const& protocol_name, ActuatorProtocol::ActuatorTxData const& data);
    void udp_rx_ctrl_slot(QByteArray const& data, qlonglong const& time);
    void udp_rx_comm_slot(QByteArray const& data);
    void udp_rx_fast_slot(QByteArray const& data, qlonglong const& time);
    void udp_rx_log_slot(QByteArray const& data, qlonglong const& time);
    void http_rx_ctrl_slot(QByteArray const& data, qlonglong const& time);
    void close_timer();

protected:
    void run() override;

public:
    // Writes acknowledged by a reply without values.
    enum class Write { flags, gains, immediate_gains, config };

    // When the fast channel's latest set-point to this actuator left (its
    // thread alone writes and reads it; -1: none yet).
    std::atomic<long long> fast_set_point_left{-1};

private:
    // Counts a write of `protocol_name` sent, if it is one of those.
    void count_write(QString const& protocol_name);
    // True, and one write fewer waiting, when a write of `kind` waits for
    // its acknowledgement; otherwise a debug line.
    bool take_acknowledgement(Write kind);
    // One play slot's set-point at the current time, sent; charted once it
    // has left.
    void stream_set_point(int mode);
    // Charts the stream's set-point that has left since the last step, at
    // the time it left: a ctrl channel held up hands it to the kernel well
    // after it was taken, and the chart says when the joint could have it.
    void chart_left_set_point();
    void emit_info(QString const& str, QString const& state);
    void emit_run(QString const& str, QString const& state);
    // True when one more announcement may wait for the GUI thread.
    bool may_announce();
    // Decodes every datagram of the inbox (this thread).
    void drain_inbox();
    // The debug line about dropped datagrams and announcements, at most
    // once a second (this thread).
    void report_drops();
    void decode(Channel channel, QByteArray const& data, qlonglong time);

    struct inbound_t
    {
        QByteArray data;
        qlonglong time = 0;
        Channel channel = Channel::ctrl;
    };
    // A standard mutex rather than a QMutex: ThreadSanitizer sees it, and
    // so checks the inbox for real races instead of reporting every access.
    std::mutex inbox_lock;
    std::deque<inbound_t> inbox;    // under inbox_lock
    qint64 inbox_size = 0;          // bytes in `inbox`, under inbox_lock
    bool inbox_wake_posted = false; // a drain is on its way, under inbox_lock
    std::atomic<long long> inbox_dropped_count{0};

    // The 15 ms stream keeps at most one set-point in the ctrl channel's
    // queue. A channel thread that a busy machine held up would otherwise
    // hand the set-points of several ticks to the kernel at once, and the
    // joint would take the wave's travel over the hold in one step; a tick
    // that finds the previous set-point still queued sends none, and the
    // wave moves on from when that one left (StreamClock). Datagrams
    // emitted to a connected ctrl channel, those it has handled (its
    // thread writes), the latest set-point's place among them (0: none)
    // and when it left.
    std::atomic<long long> ctrl_queued{0};
    std::atomic<long long> ctrl_handled{0};
    std::atomic<long long> set_point_index{0};
    std::atomic<long long> set_point_left{-1};
    bool queuing_set_point = false; // this thread only
    // The set-point queued and not yet charted (this thread only); index 0:
    // none.
    struct queued_set_point_t
    {
        long long index = 0;
        int mode = 0;
        float value = 0.0f;
    };
    queued_set_point_t uncharted;

    std::atomic<long long> last_answer_at{0};
    std::atomic<long long> unanswered_since{0};
    std::atomic<long long> last_poll_at{0};

    // Lives in the thread that built this one (the GUI thread) and counts
    // the announcements it has taken off its queue.
    std::unique_ptr<QObject> announcement_receipt;
    std::atomic<int> announcements_waiting{0};
    std::atomic<long long> announcements_dropped_count{0};
    // The receipt's side (its thread only), and whether the announcement
    // being made is taken right away in the receipt's own thread.
    int receipts_unreturned = 0;
    bool receipts_return_due = false;
    std::atomic<bool> announcing_directly{false};

    long long drops_reported = 0;    // this thread only
    long long drops_reported_at = 0; // clock time of the last report

    // Writes of each kind sent and not yet acknowledged: only while one
    // waits is a reply without values its acknowledgement (this thread).
    std::array<int, 4> writes_unanswered{};
};

// Samples are relocatable (a long long, a float and an implicitly shared
// vector), so a growing vector of them moves its entries with one memcpy.
Q_DECLARE_TYPEINFO(ActuatorThread::TimeData, Q_MOVABLE_TYPE);
