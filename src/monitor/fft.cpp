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

namespace {

// The configuration of the last size used. The rows of one refresh mostly
// share a size, and making a configuration computes all its twiddle
// factors; one kept configuration bounds the memory held to one size.
struct last_config_t
{
    kiss_fft_cfg cfg = nullptr;
    int n = 0;
    ~last_config_t() { free(cfg); }
};

} // namespace

bool fft::forward(kiss_fft_cpx const* in, kiss_fft_cpx* out, int n)
{
    if (n < 1)
        return false;
    thread_local last_config_t last;
    if (last.cfg == nullptr || last.n != n) {
        free(last.cfg);
        last.n = n;
        last.cfg = kiss_fft_alloc(n, 0, nullptr, nullptr);
        if (last.cfg == nullptr)
            return false;
    }
    kiss_fft(last.cfg, in, out);
    return true;
}
