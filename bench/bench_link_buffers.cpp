// Costs of the actuator thread's sample buffers: the append (per sample, with
// vector growth), the look-up by time, the memory per stored sample, and the
// append latency while readers hold the buffer's lock.
//
// Plain program: prints its figures and exits. With ORX_BENCH_SHORT set (as
// the test command runs it) each part runs on a hundredth of its samples
// and no figure is judged: a crash or a hang still fails, and so does a
// part whose buffer kept fewer than 95% of the samples it was timed adding
// (events_seen.h; status 1).

#include "events_seen.h"
#include "link/actuator_thread.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using ControlData = ActuatorThread::ActuatorControlData;
using Chart = ControlData::chart_data_t;
using TimeData = ActuatorThread::TimeData;
using Clock = std::chrono::steady_clock;

namespace {

EventsSeen seen;

// Samples the buffer has taken so far: in level 0, trimmed from its front
// by the retention, or waiting beside it for a reader to let go.
double taken(Chart const& chart)
{
    return double(chart.levels[0].size()) + double(chart.trimmed[0]) + double(chart.staged_count.load());
}

long long ns_since(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
}

struct Stats
{
    double median = 0;
    double p99 = 0;
    double p9999 = 0;
    double worst = 0;
};

Stats stats_of(std::vector<uint32_t> v)
{
    Stats s;
    if (v.empty())
        return s;
    auto at = [&](double q) {
        size_t const i = std::min(v.size() - 1, size_t(q * double(v.size())));
        std::nth_element(v.begin(), v.begin() + long(i), v.end());
        return double(v[i]);
    };
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.p9999 = at(0.9999);
    s.worst = double(*std::max_element(v.begin(), v.end()));
    return s;
}

// A plausible measured signal: slow drift plus noise, so the reduction levels
// see both new extremes and values inside the current pair.
float signal_at(long long i, QRandomGenerator& rng)
{
    return float(i % 20000) * 0.001f + float(rng.generateDouble()) - 0.5f;
}

uint32_t timed_append(ControlData& data, Chart& chart, float v, long long t)
{
    auto const t0 = Clock::now();
    data.add_timedata_rt(v, t, chart);
    return uint32_t(std::min<long long>(ns_since(t0), UINT32_MAX));
}

void bench_append(long long n)
{
    auto data = std::make_unique<ControlData>();
    QRandomGenerator rng(1);
    std::vector<uint32_t> lat(size_t(n), 0);
    auto const t0 = Clock::now();
    for (long long i = 0; i < n; ++i)
        lat[size_t(i)] = timed_append(*data, data->position, signal_at(i, rng), i * 2000000);
    double const total = double(ns_since(t0));
    Stats const s = stats_of(lat);

    // The same appends without a clock read around each one.
    auto plain = std::make_unique<ControlData>();
    QRandomGenerator rng2(1);
    auto const t1 = Clock::now();
    for (long long i = 0; i < n; ++i)
        plain->add_timedata_rt(signal_at(i, rng2), i * 2000000, plain->position);
    double const untimed = double(ns_since(t1)) / double(n);
    seen.check("appends timed", taken(data->position), double(n));
    seen.check("appends untimed", taken(plain->position), double(n));
    long long const worst_at = std::max_element(lat.begin(), lat.end()) - lat.begin();

    std::printf("append, %9lld samples: median %6.0f ns, p99 %6.0f ns, p99.99 %8.0f ns, "
                "worst %10.0f ns (sample #%lld); mean %.1f ns (timed loop %.1f ns)\n",
                n, s.median, s.p99, s.p9999, s.worst, worst_at, untimed, total / double(n));

    // The same once more with level 0 reserved up front: what is left of the
    // worst case without the growth of the big vector.
    auto reserved = std::make_unique<ControlData>();
    // twice the need, so the level never comes near preparing a larger block
    reserved->position.levels[0].reserve(int(2 * n));
    QRandomGenerator rng3(1);
    for (long long i = 0; i < n; ++i)
        lat[size_t(i)] = timed_append(*reserved, reserved->position, signal_at(i, rng3), i * 2000000);
    Stats const r = stats_of(lat);
    seen.check("appends into a reserved level", taken(reserved->position), double(n));
    std::printf("        level 0 reserved: median %6.0f ns, p99 %6.0f ns, p99.99 %8.0f ns, "
                "worst %10.0f ns\n",
                r.median, r.p99, r.p9999, r.worst);
}

void bench_lookup(ControlData& data, Chart& chart)
{
    int const n = chart.levels[0].size();
    QRandomGenerator rng(2);
    constexpr int lookups = 2000000;
    std::vector<long long> keys(lookups);
    long long const span = chart.levels[0].constLast().time;
    for (long long& k : keys)
        k = (long long)(rng.generateDouble() * double(span));
    long long sink = 0;
    auto t0 = Clock::now();
    for (long long k : keys)
        sink += data.get_index_by_time(k, chart.levels[0]);
    double const vec_ns = double(ns_since(t0)) / lookups;
    t0 = Clock::now();
    for (long long k : keys)
        sink += data.get_index_by_time_lately(k, chart.levels[0]);
    double const lately_ns = double(ns_since(t0)) / lookups;
    t0 = Clock::now();
    for (long long k : keys)
        sink += data.get_index_by_time(k, chart, 3);
    double const lvl3_ns = double(ns_since(t0)) / lookups;
    std::printf("get_index_by_time on %d samples (random times): %.0f ns; "
                "get_index_by_time_lately: %.0f ns; level 3 (%d entries): %.0f ns  [%lld]\n",
                n, vec_ns, lately_ns, chart.levels[3].size(), lvl3_ns, sink % 10);
}

void bench_memory(Chart& chart)
{
    long long used = 0;
    long long allocated = 0;
    long long upper = 0;
    for (int k = 0; k < ControlData::level_count; ++k) {
        QVector<TimeData> const& level = chart.levels[k];
        used += (long long)level.size() * (long long)sizeof(TimeData);
        allocated += (long long)level.capacity() * (long long)sizeof(TimeData);
        if (k > 0)
            upper += level.size();
    }
    allocated += (long long)chart.staged_count.load() * (long long)sizeof(ControlData::staged_t);
    long long prepared = 0;
    for (QVector<TimeData> const& next : chart.next_levels)
        prepared += (long long)next.size() * (long long)sizeof(TimeData);
    allocated += prepared;
    double const n = double(chart.levels[0].size());
    std::printf("memory after %.0f samples: sizeof(TimeData) %zu B; entries in levels 1-7: "
                "%.4f per sample; bytes per sample: %.2f used, %.2f allocated "
                "(level 0 capacity %d; %.2f B/sample already copied into larger blocks)\n",
                n, sizeof(TimeData), double(upper) / n, double(used) / n, double(allocated) / n,
                chart.levels[0].capacity(), double(prepared) / n);
}

// A reader takes the lock for reading and keeps it while the producer goes
// on appending; then it lets go and the next append moves the backlog.
void bench_reader_holding(long long n)
{
    auto data = std::make_unique<ControlData>();
    Chart& chart = data->velocity;
    QRandomGenerator rng(3);
    long long i = 0;
    // Growth is measured above; reserve here so the figures show the lock.
    chart.levels[0].reserve(2 * (int(n) + 200000));
    for (; i < 100000; ++i) // a buffer that already has some history
        data->add_timedata_rt(signal_at(i, rng), i, chart);

    std::atomic<int> phase{0};
    std::thread reader([&] {
        chart.lock.lockForRead();
        phase.store(1);
        while (phase.load() != 2)
            std::this_thread::yield();
        chart.lock.unlock();
        phase.store(3);
    });
    while (phase.load() != 1)
        std::this_thread::yield();

    std::vector<uint32_t> lat(static_cast<size_t>(n));
    for (long long j = 0; j < n; ++j, ++i)
        lat[size_t(j)] = timed_append(*data, chart, signal_at(i, rng), i);
    Stats const held = stats_of(lat);
    int const staged = chart.staged_count.load();

    phase.store(2);
    while (phase.load() != 3)
        std::this_thread::yield();
    reader.join();
    uint32_t const drain = timed_append(*data, chart, signal_at(i, rng), i);
    ++i;
    seen.check("appends beside a reader", taken(chart), double(i));

    std::printf("reader holding the lock through %lld appends (vectors reserved): median %.0f ns, p99.99 %.0f ns, "
                "worst %.0f ns (%d samples staged); first append after release moves them "
                "in %.2f ms (%.1f ns per staged sample)\n",
                n, held.median, held.p9999, held.worst, staged, drain / 1e6, double(drain) / double(staged + 1));

    // Same, with a second thread blocked in clear_timedata behind the reader:
    // the lock is then contended and a try goes through Qt's slow path.
    auto data2 = std::make_unique<ControlData>();
    Chart& c2 = data2->gen_wave_set.chart;
    for (long long j = 0; j < 1000; ++j)
        data2->add_timedata_rt(float(j), j, c2);
    std::atomic<int> ph{0};
    std::thread holder([&] {
        c2.lock.lockForRead();
        ph.store(1);
        while (ph.load() != 2)
            std::this_thread::yield();
        c2.lock.unlock();
    });
    while (ph.load() != 1)
        std::this_thread::yield();
    std::thread clearer([&] { data2->clear_timedata(c2); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let it block
    std::vector<uint32_t> lat2(static_cast<size_t>(n));
    for (long long j = 0; j < n; ++j)
        lat2[size_t(j)] = timed_append(*data2, c2, float(j), 1000 + j);
    Stats const contended = stats_of(lat2);
    ph.store(2);
    holder.join();
    clearer.join();
    // The clear came before the appends or after them, as the lock let it.
    seen.require("appends beside a reader and a waiting writer: the buffer took them or was cleared after",
                 taken(c2) >= EventsSeen::share_needed * double(n) || taken(c2) == 0.0);
    std::printf(
        "reader holding + a writer waiting behind it, %lld appends (each staged sample allocated): median %.0f ns, "
        "p99.99 %.0f ns, worst %.0f ns\n",
        n, contended.median, contended.p9999, contended.worst);
}

// Live-view style readers: hold the lock ~1 ms, release ~0.1 ms, forever;
// worst append includes moving whatever piled up while the lock was held.
void bench_reader_bursts(long long n)
{
    auto data = std::make_unique<ControlData>();
    Chart& chart = data->current;
    chart.levels[0].reserve(int(2 * n));
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            chart.lock.lockForRead();
            auto const t0 = Clock::now();
            while (ns_since(t0) < 1000000) {
            }
            chart.lock.unlock();
            auto const t1 = Clock::now();
            while (ns_since(t1) < 100000) {
            }
        }
    });
    QRandomGenerator rng(4);
    std::vector<uint32_t> lat(static_cast<size_t>(n));
    int max_staged = 0;
    for (long long i = 0; i < n; ++i) {
        lat[size_t(i)] = timed_append(*data, chart, signal_at(i, rng), i);
        max_staged = std::max(max_staged, chart.staged_count.load());
    }
    stop.store(true);
    reader.join();
    data->add_timedata_rt(0.0f, n, chart); // takes what waited beside the buffer
    seen.check("appends beside bursts of reading", taken(chart), double(n + 1));
    Stats const s = stats_of(lat);
    std::printf("reader holding 1 ms / releasing 0.1 ms, %lld appends at full speed "
                "(level 0 reserved): median %.0f ns, p99 %.0f ns, p99.99 %.0f ns, worst %.0f ns; "
                "largest backlog %d samples\n",
                n, s.median, s.p99, s.p9999, s.worst, max_staged);
}

