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

void ActuatorThread::ActuatorControlData::move_into_levels(chart_data_t& chart,
                                                           TimeData const& sample)
{
    if (level0_full(chart)) {
        report_dropped_sample("levels");
        return;
    }
    chart.levels[0].append(sample);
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
            above.append(newest);
            above.append(newest);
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
    for (TimeData& s : chart.staging) {
        if (level0_full(chart)) {
            report_dropped_sample("levels");
            continue;
        }
        chart.levels[0].append(std::move(s));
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
}
