#pragma once

#include <QVector>
#include <QtGlobal>

#include <atomic>

// One generated sample: the value in the unit of the set-point that will play
// it, at `time` nanoseconds from the start of the wave.
struct wave_data
{
    double value = 0.0;
    qint64 time = 0;
};

// The waveform generators. Pure computation: no state, no locks, no I/O.
// Every generator samples at `generate_frequency` samples per second from
// time 0 on an integer nanosecond grid and returns the samples in time order.
// Input that describes no wave gives an empty list; input that would need
// more than `max_samples` samples also gives an empty list, so that no
// request can exhaust memory or keep a generator busy for long. Every
// generator takes its time in proportion to the samples it makes.
// `cancel`, when given, is looked at every few thousand samples: once it is
// set the generator gives up and returns an empty list (the tool's shutdown
// must not wait for a wave nobody will play).
class wave
{
public:
    // Ten minutes at the tool's 10,000 samples per second.
    static constexpr qint64 max_samples = 6000000;
    static constexpr int sample_rate = 10000;

    static QVector<wave_data> square_generate(double amplitude, double phase, double vertical, double frequency,
                                              double time_sum, int generate_frequency,
                                              std::atomic<bool> const* cancel = nullptr);
    static QVector<wave_data> triangle_generate(double amplitude, double phase, double vertical, double frequency,
                                                double time_sum, int generate_frequency,
                                                std::atomic<bool> const* cancel = nullptr);
    static QVector<wave_data> sin_generate(double amplitude, double phase, double vertical, double frequency,
                                           double time_sum, int generate_frequency,
                                           std::atomic<bool> const* cancel = nullptr);
    static QVector<wave_data> trapezoid_generate(double amplitude, double phase, double vertical, double frequency,
                                                 double time_sum, int generate_frequency,
                                                 std::atomic<bool> const* cancel = nullptr);
    // `phase` shifts the ramp by that many samples.
    static QVector<wave_data> sawtooth_generate(double amplitude, double phase, double vertical, double frequency,
                                                double time_sum, int generate_frequency,
                                                std::atomic<bool> const* cancel = nullptr);
    // Linear chirp from start_frequency to end_frequency over time_sum.
    static QVector<wave_data> sin_change_frequency_generate(double amplitude, double phase, double vertical,
                                                            double start_frequency, double end_frequency,
                                                            double time_sum, int generate_frequency,
                                                            std::atomic<bool> const* cancel = nullptr);
    // Stepped sines; segments are always made at 10,000 samples per second.
    static QVector<wave_data> sin_change_time_generate(double amplitude, double phase, double vertical,
                                                       double start_frequency, double change_frequency,
                                                       double end_frequency, double change_time, int generate_frequency,
                                                       std::atomic<bool> const* cancel = nullptr);
    static QVector<wave_data> sin_change_cycle_generate(double amplitude, double phase, double vertical,
                                                        double start_frequency, double change_frequency,
                                                        double end_frequency, int change_cycle, int generate_frequency,
                                                        std::atomic<bool> const* cancel = nullptr);
    // Appends `source` after the last sample of `destination`, one sample
    // interval later, keeping every time stamp on one grid.
    static void wave_add(QVector<wave_data>& destination, QVector<wave_data> source);

    // Sample counts without generating: what the generators above would
    // return, or -1 when that exceeds max_samples (the generators then
    // return nothing). Callers use them to refuse a request up front.
    static qint64 sample_count(double generate_frequency, double time_sum);
    static qint64 sin_change_time_count(double start_frequency, double change_frequency, double end_frequency,
                                        double change_time);
    static qint64 sin_change_cycle_count(double start_frequency, double change_frequency, double end_frequency,
                                         int change_cycle);

    // The length of one by-time segment at frequency f: the smallest whole
    // number of half periods that covers change_time; 0 when change_time is
    // not positive, -1 when f is not a positive frequency.
    static double change_time_segment(double f, double change_time);
};
