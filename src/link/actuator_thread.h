#pragma once

#include <QReadWriteLock>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <limits>

// One worker thread per discovered actuator. Everything the tool measures on
// the actuator and every waveform it plays to it lives in `control_data`;
// the pages read those buffers directly, each under the buffer's own lock.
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
            QReadWriteLock lock; // guards levels, min and max (and next_levels)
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

        ActuatorControlData();
        ~ActuatorControlData();
        ActuatorControlData(ActuatorControlData const&) = delete;
        ActuatorControlData& operator=(ActuatorControlData const&) = delete;

        // Appends never block on a reader; see chart_data_t.
        void add_timedata_rt(float const& value, long long const& time, chart_data_t& chart);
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

        // Empties the levels; staged samples, min and max are kept.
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

    private:
        void move_into_levels(chart_data_t& chart, TimeData const& sample);
        void append_to_level(chart_data_t& chart, int level, TimeData const& sample);
        void advance_growth(chart_data_t& chart, int level);
        bool level0_full(chart_data_t& chart);
    };

    ~ActuatorThread() override;

    ActuatorControlData control_data;
};

// Samples are relocatable (a long long, a float and an implicitly shared
// vector), so a growing vector of them moves its entries with one memcpy.
Q_DECLARE_TYPEINFO(ActuatorThread::TimeData, Q_MOVABLE_TYPE);
