#include "link/actuator_thread.h"

#include <QDebug>

#include <utility>

namespace {

// A full buffer would otherwise report every sample it drops; one line per
// hundred thousand keeps the log readable at the fast channel's rate.
std::atomic<long long> dropped_samples{0};

void report_dropped_sample(char const* where)
{
    long long const n = dropped_samples.fetch_add(1, std::memory_order_relaxed);
    if (n % 100000 == 0)
        qDebug() << "ActuatorControlData: sample buffer full, sample dropped in" << where
                 << "(" << n + 1 << "dropped so far)";
}

} // namespace

ActuatorThread::~ActuatorThread() = default;

ActuatorThread::ActuatorControlData::ActuatorControlData() = default;

// The registry deletes a thread only after it has finished and while no other
// thread can reach it, so the buffers go without taking their locks.
ActuatorThread::ActuatorControlData::~ActuatorControlData() = default;

bool ActuatorThread::ActuatorControlData::level0_full(chart_data_t& chart)
{
    return chart.levels[0].size() >= max_level0_samples;
}

void ActuatorThread::ActuatorControlData::append_to_level(chart_data_t& chart, int level,
                                                          TimeData const& sample)
{
    QVector<TimeData>& current = chart.levels[level];
    QVector<TimeData>& next = chart.next_levels[level];
    if (current.size() == current.capacity() && next.capacity() > current.size()) {
        // Switch to the prepared block; only the tail still needs copying.
        for (int i = next.size(); i < current.size(); ++i)
            next.append(current.at(i));
        current.swap(next);
        next = QVector<TimeData>();
    }
    current.append(sample);
}

void ActuatorThread::ActuatorControlData::advance_growth(chart_data_t& chart, int level)
{
    QVector<TimeData> const& current = chart.levels[level];
    QVector<TimeData>& next = chart.next_levels[level];
    int const capacity = current.capacity();
    if (next.capacity() == 0) {
        // Start once three quarters are used. Level 0 gets one entry per
        // moved sample and copies four; an upper level gets at most two per
        // change and copies eight: either way the copy is complete before
        // the last quarter has filled up.
        if (capacity < incremental_growth_from || current.size() < capacity - capacity / 4)
            return;
        int const grown = capacity > max_level0_samples / 2 ? max_level0_samples : 2 * capacity;
        if (grown <= capacity)
            return;
        next.reserve(grown);
    }
    // The upper levels may still replace their newest pair; copy only what
    // is settled. Level 0 never changes an entry once appended.
    int const settled = level == 0 ? current.size() : current.size() - 2;
    int const step = level == 0 ? 4 : 8;
    for (int n = 0; n < step && next.size() < settled; ++n)
        next.append(current.at(next.size()));
}

void ActuatorThread::ActuatorControlData::move_into_levels(chart_data_t& chart,
                                                           TimeData const& sample)
{
    if (level0_full(chart)) {
        report_dropped_sample("levels");
        return;
    }
    append_to_level(chart, 0, sample);
    advance_growth(chart, 0);
    float const v = sample.value;
    if (chart.min > v)
        chart.min = v;
    if (v > chart.max)
        chart.max = v;

    for (int k = 0; k + 1 < level_count; ++k) {
        QVector<TimeData>& below = chart.levels[k];
        QVector<TimeData>& above = chart.levels[k + 1];
        TimeData const& newest = below.constLast();
        int const g = above.size();

        if (g == 0 || g < below.size() / 10) {
            append_to_level(chart, k + 1, newest);
            append_to_level(chart, k + 1, newest);
            advance_growth(chart, k + 1);
            continue;
        }

        // The newest pair of `above` tracks the extremes of what `below`
        // receives while that pair is newest; of equal values the older one
        // stays the low entry and the newer one the high entry.
        TimeData* a = above.data() + (g - 2);
        TimeData* b = a + 1;
        bool const low_is_b = a->value > b->value;
        TimeData* low = low_is_b ? b : a;
        TimeData* high = low_is_b ? a : b;

        TimeData* removed = nullptr;
        if (low->value > newest.value)
            removed = low;
        else if (newest.value > high->value)
            removed = high;

        if (!removed) {
            // `above` is unchanged, so every level further up would compare
            // the same newest entry again against a pair that already covers
            // it: nothing above can change either.
            break;
        }
        if (removed == a)
            *a = std::move(*b);
        *b = newest;
        advance_growth(chart, k + 1);
    }
}

