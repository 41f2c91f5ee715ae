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
// `info_data`. The pages read both directly, each value under its own lock.
class ActuatorThread : public QThread
{
    Q_OBJECT

public:
    // One sample. `time` is nanoseconds on the shared clock, or, inside a
    // waveform's sample list, nanoseconds from the start of the wave.
    struct TimeData
    {
        long long time = 0;
        float value = 0.0f;
        QVector<QString> texts; // error samples only: one text per error word
    };

    class ActuatorControlData
    {
    public:
        // Number of resolution levels of a sample buffer: level 0 holds every
        // sample, each level above about a tenth of the one below it.
        static constexpr int level_count = 8;

        // `min` and `max` of a buffer that has never received a value; a
        // reader that finds them shows no extreme.
        static constexpr float min_sentinel = std::numeric_limits<float>::max();
        static constexpr float max_sentinel = -std::numeric_limits<float>::max();

        // Level 0 never shrinks, but a QVector of Qt 5 cannot hold more than
        // about 2 GiB; past this count a sample is dropped with a debug line
        // rather than letting the allocation failure take the process down.
        static constexpr int max_level0_samples =
            (std::numeric_limits<int>::max() - 4096) / int(sizeof(TimeData));

        // A time-stamped sample buffer with one producer. The producer never
        // waits: a sample it cannot move into the levels right away waits in
        // `staging` (producer-only, no lock) until a later append wins `lock`.
        // Readers use `levels`, `min` and `max` only while holding `lock`, and
        // index into a level rather than copying it: a copy shares the level's
        // block, and the producer's next append would then duplicate it whole.
        struct chart_data_t
        {
            QVector<TimeData> staging;
            QVector<TimeData> levels[level_count];
            float min = min_sentinel;
            float max = max_sentinel;
            QReadWriteLock lock; // guards levels, min and max (and next_levels, clear_count, trimmed)
            // Counts clear_timedata calls: a buffer refilled with as many
            // samples at the same times may still hold other values.
            unsigned long long clear_count = 0;
            // Entries removed so far from the front of each level to keep it
            // within its retention (under `lock`). A reader that keeps an
            // index into a level across lock holds counts from the level's
            // first entry ever: index + trimmed[level].
            long long trimmed[level_count] = {};
            // Set for a buffer whose size is bounded where it is filled (the
            // generated wave's preview, at most one wave): it keeps every
            // entry, so the preview shows the whole wave at full resolution.
            bool keep_all = false;
            // Producer's bookkeeping, not for readers: the next, larger block
            // of each level, filled a few entries per sample before the level
            // runs full. Growing a level of millions of entries in one go
            // would stall the producer (and hold the lock) for a long time.
            QVector<TimeData> next_levels[level_count];
        };

        // One waveform. `lock` guards everything but `chart`, which has its
        // own lock and is used like any sample buffer.
        struct set_data_t
        {
            QVector<TimeData> samples;
            QReadWriteLock lock;
            chart_data_t chart;
            bool is_period = false;
            long long start_time = 0;
            long long period = 0;
            float torque_ff = 0.0f;
            float velocity_ff = 0.0f;
        };

        // A play slot's value at one moment, with the slot's feed-forwards.
        struct set_point_t
        {
            float value = 0.0f;
            float torque_ff = 0.0f;
            float velocity_ff = 0.0f;
        };

        ActuatorControlData();
        ~ActuatorControlData();
        ActuatorControlData(ActuatorControlData const&) = delete;
        ActuatorControlData& operator=(ActuatorControlData const&) = delete;

        // Play slot of an output mode (1-7: position, velocity, current, PD,
        // torque-position, torque-velocity, torque); null for anything else.
        set_data_t* play_slot(int mode);
        // Samples a play slot at clock time `now`: the sample at the time since
        // the wave's start, taken modulo the period when it loops. Waits at most
        // `wait_ms` for the slot's read lock (0: never waits). False when the
        // slot is busy or empty.
        bool sample_set(set_data_t& slot, long long now, int wait_ms, set_point_t& out);

        // Appends never block on a reader; see chart_data_t.
        void add_timedata_rt(float const& value, long long const& time, chart_data_t& chart);

        // The fast channel's set-points on their way into the play slots'
        // charts. Charting means growing a vector (allocation, fresh pages,
        // the chart's lock), none of which the 2 ms tick may wait for, so the
        // tick only writes the value into this fixed ring and the actuator
        // thread moves it into the chart on its next 15 ms step. The actuator
        // thread is then the one producer of the play slots' charts whether
        // the fast channel is on or off.
        // Fast channel only (one producer): false when the ring is full, which
        // takes an actuator thread stalled for seconds; the value is counted
        // and reported by `chart_sent_values`.
        bool queue_sent_value(int mode, float value, long long time);
        // Actuator thread only (one consumer): charts every queued value in
        // order, each in the chart of its mode's play slot.
        void chart_sent_values();

