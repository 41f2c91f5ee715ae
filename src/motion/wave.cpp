#include "motion/wave.h"

#include <algorithm>
#include <cmath>

namespace {

// The firmware tools this one replaces used these truncated constants; the
// waves must match theirs sample for sample, so they stay as written.
constexpr double full_turn = 6.283185306;
constexpr double half_turn = 3.141592653;

// Anything above this is far beyond max_samples and would overflow a qint64
// sample index; it only matters for refusing such input.
constexpr double index_limit = 4.0e18;

// The common sampling scheme: N = rate x duration samples, 1e9 / rate ns apart.
// How often a long loop looks at its cancel flag: a few hundred microseconds
// of work at most between two looks.
constexpr qint64 cancel_check_mask = 0x3FFF;

bool cancelled(std::atomic<bool> const* cancel)
{
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// Writes `count` samples after the ones `out` holds (its capacity reserved
// for them), sample k with value_at(k) at time (size + k) x step. The memory
// is touched a block at a time, right before the block is written, and the
// flag is looked at between blocks: the first touch of fresh memory costs a
// page fault per page, on some machines a few hundred milliseconds for the
// largest wave, and touching the whole buffer ahead of the first look (as
// a resize to the full size does) made a cancel wait for all of it.
// False when cancelled.
template <typename ValueAt>
bool fill(QVector<wave_data>& out, qint64 count, qint64 step, std::atomic<bool> const* cancel, ValueAt value_at)
{
    qint64 const first = out.size();
    qint64 const end = first + count;
    qint64 at = first;
    while (at < end) {
        if ((at & cancel_check_mask) == 0 && cancelled(cancel))
            return false;
        // The blocks end where the flag is next looked at.
        qint64 const block_end = std::min(end, (at | cancel_check_mask) + 1);
        out.resize(static_cast<int>(block_end));
        wave_data* const to = out.data();
        for (; at < block_end; ++at)
            to[at] = wave_data{value_at(at - first), at * step};
    }
    return true;
}

template <typename ValueOf>
QVector<wave_data> sample(int generate_frequency, double time_sum, std::atomic<bool> const* cancel, ValueOf value_of)
{
    QVector<wave_data> out;
    double const n = static_cast<double>(generate_frequency) * time_sum;
    if (!(n > 0.0) || generate_frequency <= 0)
        return out;
    if (n > static_cast<double>(wave::max_samples))
        return out;
    if (cancelled(cancel))
        return out;
    qint64 const step = 1000000000LL / generate_frequency;
    // i runs while i < n: ceil(n) samples, written in place.
    qint64 const count = static_cast<qint64>(std::ceil(n));
    out.reserve(static_cast<int>(count));
    if (!fill(out, count, step, cancel, [&](qint64 i) { return value_of(i, n); }))
        return QVector<wave_data>();
    return out;
}

} // namespace

qint64 wave::sample_count(double generate_frequency, double time_sum)
{
    double const n = generate_frequency * time_sum;
    if (!(n > 0.0) || !(generate_frequency > 0.0))
        return 0;
    if (n > static_cast<double>(max_samples))
        return -1;
    return static_cast<qint64>(std::ceil(n));
}

QVector<wave_data> wave::square_generate(double amplitude, double phase, double vertical, double frequency,
                                         double time_sum, int generate_frequency, std::atomic<bool> const* cancel)
{
    return sample(generate_frequency, time_sum, cancel, [&](qint64 i, double n) {
        double const w = full_turn / (n / (time_sum * frequency));
        double const x = amplitude * std::sin(static_cast<double>(i) * w + phase);
        double v = 0.0;
        if (x > 0.0)
            v = amplitude;
        else if (x < 0.0)
            v = -amplitude;
        return v + vertical;
    });
}

QVector<wave_data> wave::triangle_generate(double amplitude, double phase, double vertical, double frequency,
                                           double time_sum, int generate_frequency, std::atomic<bool> const* cancel)
{
    return sample(generate_frequency, time_sum, cancel, [&](qint64 i, double n) {
        double const w = full_turn / (n / (time_sum * frequency));
        return std::asin(std::sin(static_cast<double>(i) * w + phase)) * amplitude / half_turn * 2 + vertical;
    });
}

QVector<wave_data> wave::sin_generate(double amplitude, double phase, double vertical, double frequency,
                                      double time_sum, int generate_frequency, std::atomic<bool> const* cancel)
{
    double const w = full_turn / (static_cast<double>(generate_frequency) / frequency);
    return sample(generate_frequency, time_sum, cancel, [&](qint64 i, double) {
        return std::sin(static_cast<double>(i) * w + phase) * amplitude + vertical;
    });
}

QVector<wave_data> wave::trapezoid_generate(double amplitude, double phase, double vertical, double frequency,
                                            double time_sum, int generate_frequency, std::atomic<bool> const* cancel)
{
    return sample(generate_frequency, time_sum, cancel, [&](qint64 i, double n) {
        double const w = full_turn / (n / (time_sum * frequency));
        double y = std::asin(std::sin(static_cast<double>(i) * w + phase)) * amplitude;
        if (y > amplitude)
            y = amplitude;
        if (y < -amplitude)
            y = -amplitude;
        return y + vertical;
    });
}

QVector<wave_data> wave::sawtooth_generate(double amplitude, double phase, double vertical, double frequency,
                                           double time_sum, int generate_frequency, std::atomic<bool> const* cancel)
{
    double const p = static_cast<double>(generate_frequency) / frequency;
    // Fewer than one sample per period has no ramp to draw (and a zero
    // period would divide by zero); nor has a phase that is not a number.
    if (!(p >= 1.0) || !(p < index_limit) || !std::isfinite(phase) || std::fabs(phase) > index_limit)
        return {};
    qint64 const pn = static_cast<qint64>(p);
    double const slope = (amplitude + amplitude) / p;
    return sample(generate_frequency, time_sum, cancel, [&](qint64 i, double) {
        qint64 k = static_cast<qint64>(static_cast<double>(i) + phase + 0.5 * p);
        k = k % pn;
        return vertical + (static_cast<double>(k) * slope - amplitude);
    });
}

QVector<wave_data> wave::sin_change_frequency_generate(double amplitude, double phase, double vertical,
                                                       double start_frequency, double end_frequency, double time_sum,
                                                       int generate_frequency, std::atomic<bool> const* cancel)
{
    double const n = static_cast<double>(generate_frequency) * time_sum;
    double const s = ((end_frequency - start_frequency) / n) * 0.5;
    double f = start_frequency;
    // The frequency advances once per sample, in sample order.
    return sample(generate_frequency, time_sum, cancel, [&](qint64 i, double) {
        f = f + s;
        double const w = full_turn / (static_cast<double>(generate_frequency) / f);
        return std::sin(w * static_cast<double>(i) + phase) * amplitude + vertical;
    });
}

double wave::change_time_segment(double f, double change_time)
{
    if (!(f > 0.0) || !std::isfinite(f))
        return -1.0;
    if (!(change_time > 0.0))
        return 0.0;
    double const h = 1.0 / (f + f);
    // Counting half periods one by one from 1 would take billions of steps
    // for a high frequency; start just below the answer instead.
    double const guess = std::floor(change_time / h) - 1.0;
    if (!(guess < index_limit))
        return change_time; // far beyond any wave that can be generated
    qint64 n = guess > 1.0 ? static_cast<qint64>(guess) : 1;
    while (change_time > static_cast<double>(n) * h)
        ++n;
    return static_cast<double>(n) * h;
}

namespace {

// Walks the segments of a stepped sine as the generators do and adds up their
// sample counts; -1 when the total (or the segment count) is beyond the cap
// or a segment has no positive frequency.
template <typename Duration>
qint64 stepped_count(double start_frequency, double change_frequency, double end_frequency, bool nan_is_empty,
                     Duration duration)
{
    double const k = (end_frequency - start_frequency) / change_frequency;
    if (k < 0.0 || (nan_is_empty && std::isnan(k)))
        return 0;
    if (std::isnan(k))
        return 0; // the loop below would not run either
    if (k >= static_cast<double>(wave::max_samples))
        return -1;
    qint64 total = 0;
    double f = start_frequency;
    for (qint64 j = 0; static_cast<double>(j) <= k; ++j) {
        if (!(f > 0.0) || !std::isfinite(f))
            return -1;
        double const d = duration(f);
        if (d < 0.0)
            return -1;
        qint64 const c = wave::sample_count(wave::sample_rate, d);
        if (c < 0)
            return -1;
        total += c;
        if (total > wave::max_samples)
            return -1;
        f = f + change_frequency;
    }
    return total;
}

} // namespace

qint64 wave::sin_change_time_count(double start_frequency, double change_frequency, double end_frequency,
                                   double change_time)
{
    return stepped_count(start_frequency, change_frequency, end_frequency, true,
                         [change_time](double f) { return change_time_segment(f, change_time); });
}

qint64 wave::sin_change_cycle_count(double start_frequency, double change_frequency, double end_frequency,
                                    int change_cycle)
{
    return stepped_count(start_frequency, change_frequency, end_frequency, false,
                         [change_cycle](double f) { return static_cast<double>(change_cycle) / f; });
}

namespace {

// Appends the sine segment that sin_generate(amplitude, phase, vertical, f,
// duration, 10000) would make, joined as wave_add joins it: the stepped
// sines' segments are all on the 10,000 samples per second grid, so the
// joined wave's samples simply follow one another 100,000 ns apart. Written
// straight into the one list reserved up front, so a wave of millions of
// short segments costs no more than one of a single segment.
bool append_sine_segment(QVector<wave_data>& out, double amplitude, double phase, double vertical, double f,
                         double duration, std::atomic<bool> const* cancel)
{
    int const rate = wave::sample_rate;
    double const n = static_cast<double>(rate) * duration;
    if (!(n > 0.0))
        return true;
    double const w = full_turn / (static_cast<double>(rate) / f);
    qint64 const step = 1000000000LL / rate;
    // The caller reserved the whole wave: this only moves the end.
    return fill(out, static_cast<qint64>(std::ceil(n)), step, cancel,
                [&](qint64 i) { return std::sin(static_cast<double>(i) * w + phase) * amplitude + vertical; });
}

template <typename Duration>
QVector<wave_data> stepped_generate(double amplitude, double phase, double vertical, double start_frequency,
                                    double change_frequency, double end_frequency, qint64 total,
                                    std::atomic<bool> const* cancel, Duration duration)
{
    QVector<wave_data> out;
    if (total <= 0 || cancelled(cancel))
        return out;
    out.reserve(static_cast<int>(total));
    double const k = (end_frequency - start_frequency) / change_frequency;
    double f = start_frequency;
    for (qint64 j = 0; static_cast<double>(j) <= k; ++j) {
        if (!append_sine_segment(out, amplitude, phase, vertical, f, duration(f), cancel))
            return QVector<wave_data>();
        f = f + change_frequency;
    }
    return out;
}

} // namespace

QVector<wave_data> wave::sin_change_time_generate(double amplitude, double phase, double vertical,
                                                  double start_frequency, double change_frequency, double end_frequency,
                                                  double change_time, int generate_frequency,
                                                  std::atomic<bool> const* cancel)
{
    Q_UNUSED(generate_frequency)
    qint64 const total = sin_change_time_count(start_frequency, change_frequency, end_frequency, change_time);
    return stepped_generate(amplitude, phase, vertical, start_frequency, change_frequency, end_frequency, total, cancel,
                            [change_time](double f) { return change_time_segment(f, change_time); });
}

QVector<wave_data> wave::sin_change_cycle_generate(double amplitude, double phase, double vertical,
                                                   double start_frequency, double change_frequency,
                                                   double end_frequency, int change_cycle, int generate_frequency,
                                                   std::atomic<bool> const* cancel)
{
    Q_UNUSED(generate_frequency)
    qint64 const total = sin_change_cycle_count(start_frequency, change_frequency, end_frequency, change_cycle);
    return stepped_generate(amplitude, phase, vertical, start_frequency, change_frequency, end_frequency, total, cancel,
                            [change_cycle](double f) { return static_cast<double>(change_cycle) / f; });
}

void wave::wave_add(QVector<wave_data>& destination, QVector<wave_data> source)
{
    if (destination.isEmpty()) {
        destination = source;
        return;
    }
    qint64 const last = destination.constLast().time;
    // A one-sample destination has no interval of its own; use the grid of
    // the tool's 10,000 samples per second.
    qint64 const delta = destination.size() >= 2 ? destination.at(1).time - destination.at(0).time
                                                 : 1000000000LL / sample_rate;
    // Room for exactly one more segment would move the whole list at every
    // join; growing by doubling keeps a long chain of joins linear.
    int const needed = destination.size() + source.size();
    if (destination.capacity() < needed)
        destination.reserve(std::max(needed, 2 * destination.capacity()));
    for (wave_data const& s : source)
        destination.append(wave_data{s.value, last + delta + s.time});
}
