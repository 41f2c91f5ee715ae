#include "link/actuator_control_data.h"

#include "link/sample_search.h"
#include "link/stream_clock.h"

#include <QDebug>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A full buffer would otherwise report every sample it drops; one line per
// hundred thousand keeps the log readable at the fast channel's rate.
std::atomic<long long> dropped_samples{0};

void report_dropped_sample(char const* where)
{
    long long const n = dropped_samples.fetch_add(1, std::memory_order_relaxed);
    if (n % 100000 == 0)
        qDebug() << "ActuatorControlData: sample buffer full, sample dropped in" << where << "(" << n + 1
                 << "dropped so far)";
}

} // namespace

ActuatorControlData::set_data_t* ActuatorControlData::play_slot(int mode)
{
    switch (mode) {
    case 1:
    case 5:
        return &position_set;
    case 2:
    case 6:
        return &velocity_set;
    case 3:
        return &current_set;
    case 4:
        return &pd_set;
    case 7:
        return &torque_set;
    default:
        return nullptr;
    }
}

bool ActuatorControlData::sample_set(set_data_t& slot, long long now, long long longest_step, long long left,
                                     int wait_ms, set_point_t& out)
{
    if (!slot.lock.tryLockForRead(wait_ms))
        return false;
    if (slot.samples.isEmpty()) {
        slot.lock.unlock();
        return false;
    }
    auto const relaxed = std::memory_order_relaxed;
    StreamClock::state_t const clock = StreamClock::next({slot.streamed_at.load(relaxed), slot.held_back.load(relaxed)},
                                                         now, slot.start_time, longest_step, left);
    slot.streamed_at.store(clock.previous, relaxed);
    slot.held_back.store(clock.behind, relaxed);
    long long t = now - clock.behind - slot.start_time;
    // A loop without a positive period has no time within the wave; play it
    // as a wave that runs once rather than divide by it.
    if (slot.is_period && slot.period > 0)
        t %= slot.period;
    int const i = get_index_by_time(t, slot.samples);
    bool const found = i >= 0 && i < slot.samples.size();
    if (found) {
        out.value = slot.samples.at(i).value;
        out.torque_ff = slot.torque_ff;
        out.velocity_ff = slot.velocity_ff;
    }
    slot.lock.unlock();
    return found;
}

ActuatorControlData::ActuatorControlData()
{
    gen_wave_set.chart.keep_all = true;
}

