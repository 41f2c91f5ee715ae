#pragma once

#include <kissfft/kiss_fft.h>

#include <cmath>

// The monitor's amplitude spectrum: a forward complex transform of a block
// whose length is a power of two.
class fft
{
public:
    // Largest power of two not above n (0 for 0).
    static unsigned int get_power_of_two(unsigned int n);

    // Forward transform of n points from `in` to `out`. The configuration of
    // the last size is kept for the next call; the blocks are the caller's. False when
    // KISS FFT cannot make a configuration (n < 1 or no memory).
    static bool forward(kiss_fft_cpx const* in, kiss_fft_cpx* out, int n);

    // Single-sided amplitudes of a transform of n points taken over
    // `duration_s` seconds of a block that was divided by `unit` before the
    // transform: bin j at j / duration_s Hz with unit |X_j| / n for the mean
    // and 2 unit |X_j| / n above it, divided by `scale`. Worked out in
    // double, where a float's largest values times n still fit. `put(x, a)`
    // is called for j = 0 .. n/2 - 1.
    template <class Emit>
    static void amplitudes(kiss_fft_cpx const* out, int n, double duration_s, float scale, double unit, Emit&& put)
    {
        double const factor = unit / double(n) / double(scale);
        for (int j = 0; j < n / 2; ++j) {
            double const re = double(out[j].r);
            double const im = double(out[j].i);
            double const m = std::sqrt(re * re + im * im);
            put(double(j) / duration_s, (j == 0 ? m : 2.0 * m) * factor);
        }
    }
};
