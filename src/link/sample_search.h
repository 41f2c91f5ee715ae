#pragma once

#include <QtGlobal>

#include <algorithm>

// The searches by time over a level's entries in time order (any entry with
// a `time` on the shared clock): the sample buffers and their readers share
// them, so that both find the same entry for a time.
namespace sample_search {

// Halves down to the entry at `time` (`exact`), else to where it would go:
// the first entry after it, or `n`.
template <class Entry>
int halve(Entry const* entries, int n, qint64 time, bool& exact)
{
    int lo = 0;
    int hi = n - 1;
    while (lo <= hi) {
        int const mid = lo + (hi - lo) / 2;
        qint64 const t = entries[mid].time;
        if (t == time) {
            exact = true;
            return mid;
        }
        if (t > time)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    exact = false;
    return lo;
}

// The entry at that time the halving meets first, else the first after it,
// else the last one; -1 when empty.
template <class Entry>
int index_by_time(Entry const* entries, int n, qint64 time)
{
    if (n == 0)
        return -1;
    bool exact = false;
    int const at = halve(entries, n, time, exact);
    return at < n ? at : n - 1;
}

// The entry nearest to the time; equal distances pick the later one; -1
// when empty.
template <class Entry>
int nearest_index(Entry const* entries, int n, qint64 time)
{
    if (n == 0)
        return -1;
    bool exact = false;
    int const lo = halve(entries, n, time, exact);
    if (exact)
        return lo;
    if (lo == n)
        return n - 1;
    if (lo == 0)
        return 0;
    // entries[lo - 1] < time < entries[lo]; both distances are positive, and
    // unsigned arithmetic keeps them exact even across the whole 64-bit range.
    unsigned long long const before = static_cast<unsigned long long>(time)
                                      - static_cast<unsigned long long>(entries[lo - 1].time);
    unsigned long long const after = static_cast<unsigned long long>(entries[lo].time)
                                     - static_cast<unsigned long long>(time);
    return before < after ? lo - 1 : lo;
}

// The first entry at or after the time; `n` when there is none.
template <class Entry>
int first_at_or_after(Entry const* entries, int n, qint64 time)
{
    Entry const* const at = std::lower_bound(entries, entries + n, time,
                                             [](Entry const& s, qint64 t) { return s.time < t; });
    return int(at - entries);
}

} // namespace sample_search
