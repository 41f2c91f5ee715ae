#pragma once

#include "link/actuator_control_data.h"

#include <QtGlobal>

#include <array>
#include <limits>
#include <optional>

// One read of a sample buffer, for the pages: it holds the buffer's read lock
// from its construction until unlock() or its end, and shows the levels as
// spans into the buffer, never as copies. A chart refreshed at 60 Hz for
// thirty actuators reads a few dozen new samples of a history of millions;
// a copy would cost more than the drawing, and a copy that shares a level's
// block would make the producer's next append duplicate it whole.
//
// It also holds the one rule that picks the level a time window is drawn
// from (pick), and the level-0 look-ups a recording makes.
class SampleReader
{
public:
    using Buffer = ActuatorControlData::chart_data_t;
    using TimeData = ActuatorControlData::TimeData;
    static constexpr int level_count = ActuatorControlData::level_count;

    // Whether the reader waits for a writer that holds the buffer. The
    // producer never waits for a reader, so a wait is short; still, a chart
    // refresh rather skips a buffer for one frame.
    enum class Wait { never, until_free };

    // A level's entries in time order; valid while the reader holds the lock.
    class Span
    {
    public:
        Span() = default;
        Span(TimeData const* data, int size)
            : entries(data)
            , count(size)
        {
        }
        TimeData const* data() const { return entries; }
        int size() const { return count; }
        bool empty() const { return count == 0; }
        TimeData const& at(int i) const { return entries[i]; }
        TimeData const& operator[](int i) const { return entries[i]; }
        TimeData const& front() const { return entries[0]; }
        TimeData const& back() const { return entries[count - 1]; }
        TimeData const* begin() const { return entries; }
        TimeData const* end() const { return entries + count; }

    private:
        TimeData const* entries = nullptr;
        int count = 0;
    };

    // A window of time on the shared clock, in nanoseconds: from `from` to
    // `to`, or up to the newest entry.
    static constexpr qint64 newest = std::numeric_limits<qint64>::max();
    struct window_t
    {
        qint64 from = std::numeric_limits<qint64>::min();
        qint64 to = newest;
    };

    // Where each level's window was found the last time, per level: a
    // window that moves on by a few entries is looked for there first.
    // Only speeds the search; the result is the same without.
    struct hints_t
    {
        std::array<int, level_count> start{};
        std::array<int, level_count> end{};
    };

    // The level a window is drawn from and where the window's ends fall in
    // it (first_index of its start and of its end); level -1: nothing to draw.
    struct pick_t
    {
        int level = -1;
        int first = 0;
        int last = 0;
    };

    SampleReader(Buffer& buffer, Wait wait);
    ~SampleReader();
    SampleReader(SampleReader const&) = delete;
    SampleReader& operator=(SampleReader const&) = delete;

    // False when the reader did not wait and a writer held the buffer: then
    // nothing else may be asked.
    explicit operator bool() const { return held; }
    // Lets the buffer go before the reader's end; spans taken are void then.
    void unlock();

    Span level(int l) const
    {
        QVector<TimeData> const& entries = buffer.levels[l];
        return Span(entries.constData(), entries.size());
    }
    // The extremes of every value the buffer received; the sentinels of
    // ActuatorControlData while it has received none.
    float min() const { return buffer.min; }
    float max() const { return buffer.max; }
    // Changes when the buffer is emptied: a refill may hold other values at
    // the same times and indices.
    unsigned long long clear_count() const { return buffer.clear_count; }
    // Level-0 samples the buffer has taken since it was last emptied.
    long long received() const { return buffer.trimmed[0] + buffer.levels[0].size(); }

    // The coarsest level that shows the window with more than `wanted`
    // entries; a coarser one that has too few is passed over only for a finer
    // one that still reaches back to the window's start (a finer level keeps
    // a shorter history: it counts only while it holds everything it
    // received, or its oldest kept entry is not after the start). A level in
    // which the window starts at its newest entry or later has nothing to draw.
    // The window's ends are found with first_index; `hints` keeps where.
    pick_t pick(window_t const& window, double wanted, hints_t* hints = nullptr) const;

    // The first entry of a level at or after `time`, else its newest entry;
    // -1 for an empty level. With a hint, looked for around it first (the
    // hint becomes where it was found).
    int first_index(int level, qint64 time, int* hint = nullptr) const;

    // Level 0, every sample the buffer still keeps.
    // The newest sample's time; none when empty.
    std::optional<qint64> newest_time() const;
    // The oldest kept sample's time once the buffer has let older samples
    // go; none while it keeps every sample it received (or is empty). A time
    // before it has no sample to stand for it.
    std::optional<qint64> oldest_kept_time() const;
    // The first sample at or after `time`; the size when there is none.
    int first_at_or_after(qint64 time) const;
    // ActuatorControlData::get_index_by_time on level 0.
    int index_by_time(qint64 time) const;
    // The sample nearest to `time` (of two equally near, the later); null
    // when empty.
    TimeData const* nearest(qint64 time) const;
    // The newest sample at or before `time`, from the finest level that
    // still reaches back to it (level 0 while it keeps that time); null when
    // the buffer holds none that early. A read-out shows what was received
    // by then, never a later sample.
    TimeData const* last_at_or_before(qint64 time) const;

    // The searches of ActuatorControlData (sample_search.h), over any
    // entries in time order.
    // The entry at that time the halving meets first, else the first after
    // it, else the last one; -1 when empty.
    static int index_by_time(Span entries, qint64 time);
    // The entry nearest to the time; equal distances pick the later one.
    static int nearest_index(Span entries, qint64 time);
    // The first entry at or after the time; the size when there is none.
    static int first_at_or_after(Span entries, qint64 time);

private:
    bool reaches_back(int level, qint64 from) const;

    Buffer& buffer;
    bool held = false;
};
