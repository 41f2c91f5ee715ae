#include "monitor/column_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>

long long ColumnCache::column_of(qint64 time) const
{
    return (long long)(std::floor(double(time) / step_ns));
}

void ColumnCache::clear()
{
    from = source_t{};
    step_ns = 0.0;
    empty = true;
    columns.clear();
    tail.clear();
    tail_replaces_last = false;
}

void ColumnCache::reset(source_t const& source, double step)
{
    clear();
    from = source;
    step_ns = step;
}

void ColumnCache::absorb(std::deque<column_t>& into, TimeData const& sample) const
{
    long long const c = column_of(sample.time);
    QCPGraphData const p(double(sample.time) / 1e9, double(sample.value / from.scale + from.offset));
    if (into.empty() || into.back().index != c) {
        column_t column;
        column.index = c;
        column.first_time = sample.time;
        column.count = 1;
        column.first = column.low = column.high = column.last = p;
        into.push_back(column);
        return;
    }
    column_t& column = into.back();
    // The first of equal extremes stays, as the older of equal values does.
    if (p.value < column.low.value)
        column.low = p, column.low_at = column.count;
    if (p.value > column.high.value)
        column.high = p, column.high_at = column.count;
    column.last = p;
    ++column.count;
}

void ColumnCache::update(source_t const& source, double step, TimeData const* s, int size, int end, int settled,
                         qint64 from_ns)
{
    tail.clear();
    tail_replaces_last = false;
    // The window's width in nanoseconds comes from the axis as a double and
    // may differ in its last bits from one refresh to the next; those do not
    // make a new grid.
    if (!(source == from) || !(step > 0.0) || std::abs(step - step_ns) > 1e-6 * step_ns)
        reset(source, step);
    end = std::max(0, std::min(end, size));
    settled = std::max(0, std::min(settled, size));
    long long const first = column_of(from_ns);
    auto const by_time = [](TimeData const& e, qint64 t) { return e.time < t; };

    // Where reading goes on: after the entries already in (found by their
    // time), or from the start of the window's first column.
    int resume = 0;
    // Samples dropped from the front of the level inside the kept columns
    // would stay drawn there: those columns are made again.
    bool const front_dropped = size > 0 && !columns.empty() && columns.front().first_time < s[0].time;
    if (!empty && first >= begin && !front_dropped) {
        TimeData const* at = std::lower_bound(s, s + size, done_time, by_time);
        resume = int(at - s) + done_same;
        // The entries taken last time must still be there; otherwise the
        // level was replaced under us and the columns start afresh.
        if (resume > size || resume < 1 || s[resume - 1].time != done_time)
            empty = true;
    } else {
        empty = true;
    }
    if (empty) {
        columns.clear();
        begin = first;
        double const start = double(first) * step_ns;
        qint64 const start_ns = qint64(std::ceil(start));
        resume = int(std::lower_bound(s, s + size, start_ns, by_time) - s);
        done_time = std::numeric_limits<qint64>::min();
        done_same = 0;
        empty = false;
    }
    // Columns the window has left go.
    while (!columns.empty() && columns.front().index < first)
        columns.pop_front();
    begin = std::max(begin, first);

    int const keep = std::min(end, settled);
    for (int i = resume; i < keep; ++i) {
        absorb(columns, s[i]);
        if (s[i].time == done_time) {
            ++done_same;
        } else {
            done_time = s[i].time;
            done_same = 1;
        }
    }
    // Entries still changing are shown this refresh and read again the next.
    int const rest = std::max(resume, keep);
    if (rest < end) {
        if (!columns.empty()) {
            tail.push_back(columns.back());
            tail_replaces_last = true;
        }
        for (int i = rest; i < end; ++i) {
            if (column_of(s[i].time) >= first)
                absorb(tail, s[i]);
        }
    }
}

void ColumnCache::write(long long first, long long last, QVector<QCPGraphData>& points, std::vector<float>& low,
                        std::vector<float>& high, double& y_min, double& y_max) const
{
    long long const n = std::max(0LL, last - first + 1);
    low.assign(size_t(n), std::numeric_limits<float>::max());
    high.assign(size_t(n), std::numeric_limits<float>::lowest());
    // Written in place: QCPGraphData is a primitive type to QVector, and
    // this runs for every column of a hundred curves every refresh.
    points.resize(int(4 * (columns.size() + tail.size())));
    QCPGraphData* out = points.data();
    float* const lows = low.data();
    float* const highs = high.data();
    auto put = [&](long long j, float a, float b) {
        if (j < first || j > last)
            return;
        size_t const k = size_t(j - first);
        lows[k] = std::min(lows[k], std::min(a, b));
        highs[k] = std::max(highs[k], std::max(a, b));
    };
    double lowest = y_min;
    double highest = y_max;
    bool have_previous = false;
    long long previous_index = 0;
    float previous = 0.0f;
    auto one = [&](column_t const& c) {
        if (c.index < first || c.index > last)
            return;
        // Per column its first, lowest, highest and last sample, in order.
        bool const low_first = c.low_at <= c.high_at;
        *out++ = c.first;
        int at = 0;
        int const second = low_first ? c.low_at : c.high_at;
        if (second != at)
            *out++ = low_first ? c.low : c.high, at = second;
        int const third = low_first ? c.high_at : c.low_at;
        if (third != at)
            *out++ = low_first ? c.high : c.low, at = third;
        if (c.count - 1 != at)
            *out++ = c.last;
        lowest = std::min(lowest, c.low.value);
        highest = std::max(highest, c.high.value);
        float lo = float(c.low.value);
        float hi = float(c.high.value);
        if (have_previous) {
            float const v = float(c.first.value);
            float enter = previous;
            if (c.index - previous_index > 1) {
                // The stretch from the previous column's last sample crosses
                // the columns between, each gets its share; this column
                // begins where the stretch enters it.
                float const span = float(c.index - previous_index);
                auto y = [&](long long j) { return previous + (v - previous) * float(j - previous_index) / span; };
                for (long long j = std::max(previous_index + 1, first - 1); j <= std::min(c.index - 1, last); ++j)
                    put(j, y(j), y(j + 1));
                enter = y(c.index - 1);
            }
            lo = std::min(lo, enter);
            hi = std::max(hi, enter);
        }
        size_t const k = size_t(c.index - first);
        lows[k] = std::min(lows[k], lo);
        highs[k] = std::max(highs[k], hi);
        have_previous = true;
        previous_index = c.index;
        previous = float(c.last.value);
    };
    size_t const settled = columns.size() - (tail_replaces_last ? 1 : 0);
    for (size_t i = 0; i < settled; ++i)
        one(columns[i]);
    for (column_t const& c : tail)
        one(c);
    points.resize(int(out - points.constData()));
    y_min = lowest;
    y_max = highest;
}