        // Error samples: value 0, stored in level 0 only, min and max untouched.
        void add_timedata_rt(QVector<QString> const& texts, long long const& time,
                             chart_data_t& chart);

        // Binary searches. The caller holds the lock that owns the vector.
        // Exact time: the matching entry the halving meets first; otherwise
        // the first entry after the time, or the last entry. -1 when empty.
        int get_index_by_time(long long const& time, QVector<TimeData>& data);
        int get_index_by_time(long long const& time, chart_data_t& chart, int const& level);
        // The entry nearest to the time; equal distances pick the later one.
        int get_index_by_time_lately(long long const& time, QVector<TimeData>& data);

        // Newest sample of level 0; `ok` false (and an empty sample) when the
        // buffer is empty or, for the try form, a writer holds it.
        TimeData get_timedata_back_try(chart_data_t& chart, bool& ok);
        TimeData get_timedata_back(chart_data_t& chart, bool& ok);

        // Empties the levels and counts the clearing; staged samples, min
        // and max are kept.
        void clear_timedata(chart_data_t& chart);

        chart_data_t position;
        chart_data_t velocity;
        chart_data_t current;
        chart_data_t torque;
        chart_data_t mos_temperature;
        chart_data_t armature_temperature;
        chart_data_t foc_target_position;
        chart_data_t foc_target_velocity;
        chart_data_t foc_target_current;
        chart_data_t error_code;
        chart_data_t vbus;

        set_data_t gen_wave_set;
        set_data_t position_set;
        set_data_t velocity_set;
        set_data_t current_set;
        set_data_t torque_set;
        set_data_t pd_set;

        // Written by the pages in the GUI thread, read by this thread's timers
        // and the fast channel; nothing else is published through them.
        std::atomic<bool> run_chart_flag{false};
        std::atomic<bool> position_flag{false};
        std::atomic<bool> velocity_flag{false};
        std::atomic<bool> current_flag{false};
        std::atomic<bool> torque_flag{false};
        std::atomic<bool> mos_temperature_flag{false};
        std::atomic<bool> armature_temperature_flag{false};
        std::atomic<bool> error_code_flag{false};
        std::atomic<bool> foc_target_position_flag{false};
        std::atomic<bool> foc_target_velocity_flag{false};
        std::atomic<bool> foc_target_current_flag{false};
        std::atomic<bool> info_selected_flag{false};

        int poll_count = 0; // actuator thread only

        std::atomic<int> output_mode{0};

        // Below this capacity a level simply grows in place; above it, its
        // next block is prepared ahead (see chart_data_t::next_levels).
        static constexpr int incremental_growth_from = 4096;

        // History a buffer keeps, so that a long session stays within memory
        // (30 actuators at 500 Hz for 8 hours: about 240 busy buffers, well
        // under 2 GB together). Level 0 keeps the newest `level0_keep`
        // samples (about 2 minutes at 500 Hz); each upper level its newest
        // `upper_level_keep` entries, which span ten times as long as the
        // level below: about 11 minutes, 1.8 hours, 18 hours, ... at 500 Hz.
        // A level that reaches its keep plus a quarter loses that quarter
        // from its front at once, so the copy is paid once per quarter.
        static constexpr int level0_keep = 65536;
        static constexpr int upper_level_keep = 32768;
        static constexpr int level_limit(int level)
        {
            return level == 0 ? level0_keep + level0_keep / 4 : upper_level_keep + upper_level_keep / 4;
        }

        // Eight seconds of 2 ms ticks; a power of two.
        static constexpr unsigned sent_ring_size = 4096;

    private:
        struct sent_value_t
        {
            long long time = 0;
            float value = 0.0f;
            int mode = 0;
        };
        // Written in the constructor, in the thread that builds the actuator
        // thread, so the fast channel never touches a page for the first time.
        std::array<sent_value_t, sent_ring_size> sent_ring{};
        // Free-running counters; each written by one side only, kept on
        // cache lines of their own so the two sides do not share one.
        alignas(64) std::atomic<unsigned> sent_head{0}; // next to write (fast channel)
        alignas(64) std::atomic<unsigned> sent_tail{0}; // next to read (actuator thread)
        alignas(64) std::atomic<long long> sent_dropped{0};
        long long sent_dropped_reported = 0; // actuator thread only

        void move_into_levels(chart_data_t& chart, TimeData const& sample);
        void append_to_level(chart_data_t& chart, int level, TimeData const& sample);
        void advance_growth(chart_data_t& chart, int level);
        bool level0_full(chart_data_t& chart);
        // Drops the oldest quarter of a level that has reached its limit.
        void keep_retention(chart_data_t& chart, int level);
    };