long long rss_kib(char const* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long long kib = -1;
    size_t const length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, length) == 0) {
            kib = std::atoll(line + length);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

// A long session: 30 actuators on the fast channel for 8 hours, every
// buffer the fast channel feeds at 500 Hz (measured values, FOC targets and
// the set-points sent) and the temperatures at 1 Hz, fed as fast as the
// buffers take them. The figure that counts is the resident size at the end.
void bench_eight_hours(int actuators, double hours)
{
    long long const rss_before = rss_kib("VmRSS:");
    std::vector<std::unique_ptr<ControlData>> data;
    for (int a = 0; a < actuators; ++a)
        data.push_back(std::make_unique<ControlData>());
    long long const ticks = (long long)(hours * 3600.0 * 500.0);
    constexpr long long tick_ns = 2000000;
    auto const t0 = Clock::now();
    uint32_t noise = 12345;
    long long appended = 0;
    for (long long i = 0; i < ticks; ++i) {
        long long const t = i * tick_ns;
        for (auto& d : data) {
            noise = noise * 1664525u + 1013904223u;
            float const v = float(i % 20000) * 0.001f + float(noise >> 16) * 1e-5f;
            for (Chart* c : {&d->position, &d->velocity, &d->current, &d->torque, &d->foc_target_position,
                             &d->foc_target_velocity, &d->foc_target_current, &d->position_set.chart})
                d->add_timedata_rt(v, t, *c);
            appended += 8;
            if (i % 500 == 0) {
                d->add_timedata_rt(40.0f + v, t, d->mos_temperature);
                d->add_timedata_rt(35.0f + v, t, d->armature_temperature);
                appended += 2;
            }
        }
        if (i % (500LL * 3600) == 0 && i > 0)
            std::printf("  after %4.1f h: RSS %lld MiB\n", double(i) / (500.0 * 3600.0), rss_kib("VmRSS:") / 1024);
    }
    double const seconds = double(ns_since(t0)) / 1e9;
    Chart const& p = data.front()->position;
    seen.check("samples of the long session", taken(p), double(ticks));
    std::printf("%d actuators, %.1f h at 500 Hz (%lld samples, fed in %.0f s): RSS %lld MiB (before %lld MiB, "
                "peak %lld MiB); one buffer keeps level 0 %d (%.1f s), level 1 %d, level 2 %d, level 3 %d, "
                "level 4 %d entries; oldest entry of the top non-empty level at %.2f h\n",
                actuators, hours, appended, seconds, rss_kib("VmRSS:") / 1024, rss_before / 1024,
                rss_kib("VmHWM:") / 1024, p.levels[0].size(),
                double(p.levels[0].constLast().time - p.levels[0].constFirst().time) / 1e9, p.levels[1].size(),
                p.levels[2].size(), p.levels[3].size(), p.levels[4].size(), [&p] {
                    for (int k = ControlData::level_count - 1; k >= 0; --k) {
                        if (!p.levels[k].isEmpty())
                            return double(p.levels[k].constFirst().time) / 3.6e12;
                    }
                    return 0.0;
                }());
    for (int k = 0; k < 5; ++k) {
        if (p.levels[k].size() >= 2)
            std::printf("  level %d spans %.2f h\n", k,
                        double(p.levels[k].constLast().time - p.levels[k].constFirst().time) / 3.6e12);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // "eight-hours" runs only the long-session figure (it takes minutes).
    if (argc > 1 && std::strcmp(argv[1], "eight-hours") == 0) {
        bench_eight_hours(30, 8.0);
        return seen.status();
    }
    long long const scale = std::getenv("ORX_BENCH_SHORT") != nullptr ? 100 : 1;

    {
        std::vector<uint32_t> lat(size_t(1000000 / scale));
        for (uint32_t& l : lat) {
            auto const t0 = Clock::now();
            l = uint32_t(ns_since(t0));
        }
        Stats const s = stats_of(lat);
        std::printf("clock read pair alone: median %.0f ns, worst %.0f ns\n", s.median, s.worst);
    }

    bench_append(1000);
    bench_append(1000000 / scale);
    bench_append(10000000 / scale);

    {
        auto data = std::make_unique<ControlData>();
        QRandomGenerator rng(5);
        for (long long i = 0; i < 10000000 / scale; ++i)
            data->add_timedata_rt(signal_at(i, rng), i * 2000000, data->torque);
        bench_lookup(*data, data->torque);
        bench_memory(data->torque);
    }

    bench_reader_holding(1000000 / scale);
    bench_reader_bursts(3000000 / scale);
    bench_eight_hours(30, 8.0 / double(scale * scale));
    return seen.status();
}
