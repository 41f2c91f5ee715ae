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
    ++epoch;
}

void ColumnCache::reset(source_t const& source, double step)
{
    clear();
    from = source;
    step_ns = step;
}

void ColumnCache::absorb(ring_t<column_t>& into, TimeData const& sample) const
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
        // The first entry at `done_time` is where the last update left it,
        // unless the level lost entries at its front since: checked rather
        // than searched for through the whole level.
        int const at_hint = read_to - done_same;
        bool const hint_holds = at_hint >= 0 && at_hint < size && s[at_hint].time == done_time
                                && (at_hint == 0 || s[at_hint - 1].time < done_time);
        int const at = hint_holds ? at_hint : int(std::lower_bound(s, s + size, done_time, by_time) - s);
        resume = at + done_same;
        // The entries taken last time must still be there; otherwise the
        // level was replaced under us and the columns start afresh.
        if (resume > size || resume < 1 || s[resume - 1].time != done_time)
            empty = true;
    } else {
        empty = true;
    }
    if (empty) {
        columns.clear();
        ++epoch;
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
    read_to = std::max(resume, keep);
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

void ColumnCache::write(long long first, long long last, QCPGraphDataContainer& points, double& y_min, double& y_max)
{
    long long const n = std::max(0LL, last - first + 1);
    // The columns in order: the settled ones, the last of them replaced by
    // the tail's first when the tail has newer entries for it.
    size_t const settled = columns.size() - (tail_replaces_last ? 1 : 0);
    size_t const total = settled + tail.size();
    auto at = [&](size_t i) -> column_t const& { return i < settled ? columns[i] : tail[i - settled]; };
    // The position of the first column at or after column `index`. The
    // index grows by at least one from a position to the next: the position
    // is within reach of the first column and of the last, which pins it
    // down where every column has samples.
    auto position = [&](long long index) {
        if (total == 0 || index <= at(0).index)
            return size_t(0);
        long long const last_index = at(total - 1).index;
        if (index > last_index)
            return total;
        size_t lo = size_t(std::max(0LL, (long long)(total)-1 - (last_index - index)));
        size_t hi = std::min(total, size_t(index - at(0).index));
        while (lo < hi) {
            size_t const mid = (lo + hi) / 2;
            if (at(mid).index < index)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    size_t const in_window = position(first);

    // Columns up to `keep` keep their points and extents: those that could
    // not change since the last write and are still in the window, up to
    // the last one that has samples (the extent of a column without any
    // depends on the next one that has).
    long long keep = first - 1;
    size_t keep_at = 0; // position of column `keep`, when it is in the window
    bool const afresh = !written.valid || written.epoch != epoch || written.points != &points
                        || written.size != points.size() || first < written.first || n == 0;
    if (!afresh) {
        long long const bound = std::min({written.final_through, last, written.last});
        size_t const after = position(bound + 1);
        if (after > in_window) {
            keep_at = after - 1;
            keep = at(keep_at).index;
        }
    }

    if (afresh || keep < first) {
        range_known = false;
        points.clear();
        ext_low.assign(size_t(n), std::numeric_limits<float>::max());
        ext_high.assign(size_t(n), std::numeric_limits<float>::lowest());
        own_low.assign(size_t(n), std::numeric_limits<double>::max());
        own_high.assign(size_t(n), std::numeric_limits<double>::lowest());
    } else {
        column_t const& head = at(in_window);
        points.removeBefore(head.first.key);
        points.removeAfter(at(keep_at).last.key);
        // The extents move with the window; what follows `keep` is worked out again.
        size_t const shift = size_t(first - written.first);
        size_t const kept = size_t(keep - first + 1);
        // The window's value range stays known unless a column that
        // leaves it, or is written again, held one of its ends.
        {
            size_t const size = own_low.size();
            size_t const stays_from = std::min(shift, size);
            size_t const stays_to = std::min(shift + kept, size);
            auto check = [&](size_t from, size_t to) {
                for (size_t i = from; range_known && i < to; ++i) {
                    if (own_low.data()[i] <= range_low || own_high.data()[i] >= range_high)
                        range_known = false;
                }
            };
            check(0, stays_from);
            check(stays_to, size);
        }
        auto move_on = [&](auto& v, auto empty) {
            v.drop_front(shift);
            v.refill(kept, size_t(n), empty);
        };
        move_on(ext_low, std::numeric_limits<float>::max());
        move_on(ext_high, std::numeric_limits<float>::lowest());
        move_on(own_low, std::numeric_limits<double>::max());
        move_on(own_high, std::numeric_limits<double>::lowest());
        if (shift > 0) {
            // The window's first column with samples has none before it in
            // the window any more: it shows its own samples only, and the
            // columns before it nothing.
            size_t const k = size_t(head.index - first);
            std::fill(ext_low.begin(), ext_low.begin() + long(k), std::numeric_limits<float>::max());
            std::fill(ext_high.begin(), ext_high.begin() + long(k), std::numeric_limits<float>::lowest());
            ext_low[k] = float(head.low.value);
            ext_high[k] = float(head.high.value);
        }
    }

    float* const lows = ext_low.data();
    float* const highs = ext_high.data();
    auto put = [&](long long j, float a, float b) {
        if (j < first || j > last)
            return;
        size_t const k = size_t(j - first);
        lows[k] = std::min(lows[k], std::min(a, b));
        highs[k] = std::max(highs[k], std::max(a, b));
    };
    bool have_previous = keep >= first;
    long long previous_index = keep;
    float previous = have_previous ? float(at(keep_at).last.value) : 0.0f;
    // The new points, in a vector of their own: the container copies them
    // at its end (or, when empty, takes the vector over).
    QVector<QCPGraphData> added;
    double added_low = std::numeric_limits<double>::max();
    double added_high = std::numeric_limits<double>::lowest();
    size_t const from = have_previous ? keep_at + 1 : in_window;
    if (from < total)
        added.reserve(int(4 * (total - from)));
    for (size_t i = from; i < total; ++i) {
        column_t const& c = at(i);
        if (c.index > last)
            break;
        // Per column its first, lowest, highest and last sample, in order.
        bool const low_first = c.low_at <= c.high_at;
        added.append(c.first);
        int at_sample = 0;
        int const second = low_first ? c.low_at : c.high_at;
        if (second != at_sample)
            added.append(low_first ? c.low : c.high), at_sample = second;
        int const third = low_first ? c.high_at : c.low_at;
        if (third != at_sample)
            added.append(low_first ? c.high : c.low), at_sample = third;
        if (c.count - 1 != at_sample)
            added.append(c.last);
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
        own_low[k] = c.low.value;
        own_high[k] = c.high.value;
        added_low = std::min(added_low, c.low.value);
        added_high = std::max(added_high, c.high.value);
        have_previous = true;
        previous_index = c.index;
        previous = float(c.last.value);
    }
    if (!added.isEmpty()) {
        // An empty container takes this vector over, and later writes append
        // to it while the points the window left stay at its front until
        // they are one and a half times the rest. Room for that from the
        // start: grown later, every curve of the window (started afresh
        // together) would copy its points into new memory in the same
        // refresh. Three times, not more: the container gives back room
        // beyond five times its points.
        if (points.isEmpty())
            added.reserve(3 * added.size());
        points.add(added, true);
    }

    // The values drawn: every column's extremes in the window. Looked for
    // in every column only when an end of the range left the window (a
    // hundred curves' columns every refresh took a tenth of it); four
    // running extremes, as each comparison waited for the one before.
    if (range_known) {
        range_low = std::min(range_low, added_low);
        range_high = std::max(range_high, added_high);
    } else {
        auto extreme = [](double const* v, size_t count, double start, auto pick) {
            double e[4] = {start, start, start, start};
            size_t i = 0;
            for (; i + 4 <= count; i += 4) {
                for (int j = 0; j < 4; ++j)
                    e[j] = pick(e[j], v[i + size_t(j)]);
            }
            for (; i < count; ++i)
                e[0] = pick(e[0], v[i]);
            return pick(pick(e[0], e[1]), pick(e[2], e[3]));
        };
        range_low = extreme(own_low.data(), own_low.size(), std::numeric_limits<double>::max(),
                            [](double a, double b) { return std::min(a, b); });
        range_high = extreme(own_high.data(), own_high.size(), std::numeric_limits<double>::lowest(),
                             [](double a, double b) { return std::max(a, b); });
        range_known = true;
    }
    y_min = std::min(y_min, range_low);
    y_max = std::max(y_max, range_high);

    written.valid = n > 0;
    written.epoch = epoch;
    written.points = &points;
    written.size = points.size();
    written.first = first;
    written.last = last;
    written.final_through = columns.size() >= 2 ? columns[columns.size() - 2].index : first - 1;
}