    // Latest identity and configuration values the actuator reported. Only
    // this thread's reply handlers write them (and the constructor, before the
    // thread starts); pages read them from the GUI thread. Every lock is held
    // for one copy only, and never two at once.
    class ActuatorInfoData
    {
    public:
        class Str_Mutex
        {
        public:
            void set(QString const& v)
            {
                QWriteLocker locker(&lock);
                value = v;
            }
            QString get()
            {
                QReadLocker locker(&lock);
                return value;
            }

            QReadWriteLock lock;
            QString value;
        };

        class Int_Mutex
        {
        public:
            void set(int const& v)
            {
                QWriteLocker locker(&lock);
                value = v;
            }
            int get()
            {
                QReadLocker locker(&lock);
                return value;
            }

            QReadWriteLock lock;
            int value = 0;
        };

        class Float_Mutex
        {
        public:
            void set(float const& v)
            {
                QWriteLocker locker(&lock);
                value = v;
            }
            float get()
            {
                QReadLocker locker(&lock);
                return value;
            }

            QReadWriteLock lock;
            float value = 0.0f;
        };

        // A catalogue list, replaced whole under its lock.
        class List_Mutex
        {
        public:
            void set(QList<QString> const& v)
            {
                QWriteLocker locker(&lock);
                value = v;
            }
            QList<QString> get()
            {
                QReadLocker locker(&lock);
                return value;
            }

            QReadWriteLock lock;
            QList<QString> value;
        };

        Str_Mutex firmware_version;
        Str_Mutex driver_version;
        Str_Mutex mac_address;
        Str_Mutex uid;
        Str_Mutex PCBA_sn;
        Str_Mutex gearbox_sn;
        Str_Mutex sn;

        QReadWriteLock error_code_lock;
        QVector<int> error_words;
        QVector<QString> error_texts;

        Int_Mutex flag_do_use_store_motor_param;
        Int_Mutex flag_do_use_store_pid_param;
        Int_Mutex flag_actuator_double_encoder_enable;

        QReadWriteLock pid_param_lock;
        float control_position_kp = 0.0f;
        float control_velocity_kp = 0.0f;
        float control_velocity_ki = 0.0f;
        float control_PD_kp = 0.0f;
        float control_PD_kd = 0.0f;

        QReadWriteLock pid_param_imm_lock;
        float control_position_kp_imm = 0.0f;
        float control_velocity_kp_imm = 0.0f;
        float control_velocity_ki_imm = 0.0f;
        float control_PD_kp_imm = 0.0f;
        float control_PD_kd_imm = 0.0f;

        QReadWriteLock comm_config_lock;
        bool DHCP_enable = false;
        QString static_IP;
        QString gateway;
        QString subnet_mask;
        QString dns_1;
        QString dns_2;

        Int_Mutex actuator_direction;
        Float_Mutex actuator_reduction_ratio;
        Int_Mutex motor_type;
        Int_Mutex motor_hardware_type;
        Int_Mutex motor_direction;
        Float_Mutex motor_max_speed;
        Float_Mutex motor_max_acceleration;
        Float_Mutex motor_max_current;
        List_Mutex actuator_type_list;
        List_Mutex sub_version_list;
        Str_Mutex actuator_type;
        Str_Mutex sub_version;
        Int_Mutex actuator_comm_hardware_type;
        Int_Mutex actuator_double_encoder_enable;

        QReadWriteLock udp_log_lock;
        // The newest part of the log, whole lines, at most
        // log_history_limit characters (1 MiB), so a chatty actuator cannot
        // exhaust memory over a long session.
        static constexpr int log_history_limit = 512 * 1024;
        QString log_history;
        QString log_text;

        QReadWriteLock config_image_lock;
        QByteArray config_image;
    };

    // Built in the GUI thread by the device registry; the timers are handed
    // to the thread and start firing once its event loop runs (run()).
    ActuatorThread(QHostAddress const& address, QString const& ip_str,
                   QString const& firmware_version, QString const& driver_version,
                   QElapsedTimer& clock, int protocol_version);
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

    // Holds polls and set-points back until `ms` milliseconds from now; never
    // shortens a hold-back already in force. GUI thread only.
    void set_wait_mtime(long long const& ms);
    // True once the shared clock has passed the hold-back deadline.
    bool is_wait_out();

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
    long long announcements_dropped() const
    {
        return announcements_dropped_count.load(std::memory_order_relaxed);
    }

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
    bool udp_tx_data_slot(QString const& protocol_name,
                          ActuatorProtocol::ActuatorTxData const& data);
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

private:
    // Counts a write of `protocol_name` sent, if it is one of those.
    void count_write(QString const& protocol_name);
    // True, and one write fewer waiting, when a write of `kind` waits for
    // its acknowledgement; otherwise a debug line.
    bool take_acknowledgement(Write kind);
    // One play slot's set-point at the current time, sent and charted.
    void stream_set_point(int mode);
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
