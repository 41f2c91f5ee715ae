#pragma once

#include <QReadWriteLock>
#include <QString>
#include <QVector>

#include <array>
#include <atomic>
#include <limits>

// Everything the tool measures on one actuator and every waveform it plays
// to it: time-stamped sample buffers, play slots and the flags that say what
// is charted. Its actuator thread is the producer; the pages, the fast
// channel and the waveform thread read it, each buffer under its own lock.
class ActuatorControlData
{
public:
    // One sample. `time` is nanoseconds on the shared clock, or, inside a
    // waveform's sample list, nanoseconds from the start of the wave.
    struct TimeData
    {
        long long time = 0;
        float value = 0.0f;
        QVector<QString> texts; // error samples only: one text per error word
    };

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
    static constexpr int max_level0_samples = (std::numeric_limits<int>::max() - 4096) / int(sizeof(TimeData));

    // A sample that found its buffer's lock taken, waiting beside the buffer.
    struct staged_t
    {
        TimeData sample;
        bool texts = false; // an error sample: level 0 only
        staged_t* next = nullptr;
    };

    // A time-stamped sample buffer with one producer. The producer never
    // waits: a sample it cannot move into the levels right away waits in
    // `staged`, newest first, until whoever next holds `lock` for writing
    // moves it in: the producer's next append, or a reader that must see
    // every sample added so far (move_staged). The list is pushed without
    // a lock and taken whole, so neither side ever waits for the other.
    // Readers use `levels`, `min` and `max` only while holding `lock`, and
    // index into a level rather than copying it: a copy shares the level's
    // block, and the producer's next append would then duplicate it whole.
    // The pages read through SampleReader (sample_reader.h), which does both.
    struct chart_data_t
    {
        chart_data_t() = default;
        ~chart_data_t();
        chart_data_t(chart_data_t const&) = delete;
        chart_data_t& operator=(chart_data_t const&) = delete;

        std::atomic<staged_t*> staged{nullptr};
        // Samples in `staged`; exact only while nobody adds or moves them.
        std::atomic<int> staged_count{0};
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
        // Where the stream stands in the wave (StreamClock): written by
        // the one streaming thread under the read lock, set back when a
        // wave is loaded under the write lock. Atomic, as a stream's
        // thread and a loader's never meet here but two streams may.
        std::atomic<long long> streamed_at{-1};
        std::atomic<long long> held_back{0};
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
    // Samples a play slot for a set-point streamed at clock time `now`: the
    // sample at the time since the wave's start, taken modulo the period
    // when it loops, less what the stream was held back (StreamClock: the
    // wave moves on from the slot's previous set-point by no more than
    // `longest_step` ns, nor than the time since that one left the tool,
    // `left`, -1 where it left as it was taken). Waits at most `wait_ms`
    // for the slot's read lock (0: never waits). False when the slot is
    // busy or empty; the wave's clock then stays where it was.
    bool sample_set(set_data_t& slot, long long now, long long longest_step, long long left, int wait_ms,
                    set_point_t& out);

    // Appends never block on a reader; see chart_data_t.
    void add_timedata_rt(float const& value, long long const& time, chart_data_t& chart);
    // Moves the samples waiting beside the buffer into it, waiting for its
    // lock: for a reader that must see every sample added so far, also one
    // whose producer adds no more. Not for the producer.
    void move_staged(chart_data_t& chart);
    // Forgets the samples waiting beside the buffer (the producer, when it
    // starts its buffer afresh).
    static void drop_staged(chart_data_t& chart);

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
    // Actuator thread, before its loop: writes every page of the ring once,
    // so that the fast channel never touches one for the first time. Done
    // there rather than in the constructor, which runs on the GUI thread
    // for each of the devices a search brings. Until it has run, the fast
    // channel queues nothing: it would write the entries this writes.
    void prepare_sent_ring();
    // Whether `prepare_sent_ring` has run: the fast channel sends no
    // set-point before, since none could be charted.
    bool takes_sent_values() const { return sent_ring_ready.load(std::memory_order_acquire); }
    // Actuator thread only (one consumer): charts every queued value in
    // order, each in the chart of its mode's play slot.
    void chart_sent_values();

    // Error samples: value 0, stored in level 0 only, min and max untouched.
    void add_timedata_rt(QVector<QString> const& texts, long long const& time, chart_data_t& chart);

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
    // Set while the joint's owner waits for the actuator to report rest
    // (RestWatch): the measured values are polled whatever page shows.
    std::atomic<bool> rest_watch_flag{false};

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
    // No initialisers: an entry is read only after the fast channel wrote
    // it, and the ring's pages are written first by `prepare_sent_ring`.
    struct sent_value_t
    {
        long long time;
        float value;
        int mode;
    };
    std::array<sent_value_t, sent_ring_size> sent_ring;
    // Free-running counters; each written by one side only, kept on
    // cache lines of their own so the two sides do not share one.
    alignas(64) std::atomic<unsigned> sent_head{0}; // next to write (fast channel)
    alignas(64) std::atomic<unsigned> sent_tail{0}; // next to read (actuator thread)
    alignas(64) std::atomic<long long> sent_dropped{0};
    std::atomic<bool> sent_ring_ready{false}; // set once by prepare_sent_ring
    long long sent_dropped_reported = 0;      // actuator thread only

    void move_into_levels(chart_data_t& chart, TimeData const& sample);
    // Level 0 only (an error record has no value to summarise); false when
    // the sample had to be dropped. move_into_levels builds on it.
    bool move_error_sample(chart_data_t& chart, TimeData const& sample);
    // The caller holds the write lock: the waiting samples go in, oldest first.
    void take_staged(chart_data_t& chart);
    static void stage(chart_data_t& chart, TimeData&& sample, bool texts);
    void append_to_level(chart_data_t& chart, int level, TimeData const& sample);
    void advance_growth(chart_data_t& chart, int level);
    bool level0_full(chart_data_t& chart);
    // Drops the oldest quarter of a level that has reached its limit.
    void keep_retention(chart_data_t& chart, int level);
};