bool ActuatorControlData::queue_sent_value(int mode, float value, long long time)
{
    unsigned const head = sent_head.load(std::memory_order_relaxed);
    if (!sent_ring_ready.load(std::memory_order_acquire)
        || head - sent_tail.load(std::memory_order_acquire) >= sent_ring_size) {
        sent_dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    sent_value_t& slot = sent_ring[head % sent_ring_size];
    slot.time = time;
    slot.value = value;
    slot.mode = mode;
    sent_head.store(head + 1, std::memory_order_release);
    return true;
}

void ActuatorControlData::prepare_sent_ring()
{
    // Nothing is queued yet (the fast channel waits for the flag below),
    // so a plain write of each entry touches its page without racing one.
    for (sent_value_t& entry : sent_ring)
        entry = sent_value_t{};
    sent_ring_ready.store(true, std::memory_order_release);
}

void ActuatorControlData::chart_sent_values()
{
    unsigned tail = sent_tail.load(std::memory_order_relaxed);
    unsigned const head = sent_head.load(std::memory_order_acquire);
    while (tail != head) {
        sent_value_t const sent = sent_ring[tail % sent_ring_size];
        // Free the entry before charting: the chart may take a while to grow.
        sent_tail.store(++tail, std::memory_order_release);
        if (set_data_t* slot = play_slot(sent.mode))
            add_timedata_rt(sent.value, sent.time, slot->chart);
    }
    long long const dropped = sent_dropped.load(std::memory_order_relaxed);
    if (dropped != sent_dropped_reported) {
        qDebug() << "ActuatorControlData: the fast channel sent" << dropped - sent_dropped_reported
                 << "set-points that could not be charted (actuator thread too slow to take them)";
        sent_dropped_reported = dropped;
    }
}

// The registry deletes a thread only after it has finished and while no other
// thread can reach it, so the buffers go without taking their locks.
ActuatorControlData::~ActuatorControlData() = default;

bool ActuatorControlData::level0_full(chart_data_t& chart)
{
    return chart.levels[0].size() >= max_level0_samples;
}

void ActuatorControlData::append_to_level(chart_data_t& chart, int level, TimeData const& sample)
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

void ActuatorControlData::advance_growth(chart_data_t& chart, int level)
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
        int grown = capacity > max_level0_samples / 2 ? max_level0_samples : 2 * capacity;
        // A level never holds more than its limit (see keep_retention).
        if (!chart.keep_all)
            grown = std::min(grown, level_limit(level));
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

void ActuatorControlData::keep_retention(chart_data_t& chart, int level)
{
    QVector<TimeData>& entries = chart.levels[level];
    int const limit = level_limit(level);
    if (chart.keep_all || entries.size() < limit)
        return;
    int const drop = limit / 5; // back to the keep: a quarter of it
    entries.remove(0, drop);
    chart.trimmed[level] += drop;
    // A block prepared for growing holds entries at their old places.
    chart.next_levels[level] = QVector<TimeData>();
}

void ActuatorControlData::move_into_levels(chart_data_t& chart, TimeData const& sample)
{
    if (!move_error_sample(chart, sample))
        return;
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

        // The pace of a level follows everything the level below has ever
        // received, not what it still keeps.
        if (g == 0 || chart.trimmed[k + 1] + g < (chart.trimmed[k] + below.size()) / 10) {
            append_to_level(chart, k + 1, newest);
            append_to_level(chart, k + 1, newest);
            keep_retention(chart, k + 1);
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

ActuatorControlData::chart_data_t::~chart_data_t()
{
    drop_staged(*this);
}

void ActuatorControlData::stage(chart_data_t& chart, TimeData&& sample, bool texts)
{
    if (chart.staged_count.load(std::memory_order_relaxed) >= max_level0_samples) {
        report_dropped_sample("staging");
        return;
    }
    auto* node = new staged_t{std::move(sample), texts, chart.staged.load(std::memory_order_relaxed)};
    // Only a taker (which empties the list) can come between: then the
    // list is empty and the push tries again on it.
    while (
        !chart.staged.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
    }
    chart.staged_count.fetch_add(1, std::memory_order_relaxed);
}

void ActuatorControlData::take_staged(chart_data_t& chart)
{
    // Mostly nothing waits: a plain look spares every append an atomic
    // exchange. A sample pushed meanwhile waits for the next writer.
    if (chart.staged.load(std::memory_order_relaxed) == nullptr)
        return;
    staged_t* newest = chart.staged.exchange(nullptr, std::memory_order_acquire);
    if (newest == nullptr)
        return;
    staged_t* oldest = nullptr;
    int taken = 0;
    while (newest != nullptr) {
        staged_t* const next = newest->next;
        newest->next = oldest;
        oldest = newest;
        newest = next;
        ++taken;
    }
    while (oldest != nullptr) {
        if (oldest->texts)
            move_error_sample(chart, oldest->sample);
        else
            move_into_levels(chart, oldest->sample);
        staged_t* const next = oldest->next;
        delete oldest;
        oldest = next;
    }
    chart.staged_count.fetch_sub(taken, std::memory_order_relaxed);
}

void ActuatorControlData::drop_staged(chart_data_t& chart)
{
    staged_t* node = chart.staged.exchange(nullptr, std::memory_order_acquire);
    int dropped = 0;
    while (node != nullptr) {
        staged_t* const next = node->next;
        delete node;
        node = next;
        ++dropped;
    }
    chart.staged_count.fetch_sub(dropped, std::memory_order_relaxed);
}

void ActuatorControlData::move_staged(chart_data_t& chart)
{
    if (chart.staged.load(std::memory_order_acquire) == nullptr)
        return;
    QWriteLocker const locker(&chart.lock);
    take_staged(chart);
}

void ActuatorControlData::add_timedata_rt(float const& value, long long const& time, chart_data_t& chart)
{
    if (!chart.lock.tryLockForWrite()) {
        stage(chart, TimeData{time, value, {}}, false); // a reader is busy; the sample waits beside the buffer
        return;
    }
    take_staged(chart); // the older samples first
    move_into_levels(chart, TimeData{time, value, {}});
    chart.lock.unlock();
}

bool ActuatorControlData::move_error_sample(chart_data_t& chart, TimeData const& sample)
{
    if (level0_full(chart)) {
        report_dropped_sample("levels");
        return false;
    }
    append_to_level(chart, 0, sample);
    keep_retention(chart, 0);
    advance_growth(chart, 0);
    return true;
}

void ActuatorControlData::add_timedata_rt(QVector<QString> const& texts, long long const& time, chart_data_t& chart)
{
    if (!chart.lock.tryLockForWrite()) {
        stage(chart, TimeData{time, 0.0f, texts}, true);
        return;
    }
    take_staged(chart);
    move_error_sample(chart, TimeData{time, 0.0f, texts});
    chart.lock.unlock();
}

int ActuatorControlData::get_index_by_time(long long const& time, QVector<TimeData>& data)
{
    return sample_search::index_by_time(data.constData(), data.size(), time);
}

int ActuatorControlData::get_index_by_time(long long const& time, chart_data_t& chart, int const& level)
{
    if (level < 0 || level >= level_count) {
        qDebug() << "ActuatorControlData::get_index_by_time: no level" << level;
        return -1;
    }
    return get_index_by_time(time, chart.levels[level]);
}

int ActuatorControlData::get_index_by_time_lately(long long const& time, QVector<TimeData>& data)
{
    return sample_search::nearest_index(data.constData(), data.size(), time);
}

ActuatorControlData::TimeData ActuatorControlData::get_timedata_back_try(chart_data_t& chart, bool& ok)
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

ActuatorControlData::TimeData ActuatorControlData::get_timedata_back(chart_data_t& chart, bool& ok)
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

void ActuatorControlData::clear_timedata(chart_data_t& chart)
{
    QWriteLocker locker(&chart.lock);
    // A cleared buffer starts over as a new one.
    for (int k = 0; k < level_count; ++k) {
        chart.trimmed[k] = 0;
        chart.levels[k].clear();
    }
    for (QVector<TimeData>& next : chart.next_levels)
        next = QVector<TimeData>();
    ++chart.clear_count;
}
