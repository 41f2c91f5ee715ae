/*
 * Gives a page locked read access to one multi-level sample buffer and finds times in it by binary
 * search over time-ordered entries. The constructor takes the read lock, `held` remembers whether
 * it did, and unlock() or the destructor gives it back; the look-ups do not check `held`, so the
 * caller tests the reader first. pick walks from the coarsest level towards level 0,
 * last_at_or_before the other way, and both ask reaches_back whether a level's kept history covers
 * the time.
 */
#include "link/sample_reader.h"

#include "link/sample_search.h"

#include <algorithm>

SampleReader::SampleReader(Buffer& buffer, Wait wait)
    : buffer(buffer)
{
    if (wait == Wait::until_free) {
        buffer.lock.lockForRead();
        held = true;
    } else {
        held = buffer.lock.tryLockForRead();
    }
}

SampleReader::~SampleReader()
{
    unlock();
}

void SampleReader::unlock()
{
    // Clearing `held` lets the destructor follow an explicit unlock() without releasing the lock
    // twice.
    if (held)
        buffer.lock.unlock();
    held = false;
}

bool SampleReader::reaches_back(int level, qint64 from) const
{
    QVector<TimeData> const& entries = buffer.levels[level];
    // A level that has trimmed nothing covers even a start before its first entry. Once trimmed,
    // with its oldest entry at 500, it covers 500 but not 400.
    return !entries.isEmpty() && (buffer.trimmed[level] == 0 || entries.constFirst().time <= from);
}

SampleReader::pick_t SampleReader::pick(window_t const& window, double wanted, hints_t* hints) const
{
    for (int l = level_count - 1; l >= 0; --l) {
        int const n = buffer.levels[l].size();
        if (n == 0)
            continue;
        // A level that holds no more entries than wanted has no more in the
        // window either: no need to look for the window in it.
        if (l > 0 && double(n - 1) <= wanted && reaches_back(l - 1, window.from))
            continue;
        int const first = first_index(l, window.from, hints != nullptr ? &hints->start[size_t(l)] : nullptr);
        int const last = window.to == newest
                             ? n - 1
                             : first_index(l, window.to, hints != nullptr ? &hints->end[size_t(l)] : nullptr);
        // first_index answers n - 1 for a start past the end too, so this one test covers both
        // cases and a lone entry.
        if (first >= n - 1)
            continue;
        // With 800 wanted and 300 found, the search goes on only if the next finer level reaches
        // back; otherwise these 300 are drawn. Level 0 is taken whatever its count.
        if (double(last - first) > wanted || l == 0 || !reaches_back(l - 1, window.from))
            return pick_t{l, first, last};
    }
    return pick_t{};
}

int SampleReader::first_index(int level, qint64 time, int* hint) const
{
    QVector<TimeData> const& entries = buffer.levels[level];
    int const n = entries.size();
    if (n == 0)
        return -1;
    TimeData const* s = entries.constData();
    auto const before = [](TimeData const& e, qint64 t) { return e.time < t; };
    int at = 0;
    if (hint != nullptr) {
        // A window moves on by a few entries per refresh, and a search
        // through every row's levels of a long history, each step a cache
        // miss, took a tenth of the monitor's refresh.
        int const near = 32;
        int const lo = std::clamp(*hint - near, 0, n);
        int const hi = std::clamp(*hint + near, 0, n);
        // The neighbourhood is used only if its edges prove the answer lies in it. For a hint of
        // 1000, entry 967 must be before `time` and entry 1032 at or after it; a stale hint falls
        // back to the whole level.
        bool const around = (lo == 0 || s[lo - 1].time < time) && (hi == n || s[hi].time >= time);
        at = int(std::lower_bound(around ? s + lo : s, around ? s + hi : s + n, time, before) - s);
        *hint = at;
    } else {
        at = int(std::lower_bound(s, s + n, time, before) - s);
    }
    return at < n ? at : n - 1;
}

std::optional<qint64> SampleReader::newest_time() const
{
    QVector<TimeData> const& level0 = buffer.levels[0];
    if (level0.isEmpty())
        return std::nullopt;
    return level0.constLast().time;
}

std::optional<qint64> SampleReader::oldest_kept_time() const
{
    QVector<TimeData> const& level0 = buffer.levels[0];
    if (buffer.trimmed[0] == 0 || level0.isEmpty())
        return std::nullopt;
    return level0.constFirst().time;
}

int SampleReader::first_at_or_after(qint64 time) const
{
    return first_at_or_after(level(0), time);
}

int SampleReader::index_by_time(qint64 time) const
{
    return index_by_time(level(0), time);
}

SampleReader::TimeData const* SampleReader::nearest(qint64 time) const
{
    Span const level0 = level(0);
    int const i = nearest_index(level0, time);
    // Points into the buffer, so it is valid only while the lock is held.
    return i < 0 ? nullptr : &level0[i];
}

int SampleReader::index_by_time(Span entries, qint64 time)
{
    return sample_search::index_by_time(entries.data(), entries.size(), time);
}

int SampleReader::nearest_index(Span entries, qint64 time)
{
    return sample_search::nearest_index(entries.data(), entries.size(), time);
}

SampleReader::TimeData const* SampleReader::last_at_or_before(qint64 time) const
{
    for (int l = 0; l < level_count; ++l) {
        if (!reaches_back(l, time))
            continue;
        Span const entries = level(l);
        TimeData const* const after = std::upper_bound(entries.begin(), entries.end(), time,
                                                       [](qint64 t, TimeData const& e) { return t < e.time; });
        // `after` is the first entry later than `time`, so for times 10, 20, 20, 30 and a time of
        // 20 the second 20 is returned. It can equal begin() only in an untrimmed level, where
        // nothing that early was received.
        return after == entries.begin() ? nullptr : after - 1;
    }
    return nullptr;
}

int SampleReader::first_at_or_after(Span entries, qint64 time)
{
    return sample_search::first_at_or_after(entries.data(), entries.size(), time);
}