void ActuatorThread::ActuatorControlData::add_timedata_rt(float const& value,
                                                          long long const& time,
                                                          chart_data_t& chart)
{
    if (chart.staging.size() >= max_level0_samples)
        report_dropped_sample("staging");
    else
        chart.staging.append(TimeData{time, value, {}});

    if (!chart.lock.tryLockForWrite())
        return; // a reader is busy; the sample waits for the next append
    for (TimeData const& s : std::as_const(chart.staging))
        move_into_levels(chart, s);
    chart.staging.clear();
    chart.lock.unlock();
}

void ActuatorThread::ActuatorControlData::add_timedata_rt(QVector<QString> const& texts,
                                                          long long const& time,
                                                          chart_data_t& chart)
{
    if (chart.staging.size() >= max_level0_samples)
        report_dropped_sample("staging");
    else
        chart.staging.append(TimeData{time, 0.0f, texts});

    if (!chart.lock.tryLockForWrite())
        return;
    for (TimeData const& s : std::as_const(chart.staging)) {
        if (level0_full(chart)) {
            report_dropped_sample("levels");
            continue;
        }
        append_to_level(chart, 0, s);
        advance_growth(chart, 0);
    }
    chart.staging.clear();
    chart.lock.unlock();
}

int ActuatorThread::ActuatorControlData::get_index_by_time(long long const& time,
                                                           QVector<TimeData>& data)
{
    int const n = data.size();
    if (n == 0)
        return -1;
    TimeData const* entries = data.constData();
    int lo = 0;
    int hi = n - 1;
    while (lo <= hi) {
        int const mid = lo + (hi - lo) / 2;
        long long const t = entries[mid].time;
        if (t == time)
            return mid;
        if (t > time)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return lo < n ? lo : n - 1;
}

int ActuatorThread::ActuatorControlData::get_index_by_time(long long const& time,
                                                           chart_data_t& chart,
                                                           int const& level)
{
    if (level < 0 || level >= level_count) {
        qDebug() << "ActuatorControlData::get_index_by_time: no level" << level;
        return -1;
    }
    return get_index_by_time(time, chart.levels[level]);
}

int ActuatorThread::ActuatorControlData::get_index_by_time_lately(long long const& time,
                                                                  QVector<TimeData>& data)
{
    int const n = data.size();
    if (n == 0)
        return -1;
    TimeData const* entries = data.constData();
    int lo = 0;
    int hi = n - 1;
    while (lo <= hi) {
        int const mid = lo + (hi - lo) / 2;
        long long const t = entries[mid].time;
        if (t == time)
            return mid;
        if (t > time)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (lo == n)
        return n - 1;
    if (lo == 0)
        return 0;
    // entries[lo - 1] < time < entries[lo]; both distances are positive, and
    // unsigned arithmetic keeps them exact even across the whole 64-bit range.
    unsigned long long const before =
        static_cast<unsigned long long>(time) - static_cast<unsigned long long>(entries[lo - 1].time);
    unsigned long long const after =
        static_cast<unsigned long long>(entries[lo].time) - static_cast<unsigned long long>(time);
    return before < after ? lo - 1 : lo;
}

ActuatorThread::TimeData ActuatorThread::ActuatorControlData::get_timedata_back_try(
    chart_data_t& chart, bool& ok)
{
    ok = false;
    TimeData result;
    if (!chart.lock.tryLockForRead())
        return result;
    if (!chart.levels[0].isEmpty()) {
        result = chart.levels[0].constLast();
        ok = true;
    }
    chart.lock.unlock();
    return result;
}

ActuatorThread::TimeData ActuatorThread::ActuatorControlData::get_timedata_back(
    chart_data_t& chart, bool& ok)
{
    ok = false;
    TimeData result;
    chart.lock.lockForRead();
    if (!chart.levels[0].isEmpty()) {
        result = chart.levels[0].constLast();
        ok = true;
    }
    chart.lock.unlock();
    return result;
}

void ActuatorThread::ActuatorControlData::clear_timedata(chart_data_t& chart)
{
    QWriteLocker locker(&chart.lock);
    for (QVector<TimeData>& level : chart.levels)
        level.clear();
    for (QVector<TimeData>& next : chart.next_levels)
        next = QVector<TimeData>();
}
