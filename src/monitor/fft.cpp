#include "monitor/fft.h"

#include <cmath>
#include <cstdlib>

unsigned int fft::get_power_of_two(unsigned int n)
{
    if (n == 0)
        return 0;
    unsigned int p = 1;
    while (n >>= 1)
        p <<= 1;
    return p;
}

bool fft::forward(kiss_fft_cpx const* in, kiss_fft_cpx* out, int n)
{
    if (n < 1)
        return false;
    kiss_fft_cfg cfg = kiss_fft_alloc(n, 0, nullptr, nullptr);
    if (cfg == nullptr)
        return false;
    kiss_fft(cfg, in, out);
    free(cfg);
    return true;
}
