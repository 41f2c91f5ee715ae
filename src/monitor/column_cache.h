#pragma once

#include "link/actuator_thread.h"

#include <QVector>

#include <algorithm>
#include <vector>

#include <qcustomplot.h>

// One dense curve's samples reduced to columns of a fixed time grid, kept
// between refreshes. A scrolling window of thirty curves at 500 Hz holds
// hundreds of thousands of samples, of which a refresh brings a few dozen
// new ones; reducing the whole window again every 15 ms took most of the
// refresh. The grid is fixed in time (column k spans [k step, (k + 1) step)),
// so a column, once its samples are in, stays as it is while the window
// scrolls over it.
//
// The cache remembers how far it has read by time, never by index: the
// buffer's owner may drop old samples from the front of a level between two
// refreshes, which moves every index.
class ColumnCache
{
public:
    using TimeData = ActuatorThread::TimeData;

    // What the columns were made from; any change starts them afresh.
    struct source_t
    {
        void const* buffer = nullptr;
        int level = -1;
        unsigned long long clear_count = 0;
        float scale = 1.0f;
        float offset = 0.0f;
        quint64 generation = 0; // the page's row layout
        bool operator==(source_t const& o) const
        {
            return buffer == o.buffer && level == o.level && clear_count == o.clear_count && scale == o.scale
                   && offset == o.offset && generation == o.generation;
        }
    };

    // Brings the columns up to date with entries [.., end) of a level, whose
    // entries [0, settled) never change once written (the newest entries of
    // a coarser level still do); the window begins at `from_ns`, in columns
    // of `step_ns`. Called with the level's lock held for reading: while
    // the SampleReader that gave `s` still holds the buffer.
    void update(source_t const& source, double step_ns, TimeData const* s, int size, int end, int settled,
                qint64 from_ns);

    // Brings the graph's points (per column its first, lowest, highest and
    // last sample, in their order) and each pixel column's extent of the
    // line (joined to the column before as a stroke would be; low above
    // high: nothing there) up to the window's columns [first, last], and
    // widens [y_min, y_max] by the values drawn. Only columns that changed
    // since the last write are written: the ones the window left are
    // dropped, the newest rewritten, the new ones added. `points` is the
    // graph's container; anything else that writes it must call forget()
    // first (the cache also starts afresh when its size is not what the
    // cache left).
    void write(long long first, long long last, QCPGraphDataContainer& points, double& y_min, double& y_max);
    // The extents written last, one per column of the window.
    float const* low() const { return ext_low.data(); }
    float const* high() const { return ext_high.data(); }
    size_t columns_written() const { return ext_low.size(); }
    // The next write starts the points afresh.
    void forget() { written.valid = false; }

    double step() const { return step_ns; }
    long long column_of(qint64 time) const;
    void clear();

private:
    struct column_t
    {
        long long index = 0;
        qint64 first_time = 0;
        int count = 0;
        // The column's first, lowest, highest and last sample, with their
        // order in the column.
        QCPGraphData first, low, high, last;
        int low_at = 0;
        int high_at = 0;
    };
    // Columns in time order, added at the back and dropped from the front,
    // in one block used as a ring: a deque's small blocks scattered a
    // window's columns over memory, and a refresh of a hundred curves spent
    // more time waiting for them than working on them.
    template <class T>
    class ring_t
    {
    public:
        bool empty() const { return count == 0; }
        size_t size() const { return count; }
        T& operator[](size_t i) { return block[(head + i) & (block.size() - 1)]; }
        T const& operator[](size_t i) const { return block[(head + i) & (block.size() - 1)]; }
        T& front() { return (*this)[0]; }
        T& back() { return (*this)[count - 1]; }
        void push_back(T const& value)
        {
            if (count == block.size())
                grow();
            (*this)[count] = value;
            ++count;
        }
        void pop_front()
        {
            head = (head + 1) & (block.size() - 1);
            --count;
        }
        void clear()
        {
            head = 0;
            count = 0;
        }

    private:
        void grow()
        {
            // A power of two, so that a position is found with a mask.
            std::vector<T> larger(std::max<size_t>(16, 2 * block.size()));
            for (size_t i = 0; i < count; ++i)
                larger[i] = (*this)[i];
            block.swap(larger);
            head = 0;
        }
        std::vector<T> block;
        size_t head = 0;
        size_t count = 0;
    };
    void absorb(ring_t<column_t>& into, TimeData const& sample) const;
    void reset(source_t const& source, double step);

    source_t from;
    double step_ns = 0.0;
    // Every settled entry from the start of column `begin` up to the one at
    // `done_time` is in `columns`; `done_same` of the entries at exactly that
    // time are (a coarser level may hold two at the same time).
    long long begin = 0;
    bool empty = true;
    qint64 done_time = 0;
    int done_same = 0;
    // The index after the last entry read, as the level stood then.
    int read_to = 0;
    ring_t<column_t> columns;
    // The entries not yet settled, for this refresh only: a copy of the last
    // column with them (it stands in for that column) and any columns after.
    ring_t<column_t> tail;
    bool tail_replaces_last = false;
    // Counts the times the columns were started afresh: the points written
    // from the earlier ones are no longer theirs.
    quint64 epoch = 0;

    // What the latest write left in the graph's points and the extents.
    struct written_t
    {
        bool valid = false;
        quint64 epoch = 0;
        void const* points = nullptr;
        int size = 0;
        long long first = 0;
        long long last = -1;
        // Columns up to this one cannot change any more (a later one has
        // samples): their points and extents stay as written.
        long long final_through = 0;
    };
    written_t written;

    // Values per column of the window, kept as the window moves on: the
    // columns it left go from the front without moving the others (the
    // room before the window is reused once it is as large as the window).
    template <class T>
    class sliding_t
    {
    public:
        T* data() { return all.data() + from; }
        T const* data() const { return all.data() + from; }
        size_t size() const { return all.size() - from; }
        T* begin() { return data(); }
        T* end() { return all.data() + all.size(); }
        void assign(size_t n, T value)
        {
            from = 0;
            all.assign(n, value);
        }
        void drop_front(size_t n)
        {
            from += std::min(n, size());
            if (from >= size()) {
                all.erase(all.begin(), all.begin() + long(from));
                from = 0;
            }
        }
        // Keeps the first `keep`, then fills up to `n` with `value`.
        void refill(size_t keep, size_t n, T value)
        {
            all.resize(from + std::min(keep, size()));
            all.resize(from + n, value);
        }
        T& operator[](size_t i) { return all[from + i]; }

    private:
        std::vector<T> all;
        size_t from = 0;
    };
    sliding_t<float> ext_low;
    sliding_t<float> ext_high;
    // Per column of the window its own lowest and highest value (none:
    // the largest and the lowest double), for the plot's value range.
    sliding_t<double> own_low;
    sliding_t<double> own_high;
    // The lowest of own_low and the highest of own_high, when known.
    bool range_known = false;
    double range_low = 0.0;
    double range_high = 0.0;
};
